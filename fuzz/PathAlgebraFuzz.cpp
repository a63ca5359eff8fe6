// Fuzz target: the path algebra in both styles. The first byte picks the style, the rest up to a
// NUL byte is the left text and what follows is the right one. Leaf name, parent and join never
// fail; a parent is the front of its path, walking up parents ends, and a join keeps both
// sides whole with at most one separator added.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/support/PathAlgebra.h>

#include "FuzzCheck.h"

namespace {

using nolt::util::PathStyle;
namespace path = nolt::util::path;

using nolt::fuzz::check;

void checkOne(const std::string& raw, const PathStyle style) {
    const std::string text = path::normalizeSeparators(raw, style);
    check(text.size() == raw.size());
    const std::string leaf = path::leafName(text, style);
    check(leaf.size() <= text.size() || leaf == ".");
    std::string current = text;
    for (std::size_t steps = 0;; ++steps) {
        const std::string parent = path::parentPath(current, style);
        check(parent.size() <= current.size());
        // The parent is the front of its path: nothing is added, not even the "." that the
        // algorithm appends to a text ending in a separator.
        check(current.compare(0, parent.size(), parent) == 0);
        if (parent == current || parent.empty()) {
            break;
        }
        // Each step that changes the text makes it shorter, so the walk ends.
        check(parent.size() < current.size());
        check(steps <= text.size());
        current = parent;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const PathStyle style = (data[0] & 1) != 0 ? PathStyle::windows : PathStyle::posix;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string left = rest.substr(0, split);
    const std::string right = split == std::string::npos ? std::string() : rest.substr(split + 1);
    for (const PathStyle s :
         {style, style == PathStyle::windows ? PathStyle::posix : PathStyle::windows}) {
        checkOne(left, s);
        checkOne(right, s);
        const std::string l = path::normalizeSeparators(left, s);
        const std::string r = path::normalizeSeparators(right, s);
        const std::string joined = path::join(l, r, s);
        check(joined.size() == l.size() + r.size() || joined.size() == l.size() + r.size() + 1);
        check(joined.compare(0, l.size(), l) == 0);
        check(joined.compare(joined.size() - r.size(), r.size(), r) == 0);
        checkOne(joined, s);
    }
    return 0;
}
