#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include <noltplugin/domain/UnterfallartOrdnung.h>

// The coverage map is ordered by Unterfallart's less-than, which plugins compile against but which
// is not transitive once numbered and named case types meet (see UnterfallartOrdnung). So the map
// is never searched by that order alone: a case type is found by equality, and every new entry is
// placed with a hint where each kind of case type stays sorted in its own order and every entry
// is less than the next, which is all the map checks of a hint.

namespace {

using Abdeckung = NOlTUaVzServiceErweiterung::Abdeckung;

bool gleicheArt(const Unterfallart& a, const Unterfallart& b) {
    return a.hatNummer() == b.hatNummer();
}

// The entry of the case type equal to u, or end(). The tree search is right whenever it hits;
// after a miss only a walk is sure.
Abdeckung::const_iterator findeGleiche(const Abdeckung& abdeckung, const Unterfallart& u) {
    const auto kandidat = abdeckung.find(u);
    if (kandidat != abdeckung.end() && kandidat->first == u) {
        return kandidat;
    }
    return std::find_if(abdeckung.begin(), abdeckung.end(),
                        [&u](const Abdeckung::value_type& eintrag) { return eintrag.first == u; });
}

// Where u, which the map does not hold, goes: after the last smaller entry of its kind, before the
// next larger one, and between these before the first entry of the other kind that u is less than.
// Its neighbours are then less and greater than u, so the map takes the hint as it is.
Abdeckung::const_iterator einfuegeStelle(const Abdeckung& abdeckung, const Unterfallart& u) {
    auto von = abdeckung.begin();
    auto bis = abdeckung.end();
    for (auto it = abdeckung.begin(); it != abdeckung.end(); ++it) {
        if (gleicheArt(it->first, u)) {
            if (u < it->first) {
                bis = it;
                break;
            }
            von = std::next(it);
        }
    }
    while (von != bis && !(u < von->first)) {
        ++von;
    }
    return von;
}

// Entries given in order, the first of equal case types counting, into an empty map at once:
// sorted by UnterfallartOrdnung, numbered ones are merged into the names as einfuegeStelle would
// place them, so the whole takes n log n steps instead of a walk for each entry.
Abdeckung ausEintraegen(
    const std::vector<std::pair<const Unterfallart*, const std::list<Veranlagungszeitraum>*>>&
        eintraege) {
    std::vector<std::size_t> folge(eintraege.size());
    for (std::size_t i = 0; i < folge.size(); ++i) {
        folge[i] = i;
    }
    const auto vor = [&eintraege](const std::size_t a, const std::size_t b) {
        return UnterfallartOrdnung::vergleiche(*eintraege[a].first, *eintraege[b].first) < 0;
    };
    std::stable_sort(folge.begin(), folge.end(), vor);
    folge.erase(
        std::unique(folge.begin(), folge.end(),
                    [&vor](const std::size_t a, const std::size_t b) { return !vor(a, b); }),
        folge.end());
    const auto namen = std::find_if(folge.begin(), folge.end(), [&eintraege](const std::size_t i) {
        return !eintraege[i].first->hatNummer();
    });
    Abdeckung abdeckung;
    const auto anhaengen = [&abdeckung, &eintraege](const std::size_t i) {
        abdeckung.emplace_hint(abdeckung.end(), *eintraege[i].first, *eintraege[i].second);
    };
    auto naechsterName = namen;
    for (auto nummer = folge.begin(); nummer != namen; ++nummer) {
        const Unterfallart& u = *eintraege[*nummer].first;
        const auto stelle = std::partition_point(
            naechsterName, folge.end(),
            [&eintraege, &u](const std::size_t i) { return *eintraege[i].first < u; });
        std::for_each(naechsterName, stelle, anhaengen);
        naechsterName = stelle;
        anhaengen(*nummer);
    }
    std::for_each(naechsterName, folge.end(), anhaengen);
    return abdeckung;
}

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
    const std::list<Veranlagungszeitraum> zeitraeume{zeitraum};
    std::vector<std::pair<const Unterfallart*, const std::list<Veranlagungszeitraum>*>> eintraege;
    eintraege.reserve(unterfallarten.size());
    for (const Unterfallart& unterfallart : unterfallarten) {
        eintraege.emplace_back(&unterfallart, &zeitraeume);
    }
    abdeckung = ausEintraegen(eintraege);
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
    if (!abdeckung.empty()) {
        for (const auto& eintrag : eintraege) {
            trageEin(eintrag.first, eintrag.second);
        }
        return;
    }
    std::vector<std::pair<const Unterfallart*, const std::list<Veranlagungszeitraum>*>> folge;
    folge.reserve(eintraege.size());
    for (const auto& eintrag : eintraege) {
        folge.emplace_back(&eintrag.first, &eintrag.second);
    }
    abdeckung = ausEintraegen(folge);
}

void NOlTUaVzServiceErweiterung::trageEin(const Unterfallart& unterfallart,
                                          const std::list<Veranlagungszeitraum>& zeitraeume) {
    if (findeGleiche(abdeckung, unterfallart) != abdeckung.end()) {
        return;
    }
    abdeckung.emplace_hint(einfuegeStelle(abdeckung, unterfallart), unterfallart, zeitraeume);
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
        const auto found = findeGleiche(abdeckung, unterfallart);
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
