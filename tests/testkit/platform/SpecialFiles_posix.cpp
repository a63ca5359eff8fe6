/*
 * Creates a FIFO or a socket file at a given path; on failure the result is false and reason holds
 * the cause.
 */
#include "testkit/SpecialFiles.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nolt {
namespace test {

bool createFifo(const std::filesystem::path& path, std::string& reason) {
    if (mkfifo(path.c_str(), 0644) != 0) {
        reason = std::string("mkfifo: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool createSocketFile(const std::filesystem::path& path, std::string& reason) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // Equality is refused too, since the terminating null needs a byte: Linux's 108 bytes hold a
    // path of at most 107.
    if (text.size() >= sizeof address.sun_path) {
        reason = "the path is too long for a socket address";
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        reason = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // bind creates the file, and closing the descriptor leaves it in place. errno is read before
    // close can change it.
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!bound) {
        reason = std::string("bind: ") + std::strerror(errno);
    }
    close(fd);
    return bound;
}

}  // namespace test
}  // namespace nolt
