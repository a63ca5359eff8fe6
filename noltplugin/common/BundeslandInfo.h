// One row of the federal-state table: a state, one of its tax-number prefixes, its name and short
// name. Bundesland reads the table; hosts may list it through Bundesland::getBundeslandTabelle().
#ifndef NOLTPLUGIN_COMMON_BUNDESLANDINFO_H
#define NOLTPLUGIN_COMMON_BUNDESLANDINFO_H

#include <cstdint>
#include <string>

#include <noltplugin/common/Bundesland.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace common {

struct NOLTPLUGIN_EXPORT BundeslandInfo {
    BundeslandInfo(Bundesland::BundeslandId id, std::int32_t landesNr, std::string name,
                   std::string kurzName);
    ~BundeslandInfo();
    BundeslandInfo(const BundeslandInfo& other);
    BundeslandInfo& operator=(const BundeslandInfo& other);

    Bundesland::BundeslandId id;
    std::int32_t landesNr;
    std::string name;
    std::string kurzName;
};

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt

#endif
