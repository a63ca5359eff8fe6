#include <noltplugin/support/TerminalText.h>

#include <cstdint>

namespace nolt {
namespace util {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendByteEscape(std::string& out, const unsigned char byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4U];
    out += kHexDigits[byte & 0x0FU];
}

void appendCodePointEscape(std::string& out, const std::uint32_t codePoint) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[(codePoint >> static_cast<unsigned>(shift)) & 0x0FU];
    }
}

bool isContinuation(const unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// The code point of a well-formed two- or three-byte sequence at text[at], or 0 with length 0.
std::uint32_t decodeShort(const std::string_view text, const std::size_t at, std::size_t& length) {
    length = 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead >= 0xC2U && lead <= 0xDFU && at + 1 < text.size() &&
        isContinuation(static_cast<unsigned char>(text[at + 1]))) {
        length = 2;
        return ((lead & 0x1FU) << 6U) | (static_cast<unsigned char>(text[at + 1]) & 0x3FU);
    }
    if (lead == 0xE2U && at + 2 < text.size() &&
        isContinuation(static_cast<unsigned char>(text[at + 1])) &&
        isContinuation(static_cast<unsigned char>(text[at + 2]))) {
        length = 3;
        return ((lead & 0x0FU) << 12U) |
               ((static_cast<unsigned char>(text[at + 1]) & 0x3FU) << 6U) |
               (static_cast<unsigned char>(text[at + 2]) & 0x3FU);
    }
    return 0;
}

bool isBidiControl(const std::uint32_t codePoint) {
    return (codePoint >= 0x202AU && codePoint <= 0x202EU) ||
           (codePoint >= 0x2066U && codePoint <= 0x2069U);
}

// Whether the byte at text[at] begins a well-formed UTF-8 sequence of its lead byte's length.
bool continuesWellFormed(const std::string_view text, const std::size_t at, std::size_t count) {
    for (std::size_t i = 1; i <= count; ++i) {
        if (at + i >= text.size() || !isContinuation(static_cast<unsigned char>(text[at + i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string escapeForTerminal(const std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20U || byte == 0x7FU) {
            appendByteEscape(out, byte);
            ++at;
            continue;
        }
        if (byte < 0x80U) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        std::size_t length = 0;
        const std::uint32_t codePoint = decodeShort(text, at, length);
        if (length != 0) {
            if ((codePoint >= 0x80U && codePoint <= 0x9FU) || isBidiControl(codePoint)) {
                appendCodePointEscape(out, codePoint);
            } else {
                out.append(text.data() + at, length);
            }
            at += length;
            continue;
        }
        // A stray byte that an 8-bit terminal reads as a C1 control (0x9B is CSI).
        if (byte <= 0x9FU) {
            appendByteEscape(out, byte);
            ++at;
            continue;
        }
        // Other lead bytes: the sequence is copied when it is well formed, the lone byte else.
        const std::size_t follow = byte >= 0xF0U ? 3 : (byte >= 0xE0U ? 2 : 1);
        if (continuesWellFormed(text, at, follow)) {
            out.append(text.data() + at, follow + 1);
            at += follow + 1;
        } else {
            out += static_cast<char>(byte);
            ++at;
        }
    }
    return out;
}

}  // namespace util
}  // namespace nolt
