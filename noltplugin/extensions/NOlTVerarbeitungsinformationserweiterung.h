// Processing-information extension (type 7): a plugin's offer of processing information for the
// use cases it lists (procedure, data type, case type, period). The registry files it under each
// use case. Its factory function is "nolt_plugin_get_verarbeitungsinformationsservice".
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTVERARBEITUNGSINFORMATIONSERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTVERARBEITUNGSINFORMATIONSERWEITERUNG_H

#include <string>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/extensions/IVerarbeitungsinformationsservice.h>
#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTVerarbeitungsinformationserweiterung : public NOlTServiceErweiterung {
  public:
    NOlTVerarbeitungsinformationserweiterung();
    NOlTVerarbeitungsinformationserweiterung(const NOlTVerarbeitungsinformationserweiterung& other);
    ~NOlTVerarbeitungsinformationserweiterung() override;

    NOlTVerarbeitungsinformationserweiterung* clone() const override;

    // The object of the factory as an IVerarbeitungsinformationsservice; null when there is none
    // or it is of another kind (then it is given back at once).
    nolt::noltplugin::iface::IVerarbeitungsinformationsservice* holeService();

    // Appends the use case as a key of type 7, also when an equal one is listed already.
    void fuegeAnwendungsfallHinzu(const std::string& verfahren, const std::string& datenart,
                                  const Unterfallart& unterfallart,
                                  const Veranlagungszeitraum& zeitraum);
    std::vector<Verarbeitungsinformationsschluessel> holeUnterstuetzteAnwendungsfaelle() const;
    // The same keys without a copy, for the registry.
    const std::vector<Verarbeitungsinformationsschluessel>& getAnwendungsfaelle() const {
        return anwendungsfaelle;
    }

  private:
    std::vector<Verarbeitungsinformationsschluessel> anwendungsfaelle;
};

#endif
