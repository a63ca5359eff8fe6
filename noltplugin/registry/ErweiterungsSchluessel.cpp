/*
 * Builds a registry key from its three parts and derives the operators and the printed form from
 * them. The operators all go through compare(), so less-than and equality cannot disagree.
 */
#include <noltplugin/registry/ErweiterungsSchluessel.h>

ErweiterungsSchluessel::ErweiterungsSchluessel(const tag_erweiterung_typ& typ_,
                                               const Unterfallart& unterfallart_,
                                               const Veranlagungszeitraum& veranlagungszeitraum_)
    : typ(typ_), unterfallart(unterfallart_), veranlagungszeitraum(veranlagungszeitraum_) {}

ErweiterungsSchluessel::ErweiterungsSchluessel(const ErweiterungsSchluessel& other) = default;

ErweiterungsSchluessel& ErweiterungsSchluessel::operator=(const ErweiterungsSchluessel& other) =
    default;

ErweiterungsSchluessel::~ErweiterungsSchluessel() = default;

bool ErweiterungsSchluessel::operator<(const ErweiterungsSchluessel& other) const {
    // With the same type, a key for 2020 is less than one for 2021 whatever their case types:
    // compare() returns -1 at the year.
    return compare(other.typ, other.veranlagungszeitraum.getJahr(), other.unterfallart) < 0;
}

bool ErweiterungsSchluessel::operator==(const ErweiterungsSchluessel& other) const {
    return compare(other.typ, other.veranlagungszeitraum.getJahr(), other.unterfallart) == 0;
}

bool ErweiterungsSchluessel::operator!=(const ErweiterungsSchluessel& other) const {
    return !(*this == other);
}

// Uses the period's own text, not the year that compare() looks at.
std::string ErweiterungsSchluessel::toString() const {
    return std::string(getErweiterungsTypName(typ)) + "/" + unterfallart.getText() + "/" +
           veranlagungszeitraum.getText();
}
