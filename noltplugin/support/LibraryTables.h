// What a library file says about itself, read from the file without loading it: ELF or PE, its
// word size and machine, the names it exports and the libraries it needs. ELF exports are read
// the way the system's loader finds them, through the dynamic segment (PT_DYNAMIC: DT_SYMTAB,
// DT_STRTAB, and DT_GNU_HASH or DT_HASH for the number of symbols), and through the section
// headers only when that fails; PE exports come from the export directory, the needed DLLs from
// the import directory. Used by the plugin manager's hints on rejected candidates
// (KandidatenHinweise), the host tool and its fuzz target.
//
// Whatever a file claims, reading it stays within bounds: a name longer than kMaxNameBytes is
// left out, the names kept hold kMaxNamesBytes at most, and one file never holds more than
// kMaxMemoryBytes of memory. The file is read at offsets, never whole. A table cut short by damage
// or by a bound is incomplete: a name that is not in it is then unknown, not absent.
#ifndef NOLTPLUGIN_SUPPORT_LIBRARYTABLES_H
#define NOLTPLUGIN_SUPPORT_LIBRARYTABLES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace util {

// The bounds of LibraryTables. Kept out of the exported class, whose static members a Windows
// program would otherwise import from the DLL like its functions.
struct LibraryTablesBounds {
    static constexpr std::size_t kMaxNameBytes = 4096;
    static constexpr std::size_t kMaxNamesBytes = std::size_t{1} << 20U;
    static constexpr std::size_t kMaxMemoryBytes = std::size_t{16} << 20U;
};

class NOLTPLUGIN_EXPORT LibraryTables : public LibraryTablesBounds {
  public:
    enum class Format { unknown, elf, pe };
    // Whence the exports were read.
    enum class ExportSource { none, dynamicSegment, sectionHeaders, exportDirectory };
    enum class Presence { exported, absent, unknown };

    // A file that cannot be opened, or is no regular file, gives Format::unknown. Throws only
    // std::bad_alloc.
    static LibraryTables ofFile(const std::string& path);
    static LibraryTables ofBytes(std::string_view bytes);

    Format format() const { return m_format; }
    // 32 or 64; 0 when unknown.
    int wordSize() const { return m_wordSize; }
    // e_machine of an ELF file, Machine of a PE file; 0 when unknown.
    std::uint32_t machine() const { return m_machine; }

    ExportSource exportSource() const { return m_exportSource; }
    // Every export was read (names longer than kMaxNameBytes left out, which no lookup matches).
    bool exportsComplete() const { return m_exportsComplete; }
    std::size_t exportCount() const { return m_exportStarts.size(); }
    std::string_view exportName(std::size_t index) const;
    // Copies of every name, for tests and small files.
    std::vector<std::string> exportNames() const;
    // exported when the name is there; absent only when the exports were read completely.
    Presence findExport(std::string_view name) const;
    // An export that is the function of that name under a C++ (Itanium) mangled name
    // ("_Z21nolt_plugin_get_typesPNSt7__cxx114listI...") or decorated for another calling
    // convention ("name@4", "_name@4"); empty when there is none.
    std::string lookalike(std::string_view name) const;

    // The libraries the file needs (DT_NEEDED; the DLL names of the import directory), in file
    // order.
    const std::vector<std::string>& imports() const { return m_imports; }
    bool importsComplete() const { return m_importsComplete; }

    // The most memory the reading held at once (buffers, tables, names), in bytes.
    std::size_t peakMemory() const { return m_peakMemory; }

  private:
    friend class LibraryTablesReader;

    Format m_format = Format::unknown;
    int m_wordSize = 0;
    std::uint32_t m_machine = 0;
    ExportSource m_exportSource = ExportSource::none;
    bool m_exportsComplete = false;
    // The export names one after another, each ended by a zero byte, and where each begins.
    std::string m_exportText;
    std::vector<std::uint32_t> m_exportStarts;
    std::vector<std::string> m_imports;
    bool m_importsComplete = false;
    std::size_t m_peakMemory = 0;
};

}  // namespace util
}  // namespace nolt

#endif
