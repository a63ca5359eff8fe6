/*
 * Builds a chain of nested directories with the same name, copies files into it at a chosen depth
 * and takes it down again. It moves one level at a time, relative to an open directory, so the
 * chain can be deeper than a single path argument could name. The constructor leaves the lowest
 * directory open in m_bottom, from which copyFile writes and the destructor climbs. copyFile notes
 * its files in m_files because a directory must be empty before it can be removed.
 */
#include "testkit/DirectoryChain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>

namespace nolt {
namespace test {

namespace {

// Closes its descriptor at the end of the scope, also when fail throws; a negative one is left
// alone.
class Descriptor {
  public:
    explicit Descriptor(const int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

// Takes the reason from errno, so it must directly follow the call that failed.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

int openDirectory(const int at, const char* const name) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the name, which holds for the
    // starting directory too.
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        fail(std::string("openat ") + name);
    }
    return fd;
}

}  // namespace

DirectoryChain::DirectoryChain(const std::filesystem::path& below, const std::size_t levels,
                               const std::string& name)
    : m_below(below), m_levels(levels), m_name(name) {
    int current = openDirectory(AT_FDCWD, below.c_str());
    for (std::size_t level = 1; level <= levels; ++level) {
        // Takes over the upper directory and closes it once the lower one is open.
        const Descriptor above(current);
        if (mkdirat(above.get(), name.c_str(), 0755) != 0) {
            fail("mkdirat");
        }
        current = openDirectory(above.get(), name.c_str());
    }
    // With levels 0 this is the starting directory itself.
    m_bottom = current;
}

// From the bottom up, each directory reached through the ".." of the one below it, so that the
// removal holds two descriptors at the most.
DirectoryChain::~DirectoryChain() {
    int current = m_bottom;
    for (std::size_t level = m_levels; level > 0 && current >= 0; --level) {
        for (const auto& [depth, file] : m_files) {
            if (depth == level) {
                unlinkat(current, file.c_str(), 0);
            }
        }
        // Must come before the close, as the parent is found through the open child. If it fails,
        // the loop ends.
        const int parent = openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = parent;
        if (current >= 0) {
            // A directory can only be removed by name from its parent. With two levels, the first
            // pass removes the lower directory and the second the upper one.
            unlinkat(current, m_name.c_str(), AT_REMOVEDIR);
        }
    }
    if (current >= 0) {
        close(current);
    }
}

// Only joins text: "/t" with name "d" and depth 2 gives "/t/d/d", however long the result gets.
std::string DirectoryChain::pathAt(const std::size_t depth) const {
    std::string path = m_below.string();
    path.reserve(path.size() + depth * (m_name.size() + 1));
    for (std::size_t level = 0; level < depth; ++level) {
        path += '/';
        path += m_name;
    }
    return path;
}

void DirectoryChain::copyFile(const std::filesystem::path& source, const std::size_t depth,
                              const std::string& name) {
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        throw std::runtime_error("cannot read " + source.string());
    }
    // The bottom is open already; another depth is reached from the top.
    std::unique_ptr<Descriptor> current;
    if (depth != m_levels) {
        current = std::make_unique<Descriptor>(openDirectory(AT_FDCWD, m_below.c_str()));
        for (std::size_t level = 0; level < depth; ++level) {
            // The next level is opened through the old descriptor before the assignment closes
            // that one.
            current = std::make_unique<Descriptor>(openDirectory(current->get(), m_name.c_str()));
        }
    }
    const Descriptor file(openat(current ? current->get() : m_bottom, name.c_str(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755));
    if (file.get() < 0) {
        fail("openat " + name);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so done advances by what it took; an
        // interrupted call is repeated.
        const ssize_t n = write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail("write " + name);
        }
        done += static_cast<std::size_t>(n);
    }
    m_files.emplace_back(depth, name);
}

}  // namespace test
}  // namespace nolt
