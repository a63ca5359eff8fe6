// Key under which a processing-information extension is registered: extension type, procedure,
// data type, case type and period. Plugins build keys for their use cases, the registry orders its
// map of processing-information extensions by them. The field order is shared with plugins and
// the core library and must not change.
#ifndef NOLTPLUGIN_DOMAIN_VERARBEITUNGSINFORMATIONSSCHLUESSEL_H
#define NOLTPLUGIN_DOMAIN_VERARBEITUNGSINFORMATIONSSCHLUESSEL_H

#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOLTPLUGIN_EXPORT Verarbeitungsinformationsschluessel {
  public:
    Verarbeitungsinformationsschluessel(const tag_erweiterung_typ& typ,
                                        const std::string& verfahren, const std::string& datenart,
                                        const Unterfallart& unterfallart,
                                        const Veranlagungszeitraum& veranlagungszeitraum);

    tag_erweiterung_typ getTyp() const { return typ; }
    const std::string& getVerfahren() const { return verfahren; }
    const std::string& getDatenart() const { return datenart; }
    const Unterfallart& getUnterfallart() const { return unterfallart; }
    const Veranlagungszeitraum& getVeranlagungszeitraum() const { return veranlagungszeitraum; }

    // Whether both the case type and the period are not set.
    bool istUnabhaengig() const;

    // By type, procedure and data type (exact bytes), case type, then the period's year only.
    bool operator<(const Verarbeitungsinformationsschluessel& other) const;
    // Neither key is less than the other.
    bool operator==(const Verarbeitungsinformationsschluessel& other) const;
    bool operator!=(const Verarbeitungsinformationsschluessel& other) const;

  private:
    tag_erweiterung_typ typ;
    std::string verfahren;
    std::string datenart;
    Unterfallart unterfallart;
    Veranlagungszeitraum veranlagungszeitraum;
};

#endif
