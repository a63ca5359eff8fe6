// The owner of one POSIX file descriptor, closed when the owner goes; for the POSIX halves of the
// child processes and of the scanner's cache file.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_UNIQUEDESCRIPTOR_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_UNIQUEDESCRIPTOR_H

#include <unistd.h>

namespace nolt {
namespace util {
namespace platform {

class UniqueDescriptor {
  public:
    explicit UniqueDescriptor(const int fd = -1) : m_fd(fd) {}
    ~UniqueDescriptor() { reset(); }
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes the one held and holds fd instead.
    void reset(const int fd = -1) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        m_fd = fd;
    }
    // Closes now; false when closing reported a failure (of a write before).
    bool closeNow() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || close(fd) == 0;
    }

  private:
    int m_fd;
};

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif
