// Fuzz target: the scanner's channel texts. A report line or request never fails to parse into
// either nothing or a value that writes back to a text which parses to the same value; escaped
// text reads back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/scanner/PruefKanal.h>

#include "FuzzCheck.h"

using nolt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    check(PruefKanal::demaskiere(PruefKanal::maskiere(text)) == text);
    const std::size_t blank = text.find(' ');
    const std::string marke = blank == std::string::npos ? text : text.substr(0, blank);
    if (const std::optional<PruefKanal::Meldung> meldung = PruefKanal::lies(text, marke)) {
        std::string zeile = PruefKanal::schreibe(marke, *meldung);
        check(!zeile.empty() && zeile.back() == '\n');
        zeile.pop_back();
        const std::optional<PruefKanal::Meldung> wieder = PruefKanal::lies(zeile, marke);
        check(wieder && wieder->art == meldung->art && wieder->index == meldung->index &&
              wieder->stufe == meldung->stufe && wieder->version == meldung->version &&
              wieder->geladen == meldung->geladen &&
              wieder->dienst.fabrik == meldung->dienst.fabrik);
    }
    if (const std::optional<PruefKanal::Anfrage> anfrage = PruefKanal::liesAnfrage(text)) {
        const std::optional<PruefKanal::Anfrage> wieder =
            PruefKanal::liesAnfrage(PruefKanal::schreibeAnfrage(*anfrage));
        check(wieder && wieder->marke == anfrage->marke &&
              wieder->kandidaten == anfrage->kandidaten && wieder->dienste == anfrage->dienste);
    }
    return 0;
}
