#include <noltplugin/support/PathAlgebra.h>

#include <algorithm>
#include <vector>

namespace nolt {
namespace util {
namespace path {

namespace {

bool isWindows(PathStyle style) { return style == PathStyle::windows; }

// Position of the last character that ends a component: a separator, or in windows style also
// the drive colon.
std::string::size_type lastComponentBreak(const std::string& text, PathStyle style) {
    return isWindows(style) ? text.find_last_of(":\\") : text.find_last_of('/');
}

// Position of the last character of the root, or npos when the text has no root.
std::string::size_type rootEnd(const std::string& text, PathStyle style) {
    const std::string::size_type none = std::string::npos;
    if (!isWindows(style)) {
        return !text.empty() && text[0] == '/' ? 0 : none;
    }
    if (text.size() >= 5 && text[0] == '\\' && text[1] == '\\') {
        const std::string::size_type serverEnd = text.find('\\', 2);
        if (serverEnd == none) {
            return none;
        }
        const std::string::size_type shareEnd = text.find('\\', serverEnd + 1);
        return shareEnd == none ? text.size() - 1 : shareEnd;
    }
    if (text.size() >= 3 && text[1] == ':' && text[2] == '\\') {
        return 2;
    }
    if (!text.empty() && text[0] == '\\') {
        return 0;
    }
    return none;
}

}  // namespace

char separator(PathStyle style) { return isWindows(style) ? '\\' : '/'; }

std::string normalizeSeparators(std::string text, PathStyle style) {
    if (isWindows(style)) {
        std::replace(text.begin(), text.end(), '/', '\\');
    }
    return text;
}

std::string join(const std::string& left, const std::string& right, PathStyle style) {
    const char sep = separator(style);
    std::string result;
    result.reserve(left.size() + right.size() + 1);
    result = left;
    if (!left.empty() && !right.empty() && left.back() != sep && right.front() != sep) {
        result += sep;
    }
    result += right;
    return result;
}

std::string leafName(const std::string& text, PathStyle style) {
    if (text.empty()) {
        return std::string();
    }
    const char sep = separator(style);
    const std::string::size_type brk = lastComponentBreak(text, style);
    const std::string::size_type leafStart = brk == std::string::npos ? 0 : brk + 1;
    if (text.back() != sep) {
        return text.substr(leafStart);
    }
    // An empty leaf: a directory text names its own directory ".", a root names nothing.
    std::string::size_type driveEnd = 0;
    if (isWindows(style)) {
        const std::string::size_type colon = text.find(':');
        if (colon != std::string::npos) {
            driveEnd = colon + 1;
            if (driveEnd < text.size() && text[driveEnd] == '\\') {
                ++driveEnd;
            }
        }
    }
    std::string before;
    if (leafStart != 0) {
        before = driveEnd >= leafStart - 1 ? text.substr(0, leafStart)
                                           : text.substr(0, leafStart - 1);
    }
    return !before.empty() && before.back() == sep ? std::string() : std::string(".");
}

std::string parentPath(const std::string& text, PathStyle style) {
    std::string s = text;
    if (s.empty()) {
        return s;
    }
    if (s.back() == separator(style)) {
        s += '.';
    }
    const std::string::size_type brk = lastComponentBreak(s, style);
    if (brk == std::string::npos) {
        return std::string();
    }
    const std::string::size_type root = rootEnd(s, style);
    if (root == std::string::npos || root < brk) {
        return s.substr(0, brk);
    }
    return s.substr(0, root + 1);
}

std::string lexicalAbsolutePosix(const std::string& text, const std::string& currentDirectory) {
    const std::string full =
        !text.empty() && text[0] == '/' ? text : join(currentDirectory, text, PathStyle::posix);
    std::vector<std::string> parts;
    std::string::size_type pos = 0;
    while (pos <= full.size()) {
        std::string::size_type end = full.find('/', pos);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string part = full.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) {
        return "/";
    }
    const bool trailing = !text.empty() && text.back() == '/';
    if (trailing) {
        result += '/';
    }
    return result;
}

}  // namespace path
}  // namespace util
}  // namespace nolt
