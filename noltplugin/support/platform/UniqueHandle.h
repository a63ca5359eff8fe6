// The owner of one Windows handle, closed when the owner goes; for the Windows halves of the child
// processes and of the scanner's cache file.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_UNIQUEHANDLE_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_UNIQUEHANDLE_H

#include <windows.h>

namespace nolt {
namespace util {
namespace platform {

class UniqueHandle {
  public:
    explicit UniqueHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return m_handle; }
    // For functions that hand out a new handle; the one held must be none.
    HANDLE* address() { return &m_handle; }
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    // Closes the one held and holds handle instead.
    void reset(HANDLE handle = nullptr) {
        if (valid()) {
            CloseHandle(m_handle);
        }
        m_handle = handle;
    }
    // Closes now; false when closing reported a failure.
    bool closeNow() {
        const HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
    }

  private:
    HANDLE m_handle;
};

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif
