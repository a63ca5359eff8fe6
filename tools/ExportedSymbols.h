// The names a library file exports, read from the file itself without loading it: the defined
// dynamic symbols of an ELF file, the export directory of a PE file (32 or 64 bit, little
// endian). The host tool uses them for hints on entry points and factories that the framework
// cannot find, for instance a function declared without extern "C".
#ifndef NOLT_TOOLS_EXPORTEDSYMBOLS_H
#define NOLT_TOOLS_EXPORTEDSYMBOLS_H

#include <string>
#include <vector>

namespace nolt {
namespace host {

class ExportedSymbols {
  public:
    // Empty, and readable() false, for a file that cannot be read or is neither ELF nor PE.
    static ExportedSymbols ofFile(const std::string& path);
    // The same for the bytes of a file. A damaged table gives the names read before the damage.
    static ExportedSymbols ofImage(const std::string& image);

    bool readable() const { return known; }
    const std::vector<std::string>& names() const { return exported; }
    bool contains(const std::string& name) const;
    // An exported C++ function of that name, with its mangled name (say
    // "_Z21nolt_plugin_get_typesPNSt7__cxx114listI..."), or the name decorated by another calling
    // convention ("name@4"); empty when there is none.
    std::string lookalike(const std::string& name) const;

  private:
    bool known = false;
    std::vector<std::string> exported;
};

}  // namespace host
}  // namespace nolt

#endif
