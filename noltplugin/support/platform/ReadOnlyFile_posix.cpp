/*
 * Opens a file without blocking, accepts it only if it is regular, and then serves reads at
 * explicit offsets. The size taken at opening bounds where a read may start, and reads do not move
 * a shared file position.
 */
#include <noltplugin/support/platform/ReadOnlyFile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace nolt {
namespace util {
namespace platform {

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Stored before the checks, so that the destructor also closes a descriptor whose file is
    // refused.
    m_handle = fd;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return;
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
    m_open = true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (m_handle >= 0) {
        close(static_cast<int>(m_handle));
    }
}

std::size_t ReadOnlyFile::readAt(const std::uint64_t offset, void* const buffer,
                                 const std::size_t count) const {
    // The last test keeps the start offset representable as off_t, the type pread takes.
    if (!m_open || offset >= m_size ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        return 0;
    }
    std::size_t done = 0;
    while (done < count) {
        // pread may deliver less than asked, so the loop goes on behind the bytes already read. An
        // interrupted call is repeated; at the end or on an error the bytes read so far are
        // returned.
        const ssize_t got = pread(static_cast<int>(m_handle), static_cast<char*>(buffer) + done,
                                  count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
