// The text of the cache of verdicts, written and read in one place: a header line with a format
// tag, the framework's version and the word size, then one line per candidate with its escaped
// path, the identity of its file, when it was judged and the verdict. Reading checks every field
// and drops the whole text on the first thing that does not parse. Pure functions over text, so
// that tests and a fuzz target use them as they are; PruefurteilSpeicher reads and writes the file.
#ifndef NOLTPLUGIN_SCANNER_PRUEFURTEILLISTE_H
#define NOLTPLUGIN_SCANNER_PRUEFURTEILLISTE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/scanner/Pruefurteil.h>
#include <noltplugin/support/platform/FileStamp.h>

class PruefurteilListe {
  public:
    struct Eintrag {
        std::string pfad;
        nolt::util::platform::FileStamp datei;
        // When the verdict was made, in seconds since 1970.
        std::int64_t zeit = 0;
        Pruefurteil urteil;
    };

    // Beyond this many entries the oldest go.
    static constexpr std::size_t kHoechstens = 10000;

    // The header for this framework version and word size.
    static std::string kopf(const std::string& version, int bits);
    static std::string schreibe(const std::string& version, int bits,
                                const std::vector<Eintrag>& eintraege);
    // False, with the reason in fehler, on the first thing that does not parse, also for a
    // header of another format, version or word size.
    static bool lies(std::string_view text, const std::string& version, int bits,
                     std::vector<Eintrag>& eintraege, std::string& fehler);
    // Keeps the newest entry of each path and, of those, the kHoechstens newest.
    static void begrenze(std::vector<Eintrag>& eintraege);
};

#endif
