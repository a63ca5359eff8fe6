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

class Win32DirectorySearch final : public DirectorySearch {
  public:
    ~Win32DirectorySearch() override { close(); }

    Step first(const FileSystemPath& directory) override {
        close();
        m_data = WIN32_FIND_DATAW{};
        const std::vector<char16_t> pattern = (directory / "*").toUtf16();
        const std::wstring widePattern(pattern.begin(), pattern.end());
        const HANDLE handle = FindFirstFileW(widePattern.c_str(), &m_data);
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = GetLastError();
            return Step::failed;
        }
        m_handle = handle;
        return Step::entry;
    }

    Step next() override {
        if (m_handle == INVALID_HANDLE_VALUE) {
            return Step::end;
        }
        if (FindNextFileW(m_handle, &m_data)) {
            return Step::entry;
        }
        const DWORD error = GetLastError();
        m_data = WIN32_FIND_DATAW{};
        if (error == kNoMoreFiles) {
            return Step::end;
        }
        m_error = error;
        return Step::failed;
    }

    void close() override {
        if (m_handle != INVALID_HANDLE_VALUE) {
            FindClose(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
    }

    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }

    std::string name() const override {
        const std::u16string wide(m_data.cFileName,
                                  m_data.cFileName + std::wcslen(m_data.cFileName));
        return FileSystemPath::fromUtf16(wide.c_str());
    }

    bool isSelfOrParent() const override {
        return std::wcscmp(m_data.cFileName, L".") == 0 ||
               std::wcscmp(m_data.cFileName, L"..") == 0;
    }

    bool isDirectory() const override {
        return (m_data.dwFileAttributes & kDirectoryAttribute) != 0;
    }

    // Junctions and directory symbolic links both carry these two attributes.
    bool isDirectoryLink() const override {
        return isDirectory() && (m_data.dwFileAttributes & kReparsePointAttribute) != 0;
    }

    std::uint32_t errorNumber() const override { return m_error; }

  private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_data{};
    std::uint32_t m_error = 0;
};

}  // namespace

std::unique_ptr<DirectorySearch> DirectorySearch::create() {
    return std::make_unique<Win32DirectorySearch>();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
