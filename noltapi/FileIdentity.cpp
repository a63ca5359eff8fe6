/*
 * Compares file identities field by field; equality builds on the looser comparison and adds the
 * change time, so a file with only new permissions passes sameFileAndContent but not ==.
 */
#include <noltapi/FileIdentity.h>

namespace nolt {
namespace tools {

bool sameFileAndContent(const FileIdentity& left, const FileIdentity& right) {
    return left.volume == right.volume && left.file == right.file && left.size == right.size &&
           left.modified == right.modified;
}

bool operator==(const FileIdentity& left, const FileIdentity& right) {
    return sameFileAndContent(left, right) && left.changed == right.changed;
}

bool operator!=(const FileIdentity& left, const FileIdentity& right) { return !(left == right); }

}  // namespace tools
}  // namespace nolt
