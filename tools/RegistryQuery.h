// The question of the find and service subcommands: extension type, case type and period (and for
// processing information the procedure and data type), read from the command line. Types are
// named check (1), feldinfo (2), verarbeitung (7) and druck (8); the number is accepted too.
#ifndef NOLT_TOOLS_REGISTRYQUERY_H
#define NOLT_TOOLS_REGISTRYQUERY_H

#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "HostOptions.h"

namespace nolt {
namespace host {

class RegistryQuery {
  public:
    // Throws UsageError for an unknown type, a case type or year that does not convert, and
    // for procedure and data type missing with verarbeitung (or given with another type).
    static RegistryQuery fromOptions(const HostOptions& options);

    // The type for a name or number; throws UsageError for anything else.
    static tag_erweiterung_typ parseType(const std::string& text);
    // check, feldinfo, verarbeitung or druck.
    static std::string typeName(tag_erweiterung_typ typ);
    // The period of a year: kind 0 (the year alone identifies it); year 0 is the not-set period.
    static Veranlagungszeitraum periodOfYear(std::int32_t year);

    tag_erweiterung_typ getTyp() const { return typ; }
    const Unterfallart& getUnterfallart() const { return unterfallart; }
    const Veranlagungszeitraum& getVeranlagungszeitraum() const { return zeitraum; }
    const std::string& getVerfahren() const { return verfahren; }
    const std::string& getDatenart() const { return datenart; }
    // "check 10 2023", as the user would type it.
    std::string describe() const;

  private:
    RegistryQuery(tag_erweiterung_typ typ, Unterfallart unterfallart, Veranlagungszeitraum zeitraum,
                  std::string verfahren, std::string datenart);

    tag_erweiterung_typ typ;
    Unterfallart unterfallart;
    Veranlagungszeitraum zeitraum;
    std::string verfahren;
    std::string datenart;
};

}  // namespace host
}  // namespace nolt

#endif
