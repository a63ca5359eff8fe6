// Key of the extension registry: extension type, case type and period. Keys are ordered by type,
// then by the period's year, then by case type; no other component of the period counts, so keys
// that differ only there are the same key. The registry files service extensions under these keys
// and lists them in the order ErweiterungsSchluessel::Ordnung; the host tool lists them so too.
#ifndef NOLTPLUGIN_REGISTRY_ERWEITERUNGSSCHLUESSEL_H
#define NOLTPLUGIN_REGISTRY_ERWEITERUNGSSCHLUESSEL_H

#include <cstdint>
#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/UnterfallartOrdnung.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOLTPLUGIN_EXPORT ErweiterungsSchluessel {
  public:
    // The order of containers of keys: type, then year, then case type by UnterfallartOrdnung.
    // It is transitive where the keys' own less-than is not (their case types compare by
    // Unterfallart's less-than), and two keys are equal in it exactly when they are equal keys.
    struct Ordnung {
        static int vergleiche(const std::int32_t typA, const std::int32_t jahrA,
                              const Unterfallart& a, const std::int32_t typB,
                              const std::int32_t jahrB, const Unterfallart& b) {
            if (typA != typB) {
                return typA < typB ? -1 : 1;
            }
            if (jahrA != jahrB) {
                return jahrA < jahrB ? -1 : 1;
            }
            return UnterfallartOrdnung::vergleiche(a, b);
        }
        static int vergleiche(const ErweiterungsSchluessel& a, const ErweiterungsSchluessel& b) {
            return vergleiche(a.typ, a.veranlagungszeitraum.getJahr(), a.unterfallart, b.typ,
                              b.veranlagungszeitraum.getJahr(), b.unterfallart);
        }
        bool operator()(const ErweiterungsSchluessel& a, const ErweiterungsSchluessel& b) const {
            return vergleiche(a, b) < 0;
        }
    };

    ErweiterungsSchluessel(const tag_erweiterung_typ& typ, const Unterfallart& unterfallart,
                           const Veranlagungszeitraum& veranlagungszeitraum);
    ErweiterungsSchluessel(const ErweiterungsSchluessel& other);
    ErweiterungsSchluessel& operator=(const ErweiterungsSchluessel& other);
    virtual ~ErweiterungsSchluessel();

    tag_erweiterung_typ getTyp() const { return typ; }
    const Unterfallart& getUnterfallart() const { return unterfallart; }
    const Veranlagungszeitraum& getVeranlagungszeitraum() const { return veranlagungszeitraum; }

    // -1, 0 or 1 against the parts of another key, in key order. Allocates nothing.
    int compare(const tag_erweiterung_typ andererTyp, const std::int32_t andererJahr,
                const Unterfallart& andereUnterfallart) const {
        const std::int32_t eigenerTyp = typ;
        const std::int32_t fremderTyp = andererTyp;
        if (eigenerTyp != fremderTyp) {
            return eigenerTyp < fremderTyp ? -1 : 1;
        }
        const std::int32_t eigenesJahr = veranlagungszeitraum.getJahr();
        if (eigenesJahr != andererJahr) {
            return eigenesJahr < andererJahr ? -1 : 1;
        }
        return unterfallart.compare(andereUnterfallart);
    }
    // The keys' own order, pairwise only: see Ordnung.
    bool operator<(const ErweiterungsSchluessel& other) const;
    // Neither key is less than the other.
    bool operator==(const ErweiterungsSchluessel& other) const;
    bool operator!=(const ErweiterungsSchluessel& other) const;

    // Printed type name, "/", case-type text, "/", period text.
    std::string toString() const;

  private:
    tag_erweiterung_typ typ;
    Unterfallart unterfallart;
    Veranlagungszeitraum veranlagungszeitraum;
};

#endif
