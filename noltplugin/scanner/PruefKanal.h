// The texts that the host and the scanner process exchange, written and read in one place: the
// request on the scanner's standard input (a marker, whether services are used, the candidates'
// paths) and the report lines on its channel (greeting, begin and stage of a candidate, its
// verdict, the end). Every report line begins with the marker of the request, so that a line
// that plugin code writes to the channel without it is not taken for the scanner's. Pure text
// functions: the host side (KandidatenPruefung), the worker (PruefArbeiter) and a fuzz target use
// them.
#ifndef NOLTPLUGIN_SCANNER_PRUEFKANAL_H
#define NOLTPLUGIN_SCANNER_PRUEFKANAL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/scanner/NoltPruefprozess.h>

class PruefKanal {
  public:
    PruefKanal() = delete;

    // The scanner's version: the framework's product and file version, "38.4.2.0-2023.38.4.2".
    static std::string frameworkVersion();
    // 32 or 64.
    static int wortbreite();

    struct Anfrage {
        std::string marke;
        // Each loaded plugin's services are used once after its check (the host tool's probe).
        bool dienste = false;
        std::vector<std::string> kandidaten;
    };
    static std::string schreibeAnfrage(const Anfrage& anfrage);
    // Nothing when the text is no complete request.
    static std::optional<Anfrage> liesAnfrage(std::string_view text);

    enum class Art { hallo, beginn, stufe, dienst, urteil, fertig };
    struct Meldung {
        Art art = Art::hallo;
        // beginn, stufe, urteil: the candidate's place in the request.
        std::size_t index = 0;
        // hallo: the version and the word size.
        std::string version;
        int bits = 0;
        // stufe: "laden", "nolt_plugin_get_types", "nolt_plugin_initialize", "entladen" or
        // "dienst <type number> <factory>".
        std::string stufe;
        // dienst: a service used after the check.
        NoltPruefprozess::Dienstnutzung dienst;
        // urteil: loaded or refused; the in-process check says why.
        bool geladen = false;
    };
    // One line, with its line end.
    static std::string schreibe(std::string_view marke, const Meldung& meldung);
    // One line without its line end; nothing when it does not begin with the marker or is not
    // well formed.
    static std::optional<Meldung> lies(std::string_view zeile, std::string_view marke);

    // The fields of a line, split at single blanks; empty fields are kept.
    static std::vector<std::string_view> felder(std::string_view zeile);

    // Bytes below 0x21, 0x7F and '%' as %XX, so that a path or text fits in one field of a line.
    static std::string maskiere(std::string_view text);
    // Nothing for a malformed escape.
    static std::optional<std::string> demaskiere(std::string_view text);
};

#endif
