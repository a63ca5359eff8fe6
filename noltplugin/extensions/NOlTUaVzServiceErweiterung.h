// Service extension with a coverage: the case types it serves, each with the periods it serves for
// that case type. The plugin fills the coverage, the registry files the extension under one key per
// case type and period, and the coverage test answers whether a case type and period are served.
// Base of the check, field-info data and print-template extensions.
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTUAVZSERVICEERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTUAVZSERVICEERWEITERUNG_H

#include <list>
#include <map>
#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTUaVzServiceErweiterung : public NOlTServiceErweiterung {
  public:
    // Each case type at most once. Its less-than is Unterfallart's, which is not transitive once
    // numbered and named case types meet (see UnterfallartOrdnung), so find() and at() may miss
    // a case type that the map holds: walk it and compare with == instead.
    using Abdeckung = std::map<Unterfallart, std::list<Veranlagungszeitraum>>;

    ~NOlTUaVzServiceErweiterung() override;

    virtual const Abdeckung& getVeranlagungszeitraumUnterfallartMap() const;
    // A case type already covered (an equal one, whatever the mix of numbered and named case
    // types) keeps its periods; the new ones are dropped. A new case type takes a walk over the
    // coverage; the constructors enter many at once in n log n.
    virtual void addUnterstuetzteUnterfallArt(const Unterfallart& unterfallart,
                                              const Veranlagungszeitraum& zeitraum);
    virtual void addUnterstuetzteUnterfallArt(const Unterfallart& unterfallart,
                                              const std::list<Veranlagungszeitraum>& zeitraeume);
    // The not-set case type asks about all covered case types; a queried period of kind -1 or
    // 5 asks about any period. The kind of the covered period decides which components count.
    virtual bool istUnterfallartUndVeranlagungszeitraumUnterstuetzt(
        const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const;

  protected:
    NOlTUaVzServiceErweiterung(tag_erweiterung_typ typ, const std::string& factoryName);
    // Each case type once, with the one period.
    NOlTUaVzServiceErweiterung(tag_erweiterung_typ typ,
                               const std::list<Unterfallart>& unterfallarten,
                               const Veranlagungszeitraum& zeitraum,
                               const std::string& factoryName);
    NOlTUaVzServiceErweiterung(tag_erweiterung_typ typ, const Abdeckung& abdeckung,
                               const std::string& factoryName);
    NOlTUaVzServiceErweiterung(tag_erweiterung_typ typ, const Unterfallart& unterfallart,
                               const std::list<Veranlagungszeitraum>& zeitraeume,
                               const std::string& factoryName);
    NOlTUaVzServiceErweiterung(tag_erweiterung_typ typ, const Unterfallart& unterfallart,
                               const Veranlagungszeitraum& zeitraum,
                               const std::string& factoryName);
    NOlTUaVzServiceErweiterung(const NOlTUaVzServiceErweiterung& other);

  private:
    void init(const Abdeckung& eintraege);
    void trageEin(const Unterfallart& unterfallart,
                  const std::list<Veranlagungszeitraum>& zeitraeume);

    Abdeckung abdeckung;
};

#endif
