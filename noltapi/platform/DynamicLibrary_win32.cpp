#include <noltapi/platform/DynamicLibrary.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/platform/FileSystemPlatform.h>

namespace nolt {
namespace tools {
namespace platform {

namespace {

// The library file, opened for reading and sharing what the caller gives: read sharing alone
// while it loads (nobody can write it, rename it or delete it then, so the file that the system
// loader opens is this one), reading and deleting for the guard a SharedLib keeps from the check
// on.
class OpenFile {
  public:
    OpenFile(const std::wstring& path, const DWORD sharing)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OpenFile() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    HANDLE get() const { return m_handle; }
    // Gives the handle up to the caller, who closes it.
    HANDLE release() {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }

  private:
    HANDLE m_handle;
};

std::string failure(const DWORD code, const char* const action, const std::string& path) {
    std::string text = "Fehler " + std::to_string(code) + " beim " + action + " von " + path;
    const std::string message = nolt::util::platform::systemErrorText(code);
    if (!message.empty()) {
        text += ": " + message;
    }
    return text;
}

const char* kindOf(const DWORD type, const BY_HANDLE_FILE_INFORMATION& info) {
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return "ein Verzeichnis";
    }
    if (type == FILE_TYPE_CHAR) {
        return "ein zeichenorientiertes Geraet";
    }
    if (type == FILE_TYPE_PIPE) {
        return "eine Pipe";
    }
    return "eine Datei unbekannter Art";
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    FileIdentity identity;
    identity.volume = info.dwVolumeSerialNumber;
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32U) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32U) | info.nFileSizeLow;
    identity.modified = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32U) |
        info.ftLastWriteTime.dwLowDateTime);
    return identity;
}

// The fields of the file's identity that differ, for a refusal: "Dateiindex, Groesse".
std::string differingFields(const FileIdentity& checked, const FileIdentity& found) {
    std::string fields;
    const auto add = [&fields](const bool differs, const char* const name) {
        if (differs) {
            fields += (fields.empty() ? "" : ", ") + std::string(name);
        }
    };
    add(checked.volume != found.volume, "Datentraeger");
    add(checked.file != found.file, "Dateiindex");
    add(checked.size != found.size, "Groesse");
    add(checked.modified != found.modified, "Zeit des letzten Schreibens");
    return fields;
}

// The volume and file index of the file the loaded module was mapped from, through the
// module's own file name; false with the reason when it cannot be examined.
bool moduleFile(const HMODULE module, FileIdentity& identity, std::string& reason) {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0 || length >= name.size()) {
        reason = "ihr Dateiname ist nicht zu erfahren, Fehler " + std::to_string(GetLastError());
        return false;
    }
    // Attributes alone: such a handle shares with every other.
    const HANDLE file = CreateFileW(name.data(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = "ihre Datei ist nicht zu oeffnen, Fehler " + std::to_string(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (!known) {
        reason = "ihre Datei ist nicht zu pruefen, Fehler " + std::to_string(code);
        return false;
    }
    identity = identityOf(info);
    return true;
}

// Reads bytes of the file at an offset; false when not all of them are there.
bool readAt(const HANDLE file, void* const buffer, const DWORD size, const std::uint64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32U);
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, &position) != 0 && read == size;
}

// What of the loaded module's headers differs from the checked file: its file header (machine,
// number of sections, time stamp) or its section table, which the system loader maps from the
// file as they are and never changes. Empty when they agree, also for a file whose headers cannot
// be read (the loader would not have loaded it).
std::string differingHeaders(const HANDLE file, const HMODULE module) {
    const auto* const image = reinterpret_cast<const unsigned char*>(module);
    IMAGE_DOS_HEADER dos{};
    if (!readAt(file, &dos, sizeof dos, 0) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        return std::string();
    }
    const auto* const mappedDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    if (mappedDos->e_lfanew != dos.e_lfanew) {
        return "PE-Kopf";
    }
    const std::uint64_t fileHeaderAt = static_cast<std::uint64_t>(dos.e_lfanew) + sizeof(DWORD);
    IMAGE_FILE_HEADER header{};
    if (!readAt(file, &header, sizeof header, fileHeaderAt)) {
        return std::string();
    }
    if (std::memcmp(&header, image + fileHeaderAt, sizeof header) != 0) {
        return "PE-Dateikopf";
    }
    const std::uint64_t sectionsAt = fileHeaderAt + sizeof header + header.SizeOfOptionalHeader;
    const DWORD sectionBytes = header.NumberOfSections * sizeof(IMAGE_SECTION_HEADER);
    std::vector<unsigned char> sections(sectionBytes);
    if (!readAt(file, sections.data(), sectionBytes, sectionsAt)) {
        return std::string();
    }
    if (std::memcmp(sections.data(), image + sectionsAt, sectionBytes) != 0) {
        return "Abschnittstabelle";
    }
    return std::string();
}

}  // namespace

void* openLibrary(const std::string& fullPath, const FileIdentity* const expected,
                  FileIdentity& identity, void*& guard, std::string& error) {
    const nolt::util::FileSystemPath path(fullPath);
    std::vector<char16_t> wide;
    try {
        // Of a canonical path, the long-path form alone.
        wide = path.toUtf16();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    const std::wstring widePath(wide.begin(), wide.end() - 1);
    // Held until the loaded module has been compared with it.
    const OpenFile file(widePath, FILE_SHARE_READ);
    if (file.get() == INVALID_HANDLE_VALUE) {
        error = failure(GetLastError(), "Oeffnen", path.getString());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        error = failure(GetLastError(), "Pruefen", path.getString());
        return nullptr;
    }
    const DWORD type = GetFileType(file.get());
    if (type != FILE_TYPE_DISK || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = path.getString() + " ist keine Bibliothek, sondern " + kindOf(type, info);
        return nullptr;
    }
    const FileIdentity opened = identityOf(info);
    if (expected != nullptr && *expected != opened) {
        error = "Die Datei " + path.getString() + " hat sich seit ihrer Pruefung geaendert (" +
                "Identitaet: " + differingFields(*expected, opened) + ")";
        return nullptr;
    }
    // No error dialog for a broken library; the reason goes back to the caller instead.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // The plugin's own dependencies come from its directory, then from the application's and
    // the system's directories, never from the current directory (which the altered search
    // path of LOAD_WITH_ALTERED_SEARCH_PATH would still search). Only systems that lack these
    // flags (error 87) fall back to the altered search path.
    HMODULE module =
        LoadLibraryExW(widePath.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
        module = LoadLibraryExW(widePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    const DWORD code = module == nullptr ? GetLastError() : 0;
    SetThreadErrorMode(previousMode, nullptr);
    if (module == nullptr) {
        error = failure(code, "Laden", path.getString());
        if (code == ERROR_MOD_NOT_FOUND) {
            error += " (moeglicherweise fehlt eine Bibliothek, von der sie abhaengt)";
        }
        return nullptr;
    }
    // The handle above kept the file from being swapped while the module loaded; the module's
    // own file must be the checked one all the same (a module of that name loaded before is
    // given back as it is).
    const std::string replaced =
        "Die Datei " + path.getString() + " wurde waehrend des Ladens ersetzt";
    FileIdentity mapped;
    std::string reason;
    if (!moduleFile(module, mapped, reason)) {
        FreeLibrary(module);
        error = replaced + " (die geladene Bibliothek: " + reason + ")";
        return nullptr;
    }
    if (mapped.volume != opened.volume || mapped.file != opened.file) {
        FreeLibrary(module);
        error = replaced + " (Dateiindex der geladenen Bibliothek: " + std::to_string(mapped.file) +
                ", der geprueften Datei: " + std::to_string(opened.file) + ")";
        return nullptr;
    }
    // The module's name may lead to another file than the one it was mapped from (moved aside
    // since), so its headers must be the checked file's too.
    const std::string differing = differingHeaders(file.get(), module);
    if (!differing.empty()) {
        FreeLibrary(module);
        error = replaced + " (Inhalt: " + differing +
                " der geladenen Bibliothek weicht von der geprueften Datei ab)";
        return nullptr;
    }
    if (expected == nullptr) {
        // The check: from now on nobody writes the file in place while its SharedLib lives.
        // Renaming or deleting it stays possible; the identity finds that out at the next load.
        OpenFile kept(widePath, FILE_SHARE_READ | FILE_SHARE_DELETE);
        BY_HANDLE_FILE_INFORMATION keptInfo{};
        if (kept.get() == INVALID_HANDLE_VALUE ||
            !GetFileInformationByHandle(kept.get(), &keptInfo) || identityOf(keptInfo) != opened) {
            FreeLibrary(module);
            error = "Die Datei " + path.getString() +
                    " konnte nach ihrer Pruefung nicht gegen Schreiben gesperrt werden";
            return nullptr;
        }
        guard = kept.release();
    }
    identity = opened;
    return module;
}

void releaseGuard(void* const guard) {
    if (guard != nullptr) {
        CloseHandle(static_cast<HANDLE>(guard));
    }
}

bool closeLibrary(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) != 0; }

void* findSymbol(void* handle, const std::string& name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name.c_str()));
}

}  // namespace platform
}  // namespace tools
}  // namespace nolt
