#include <noltplugin/domain/LowerCaseRule.h>

#include <array>
#include <cstdint>

#include <noltplugin/domain/LowerCase.h>

namespace nolt {
namespace util {
namespace lowercase {
namespace {

// The mapped letters as runs: first, last, distance between letters of a run, and the offset from
// an upper-case letter to its lower-case partner.
struct Run {
    char32_t first;
    char32_t last;
    char32_t stride;
    std::int32_t delta;
};

constexpr Run kRuns[] = {
    {0x0041, 0x005A, 1, 32},  // A-Z (only for toLowerCodePoint; the byte paths map ASCII directly)
    {0x00C0, 0x00D6, 1, 32},      {0x00D8, 0x00DE, 1, 32},  {0x0100, 0x0106, 2, 1},
    {0x010A, 0x011A, 2, 1},       {0x011E, 0x0122, 2, 1},   {0x0126, 0x012E, 2, 1},
    {0x0134, 0x0136, 2, 1},       {0x0139, 0x0147, 2, 1},   {0x014A, 0x015A, 2, 1},
    {0x015E, 0x016A, 2, 1},       {0x016E, 0x0176, 2, 1},   {0x0178, 0x0178, 1, -121},
    {0x0179, 0x017D, 2, 1},       {0x018F, 0x018F, 1, 202}, {0x01A0, 0x01A0, 1, 1},
    {0x01AF, 0x01AF, 1, 1},       {0x01B7, 0x01B7, 1, 219}, {0x01CD, 0x01D3, 2, 1},
    {0x01DE, 0x01DE, 1, 1},       {0x01E4, 0x01EE, 2, 1},   {0x01F4, 0x01F4, 1, 1},
    {0x01FA, 0x01FE, 2, 1},       {0x0218, 0x021A, 2, 1},   {0x021E, 0x021E, 1, 1},
    {0x022A, 0x022A, 1, 1},       {0x022E, 0x0232, 2, 1},   {0x1E02, 0x1E02, 1, 1},
    {0x1E0A, 0x1E0A, 1, 1},       {0x1E10, 0x1E10, 1, 1},   {0x1E1E, 0x1E20, 2, 1},
    {0x1E24, 0x1E26, 2, 1},       {0x1E30, 0x1E30, 1, 1},   {0x1E40, 0x1E40, 1, 1},
    {0x1E44, 0x1E44, 1, 1},       {0x1E56, 0x1E56, 1, 1},   {0x1E60, 0x1E62, 2, 1},
    {0x1E6A, 0x1E6A, 1, 1},       {0x1E80, 0x1E84, 2, 1},   {0x1E8C, 0x1E92, 2, 1},
    {0x1E9E, 0x1E9E, 1, -0x1DBF},  // capital sharp s to U+00DF
    {0x1EA0, 0x1EA6, 2, 1},       {0x1EAA, 0x1EAA, 1, 1},   {0x1EAE, 0x1EC0, 2, 1},
    {0x1EC4, 0x1ED2, 2, 1},       {0x1ED6, 0x1EDC, 2, 1},   {0x1EE4, 0x1EF8, 2, 1},
};

// Two direct tables cover every mapped letter above ASCII: U+00C0 to U+0233 (two-byte UTF-8) and
// U+1E00 to U+1EFF (three-byte UTF-8). An entry holds the lower-case partner, or 0.
constexpr char32_t kLatinFirst = 0x00C0;
constexpr char32_t kLatinEnd = 0x0234;
constexpr char32_t kExtendedFirst = 0x1E00;
constexpr char32_t kExtendedEnd = 0x1F00;

struct Tables {
    std::array<char16_t, kLatinEnd - kLatinFirst> latin{};
    std::array<char16_t, kExtendedEnd - kExtendedFirst> extended{};
};

constexpr Tables buildTables() {
    Tables tables{};
    for (const Run& run : kRuns) {
        for (char32_t upper = run.first; upper <= run.last; upper += run.stride) {
            const auto lower = static_cast<char16_t>(static_cast<std::int32_t>(upper) + run.delta);
            if (upper >= kLatinFirst && upper < kLatinEnd) {
                tables.latin[upper - kLatinFirst] = lower;
            } else if (upper >= kExtendedFirst && upper < kExtendedEnd) {
                tables.extended[upper - kExtendedFirst] = lower;
            }
        }
    }
    return tables;
}

constexpr Tables kTables = buildTables();

}  // namespace

std::size_t lowerUnit(const unsigned char* p, std::size_t available, unsigned char* out,
                      std::size_t& consumed) {
    const unsigned char lead = p[0];
    char32_t lower = 0;
    if (lead < 0x80u) {
        out[0] = lowerAscii(lead);
        consumed = 1;
        return 1;
    }
    if (lead >= 0xC2u && lead <= 0xDFu && available >= 2 && isContinuation(p[1])) {
        consumed = 2;
        const char32_t code = (static_cast<char32_t>(lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        if (code >= kLatinFirst && code < kLatinEnd) {
            lower = kTables.latin[code - kLatinFirst];
        }
    } else if (lead >= 0xE0u && lead <= 0xEFu && available >= 3 && isContinuation(p[1]) &&
               isContinuation(p[2])) {
        const char32_t code = (static_cast<char32_t>(lead & 0x0Fu) << 12) |
                              (static_cast<char32_t>(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (code < 0x800u || (code >= 0xD800u && code <= 0xDFFFu)) {
            out[0] = lead;  // overlong form or surrogate: not a character
            consumed = 1;
            return 1;
        }
        consumed = 3;
        if (code >= kExtendedFirst && code < kExtendedEnd) {
            lower = kTables.extended[code - kExtendedFirst];
        }
    } else {
        out[0] = lead;
        consumed = 1;
        return 1;
    }
    if (lower == 0) {
        for (std::size_t i = 0; i < consumed; ++i) {
            out[i] = p[i];
        }
        return consumed;
    }
    if (lower < 0x800u) {
        out[0] = static_cast<unsigned char>(0xC0u | (lower >> 6));
        out[1] = static_cast<unsigned char>(0x80u | (lower & 0x3Fu));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0u | (lower >> 12));
    out[1] = static_cast<unsigned char>(0x80u | ((lower >> 6) & 0x3Fu));
    out[2] = static_cast<unsigned char>(0x80u | (lower & 0x3Fu));
    return 3;
}

char32_t partnerOf(const char32_t codePoint) {
    if (codePoint >= kLatinFirst && codePoint < kLatinEnd) {
        return kTables.latin[codePoint - kLatinFirst];
    }
    if (codePoint >= kExtendedFirst && codePoint < kExtendedEnd) {
        return kTables.extended[codePoint - kExtendedFirst];
    }
    return 0;
}

namespace {

// The bytes of a text's lower-cased form, one at a time, without building it.
class LoweredBytes {
  public:
    // From the byte at offset start on, which must begin a unit.
    LoweredBytes(const std::string& text, const std::size_t start)
        : m_next(reinterpret_cast<const unsigned char*>(text.data()) + start),
          m_end(reinterpret_cast<const unsigned char*>(text.data()) + text.size()) {}

    // The next byte, or -1 at the end.
    int next() {
        if (m_pending < m_length) {
            return m_buffer[m_pending++];
        }
        if (m_next == m_end) {
            return -1;
        }
        if (*m_next < 0x80u) {
            return lowerAscii(*m_next++);
        }
        std::size_t consumed = 0;
        m_length = lowerUnit(m_next, static_cast<std::size_t>(m_end - m_next), m_buffer, consumed);
        m_next += consumed;
        m_pending = 1;
        return m_buffer[0];
    }

  private:
    const unsigned char* m_next;
    const unsigned char* const m_end;
    unsigned char m_buffer[3] = {0, 0, 0};
    std::size_t m_pending = 0;
    std::size_t m_length = 0;
};

}  // namespace

int compareLowerFrom(const std::string& a, const std::string& b, std::size_t i) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (; i < common; ++i) {
        const unsigned char x = pa[i];
        const unsigned char y = pb[i];
        if ((x | y) >= 0x80u) {
            break;
        }
        if (x != y) {
            const unsigned char lx = lowerAscii(x);
            const unsigned char ly = lowerAscii(y);
            if (lx != ly) {
                return lx < ly ? -1 : 1;
            }
        }
    }
    if (i == common) {
        // A non-empty rest never lowers to nothing, so the shorter text is a proper prefix.
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    LoweredBytes left(a, i);
    LoweredBytes right(b, i);
    for (;;) {
        const int x = left.next();
        const int y = right.next();
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x < 0) {
            return 0;
        }
    }
}

int compareLowerAround(const std::string& a, const std::string& b, std::size_t i) {
    // A unit takes continuation bytes only after its first byte, so a byte that is none in either
    // text begins a unit in both; before it, the same bytes make the same units.
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    while (i > 0 && (isContinuation(pa[i]) || isContinuation(pb[i]))) {
        --i;
    }
    return compareLowerFrom(a, b, i);
}

}  // namespace lowercase

char32_t toLowerCodePoint(const char32_t codePoint) {
    if (codePoint < 0x80u) {
        return lowercase::lowerAscii(static_cast<unsigned char>(codePoint));
    }
    const char32_t lower = lowercase::partnerOf(codePoint);
    return lower == 0 ? codePoint : lower;
}

}  // namespace util
}  // namespace nolt
