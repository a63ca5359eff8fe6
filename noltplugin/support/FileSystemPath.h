// Path value of the framework: one 8-bit text in the file-API code page (Windows) or the raw bytes
// of a name (POSIX). Used by plugin discovery, the loader and the core library's SharedLib; like
// NoltException it is compiled into noltapi and exported from there, so both libraries share it.
#ifndef NOLTPLUGIN_SUPPORT_FILESYSTEMPATH_H
#define NOLTPLUGIN_SUPPORT_FILESYSTEMPATH_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace util {

class NOLTAPI_EXPORT FileSystemPath {
  public:
    FileSystemPath() = default;
    // On Windows every '/' of the text becomes '\'.
    FileSystemPath(const std::string& text);  // NOLINT(google-explicit-constructor)
    // A null pointer gives the empty path.
    FileSystemPath(const char* text);  // NOLINT(google-explicit-constructor)
    FileSystemPath& operator=(const std::string& text);
    FileSystemPath& operator=(const char* text);

    const std::string& getString() const;

    FileSystemPath operator/(const FileSystemPath& right) const;
    FileSystemPath operator/(const char* right) const;

    FileSystemPath getFileName() const;
    FileSystemPath getParentPath() const;

    // Absolute form, folded lexically; the empty path gives the current directory.
    // Throws NoltException 610001053 (or 610001014 for the current directory).
    FileSystemPath getCanonicalPath() const;

    // The canonical path as zero-terminated UTF-16; on Windows with the long-path prefix unless
    // it begins with two backslashes. Throws NoltException 610001001, 610001053 or 610001014.
    std::vector<char16_t> toUtf16() const;

    // A zero-terminated UTF-16 text in the file-API code page; empty for null. Throws
    // NoltException 610001001 when conversion fails, 610001014 for a character the code page
    // lacks.
    static std::string fromUtf16(const char16_t* text);

    // Throws NoltException 610001014.
    static FileSystemPath getCurrentDirectory();

    // The file of the module that holds the address; with no address the framework library's
    // own file, found by an address inside it (so also under another file name). Never throws:
    // the empty path when the module cannot be found.
    static FileSystemPath getModuleFileName(const void* address = nullptr);
    static FileSystemPath getModuleDirectory(const void* address = nullptr);

  private:
    std::string m_path;
};

NOLTAPI_EXPORT std::ostream& operator<<(std::ostream& out, const FileSystemPath& path);

// Decimal text in the classic locale: digits, a minus sign for negative values, no grouping.
NOLTAPI_EXPORT std::string toDecimalString(std::int32_t value);
NOLTAPI_EXPORT std::string toDecimalString(std::uint32_t value);

}  // namespace util
}  // namespace nolt

#endif
