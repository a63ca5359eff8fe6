/*
 * Answers the path and text questions that differ between platforms, here with POSIX calls and the
 * dynamic loader. Failures come back as false, an empty string or an enumerator, and where errno
 * is set the caller reads it through lastErrorNumber and turns it into words with systemErrorText.
 * Relative names go through fullPath, which asks currentDirectory and leaves the joining to the
 * lexical path code, so that step resolves no symbolic links. The two UTF-16 functions carry their
 * own strict UTF-8 coding and therefore do not depend on the locale.
 */
#include <noltplugin/support/platform/FileSystemPlatform.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include <noltplugin/support/PathAlgebra.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

// Continuation bytes have the bit form 10xxxxxx, 0x80 to 0xBF.
bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The file of the running program, empty when /proc is not there.
std::string executableFileName() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        // readlink cuts a long target silently and writes no terminating zero. A completely filled
        // buffer may thus hold a cut name, so only a shorter length is accepted; otherwise the
        // buffer doubles and the link is read again.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A file name the loader reported, made absolute over the current directory if it is relative;
// empty when that fails.
std::string absoluteName(const std::string& name) {
    if (name.empty() || name[0] == '/') {
        return name;
    }
    std::string absolute;
    return fullPath(name, absolute) ? absolute : std::string();
}

}  // namespace

// errno is overwritten by later failing calls, so this must be asked directly after the failure.
std::uint32_t lastErrorNumber() { return static_cast<std::uint32_t>(errno); }

std::string systemErrorText(const std::uint32_t errorNumber) {
    return errorNumber == 0 ? std::string()
                            : std::generic_category().message(static_cast<int>(errorNumber));
}

bool currentDirectory(std::string& result) {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE alone means that the buffer was too small; other errors, such as a removed
        // directory, would not go away with more room.
        if (errno != ERANGE) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    result.assign(buffer.data());
    return true;
}

bool fullPath(const std::string& text, std::string& result) {
    // A zero character would end the name early in C functions, which would then name another
    // file. errno is set by hand because no system call has failed here.
    if (text.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    std::string directory;
    // An absolute text does not need the current directory, so it still succeeds when that
    // directory cannot be read.
    if (text.empty() || text[0] != '/') {
        if (!currentDirectory(directory)) {
            return false;
        }
    }
    result = path::lexicalAbsolutePosix(text, directory);
    return true;
}

const char* longPathPrefix() { return ""; }

// On success the result ends with a zero unit, so an empty text gives one unit. On failure errno
// is EILSEQ and the result holds an unterminated part that must not be used.
bool toUtf16(const std::string& text, std::vector<char16_t>& result) {
    result.clear();
    result.reserve(text.size() + 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        std::uint32_t code = 0;
        std::size_t length = 0;
        // The lead byte fixes the sequence length. 0xC0 and 0xC1 could only begin overlong
        // two-byte forms and bytes from 0xF5 lie beyond Unicode, so both fall to the error branch.
        if (lead < 0x80U) {
            code = lead;
            length = 1;
        } else if (lead >= 0xC2U && lead <= 0xDFU) {
            code = lead & 0x1FU;
            length = 2;
        } else if (lead >= 0xE0U && lead <= 0xEFU) {
            code = lead & 0x0FU;
            length = 3;
        } else if (lead >= 0xF0U && lead <= 0xF4U) {
            code = lead & 0x07U;
            length = 4;
        } else {
            errno = EILSEQ;
            return false;
        }
        // Must come before the continuation bytes are read, or a sequence cut at the end of the
        // text would be read past its end.
        if (i + length > size) {
            errno = EILSEQ;
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (!isContinuation(bytes[i + k])) {
                errno = EILSEQ;
                return false;
            }
            code = (code << 6U) | (bytes[i + k] & 0x3FU);
        }
        // The bytes E0 80 80 decode to 0 in three bytes and are refused as overlong; ED A0 80
        // gives 0xD800, a surrogate, and is refused too.
        const bool overlong = (length == 3 && code < 0x800U) || (length == 4 && code < 0x10000U);
        if (overlong || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU)) {
            errno = EILSEQ;
            return false;
        }
        // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
        // 0x200, give 0xDE00.
        if (code >= 0x10000U) {
            code -= 0x10000U;
            result.push_back(static_cast<char16_t>(0xD800U + (code >> 10U)));
            result.push_back(static_cast<char16_t>(0xDC00U + (code & 0x3FFU)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    result.push_back(u'\0');
    return true;
}

// The text must not be null and must end with a zero unit. After characterMissing the result holds
// what was converted before the bad unit.
Utf16Conversion fromUtf16(const char16_t* text, std::string& result) {
    result.clear();
    for (const char16_t* p = text; *p != u'\0'; ++p) {
        std::uint32_t code = *p;
        // Looking at p[1] stays inside the text: p is not at the terminator, and a terminator in
        // p[1] fails the low-surrogate test.
        if (code >= 0xD800U && code <= 0xDBFFU && p[1] >= 0xDC00U && p[1] <= 0xDFFFU) {
            code = 0x10000U + ((code - 0xD800U) << 10U) + (p[1] - 0xDC00U);
            ++p;
        } else if (code >= 0xD800U && code <= 0xDFFFU) {
            // A lone surrogate has no UTF-8 form.
            return Utf16Conversion::characterMissing;
        }
        // Each branch uses the shortest form. U+20AC takes the three-byte one: 0xE0 | 2, 0x80 | 2
        // and 0x80 | 0x2C give E2 82 AC.
        if (code < 0x80U) {
            result += static_cast<char>(code);
        } else if (code < 0x800U) {
            result += static_cast<char>(0xC0U | (code >> 6U));
            result += static_cast<char>(0x80U | (code & 0x3FU));
        } else if (code < 0x10000U) {
            result += static_cast<char>(0xE0U | (code >> 12U));
            result += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
            result += static_cast<char>(0x80U | (code & 0x3FU));
        } else {
            result += static_cast<char>(0xF0U | (code >> 18U));
            result += static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
            result += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
            result += static_cast<char>(0x80U | (code & 0x3FU));
        }
    }
    return Utf16Conversion::ok;
}

std::string moduleFileName(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    // The link map is requested besides the file name because an empty l_name is what marks the
    // main program below.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return std::string();
    }
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) {
        // The main program: the loader knows it by the name it was started with, which may be a
        // bare name looked up on PATH; the kernel knows its file.
        const std::string executable = executableFileName();
        if (!executable.empty()) {
            return executable;
        }
    }
    // Reached for shared libraries, and for the main program when /proc gave no name.
    return info.dli_fname != nullptr ? absoluteName(info.dli_fname) : std::string();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
