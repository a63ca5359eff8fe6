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

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The components of text from position start on, with "." and empty ones dropped and each ".."
// taking away the component before it; ".." at the start stays at the start.
std::vector<std::string> foldComponents(const std::string& text, std::string::size_type start,
                                        char sep) {
    std::vector<std::string> parts;
    std::string::size_type pos = start;
    while (pos < text.size()) {
        std::string::size_type end = text.find(sep, pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    return parts;
}

// The root of an absolute windows text without its final separator ("C:", "\\server\share"),
// and where the components behind it begin.
struct WindowsRoot {
    std::string name;
    std::string::size_type restStart = 0;
    bool drive = false;
    // A share root had a separator behind the share name.
    bool separatorBehind = false;
};

WindowsRoot windowsRoot(const std::string& text) {
    WindowsRoot root;
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        const std::string::size_type serverEnd = text.find('\\', 2);
        const std::string::size_type shareEnd =
            serverEnd == std::string::npos ? std::string::npos : text.find('\\', serverEnd + 1);
        if (shareEnd == std::string::npos) {
            root.name = text;
            root.restStart = text.size();
        } else {
            root.name = text.substr(0, shareEnd);
            root.restStart = shareEnd + 1;
            root.separatorBehind = true;
        }
    } else if (text.size() >= 2 && text[1] == ':') {
        root.name = text.substr(0, 2);
        root.restStart = 2;
        root.drive = true;
    }
    return root;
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
        before =
            driveEnd >= leafStart - 1 ? text.substr(0, leafStart) : text.substr(0, leafStart - 1);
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
    // The root is found in s, with the "." added above. That "." must not pass for the share name
    // of a server text without a share ("\\srv\"): a root that would reach into it ends with
    // the text, so that a parent is never longer than its path.
    const std::string::size_type root = rootEnd(s, style);
    if (root != std::string::npos && root >= brk) {
        return s.substr(0, std::min(root + 1, text.size()));
    }
    // A drive colon stays with the parent: "C:x" lies in "C:", not in a directory "C".
    const bool driveColon = isWindows(style) && brk == 1 && s[1] == ':';
    return s.substr(0, driveColon ? brk + 1 : brk);
}

std::string lexicalAbsolutePosix(const std::string& text, const std::string& currentDirectory) {
    const std::string full =
        !text.empty() && text[0] == '/' ? text : join(currentDirectory, text, PathStyle::posix);
    const std::vector<std::string> parts = foldComponents(full, 0, '/');
    std::string result;
    for (const std::string& part : parts) {
        result += '/';
        result += part;
    }
    if (result.empty()) {
        return "/";
    }
    if (full.back() == '/') {
        result += '/';
    }
    return result;
}

std::string lexicalAbsoluteWindows(const std::string& text, const std::string& currentDirectory) {
    const std::string input = normalizeSeparators(text, PathStyle::windows);
    const std::string directory = normalizeSeparators(currentDirectory, PathStyle::windows);
    std::string full;
    if (input.size() >= 2 && input[0] == '\\' && input[1] == '\\') {
        full = input;
    } else if (input.size() >= 2 && input[1] == ':') {
        if (input.size() >= 3 && input[2] == '\\') {
            full = input;
        } else {
            // Drive-relative: the current directory counts only when it lies on that drive.
            const std::string rest = input.substr(2);
            const bool sameDrive = directory.size() >= 2 && directory[1] == ':' &&
                                   asciiLower(directory[0]) == asciiLower(input[0]);
            full = sameDrive ? join(directory, rest, PathStyle::windows)
                             : input.substr(0, 2) + '\\' + rest;
        }
    } else if (!input.empty() && input[0] == '\\') {
        full = windowsRoot(directory).name + input;
    } else {
        full = join(directory, input, PathStyle::windows);
    }

    const WindowsRoot root = windowsRoot(full);
    const std::vector<std::string> parts = foldComponents(full, root.restStart, '\\');
    std::string result = root.name;
    for (const std::string& part : parts) {
        result += '\\';
        result += part;
    }
    if (parts.empty()) {
        // A drive root always has its separator, a share root when the text had one behind it.
        if (root.drive || root.separatorBehind) {
            result += '\\';
        }
    } else if (full.back() == '\\') {
        result += '\\';
    }
    return result;
}

}  // namespace path
}  // namespace util
}  // namespace nolt
