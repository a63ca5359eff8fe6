/*
 * Copies the five parts of a key and compares keys part by part, stopping at the first that
 * differs. Equality and inequality are derived from the less-than operator, so a change to the
 * order also changes which keys count as equal.
 */
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>

#include <cstdint>

Verarbeitungsinformationsschluessel::Verarbeitungsinformationsschluessel(
    const tag_erweiterung_typ& typ_, const std::string& verfahren_, const std::string& datenart_,
    const Unterfallart& unterfallart_, const Veranlagungszeitraum& veranlagungszeitraum_)
    : typ(typ_),
      verfahren(verfahren_),
      datenart(datenart_),
      unterfallart(unterfallart_),
      veranlagungszeitraum(veranlagungszeitraum_) {}

// The period is compared in full here, not just by year: jahr 0 with wert1 1 counts as set.
bool Verarbeitungsinformationsschluessel::istUnabhaengig() const {
    return unterfallart == UFA_NICHT_GESETZT && veranlagungszeitraum == VZ_NICHT_GESETZT;
}

bool Verarbeitungsinformationsschluessel::operator<(
    const Verarbeitungsinformationsschluessel& other) const {
    const std::int32_t eigenerTyp = typ;
    const std::int32_t fremderTyp = other.typ;
    if (eigenerTyp != fremderTyp) {
        return eigenerTyp < fremderTyp;
    }
    // std::string compares as unsigned bytes, a proper prefix first.
    const int verfahrenVergleich = verfahren.compare(other.verfahren);
    if (verfahrenVergleich != 0) {
        return verfahrenVergleich < 0;
    }
    // Case matters here, unlike in the texts of case types: "AB" comes before "ab".
    const int datenartVergleich = datenart.compare(other.datenart);
    if (datenartVergleich != 0) {
        return datenartVergleich < 0;
    }
    const int unterfallartVergleich = unterfallart.compare(other.unterfallart);
    if (unterfallartVergleich != 0) {
        return unterfallartVergleich < 0;
    }
    // Keys that agree up to here and share the year are equal, even if wert1, wert2 or wert3
    // differ.
    return veranlagungszeitraum.getJahr() < other.veranlagungszeitraum.getJahr();
}

bool Verarbeitungsinformationsschluessel::operator==(
    const Verarbeitungsinformationsschluessel& other) const {
    return !(*this < other) && !(other < *this);
}

bool Verarbeitungsinformationsschluessel::operator!=(
    const Verarbeitungsinformationsschluessel& other) const {
    return !(*this == other);
}
