/*
 * Turns the command-line options into a checked query and turns extension types back into words.
 * fromOptions converts type, case type and year in that order, and the first one that fails ends
 * it with a UsageError. The constructor is private, so outside callers get a new query only
 * through those checks.
 */
#include "RegistryQuery.h"

#include <cstdint>
#include <exception>
#include <utility>

#include "UsageError.h"

namespace nolt {
namespace host {

namespace {

struct TypeEntry {
    const char* name;
    tag_erweiterung_typ typ;
};

// Read in both directions, by parseType and by typeName. The message in parseType lists the known
// types by hand and has to follow a change here.
constexpr TypeEntry kTypes[] = {
    {"check", NOLT_CHECK_SERVICE_ERWEITERUNG},
    {"feldinfo", NOLT_UFA_DATEN_SERVICE_ERWEITERUNG},
    {"verarbeitung", NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG},
    {"druck", NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG}};

// False for an empty text, so std::stoi never gets one. Signs and spaces fail as well.
bool allDigits(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// "2023" gives 2023, and "0" and "0000" both give 0, which periodOfYear maps to the not-set
// period. "-5" and "12345" are refused.
std::int32_t parseYear(const std::string& text) {
    // Four digits at most: no overflow and nothing but a year.
    if (!allDigits(text) || text.size() > 4) {
        throw UsageError("YEAR '" + text + "' is not a year (a number from 0 to 9999)");
    }
    return static_cast<std::int32_t>(std::stoi(text));
}

Unterfallart parseCaseType(const std::string& text) {
    if (text.empty()) {
        throw UsageError("CASETYPE must not be empty");
    }
    try {
        return Unterfallart(text);
    } catch (const std::exception&) {
        // A number text that does not fit 32 bits.
        throw UsageError("CASETYPE '" + text + "' is not a sub-case type (number out of range)");
    }
}

}  // namespace

RegistryQuery::RegistryQuery(const tag_erweiterung_typ typ_, Unterfallart unterfallart_,
                             Veranlagungszeitraum zeitraum_, std::string verfahren_,
                             std::string datenart_)
    : typ(typ_),
      unterfallart(std::move(unterfallart_)),
      zeitraum(std::move(zeitraum_)),
      verfahren(std::move(verfahren_)),
      datenart(std::move(datenart_)) {}

RegistryQuery RegistryQuery::fromOptions(const HostOptions& options) {
    const tag_erweiterung_typ typ = parseType(options.type);
    Unterfallart unterfallart = parseCaseType(options.caseType);
    Veranlagungszeitraum zeitraum = periodOfYear(parseYear(options.year));
    // Procedure and data type go together: verarbeitung needs both, and the other types accept
    // neither.
    const bool processing = typ == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG;
    if (processing && (options.verfahren.empty() || options.datenart.empty())) {
        throw UsageError("verarbeitung needs --verfahren and --datenart");
    }
    if (!processing && (!options.verfahren.empty() || !options.datenart.empty())) {
        throw UsageError("--verfahren and --datenart belong to verarbeitung only");
    }
    return RegistryQuery(typ, std::move(unterfallart), std::move(zeitraum), options.verfahren,
                         options.datenart);
}

tag_erweiterung_typ RegistryQuery::parseType(const std::string& text) {
    for (const TypeEntry& entry : kTypes) {
        // The length is checked before std::stoi, so a long number cannot overflow. Leading zeros
        // within two digits count, so "07" is the same as "7".
        if (text == entry.name || (allDigits(text) && text.size() <= 2 &&
                                   std::stoi(text) == static_cast<int>(entry.typ))) {
            return entry.typ;
        }
    }
    throw UsageError("unknown extension type '" + text +
                     "' (known: check or 1, feldinfo or 2, verarbeitung or 7, druck or 8)");
}

// A type outside the table gets the framework's name, so there is a text for it too.
std::string RegistryQuery::typeName(const tag_erweiterung_typ typ) {
    for (const TypeEntry& entry : kTypes) {
        if (entry.typ == typ) {
            return entry.name;
        }
    }
    return getErweiterungsTypName(typ);
}

Veranlagungszeitraum RegistryQuery::periodOfYear(const std::int32_t year) {
    if (year == 0) {
        return VZ_NICHT_GESETZT;
    }
    return Veranlagungszeitraum(0, year, 0, 0, 0, std::to_string(year), 0);
}

// Year 0 is shown as 0 here. The texts are not escaped, so callers do that before printing.
std::string RegistryQuery::describe() const {
    std::string text =
        typeName(typ) + " " + unterfallart.getText() + " " + std::to_string(zeitraum.getJahr());
    if (typ == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
        text += " (Verfahren " + verfahren + ", Datenart " + datenart + ")";
    }
    return text;
}

}  // namespace host
}  // namespace nolt
