/*
 * Checks filing data with plain text tests and keeps no state between calls. pruefeDatensatz and
 * pruefeFeld return false with a message on failure; the two condition checks only ask for
 * non-empty text and give none.
 */
#include "EStPruefService.h"

namespace {

// An empty text counts as not numeric, so an empty amount fails in pruefeFeld; so does "12,50",
// because of the comma.
bool nurZiffern(const std::string& wert) {
    if (wert.empty()) {
        return false;
    }
    for (const char c : wert) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string EStPruefService::getBezeichnung() const { return "ESt-Pruefung (Beispiel)"; }

bool EStPruefService::pruefeDatensatz(const std::string& xmlDaten,
                                      std::vector<std::string>& meldungen) {
    if (xmlDaten.find("<Steuernummer>") == std::string::npos) {
        meldungen.push_back("Steuernummer fehlt");
        return false;
    }
    return true;
}

bool EStPruefService::pruefeFeld(const std::string& feldkennung, const std::string& wert,
                                 std::string& meldung) {
    // The length test is needed too: nurZiffern alone would accept 12 digits.
    if (feldkennung == "Steuernummer" && (wert.size() != 13 || !nurZiffern(wert))) {
        meldung = "Die Steuernummer hat 13 Ziffern";
        return false;
    }
    if (feldkennung == "Bruttoarbeitslohn" && !nurZiffern(wert)) {
        meldung = "Der Bruttoarbeitslohn ist ein Betrag in ganzen Euro";
        return false;
    }
    // Other keys, "Name" among them, pass with meldung left untouched.
    return true;
}

bool EStPruefService::pruefeVorbedingungen(const std::string& xmlDaten) {
    return !xmlDaten.empty();
}

bool EStPruefService::pruefeNachbedingungen(const std::string& xmlDaten) {
    return !xmlDaten.empty();
}

std::int32_t EStPruefService::getAnzahlPruefregeln() const { return 3; }
