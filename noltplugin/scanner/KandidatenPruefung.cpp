/*
 * Has plugin candidates checked in separate scanner processes before the host loads them, so that
 * a crash, exit or hang ends a scanner and not the host. pruefe() takes over remembered verdicts
 * and splits the open candidates among scanners; treibe() runs them in rounds, in which
 * verarbeite() and zeile() turn their messages, end or delay into verdicts. The first
 * istAbgebrochen() call drives these rounds to the end, and the destructor stores the results.
 * When no scanner can be used, fehlstart() leaves the candidates unchecked instead of rejecting
 * them, except those already seen failing.
 */
#include <noltplugin/scanner/KandidatenPruefung.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <utility>

#include <noltplugin/scanner/PruefKanal.h>
#include <noltplugin/scanner/PruefurteilSpeicher.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TerminalText.h>
#include <noltplugin/support/platform/ChildProcess.h>

namespace {

using Uhr = nolt::util::WatchedChild::Clock;

// What one candidate's check may send on the report channel; more is a failure of that
// candidate.
constexpr std::size_t kKanalGrenze = 1u << 20;
// How long a scanner may take to greet, at least: starting a process can be slow.
constexpr std::chrono::milliseconds kGrussFrist{15000};
// How long the scanners that are done may take to end before they are stopped.
constexpr std::chrono::milliseconds kAbschiedFrist{2000};
// Candidates per scanner at the start, at least, and scanners at the start, at most: each
// scanner costs a process start, several check a long list sooner.
constexpr std::size_t kKandidatenJeLauf = 8;
constexpr std::size_t kLaeufeZuBeginn = 4;

constexpr char kNichtGeladen[] = "NOlTPluginManager: Plugin nicht geladen, seine Pruefung ";

// Makes the marker that PruefKanal::lies() gets with each line, to tell a scanner's messages from
// what plugin code writes to the same channel. Four random draws give eight hex digits each,
// highest digit first (0x1A2B3C4D becomes "1a2b3c4d"), followed by a counter and the clock. If a
// draw throws, the digits made so far are kept.
std::string neueMarke() {
    static std::atomic<unsigned> zaehler{0};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string marke;
    try {
        std::random_device zufall;
        for (int i = 0; i < 4; ++i) {
            const unsigned wert = zufall();
            for (int shift = 28; shift >= 0; shift -= 4) {
                marke += kHex[(wert >> shift) & 0xFU];
            }
        }
    } catch (...) {
        // Without a source of chance the marker still differs from run to run.
    }
    return marke + "-" + std::to_string(++zaehler) + "-" +
           std::to_string(Uhr::now().time_since_epoch().count());
}

// The limit goes into code in milliseconds, because pruefe() later compares it with the limit then
// in force to decide whether a remembered hang still counts.
Pruefurteil haengt(const std::chrono::milliseconds limit, std::string beschreibung) {
    Pruefurteil urteil;
    urteil.art = Pruefurteil::Art::haengt;
    urteil.code = limit.count();
    urteil.beschreibung = std::move(beschreibung);
    return urteil;
}

// An end that is no crash counts as beendet whatever its exit code: this is asked only for a
// scanner that ended before its run was done.
Pruefurteil ausEnde(const nolt::util::platform::ChildEnd& ende) {
    Pruefurteil urteil;
    urteil.art = ende.how == nolt::util::platform::ChildEnd::How::crashed
                     ? Pruefurteil::Art::absturz
                     : Pruefurteil::Art::beendet;
    urteil.code = ende.code;
    urteil.beschreibung = ende.description;
    return urteil;
}

// What an abnormal end of each kind is called: the rejection's kind, the framework's words for it
// and the debug line's.
struct Endung {
    Pruefurteil::Art art;
    nolt_ablehnung_t ablehnung;
    // Stands between kNichtGeladen and the candidate's path in the log line and in the rejection's
    // message, so it has to continue that sentence and end with a colon and a space.
    const char* wie;
    const char* englisch;
};
// The row for haengt has to stay at index 2, where endung() looks when no row matches.
constexpr Endung kEndungen[] = {
    {Pruefurteil::Art::absturz, NOLT_ABLEHNUNG_ABSTURZ,
     "im Pruefprozess ist abgestuerzt: ", "crashed"},
    {Pruefurteil::Art::beendet, NOLT_ABLEHNUNG_BEENDET, "hat den Pruefprozess beendet: ", "exited"},
    {Pruefurteil::Art::haengt, NOLT_ABLEHNUNG_HAENGT,
     "im Pruefprozess kam nicht zum Ende: ", "hung"}};

// Callers ask only for a verdict whose abgebrochen() is true, so a passed check does not end up
// with the fallback row.
const Endung& endung(const Pruefurteil::Art art) {
    for (const Endung& e : kEndungen) {
        if (e.art == art) {
            return e;
        }
    }
    return kEndungen[2];
}

}  // namespace

KandidatenPruefung::KandidatenPruefung() : m_zuletzt(Uhr::now()) {
    try {
        m_einstellungen = PruefEinstellungen::jetzt();
        if (!m_einstellungen.aktiv) {
            return;
        }
        bool kalt = !m_einstellungen.merken;
        if (m_einstellungen.merken) {
            if (!PruefurteilSpeicher::prozessweit().lade(m_einstellungen.urteilsdatei,
                                                         m_speicherProblem, m_dateiFehlt)) {
                // Makes the destructor write the file even when no candidate was checked, so that
                // an unusable one is replaced.
                m_neuAnlegen = true;
            }
            kalt = m_dateiFehlt;
        }
        // Nothing is remembered (or nothing is to be): a scanner starts now, and is ready when
        // the walk has found the candidates. A cache file is written after such a start also when
        // it found none, so that the next one with none starts no scanner.
        if (kalt) {
            m_vorgestartet = nolt::util::platform::ChildProcess::start(m_einstellungen.programm, {},
                                                                       m_vorstartFehler);
        }
    } catch (...) {
        // A failure here switches the scanner off and lets discovery go on; pruefe() then only
        // takes over the paths.
        m_einstellungen.aktiv = false;
    }
}

// Gives each path the same index in m_kandidaten as in the caller's list; istAbgebrochen() and
// melde() rely on that. The paths are filled in before the check for an inactive scanner, since
// istAbgebrochen() throws for an index that has no entry.
void KandidatenPruefung::pruefe(const std::vector<std::string>& kandidaten) {
    try {
        m_kandidaten.resize(kandidaten.size());
        for (std::size_t i = 0; i < kandidaten.size(); ++i) {
            m_kandidaten[i].pfad = kandidaten[i];
        }
        if (!m_einstellungen.aktiv || kandidaten.empty()) {
            m_vorgestartet.reset();
            return;
        }
        for (const std::string& warnung : m_einstellungen.warnungen) {
            nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "NOlTPluginManager: ", warnung);
        }
        if (!m_speicherProblem.empty()) {
            nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG,
                                        "NOlTPluginManager: Gespeicherte Pruefergebnisse in ",
                                        m_einstellungen.urteilsdatei, " nicht verwendbar (",
                                        m_speicherProblem, "), sie werden neu angelegt");
        }
        PruefurteilSpeicher& speicher = PruefurteilSpeicher::prozessweit();
        std::vector<std::size_t> offen;
        for (std::size_t i = 0; i < m_kandidaten.size(); ++i) {
            Kandidat& k = m_kandidaten[i];
            nolt::util::platform::FileStamp stamp;
            // A file without a stamp is neither looked up nor sent to a scanner. Its datei stays
            // empty, which melde() reports as "file not found".
            if (!nolt::util::platform::fileStamp(k.pfad, stamp)) {
                continue;
            }
            // Taken before the check and stored with the verdict by the destructor, so a file
            // replaced in the meantime is not recorded under its new stamp.
            k.datei = stamp;
            if (m_einstellungen.merken) {
                const std::optional<Pruefurteil> bekannt = speicher.finde(k.pfad, stamp);
                // A hang judged with a shorter limit than this one is checked again, and so is
                // a passed check when the services are to be used too.
                const bool nochmal =
                    bekannt && ((bekannt->art == Pruefurteil::Art::haengt &&
                                 bekannt->code < m_einstellungen.zeitlimit.count()) ||
                                (!bekannt->abgebrochen() && m_einstellungen.dienste));
                // A hang remembered with code 5000 is checked again under a limit of 10000 ms and
                // stands under one of 3000 ms. A remembered crash or exit stands whatever the
                // limit.
                if (bekannt && !nochmal) {
                    k.stand = Stand::erinnert;
                    k.urteil = *bekannt;
                    continue;
                }
            }
            k.stand = Stand::offen;
            offen.push_back(i);
        }
        // Rounds up to one scanner per eight open candidates, capped at four: 20 open ones give
        // (20 + 7) / 8 = 3 scanners with the positions 0-5, 6-12 and 13-19, and 100 give four with
        // 25 each. With none open, laeufe is 0 and the loop with its division does not run.
        const std::size_t laeufe =
            std::min(kLaeufeZuBeginn, (offen.size() + kKandidatenJeLauf - 1) / kKandidatenJeLauf);
        for (std::size_t lauf = 0; lauf < laeufe; ++lauf) {
            const std::size_t von = offen.size() * lauf / laeufe;
            const std::size_t bis = offen.size() * (lauf + 1) / laeufe;
            starte(std::vector<std::size_t>(offen.begin() + static_cast<std::ptrdiff_t>(von),
                                            offen.begin() + static_cast<std::ptrdiff_t>(bis)),
                   false);
        }
        // Every candidate was known after all.
        m_vorgestartet.reset();
    } catch (...) {
        // No round has run yet, so no open candidate has a failure to its name and each can simply
        // become unchecked.
        for (Kandidat& k : m_kandidaten) {
            if (k.stand == Stand::offen) {
                k.stand = Stand::ungeprueft;
            }
        }
        m_laeufe.clear();
        m_vorgestartet.reset();
    }
}

// The order matters: scanners still at work are stopped first, then get up to kAbschiedFrist to
// end, and only then are verdicts stored, the file written and the reports handed over. Candidates
// still open at that point are reported as unchecked and not stored.
KandidatenPruefung::~KandidatenPruefung() {
    try {
        // Candidates nobody waits for any more are not judged.
        for (const std::unique_ptr<Lauf>& lauf : m_laeufe) {
            if (!lauf->erledigt) {
                stoppe(*lauf);
                lauf->erledigt = true;
            }
        }
        const Uhr::time_point bis = Uhr::now() + kAbschiedFrist;
        while (!m_laeufe.empty() && Uhr::now() < bis) {
            treibe();
        }
        std::size_t geprueft = 0;
        std::size_t erinnert = 0;
        PruefurteilSpeicher& speicher = PruefurteilSpeicher::prozessweit();
        for (const Kandidat& k : m_kandidaten) {
            // A provisional verdict comes from a failure whose repetition never took place. It
            // holds for this discovery but is not remembered, so the next one checks the candidate
            // again.
            if (k.stand == Stand::geprueft && !k.vorlaeufig && k.datei && m_einstellungen.merken) {
                speicher.merke(k.pfad, *k.datei, k.urteil);
            }
            geprueft += k.stand == Stand::geprueft ? 1 : 0;
            erinnert += k.stand == Stand::erinnert ? 1 : 0;
        }
        if ((geprueft > 0 || m_neuAnlegen || m_dateiFehlt) && m_einstellungen.merken &&
            m_einstellungen.aktiv) {
            std::string problem;
            if (!speicher.schreibe(m_einstellungen.urteilsdatei, problem)) {
                nolt::util::logLineNoexcept(
                    NOLT_LOG_TRACE, "NOlTPluginManager: Pruefergebnisse nur im Speicher, ",
                    m_einstellungen.urteilsdatei, " nicht geschrieben: ", problem);
            }
        }
        std::vector<NoltPruefprozess::Bericht> berichte;
        for (const Kandidat& k : m_kandidaten) {
            NoltPruefprozess::Bericht bericht;
            bericht.pfad = k.pfad;
            bericht.stand = k.stand == Stand::geprueft ? NoltPruefprozess::Bericht::Stand::geprueft
                            : k.stand == Stand::erinnert
                                ? NoltPruefprozess::Bericht::Stand::erinnert
                                : NoltPruefprozess::Bericht::Stand::ungeprueft;
            if (bericht.stand != NoltPruefprozess::Bericht::Stand::ungeprueft) {
                bericht.urteil = k.urteil;
            }
            bericht.dienste = k.dienste;
            berichte.push_back(std::move(bericht));
        }
        PruefEinstellungen::merkeBerichte(std::move(berichte));
        if (m_gestartet > 0 || erinnert > 0) {
            nolt::util::logLineNoexcept(NOLT_LOG_TRACE,
                                        "NOlTPluginManager: Pruefprozess: ", geprueft,
                                        " Kandidaten geprueft, ", erinnert, " erinnert, ",
                                        m_gestartet, " Pruefprozesse gestartet");
        }
    } catch (...) {
        // The verdicts are lost; the scanners go below.
    }
    // Outside the try block, so that the runs are given up here also when storing the verdicts
    // failed.
    m_laeufe.clear();
}

// Starts one scanner for the given indices into m_kandidaten; an empty list is no error and starts
// nothing. Once a scanner has proved unusable, no process is started any more and the run goes
// straight to fehlstart(), which settles its candidates.
void KandidatenPruefung::starte(std::vector<std::size_t> kandidaten, const bool allein) {
    if (kandidaten.empty()) {
        return;
    }
    auto lauf = std::make_unique<Lauf>();
    lauf->kandidaten = std::move(kandidaten);
    lauf->allein = allein;
    if (!m_nichtVerfuegbar) {
        // The process started by the constructor goes to the first run that comes here. If that
        // early start failed, its error is used at once and no second start is tried.
        std::string fehler = m_vorstartFehler;
        std::unique_ptr<nolt::util::platform::ChildProcess> prozess = std::move(m_vorgestartet);
        if (prozess == nullptr && fehler.empty()) {
            prozess =
                nolt::util::platform::ChildProcess::start(m_einstellungen.programm, {}, fehler);
        }
        if (prozess == nullptr) {
            fehlstart(*lauf, fehler);
            return;
        }
        lauf->marke = neueMarke();
        lauf->kind =
            std::make_unique<nolt::util::WatchedChild>(std::move(prozess), kKanalGrenze + 1);
        PruefKanal::Anfrage anfrage;
        anfrage.marke = lauf->marke;
        anfrage.dienste = m_einstellungen.dienste;
        // The scanner refers to candidates by their place in this list, not by their index in
        // m_kandidaten. A run holding the indices 6 to 12 gets messages numbered 0 to 6, which
        // zeile() maps back through lauf.kandidaten.
        for (const std::size_t index : lauf->kandidaten) {
            anfrage.kandidaten.push_back(m_kandidaten[index].pfad);
        }
        lauf->kind->send(PruefKanal::schreibeAnfrage(anfrage), true);
        // With a time limit of 5000 ms the greeting may take 15000 ms, with one of 60000 ms the
        // full 60000. The greeting then replaces this deadline by the plain limit.
        lauf->kind->deadline = Uhr::now() + std::max(kGrussFrist, m_einstellungen.zeitlimit);
        ++m_gestartet;
        nolt::util::logLineNoexcept(NOLT_LOG_TRACE, "NOlTPluginManager: Pruefprozess ",
                                    m_einstellungen.programm, " prueft ", lauf->kandidaten.size(),
                                    allein ? " Kandidaten allein" : " Kandidaten");
        m_laeufe.push_back(std::move(lauf));
        return;
    }
    fehlstart(*lauf, std::string());
}

void KandidatenPruefung::treibe() {
    // The time the host spent elsewhere between two rounds does not count against a scanner.
    const Uhr::time_point vorher = Uhr::now();
    // If the host is away for 3 s between two rounds, each deadline still set moves back by 3 s.
    // m_zuletzt is therefore renewed at the very end of a round.
    const Uhr::duration weg = vorher - m_zuletzt;
    std::vector<nolt::util::WatchedChild*> kinder;
    for (const std::unique_ptr<Lauf>& lauf : m_laeufe) {
        if (lauf->kind->deadline) {
            *lauf->kind->deadline += weg;
        }
        kinder.push_back(lauf->kind.get());
    }
    nolt::util::driveChildren(kinder, std::chrono::milliseconds(200));
    // Scanners started meanwhile are appended; the ones before stay where they are.
    const std::size_t anzahl = m_laeufe.size();
    for (std::size_t i = 0; i < anzahl; ++i) {
        // May append runs to m_laeufe through abbruch(). The vector may then reallocate, but the
        // Lauf passed here is held by a unique_ptr and does not move.
        verarbeite(*m_laeufe[i]);
    }
    // A finished run stays until its process is gone, because istAbgebrochen() waits for an empty
    // list before anything is loaded.
    m_laeufe.erase(std::remove_if(m_laeufe.begin(), m_laeufe.end(),
                                  [](const std::unique_ptr<Lauf>& lauf) {
                                      return lauf->erledigt && lauf->kind->process().gone();
                                  }),
                   m_laeufe.end());
    m_zuletzt = Uhr::now();
}

// Handles one scanner's state after a round. Complete lines come first, then the size bound, the
// end of the process and the deadline: verdicts sent just before a crash still count, and the
// crash falls on the candidate that follows them.
void KandidatenPruefung::verarbeite(Lauf& lauf) {
    nolt::util::WatchedChild& kind = *lauf.kind;
    std::string& daten = kind.received();
    const Uhr::time_point jetzt = Uhr::now();
    // The run's outcome is settled, so further output is thrown away and only the end of the
    // process is awaited, by force once the deadline has passed.
    if (lauf.erledigt) {
        daten.clear();
        if (!lauf.gestoppt && kind.overdue(jetzt)) {
            stoppe(lauf);
        }
        return;
    }
    std::size_t anfang = 0;
    for (std::size_t ende = daten.find('\n'); ende != std::string::npos && !lauf.erledigt;
         ende = daten.find('\n', anfang)) {
        lauf.bytes += ende + 1 - anfang;
        zeile(lauf, daten.substr(anfang, ende - anfang));
        anfang = ende + 1;
    }
    // An incomplete last line stays in the buffer and is completed by a later round.
    daten.erase(0, anfang);
    if (lauf.erledigt) {
        daten.clear();
        return;
    }
    // Counting the unfinished line too catches output without any line break. zeile() resets bytes
    // at the greeting and at the start and verdict of a candidate, so the bound holds for one
    // candidate: 1048576 bytes pass, one more does not.
    if (lauf.bytes + daten.size() > kKanalGrenze) {
        abbruch(lauf, haengt(m_einstellungen.zeitlimit,
                             "report channel over " + std::to_string(kKanalGrenze) + " bytes"));
        stoppe(lauf);
        return;
    }
    // The end of the process alone is not enough: lines it wrote before may still be in the
    // channel, and judging now would blame a candidate whose verdict is about to arrive.
    if (kind.process().gone() && kind.channelEnded()) {
        const std::optional<nolt::util::platform::ChildEnd> ende = kind.process().end();
        const std::string wie = ende ? ende->description : std::string("?");
        // Before the greeting no candidate has begun, so the end speaks against the scanner and
        // not against a plugin.
        if (!lauf.begruesst) {
            fehlstart(lauf, "endete vor seinem Gruss (" + wie + ")");
        } else if (ende) {
            abbruch(lauf, ausEnde(*ende));
        }
        lauf.erledigt = true;
        return;
    }
    if (kind.overdue(jetzt)) {
        if (!lauf.begruesst) {
            fehlstart(lauf,
                      "kein Gruss innerhalb von " +
                          std::to_string(std::max(kGrussFrist, m_einstellungen.zeitlimit).count()) +
                          " ms");
        } else {
            abbruch(lauf, haengt(m_einstellungen.zeitlimit,
                                 "time limit " + std::to_string(m_einstellungen.zeitlimit.count()) +
                                     " ms"));
        }
        stoppe(lauf);
    }
}

// Accepts messages only in the order greeting, then per candidate its beginning, stages and
// services, and verdict, and finally the end. A message out of turn or for another position is
// ignored and changes neither state nor deadline.
void KandidatenPruefung::zeile(Lauf& lauf, const std::string& text) {
    const std::optional<PruefKanal::Meldung> meldung = PruefKanal::lies(text, lauf.marke);
    if (!meldung) {
        // Not the scanner's: plugin code wrote to the channel. It only counts against the bound.
        return;
    }
    // Set anew at the greeting, the beginning and the verdict, but not by stages or services: a
    // candidate that keeps reporting stages still runs out of time.
    const Uhr::time_point frist = Uhr::now() + m_einstellungen.zeitlimit;
    switch (meldung->art) {
        case PruefKanal::Art::hallo:
            if (lauf.begruesst) {
                return;
            }
            if (meldung->version != PruefKanal::frameworkVersion() ||
                meldung->bits != PruefKanal::wortbreite()) {
                fehlstart(lauf, "meldet die Version " + meldung->version + " mit " +
                                    std::to_string(meldung->bits) + " Bit, erwartet " +
                                    PruefKanal::frameworkVersion() + " mit " +
                                    std::to_string(PruefKanal::wortbreite()) + " Bit");
                stoppe(lauf);
                return;
            }
            lauf.begruesst = true;
            lauf.bytes = 0;
            lauf.kind->deadline = frist;
            return;
        case PruefKanal::Art::beginn:
            if (lauf.begruesst && !lauf.begonnen && meldung->index == lauf.stelle &&
                lauf.stelle < lauf.kandidaten.size()) {
                lauf.begonnen = true;
                lauf.stufe.clear();
                // A candidate checked again after a failed run would otherwise list the services
                // of both runs.
                m_kandidaten[lauf.kandidaten[lauf.stelle]].dienste.clear();
                lauf.bytes = 0;
                lauf.kind->deadline = frist;
            }
            return;
        case PruefKanal::Art::stufe:
            if (lauf.begonnen && meldung->index == lauf.stelle) {
                lauf.stufe = meldung->stufe;
            }
            return;
        case PruefKanal::Art::dienst:
            if (lauf.begonnen && meldung->index == lauf.stelle) {
                m_kandidaten[lauf.kandidaten[lauf.stelle]].dienste.push_back(meldung->dienst);
            }
            return;
        case PruefKanal::Art::urteil:
            if (lauf.begonnen && meldung->index == lauf.stelle) {
                // The message's arrival is what counts: the check came to its end without taking
                // the scanner down.
                urteile(lauf.kandidaten[lauf.stelle], Pruefurteil());
                ++lauf.stelle;
                lauf.begonnen = false;
                lauf.bytes = 0;
                lauf.kind->deadline = frist;
            }
            return;
        case PruefKanal::Art::fertig:
            // An end message with candidates still unjudged is ignored; such a run is settled by
            // the end of its process or its deadline.
            if (lauf.begruesst && lauf.stelle == lauf.kandidaten.size()) {
                lauf.fertig = true;
                lauf.erledigt = true;
                lauf.kind->deadline = Uhr::now() + kAbschiedFrist;
            }
            return;
    }
}

void KandidatenPruefung::urteile(const std::size_t index, const Pruefurteil& urteil) {
    Kandidat& k = m_kandidaten[index];
    // The first verdict stands; one that is remembered or already settled is not overwritten.
    if (k.stand == Stand::offen) {
        k.urteil = urteil;
        k.stand = Stand::geprueft;
    }
}

// Settles a run whose scanner failed, blaming the candidate at lauf.stelle. For a run over 4, 5,
// 6, 7, 8 that fails at position 2, candidates 4 and 5 keep their verdicts, 6 is checked again
// alone, and 7 and 8 go to another scanner. Only the failure of a run alone is final, since no
// earlier candidate of the same process can have caused it. The chain ends because a run alone
// starts no other and the rest is shorter by at least one.
void KandidatenPruefung::abbruch(Lauf& lauf, const Pruefurteil& urteil) {
    lauf.erledigt = true;
    if (lauf.stelle >= lauf.kandidaten.size()) {
        // Every candidate was judged; what ended the scanner afterwards judges none.
        return;
    }
    const std::size_t index = lauf.kandidaten[lauf.stelle];
    Kandidat& k = m_kandidaten[index];
    Pruefurteil mitStufe = urteil;
    // Between two candidates no stage is known; the one left over from the candidate before would
    // mislead.
    mitStufe.stufe = lauf.begonnen ? lauf.stufe : std::string();
    if (lauf.allein) {
        urteile(index, mitStufe);
        return;
    }
    // Kept should the check alone not even start: a candidate seen crashing is not loaded
    // unchecked.
    k.wiederholt = true;
    k.urteil = mitStufe;
    starte({index}, true);
    starte(std::vector<std::size_t>(
               lauf.kandidaten.begin() + static_cast<std::ptrdiff_t>(lauf.stelle) + 1,
               lauf.kandidaten.end()),
           false);
}

// Gives up on scanners for the rest of this discovery, with one warning however many runs are
// affected. Other runs already at work go on and may still deliver verdicts.
void KandidatenPruefung::fehlstart(Lauf& lauf, const std::string& grund) {
    lauf.erledigt = true;
    if (!m_nichtVerfuegbar) {
        m_nichtVerfuegbar = true;
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG,
                                    "NOlTPluginManager: Pruefprozess nicht verfuegbar, die "
                                    "Plugins werden ohne ihn geprueft: ",
                                    m_einstellungen.programm, ": ", grund);
    }
    for (std::size_t stelle = lauf.stelle; stelle < lauf.kandidaten.size(); ++stelle) {
        Kandidat& k = m_kandidaten[lauf.kandidaten[stelle]];
        if (k.stand == Stand::offen) {
            // A candidate that failed in a shared run keeps that verdict, marked provisional; the
            // others become unchecked.
            k.stand = k.wiederholt ? Stand::geprueft : Stand::ungeprueft;
            k.vorlaeufig = k.wiederholt;
        }
    }
}

// Asks the process to end and returns without removing the run; treibe() does that once the
// process is gone. Repeated calls do nothing.
void KandidatenPruefung::stoppe(Lauf& lauf) {
    if (lauf.gestoppt) {
        return;
    }
    lauf.gestoppt = true;
    lauf.kind->process().stop();
    lauf.kind->deadline.reset();
}

// The first call waits for the verdicts of all candidates, not just this one; later calls find
// nothing open and answer from the records. False means only that no abnormal end is known, which
// includes candidates that were never checked.
bool KandidatenPruefung::istAbgebrochen(const std::size_t index, AbgelehnterKandidat& eintrag) {
    Kandidat& k = m_kandidaten.at(index);
    const auto offen = [this]() {
        return std::any_of(m_kandidaten.begin(), m_kandidaten.end(),
                           [](const Kandidat& andere) { return andere.stand == Stand::offen; });
    };
    try {
        // Every verdict comes, and every scanner has ended, before the first candidate is loaded
        // here: no scanner holds a candidate's file meanwhile (Windows keeps a loaded library, and
        // under Wine one a process has had loaded until it ends, from being replaced or deleted).
        while (offen() || !m_laeufe.empty()) {
            if (m_laeufe.empty()) {
                // No scanner is left to judge them.
                for (Kandidat& andere : m_kandidaten) {
                    if (andere.stand == Stand::offen) {
                        andere.stand = Stand::ungeprueft;
                    }
                }
                break;
            }
            treibe();
        }
    } catch (...) {
        for (Kandidat& andere : m_kandidaten) {
            if (andere.stand == Stand::offen) {
                // As in fehlstart(), a failure already seen outlives the breakdown of the check.
                andere.stand = andere.wiederholt ? Stand::geprueft : Stand::ungeprueft;
                andere.vorlaeufig = andere.wiederholt;
            }
        }
        m_laeufe.clear();
    }
    if ((k.stand != Stand::geprueft && k.stand != Stand::erinnert) || !k.urteil.abgebrochen()) {
        return false;
    }
    const bool erinnert = k.stand == Stand::erinnert;
    const std::string stufe = k.urteil.stufe.empty() ? "unbekannt" : k.urteil.stufe;
    const Endung& e = endung(k.urteil.art);
    nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, kNichtGeladen, e.wie, k.pfad, " (",
                                k.urteil.beschreibung, ", Stufe ", stufe,
                                erinnert ? ", erinnert)" : ")");
    eintrag = AbgelehnterKandidat();
    eintrag.pfad = k.pfad;
    eintrag.art = e.ablehnung;
    // The same words as the log line above, so both have to be changed together.
    eintrag.meldung = std::string(kNichtGeladen) + e.wie + k.pfad + " (" + k.urteil.beschreibung +
                      ", Stufe " + stufe + (erinnert ? ", erinnert)" : ")");
    eintrag.abbruch.code = k.urteil.code;
    eintrag.abbruch.stufe = k.urteil.stufe;
    eintrag.abbruch.beschreibung = k.urteil.beschreibung;
    eintrag.abbruch.erinnert = erinnert;
    return true;
}

// Writes one line per candidate to stderr when reporting is switched on; an index without an entry
// is ignored here. Paths, descriptions and stages pass through escapeForTerminal(), since they can
// hold control characters.
void KandidatenPruefung::melde(const std::size_t index, const bool geladen,
                               const AbgelehnterKandidat* const abgelehnt) const {
    if (!m_einstellungen.bericht || index >= m_kandidaten.size()) {
        return;
    }
    const Kandidat& k = m_kandidaten[index];
    std::string zeile = "noltplugin: candidate " + nolt::util::escapeForTerminal(k.pfad) + ": ";
    switch (k.stand) {
        case Stand::offen:
        case Stand::ungeprueft:
            // Goes from the general reason to the particular one: with the scanner off or
            // unavailable, a missing stamp says nothing about this file.
            zeile += !m_einstellungen.aktiv ? "not checked in a scanner process (scanner off)"
                     : m_nichtVerfuegbar    ? "not checked in a scanner process (scanner not "
                                              "available)"
                     : !k.datei             ? "not checked in a scanner process (file not found)"
                                            : "not checked in a scanner process";
            break;
        case Stand::erinnert:
        case Stand::geprueft:
            zeile += k.stand == Stand::erinnert ? "remembered from an earlier check: "
                                                : "checked in a scanner process: ";
            zeile += k.urteil.abgebrochen() ? endung(k.urteil.art).englisch : "passed";
            if (k.urteil.abgebrochen()) {
                zeile += " (" + nolt::util::escapeForTerminal(k.urteil.beschreibung) + ", stage " +
                         (k.urteil.stufe.empty() ? std::string("unknown")
                                                 : nolt::util::escapeForTerminal(k.urteil.stufe)) +
                         ")";
            }
            break;
    }
    if (geladen) {
        zeile += "; loaded\n";
    } else if (abgelehnt != nullptr) {
        zeile += "; not loaded: " + nolt::util::escapeForTerminal(abgelehnt->meldung) + "\n";
    } else {
        zeile += "; not loaded\n";
    }
    // The line is built first and written in one call, so that output of other threads is less
    // likely to split it.
    std::fputs(zeile.c_str(), stderr);
    std::fflush(stderr);
}
