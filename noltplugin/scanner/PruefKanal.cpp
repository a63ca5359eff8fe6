/*
 * Turns requests and report messages into lines of text and back. A request is written as a header
 * line, keyed lines and a closing line, and is accepted only when it has the header, a marker and
 * the closing line. A report is one line whose fields are separated by single blanks, with the
 * masked marker first and the kind of message second. Both directions rest on the same masking:
 * free text is masked before it is joined into a line and unmasked only after the line has been
 * split. The functions share no mutable state, and the readers answer malformed input with an
 * empty optional instead of throwing an exception of their own.
 */
#include <noltplugin/scanner/PruefKanal.h>

#include <noltplugin/noltplugin_version.h>

namespace {

// Compared as a whole line, number included, so a request whose first line differs in any byte is
// refused.
constexpr char kAnfrageKopf[] = "noltplugin-pruefung 1";
// Bounds both the candidates accepted in a request and the index accepted in a report, so every
// position in an accepted request is also a readable index.
constexpr std::size_t kHoechsterIndex = 100000000;

// Accepts decimal digits only: an empty field, a sign or a blank gives nothing, while leading
// zeros pass ("007" is 7). The bound is inclusive.
std::optional<std::size_t> zahl(const std::string_view text, const std::size_t hoechstens) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::size_t wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        wert = wert * 10 + static_cast<std::size_t>(c - '0');
    }
    if (wert > hoechstens) {
        return std::nullopt;
    }
    return wert;
}

std::string komponenten(const std::uint16_t (&teile)[4]) {
    std::string text;
    for (const std::uint16_t teil : teile) {
        text += (text.empty() ? "" : ".") + std::to_string(teil);
    }
    return text;
}

}  // namespace

// The views point into the caller's text, which must outlive them. An empty line yields one empty
// field, and "a  b" with two blanks yields "a", "" and "b"; the readers count on this when they
// check the number of fields.
std::vector<std::string_view> PruefKanal::felder(std::string_view zeile) {
    std::vector<std::string_view> ergebnis;
    for (;;) {
        const std::size_t blank = zeile.find(' ');
        ergebnis.push_back(zeile.substr(0, blank));
        if (blank == std::string_view::npos) {
            return ergebnis;
        }
        zeile.remove_prefix(blank + 1);
    }
}

std::string PruefKanal::frameworkVersion() {
    return komponenten(nolt::plugin::kCoreProductVersionComponents) + "-" +
           komponenten(nolt::plugin::kCoreFileVersionComponents);
}

int PruefKanal::wortbreite() { return static_cast<int>(sizeof(void*) * 8); }

std::string PruefKanal::maskiere(const std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string ergebnis;
    ergebnis.reserve(text.size());
    for (const char c : text) {
        // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
        // would pass the test for control bytes; as it is, UTF-8 sequences stay unmasked.
        const auto byte = static_cast<unsigned char>(c);
        // The percent sign must be masked too, or a path containing "%20" would come back with a
        // blank. It is written as "%25".
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            ergebnis += '%';
            ergebnis += kHex[byte >> 4];
            ergebnis += kHex[byte & 0x0F];
        } else {
            ergebnis += c;
        }
    }
    return ergebnis;
}

std::optional<std::string> PruefKanal::demaskiere(const std::string_view text) {
    // Only upper-case hex digits count, as maskiere writes them; "%2f" is refused.
    const auto ziffer = [](const char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    std::string ergebnis;
    ergebnis.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // maskiere never leaves these bytes bare, so one found here means the text did not come
        // from it.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
        if (text[i] != '%') {
            ergebnis += text[i];
            continue;
        }
        // Two digits must follow the percent sign: in "%4" the size is 2 and i + 2 is 2, so it is
        // refused, while "%41" has size 3 and passes.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int hoch = ziffer(text[i + 1]);
        const int tief = ziffer(text[i + 2]);
        if (hoch < 0 || tief < 0) {
            return std::nullopt;
        }
        ergebnis += static_cast<char>((hoch << 4) | tief);
        i += 2;
    }
    return ergebnis;
}

std::string PruefKanal::schreibeAnfrage(const Anfrage& anfrage) {
    std::string text = std::string(kAnfrageKopf) + "\nmarke " + maskiere(anfrage.marke) +
                       "\ndienste " + (anfrage.dienste ? "1" : "0") + "\n";
    for (const std::string& kandidat : anfrage.kandidaten) {
        text += "kandidat " + maskiere(kandidat) + "\n";
    }
    text += "ende\n";
    return text;
}

std::optional<PruefKanal::Anfrage> PruefKanal::liesAnfrage(std::string_view text) {
    Anfrage anfrage;
    bool kopf = false;
    bool marke = false;
    while (!text.empty()) {
        const std::size_t ende = text.find('\n');
        // Every line needs its line end, the last one included, so a request cut off in mid-line
        // is refused.
        if (ende == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view zeile = text.substr(0, ende);
        text.remove_prefix(ende + 1);
        if (!kopf) {
            if (zeile != kAnfrageKopf) {
                return std::nullopt;
            }
            kopf = true;
            continue;
        }
        // Text after this line is not looked at. The lines between header and end may come in any
        // order; without a "dienste" line the services stay off, and a repeated "marke" or
        // "dienste" line replaces the earlier value.
        if (zeile == "ende") {
            if (!marke) {
                return std::nullopt;
            }
            return anfrage;
        }
        const std::vector<std::string_view> teile = felder(zeile);
        if (teile.size() != 2) {
            return std::nullopt;
        }
        if (teile[0] == "marke") {
            const std::optional<std::string> wert = demaskiere(teile[1]);
            if (!wert || wert->empty()) {
                return std::nullopt;
            }
            anfrage.marke = *wert;
            marke = true;
        } else if (teile[0] == "dienste" && (teile[1] == "0" || teile[1] == "1")) {
            anfrage.dienste = teile[1] == "1";
        } else if (teile[0] == "kandidat") {
            const std::optional<std::string> pfad = demaskiere(teile[1]);
            if (!pfad || pfad->empty() || anfrage.kandidaten.size() >= kHoechsterIndex) {
                return std::nullopt;
            }
            anfrage.kandidaten.push_back(*pfad);
        } else {
            return std::nullopt;
        }
    }
    // The text ran out before "ende": a request cut off between two lines ends here instead of
    // passing with fewer candidates.
    return std::nullopt;
}

std::string PruefKanal::schreibe(const std::string_view marke, const Meldung& meldung) {
    std::string zeile = maskiere(marke);
    switch (meldung.art) {
        case Art::hallo:
            zeile += " hallo " + maskiere(meldung.version) + " " + std::to_string(meldung.bits);
            break;
        case Art::beginn:
            zeile += " beginn " + std::to_string(meldung.index);
            break;
        case Art::stufe:
            zeile += " stufe " + std::to_string(meldung.index) + " " + maskiere(meldung.stufe);
            break;
        case Art::dienst:
            // An empty factory name leaves an empty field between two blanks, which felder keeps,
            // so the line still has seven fields. An empty error text is written as "-".
            zeile += " dienst " + std::to_string(meldung.index) + " " +
                     std::to_string(meldung.dienst.typ) + " " + maskiere(meldung.dienst.fabrik) +
                     (meldung.dienst.objekt ? " 1 " : " 0 ") +
                     (meldung.dienst.fehler.empty() ? std::string("-")
                                                    : maskiere(meldung.dienst.fehler));
            break;
        case Art::urteil:
            zeile += " urteil " + std::to_string(meldung.index) +
                     (meldung.geladen ? " geladen" : " abgelehnt");
            break;
        case Art::fertig:
            zeile += " fertig";
            break;
    }
    return zeile + "\n";
}

std::optional<PruefKanal::Meldung> PruefKanal::lies(const std::string_view zeile,
                                                    const std::string_view marke) {
    const std::vector<std::string_view> teile = felder(zeile);
    // The marker is compared in its masked form, as it stands in the line, so nothing of a foreign
    // line is decoded.
    if (teile.size() < 2 || teile[0] != maskiere(marke)) {
        return std::nullopt;
    }
    Meldung meldung;
    const std::string_view wort = teile[1];
    if (wort == "fertig" && teile.size() == 2) {
        meldung.art = Art::fertig;
        return meldung;
    }
    if (wort == "hallo" && teile.size() == 4) {
        const std::optional<std::string> version = demaskiere(teile[2]);
        const std::optional<std::size_t> bits = zahl(teile[3], 128);
        if (!version || !bits) {
            return std::nullopt;
        }
        meldung.art = Art::hallo;
        meldung.version = *version;
        meldung.bits = static_cast<int>(*bits);
        return meldung;
    }
    // From here on each kind carries an index in its third field. A greeting or end line with the
    // wrong number of fields also comes this way and is refused at the latest by the final return.
    if (teile.size() < 3) {
        return std::nullopt;
    }
    const std::optional<std::size_t> index = zahl(teile[2], kHoechsterIndex);
    if (!index) {
        return std::nullopt;
    }
    meldung.index = *index;
    if (wort == "beginn" && teile.size() == 3) {
        meldung.art = Art::beginn;
        return meldung;
    }
    if (wort == "stufe" && teile.size() == 4) {
        const std::optional<std::string> stufe = demaskiere(teile[3]);
        // The stage is a single field even when it contains blanks: "dienst 3 f" travels as
        // "dienst%203%20f".
        if (!stufe || stufe->empty()) {
            return std::nullopt;
        }
        meldung.art = Art::stufe;
        meldung.stufe = *stufe;
        return meldung;
    }
    if (wort == "dienst" && teile.size() == 7 && (teile[5] == "0" || teile[5] == "1")) {
        const std::optional<std::size_t> typ = zahl(teile[3], 1000);
        const std::optional<std::string> fabrik = demaskiere(teile[4]);
        const std::optional<std::string> fehler =
            teile[6] == "-" ? std::optional<std::string>(std::string()) : demaskiere(teile[6]);
        if (!typ || !fabrik || !fehler) {
            return std::nullopt;
        }
        meldung.art = Art::dienst;
        meldung.dienst.typ = static_cast<std::int32_t>(*typ);
        meldung.dienst.fabrik = *fabrik;
        meldung.dienst.objekt = teile[5] == "1";
        meldung.dienst.fehler = *fehler;
        return meldung;
    }
    if (wort == "urteil" && teile.size() == 4 &&
        (teile[3] == "geladen" || teile[3] == "abgelehnt")) {
        meldung.art = Art::urteil;
        meldung.geladen = teile[3] == "geladen";
        return meldung;
    }
    return std::nullopt;
}
