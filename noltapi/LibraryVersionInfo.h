// Name, product version and file version of a library, as the framework reports its own
// (nolt::plugin::getVersionInfo) and the versions of its plugins.
#ifndef NOLTAPI_LIBRARYVERSIONINFO_H
#define NOLTAPI_LIBRARYVERSIONINFO_H

#include <string>

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace tools {

class NOLTAPI_EXPORT LibraryVersionInfo {
  public:
    LibraryVersionInfo(const std::string& name, const std::string& productVersion,
                       const std::string& fileVersion);
    // Null pointers give empty texts.
    LibraryVersionInfo(const char* name, const char* productVersion, const char* fileVersion);

    const std::string& getName() const;
    const std::string& getProductVersion() const;
    const std::string& getFileVersion() const;

  private:
    std::string m_name;
    std::string m_productVersion;
    std::string m_fileVersion;
};

}  // namespace tools
}  // namespace nolt

#endif
