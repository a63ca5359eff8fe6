#include <noltplugin/registry/NoltErweiterungsManager.h>

#include <iterator>
#include <list>
#include <new>
#include <sstream>

#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>

using nolt::noltplugin::INotificationObject;

// The registry instance and the dependents; destroyed when the library is unloaded.
class NoltErweiterungsManager::Prozesszustand {
  public:
    static Prozesszustand& get();

    Prozesszustand(const Prozesszustand&) = delete;
    Prozesszustand& operator=(const Prozesszustand&) = delete;

    ~Prozesszustand() {
        // Entries are only marked while the dependents are told, so the walk stays valid; it
        // ends with the last one present when it began.
        benachrichtigung = true;
        if (!abhaengige.empty()) {
            const auto letzter = std::prev(abhaengige.end());
            for (auto it = abhaengige.begin();; ++it) {
                if (!it->entfernt && it->objekt != nullptr) {
                    try {
                        static_cast<void>(it->objekt->benachrichtige(
                            INotificationObject::REGISTRY_WIRD_ZERSTOERT));
                    } catch (...) {
                        // One failing dependent must not keep the others uninformed.
                    }
                }
                if (it == letzter) {
                    break;
                }
            }
        }
        delete instanz;
        instanz = nullptr;
    }

    void hinzufuegen(INotificationObject* objekt) {
        abhaengige.push_back(Abhaengiger{objekt, false});
    }

    bool entfernen(const INotificationObject* objekt) {
        for (auto it = abhaengige.begin(); it != abhaengige.end(); ++it) {
            if (!it->entfernt && it->objekt == objekt) {
                if (benachrichtigung) {
                    it->entfernt = true;
                } else {
                    abhaengige.erase(it);
                }
                return true;
            }
        }
        return false;
    }

    NoltErweiterungsManager* instanz = nullptr;

  private:
    struct Abhaengiger {
        INotificationObject* objekt;
        bool entfernt;
    };

    Prozesszustand() = default;

    std::list<Abhaengiger> abhaengige;
    bool benachrichtigung = false;
};

// Out of line: a function-local static of an inline function would be a unique symbol, which keeps
// the library from ever being unloaded.
NoltErweiterungsManager::Prozesszustand& NoltErweiterungsManager::Prozesszustand::get() {
    static Prozesszustand zustand;
    return zustand;
}

// What one registration changed, so that a failure in its middle can undo it. Room for each
// record is made before the change it records, so that recording cannot fail.
class NoltErweiterungsManager::Protokoll {
  public:
    struct Eintrag {
        ErweiterungsMap::iterator neu;
        // Set when the new entry replaced another: the old entry, taken out whole.
        ErweiterungsMap::node_type ersetzt;
    };

    void platzFuerEinen() {
        platzFuerEinen(service);
        platzFuerEinen(verarbeitung);
        platzFuerEinen(zaehler);
    }

    // Grows geometrically: reserving exactly one more would move the whole protocol for every
    // entry and make registering a plugin quadratic in its keys.
    template <typename Liste>
    static void platzFuerEinen(Liste& liste) {
        if (liste.size() == liste.capacity()) {
            liste.reserve(liste.empty() ? 16 : 2 * liste.size());
        }
    }

    std::vector<Eintrag> service;
    std::vector<VerarbeitungsinformationsMap::iterator> verarbeitung;
    std::vector<std::pair<std::int32_t*, std::int32_t>> zaehler;
};

namespace {

const std::string& produktVersion(const NOlTErweiterung* erweiterung) {
    static const std::string kLeer;
    const NoltPlugin* const plugin = erweiterung->getPlugin();
    return plugin == nullptr ? kLeer : plugin->getProductVersion();
}

}  // namespace

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const Verarbeitungsinformationsschluessel& a,
    const Verarbeitungsinformationsschluessel& b) const {
    const std::int32_t typA = a.getTyp();
    const std::int32_t typB = b.getTyp();
    if (typA != typB) {
        return typA < typB;
    }
    // std::string compares as unsigned bytes, a proper prefix first.
    const int verfahren = a.getVerfahren().compare(b.getVerfahren());
    if (verfahren != 0) {
        return verfahren < 0;
    }
    const int datenart = a.getDatenart().compare(b.getDatenart());
    if (datenart != 0) {
        return datenart < 0;
    }
    const int unterfallart = ErweiterungsIndex::Ordnung::vergleicheUnterfallart(
        a.getUnterfallart(), b.getUnterfallart());
    if (unterfallart != 0) {
        return unterfallart < 0;
    }
    return a.getVeranlagungszeitraum().getJahr() < b.getVeranlagungszeitraum().getJahr();
}

NoltErweiterungsManager::NoltErweiterungsManager()
    : pluginManager(nullptr), zurueckgenommen(nullptr), speichermangelNachEintraegen(-1) {
    pluginManager = new NOlTPluginManager(this);
}

NoltErweiterungsManager::NoltErweiterungsManager(const std::string& suchPfad)
    : pluginManager(nullptr), zurueckgenommen(nullptr), speichermangelNachEintraegen(-1) {
    pluginManager = new NOlTPluginManager(this, suchPfad);
}

NoltErweiterungsManager::~NoltErweiterungsManager() {
    try {
        if (pluginManager != nullptr) {
            nolt::util::logLine(NOLT_LOG_INFO,
                                "NoltErweiterungsManager: Deregistriere Instanz am "
                                "NOlTPluginManager ...");
            pluginManager->removeObserver(this);
            delete pluginManager;
            pluginManager = nullptr;
        }
        if (!erweiterungen.empty()) {
            nolt::util::logLine(NOLT_LOG_WARNUNG,
                                "Noch Erweiterungen durch NoltPluginV1 registriert. Speicherloch "
                                "möglich!");
        }
    } catch (...) {
        // A line that cannot be written is lost; the teardown goes on.
    }
    index.leere();
    erweiterungen.clear();
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz() {
    Prozesszustand& zustand = Prozesszustand::get();
    if (zustand.instanz == nullptr) {
        // The state owns the registry from here on; a throwing constructor leaves it unset.
        zustand.instanz = new NoltErweiterungsManager();
    }
    return zustand.instanz;
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz(const std::string& suchPfad) {
    Prozesszustand& zustand = Prozesszustand::get();
    if (zustand.instanz == nullptr) {
        zustand.instanz = new NoltErweiterungsManager(suchPfad);
    } else {
        zustand.instanz->pluginManager->setPluginSuchPfad(suchPfad);
    }
    return zustand.instanz;
}

NOlTPluginManager& NoltErweiterungsManager::getPluginManager() { return *pluginManager; }

void NoltErweiterungsManager::addDependingObject(INotificationObject* object) {
    Prozesszustand::get().hinzufuegen(object);
}

bool NoltErweiterungsManager::removeDependingObject(const INotificationObject* object) {
    return Prozesszustand::get().entfernen(object);
}

void NoltErweiterungsManager::pruefeSpeichermangel() {
    if (speichermangelNachEintraegen < 0) {
        return;
    }
    if (speichermangelNachEintraegen == 0) {
        speichermangelNachEintraegen = -1;
        throw std::bad_alloc();
    }
    --speichermangelNachEintraegen;
}

void NoltErweiterungsManager::pluginErzeugt(NoltPlugin* plugin) {
    const auto trace = nolt::util::TraceScope::open("NoltErweiterungsManager::pluginErzeugt");
    zurueckgenommen = nullptr;
    if (plugin == nullptr || plugin->getVersion() != nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1) {
        return;
    }
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
    if (v1 == nullptr) {
        return;
    }
    Protokoll protokoll;
    try {
        for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
            if (erweiterung == nullptr) {
                continue;
            }
            if (erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
                registriereVerarbeitungsinformation(erweiterung, protokoll);
            } else if (auto* const mitAbdeckung =
                           dynamic_cast<NOlTUaVzServiceErweiterung*>(erweiterung)) {
                registriereService(mitAbdeckung, protokoll);
            }
        }
        index.baue(erweiterungen);
    } catch (...) {
        // Undo in reverse order; none of these steps allocates.
        for (auto it = protokoll.zaehler.rbegin(); it != protokoll.zaehler.rend(); ++it) {
            *it->first -= it->second;
        }
        for (auto it = protokoll.verarbeitung.rbegin(); it != protokoll.verarbeitung.rend(); ++it) {
            verarbeitungsinformationen.erase(*it);
        }
        for (auto it = protokoll.service.rbegin(); it != protokoll.service.rend(); ++it) {
            erweiterungen.erase(it->neu);
            if (!it->ersetzt.empty()) {
                erweiterungen.insert(std::move(it->ersetzt));
            }
        }
        // Back at a size the index held before: no allocation.
        index.baue(erweiterungen);
        zurueckgenommen = plugin;
        throw;
    }
}

void NoltErweiterungsManager::registriereVerarbeitungsinformation(NOlTErweiterung* erweiterung,
                                                                  Protokoll& protokoll) {
    nolt::util::logLine(NOLT_LOG_INFO,
                        "ErweiterungsManager: Registriere Verarbeitungsinformationsservice(",
                        erweiterung, ",", getErweiterungsTypName(erweiterung->getTyp()), ")");
    auto* const verarbeitung = dynamic_cast<NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
    if (verarbeitung == nullptr) {
        return;
    }
    for (const Verarbeitungsinformationsschluessel& schluessel :
         verarbeitung->getAnwendungsfaelle()) {
        const auto found = verarbeitungsinformationen.lower_bound(schluessel);
        if (found == verarbeitungsinformationen.end() ||
            verarbeitungsinformationen.key_comp()(schluessel, found->first)) {
            protokoll.platzFuerEinen();
            pruefeSpeichermangel();
            protokoll.verarbeitung.push_back(
                verarbeitungsinformationen.emplace_hint(found, schluessel, erweiterung));
        }
        zaehle(schluessel, 1, &protokoll);
    }
}

void NoltErweiterungsManager::registriereService(NOlTUaVzServiceErweiterung* erweiterung,
                                                 Protokoll& protokoll) {
    for (const auto& eintrag : erweiterung->getVeranlagungszeitraumUnterfallartMap()) {
        const Unterfallart& unterfallart = eintrag.first;
        const std::list<Veranlagungszeitraum>& zeitraeume = eintrag.second;
        nolt::util::logLine(NOLT_LOG_INFO, "NoltErweiterungsManager: Registriere Erweiterung(",
                            static_cast<const NOlTErweiterung*>(erweiterung), ",",
                            getErweiterungsTypName(erweiterung->getTyp()),
                            ") : ua=", unterfallart.getText(), " vz=", [&zeitraeume]() {
                                std::ostringstream jahre;
                                jahre.imbue(std::locale::classic());
                                const char* trenner = "";
                                for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
                                    jahre << trenner << zeitraum.getJahr();
                                    trenner = ",";
                                }
                                return jahre.str();
                            });
        for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
            fileSchluessel(erweiterung, unterfallart, zeitraum, protokoll);
        }
    }
}

void NoltErweiterungsManager::fileSchluessel(NOlTErweiterung* erweiterung,
                                             const Unterfallart& unterfallart,
                                             const Veranlagungszeitraum& zeitraum,
                                             Protokoll& protokoll) {
    const tag_erweiterung_typ typ = erweiterung->getTyp();
    const ErweiterungsIndex::Sicht sicht{typ, zeitraum.getJahr(), &unterfallart};
    const auto found = erweiterungen.find(sicht);
    if (found == erweiterungen.end()) {
        protokoll.platzFuerEinen();
        pruefeSpeichermangel();
        protokoll.service.push_back(
            Protokoll::Eintrag{erweiterungen
                                   .emplace(ErweiterungsSchluessel(typ, unterfallart, zeitraum),
                                            ErweiterungsIndex::eintrag(unterfallart, erweiterung))
                                   .first,
                               ErweiterungsMap::node_type()});
        return;
    }
    nolt::util::logLine(NOLT_LOG_INFO,
                        "ErweiterungsManager: Es existiert schon eine Erweiterung mit dem "
                        "Schluessel: ",
                        getErweiterungsTypName(typ), "/", unterfallart.getText(), "/",
                        zeitraum.getText(), " nutze die Erweiterung mit der hoeheren Version.");
    const nolt::util::Version vorhandene(produktVersion(found->second.erweiterung));
    const nolt::util::Version neue(produktVersion(erweiterung));
    if (!(neue > vorhandene)) {
        return;
    }
    protokoll.platzFuerEinen();
    pruefeSpeichermangel();
    ErweiterungsMap::node_type alt = erweiterungen.extract(found);
    ErweiterungsMap::iterator neu;
    try {
        neu = erweiterungen
                  .emplace(ErweiterungsSchluessel(typ, unterfallart, zeitraum),
                           ErweiterungsIndex::eintrag(unterfallart, erweiterung))
                  .first;
    } catch (...) {
        erweiterungen.insert(std::move(alt));
        throw;
    }
    protokoll.service.push_back(Protokoll::Eintrag{neu, std::move(alt)});
}

void NoltErweiterungsManager::zaehle(const Verarbeitungsinformationsschluessel& schluessel,
                                     const std::int32_t schritt, Protokoll* const protokoll) {
    const bool unabhaengig = schluessel.istUnabhaengig();
    if (!(schluessel.getDatenart().empty() && unabhaengig)) {
        if (protokoll != nullptr) {
            protokoll->platzFuerEinen();
        }
        std::int32_t& anzahl = verfahrenAnzahl[schluessel.getVerfahren()];
        anzahl += schritt;
        if (protokoll != nullptr) {
            protokoll->zaehler.emplace_back(&anzahl, schritt);
        }
    }
    if (!unabhaengig) {
        if (protokoll != nullptr) {
            protokoll->platzFuerEinen();
        }
        std::int32_t& anzahl = verfahrenDatenartAnzahl[std::make_pair(schluessel.getVerfahren(),
                                                                      schluessel.getDatenart())];
        anzahl += schritt;
        if (protokoll != nullptr) {
            protokoll->zaehler.emplace_back(&anzahl, schritt);
        }
    }
}

void NoltErweiterungsManager::pluginZerstoert(NoltPlugin* plugin) {
    const auto trace = nolt::util::TraceScope::open("NoltErweiterungsManager::pluginZerstoert");
    if (plugin != nullptr && plugin == zurueckgenommen) {
        zurueckgenommen = nullptr;
        return;
    }
    if (plugin == nullptr || plugin->getVersion() != nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1) {
        return;
    }
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
    if (v1 == nullptr) {
        return;
    }
    // Entries first: removing allocates nothing, so none survives the plugin even when lowering a
    // count below runs out of memory.
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        if (erweiterung == nullptr) {
            continue;
        }
        if (erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            const auto* const verarbeitung =
                dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
            if (verarbeitung == nullptr) {
                continue;
            }
            for (const Verarbeitungsinformationsschluessel& schluessel :
                 verarbeitung->getAnwendungsfaelle()) {
                const auto found = verarbeitungsinformationen.find(schluessel);
                if (found != verarbeitungsinformationen.end() && found->second == erweiterung) {
                    verarbeitungsinformationen.erase(found);
                }
            }
        } else if (const auto* const mitAbdeckung =
                       dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung)) {
            for (const auto& eintrag : mitAbdeckung->getVeranlagungszeitraumUnterfallartMap()) {
                for (const Veranlagungszeitraum& zeitraum : eintrag.second) {
                    const auto found = erweiterungen.find(ErweiterungsIndex::Sicht{
                        erweiterung->getTyp(), zeitraum.getJahr(), &eintrag.first});
                    if (found != erweiterungen.end()) {
                        erweiterungen.erase(found);
                    }
                }
            }
        }
    }
    // Smaller than before: no allocation.
    index.baue(erweiterungen);
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        if (erweiterung == nullptr ||
            erweiterung->getTyp() != NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            continue;
        }
        const auto* const verarbeitung =
            dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
        if (verarbeitung != nullptr) {
            for (const Verarbeitungsinformationsschluessel& schluessel :
                 verarbeitung->getAnwendungsfaelle()) {
                zaehle(schluessel, -1, nullptr);
            }
        }
    }
}

NOlTErweiterung* NoltErweiterungsManager::findeEintrag(const tag_erweiterung_typ typ,
                                                       const Unterfallart& unterfallart,
                                                       const Veranlagungszeitraum& zeitraum) const {
    NOlTErweiterung* const gefunden = index.finde(typ, zeitraum.getJahr(), unterfallart);
    return gefunden != nullptr ? gefunden
                               : index.finde(typ, VZ_NICHT_GESETZT.getJahr(), unterfallart);
}

template <typename Erweiterung, std::int32_t Typ>
Erweiterung* NoltErweiterungsManager::findeServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    return dynamic_cast<Erweiterung*>(
        findeEintrag(static_cast<tag_erweiterung_typ>(Typ), unterfallart, zeitraum));
}

template NOLTPLUGIN_EXPORT NOlTValidierungsServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
    const Unterfallart&, const Veranlagungszeitraum&) const;
template NOLTPLUGIN_EXPORT NOlTFeldInfoDatenServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
    const Unterfallart&, const Veranlagungszeitraum&) const;

NOlTDruckvorlagenServiceErweiterung* NoltErweiterungsManager::findeDruckvorlagenServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    return dynamic_cast<NOlTDruckvorlagenServiceErweiterung*>(
        findeEintrag(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, unterfallart, zeitraum));
}

NOlTVerarbeitungsinformationserweiterung*
NoltErweiterungsManager::findeVerarbeitungsinformationserweiterung(
    const std::string& verfahren, const std::string& datenart, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) const {
    auto found = verarbeitungsinformationen.find(
        Verarbeitungsinformationsschluessel(NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG,
                                            verfahren, datenart, unterfallart, zeitraum));
    if (found == verarbeitungsinformationen.end()) {
        found = verarbeitungsinformationen.find(Verarbeitungsinformationsschluessel(
            NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, verfahren, datenart, unterfallart,
            VZ_NICHT_GESETZT));
    }
    if (found == verarbeitungsinformationen.end()) {
        return nullptr;
    }
    return dynamic_cast<NOlTVerarbeitungsinformationserweiterung*>(found->second);
}

bool NoltErweiterungsManager::istUnterfallartUndJahrUnterstuetzt(
    const tag_erweiterung_typ& typ, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) const {
    const auto trace =
        nolt::util::TraceScope::open("NoltErweiterungsManager::istUnterfallartUndJahrUnterstuetzt");
    return findeEintrag(typ, unterfallart, zeitraum) != nullptr;
}

std::vector<NOlTDruckvorlagenServiceErweiterung*>
NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen() const {
    const auto trace = nolt::util::TraceScope::open(
        "NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen");
    std::vector<NOlTDruckvorlagenServiceErweiterung*> ergebnis;
    for (const auto& eintrag : erweiterungen) {
        NOlTErweiterung* const erweiterung = eintrag.second.erweiterung;
        if (erweiterung->getTyp() != NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG) {
            continue;
        }
        auto* const druck = dynamic_cast<NOlTDruckvorlagenServiceErweiterung*>(erweiterung);
        if (druck != nullptr) {
            ergebnis.push_back(druck);
        }
    }
    return ergebnis;
}

std::vector<Verarbeitungsinformationsschluessel>
NoltErweiterungsManager::getVerarbeitungsinformationsschluessel() const {
    const auto trace = nolt::util::TraceScope::open(
        "NoltErweiterungsManager::getVerarbeitungsinformationsschluessel");
    std::vector<Verarbeitungsinformationsschluessel> ergebnis;
    ergebnis.reserve(verarbeitungsinformationen.size());
    for (const auto& eintrag : verarbeitungsinformationen) {
        ergebnis.push_back(eintrag.first);
    }
    return ergebnis;
}

bool NoltErweiterungsManager::verarbeitungsinformationserweiterungDurchVerfahrenBestimmt(
    const std::string&) const {
    return false;
}

bool NoltErweiterungsManager::verarbeitungsinformationserweiterungDurchVerfahrenUndDatenartBestimmt(
    const std::string&, const std::string&) const {
    return false;
}
