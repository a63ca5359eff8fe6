/*
 * Notes the path of each link it is asked to make, and removes the noted paths in the destructor,
 * last one first, so that a link made through an earlier link goes while the earlier one still
 * leads there.
 */
#include "testkit/ScopedLinks.h"

#include "testkit/FileSystemTestTools.h"

namespace nolt {
namespace test {

ScopedLinks::~ScopedLinks() {
    for (auto link = m_links.rbegin(); link != m_links.rend(); ++link) {
        removeLink(*link);
    }
}

bool ScopedLinks::toDirectory(const std::filesystem::path& link,
                              const std::filesystem::path& target, std::string& reason) {
    // Recorded first: a half-made link is removed too.
    m_links.push_back(link);
    return createDirectoryLink(link, target, reason);
}

bool ScopedLinks::toFile(const std::filesystem::path& link, const std::filesystem::path& target,
                         std::string& reason) {
    m_links.push_back(link);
    return createFileLink(link, target, reason);
}

}  // namespace test
}  // namespace nolt
