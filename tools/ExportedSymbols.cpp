/*
 * Finds the names a shared library exports by parsing its file directly, without loading it.
 * ofFile reads the bytes and ofImage picks the ELF or PE reader by the first bytes; the reader
 * fills the name list and tells whether the format was understood. contains and lookalike then
 * search that list, the first for the exact name and the second for a decorated form of it. File
 * offsets and counts are treated as possibly damaged, so reads go through the bounds checks of
 * Image.
 */
#include "ExportedSymbols.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace nolt {
namespace host {

namespace {

// Bounds-checked little-endian reads over the file's bytes; a read past the end yields false.
class Image {
  public:
    explicit Image(const std::string& bytes) : data(bytes) {}

    bool u16(const std::uint64_t at, std::uint32_t& value) const { return read(at, 2, value); }
    bool u32(const std::uint64_t at, std::uint32_t& value) const { return read(at, 4, value); }
    bool u64(const std::uint64_t at, std::uint64_t& value) const {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        // The low half is read first. Once it has succeeded, at + 4 lies within the data or at its
        // end, so the addition cannot wrap.
        if (!read(at, 4, low) || !read(at + 4, 4, high)) {
            return false;
        }
        value = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }
    bool byte(const std::uint64_t at, std::uint32_t& value) const { return read(at, 1, value); }
    // The NUL-terminated text at the offset; false when it runs past the end.
    bool text(const std::uint64_t at, std::string& value) const {
        if (at >= data.size()) {
            return false;
        }
        const std::size_t start = static_cast<std::size_t>(at);
        const std::size_t end = data.find('\0', start);
        if (end == std::string::npos) {
            return false;
        }
        value = data.substr(start, end - start);
        return true;
    }
    std::uint64_t size() const { return data.size(); }

  private:
    bool read(const std::uint64_t at, const unsigned width, std::uint32_t& value) const {
        // Compares by subtraction, because at + width could wrap for a huge offset. With 10 bytes
        // of data, a read of 4 at offset 8 fails, as only 2 remain.
        if (at > data.size() || data.size() - at < width) {
            return false;
        }
        value = 0;
        for (unsigned i = 0; i < width; ++i) {
            // Without the cast to unsigned char, a byte such as 0x80 could be sign-extended and
            // set all the higher bits of the value.
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i]))
                     << (8 * i);
        }
        return true;
    }

    // Only a reference is held, so the string must outlive the Image.
    const std::string& data;
};

// Caps the work on a damaged file whose counts are absurd.
constexpr std::uint64_t kMaxEntries = 1u << 20;

// Collects the defined names of the dynamic symbol tables. It returns false only if the header is
// unusable: not little-endian, of unknown class, cut short, or with section entries that are too
// small. Later damage still returns true with the names found so far.
bool readElf(const Image& image, std::vector<std::string>& names) {
    std::uint32_t elfClass = 0;
    std::uint32_t encoding = 0;
    if (!image.byte(4, elfClass) || !image.byte(5, encoding) || encoding != 1 ||
        (elfClass != 1 && elfClass != 2)) {
        return false;
    }
    const bool wide = elfClass == 2;
    std::uint64_t sectionTable = 0;
    std::uint32_t entrySize = 0;
    std::uint32_t sectionCount = 0;
    if (wide) {
        if (!image.u64(0x28, sectionTable) || !image.u16(0x3A, entrySize) ||
            !image.u16(0x3C, sectionCount)) {
            return false;
        }
    } else {
        std::uint32_t offset = 0;
        if (!image.u32(0x20, offset) || !image.u16(0x2E, entrySize) ||
            !image.u16(0x30, sectionCount)) {
            return false;
        }
        sectionTable = offset;
    }
    // A table entry smaller than a section header would make every index read the same bytes.
    if (entrySize < (wide ? 64u : 40u)) {
        return false;
    }
    // Offset and size of a section, and the section its link names.
    const auto section = [&](const std::uint64_t index, std::uint32_t& type, std::uint64_t& offset,
                             std::uint64_t& size, std::uint32_t& link, std::uint64_t& symbolSize) {
        // With the table at 0x1000 and entries of 64 bytes, section 2 starts at 0x1080. The fields
        // sit at different offsets in the 32-bit and 64-bit layouts, hence the two branches.
        const std::uint64_t at = sectionTable + index * entrySize;
        if (wide) {
            return image.u32(at + 4, type) && image.u64(at + 0x18, offset) &&
                   image.u64(at + 0x20, size) && image.u32(at + 0x28, link) &&
                   image.u64(at + 0x38, symbolSize);
        }
        std::uint32_t offset32 = 0;
        std::uint32_t size32 = 0;
        std::uint32_t symbolSize32 = 0;
        const bool ok = image.u32(at + 4, type) && image.u32(at + 0x10, offset32) &&
                        image.u32(at + 0x14, size32) && image.u32(at + 0x18, link) &&
                        image.u32(at + 0x24, symbolSize32);
        offset = offset32;
        size = size32;
        symbolSize = symbolSize32;
        return ok;
    };
    // The ELF type of a dynamic symbol table, the one used for linking at run time; the ordinary
    // symbol table has another type and is skipped.
    constexpr std::uint32_t kDynamicSymbols = 11;
    // Symbols read over all sections, so that many tables over the same bytes cannot multiply it.
    std::uint64_t read = 0;
    for (std::uint64_t i = 0; i < sectionCount; ++i) {
        std::uint32_t type = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::uint32_t link = 0;
        std::uint64_t symbolSize = 0;
        if (!section(i, type, offset, size, link, symbolSize)) {
            // A damaged table: the names read before the damage stand.
            return true;
        }
        if (type != kDynamicSymbols) {
            continue;
        }
        std::uint32_t stringType = 0;
        std::uint64_t strings = 0;
        std::uint64_t stringsSize = 0;
        std::uint32_t unusedLink = 0;
        std::uint64_t unusedSize = 0;
        const std::uint64_t minimum = wide ? 24 : 16;
        // The minimum is the size of one symbol in each layout. The test also keeps the division
        // below from dividing by zero, and the link must name an existing section because the
        // names are read from there.
        if (symbolSize < minimum || link >= sectionCount ||
            !section(link, stringType, strings, stringsSize, unusedLink, unusedSize)) {
            return true;
        }
        // 240 bytes with 24 per symbol give 10 symbols. read never exceeds kMaxEntries, since each
        // count is capped by what is left, so the unsigned subtraction cannot wrap.
        const std::uint64_t count = std::min(size / symbolSize, kMaxEntries - read);
        read += count;
        // Starts at 1 because ELF reserves symbol 0 as an undefined entry.
        for (std::uint64_t s = 1; s < count; ++s) {
            const std::uint64_t at = offset + s * symbolSize;
            std::uint32_t nameOffset = 0;
            std::uint32_t sectionIndex = 0;
            // The field with the section index is at offset 6 in a 64-bit symbol and at 14 in a
            // 32-bit one, because the two layouts order their fields differently.
            if (!image.u32(at, nameOffset) || !image.u16(at + (wide ? 6 : 14), sectionIndex)) {
                return true;
            }
            std::string name;
            // Index 0: undefined, a symbol the library imports.
            if (sectionIndex != 0 && nameOffset < stringsSize &&
                image.text(strings + nameOffset, name) && !name.empty()) {
                names.push_back(name);
            }
        }
    }
    return true;
}

// Follows the offset at 0x3C to the PE header, then the export directory to its table of names. A
// valid library without exports returns true with an empty list, which differs from false for an
// unreadable header. Functions exported only by ordinal have no entry in that table and so do not
// appear.
bool readPe(const Image& image, std::vector<std::string>& names) {
    std::uint32_t header = 0;
    std::uint32_t signature = 0;
    if (!image.u32(0x3C, header) || !image.u32(header, signature) || signature != 0x00004550) {
        return false;
    }
    std::uint32_t sectionCount = 0;
    std::uint32_t optionalSize = 0;
    std::uint32_t magic = 0;
    const std::uint64_t optional = static_cast<std::uint64_t>(header) + 24;
    if (!image.u16(header + 6, sectionCount) || !image.u16(header + 20, optionalSize) ||
        !image.u16(optional, magic) || (magic != 0x10B && magic != 0x20B)) {
        return false;
    }
    // The system's loader takes no more sections than this; each name is looked up through them.
    constexpr std::uint32_t kMaxSections = 96;
    sectionCount = std::min(sectionCount, kMaxSections);
    // The data directories follow the fixed fields of the optional header, which take 96 bytes in
    // the 32-bit format and 112 in the 64-bit one. The export directory is the first of them.
    const std::uint64_t directories = optional + (magic == 0x10B ? 96 : 112);
    std::uint32_t exportRva = 0;
    std::uint32_t exportSize = 0;
    if (!image.u32(directories, exportRva) || !image.u32(directories + 4, exportSize)) {
        return true;
    }
    const std::uint64_t sections = optional + optionalSize;
    // The file offset of a relative virtual address, through the section that holds it.
    const auto fileOffset = [&](const std::uint32_t rva, std::uint64_t& offset) {
        for (std::uint32_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t at = sections + static_cast<std::uint64_t>(i) * 40;
            std::uint32_t virtualSize = 0;
            std::uint32_t address = 0;
            std::uint32_t rawSize = 0;
            std::uint32_t raw = 0;
            if (!image.u32(at + 8, virtualSize) || !image.u32(at + 12, address) ||
                !image.u32(at + 16, rawSize) || !image.u32(at + 20, raw)) {
                return false;
            }
            const std::uint32_t extent = std::max(virtualSize, rawSize);
            // The first comparison keeps the unsigned subtraction from wrapping. For a section at
            // address 0x1000 with raw data at 0x400, the address 0x1010 becomes file offset 0x410.
            if (rva >= address && rva - address < extent) {
                offset = static_cast<std::uint64_t>(raw) + (rva - address);
                return true;
            }
        }
        return false;
    };
    std::uint64_t directory = 0;
    if (exportRva == 0 || !fileOffset(exportRva, directory)) {
        return true;
    }
    std::uint32_t nameCount = 0;
    std::uint32_t namesRva = 0;
    std::uint64_t nameTable = 0;
    if (!image.u32(directory + 24, nameCount) || !image.u32(directory + 32, namesRva) ||
        !fileOffset(namesRva, nameTable)) {
        return true;
    }
    for (std::uint64_t i = 0; i < std::min<std::uint64_t>(nameCount, kMaxEntries); ++i) {
        std::uint32_t nameRva = 0;
        std::uint64_t at = 0;
        std::string name;
        // Each 4-byte table entry is itself a relative address and needs its own translation
        // before the text can be read. The first bad entry ends the loop, and the names before it
        // stay.
        if (!image.u32(nameTable + 4 * i, nameRva) || !fileOffset(nameRva, at) ||
            !image.text(at, name)) {
            return true;
        }
        names.push_back(name);
    }
    return true;
}

// Empty text is not a number, so a symbol that ends in a bare "@" is not taken as decorated.
bool isDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](const char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A file that cannot be opened gives a default-constructed result and no exception. The whole file
// is read into memory, in binary mode so that no byte is translated.
ExportedSymbols ExportedSymbols::ofFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ExportedSymbols();
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return ofImage(bytes.str());
}

ExportedSymbols ExportedSymbols::ofImage(const std::string& bytes) {
    ExportedSymbols result;
    const Image image(bytes);
    // The literal is split because "\x7fE" would be read as one longer hex escape. Data shorter
    // than the signature simply compares unequal, and with neither signature the result keeps its
    // initial state.
    if (bytes.compare(0, 4,
                      "\x7f"
                      "ELF") == 0) {
        result.known = readElf(image, result.exported);
    } else if (bytes.compare(0, 2, "MZ") == 0) {
        result.known = readPe(image, result.exported);
    }
    return result;
}

bool ExportedSymbols::contains(const std::string& name) const {
    return std::find(exported.begin(), exported.end(), name) != exported.end();
}

// Returns the first symbol that looks like a decorated form of the name, or an empty string if
// there is none. It does not test for the plain name, which is the task of contains.
std::string ExportedSymbols::lookalike(const std::string& name) const {
    const std::string lengthAndName = std::to_string(name.size()) + name;
    for (const std::string& symbol : exported) {
        const std::size_t underscores = symbol.find_first_not_of('_');
        if (underscores == std::string::npos) {
            continue;
        }
        const std::string bare = symbol.substr(underscores);
        // Itanium C++ mangling: "_Z" then the name's length and the name, perhaps inside a
        // nested name ("_ZN4nolt...").
        if (underscores >= 1 && bare.size() > 1 && bare[0] == 'Z') {
            // For the name "init" the search text is "4init", found in "_Z4initv" right after the
            // Z. In "_Z14initializationv" it is found too, but the digit 1 before it shows that
            // the 4 belongs to the length 14, so that symbol is not accepted.
            const std::size_t at = bare.find(lengthAndName);
            if (at != std::string::npos && at > 0 &&
                !(bare[at - 1] >= '0' && bare[at - 1] <= '9')) {
                return symbol;
            }
        }
        // A C name decorated for stdcall or fastcall: "name@8", "_name@8", "@name@8".
        const std::size_t at = symbol.rfind('@');
        // For "_init@8" the digits after the last "@" are cut off with it, one leading "_" is
        // removed, and "init" is left to compare. At most one leading character is dropped, so
        // "__init@8" does not match "init".
        if (at != std::string::npos && at > 0 && isDigits(symbol.substr(at + 1))) {
            std::string plain = symbol.substr(0, at);
            if (!plain.empty() && (plain[0] == '_' || plain[0] == '@')) {
                plain.erase(0, 1);
            }
            if (plain == name) {
                return symbol;
            }
        }
    }
    return std::string();
}

}  // namespace host
}  // namespace nolt
