// Byte edits of a built 64-bit little-endian ELF library, for the tests of the readers of its
// tables: its section headers removed as sstrip leaves a file, its dynamic segment hidden, or a
// symbol table of the test's own appended with section headers that name only it. Header only.
#ifndef TESTS_TESTKIT_ELFSURGERY_H
#define TESTS_TESTKIT_ELFSURGERY_H

#include <cstdint>
#include <string>
#include <vector>

namespace nolt {
namespace test {
namespace elf {

// ELF64 header fields, and the sizes of a symbol and a section header.
constexpr std::size_t kPhoff = 0x20;
constexpr std::size_t kShoff = 0x28;
constexpr std::size_t kPhentsize = 0x36;
constexpr std::size_t kPhnum = 0x38;
constexpr std::size_t kShentsize = 0x3A;
constexpr std::size_t kShnum = 0x3C;
constexpr std::size_t kShstrndx = 0x3E;
constexpr std::size_t kSymbolSize = 24;
constexpr std::size_t kSectionSize = 64;

inline bool isElf64(const std::string& bytes) {
    return bytes.size() > 64 &&
           bytes.compare(0, 4,
                         "\x7f"
                         "ELF") == 0 &&
           bytes[4] == 2 && bytes[5] == 1;
}

inline void put(std::string& bytes, const std::size_t at, std::uint64_t value,
                const unsigned width) {
    for (unsigned i = 0; i < width; ++i, value >>= 8U) {
        bytes[at + i] = static_cast<char>(value & 0xFFU);
    }
}

inline std::uint64_t get(const std::string& bytes, const std::size_t at, const unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = width; i-- > 0;) {
        value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// e_shoff, e_shnum and e_shstrndx zeroed.
inline void stripSectionHeaders(std::string& bytes) {
    put(bytes, kShoff, 0, 8);
    put(bytes, kShnum, 0, 2);
    put(bytes, kShstrndx, 0, 2);
}

// The PT_DYNAMIC program header made PT_NULL: no loader could load the file, and a reader must
// find the symbols through the section headers.
inline void hideDynamicSegment(std::string& bytes) {
    const std::uint64_t table = get(bytes, kPhoff, 8);
    const std::uint64_t size = get(bytes, kPhentsize, 2);
    const std::uint64_t count = get(bytes, kPhnum, 2);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (get(bytes, table + i * size, 4) == 2) {
            put(bytes, table + i * size, 0, 4);
        }
    }
}

inline void alignTo8(std::string& bytes) { bytes.resize((bytes.size() + 7) / 8 * 8, '\0'); }

// Appends the string table and one global function symbol per name offset into it, and section
// headers that replace the file's own: the null section, the symbol table (SHT_DYNSYM, linked to
// the next), the string table (SHT_STRTAB). The program headers stay, so the file loads as
// before.
inline void appendSymbolTable(std::string& bytes, const std::string& strings,
                              const std::vector<std::uint32_t>& nameOffsets) {
    alignTo8(bytes);
    const std::size_t stringsAt = bytes.size();
    bytes += strings;
    alignTo8(bytes);
    const std::size_t symbolsAt = bytes.size();
    // The null symbol first.
    bytes.append(kSymbolSize, '\0');
    for (const std::uint32_t offset : nameOffsets) {
        std::string symbol(kSymbolSize, '\0');
        put(symbol, 0, offset, 4);
        // STB_GLOBAL, STT_FUNC; defined in section 1.
        symbol[4] = 0x12;
        put(symbol, 6, 1, 2);
        bytes += symbol;
    }
    const std::size_t symbolsSize = bytes.size() - symbolsAt;
    const std::size_t sectionsAt = bytes.size();
    std::string sections(3 * kSectionSize, '\0');
    put(sections, kSectionSize + 4, 11, 4);
    put(sections, kSectionSize + 24, symbolsAt, 8);
    put(sections, kSectionSize + 32, symbolsSize, 8);
    put(sections, kSectionSize + 40, 2, 4);
    put(sections, kSectionSize + 56, kSymbolSize, 8);
    put(sections, 2 * kSectionSize + 4, 3, 4);
    put(sections, 2 * kSectionSize + 24, stringsAt, 8);
    put(sections, 2 * kSectionSize + 32, strings.size(), 8);
    bytes += sections;
    put(bytes, kShoff, sectionsAt, 8);
    put(bytes, kShentsize, kSectionSize, 2);
    put(bytes, kShnum, 3, 2);
    put(bytes, kShstrndx, 0, 2);
}

}  // namespace elf
}  // namespace test
}  // namespace nolt

#endif
