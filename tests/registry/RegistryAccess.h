// Test access to the registry's maps and its allocation-failure hook (the registry names this class
// as a friend; nothing in the framework defines it). Also reaches the plugin manager's own hook.
#ifndef TESTS_REGISTRY_REGISTRYACCESS_H
#define TESTS_REGISTRY_REGISTRYACCESS_H

#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/registry/ErweiterungsIndex.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

class NoltErweiterungsManagerTestZugang {
  public:
    // Everything the registry holds, comparable as a whole.
    struct Stand {
        std::vector<std::pair<std::string, const NOlTErweiterung*>> service;
        std::vector<std::pair<std::string, const NOlTErweiterung*>> verarbeitung;
        std::map<std::string, std::int32_t> verfahren;
        std::map<std::pair<std::string, std::string>, std::int32_t> verfahrenDatenart;
        // "key: holder < loser (reason)" in the order the registry lists its losses.
        std::vector<std::string> verluste;
        bool operator==(const Stand& o) const {
            return service == o.service && verarbeitung == o.verarbeitung &&
                   verfahren == o.verfahren && verfahrenDatenart == o.verfahrenDatenart &&
                   verluste == o.verluste;
        }
    };

    // A service entry reads "type name/case type/year", the case type as its number or its
    // lowered name, in key order.
    static Stand stand(const NoltErweiterungsManager& registry) {
        Stand s;
        for (const ErweiterungsIndex::Eintrag& eintrag : index(registry).geordnet()) {
            s.service.emplace_back(
                std::string(getErweiterungsTypName(eintrag.typ)) + "/" +
                    (eintrag.benannt ? std::string(eintrag.name, eintrag.nameLaenge)
                                     : std::to_string(eintrag.nummer)) +
                    "/" + std::to_string(eintrag.jahr),
                eintrag.erweiterung);
        }
        for (const auto& eintrag : registry.verarbeitungsinformationen) {
            s.verarbeitung.emplace_back(
                eintrag.first.getVerfahren() + "/" + eintrag.first.getDatenart() + "/" +
                    eintrag.first.getUnterfallart().getText() + "/" +
                    std::to_string(eintrag.first.getVeranlagungszeitraum().getJahr()),
                eintrag.second);
        }
        s.verfahren = registry.verfahrenAnzahl;
        s.verfahrenDatenart = registry.verfahrenDatenartAnzahl;
        for (const Schluesselverlust& verlust : registry.getSchluesselverluste()) {
            s.verluste.push_back(text(verlust));
        }
        return s;
    }

    // The extensions that entries point to.
    static std::set<const NOlTErweiterung*> erweiterungen(const NoltErweiterungsManager& registry) {
        std::set<const NOlTErweiterung*> ergebnis;
        for (const ErweiterungsIndex::Eintrag& eintrag : index(registry).geordnet()) {
            ergebnis.insert(eintrag.erweiterung);
        }
        for (const auto& eintrag : registry.verarbeitungsinformationen) {
            ergebnis.insert(eintrag.second);
        }
        return ergebnis;
    }

    // A loss as Stand lists it.
    static std::string text(const Schluesselverlust& verlust) {
        std::ostringstream out;
        out << getErweiterungsTypName(verlust.typ) << "/" << verlust.verfahren << "/"
            << verlust.datenart << "/" << verlust.unterfallart.getText() << "/"
            << verlust.veranlagungszeitraum.getJahr() << ": " << verlust.inhaber << " < "
            << verlust.verlierer << " (" << static_cast<int>(verlust.grund) << ")";
        return out.str();
    }

    // The registry's own index, kept in place in the registry.
    static const ErweiterungsIndex& index(const NoltErweiterungsManager& registry) {
        return *std::launder(
            reinterpret_cast<const ErweiterungsIndex*>(registry.erweiterungsSpeicher));
    }

    static void simuliereSpeichermangelNach(NoltErweiterungsManager& registry,
                                            const std::int32_t eintraege) {
        registry.testSpeichermangelNachEintraegen = eintraege;
    }
};

namespace nolt {
namespace test {

// The plugin manager's test hook, reached through a member pointer named in a derived class.
class PluginManagerZugang : public NOlTPluginManager {
  public:
    using TestLadeschritt = NOlTPluginManager::TestLadeschritt;
    static void armiere(NOlTPluginManager& manager, const TestLadeschritt schritt) {
        (manager.*(&PluginManagerZugang::testSimuliereSpeichermangel))(schritt);
    }

  private:
    PluginManagerZugang() = delete;
};

}  // namespace test
}  // namespace nolt

#endif
