#include <noltplugin/support/platform/DirectoryPermissions.h>

#include <windows.h>
// After windows.h.
#include <aclapi.h>

#include <array>
#include <exception>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace util {
namespace platform {

namespace {

// What lets someone put a file into the directory or give himself that right.
constexpr ACCESS_MASK kWriteAccess =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Everyone, Users, Authenticated Users.
constexpr std::array<WELL_KNOWN_SID_TYPE, 3> kOthers = {WinWorldSid, WinBuiltinUsersSid,
                                                        WinAuthenticatedUserSid};

class SecurityDescriptor {
  public:
    ~SecurityDescriptor() {
        if (descriptor != nullptr) {
            LocalFree(descriptor);
        }
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

}  // namespace

bool isWritableByOthers(const std::string& directory) {
    std::vector<char16_t> wide;
    try {
        wide = FileSystemPath(directory).toUtf16();
    } catch (const std::exception&) {
        return false;
    }
    SecurityDescriptor security;
    PACL dacl = nullptr;
    if (GetNamedSecurityInfoW(reinterpret_cast<LPCWSTR>(wide.data()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &security.descriptor) != ERROR_SUCCESS) {
        return false;
    }
    if (dacl == nullptr) {
        // No DACL: everybody may do everything.
        return true;
    }
    std::array<std::array<BYTE, SECURITY_MAX_SID_SIZE>, kOthers.size()> sids{};
    std::array<bool, kOthers.size()> known{};
    for (std::size_t i = 0; i < kOthers.size(); ++i) {
        DWORD size = SECURITY_MAX_SID_SIZE;
        known[i] = CreateWellKnownSid(kOthers[i], nullptr, sids[i].data(), &size) != 0;
    }
    // ACEs apply in order: a right denied before it is allowed stays denied.
    std::array<ACCESS_MASK, kOthers.size()> denied{};
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!GetAce(dacl, index, &ace)) {
            continue;
        }
        const auto* const header = static_cast<const ACE_HEADER*>(ace);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
             header->AceType != ACCESS_DENIED_ACE_TYPE)) {
            continue;
        }
        // Allowed and denied ACEs share their layout: header, mask, then the SID.
        auto* const entry = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = &entry->SidStart;
        for (std::size_t i = 0; i < kOthers.size(); ++i) {
            if (!known[i] || !EqualSid(sid, sids[i].data())) {
                continue;
            }
            if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
                denied[i] |= entry->Mask;
            } else if ((entry->Mask & kWriteAccess & ~denied[i]) != 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
