/*
 * Keeps a name and two version texts as the object's own strings, set at construction. The getters
 * return references into the object, so a caller that outlives it must copy them.
 */
#include <noltapi/LibraryVersionInfo.h>

namespace nolt {
namespace tools {

namespace {
// Building a std::string from a null pointer is undefined, so each pointer goes through here
// before it reaches a member.
std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }
}  // namespace

LibraryVersionInfo::LibraryVersionInfo(const std::string& name, const std::string& productVersion,
                                       const std::string& fileVersion)
    : m_name(name), m_productVersion(productVersion), m_fileVersion(fileVersion) {}

LibraryVersionInfo::LibraryVersionInfo(const char* name, const char* productVersion,
                                       const char* fileVersion)
    : m_name(textOrEmpty(name)),
      m_productVersion(textOrEmpty(productVersion)),
      m_fileVersion(textOrEmpty(fileVersion)) {}

const std::string& LibraryVersionInfo::getName() const { return m_name; }

const std::string& LibraryVersionInfo::getProductVersion() const { return m_productVersion; }

const std::string& LibraryVersionInfo::getFileVersion() const { return m_fileVersion; }

}  // namespace tools
}  // namespace nolt
