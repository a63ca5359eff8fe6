// The keys that more than one extension filed, and who lost each to whom: records only for
// contested keys. NoltErweiterungsManager makes a record whenever it files a key that an entry
// holds already, undoes the records of a failed registration, and drops them with the key or the
// extension; its listing of losses (getSchluesselverluste) reads them. Private to the framework.
// Like the registry's entries, the records change only in the registry's exclusive operations.
#ifndef NOLTPLUGIN_REGISTRY_SCHLUESSELSTREIT_H
#define NOLTPLUGIN_REGISTRY_SCHLUESSELSTREIT_H

#include <cstdint>
#include <map>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/Schluesselverlust.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOlTErweiterung;

class Schluesselstreit {
  public:
    // One loss: who lost, to whom, and why.
    struct Verlust {
        NOlTErweiterung* verlierer;
        // The holder it lost to; null once that one is gone. When it is not the key's holder now,
        // a later holder took the key from it with a higher product version.
        NOlTErweiterung* gegen;
        nolt_verlustgrund_t grund;
    };

    // A service key's parts, for lookups that copy nothing.
    struct DienstSicht {
        tag_erweiterung_typ typ;
        std::int32_t jahr;
        const Unterfallart& unterfallart;
    };

  private:
    struct DienstOrdnung {
        using is_transparent = void;
        bool operator()(const ErweiterungsSchluessel& a, const ErweiterungsSchluessel& b) const {
            return ErweiterungsSchluessel::Ordnung::vergleiche(a, b) < 0;
        }
        bool operator()(const ErweiterungsSchluessel& a, const DienstSicht& b) const {
            return ErweiterungsSchluessel::Ordnung::vergleiche(
                       a.getTyp(), a.getVeranlagungszeitraum().getJahr(), a.getUnterfallart(),
                       b.typ, b.jahr, b.unterfallart) < 0;
        }
        bool operator()(const DienstSicht& a, const ErweiterungsSchluessel& b) const {
            return ErweiterungsSchluessel::Ordnung::vergleiche(
                       a.typ, a.jahr, a.unterfallart, b.getTyp(),
                       b.getVeranlagungszeitraum().getJahr(), b.getUnterfallart()) < 0;
        }
    };
    using DienstKarte = std::map<ErweiterungsSchluessel, std::vector<Verlust>, DienstOrdnung>;
    // Processing-information keys by the address of the registry's entry.
    using VerarbeitungsKarte =
        std::map<const Verarbeitungsinformationsschluessel*, std::vector<Verlust>>;

  public:
    // What one record changed, for undoing it.
    class Vermerk {
      private:
        friend class Schluesselstreit;
        enum class Art { nichts, dienst, verarbeitung };
        Art art = Art::nichts;
        // The record began with this loss.
        bool neu = false;
        DienstKarte::iterator dienst{};
        VerarbeitungsKarte::iterator verarbeitung{};
    };

    bool empty() const { return dienste.empty() && verarbeitungen.empty(); }

    // Records that verlust.verlierer lost the service key to verlust.gegen; nothing when that
    // loss is on record already. Either records it or throws std::bad_alloc and changes nothing.
    Vermerk vermerke(tag_erweiterung_typ typ, const Unterfallart& unterfallart,
                     const Veranlagungszeitraum& zeitraum, const Verlust& verlust);
    // The same for the processing-information key of the registry's entry at eintrag.
    Vermerk vermerke(const Verarbeitungsinformationsschluessel* eintrag, const Verlust& verlust);
    // Undoes the record; records made after it must be undone first. Allocates nothing.
    void undo(const Vermerk& vermerk) noexcept;

    // The key is no longer filed: its records go. Allocates nothing.
    void vergiss(const DienstSicht& schluessel) noexcept;
    void vergiss(const Verarbeitungsinformationsschluessel* eintrag) noexcept;
    // The extension is gone while another keeps the key: its losses go, and losses to it are
    // kept as losses to a holder that is gone. Allocates nothing.
    void vergiss(const DienstSicht& schluessel, const NOlTErweiterung* erweiterung) noexcept;
    void vergiss(const Verarbeitungsinformationsschluessel* eintrag,
                 const NOlTErweiterung* erweiterung) noexcept;

    // Every contested service key in key order, with its losses in the order they happened.
    template <typename Besuch>
    void fuerJedenDienst(Besuch&& besuch) const {
        for (const auto& eintrag : dienste) {
            besuch(eintrag.first, eintrag.second);
        }
    }
    // The losses of the processing-information key of the entry at eintrag; null when it was
    // never contested.
    const std::vector<Verlust>* verluste(const Verarbeitungsinformationsschluessel* eintrag) const;

  private:
    static bool vermerkt(const std::vector<Verlust>& verluste, const Verlust& verlust);
    static void vergissIn(std::vector<Verlust>& verluste, const NOlTErweiterung* erweiterung);

    DienstKarte dienste;
    VerarbeitungsKarte verarbeitungen;
};

#endif
