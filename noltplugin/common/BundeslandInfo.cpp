/*
 * Builds and copies the rows of the state table as plain values, each owning its two texts.
 */
#include <noltplugin/common/BundeslandInfo.h>

#include <utility>

namespace nolt {
namespace noltplugin {
namespace common {

// Within the parentheses a name means the parameter, so the moves take from the by-value
// arguments.
BundeslandInfo::BundeslandInfo(Bundesland::BundeslandId id, std::int32_t landesNr, std::string name,
                               std::string kurzName)
    : id(id), landesNr(landesNr), name(std::move(name)), kurzName(std::move(kurzName)) {}

BundeslandInfo::~BundeslandInfo() = default;

BundeslandInfo::BundeslandInfo(const BundeslandInfo& other) = default;

BundeslandInfo& BundeslandInfo::operator=(const BundeslandInfo& other) = default;

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt
