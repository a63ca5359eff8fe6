#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>

#include <set>

namespace {

bool istBeliebigerZeitraum(const Veranlagungszeitraum& zeitraum) {
    return zeitraum.getArt() == -1 || zeitraum.getArt() == 5;
}

// Whether a covered period p serves the queried period z; p's kind decides what counts.
bool deckt(const Veranlagungszeitraum& p, const Veranlagungszeitraum& z) {
    switch (p.getArt()) {
        case -1:
        case 4:
        case 5:
            return true;
        case 0:
            return p.getJahr() == z.getJahr();
        case 1:
            return p.getJahr() == z.getJahr() && p.getWert1() == z.getWert1() &&
                   p.getWert2() == z.getWert2() && p.getWert3() == z.getWert3();
        case 2:
            return p.getJahr() == z.getJahr() && p.getWert1() == z.getWert1() &&
                   p.getWert3() == z.getWert3();
        case 3:
        case 6:
            return p.getJahr() == z.getJahr() && p.getWert3() == z.getWert3();
        default:
            return false;
    }
}

}  // namespace

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(const tag_erweiterung_typ typ_,
                                                       const std::string& factoryName_)
    : NOlTServiceErweiterung(typ_, factoryName_) {}

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(
    const tag_erweiterung_typ typ_, const std::list<Unterfallart>& unterfallarten,
    const Veranlagungszeitraum& zeitraum, const std::string& factoryName_)
    : NOlTServiceErweiterung(typ_, factoryName_) {
    for (const Unterfallart& unterfallart : unterfallarten) {
        trageEin(unterfallart, std::list<Veranlagungszeitraum>{zeitraum});
    }
}

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(const tag_erweiterung_typ typ_,
                                                       const Abdeckung& eintraege,
                                                       const std::string& factoryName_)
    : NOlTServiceErweiterung(typ_, factoryName_) {
    init(eintraege);
}

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(
    const tag_erweiterung_typ typ_, const Unterfallart& unterfallart,
    const std::list<Veranlagungszeitraum>& zeitraeume, const std::string& factoryName_)
    : NOlTServiceErweiterung(typ_, factoryName_) {
    trageEin(unterfallart, zeitraeume);
}

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(const tag_erweiterung_typ typ_,
                                                       const Unterfallart& unterfallart,
                                                       const Veranlagungszeitraum& zeitraum,
                                                       const std::string& factoryName_)
    : NOlTServiceErweiterung(typ_, factoryName_) {
    trageEin(unterfallart, std::list<Veranlagungszeitraum>{zeitraum});
}

NOlTUaVzServiceErweiterung::NOlTUaVzServiceErweiterung(const NOlTUaVzServiceErweiterung& other)
    : NOlTServiceErweiterung(other), abdeckung(other.abdeckung) {}

NOlTUaVzServiceErweiterung::~NOlTUaVzServiceErweiterung() = default;

const NOlTUaVzServiceErweiterung::Abdeckung&
NOlTUaVzServiceErweiterung::getVeranlagungszeitraumUnterfallartMap() const {
    return abdeckung;
}

void NOlTUaVzServiceErweiterung::addUnterstuetzteUnterfallArt(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) {
    trageEin(unterfallart, std::list<Veranlagungszeitraum>{zeitraum});
}

void NOlTUaVzServiceErweiterung::addUnterstuetzteUnterfallArt(
    const Unterfallart& unterfallart, const std::list<Veranlagungszeitraum>& zeitraeume) {
    trageEin(unterfallart, zeitraeume);
}

void NOlTUaVzServiceErweiterung::init(const Abdeckung& eintraege) {
    for (const auto& eintrag : eintraege) {
        trageEin(eintrag.first, eintrag.second);
    }
}

void NOlTUaVzServiceErweiterung::trageEin(const Unterfallart& unterfallart,
                                          const std::list<Veranlagungszeitraum>& zeitraeume) {
    // emplace keeps an existing entry and its periods.
    abdeckung.emplace(unterfallart, zeitraeume);
}

bool NOlTUaVzServiceErweiterung::istUnterfallartUndVeranlagungszeitraumUnterstuetzt(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    const bool alleUnterfallarten = unterfallart == UFA_NICHT_GESETZT;
    if (alleUnterfallarten && istBeliebigerZeitraum(zeitraum)) {
        return true;
    }
    std::set<Veranlagungszeitraum> zeitraeume;
    if (alleUnterfallarten) {
        for (const auto& eintrag : abdeckung) {
            zeitraeume.insert(eintrag.second.begin(), eintrag.second.end());
        }
    } else {
        const auto found = abdeckung.find(unterfallart);
        if (found != abdeckung.end()) {
            zeitraeume.insert(found->second.begin(), found->second.end());
        }
    }
    if (zeitraeume.empty()) {
        return false;
    }
    if (istBeliebigerZeitraum(zeitraum)) {
        return true;
    }
    for (const Veranlagungszeitraum& p : zeitraeume) {
        if (deckt(p, zeitraum)) {
            return true;
        }
    }
    return false;
}
