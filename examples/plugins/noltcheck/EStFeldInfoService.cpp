/*
 * Answers questions about three income-tax form fields from one constant table. getFeldkennungen
 * lists the keys in table order; the other queries by key go through finde and read one member of
 * the row it returns. An unknown key is no error: texts come back empty, the length as 0 and the
 * mandatory flag as false. Nothing here changes state, so calls may come in any order.
 */
#include "EStFeldInfoService.h"

namespace {

struct Feld {
    const char* kennung;
    const char* bezeichnung;
    const char* hilfe;
    const char* typ;
    std::int32_t laenge;
    bool pflicht;
};

// A table in the library's constant data: nothing here needs a destructor at unload.
constexpr Feld kFelder[] = {
    {"Steuernummer", "Steuernummer", "13 Ziffern in der bundeseinheitlichen Form", "Text", 13,
     true},
    {"Name", "Name", "Familienname der steuerpflichtigen Person", "Text", 60, true},
    {"Bruttoarbeitslohn", "Bruttoarbeitslohn", "Laut Lohnsteuerbescheinigung, in Euro", "Betrag",
     12, false}};

// Compares exactly, case included: "Name" gives the second row, "name" gives nullptr. The pointer
// leads into the constant table, so callers test it for null and never free it.
const Feld* finde(const std::string& kennung) {
    for (const Feld& feld : kFelder) {
        if (kennung == feld.kennung) {
            return &feld;
        }
    }
    return nullptr;
}

}  // namespace

std::string EStFeldInfoService::getBezeichnung() const {
    return "ESt-Feldinformationen (Beispiel)";
}

std::vector<std::string> EStFeldInfoService::getFeldkennungen() const {
    std::vector<std::string> kennungen;
    for (const Feld& feld : kFelder) {
        kennungen.emplace_back(feld.kennung);
    }
    return kennungen;
}

std::string EStFeldInfoService::getFeldbezeichnung(const std::string& feldkennung) const {
    const Feld* const feld = finde(feldkennung);
    return feld != nullptr ? feld->bezeichnung : "";
}

std::string EStFeldInfoService::getHilfetext(const std::string& feldkennung) const {
    const Feld* const feld = finde(feldkennung);
    return feld != nullptr ? feld->hilfe : "";
}

std::string EStFeldInfoService::getFeldtyp(const std::string& feldkennung) const {
    const Feld* const feld = finde(feldkennung);
    return feld != nullptr ? feld->typ : "";
}

// 0 means an unknown key; "Name" gives 60.
std::int32_t EStFeldInfoService::getMaximaleLaenge(const std::string& feldkennung) const {
    const Feld* const feld = finde(feldkennung);
    return feld != nullptr ? feld->laenge : 0;
}

bool EStFeldInfoService::istPflichtfeld(const std::string& feldkennung) const {
    const Feld* const feld = finde(feldkennung);
    return feld != nullptr && feld->pflicht;
}
