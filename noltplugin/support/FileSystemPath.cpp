/*
 * Holds a path as one 8-bit text whose separators are normalised on every way in, so joining and
 * splitting can work on m_path directly through the lexical helpers in path::. Whatever needs the
 * system (full path, current directory, module file, UTF-16 conversion) goes through platform::,
 * and a failure there becomes a NoltException, except in the module lookup, which answers with the
 * empty path. toUtf16() builds on getCanonicalPath(), which in turn falls back to
 * getCurrentDirectory().
 */
#include <noltplugin/support/FileSystemPath.h>

#include <locale>
#include <ostream>
#include <sstream>

#include <noltplugin/support/FrameworkModule.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>
#include <noltplugin/support/platform/FileSystemPlatform.h>

namespace nolt {
namespace util {

namespace {

template <typename Number>
std::string decimal(Number value) {
    // A new stream takes the global locale, which may group digits; the classic one keeps
    // 610001053 from becoming 610.001.053 in failure texts.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string lastErrorText() { return toDecimalString(platform::lastErrorNumber()); }

}  // namespace

FileSystemPath::FileSystemPath(const std::string& text)
    : m_path(path::normalizeSeparators(text, kNativePathStyle)) {}

FileSystemPath::FileSystemPath(const char* text)
    : FileSystemPath(text != nullptr ? std::string(text) : std::string()) {}

FileSystemPath& FileSystemPath::operator=(const std::string& text) {
    m_path = path::normalizeSeparators(text, kNativePathStyle);
    return *this;
}

FileSystemPath& FileSystemPath::operator=(const char* text) {
    // Both branches yield a std::string, so this picks the string overload and does not call
    // itself.
    return *this = (text != nullptr ? std::string(text) : std::string());
}

const std::string& FileSystemPath::getString() const { return m_path; }

FileSystemPath FileSystemPath::operator/(const FileSystemPath& right) const {
    // Set through m_path rather than the text constructor: both operands were normalised when they
    // were made.
    FileSystemPath result;
    result.m_path = path::join(m_path, right.m_path, kNativePathStyle);
    return result;
}

FileSystemPath FileSystemPath::operator/(const char* right) const {
    return *this / FileSystemPath(right);
}

FileSystemPath FileSystemPath::getFileName() const {
    FileSystemPath result;
    result.m_path = path::leafName(m_path, kNativePathStyle);
    return result;
}

FileSystemPath FileSystemPath::getParentPath() const {
    FileSystemPath result;
    result.m_path = path::parentPath(m_path, kNativePathStyle);
    return result;
}

FileSystemPath FileSystemPath::getCanonicalPath() const {
    if (m_path.empty()) {
        return getCurrentDirectory();
    }
    std::string canonical;
    if (!platform::fullPath(m_path, canonical)) {
        throw exception::NoltException(
            NOLT_FEHLER_DATEIZUGRIFF,
            "Der Dateipfad von \"" + m_path + "\" konnte nicht kanonisiert werden");
    }
    // Goes through the text constructor, so the system's answer gets the same separators as any
    // other path.
    return FileSystemPath(canonical);
}

std::vector<char16_t> FileSystemPath::toUtf16() const {
    const std::string canonical = getCanonicalPath().getString();
    // The size test must come first, as a canonical path may be shorter than two characters. On
    // Windows \\server\share stays as it is, while C:\data gets the prefix.
    const bool keepAsIs = canonical.size() >= 2 && canonical[0] == '\\' && canonical[1] == '\\';
    const std::string prefixed = keepAsIs ? canonical : platform::longPathPrefix() + canonical;
    std::vector<char16_t> result;
    if (!platform::toUtf16(prefixed, result)) {
        // Fetched before the message is put together, since the allocations for it could overwrite
        // the system's last error number. The message names the path as given, not its canonical
        // form.
        const std::string error = lastErrorText();
        throw exception::NoltException(NOLT_FEHLER_ALLGEMEIN,
                                       "Fehler bei der Pfadkonvertierung von " + m_path +
                                           " nach UTF-16, Systemfehlercode " + error);
    }
    return result;
}

std::string FileSystemPath::fromUtf16(const char16_t* text) {
    std::string result;
    if (text == nullptr) {
        return result;
    }
    const platform::Utf16Conversion conversion = platform::fromUtf16(text, result);
    if (conversion == platform::Utf16Conversion::ok) {
        return result;
    }
    // Kept apart from the general failure below: the text was readable but has no counterpart in
    // the code page, so the message carries no system error number.
    if (conversion == platform::Utf16Conversion::characterMissing) {
        throw exception::NoltException(
            NOLT_FEHLER_SYSTEMUMGEBUNG,
            "Unicode-Pfad enthaelt Zeichen, die in der FileAPI-Codepage nicht vorhanden sind");
    }
    const std::string error = lastErrorText();
    throw exception::NoltException(
        NOLT_FEHLER_ALLGEMEIN,
        "Fehler bei der Pfadkonvertierung von Unicode- nach Multibyte-Encoding" + error);
}

FileSystemPath FileSystemPath::getCurrentDirectory() {
    std::string directory;
    if (!platform::currentDirectory(directory)) {
        const std::string error = lastErrorText();
        throw exception::NoltException(
            NOLT_FEHLER_SYSTEMUMGEBUNG,
            "Konnte das aktuelle Arbeitsverzeichnis nicht ermitteln, Systemfehlercode " + error);
    }
    return FileSystemPath(directory);
}

FileSystemPath FileSystemPath::getModuleFileName(const void* address) {
    // Without an address, the module is found by an address inside the framework library, never
    // by its file name: a renamed framework library still names its own file.
    const void* const inside = address != nullptr ? address : framework_module::address();
    // Null here means that no address was given and no framework library is registered at the
    // moment.
    if (inside == nullptr) {
        return FileSystemPath();
    }
    // A standard exception from the lookup ends as the empty path, so callers test for an empty
    // result instead of catching.
    try {
        return FileSystemPath(platform::moduleFileName(inside));
    } catch (const std::exception&) {
        return FileSystemPath();
    }
}

FileSystemPath FileSystemPath::getModuleDirectory(const void* address) {
    // A failed lookup is not reported separately; its empty path is simply passed on to
    // getParentPath().
    return getModuleFileName(address).getParentPath();
}

std::ostream& operator<<(std::ostream& out, const FileSystemPath& path) {
    return out << path.getString();
}

std::string toDecimalString(std::int32_t value) { return decimal(value); }

std::string toDecimalString(std::uint32_t value) { return decimal(value); }

}  // namespace util
}  // namespace nolt
