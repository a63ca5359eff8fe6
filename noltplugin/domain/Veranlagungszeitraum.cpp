/*
 * Holds the parts of a period and compares two periods part by part. The default constructor
 * delegates to the one that takes all seven values, and the three operators rest on compare(), so
 * they always agree with each other.
 */
#include <noltplugin/domain/Veranlagungszeitraum.h>

#include <utility>

namespace {

// Compares instead of subtracting, since a difference could overflow 32 bits.
int compareNumbers(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

Veranlagungszeitraum::Veranlagungszeitraum() : Veranlagungszeitraum(5, 0, 0, 0, -1, "", 0) {}

Veranlagungszeitraum::Veranlagungszeitraum(std::int32_t art, std::int32_t jahr, std::int32_t wert1,
                                           std::int32_t wert2, std::int32_t wert3, std::string text,
                                           std::int32_t zusatz)
    : m_art(art),
      m_jahr(jahr),
      m_wert1(wert1),
      m_wert2(wert2),
      m_wert3(wert3),
      m_text(std::move(text)),
      m_zusatz(zusatz) {}

Veranlagungszeitraum::~Veranlagungszeitraum() = default;

Veranlagungszeitraum::Veranlagungszeitraum(const Veranlagungszeitraum& other) = default;

Veranlagungszeitraum& Veranlagungszeitraum::operator=(const Veranlagungszeitraum& other) = default;

// Hands out the object itself, so the reference is valid only as long as this period lives.
Veranlagungszeitraum& Veranlagungszeitraum::getZeitraum() { return *this; }

const Veranlagungszeitraum& Veranlagungszeitraum::getZeitraumConst() const { return *this; }

std::int32_t Veranlagungszeitraum::getArt() const { return m_art; }

std::int32_t Veranlagungszeitraum::getWert1() const { return m_wert1; }

std::int32_t Veranlagungszeitraum::getWert2() const { return m_wert2; }

std::int32_t Veranlagungszeitraum::getWert3() const { return m_wert3; }

const std::string& Veranlagungszeitraum::getText() const { return m_text; }

std::int32_t Veranlagungszeitraum::getZusatz() const { return m_zusatz; }

// The first part that differs decides. With jahr 2020 on both sides, wert3 1 and wert1 9 come
// before wert3 2 and wert1 3, because wert3 is looked at before wert1.
int Veranlagungszeitraum::compare(const Veranlagungszeitraum& other) const {
    if (const int byJahr = compareNumbers(m_jahr, other.m_jahr)) {
        return byJahr;
    }
    if (const int byWert3 = compareNumbers(m_wert3, other.m_wert3)) {
        return byWert3;
    }
    if (const int byWert1 = compareNumbers(m_wert1, other.m_wert1)) {
        return byWert1;
    }
    return compareNumbers(m_wert2, other.m_wert2);
}

bool Veranlagungszeitraum::operator<(const Veranlagungszeitraum& other) const {
    return compare(other) < 0;
}

bool Veranlagungszeitraum::operator==(const Veranlagungszeitraum& other) const {
    return compare(other) == 0;
}

bool Veranlagungszeitraum::operator!=(const Veranlagungszeitraum& other) const {
    return compare(other) != 0;
}

// Built from literals only, so it depends on no other module's constants while the library loads.
const Veranlagungszeitraum VZ_NICHT_GESETZT;
