#include <noltplugin/registry/NoltErweiterungsManager.h>

#include <iterator>
#include <list>
#include <new>
#include <sstream>

#include <noltplugin/domain/UnterfallartOrdnung.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/ErweiterungsIndex.h>
#include <noltplugin/registry/RegistryProzesszustand.h>
#include <noltplugin/registry/Schluesselstreit.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>

using nolt::noltplugin::INotificationObject;

// What one registration changed, so that a failure in its middle can undo it. Room for each
// record is made before the change it records, so that recording cannot fail.
class NoltErweiterungsManager::Protokoll {
  public:
    void platzFuerEinen() {
        platzFuerEinen(service);
        platzFuerEinen(verarbeitung);
        platzFuerEinen(zaehler);
        platzFuerEinen(streit);
    }

    // Grows geometrically: reserving exactly one more would move the whole protocol for every
    // entry and make registering a plugin quadratic in its keys.
    template <typename Liste>
    static void platzFuerEinen(Liste& liste) {
        if (liste.size() == liste.capacity()) {
            liste.reserve(liste.empty() ? 16 : 2 * liste.size());
        }
    }

    std::vector<ErweiterungsIndex::Vermerk> service;
    // Where the service entries' names ended before.
    std::size_t namensMarke = 0;
    std::vector<VerarbeitungsinformationsMap::iterator> verarbeitung;
    std::vector<std::pair<std::int32_t*, std::int32_t>> zaehler;
    std::vector<Schluesselstreit::Vermerk> streit;
};

namespace {

const std::string& produktVersion(const NOlTErweiterung* erweiterung) {
    static const std::string kLeer;
    const NoltPlugin* const plugin = erweiterung->getPlugin();
    return plugin == nullptr ? kLeer : plugin->getProductVersion();
}

// The extension is of the class that its type stands for, so that a lookup may cast it statically.
bool passtZumTyp(NOlTErweiterung* const erweiterung) {
    switch (erweiterung->getTyp()) {
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTValidierungsServiceErweiterung*>(erweiterung) != nullptr;
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTFeldInfoDatenServiceErweiterung*>(erweiterung) != nullptr;
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTDruckvorlagenServiceErweiterung*>(erweiterung) != nullptr;
        default:
            return false;
    }
}

// Type (7 for a view), procedure and data type as bytes, case type, year.
int vergleicheVerarbeitung(const std::int32_t typA, const std::string& verfahrenA,
                           const std::string& datenartA, const Unterfallart& unterfallartA,
                           const std::int32_t jahrA, const std::int32_t typB,
                           const std::string& verfahrenB, const std::string& datenartB,
                           const Unterfallart& unterfallartB, const std::int32_t jahrB) {
    if (typA != typB) {
        return typA < typB ? -1 : 1;
    }
    // std::string compares as unsigned bytes, a proper prefix first.
    if (const int verfahren = verfahrenA.compare(verfahrenB)) {
        return verfahren;
    }
    if (const int datenart = datenartA.compare(datenartB)) {
        return datenart;
    }
    if (const int unterfallart = UnterfallartOrdnung::vergleiche(unterfallartA, unterfallartB)) {
        return unterfallart;
    }
    return jahrA == jahrB ? 0 : (jahrA < jahrB ? -1 : 1);
}

}  // namespace

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const Verarbeitungsinformationsschluessel& a,
    const Verarbeitungsinformationsschluessel& b) const {
    return vergleicheVerarbeitung(a.getTyp(), a.getVerfahren(), a.getDatenart(),
                                  a.getUnterfallart(), a.getVeranlagungszeitraum().getJahr(),
                                  b.getTyp(), b.getVerfahren(), b.getDatenart(),
                                  b.getUnterfallart(), b.getVeranlagungszeitraum().getJahr()) < 0;
}

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const Verarbeitungsinformationsschluessel& a, const VerarbeitungsSicht& b) const {
    return vergleicheVerarbeitung(a.getTyp(), a.getVerfahren(), a.getDatenart(),
                                  a.getUnterfallart(), a.getVeranlagungszeitraum().getJahr(),
                                  NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, b.verfahren,
                                  b.datenart, b.unterfallart, b.jahr) < 0;
}

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const VerarbeitungsSicht& a, const Verarbeitungsinformationsschluessel& b) const {
    return vergleicheVerarbeitung(NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, a.verfahren,
                                  a.datenart, a.unterfallart, a.jahr, b.getTyp(), b.getVerfahren(),
                                  b.getDatenart(), b.getUnterfallart(),
                                  b.getVeranlagungszeitraum().getJahr()) < 0;
}

inline ErweiterungsIndex& NoltErweiterungsManager::erweiterungen() {
    return *std::launder(reinterpret_cast<ErweiterungsIndex*>(erweiterungsSpeicher));
}

inline const ErweiterungsIndex& NoltErweiterungsManager::erweiterungen() const {
    return *std::launder(reinterpret_cast<const ErweiterungsIndex*>(erweiterungsSpeicher));
}

NoltErweiterungsManager::NoltErweiterungsManager(const std::string* const suchPfad)
    : pluginManager(nullptr), zurueckgenommen(nullptr), testSpeichermangelNachEintraegen(-1) {
    static_assert(sizeof(ErweiterungsIndex) <= sizeof erweiterungsSpeicher &&
                      alignof(ErweiterungsIndex) <= alignof(std::uint64_t),
                  "the registry keeps its index in erweiterungsSpeicher");
    new (erweiterungsSpeicher) ErweiterungsIndex();
    try {
        pluginManager = suchPfad != nullptr ? new NOlTPluginManager(this, *suchPfad)
                                            : new NOlTPluginManager(this);
    } catch (...) {
        // The destructor does not run for a constructor that throws.
        erweiterungen().~ErweiterungsIndex();
        throw;
    }
}

NoltErweiterungsManager::~NoltErweiterungsManager() {
    // A line that cannot be written is lost; the teardown goes on.
    if (pluginManager != nullptr) {
        nolt::util::logLineNoexcept(NOLT_LOG_INFO,
                                    "NoltErweiterungsManager: Deregistriere Instanz am "
                                    "NOlTPluginManager ...");
        pluginManager->removeObserver(this);
        delete pluginManager;
        pluginManager = nullptr;
    }
    if (!erweiterungen().empty()) {
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG,
                                    "Noch Erweiterungen durch NoltPluginV1 registriert. "
                                    "Speicherloch möglich!");
    }
    erweiterungen().~ErweiterungsIndex();
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz() {
    if (RegistryProzesszustand::erzeugtAufDiesemThread()) {
        RegistryProzesszustand::meldeEigeneErzeugung();
        return nullptr;
    }
    RegistryProzesszustand& zustand = RegistryProzesszustand::get();
    if (NoltErweiterungsManager* const fertig = zustand.fertig()) {
        return fertig;
    }
    bool neu = false;
    return zustand.erzeugeEinmal(nullptr, neu);
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz(const std::string& suchPfad) {
    bool gelesen = false;
    return getInstanz(suchPfad, gelesen, nullptr);
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz(const std::string& suchPfad,
                                                             bool& gelesen,
                                                             std::string* const grund) {
    gelesen = false;
    RegistryProzesszustand& zustand = RegistryProzesszustand::get();
    bool neu = false;
    NoltErweiterungsManager* registry = nullptr;
    if (!RegistryProzesszustand::erzeugtAufDiesemThread()) {
        registry = zustand.fertig();
    }
    if (registry == nullptr) {
        registry = zustand.erzeugeEinmal(&suchPfad, neu);
    }
    if (registry == nullptr) {
        if (grund != nullptr) {
            *grund = "getInstanz() waehrend der Erzeugung der Instanz auf demselben Thread";
        }
        return nullptr;
    }
    // The waiting callers' directories are read one after another: the plugin manager runs one
    // change at a time.
    gelesen = neu || registry->getPluginManager().versucheSetPluginSuchPfad(suchPfad, grund);
    return registry;
}

NOlTPluginManager& NoltErweiterungsManager::getPluginManager() { return *pluginManager; }

void NoltErweiterungsManager::addDependingObject(INotificationObject* object) {
    RegistryProzesszustand::get().abhaengige().hinzufuegen(object);
}

bool NoltErweiterungsManager::removeDependingObject(const INotificationObject* object) {
    return RegistryProzesszustand::get().abhaengige().entfernen(object);
}

void NoltErweiterungsManager::testPruefeSpeichermangel() {
    if (testSpeichermangelNachEintraegen < 0) {
        return;
    }
    if (testSpeichermangelNachEintraegen == 0) {
        testSpeichermangelNachEintraegen = -1;
        throw std::bad_alloc();
    }
    --testSpeichermangelNachEintraegen;
}

Schluesselstreit& NoltErweiterungsManager::streitFuerVermerk() {
    if (streit == nullptr) {
        streit = std::make_unique<Schluesselstreit>();
    }
    return *streit;
}

// Filing one key of a service extension, with the record of the loser when the key is contested.
class NoltErweiterungsManager::Ablage {
  public:
    // passt: the extension is of the class its type stands for.
    static void fileSchluessel(NoltErweiterungsManager& registry, NOlTErweiterung* erweiterung,
                               const bool passt, const ErweiterungsIndex::Fall& fall,
                               const Unterfallart& unterfallart,
                               const Veranlagungszeitraum& zeitraum, Protokoll& protokoll) {
        ErweiterungsIndex& erweiterungen = registry.erweiterungen();
        const tag_erweiterung_typ typ = erweiterung->getTyp();
        const std::int32_t jahr = zeitraum.getJahr();
        NOlTErweiterung* const vorhanden = erweiterungen.finde(typ, jahr, fall).erweiterung;
        if (vorhanden == nullptr) {
            protokoll.platzFuerEinen();
            registry.testPruefeSpeichermangel();
            protokoll.service.push_back(
                erweiterungen.fuegeEin(typ, jahr, fall, erweiterung, passt));
            return;
        }
        nolt::util::logLine(NOLT_LOG_INFO,
                            "ErweiterungsManager: Es existiert schon eine Erweiterung mit dem "
                            "Schluessel: ",
                            getErweiterungsTypName(typ), "/", unterfallart.getText(), "/",
                            zeitraum.getText(), " nutze die Erweiterung mit der hoeheren Version.");
        if (vorhanden == erweiterung) {
            // The extension files a key of its own again: nobody lost it.
            return;
        }
        const nolt::util::Version vorhandene(produktVersion(vorhanden));
        const nolt::util::Version neue(produktVersion(erweiterung));
        const bool ersetzt = neue > vorhandene;
        const Schluesselstreit::Verlust verlust =
            ersetzt
                ? Schluesselstreit::Verlust{vorhanden, erweiterung, NOLT_VERLUST_HOEHERE_VERSION}
                : Schluesselstreit::Verlust{erweiterung, vorhanden,
                                            nolt::util::Version::compare(vorhandene, neue) > 0
                                                ? NOLT_VERLUST_HOEHERE_VERSION
                                                : NOLT_VERLUST_FRUEHER_GELESEN};
        Schluesselstreit& streit = registry.streitFuerVermerk();
        protokoll.platzFuerEinen();
        registry.testPruefeSpeichermangel();
        protokoll.streit.push_back(streit.vermerke(typ, unterfallart, zeitraum, verlust));
        if (!ersetzt) {
            return;
        }
        protokoll.platzFuerEinen();
        registry.testPruefeSpeichermangel();
        protokoll.service.push_back(erweiterungen.ersetze(typ, jahr, fall, erweiterung, passt));
    }
};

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
    // Before the protocol's mark: nothing that it records may move.
    erweiterungen().verdichte();
    Protokoll protokoll;
    protokoll.namensMarke = erweiterungen().namensMarke();
    try {
        // Room for every key the coverage claims, at most, so that the table is not rebuilt
        // again and again while a large plugin is filed.
        std::size_t ansprueche = 0;
        for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
            if (const auto* const mitAbdeckung =
                    dynamic_cast<NOlTUaVzServiceErweiterung*>(erweiterung)) {
                for (const auto& eintrag : mitAbdeckung->getVeranlagungszeitraumUnterfallartMap()) {
                    ansprueche += eintrag.second.size();
                }
            }
        }
        erweiterungen().reserviere(ansprueche);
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
    } catch (...) {
        // Undo in reverse order; none of these steps allocates.
        for (auto it = protokoll.zaehler.rbegin(); it != protokoll.zaehler.rend(); ++it) {
            *it->first -= it->second;
        }
        // The records of losses refer to the entries, so they go first.
        for (auto it = protokoll.streit.rbegin(); it != protokoll.streit.rend(); ++it) {
            streit->undo(*it);
        }
        for (auto it = protokoll.verarbeitung.rbegin(); it != protokoll.verarbeitung.rend(); ++it) {
            verarbeitungsinformationen.erase(*it);
        }
        erweiterungen().undo(protokoll.service, protokoll.namensMarke);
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
            testPruefeSpeichermangel();
            protokoll.verarbeitung.push_back(
                verarbeitungsinformationen.emplace_hint(found, schluessel, erweiterung));
        } else if (found->second != erweiterung) {
            Schluesselstreit& streitfaelle = streitFuerVermerk();
            protokoll.platzFuerEinen();
            testPruefeSpeichermangel();
            protokoll.streit.push_back(streitfaelle.vermerke(
                &found->first, Schluesselstreit::Verlust{erweiterung, found->second,
                                                         NOLT_VERLUST_FRUEHER_REGISTRIERT}));
        }
        zaehle(schluessel, 1, &protokoll);
    }
}

void NoltErweiterungsManager::registriereService(NOlTUaVzServiceErweiterung* erweiterung,
                                                 Protokoll& protokoll) {
    const bool passt = passtZumTyp(erweiterung);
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
        const ErweiterungsIndex::Fall fall(erweiterungen(), unterfallart);
        for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
            Ablage::fileSchluessel(*this, erweiterung, passt, fall, unterfallart, zeitraum,
                                   protokoll);
        }
    }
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
    entferne(plugin, false);
}

void NoltErweiterungsManager::pluginZurueckgenommen(NoltPlugin* plugin) {
    const auto trace =
        nolt::util::TraceScope::open("NoltErweiterungsManager::pluginZurueckgenommen");
    entferne(plugin, true);
}

void NoltErweiterungsManager::entferne(NoltPlugin* plugin, const bool nurEigene) {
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
                if (found == verarbeitungsinformationen.end()) {
                    continue;
                }
                if (found->second == erweiterung) {
                    if (streit != nullptr) {
                        streit->vergiss(&found->first);
                    }
                    verarbeitungsinformationen.erase(found);
                } else if (streit != nullptr) {
                    streit->vergiss(&found->first, erweiterung);
                }
            }
        } else if (const auto* const mitAbdeckung =
                       dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung)) {
            const tag_erweiterung_typ typ = erweiterung->getTyp();
            for (const auto& eintrag : mitAbdeckung->getVeranlagungszeitraumUnterfallartMap()) {
                const ErweiterungsIndex::Fall fall(erweiterungen(), eintrag.first);
                for (const Veranlagungszeitraum& zeitraum : eintrag.second) {
                    const bool entfernt = erweiterungen().entferne(
                        typ, zeitraum.getJahr(), fall, nurEigene ? erweiterung : nullptr);
                    if (streit == nullptr || streit->empty()) {
                        continue;
                    }
                    const Schluesselstreit::DienstSicht sicht{typ, zeitraum.getJahr(),
                                                              eintrag.first};
                    if (entfernt) {
                        streit->vergiss(sicht);
                    } else if (nurEigene) {
                        streit->vergiss(sicht, erweiterung);
                    }
                }
            }
        }
    }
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

namespace {

// The entry for the case type and the period's year, else for the not-set period. Inline in each
// lookup, which spares it a call.
[[gnu::always_inline]] inline ErweiterungsIndex::Treffer findeEintrag(
    const ErweiterungsIndex& erweiterungen, const tag_erweiterung_typ typ,
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) {
    return erweiterungen.finde(typ, zeitraum.getJahr(), unterfallart, VZ_NICHT_GESETZT.getJahr());
}

}  // namespace

template <typename Erweiterung, std::int32_t Typ>
Erweiterung* NoltErweiterungsManager::findeServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    // An entry of the type holds an extension of this class exactly when it fits its type.
    const ErweiterungsIndex::Treffer treffer = findeEintrag(
        erweiterungen(), static_cast<tag_erweiterung_typ>(Typ), unterfallart, zeitraum);
    return treffer.passt ? static_cast<Erweiterung*>(treffer.erweiterung) : nullptr;
}

template NOLTPLUGIN_EXPORT NOlTValidierungsServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
    const Unterfallart&, const Veranlagungszeitraum&) const;
template NOLTPLUGIN_EXPORT NOlTFeldInfoDatenServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
    const Unterfallart&, const Veranlagungszeitraum&) const;

NOlTDruckvorlagenServiceErweiterung* NoltErweiterungsManager::findeDruckvorlagenServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    const ErweiterungsIndex::Treffer treffer = findeEintrag(
        erweiterungen(), NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, unterfallart, zeitraum);
    return treffer.passt ? static_cast<NOlTDruckvorlagenServiceErweiterung*>(treffer.erweiterung)
                         : nullptr;
}

NOlTVerarbeitungsinformationserweiterung*
NoltErweiterungsManager::findeVerarbeitungsinformationserweiterung(
    const std::string& verfahren, const std::string& datenart, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) const {
    auto found = verarbeitungsinformationen.find(
        VerarbeitungsSicht{verfahren, datenart, unterfallart, zeitraum.getJahr()});
    if (found == verarbeitungsinformationen.end()) {
        found = verarbeitungsinformationen.find(
            VerarbeitungsSicht{verfahren, datenart, unterfallart, VZ_NICHT_GESETZT.getJahr()});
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
    return findeEintrag(erweiterungen(), typ, unterfallart, zeitraum).erweiterung != nullptr;
}

std::vector<NOlTDruckvorlagenServiceErweiterung*>
NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen() const {
    const auto trace = nolt::util::TraceScope::open(
        "NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen");
    std::vector<NOlTDruckvorlagenServiceErweiterung*> ergebnis;
    for (const ErweiterungsIndex::Eintrag& eintrag :
         erweiterungen().geordnet(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG)) {
        if (eintrag.passt) {
            ergebnis.push_back(
                static_cast<NOlTDruckvorlagenServiceErweiterung*>(eintrag.erweiterung));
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

std::vector<Schluesselverlust> NoltErweiterungsManager::getSchluesselverluste() const {
    const auto trace =
        nolt::util::TraceScope::open("NoltErweiterungsManager::getSchluesselverluste");
    std::vector<Schluesselverlust> ergebnis;
    if (streit == nullptr) {
        return ergebnis;
    }
    streit->fuerJedenDienst([this, &ergebnis](
                                const ErweiterungsSchluessel& schluessel,
                                const std::vector<Schluesselstreit::Verlust>& verluste) {
        const ErweiterungsIndex::Fall fall(erweiterungen(), schluessel.getUnterfallart());
        NOlTErweiterung* const inhaber =
            erweiterungen()
                .finde(schluessel.getTyp(), schluessel.getVeranlagungszeitraum().getJahr(), fall)
                .erweiterung;
        for (const Schluesselstreit::Verlust& verlust : verluste) {
            // A loser of an earlier holder lost to the one that took the key from it with a
            // higher version as well.
            ergebnis.push_back(Schluesselverlust{
                schluessel.getTyp(), std::string(), std::string(), schluessel.getUnterfallart(),
                schluessel.getVeranlagungszeitraum(), inhaber, verlust.verlierer,
                verlust.gegen == inhaber ? verlust.grund : NOLT_VERLUST_HOEHERE_VERSION});
        }
    });
    for (const auto& eintrag : verarbeitungsinformationen) {
        const std::vector<Schluesselstreit::Verlust>* const verluste =
            streit->verluste(&eintrag.first);
        if (verluste == nullptr) {
            continue;
        }
        for (const Schluesselstreit::Verlust& verlust : *verluste) {
            ergebnis.push_back(Schluesselverlust{
                eintrag.first.getTyp(), eintrag.first.getVerfahren(), eintrag.first.getDatenart(),
                eintrag.first.getUnterfallart(), eintrag.first.getVeranlagungszeitraum(),
                eintrag.second, verlust.verlierer, verlust.grund});
        }
    }
    return ergebnis;
}
