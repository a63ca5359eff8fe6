/*
 * Sets up and clears file system states for tests on Windows and under Wine: links, directories
 * that others may write, trees with very long paths, and entries put in another's place. Creating
 * a link tries the Windows call first and judges it by the attributes of what appeared, not by its
 * return value alone; where that fails, a unix program started through Wine's own kernel32 exports
 * can do the work. Those exports are looked up at run time, and finding them is also how the code
 * recognises Wine. Functions with a `reason` parameter explain a false result there.
 */
#include "testkit/FileSystemTestTools.h"

#include <windows.h>
// After windows.h.
#include <aclapi.h>

namespace nolt {
namespace test {

namespace {

constexpr DWORD kDirectoryFlag = 0x1;            // SYMBOLIC_LINK_FLAG_DIRECTORY
constexpr DWORD kUnprivilegedFlag = 0x2;         // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
constexpr DWORD kDirectoryAttribute = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
constexpr DWORD kReparsePointAttribute = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

using CreateSymbolicLinkFunction = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
// Wine's own exports: the unix name of a Windows path (UTF-8) and back; both results belong to
// the process heap.
using UnixFileNameFunction = char*(CDECL*)(LPCWSTR);
using DosFileNameFunction = WCHAR*(CDECL*)(const char*);

// Gives null where the export does not exist, which callers must check. Nothing compares Function
// with the real signature, so the caller has to name the right type. The module handle carries no
// reference and is not released.
template <typename Function>
Function kernelFunction(const char* name) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

// Frees the text on every way out of the scope; null is allowed, as for an absent second path.
// Must not be copied, since both copies would free the same text.
template <typename Char>
struct HeapText {
    Char* text;
    ~HeapText() {
        if (text != nullptr) {
            HeapFree(GetProcessHeap(), 0, text);
        }
    }
};

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
};

// Search handles need FindClose, not CloseHandle. There is no check here, so create one only for a
// handle that is not INVALID_HANDLE_VALUE.
struct SearchCloser {
    HANDLE handle;
    ~SearchCloser() { FindClose(handle); }
};

// The length -1 makes both calls count the terminating null: "ln" gives size 3, and pop_back
// leaves the two letters. A failed conversion gives an empty string.
std::wstring fromUtf8(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], size);
        wide.pop_back();
    }
    return wide;
}

// The link as the file functions see it: a directory link carries the reparse-point and
// directory attributes; a file link must at least be visible as a file.
bool looksLikeLink(const std::filesystem::path& link, bool directory, std::string& reason) {
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = "the link is not visible to the file functions";
        return false;
    }
    // A directory link needs both bits, 0x400 | 0x10 = 0x410, so a plain directory (0x10) is
    // refused. For a file link wanted is 0 and the first test passes whatever the attributes are;
    // only the directory bit refuses it.
    const DWORD wanted = directory ? kReparsePointAttribute | kDirectoryAttribute : 0;
    if ((attributes & wanted) != wanted || (!directory && (attributes & kDirectoryAttribute))) {
        reason =
            "the link does not carry the expected attributes (" + std::to_string(attributes) + ")";
        return false;
    }
    return true;
}

// On Windows the attributes are those of the link itself, so a dangling link counts as present.
// Any failure of the query reads as absent.
bool isPresent(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Under Wine: runs a unix program on the unix names of two paths (the second may be absent) and
// waits until the first path exists (wanted true) or is gone. Wine does not signal the handle of
// a unix process, so the result is watched instead; the bound only keeps a broken set-up from
// hanging the test.
bool runUnix(const char* program, const wchar_t* option, const std::filesystem::path& watched,
             const std::filesystem::path* other, bool wanted, std::string& reason) {
    const auto unixName = kernelFunction<UnixFileNameFunction>("wine_get_unix_file_name");
    const auto dosName = kernelFunction<DosFileNameFunction>("wine_get_dos_file_name");
    if (unixName == nullptr || dosName == nullptr) {
        reason += "; not under Wine";
        return false;
    }
    const HeapText<char> unixWatched{unixName(watched.c_str())};
    const HeapText<char> unixOther{other != nullptr ? unixName(other->c_str()) : nullptr};
    // CreateProcessW takes the program as a Windows path, while the command line below keeps the
    // unix name as the first argument.
    const HeapText<WCHAR> programName{dosName(program)};
    if (unixWatched.text == nullptr || (other != nullptr && unixOther.text == nullptr) ||
        programName.text == nullptr) {
        reason += "; no unix names under Wine";
        return false;
    }
    // For a link this builds /bin/ln -s "target" "link": the other path goes first because ln
    // expects the target before the link. The quotes keep a path with spaces in one argument.
    std::wstring command = fromUtf8(program) + L" " + option;
    if (other != nullptr) {
        command += L" \"" + fromUtf8(unixOther.text) + L"\"";
    }
    command += L" \"" + fromUtf8(unixWatched.text) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(programName.text, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        reason += std::string("; starting ") + program + " failed with error " +
                  std::to_string(GetLastError());
        return false;
    }
    const HandleCloser processHandle{process.hProcess};
    const HandleCloser threadHandle{process.hThread};
    // 1000 checks with 10 ms between them, so at least about 10 s before giving up. Checking
    // before sleeping lets a state already reached return at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (isPresent(watched) == wanted) {
            return true;
        }
        Sleep(10);
    }
    reason += std::string("; ") + program + " did not do its work";
    return false;
}

// On success reason may still hold the text of a failed first try, so callers must go by the
// result alone.
bool createLink(const std::filesystem::path& link, const std::filesystem::path& target,
                bool directory, std::string& reason) {
    const DWORD flags = directory ? kDirectoryFlag : 0;
    // Windows versions that do not know the unprivileged flag reject the call because of it, so a
    // second try goes without. The error number reported is that of the second try.
    const auto create = kernelFunction<CreateSymbolicLinkFunction>("CreateSymbolicLinkW");
    if (create == nullptr) {
        reason = "CreateSymbolicLinkW is not available";
    } else if (!create(link.c_str(), target.c_str(), flags | kUnprivilegedFlag) &&
               !create(link.c_str(), target.c_str(), flags)) {
        reason = "CreateSymbolicLinkW failed with error " + std::to_string(GetLastError());
    } else if (looksLikeLink(link, directory, reason)) {
        return true;
    } else {
        reason = "CreateSymbolicLinkW made no usable link: " + reason;
    }
    // Under Wine, whose CreateSymbolicLinkW reports success without making anything, a unix
    // link made by ln shows as a link to the file functions. Wine hides dangling unix links, so
    // this is only for links to existing targets.
    if (isPresent(link) || !isPresent(target)) {
        // An entry already at the link's path must stop here as well: runUnix only waits for the
        // path to exist and would take the old entry for ln's work.
        return false;
    }
    return runUnix("/bin/ln", L"-s", link, &target, true, reason) &&
           looksLikeLink(link, directory, reason);
}

}  // namespace

// Merges one entry for Everyone into the directory's present DACL and writes the result back, so
// the entries already there are kept.
bool allowOthersToWrite(const std::filesystem::path& directory, std::string& reason) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    // Points into the descriptor's memory: it is not freed by itself, and the descriptor must live
    // until SetEntriesInAclW has read it.
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size) ||
        GetNamedSecurityInfoW(directory.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &old, nullptr, &descriptor) != ERROR_SUCCESS) {
        reason = "cannot read the directory's DACL";
        return false;
    }
    EXPLICIT_ACCESSW access{};
    // Others may add files and subdirectories, list the directory and pass through it. Without
    // inheritance the grant stays on this directory and does not reach its entries.
    access.grfAccessPermissions =
        FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID this field carries the address of the SID in spite of its string type.
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(everyone);
    PACL changed = nullptr;
    const bool made = SetEntriesInAclW(1, &access, old, &changed) == ERROR_SUCCESS &&
                      SetNamedSecurityInfoW(const_cast<LPWSTR>(directory.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION, nullptr, nullptr, changed,
                                            nullptr) == ERROR_SUCCESS;
    // Runs on success and failure alike; LocalFree accepts null, which changed still is if no new
    // list was made.
    LocalFree(changed);
    LocalFree(descriptor);
    if (!made) {
        reason = "cannot write the directory's DACL";
    }
    return made;
}

// The error for a path whose parent directory is missing; a missing file in an existing directory
// gives ERROR_FILE_NOT_FOUND instead.
std::uint32_t missingDirectoryErrorNumber() { return ERROR_PATH_NOT_FOUND; }

std::uint32_t accessDeniedErrorNumber() { return ERROR_ACCESS_DENIED; }

// Windows fixes the kind of a link when it is made, so the caller has to know whether the target
// is a directory.
bool createDirectoryLink(const std::filesystem::path& link, const std::filesystem::path& target,
                         std::string& reason) {
    return createLink(link, target, true, reason);
}

bool createFileLink(const std::filesystem::path& link, const std::filesystem::path& target,
                    std::string& reason) {
    return createLink(link, target, false, reason);
}

void removeLink(const std::filesystem::path& link) {
    // Wine's DeleteFileW on a unix link deletes the target, so under Wine the unix rm removes it.
    if (kernelFunction<UnixFileNameFunction>("wine_get_unix_file_name") != nullptr) {
        // Failure is dropped: if rm cannot remove the link, the call returns after the bounded
        // wait without a sign.
        std::string ignored;
        runUnix("/bin/rm", L"-f", link, nullptr, false, ignored);
        return;
    }
    // These are the link's own attributes, so the directory bit tells how it was made. DeleteFileW
    // refuses a directory link, which needs RemoveDirectoryW.
    const DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    // On Windows both remove the link itself, never its target.
    if ((attributes & kDirectoryAttribute) != 0) {
        RemoveDirectoryW(link.c_str());
    } else {
        DeleteFileW(link.c_str());
    }
}

// The prefix lifts the usual limit of 260 characters but also turns off path normalisation, hence
// the absolute path first. With C:\work as current directory, t\deep becomes \\?\C:\work\t\deep. A
// path that starts with two backslashes, such as one already in this form, gets no prefix.
std::filesystem::path longPathForm(const std::filesystem::path& path) {
    const std::wstring absolute = std::filesystem::absolute(path).wstring();
    if (absolute.compare(0, 2, L"\\\\") == 0) {
        return absolute;
    }
    return L"\\\\?\\" + absolute;
}

namespace {

// Deletes depth first. The argument must already be in long form, which the paths built from it
// inherit. Results are not checked: an entry that cannot be deleted leaves its parent directories
// standing, since RemoveDirectoryW takes only empty ones.
void removeTreeOfLongForm(const std::wstring& directory) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        // Closes the search at the end of this block, before RemoveDirectoryW below: an open
        // search handle would keep the directory from going away.
        const SearchCloser closer{search};
        do {
            const std::wstring name = entry.cFileName;
            // Following these two would recurse into the same directory or climb to its parent.
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = directory + L"\\" + name;
            if ((entry.dwFileAttributes & kDirectoryAttribute) != 0) {
                removeTreeOfLongForm(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &entry));
    }
    RemoveDirectoryW(directory.c_str());
}

}  // namespace

void removeDeepTree(const std::filesystem::path& directory) {
    removeTreeOfLongForm(longPathForm(directory).wstring());
}

// Counts the handles of the whole process, other threads' included. Zero means that the query
// failed.
std::size_t openHandleCount() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count)) {
        return 0;
    }
    return count;
}

// Works in two steps, so for a moment target does not exist: a.dll becomes a.dll.alt, then
// incoming takes the name a.dll. Windows lets a loaded library be renamed though not overwritten.
// Both renames throw on failure; if the second does, the old entry stays under the .alt name.
void renameInPlaceOf(const std::filesystem::path& incoming, const std::filesystem::path& target) {
    std::filesystem::path aside = target;
    aside += ".alt";
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
    std::filesystem::rename(target, aside);
    std::filesystem::rename(incoming, target);
}

bool exchangeEntries(const std::filesystem::path&, const std::filesystem::path&,
                     std::string& reason) {
    reason = "Windows cannot exchange two directory entries at once";
    return false;
}

}  // namespace test
}  // namespace nolt
