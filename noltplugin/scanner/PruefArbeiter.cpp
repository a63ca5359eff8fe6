#include <noltplugin/scanner/PruefArbeiter.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <noltapi/Logger.h>
#include <noltapi/SharedLib.h>
#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/registry/RegistryProzesszustand.h>
#include <noltplugin/scanner/PruefEinstellungen.h>
#include <noltplugin/scanner/PruefKanal.h>
#include <noltplugin/support/platform/ChildProcess.h>

namespace {

// A request larger than this is no request of the framework's.
constexpr std::size_t kGroessteAnfrage = 64u << 20;

// Exit status of a worker that got no usable request, and of one whose own code failed.
constexpr int kKeineAnfrage = 2;
constexpr int kEigenerFehler = 70;

// Sends the stages of one candidate's check; the record's trace line tells when
// nolt_plugin_get_types has returned and the initialisation begins.
class Berichterstatter : public nolt::tools::logging::Logger {
  public:
    Berichterstatter(nolt::util::platform::ParentChannel& kanal, std::string marke)
        : m_kanal(kanal), m_marke(std::move(marke)) {}

    void beginne(const std::size_t index) {
        m_index = index;
        PruefKanal::Meldung meldung;
        meldung.art = PruefKanal::Art::beginn;
        sende(meldung);
    }
    void stufe(const std::string& stufe) {
        PruefKanal::Meldung meldung;
        meldung.art = PruefKanal::Art::stufe;
        meldung.stufe = stufe;
        sende(meldung);
    }
    void dienst(const NoltPruefprozess::Dienstnutzung& nutzung) {
        PruefKanal::Meldung meldung;
        meldung.art = PruefKanal::Art::dienst;
        meldung.dienst = nutzung;
        sende(meldung);
    }
    void urteil(const bool geladen) {
        PruefKanal::Meldung meldung;
        meldung.art = PruefKanal::Art::urteil;
        meldung.geladen = geladen;
        sende(meldung);
    }

    bool toBeLogged(nolt::tools::logging::LogCategory /*category*/,
                    const nolt_log_level_t /*level*/) const override {
        return true;
    }
    nolt_fehlercode writeToLog(const std::string& text, const nolt_log_level_t /*level*/,
                               nolt::tools::logging::LogCategory /*category*/) override {
        if (text == "{{ Einstieg >>NoltPluginV1::NoltPluginV1<< ") {
            stufe("nolt_plugin_initialize");
        }
        return NOLT_OK;
    }

  private:
    // A report on the candidate being checked.
    void sende(PruefKanal::Meldung& meldung) {
        meldung.index = m_index;
        m_kanal.send(PruefKanal::schreibe(m_marke, meldung));
    }

    nolt::util::platform::ParentChannel& m_kanal;
    std::string m_marke;
    std::size_t m_index = 0;
};

// Uses each service of the plugin once, as the first use in a host would.
void benutzeDienste(NoltPlugin& plugin, Berichterstatter& bericht) {
    auto* const v1 = dynamic_cast<NoltPluginV1*>(&plugin);
    if (v1 == nullptr) {
        return;
    }
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        auto* const dienst = dynamic_cast<NOlTServiceErweiterung*>(erweiterung);
        if (dienst == nullptr) {
            continue;
        }
        NoltPruefprozess::Dienstnutzung nutzung;
        nutzung.typ = static_cast<std::int32_t>(dienst->getTyp());
        nutzung.fabrik = dienst->getServiceFactoryName();
        bericht.stufe("dienst " + std::to_string(nutzung.typ) + " " + nutzung.fabrik);
        try {
            nolt::noltplugin::iface::IService* const objekt = dienst->holeService();
            nutzung.objekt = objekt != nullptr;
            if (objekt != nullptr) {
                dienst->release(objekt);
            }
        } catch (const std::exception& fehler) {
            nutzung.objekt = false;
            nutzung.fehler = fehler.what() != nullptr ? fehler.what() : "";
        } catch (...) {
            nutzung.objekt = false;
            nutzung.fehler = "Ausnahme ohne Standardtyp";
        }
        // A failing service is reported, not taken for a crash.
        bericht.dienst(nutzung);
    }
}

// The check of one candidate; true when the loader made a record.
bool pruefe(const std::string& pfad, const bool dienste, Berichterstatter& bericht) {
    bericht.stufe("laden");
    // Held across the check, so that the libraries' static destructors run at the end, in a stage
    // of their own; the loader's load finds the library mapped and calls no constructor again.
    nolt::tools::SharedLib halter(nolt::util::FileSystemPath(pfad), false);
    const bool gehalten = halter.load();
    if (gehalten) {
        bericht.stufe("nolt_plugin_get_types");
    }
    bool geladen = false;
    try {
        std::unique_ptr<NoltPlugin> record = NOlTPluginLoader::loadPlugin(
            std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(pfad), false));
        geladen = record != nullptr;
        if (geladen && dienste) {
            benutzeDienste(*record, bericht);
        }
    } catch (...) {
        // Refused for an ordinary reason: the in-process check will say which.
    }
    if (gehalten) {
        bericht.stufe("entladen");
        halter.unload();
    }
    return geladen;
}

}  // namespace

int PruefArbeiter::hauptprogramm(const int argc, char** argv) {
    if (const std::optional<int> aufsicht = nolt::util::platform::superviseWorker()) {
        return *aufsicht;
    }
    nolt::util::platform::ParentChannel kanal(argc, argv);
    PruefEinstellungen::imPruefprozess();
    const std::optional<PruefKanal::Anfrage> anfrage =
        PruefKanal::liesAnfrage(kanal.readRequest(kGroessteAnfrage));
    if (!anfrage) {
        nolt::util::platform::endProcess(kKeineAnfrage);
    }
    PruefKanal::Meldung hallo;
    hallo.art = PruefKanal::Art::hallo;
    hallo.version = PruefKanal::frameworkVersion();
    hallo.bits = PruefKanal::wortbreite();
    kanal.send(PruefKanal::schreibe(anfrage->marke, hallo));

    Berichterstatter bericht(kanal, anfrage->marke);
    nolt::tools::logging::Logger::setThreadLogger(&bericht);
    const auto alle = [&]() {
        for (std::size_t i = 0; i < anfrage->kandidaten.size(); ++i) {
            bericht.beginne(i);
            bericht.urteil(pruefe(anfrage->kandidaten[i], anfrage->dienste, bericht));
        }
    };
    try {
        // As in a registry build: plugin code asking for the registry meanwhile gets null.
        const ErzeugungAufDiesemThread bau;
        alle();
    } catch (...) {
        // The checks catch every failure of plugin code; this is the scanner's own (lack of
        // memory): the candidate it was on is checked again alone.
        nolt::util::platform::endProcess(kEigenerFehler);
    }
    PruefKanal::Meldung fertig;
    fertig.art = PruefKanal::Art::fertig;
    kanal.send(PruefKanal::schreibe(anfrage->marke, fertig));
    nolt::util::platform::endProcess(0);
}
