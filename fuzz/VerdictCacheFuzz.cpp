// Fuzz target: the scanner's cache file. Reading never fails but by saying so; what it reads
// writes back to a text that reads to the same entries, and bounding keeps at most the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <noltplugin/scanner/PruefurteilListe.h>

#include "FuzzCheck.h"

namespace {

using nolt::fuzz::check;

constexpr char kVersion[] = "38.4.2.0-2023.38.4.2";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PruefurteilListe::Eintrag> eintraege;
    std::string fehler;
    if (!PruefurteilListe::lies(text, kVersion, 64, eintraege, fehler)) {
        check(eintraege.empty() && !fehler.empty());
        return 0;
    }
    std::vector<PruefurteilListe::Eintrag> wieder;
    check(PruefurteilListe::lies(PruefurteilListe::schreibe(kVersion, 64, eintraege), kVersion, 64,
                                 wieder, fehler));
    check(wieder.size() == eintraege.size());
    for (std::size_t i = 0; i < wieder.size(); ++i) {
        check(wieder[i].pfad == eintraege[i].pfad && wieder[i].datei == eintraege[i].datei &&
              wieder[i].zeit == eintraege[i].zeit &&
              wieder[i].urteil.art == eintraege[i].urteil.art &&
              wieder[i].urteil.code == eintraege[i].urteil.code &&
              wieder[i].urteil.stufe == eintraege[i].urteil.stufe);
    }
    PruefurteilListe::begrenze(wieder);
    check(wieder.size() <= eintraege.size() && wieder.size() <= PruefurteilListe::kHoechstens);
    return 0;
}
