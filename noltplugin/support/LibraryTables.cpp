/*
 * Reads the names a shared library exports and the libraries it imports straight from its ELF or
 * PE bytes, without loading it. The input is wrapped in a ByteSource; LibraryTablesReader
 * recognises the format by its first bytes, follows the headers and fills a LibraryTables. The
 * layout tables let the same code serve 32-bit and 64-bit files, with Record decoding fields by
 * offset, width and byte order. Bounds on memory, names, symbols and scanned bytes limit what a
 * damaged file can cost, and an export table cut short is not marked complete. Lookups afterwards
 * work on the stored names alone.
 */
#include <noltplugin/support/LibraryTables.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include <noltplugin/support/platform/ReadOnlyFile.h>

namespace nolt {
namespace util {

namespace {

// ---- Layouts: where the fields of each record lie, for 32-bit and 64-bit files. ----

struct Field {
    // Where the field starts, in bytes from the start of its record, and how many bytes it takes;
    // Record turns the pair into a number. {18, 2} means the bytes at 18 and 19.
    std::uint16_t offset;
    std::uint8_t width;
};

struct ElfHeaderLayout {
    std::size_t size;
    Field machine, phoff, shoff, phentsize, phnum, shentsize, shnum;
};
// Index 0: ELFCLASS32, 1: ELFCLASS64.
constexpr ElfHeaderLayout kElfHeader[2] = {
    {52, {18, 2}, {28, 4}, {32, 4}, {42, 2}, {44, 2}, {46, 2}, {48, 2}},
    {64, {18, 2}, {32, 8}, {40, 8}, {54, 2}, {56, 2}, {58, 2}, {60, 2}}};

// Program headers map file bytes to memory. The size taken is the one in the file, not the one in
// memory, because the reader must know which addresses have bytes it can read.
struct ElfProgramHeaderLayout {
    std::size_t size;
    Field type, offset, vaddr, filesz;
};
constexpr ElfProgramHeaderLayout kElfProgramHeader[2] = {{32, {0, 4}, {4, 4}, {8, 4}, {16, 4}},
                                                         {56, {0, 4}, {8, 8}, {16, 8}, {32, 8}}};

struct ElfDynamicLayout {
    std::size_t size;
    Field tag, value;
};
constexpr ElfDynamicLayout kElfDynamic[2] = {{8, {0, 4}, {4, 4}}, {16, {0, 8}, {8, 8}}};

// The 64-bit symbol is not just a wider 32-bit one: info and shndx follow right after the name, at
// 4 and 6 instead of 12 and 14. Code must go through the layout of the right class.
struct ElfSymbolLayout {
    std::size_t size;
    Field name, info, shndx;
};
constexpr ElfSymbolLayout kElfSymbol[2] = {{16, {0, 4}, {12, 1}, {14, 2}},
                                           {24, {0, 4}, {4, 1}, {6, 2}}};

struct ElfSectionLayout {
    std::size_t size;
    Field type, offset, size_, link, entsize;
};
constexpr ElfSectionLayout kElfSection[2] = {{40, {4, 4}, {16, 4}, {20, 4}, {24, 4}, {36, 4}},
                                             {64, {4, 4}, {24, 8}, {32, 8}, {40, 4}, {56, 8}}};

// DT_GNU_HASH: four 32-bit words, then the Bloom filter of words of the file's class.
struct ElfGnuHashLayout {
    std::size_t size;
    Field buckets, symbolOffset, bloomSize;
};
constexpr ElfGnuHashLayout kElfGnuHash = {16, {0, 4}, {4, 4}, {8, 4}};
// DT_HASH: nbucket, nchain; nchain is the number of symbols.
constexpr Field kElfHashChains = {4, 4};

constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kPtDynamic = 2;
// Tags of dynamic entries. The hash, string and symbol table entries carry virtual addresses,
// kDtNeeded an offset into the string table, kDtStrsz and kDtSyment byte counts, and kDtNull ends
// the list.
constexpr std::uint64_t kDtNull = 0;
constexpr std::uint64_t kDtNeeded = 1;
constexpr std::uint64_t kDtHash = 4;
constexpr std::uint64_t kDtStrtab = 5;
constexpr std::uint64_t kDtSymtab = 6;
constexpr std::uint64_t kDtStrsz = 10;
constexpr std::uint64_t kDtSyment = 11;
constexpr std::uint64_t kDtGnuHash = 0x6ffffef5;
constexpr std::uint32_t kShtStrtab = 3;
constexpr std::uint32_t kShtDynsym = 11;

// The DOS header's pointer to the PE header, and the PE header: signature, COFF file header,
// optional header.
constexpr Field kDosPeHeader = {0x3C, 4};
// The size covers the 4-byte signature and the 20-byte COFF header, so the optional header begins
// 24 bytes after the start of the signature. optionalSize tells how long that header is, and so
// where the section table begins.
struct PeHeaderLayout {
    std::size_t size;
    Field signature, machine, sections, optionalSize;
};
constexpr PeHeaderLayout kPeHeader = {24, {0, 4}, {4, 2}, {6, 2}, {20, 2}};
// PE32+ widens some fields before the directory count, which moves the count from 92 to 108 and
// the directories from 96 to 112. headersSize stays at 60. readPe() picks the row by its magic.
struct PeOptionalLayout {
    std::uint16_t magic;
    Field headersSize, directoryCount;
    std::uint16_t directories;
};
// Index 0: PE32, 1: PE32+.
constexpr PeOptionalLayout kPeOptional[2] = {{0x10B, {60, 4}, {92, 4}, 96},
                                             {0x20B, {60, 4}, {108, 4}, 112}};
constexpr Field kPeOptionalMagic = {0, 2};
struct PeDirectoryLayout {
    std::size_t size;
    Field address, length;
};
constexpr PeDirectoryLayout kPeDirectory = {8, {0, 4}, {4, 4}};
constexpr std::uint32_t kPeExportDirectory = 0;
constexpr std::uint32_t kPeImportDirectory = 1;
struct PeSectionLayout {
    std::size_t size;
    Field virtualAddress, rawSize, rawPointer;
};
constexpr PeSectionLayout kPeSection = {40, {12, 4}, {16, 4}, {20, 4}};
// nameCount counts the entries of the array that names points to. Functions exported by ordinal
// alone are not in that array, so they leave no name here.
struct PeExportLayout {
    std::size_t size;
    Field nameCount, names;
};
constexpr PeExportLayout kPeExport = {40, {24, 4}, {32, 4}};
struct PeImportLayout {
    std::size_t size;
    Field lookup, name, addresses;
};
constexpr PeImportLayout kPeImport = {20, {0, 4}, {12, 4}, {16, 4}};
// The letters P and E and two zero bytes, read as a little-endian number: 0x50, 0x45, 0, 0 gives
// 0x00004550.
constexpr std::uint32_t kPeSignature = 0x00004550;
// The optional header up to its directory count.
constexpr std::size_t kLargestOptionalHeader = 112;
// One 32-bit word: a GNU hash bucket or chain entry, an RVA of the PE name table.
constexpr Field kWord = {0, 4};

// ---- Bounds beyond those of the header. ----

// Symbols or PE names read from one table; no real library comes near.
constexpr std::uint64_t kMaxSymbols = std::uint64_t{1} << 20U;
// Entries of the dynamic segment; real ones have a few dozen.
constexpr std::uint64_t kMaxDynamicEntries = 1U << 16U;
// The system's loader takes no more PE sections than this.
constexpr std::uint32_t kMaxPeSections = 96;
constexpr std::size_t kMaxImports = 1024;
// Bytes looked at for names of one file: every name of a real library is scanned once.
constexpr std::uint64_t kMaxScannedBytes = std::uint64_t{64} << 20U;
// Files are read in blocks of 64 KiB that start at multiples of that size, and up to eight stay in
// memory, 512 KiB in all. Symbols and their names lie in different places, so reading them in turn
// needs several blocks at hand.
constexpr std::size_t kBlockSize = 64U * 1024U;
constexpr std::size_t kBlocks = 8;
// The 64-bit ELF header, the 64-bit section header and the DOS header up to the end of its PE
// pointer take 64 bytes apiece. A layout larger than this needs a larger bound, or record()
// refuses to read it.
constexpr std::size_t kLargestRecord = 64;

// The memory the reading of one file holds, charged before it is taken.
class MemoryBudget {
  public:
    // m_held stays within the maximum, so the subtraction cannot wrap, and comparing with what is
    // left avoids the overflow that adding bytes to m_held could cause. A refusal changes nothing.
    bool take(const std::size_t bytes) {
        if (bytes > LibraryTables::kMaxMemoryBytes - m_held) {
            return false;
        }
        m_held += bytes;
        m_peak = std::max(m_peak, m_held);
        return true;
    }
    // Clamped to what is held, so giving back more than was taken ends at zero instead of
    // wrapping. The peak is not lowered.
    void give(const std::size_t bytes) { m_held -= std::min(bytes, m_held); }
    std::size_t peak() const { return m_peak; }

  private:
    std::size_t m_held = 0;
    std::size_t m_peak = 0;
};

// The bytes of a file or of memory, handed out in contiguous pieces.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes from the offset on, as many as lie together (at least one while the offset is
    // inside), up to the limit; empty past the end. Valid until the next call.
    virtual std::string_view piece(std::uint64_t offset, std::size_t limit) = 0;

    // Copies count bytes at the offset; false when they are not all there.
    bool read(const std::uint64_t offset, unsigned char* const out, const std::size_t count) {
        // Testing the offset first keeps size() - offset from wrapping. The sum offset + count
        // could overflow when the offset comes from a damaged header.
        if (offset > size() || size() - offset < count) {
            return false;
        }
        std::size_t done = 0;
        // A piece may be shorter than asked for, so the bytes are collected until all are there.
        // From a file, ten bytes at offset 65530 come as six from the first block and four from
        // the second.
        while (done < count) {
            const std::string_view got = piece(offset + done, count - done);
            if (got.empty()) {
                return false;
            }
            std::memcpy(out + done, got.data(), got.size());
            done += got.size();
        }
        return true;
    }
};

// Keeps a view, not a copy, so the caller's bytes must stay alive as long as the source.
// Everything lies together here, and a piece is cut short by the limit or the end alone.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(const std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t size() const override { return m_bytes.size(); }
    std::string_view piece(const std::uint64_t offset, const std::size_t limit) override {
        if (offset >= m_bytes.size()) {
            return std::string_view();
        }
        return m_bytes.substr(static_cast<std::size_t>(offset), limit);
    }

  private:
    std::string_view m_bytes;
};

// A file read at offsets through a few cached blocks; the least recently used block goes first.
class FileSource : public ByteSource {
  public:
    FileSource(const platform::ReadOnlyFile& file, MemoryBudget& budget)
        : m_file(file), m_budget(budget) {}
    ~FileSource() override {
        for (const Block& block : m_blocks) {
            m_budget.give(block.data.capacity());
        }
    }
    // The destructor gives the blocks' memory back to the budget, so a copy of the source would
    // give it back twice.
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return m_file.size(); }
    std::string_view piece(const std::uint64_t offset, const std::size_t limit) override {
        if (offset >= m_file.size()) {
            return std::string_view();
        }
        // Example: offset 70000 falls in the block that starts at 65536, at 4464 within it, which
        // leaves at most 61072 bytes to hand out. A caller that wants more asks again at the
        // offset where the piece ended.
        const std::uint64_t start = offset - offset % kBlockSize;
        Block* const block = blockAt(start);
        if (block == nullptr || offset - start >= block->length) {
            return std::string_view();
        }
        const std::size_t at = static_cast<std::size_t>(offset - start);
        return std::string_view(block->data.data() + at, std::min(limit, block->length - at));
    }

  private:
    // start is a multiple of the block size, length the number of bytes the read delivered, and
    // used the clock at the last lookup. A length of zero marks a block whose read gave nothing,
    // which no lookup matches.
    struct Block {
        std::uint64_t start = 0;
        std::size_t length = 0;
        std::uint64_t used = 0;
        std::vector<char> data;
    };

    Block* blockAt(const std::uint64_t start) {
        // A count of lookups stands in for time: a lookup stamps its block with a new value, so
        // the lowest stamp belongs to the block unused for longest.
        ++m_clock;
        for (Block& block : m_blocks) {
            if (block.start == start && block.length != 0) {
                block.used = m_clock;
                return &block;
            }
        }
        Block* target = nullptr;
        // Blocks are added one by one until there are eight, and charged before they are
        // allocated, so a small file may hold a single one. After that the block with the lowest
        // stamp is overwritten, which is why a view from piece() ends with the next call.
        if (m_blocks.size() < kBlocks) {
            if (!m_budget.take(kBlockSize)) {
                return nullptr;
            }
            m_blocks.emplace_back();
            target = &m_blocks.back();
            target->data.resize(kBlockSize);
        } else {
            target =
                &*std::min_element(m_blocks.begin(), m_blocks.end(),
                                   [](const Block& a, const Block& b) { return a.used < b.used; });
        }
        // The start is set even when the read then gives nothing. The zero length keeps the block
        // from matching, so a later lookup of the same start tries the file again.
        target->start = start;
        target->used = m_clock;
        target->length = m_file.readAt(start, target->data.data(), kBlockSize);
        return target->length != 0 ? target : nullptr;
    }

    const platform::ReadOnlyFile& m_file;
    MemoryBudget& m_budget;
    std::vector<Block> m_blocks;
    std::uint64_t m_clock = 0;
};

// One record read from the file, its fields decoded in the file's byte order.
class Record {
  public:
    Record(const unsigned char* bytes, const bool bigEndian) : m_bytes(bytes), m_big(bigEndian) {}
    // Builds the number from its highest byte down. In a little-endian file the last byte of the
    // field comes first, so the bytes 78 56 34 12 give 0x12345678; in a big-endian file the first
    // byte does. No bound is checked here: the caller must have read enough of the record to cover
    // the field.
    std::uint64_t operator[](const Field field) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < field.width; ++i) {
            const unsigned byte = m_big ? i : field.width - 1U - i;
            value = (value << 8U) | m_bytes[field.offset + byte];
        }
        return value;
    }

  private:
    // Borrowed from the caller's buffer, so reading another record into that buffer changes what
    // this one returns.
    const unsigned char* m_bytes;
    bool m_big;
};

// An empty text does not count as digits, so a symbol that ends in '@' is not taken for a
// decorated name.
bool isDigits(const std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](const char c) { return c >= '0' && c <= '9'; });
}

// How far a table could be read.
enum class Reading { failed, incomplete, complete };

}  // namespace

// Reads the tables of one file into a LibraryTables, within its memory budget.
class LibraryTablesReader {
  public:
    LibraryTablesReader(ByteSource& source, MemoryBudget& budget, LibraryTables& tables)
        : m_source(source), m_budget(budget), m_tables(tables) {}
    ~LibraryTablesReader() { releaseSegments(); }
    LibraryTablesReader(const LibraryTablesReader&) = delete;
    LibraryTablesReader& operator=(const LibraryTablesReader&) = delete;

    // Four bytes decide for ELF and two for a DOS header; the rest of the ELF identification is
    // read after its mark has matched. Input that matches neither leaves the tables as they were
    // constructed.
    void read() {
        std::array<unsigned char, 16> ident{};
        if (m_source.read(0, ident.data(), 4) && std::memcmp(ident.data(),
                                                             "\x7f"
                                                             "ELF",
                                                             4) == 0) {
            if (m_source.read(0, ident.data(), ident.size())) {
                readElf(ident[4], ident[5]);
            }
        } else if (m_source.read(0, ident.data(), 2) && ident[0] == 'M' && ident[1] == 'Z') {
            readPe();
        }
    }

  private:
    // A PT_LOAD segment: where its file bytes lie in memory.
    struct Segment {
        std::uint64_t vaddr;
        std::uint64_t offset;
        std::uint64_t size;
    };
    // A PE section: where its raw bytes lie.
    struct Section {
        std::uint64_t address;
        std::uint64_t rawSize;
        std::uint64_t rawPointer;
    };

    // The size check protects the callers' fixed buffers. Callers with a smaller array ask for no
    // more than it holds. After a failed read the buffer may be partly overwritten.
    bool record(const std::uint64_t offset, const std::size_t size, unsigned char* const buffer) {
        return size <= kLargestRecord && m_source.read(offset, buffer, size);
    }

    enum class NameRead { ok, tooLong, unterminated, exhausted };

    // The zero-terminated name at the offset, with at most limit bytes before its zero (the rest
    // of its table). tooLong for a name that does not end within kMaxNameBytes, which no lookup
    // matches; unterminated when the table or the file ends first; exhausted when the bound on
    // bytes scanned is reached.
    NameRead name(const std::uint64_t offset, std::uint64_t limit, std::string& out) {
        out.clear();
        if (offset == m_lastTooLong) {
            return NameRead::tooLong;
        }
        // Notes whether the table has room for an overlong name before limit is cut down below. If
        // it has and no zero turns up, the name is too long; if it has not, the table itself ended
        // without a zero.
        const bool bounded = limit > LibraryTables::kMaxNameBytes;
        // One byte more than the longest name allowed, so that a name of exactly kMaxNameBytes
        // still has its zero in view.
        limit = std::min<std::uint64_t>(limit, LibraryTables::kMaxNameBytes + 1);
        std::uint64_t scanned = 0;
        while (scanned < limit) {
            if (m_scanned >= kMaxScannedBytes) {
                return NameRead::exhausted;
            }
            const std::string_view got =
                m_source.piece(offset + scanned, static_cast<std::size_t>(limit - scanned));
            if (got.empty()) {
                return NameRead::unterminated;
            }
            m_scanned += got.size();
            const std::size_t zero = got.find('\0');
            if (zero != std::string_view::npos) {
                out.append(got.data(), zero);
                return NameRead::ok;
            }
            // No zero in this piece, as when a name crosses from one block into the next: the
            // first part is kept and the search goes on behind it.
            out.append(got.data(), got.size());
            scanned += got.size();
        }
        out.clear();
        if (bounded) {
            m_lastTooLong = offset;
            return NameRead::tooLong;
        }
        return NameRead::unterminated;
    }

    // Keeps an export name; false when the names' bound or the memory bound is reached.
    bool keepExport(const std::string& text) {
        // The names lie end to end in one string, with their starts in a second list, which spares
        // an allocation for every name. After "abc" and "de" the text holds abc, a zero, de and a
        // zero, and the starts are 0 and 4.
        std::string& all = m_tables.m_exportText;
        std::vector<std::uint32_t>& starts = m_tables.m_exportStarts;
        // Room is made in both containers before either changes, so a refusal cannot leave a text
        // without its start. The bound on names covers exports and imports together and counts the
        // zero bytes.
        if (m_exportBytes + m_importBytes + text.size() + 1 > LibraryTables::kMaxNamesBytes ||
            !grow(all, text.size() + 1) || !grow(starts, 1)) {
            return false;
        }
        m_exportBytes += text.size() + 1;
        starts.push_back(static_cast<std::uint32_t>(all.size()));
        all.append(text).push_back('\0');
        return true;
    }

    // Imports are kept as separate strings, charged with the string object and its text. They
    // share one bound with the exports, so long names of one kind leave less room for the other.
    bool keepImport(const std::string& text) {
        if (m_tables.m_imports.size() >= kMaxImports ||
            m_exportBytes + m_importBytes + text.size() + 1 > LibraryTables::kMaxNamesBytes ||
            !m_budget.take(sizeof(std::string) + text.size() + 1)) {
            return false;
        }
        m_importBytes += text.size() + 1;
        m_tables.m_imports.push_back(text);
        return true;
    }

    // Makes room for more elements by doubling, with the memory charged (old and new are held at
    // once while the elements move).
    template <typename Container>
    bool grow(Container& container, const std::size_t more) {
        const std::size_t needed = container.size() + more;
        if (needed <= container.capacity()) {
            return true;
        }
        const std::size_t element = sizeof(typename Container::value_type);
        // Example: capacity 100 with 90 elements and 20 more to come needs 110 and grows to 200.
        // Doubling keeps the number of moves low; a request beyond the double is met as it is.
        const std::size_t capacity = std::max<std::size_t>(needed, 2 * container.capacity());
        // Comparing with the quotient first keeps capacity * element from overflowing in the
        // charge that follows.
        if (capacity > LibraryTables::kMaxMemoryBytes / element ||
            !m_budget.take(capacity * element)) {
            return false;
        }
        // The old storage is given back after the new was taken, so that the peak counts both, as
        // they exist side by side during reserve().
        m_budget.give(container.capacity() * element);
        container.reserve(capacity);
        return true;
    }

    // Swapping with an empty vector frees the storage, which clear() would keep. The destructor
    // calls this again after readElf() has; the capacity is zero by then, so nothing is given back
    // twice.
    void releaseSegments() {
        m_budget.give(m_segments.capacity() * sizeof(Segment));
        std::vector<Segment>().swap(m_segments);
    }

    // ---- ELF ----

    void readElf(const unsigned elfClass, const unsigned encoding) {
        // Class 1 is 32-bit and 2 is 64-bit; encoding 1 is little-endian and 2 is big-endian.
        // Other values end the reading before a format is recorded, since no layout fits them.
        if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2)) {
            return;
        }
        m_tables.m_format = LibraryTables::Format::elf;
        m_wide = elfClass == 2;
        m_big = encoding == 2;
        m_tables.m_wordSize = m_wide ? 64 : 32;
        const ElfHeaderLayout& layout = kElfHeader[m_wide ? 1 : 0];
        std::array<unsigned char, kLargestRecord> bytes{};
        if (!record(0, layout.size, bytes.data())) {
            return;
        }
        const Record header(bytes.data(), m_big);
        m_tables.m_machine = static_cast<std::uint32_t>(header[layout.machine]);

        // The dynamic segment is tried first: it is what the loader itself goes by, and it is
        // still there when a library has been stripped of its section headers. A complete result
        // makes the section headers unnecessary.
        const Reading dynamic = readDynamicSegment(header);
        // Segments serve to turn virtual addresses into file offsets. Section headers give file
        // offsets directly, so the memory is freed before the second attempt.
        releaseSegments();
        if (dynamic == Reading::complete) {
            m_tables.m_exportSource = LibraryTables::ExportSource::dynamicSegment;
            m_tables.m_exportsComplete = true;
            return;
        }
        // What the dynamic segment gave stays aside, still charged, while the section headers
        // are tried; the better of the two is kept.
        Names fromDynamic = takeExports();
        const Reading sections = readSectionHeaders(header);
        // A complete symbol section beats whatever the dynamic segment gave. An incomplete one is
        // taken when the dynamic segment failed; if both are incomplete, the names from the
        // dynamic segment are put back.
        if (sections == Reading::complete ||
            (sections == Reading::incomplete && dynamic == Reading::failed)) {
            m_tables.m_exportSource = LibraryTables::ExportSource::sectionHeaders;
            m_tables.m_exportsComplete = sections == Reading::complete;
            release(fromDynamic);
            return;
        }
        Names fromSections = takeExports();
        release(fromSections);
        if (dynamic == Reading::incomplete) {
            putExports(fromDynamic);
            m_tables.m_exportSource = LibraryTables::ExportSource::dynamicSegment;
        } else {
            release(fromDynamic);
        }
    }

    // Export names taken out of the tables, with the bytes they count against the names' bound.
    struct Names {
        std::string text;
        std::vector<std::uint32_t> starts;
        std::size_t bytes = 0;
    };

    // Swaps the names out without copying them and sets their byte count to zero, so the next
    // attempt has the whole bound on names, less what the imports use. The memory stays charged
    // until release().
    Names takeExports() {
        Names names;
        names.text.swap(m_tables.m_exportText);
        names.starts.swap(m_tables.m_exportStarts);
        names.bytes = m_exportBytes;
        m_exportBytes = 0;
        return names;
    }
    void putExports(Names& names) {
        m_tables.m_exportText.swap(names.text);
        m_tables.m_exportStarts.swap(names.starts);
        m_exportBytes = names.bytes;
    }
    // The charge is worked out from the capacities, so it is given back before the containers are
    // replaced by empty ones.
    void release(Names& names) {
        m_budget.give(names.text.capacity() + names.starts.capacity() * sizeof(std::uint32_t));
        names = Names();
    }

    // The file offset of a virtual address and the file bytes that follow it in its segment.
    bool fileOffset(const std::uint64_t vaddr, std::uint64_t& offset, std::uint64_t& available) {
        for (const Segment& segment : m_segments) {
            // Subtracting avoids vaddr + size, which could wrap with a damaged header. Example: a
            // segment at 0x1000 with file offset 0x400 and size 0x200 turns address 0x1080 into
            // offset 0x480, with 0x180 bytes available.
            if (vaddr >= segment.vaddr && vaddr - segment.vaddr < segment.size) {
                offset = segment.offset + (vaddr - segment.vaddr);
                available = segment.size - (vaddr - segment.vaddr);
                return true;
            }
        }
        return false;
    }

    Reading readDynamicSegment(const Record& header) {
        const ElfHeaderLayout& layout = kElfHeader[m_wide ? 1 : 0];
        const ElfProgramHeaderLayout& ph = kElfProgramHeader[m_wide ? 1 : 0];
        const std::uint64_t table = header[layout.phoff];
        const std::uint64_t entrySize = header[layout.phentsize];
        const std::uint64_t count = header[layout.phnum];
        // Entries may be longer than the layout, since the stride comes from the header, but not
        // shorter, or fields would be read out of the next entry.
        if (table == 0 || count == 0 || entrySize < ph.size) {
            return Reading::failed;
        }
        std::array<unsigned char, kLargestRecord> bytes{};
        std::uint64_t dynamicOffset = 0;
        std::uint64_t dynamicSize = 0;
        bool haveDynamic = false;
        // The whole table is walked before an address is resolved, because PT_LOAD entries may
        // stand after PT_DYNAMIC. The first PT_DYNAMIC is the one used.
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!record(table + i * entrySize, ph.size, bytes.data())) {
                return Reading::failed;
            }
            const Record entry(bytes.data(), m_big);
            if (entry[ph.type] == kPtLoad) {
                if (!grow(m_segments, 1)) {
                    return Reading::failed;
                }
                m_segments.push_back({entry[ph.vaddr], entry[ph.offset], entry[ph.filesz]});
            } else if (entry[ph.type] == kPtDynamic && !haveDynamic) {
                haveDynamic = true;
                dynamicOffset = entry[ph.offset];
                dynamicSize = entry[ph.filesz];
            }
        }
        if (!haveDynamic) {
            return Reading::failed;
        }

        const ElfDynamicLayout& dyn = kElfDynamic[m_wide ? 1 : 0];
        // Addresses are noted here and resolved after the loop, as the entries may come in a
        // different order. The string and symbol tables have flags of their own, so that address
        // zero still counts as given; for the two hash tables zero means there is none.
        std::uint64_t symtab = 0, strtab = 0, strsz = 0, syment = 0, hash = 0, gnuHash = 0;
        bool haveSymtab = false, haveStrtab = false;
        // These are offsets into a string table whose place may not be known yet, so the names are
        // read after the loop.
        std::vector<std::uint64_t> needed;
        const std::uint64_t entries = std::min(dynamicSize / dyn.size, kMaxDynamicEntries);
        for (std::uint64_t i = 0; i < entries; ++i) {
            if (!record(dynamicOffset + i * dyn.size, dyn.size, bytes.data())) {
                break;
            }
            const Record entry(bytes.data(), m_big);
            const std::uint64_t tag = entry[dyn.tag];
            const std::uint64_t value = entry[dyn.value];
            if (tag == kDtNull) {
                break;
            }
            switch (tag) {
                case kDtNeeded:
                    if (needed.size() < kMaxImports) {
                        needed.push_back(value);
                    }
                    break;
                case kDtHash:
                    hash = value;
                    break;
                case kDtStrtab:
                    strtab = value;
                    haveStrtab = true;
                    break;
                case kDtSymtab:
                    symtab = value;
                    haveSymtab = true;
                    break;
                case kDtStrsz:
                    strsz = value;
                    break;
                case kDtSyment:
                    syment = value;
                    break;
                case kDtGnuHash:
                    gnuHash = value;
                    break;
                default:
                    break;
            }
        }
        std::uint64_t strings = 0;
        std::uint64_t stringsInFile = 0;
        if (!haveStrtab || !fileOffset(strtab, strings, stringsInFile)) {
            return Reading::failed;
        }
        // The strings end at DT_STRSZ or at the end of the segment's file bytes, whichever comes
        // first. Without DT_STRSZ the segment alone sets the end.
        const std::uint64_t stringsSize =
            strsz != 0 ? std::min(strsz, stringsInFile) : stringsInFile;
        // Done before the symbol table is looked at, so the imports stand even when the symbols
        // turn out to be unreadable.
        readNeeded(needed, strings, stringsSize);

        const ElfSymbolLayout& sym = kElfSymbol[m_wide ? 1 : 0];
        std::uint64_t symbols = 0;
        std::uint64_t symbolsInFile = 0;
        if (!haveSymtab || !fileOffset(symtab, symbols, symbolsInFile)) {
            return Reading::failed;
        }
        if (syment == 0) {
            syment = sym.size;
        }
        if (syment < sym.size) {
            return Reading::failed;
        }
        std::uint64_t symbolCount = 0;
        bool counted = false;
        // No dynamic entry read here gives the number of symbols, so it is taken from a hash
        // table: the GNU one if it can be followed, else the older one, whose second word is the
        // count. With neither there is no known end to read to, and the attempt fails.
        if (gnuHash != 0) {
            counted = gnuHashCount(gnuHash, symbolCount);
        }
        if (!counted && hash != 0) {
            std::uint64_t at = 0;
            std::uint64_t available = 0;
            std::array<unsigned char, 8> words{};
            if (fileOffset(hash, at, available) && available >= 8 && record(at, 8, words.data())) {
                symbolCount = Record(words.data(), m_big)[kElfHashChains];
                counted = true;
            }
        }
        if (!counted) {
            return Reading::failed;
        }
        return readSymbols(symbols, syment, symbolCount, strings, stringsSize);
    }

    // The number of symbols by the GNU hash table: one past the last symbol of the longest-indexed
    // bucket's chain, whose last entry has the low bit set.
    bool gnuHashCount(const std::uint64_t vaddr, std::uint64_t& count) {
        std::uint64_t at = 0;
        std::uint64_t available = 0;
        std::array<unsigned char, kLargestRecord> bytes{};
        if (!fileOffset(vaddr, at, available) || available < kElfGnuHash.size ||
            !record(at, kElfGnuHash.size, bytes.data())) {
            return false;
        }
        const Record header(bytes.data(), m_big);
        const std::uint64_t buckets = header[kElfGnuHash.buckets];
        const std::uint64_t symbolOffset = header[kElfGnuHash.symbolOffset];
        const std::uint64_t bloomWords = header[kElfGnuHash.bloomSize];
        // The filter's words are 8 bytes in a 64-bit file and 4 in a 32-bit one, while buckets and
        // chains are 32-bit in both. With one filter word, a 64-bit table has its buckets at at +
        // 24.
        const std::uint64_t bucketTable = at + kElfGnuHash.size + bloomWords * (m_wide ? 8U : 4U);
        if (buckets == 0 || buckets > kMaxSymbols || bloomWords > kMaxSymbols ||
            bucketTable > m_source.size() || (m_source.size() - bucketTable) / 4 < buckets) {
            return false;
        }
        // A bucket holds the index of the first symbol of its chain, and the chains lie in index
        // order, so the highest value leads to the last chain. Empty buckets hold zero and do not
        // change the maximum.
        std::uint64_t last = 0;
        for (std::uint64_t i = 0; i < buckets; ++i) {
            std::array<unsigned char, 4> word{};
            if (!record(bucketTable + 4 * i, 4, word.data())) {
                return false;
            }
            last = std::max(last, Record(word.data(), m_big)[kWord]);
        }
        if (last < symbolOffset) {
            count = symbolOffset;
            return count <= kMaxSymbols;
        }
        const std::uint64_t chains = bucketTable + 4 * buckets;
        // Example: with symbolOffset 1 and last 4, the first word read is chain entry 3. If it is
        // even and the next one odd, the chain ends at symbol 5 and the count is 6.
        for (std::uint64_t index = last; index < kMaxSymbols; ++index) {
            std::array<unsigned char, 4> word{};
            if (!record(chains + 4 * (index - symbolOffset), 4, word.data())) {
                return false;
            }
            if ((Record(word.data(), m_big)[kWord] & 1U) != 0) {
                count = index + 1;
                return true;
            }
        }
        return false;
    }

    void readNeeded(const std::vector<std::uint64_t>& needed, const std::uint64_t strings,
                    const std::uint64_t stringsSize) {
        // Starts as true, so a library that needs no other has a complete, empty list. A name that
        // cannot be read or kept clears it, and the remaining ones are still tried.
        m_tables.m_importsComplete = true;
        for (const std::uint64_t offset : needed) {
            std::string text;
            if (offset >= stringsSize ||
                name(strings + offset, stringsSize - offset, text) != NameRead::ok ||
                !keepImport(text)) {
                m_tables.m_importsComplete = false;
            }
        }
    }

    // Reads the defined, non-local symbols from index 1 on (index 0 is the null symbol).
    Reading readSymbols(const std::uint64_t table, const std::uint64_t entrySize,
                        const std::uint64_t count, const std::uint64_t strings,
                        const std::uint64_t stringsSize) {
        const ElfSymbolLayout& sym = kElfSymbol[m_wide ? 1 : 0];
        Reading result = Reading::complete;
        std::uint64_t limit = count;
        if (limit > kMaxSymbols) {
            limit = kMaxSymbols;
            result = Reading::incomplete;
        }
        std::array<unsigned char, kLargestRecord> bytes{};
        std::string text;
        for (std::uint64_t i = 1; i < limit; ++i) {
            if (!record(table + i * entrySize, sym.size, bytes.data())) {
                // The table runs past the end: the symbols before stand.
                return i == 1 ? Reading::failed : Reading::incomplete;
            }
            const Record entry(bytes.data(), m_big);
            // The binding is the upper half of the byte: 0x12 means binding 1, global, and type 2,
            // a function. Binding 0 is local.
            const std::uint64_t binding = entry[sym.info] >> 4U;
            if (entry[sym.shndx] == 0 || binding == 0) {
                // Undefined (a symbol the library imports) or local.
                continue;
            }
            const std::uint64_t offset = entry[sym.name];
            if (offset == 0) {
                continue;
            }
            if (offset >= stringsSize) {
                result = Reading::incomplete;
                continue;
            }
            const NameRead got = name(strings + offset, stringsSize - offset, text);
            if (got == NameRead::exhausted) {
                return Reading::incomplete;
            }
            if (got == NameRead::unterminated) {
                // A string table without its zero byte.
                result = Reading::incomplete;
                continue;
            }
            if (got == NameRead::tooLong || text.empty()) {
                continue;
            }
            if (!keepExport(text)) {
                return Reading::incomplete;
            }
        }
        return result;
    }

    Reading readSectionHeaders(const Record& header) {
        const ElfHeaderLayout& layout = kElfHeader[m_wide ? 1 : 0];
        const ElfSectionLayout& sh = kElfSection[m_wide ? 1 : 0];
        const ElfSymbolLayout& sym = kElfSymbol[m_wide ? 1 : 0];
        const std::uint64_t table = header[layout.shoff];
        const std::uint64_t entrySize = header[layout.shentsize];
        const std::uint64_t count = header[layout.shnum];
        if (table == 0 || count == 0 || entrySize < sh.size) {
            return Reading::failed;
        }
        std::array<unsigned char, kLargestRecord> bytes{};
        Reading result = Reading::failed;
        // Symbols read over all tables, so that many tables over the same bytes cannot multiply
        // the work.
        std::uint64_t read = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!record(table + i * entrySize, sh.size, bytes.data())) {
                return result == Reading::failed ? Reading::failed : Reading::incomplete;
            }
            const Record section(bytes.data(), m_big);
            if (section[sh.type] != kShtDynsym) {
                continue;
            }
            const std::uint64_t link = section[sh.link];
            const std::uint64_t symbolSize = section[sh.entsize];
            // A buffer of its own, because section still reads from bytes and its offset and size
            // are needed further down.
            std::array<unsigned char, kLargestRecord> linked{};
            // The names must lie in a string table of their own: a table linked to itself, or
            // to anything else, is damaged.
            if (link == i || link >= count || symbolSize < sym.size ||
                !record(table + link * entrySize, sh.size, linked.data()) ||
                Record(linked.data(), m_big)[sh.type] != kShtStrtab) {
                result = Reading::incomplete;
                continue;
            }
            const Record strings(linked.data(), m_big);
            const std::uint64_t stringsOffset = strings[sh.offset];
            std::uint64_t stringsSize = strings[sh.size_];
            if (stringsOffset > m_source.size()) {
                result = Reading::incomplete;
                continue;
            }
            stringsSize = std::min(stringsSize, m_source.size() - stringsOffset);
            // The test above has already ruled out a symbolSize of zero. A section of 240 bytes
            // with 24-byte symbols holds 10.
            const std::uint64_t symbols = section[sh.size_] / symbolSize;
            // read is below kMaxSymbols here, since the loop returns once it gets there, so the
            // subtraction cannot wrap.
            const std::uint64_t take = std::min(symbols, kMaxSymbols - read);
            read += take;
            const Reading one =
                readSymbols(section[sh.offset], symbolSize, take, stringsOffset, stringsSize);
            // Complete takes three things: this table was read to its end, the shared bound did
            // not cut it, and no earlier table fell short. Once incomplete, the result stays so.
            if (one == Reading::complete && take == symbols && result != Reading::incomplete) {
                result = Reading::complete;
            } else {
                result = Reading::incomplete;
            }
            if (m_exportBytes + m_importBytes >= LibraryTables::kMaxNamesBytes ||
                read >= kMaxSymbols) {
                return Reading::incomplete;
            }
        }
        return result;
    }

    // ---- PE ----

    void readPe() {
        std::array<unsigned char, kLargestRecord> bytes{};
        // Reads the first 64 bytes, up to the end of the pointer at 0x3C. PE files are
        // little-endian, hence the false passed to Record from here on.
        if (!record(0, kDosPeHeader.offset + kDosPeHeader.width, bytes.data())) {
            return;
        }
        const std::uint64_t header = Record(bytes.data(), false)[kDosPeHeader];
        if (!record(header, kPeHeader.size, bytes.data())) {
            return;
        }
        const Record pe(bytes.data(), false);
        if (pe[kPeHeader.signature] != kPeSignature) {
            return;
        }
        // Set as soon as the signature has matched: a plain DOS program is not reported as PE,
        // while a PE file damaged further on still is.
        m_tables.m_format = LibraryTables::Format::pe;
        m_tables.m_machine = static_cast<std::uint32_t>(pe[kPeHeader.machine]);
        const std::uint64_t sectionCount =
            std::min<std::uint64_t>(pe[kPeHeader.sections], kMaxPeSections);
        const std::uint64_t optionalSize = pe[kPeHeader.optionalSize];
        const std::uint64_t optional = header + kPeHeader.size;
        std::array<unsigned char, 2> magicBytes{};
        if (!record(optional, 2, magicBytes.data())) {
            return;
        }
        const std::uint64_t magic = Record(magicBytes.data(), false)[kPeOptionalMagic];
        const PeOptionalLayout* layout = nullptr;
        for (const PeOptionalLayout& candidate : kPeOptional) {
            if (candidate.magic == magic) {
                layout = &candidate;
            }
        }
        if (layout == nullptr) {
            return;
        }
        m_tables.m_wordSize = layout == &kPeOptional[0] ? 32 : 64;
        std::array<unsigned char, kLargestOptionalHeader> optionalBytes{};
        // Reads 96 bytes for PE32 and 112 for PE32+, which fills the buffer. The directories
        // behind the count are read singly later, as a file may have few of them.
        if (!m_source.read(optional, optionalBytes.data(), layout->directoryCount.offset + 4U)) {
            return;
        }
        const Record fields(optionalBytes.data(), false);
        m_headersSize = fields[layout->headersSize];
        const std::uint64_t directoryCount = fields[layout->directoryCount];

        std::vector<Section> sections;
        for (std::uint64_t i = 0; i < sectionCount; ++i) {
            if (!record(optional + optionalSize + i * kPeSection.size, kPeSection.size,
                        bytes.data())) {
                break;
            }
            const Record section(bytes.data(), false);
            sections.push_back({section[kPeSection.virtualAddress], section[kPeSection.rawSize],
                                section[kPeSection.rawPointer]});
        }
        // rvaOffset() reaches the local vector through this pointer, so it must be set before a
        // directory is read and cleared before the vector is destroyed.
        m_sections = &sections;

        // The address and size of a data directory; false when the header has no such entry.
        const auto directory = [&](const std::uint32_t index, std::uint64_t& address,
                                   std::uint64_t& length) {
            // For PE32+ the import entry, index 1, lies at 112 + 8 = 120 within the optional
            // header. It must be covered by the count and also lie inside the header's stated
            // size, or its bytes would belong to what follows.
            const std::uint64_t at = layout->directories + index * kPeDirectory.size;
            std::array<unsigned char, kLargestRecord> entry{};
            if (index >= directoryCount || at + kPeDirectory.size > optionalSize ||
                !record(optional + at, kPeDirectory.size, entry.data())) {
                return false;
            }
            address = Record(entry.data(), false)[kPeDirectory.address];
            length = Record(entry.data(), false)[kPeDirectory.length];
            return true;
        };
        std::uint64_t address = 0;
        std::uint64_t length = 0;
        if (directory(kPeExportDirectory, address, length)) {
            readPeExports(address);
        }
        if (directory(kPeImportDirectory, address, length)) {
            readPeImports(address);
        }
        m_sections = nullptr;
    }

    // The file offset of a relative virtual address and the file bytes that follow it there.
    bool rvaOffset(const std::uint64_t rva, std::uint64_t& offset, std::uint64_t& available) const {
        // The headers are mapped at the start of the image just as they lie in the file, so there
        // the address is the offset. Past them the section decides: with a section at 0x2000 whose
        // raw bytes start at 0x600, address 0x2010 becomes offset 0x610.
        if (rva < m_headersSize) {
            offset = rva;
            available = m_headersSize - rva;
            return true;
        }
        for (const Section& section : *m_sections) {
            if (rva >= section.address && rva - section.address < section.rawSize) {
                offset = section.rawPointer + (rva - section.address);
                available = section.rawSize - (rva - section.address);
                return true;
            }
        }
        return false;
    }

    NameRead peName(const std::uint64_t rva, std::string& text) {
        std::uint64_t at = 0;
        std::uint64_t available = 0;
        if (!rvaOffset(rva, at, available)) {
            return NameRead::unterminated;
        }
        return name(at, available, text);
    }

    void readPeExports(const std::uint64_t address) {
        // Set in advance and taken back to none when the directory or its name array cannot be
        // located, so a reader of the tables can tell an unreadable directory from one without
        // names.
        m_tables.m_exportSource = LibraryTables::ExportSource::exportDirectory;
        if (address == 0) {
            // No export directory: the library exports nothing.
            m_tables.m_exportsComplete = true;
            return;
        }
        std::uint64_t at = 0;
        std::uint64_t available = 0;
        std::array<unsigned char, kLargestRecord> bytes{};
        if (!rvaOffset(address, at, available) || !record(at, kPeExport.size, bytes.data())) {
            m_tables.m_exportSource = LibraryTables::ExportSource::none;
            return;
        }
        const Record exports(bytes.data(), false);
        const std::uint64_t count = exports[kPeExport.nameCount];
        std::uint64_t names = 0;
        // The name array is located just when there are names to read, since a library that
        // exports by ordinal alone may give no valid address for it.
        if (count != 0 && !rvaOffset(exports[kPeExport.names], names, available)) {
            m_tables.m_exportSource = LibraryTables::ExportSource::none;
            return;
        }
        bool complete = count <= kMaxSymbols;
        const std::uint64_t limit = std::min(count, kMaxSymbols);
        std::string text;
        for (std::uint64_t i = 0; i < limit; ++i) {
            std::array<unsigned char, 4> word{};
            if (!record(names + 4 * i, 4, word.data())) {
                complete = false;
                break;
            }
            const NameRead got = peName(Record(word.data(), false)[kWord], text);
            if (got == NameRead::exhausted) {
                complete = false;
                break;
            }
            // One damaged name costs the table its completeness but does not end it: the names
            // after it are still read.
            if (got == NameRead::unterminated) {
                complete = false;
                continue;
            }
            if (got == NameRead::tooLong || text.empty()) {
                continue;
            }
            if (!keepExport(text)) {
                complete = false;
                break;
            }
        }
        m_tables.m_exportsComplete = complete;
    }

    void readPeImports(const std::uint64_t address) {
        if (address == 0) {
            m_tables.m_importsComplete = true;
            return;
        }
        std::uint64_t at = 0;
        std::uint64_t available = 0;
        if (!rvaOffset(address, at, available)) {
            return;
        }
        std::array<unsigned char, kLargestRecord> bytes{};
        std::string text;
        for (std::size_t i = 0; i <= kMaxImports; ++i) {
            if (i == kMaxImports ||
                !record(at + i * kPeImport.size, kPeImport.size, bytes.data())) {
                return;
            }
            const Record entry(bytes.data(), false);
            // A zeroed descriptor ends the list. Reaching it is what shows that the imports were
            // read to the end.
            if (entry[kPeImport.name] == 0 && entry[kPeImport.addresses] == 0 &&
                entry[kPeImport.lookup] == 0) {
                m_tables.m_importsComplete = true;
                return;
            }
            // A name that cannot be read or kept ends the walk without marking the list complete;
            // the names before it stay. readNeeded() goes on to the next entry instead.
            if (peName(entry[kPeImport.name], text) != NameRead::ok || text.empty() ||
                !keepImport(text)) {
                return;
            }
        }
    }

    ByteSource& m_source;
    MemoryBudget& m_budget;
    LibraryTables& m_tables;
    bool m_wide = false;
    bool m_big = false;
    // Bytes of the names kept, each with its zero, against kMaxNamesBytes together.
    std::size_t m_exportBytes = 0;
    std::size_t m_importBytes = 0;
    // Bytes scanned for names, against kMaxScannedBytes.
    std::uint64_t m_scanned = 0;
    // The string offset of the last name found too long: tables that name one long string over
    // and over cost one scan.
    std::uint64_t m_lastTooLong = ~std::uint64_t{0};
    std::vector<Segment> m_segments;
    const std::vector<Section>* m_sections = nullptr;
    std::uint64_t m_headersSize = 0;
};

LibraryTables LibraryTables::ofFile(const std::string& path) {
    LibraryTables tables;
    const platform::ReadOnlyFile file(path);
    if (!file.isOpen()) {
        return tables;
    }
    MemoryBudget budget;
    {
        // The source and its blocks go at the end of this scope. The peak still includes them, as
        // giving memory back does not lower it.
        FileSource source(file, budget);
        LibraryTablesReader(source, budget, tables).read();
    }
    tables.m_peakMemory = budget.peak();
    return tables;
}

LibraryTables LibraryTables::ofBytes(const std::string_view bytes) {
    LibraryTables tables;
    MemoryBudget budget;
    MemorySource source(bytes);
    LibraryTablesReader(source, budget, tables).read();
    tables.m_peakMemory = budget.peak();
    return tables;
}

// A name ends at the zero byte that keepExport() appended. The view points into m_exportText, so
// it lasts no longer than that text does. An index past the last name makes at() throw
// std::out_of_range.
std::string_view LibraryTables::exportName(const std::size_t index) const {
    const std::uint32_t start = m_exportStarts.at(index);
    return std::string_view(m_exportText.data() + start,
                            std::char_traits<char>::length(m_exportText.data() + start));
}

std::vector<std::string> LibraryTables::exportNames() const {
    std::vector<std::string> names;
    names.reserve(exportCount());
    for (std::size_t i = 0; i < exportCount(); ++i) {
        names.emplace_back(exportName(i));
    }
    return names;
}

// Compares the names one by one in table order. A name not found is absent if the exports were
// read in full; otherwise it may be among those missed, and the answer is unknown.
LibraryTables::Presence LibraryTables::findExport(const std::string_view name) const {
    for (std::size_t i = 0; i < exportCount(); ++i) {
        if (exportName(i) == name) {
            return Presence::exported;
        }
    }
    return m_exportsComplete ? Presence::absent : Presence::unknown;
}

// Returns the first export that carries the name in decorated form, as when a function was
// compiled as C++ instead of C, and an empty string when there is none.
std::string LibraryTables::lookalike(const std::string_view name) const {
    const std::string lengthAndName = std::to_string(name.size()) + std::string(name);
    for (std::size_t i = 0; i < exportCount(); ++i) {
        const std::string_view symbol = exportName(i);
        // Leading underscores are counted, not taken to be one, since some platforms put another
        // in front of "_Z". A symbol made of underscores alone leaves nothing to compare.
        const std::size_t underscores = symbol.find_first_not_of('_');
        if (underscores == std::string_view::npos) {
            continue;
        }
        const std::string_view bare = symbol.substr(underscores);
        // Itanium C++ mangling: "_Z" then the name's length and the name, perhaps inside a
        // nested name ("_ZN4nolt...").
        if (underscores >= 1 && bare.size() > 1 && bare[0] == 'Z') {
            // A digit before the match means that the length is a longer number. For "open", the
            // text 4open also occurs in _Z14openConnectionv, but the 1 before it rules that symbol
            // out. In _Z4openPKc the character before is Z, so it matches.
            const std::size_t at = bare.find(lengthAndName);
            if (at != std::string_view::npos && at > 0 &&
                !(bare[at - 1] >= '0' && bare[at - 1] <= '9')) {
                return std::string(symbol);
            }
        }
        // A C name decorated for stdcall or fastcall: "name@8", "_name@8", "@name@8".
        const std::size_t at = symbol.rfind('@');
        // The number after the last '@' is the size of the arguments in bytes. An '@' at the very
        // start is a prefix and does not count, nor does a suffix with other characters in it.
        if (at != std::string_view::npos && at > 0 && isDigits(symbol.substr(at + 1))) {
            // For _open@12 this leaves _open, and without its prefix open. One character is taken
            // off at most, so further underscores count as part of the name.
            std::string_view plain = symbol.substr(0, at);
            if (!plain.empty() && (plain[0] == '_' || plain[0] == '@')) {
                plain.remove_prefix(1);
            }
            if (plain == name) {
                return std::string(symbol);
            }
        }
    }
    return std::string();
}

}  // namespace util
}  // namespace nolt
