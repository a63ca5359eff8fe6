// The remembered verdicts of the scanner: one map per process, filled from the cache file at each
// discovery and written back whole when the scanner has judged something new. A file that cannot
// be read or parsed is ignored (the caller logs it once) and written anew; one that cannot be
// written costs only the memory of the verdicts. Several processes may read and write the file at
// once: it is replaced atomically, and each writer merges what the file holds by then, so that no
// reader sees a part and a verdict of another host is lost at most to a write at the same moment.
#ifndef NOLTPLUGIN_SCANNER_PRUEFURTEILSPEICHER_H
#define NOLTPLUGIN_SCANNER_PRUEFURTEILSPEICHER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <noltplugin/scanner/Pruefurteil.h>
#include <noltplugin/scanner/PruefurteilListe.h>
#include <noltplugin/support/platform/FileStamp.h>

class PruefurteilSpeicher {
  public:
    static PruefurteilSpeicher& prozessweit();

    // Takes the file's verdicts into memory where they are newer than those there. False, with
    // the reason, when the file exists and cannot be used; a missing file (fehlt) is no problem.
    bool lade(const std::string& datei, std::string& problem, bool& fehlt);
    // The verdict remembered for the path while its file has this identity, since the last
    // lade().
    std::optional<Pruefurteil> finde(const std::string& pfad,
                                     const nolt::util::platform::FileStamp& stamp) const;
    void merke(const std::string& pfad, const nolt::util::platform::FileStamp& stamp,
               const Pruefurteil& urteil);
    // Writes the file: its current verdicts merged with those in memory (the newer of a path
    // wins), without those whose file is gone, the newest PruefurteilListe::kHoechstens.
    bool schreibe(const std::string& datei, std::string& problem);

    // Forgets the path's verdict here and in the file; true when there was one.
    bool vergiss(const std::string& datei, const std::string& pfad);
    // Forgets every verdict and removes the file; how many there were.
    std::size_t vergissAlle(const std::string& datei);

  private:
    PruefurteilSpeicher() = default;
    // The file's entries; false when it exists but cannot be used.
    static bool leseDatei(const std::string& datei, std::vector<PruefurteilListe::Eintrag>& liste,
                          std::string& problem, bool* fehlt = nullptr);
    void uebernehme(std::vector<PruefurteilListe::Eintrag>& liste);
    // The verdicts in memory belong to one cache file; another one starts them afresh.
    void fuer(const std::string& datei);

    mutable std::mutex m_sperre;
    std::string m_datei;
    std::map<std::string, PruefurteilListe::Eintrag> m_urteile;
};

#endif
