#include <noltapi/FileIdentity.h>

namespace nolt {
namespace tools {

bool operator==(const FileIdentity& left, const FileIdentity& right) {
    return left.volume == right.volume && left.file == right.file && left.size == right.size &&
           left.modified == right.modified;
}

bool operator!=(const FileIdentity& left, const FileIdentity& right) { return !(left == right); }

}  // namespace tools
}  // namespace nolt
