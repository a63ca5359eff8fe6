/*
 * Makes the chain in one call from its full path and keeps no handles or file list. Paths for
 * creating and copying go through longPathForm, while pathAt returns the plain form.
 */
#include "testkit/DirectoryChain.h"

#include <system_error>

#include "testkit/FileSystemTestTools.h"

namespace nolt {
namespace test {

namespace {

// Depth 2 with name "d" appends "d" twice; depth 0 gives below unchanged.
std::filesystem::path chainPath(const std::filesystem::path& below, const std::size_t depth,
                                const std::string& name) {
    std::filesystem::path path = below;
    for (std::size_t level = 0; level < depth; ++level) {
        path /= name;
    }
    return path;
}

}  // namespace

DirectoryChain::DirectoryChain(const std::filesystem::path& below, const std::size_t levels,
                               const std::string& name)
    : m_below(below), m_levels(levels), m_name(name) {
    std::filesystem::create_directories(longPathForm(chainPath(below, levels, name)));
}

DirectoryChain::~DirectoryChain() {
    // Without levels nothing was made, so an entry of that name would not belong to the chain.
    if (m_levels > 0) {
        removeDeepTree(m_below / m_name);
    }
}

std::string DirectoryChain::pathAt(const std::size_t depth) const {
    return chainPath(m_below, depth, m_name).string();
}

void DirectoryChain::copyFile(const std::filesystem::path& source, const std::size_t depth,
                              const std::string& name) {
    // Without options copy_file throws when the target already exists.
    std::filesystem::copy_file(source, longPathForm(chainPath(m_below, depth, m_name) / name));
}

}  // namespace test
}  // namespace nolt
