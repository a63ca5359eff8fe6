#include <noltplugin/support/platform/DirectorySearch.h>

#include <windows.h>

#include <cwchar>
#include <vector>

namespace nolt {
namespace util {
namespace platform {

namespace {

constexpr DWORD kDirectoryAttribute = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
constexpr DWORD kReparsePointAttribute = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
constexpr DWORD kNoMoreFiles = 18;               // ERROR_NO_MORE_FILES

// The search asks for the basic record (no short 8.3 name, which the system would otherwise look
// up for every entry) and for large fetches (fewer round trips to the file system).
class Win32DirectorySearch final : public DirectorySearch {
  public:
    ~Win32DirectorySearch() override { close(); }

    Step first(const FileSystemPath& directory) override {
        close();
        // The long-path UTF-16 form of the directory joined with "*"; kept without the "*" for
        // the searches below it.
        const std::vector<char16_t> pattern = (directory / "*").toUtf16();
        m_directory.assign(pattern.begin(), pattern.end());
        while (!m_directory.empty() && m_directory.back() == L'\0') {
            m_directory.pop_back();
        }
        if (!m_directory.empty() && m_directory.back() == L'*') {
            m_directory.pop_back();
        }
        return open();
    }

    Step firstBelow(const DirectorySearch& parent) override {
        close();
        const auto& above = static_cast<const Win32DirectorySearch&>(parent);
        m_directory.assign(above.m_directory);
        if (!m_directory.empty() && m_directory.back() != L'\\') {
            m_directory += L'\\';
        }
        m_directory += above.m_data.cFileName;
        m_directory += L'\\';
        return open();
    }

    Step next() override {
        if (m_handle == INVALID_HANDLE_VALUE) {
            return Step::end;
        }
        for (;;) {
            m_nameReady = false;
            if (!FindNextFileW(m_handle, &m_data)) {
                const DWORD error = GetLastError();
                m_data = WIN32_FIND_DATAW{};
                setKind(Kind::file);
                if (error == kNoMoreFiles) {
                    return Step::end;
                }
                m_error = error;
                return Step::failed;
            }
            if (!isSelfOrParent()) {
                return entered();
            }
        }
    }

    void close() override {
        if (m_handle != INVALID_HANDLE_VALUE) {
            FindClose(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
        m_nameReady = false;
        setKind(Kind::file);
    }

    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    // Converted once per entry. A name in ASCII has the same form in every file-API code page.
    std::string_view name() const override {
        if (!m_nameReady) {
            const wchar_t* const wide = m_data.cFileName;
            const std::size_t length = std::wcslen(wide);
            bool ascii = true;
            for (std::size_t i = 0; i < length && ascii; ++i) {
                ascii = wide[i] < 0x80;
            }
            if (ascii) {
                m_name.assign(wide, wide + length);
            } else {
                const std::u16string text(wide, wide + length);
                m_name = FileSystemPath::fromUtf16(text.c_str());
            }
            m_nameReady = true;
        }
        return m_name;
    }

    bool isSelfOrParent() const override {
        return std::wcscmp(m_data.cFileName, L".") == 0 ||
               std::wcscmp(m_data.cFileName, L"..") == 0;
    }

    std::uint32_t errorNumber() const override { return m_error; }

  private:
    // Junctions and directory symbolic links both carry the directory and reparse-point
    // attributes.
    Step entered() {
        const DWORD attributes = m_data.dwFileAttributes;
        if ((attributes & kDirectoryAttribute) == 0) {
            setKind(Kind::file);
        } else {
            setKind((attributes & kReparsePointAttribute) != 0 ? Kind::directoryLink
                                                               : Kind::directory);
        }
        return Step::entry;
    }

    Step open() {
        m_data = WIN32_FIND_DATAW{};
        m_nameReady = false;
        m_directory += L'*';
        const HANDLE handle =
            FindFirstFileExW(m_directory.c_str(), FindExInfoBasic, &m_data, FindExSearchNameMatch,
                             nullptr, FIND_FIRST_EX_LARGE_FETCH);
        m_directory.pop_back();
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = GetLastError();
            return Step::failed;
        }
        m_handle = handle;
        return entered();
    }

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    // The directory in the long-path UTF-16 form, ending with a backslash.
    std::wstring m_directory;
    WIN32_FIND_DATAW m_data{};
    mutable std::string m_name;
    mutable bool m_nameReady = false;
    std::uint32_t m_error = 0;
};

}  // namespace

std::unique_ptr<DirectorySearch> DirectorySearch::create() {
    return std::make_unique<Win32DirectorySearch>();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
