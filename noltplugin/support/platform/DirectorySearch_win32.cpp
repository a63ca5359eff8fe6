#include <noltplugin/support/platform/DirectorySearch.h>

#include <windows.h>

#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace nolt {
namespace util {
namespace platform {

namespace {

constexpr DWORD kDirectoryAttribute = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
constexpr DWORD kReparsePointAttribute = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
constexpr DWORD kNoMoreFiles = 18;               // ERROR_NO_MORE_FILES

}  // namespace

// The search asks for the basic record (no short 8.3 name, which the system would otherwise look
// up for every entry) and for large fetches (fewer round trips to the file system).
struct DirectorySearch::State {
    explicit State(Kind& kind_) : kind(kind_) {}

    bool isSelfOrParent() const {
        return std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0;
    }

    // Junctions and directory symbolic links both carry the directory and reparse-point
    // attributes.
    Step entered() {
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & kDirectoryAttribute) == 0) {
            kind = Kind::file;
        } else {
            kind =
                (attributes & kReparsePointAttribute) != 0 ? Kind::directoryLink : Kind::directory;
        }
        return Step::entry;
    }

    Step open() {
        data = WIN32_FIND_DATAW{};
        nameReady = false;
        directory += L'*';
        const HANDLE opened =
            FindFirstFileExW(directory.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
        directory.pop_back();
        if (opened == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            return Step::failed;
        }
        handle = opened;
        delivered = 1;
        return entered();
    }

    void close() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
            handle = INVALID_HANDLE_VALUE;
        }
        nameReady = false;
        kind = Kind::file;
    }

    Kind& kind;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // The directory in the long-path UTF-16 form, ending with a backslash.
    std::wstring directory;
    // The records the search has given since it was opened, "." and ".." among them: where it
    // stands, for resume().
    std::int64_t delivered = 0;
    WIN32_FIND_DATAW data{};
    // The current entry's 8-bit name, converted when it is first asked for.
    mutable std::string name;
    mutable bool nameReady = false;
    std::uint32_t error = 0;
};

DirectorySearch::State& DirectorySearch::state() {
    return *std::launder(reinterpret_cast<State*>(m_storage));
}

const DirectorySearch::State& DirectorySearch::state() const {
    return *std::launder(reinterpret_cast<const State*>(m_storage));
}

DirectorySearch::DirectorySearch() {
    static_assert(sizeof(State) <= kStateSize && alignof(State) <= alignof(std::max_align_t),
                  "the search's state does not fit its storage");
    new (m_storage) State(m_kind);
}

DirectorySearch::~DirectorySearch() {
    close();
    state().~State();
}

DirectorySearch::Step DirectorySearch::first(const FileSystemPath& directory) {
    close();
    State& s = state();
    // The long-path UTF-16 form of the directory joined with "*"; kept without the "*" for the
    // searches below it.
    const std::vector<char16_t> pattern = (directory / "*").toUtf16();
    s.directory.assign(pattern.begin(), pattern.end());
    while (!s.directory.empty() && s.directory.back() == L'\0') {
        s.directory.pop_back();
    }
    if (!s.directory.empty() && s.directory.back() == L'*') {
        s.directory.pop_back();
    }
    return s.open();
}

DirectorySearch::Step DirectorySearch::firstBelow(const DirectorySearch& parent) {
    close();
    State& s = state();
    const State& above = parent.state();
    s.directory.assign(above.directory);
    if (!s.directory.empty() && s.directory.back() != L'\\') {
        s.directory += L'\\';
    }
    s.directory += above.data.cFileName;
    s.directory += L'\\';
    return s.open();
}

DirectorySearch::Step DirectorySearch::next() {
    State& s = state();
    if (s.handle == INVALID_HANDLE_VALUE) {
        return Step::end;
    }
    for (;;) {
        s.nameReady = false;
        if (!FindNextFileW(s.handle, &s.data)) {
            const DWORD error = GetLastError();
            s.data = WIN32_FIND_DATAW{};
            m_kind = Kind::file;
            if (error == kNoMoreFiles) {
                return Step::end;
            }
            s.error = error;
            return Step::failed;
        }
        ++s.delivered;
        if (!s.isSelfOrParent()) {
            return s.entered();
        }
    }
}

void DirectorySearch::close() { state().close(); }

bool DirectorySearch::isOpen() const { return state().handle != INVALID_HANDLE_VALUE; }

DirectorySearch::Resumption DirectorySearch::suspend() {
    Resumption where;
    where.position = state().delivered;
    close();
    return where;
}

bool DirectorySearch::resume(const Resumption& where, const DirectorySearch& child) {
    close();
    State& s = state();
    // The child's directory without its own name: "...\parent\child\" gives "...\parent\".
    s.directory.assign(child.state().directory);
    if (!s.directory.empty()) {
        s.directory.pop_back();
    }
    s.directory.erase(s.directory.find_last_of(L'\\') + 1);
    if (s.open() == Step::failed) {
        return false;
    }
    while (s.delivered < where.position) {
        if (!FindNextFileW(s.handle, &s.data)) {
            const DWORD error = GetLastError();
            if (error == kNoMoreFiles) {
                break;
            }
            s.error = error;
            close();
            return false;
        }
        ++s.delivered;
    }
    s.data = WIN32_FIND_DATAW{};
    s.nameReady = false;
    m_kind = Kind::file;
    return true;
}

// Converted once per entry. A name in ASCII has the same form in every file-API code page.
std::string_view DirectorySearch::name() const {
    const State& s = state();
    if (!s.nameReady) {
        const wchar_t* const wide = s.data.cFileName;
        const std::size_t length = std::wcslen(wide);
        bool ascii = true;
        for (std::size_t i = 0; i < length && ascii; ++i) {
            ascii = wide[i] < 0x80;
        }
        if (ascii) {
            s.name.assign(wide, wide + length);
        } else {
            const std::u16string text(wide, wide + length);
            s.name = FileSystemPath::fromUtf16(text.c_str());
        }
        s.nameReady = true;
    }
    return s.name;
}

bool DirectorySearch::isSelfOrParent() const { return state().isSelfOrParent(); }

std::uint32_t DirectorySearch::errorNumber() const { return state().error; }

}  // namespace platform
}  // namespace util
}  // namespace nolt
