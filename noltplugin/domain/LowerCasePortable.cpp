/*
 * Binds the shared comparison and lowering templates to plain integer words in place of vector
 * registers, so the code here only chooses word widths.
 */
#include <noltplugin/domain/LowerCaseForms.h>

#include <noltplugin/domain/LowerCaseBlocks.h>

namespace nolt {
namespace util {
namespace lowercase {
namespace {

// Words only: eight bytes, four for texts shorter than eight.
struct PortableForm {
    using Wide = LongWords;

    static Mismatch shortMismatch(const unsigned char* const a, const unsigned char* const b,
                                  const std::size_t size) {
        // A text of 7 bytes takes the four-byte words, since an eight-byte load would run past its
        // end; one of 8 already takes the long ones.
        return size >= LongWords::kSize ? firstMismatchInTwo<LongWords>(a, b, size)
                                        : firstMismatchInTwo<ShortWords>(a, b, size);
    }
};

}  // namespace

int comparePortable(const std::string& a, const std::string& b) {
    return compareWith<PortableForm>(a, b);
}

std::size_t lowerPortable(const unsigned char* const in, const std::size_t size,
                          unsigned char* const out, bool& changed) {
    return lowerBytesWith<LongWords>(in, size, out, changed);
}

}  // namespace lowercase
}  // namespace util
}  // namespace nolt
