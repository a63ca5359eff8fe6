/*
 * Holds the verdicts in a map by path and merges it with the cache file, whose text
 * PruefurteilListe reads and writes. The methods that take a file name first read it into a local
 * list without the lock, then take m_sperre, call fuer to bind the map to that file and only then
 * merge or erase. That order matters, since fuer may empty the map. merke changes memory alone;
 * its verdict reaches the file with the next schreibe.
 */
#include <noltplugin/scanner/PruefurteilSpeicher.h>

#include <chrono>
#include <utility>
#include <vector>

#include <noltplugin/scanner/PruefKanal.h>
#include <noltplugin/support/platform/AtomicFile.h>

namespace {

// A cache file larger than this is not read: a file of 10,000 long paths stays far below.
constexpr std::size_t kGroessteDatei = 64u << 20;

// Uses the system clock because the times are stored in the file and compared with those of other
// processes, which a steady clock would not allow.
std::int64_t jetzt() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PruefurteilSpeicher& PruefurteilSpeicher::prozessweit() {
    static PruefurteilSpeicher speicher;
    return speicher;
}

// Touches no member, so it needs no lock. On false the list is empty; an empty file name counts as
// a missing file and gives true.
bool PruefurteilSpeicher::leseDatei(const std::string& datei,
                                    std::vector<PruefurteilListe::Eintrag>& liste,
                                    std::string& problem, bool* const fehlt) {
    liste.clear();
    if (fehlt != nullptr) {
        *fehlt = true;
    }
    if (datei.empty()) {
        return true;
    }
    std::string text;
    std::string fehler;
    const nolt::util::platform::FileRead gelesen =
        nolt::util::platform::readWholeFile(datei, kGroessteDatei, text, fehler);
    // Set for each outcome but ok, so also for forbidden and failed. A file that was read but did
    // not parse gives false with fehlt unset.
    if (fehlt != nullptr) {
        *fehlt = gelesen != nolt::util::platform::FileRead::ok;
    }
    switch (gelesen) {
        case nolt::util::platform::FileRead::missing:
        case nolt::util::platform::FileRead::forbidden:
            // Missing is the first start; another user's cache costs only memory, as one that
            // cannot be written does.
            return true;
        case nolt::util::platform::FileRead::failed:
            problem = "nicht lesbar: " + fehler;
            return false;
        case nolt::util::platform::FileRead::ok:
            break;
    }
    if (!PruefurteilListe::lies(text, PruefKanal::frameworkVersion(), PruefKanal::wortbreite(),
                                liste, fehler)) {
        problem = fehler;
        return false;
    }
    return true;
}

// The caller holds m_sperre. At equal times the entry in memory stays. The entries taken over are
// moved out of liste, so the caller must not use their contents afterwards.
void PruefurteilSpeicher::uebernehme(std::vector<PruefurteilListe::Eintrag>& liste) {
    for (PruefurteilListe::Eintrag& eintrag : liste) {
        const auto vorhanden = m_urteile.find(eintrag.pfad);
        if (vorhanden == m_urteile.end() || vorhanden->second.zeit < eintrag.zeit) {
            std::string pfad = eintrag.pfad;
            m_urteile[std::move(pfad)] = std::move(eintrag);
        }
    }
}

// The caller holds m_sperre.
void PruefurteilSpeicher::fuer(const std::string& datei) {
    if (datei != m_datei) {
        m_urteile.clear();
        m_datei = datei;
    }
}

// After a failed read the list is empty, so verdicts already held for the same file stay usable.
bool PruefurteilSpeicher::lade(const std::string& datei, std::string& problem, bool& fehlt) {
    std::vector<PruefurteilListe::Eintrag> liste;
    const bool ok = leseDatei(datei, liste, problem, &fehlt);
    const std::lock_guard<std::mutex> sperre(m_sperre);
    fuer(datei);
    uebernehme(liste);
    return ok;
}

// A changed stamp only hides the entry; it stays in the map until merke replaces it. The verdict
// is returned as a copy, which outlives the lock.
std::optional<Pruefurteil> PruefurteilSpeicher::finde(
    const std::string& pfad, const nolt::util::platform::FileStamp& stamp) const {
    const std::lock_guard<std::mutex> sperre(m_sperre);
    const auto gefunden = m_urteile.find(pfad);
    if (gefunden == m_urteile.end() || gefunden->second.datei != stamp) {
        return std::nullopt;
    }
    return gefunden->second.urteil;
}

void PruefurteilSpeicher::merke(const std::string& pfad,
                                const nolt::util::platform::FileStamp& stamp,
                                const Pruefurteil& urteil) {
    PruefurteilListe::Eintrag eintrag;
    eintrag.pfad = pfad;
    eintrag.datei = stamp;
    eintrag.zeit = jetzt();
    eintrag.urteil = urteil;
    const std::lock_guard<std::mutex> sperre(m_sperre);
    const auto vorhanden = m_urteile.find(pfad);
    // Also covers a clock that was set back: with 100 remembered, a reading of 100 or of 90 both
    // become 101. Otherwise uebernehme could prefer the older verdict from the file.
    if (vorhanden != m_urteile.end() && vorhanden->second.zeit >= eintrag.zeit) {
        // Newer than what this process or another host wrote in the same second.
        eintrag.zeit = vorhanden->second.zeit + 1;
    }
    m_urteile[pfad] = std::move(eintrag);
}

bool PruefurteilSpeicher::schreibe(const std::string& datei, std::string& problem) {
    if (datei.empty()) {
        return false;
    }
    std::vector<PruefurteilListe::Eintrag> liste;
    std::string ignoriert;
    // What another host wrote meanwhile is kept; an unusable file is replaced.
    leseDatei(datei, liste, ignoriert);
    std::vector<PruefurteilListe::Eintrag> alle;
    {
        const std::lock_guard<std::mutex> sperre(m_sperre);
        fuer(datei);
        uebernehme(liste);
        // Entries are copied, so the map keeps those that are left out here or dropped by
        // begrenze.
        for (const auto& [pfad, eintrag] : m_urteile) {
            // Another host's candidates too: looked at without opening them.
            if (nolt::util::platform::fileExists(pfad)) {
                alle.push_back(eintrag);
            }
        }
    }
    PruefurteilListe::begrenze(alle);
    return nolt::util::platform::replaceWholeFile(
        datei,
        PruefurteilListe::schreibe(PruefKanal::frameworkVersion(), PruefKanal::wortbreite(), alle),
        problem);
}

bool PruefurteilSpeicher::vergiss(const std::string& datei, const std::string& pfad) {
    std::vector<PruefurteilListe::Eintrag> liste;
    std::string problem;
    const bool lesbar = leseDatei(datei, liste, problem);
    bool vergessen = false;
    {
        const std::lock_guard<std::mutex> sperre(m_sperre);
        fuer(datei);
        vergessen = m_urteile.erase(pfad) > 0;
    }
    std::vector<PruefurteilListe::Eintrag> rest;
    for (PruefurteilListe::Eintrag& eintrag : liste) {
        if (eintrag.pfad == pfad) {
            vergessen = true;
        } else {
            rest.push_back(std::move(eintrag));
        }
    }
    // Entries moved into rest still count in liste, so the sizes differ only if the path was in
    // the file. Without a hit, or when the file could not be used, it is left as it is.
    if (!datei.empty() && lesbar && rest.size() != liste.size()) {
        std::string fehler;
        nolt::util::platform::replaceWholeFile(
            datei,
            PruefurteilListe::schreibe(PruefKanal::frameworkVersion(), PruefKanal::wortbreite(),
                                       rest),
            fehler);
    }
    return vergessen;
}

// Merging before counting makes a path known in both places count once: a and b in memory with b
// and c in the file give 3.
std::size_t PruefurteilSpeicher::vergissAlle(const std::string& datei) {
    std::vector<PruefurteilListe::Eintrag> liste;
    std::string problem;
    leseDatei(datei, liste, problem);
    std::size_t anzahl = 0;
    {
        const std::lock_guard<std::mutex> sperre(m_sperre);
        fuer(datei);
        uebernehme(liste);
        anzahl = m_urteile.size();
        m_urteile.clear();
    }
    if (!datei.empty()) {
        nolt::util::platform::removeFile(datei);
    }
    return anzahl;
}
