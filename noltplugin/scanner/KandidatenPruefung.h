// The check of one discovery's candidates through the scanner process, on the host's side. Made
// by NOlTPluginManager::ladePluginsRekursiv() before its walk and given the candidates in walk
// order after it: takes what the cache remembers of each (path and file identity unchanged),
// starts scanner processes for the others (on a first start one already before the walk, which
// hides its start behind the walk) and, as discovery goes through the candidates, tells for each
// whether its check ended abnormally. Only such a candidate is kept from the in-process check: it
// is logged with one level-3 line at its place in walk order and listed as rejected (crashed,
// exited, hung); every other candidate goes through the in-process check as without the scanner.
//
// Several scanners may run at once, each checking its candidates in order; all verdicts are in
// and every scanner has ended before the first candidate is loaded in the host, so that no scanner
// holds a candidate's file meanwhile. When a scanner crashes, exits or overruns the time limit on a
// candidate (or floods the report channel), a new scanner goes on with the next, and that candidate
// is checked once more alone in a fresh one: only an abnormal end that repeats there counts. A
// scanner that ends before its greeting, or cannot be started at all, is no verdict on a plugin:
// one level-3 line, and the candidates it did not judge are checked in-process only. Everything
// runs on the calling thread; no thread is started. New verdicts are written to the cache when the
// object goes.
#ifndef NOLTPLUGIN_SCANNER_KANDIDATENPRUEFUNG_H
#define NOLTPLUGIN_SCANNER_KANDIDATENPRUEFUNG_H

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <noltplugin/plugin/AbgelehnterKandidat.h>
#include <noltplugin/scanner/PruefEinstellungen.h>
#include <noltplugin/scanner/Pruefurteil.h>
#include <noltplugin/support/ChildProcessLoop.h>
#include <noltplugin/support/platform/ChildProcess.h>
#include <noltplugin/support/platform/FileStamp.h>

class KandidatenPruefung {
  public:
    // Before the walk: takes the settings and the cache's verdicts, and when nothing is known
    // (the first start) starts a scanner at once, which waits for its candidates meanwhile.
    // Neither this nor pruefe() fails for the scanner's sake: whatever goes wrong with it leaves
    // the candidates to the in-process check.
    KandidatenPruefung();
    // After the walk, with the candidates in walk order: what the cache remembers of each (path
    // and file identity unchanged); scanners for the others.
    void pruefe(const std::vector<std::string>& kandidaten);
    // Stops the scanners that still run and remembers the new verdicts.
    ~KandidatenPruefung();
    KandidatenPruefung(const KandidatenPruefung&) = delete;
    KandidatenPruefung& operator=(const KandidatenPruefung&) = delete;

    // Waits for the verdict on the candidate. True when its check ended abnormally: then its
    // line is logged and eintrag is its entry for the list of rejected candidates.
    bool istAbgebrochen(std::size_t index, AbgelehnterKandidat& eintrag);
    // With NOLTPLUGIN_DEBUG_PLUGINS: one line on standard error saying what became of the
    // candidate; abgelehnt is its entry in the rejected list, if it has one.
    void melde(std::size_t index, bool geladen, const AbgelehnterKandidat* abgelehnt) const;

  private:
    enum class Stand {
        // Being checked by a scanner.
        offen,
        // Its verdict was remembered.
        erinnert,
        // Judged by a scanner now.
        geprueft,
        // Not checked by a scanner (off, cannot start, the file is missing).
        ungeprueft
    };
    struct Kandidat {
        std::string pfad;
        std::optional<nolt::util::platform::FileStamp> datei;
        Stand stand = Stand::ungeprueft;
        Pruefurteil urteil;
        // Its first check ended abnormally in a scanner with others; the one alone decides.
        bool wiederholt = false;
        // The verdict is that first one, not confirmed alone (that check could not start): it
        // keeps the candidate from the host now but is not remembered.
        bool vorlaeufig = false;
        std::vector<NoltPruefprozess::Dienstnutzung> dienste;
    };
    // One scanner process and the candidates it checks, in order.
    struct Lauf {
        std::unique_ptr<nolt::util::WatchedChild> kind;
        std::vector<std::size_t> kandidaten;
        bool allein = false;
        std::string marke;
        bool begruesst = false;
        // The place (in kandidaten) of the candidate it is on: the first not answered.
        std::size_t stelle = 0;
        bool begonnen = false;
        std::string stufe;
        std::size_t bytes = 0;
        bool fertig = false;
        // Stopped by the host; what it sends from then on is not read.
        bool gestoppt = false;
        // Its candidates are judged or handed on: it only has to end.
        bool erledigt = false;
    };

    void starte(std::vector<std::size_t> kandidaten, bool allein);
    // One round of every scanner.
    void treibe();
    void verarbeite(Lauf& lauf);
    void zeile(Lauf& lauf, const std::string& text);
    // The candidate the scanner is on ended abnormally (or the scanner cannot start).
    void abbruch(Lauf& lauf, const Pruefurteil& urteil);
    void fehlstart(Lauf& lauf, const std::string& grund);
    void stoppe(Lauf& lauf);
    void urteile(std::size_t index, const Pruefurteil& urteil);

    PruefEinstellungen m_einstellungen;
    std::vector<Kandidat> m_kandidaten;
    std::vector<std::unique_ptr<Lauf>> m_laeufe;
    // The scanner started before the walk, and why it could not be started.
    std::unique_ptr<nolt::util::platform::ChildProcess> m_vorgestartet;
    std::string m_vorstartFehler;
    // Why the cache file could not be used; logged once there are candidates.
    std::string m_speicherProblem;
    bool m_nichtVerfuegbar = false;
    // The cache file could not be used, or there was none (or this user may not read it): it is
    // written anew also when nothing new was judged.
    bool m_neuAnlegen = false;
    bool m_dateiFehlt = false;
    std::size_t m_gestartet = 0;
    // When the scanners were last driven: time the host spends elsewhere does not count against
    // a scanner's limit.
    std::chrono::steady_clock::time_point m_zuletzt;
};

#endif
