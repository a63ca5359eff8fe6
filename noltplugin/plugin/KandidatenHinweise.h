// The hints on a candidate file: what to change so that a rejected candidate loads (read from
// the framework's reason, the file's tables and, for a missing dependency, the places the system
// loads libraries from), what a loaded plugin names but its library does not export, and which
// directories of the plugin tree others than their owner may write. The plugin manager fills the
// hints of its rejected candidates with them; the host tool uses them for loaded plugins and for
// candidates it checked in a process of its own.
#ifndef NOLTPLUGIN_PLUGIN_KANDIDATENHINWEISE_H
#define NOLTPLUGIN_PLUGIN_KANDIDATENHINWEISE_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/AbgelehnterKandidat.h>

class NoltPlugin;

namespace nolt {
namespace util {
class LibraryTables;
}
}  // namespace nolt

class NOLTPLUGIN_EXPORT KandidatenHinweise {
  public:
    using Hinweis = AbgelehnterKandidat::Hinweis;

    KandidatenHinweise() = delete;

    // The hints on a rejected candidate, from its kind, its line and, where the reason lies in
    // the file, the file's tables (read within the bounds of LibraryTables). versionen: what the
    // library listed when it was rejected for its plugin interface versions. Throws only
    // std::bad_alloc.
    static std::vector<Hinweis> zurAblehnung(const AbgelehnterKandidat& kandidat,
                                             const std::vector<std::int32_t>& versionen);

    // A load, unload or factory function that the plugin names but its library does not export
    // (or exports only under a decorated name); nothing when the library's exports are unknown.
    static std::vector<Hinweis> zumPlugin(NoltPlugin& plugin);

    // What to say when the library lacks an export the framework looks up; was says what it is
    // ("the factory"). False, and no hint, when it is exported.
    static bool zumExport(const nolt::util::LibraryTables& tabellen, const std::string& name,
                          const std::string& was, Hinweis& hinweis);

    // The search directory, and each directory between it and a candidate, that users other
    // than its owner may write; each once, in the order met. kandidaten: canonical paths below
    // suchPfad.
    static std::vector<std::string> unsichereVerzeichnisse(
        const std::string& suchPfad, const std::vector<std::string>& kandidaten);
    // One hint for each of those directories that holds the path, at any depth.
    static std::vector<Hinweis> zuVerzeichnissen(const std::string& pfad,
                                                 const std::vector<std::string>& verzeichnisse);
};

#endif
