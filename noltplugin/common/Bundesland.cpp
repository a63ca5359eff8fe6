/*
 * Maps the numbers of German federal states to an id, a name and a short name, all from one
 * constant table. Lookups scan its rows in order and take the first match, whether they start from
 * an id, a number or a short name. A Bundesland object copies the texts of its row when it is
 * constructed, so its getters don't search again.
 */
#include <noltplugin/common/Bundesland.h>

#include <noltplugin/common/BundeslandInfo.h>

namespace nolt {
namespace noltplugin {
namespace common {
namespace {

const std::vector<BundeslandInfo>& tabelle() {
    // One row per number, not per state: an id may repeat (BY has 91 and 92), and its rows must
    // carry the same texts, because a lookup by id sees just the first.
    static const std::vector<BundeslandInfo> rows{
        {Bundesland::BW, 28, "Baden-Wuertemberg", "BW"},
        {Bundesland::BY, 91, "Bayern", "BY"},
        {Bundesland::BY, 92, "Bayern", "BY"},
        {Bundesland::BE, 11, "Berlin", "BE"},
        {Bundesland::BB, 30, "Brandenburg", "BB"},
        {Bundesland::HB, 24, "Bremen", "HB"},
        {Bundesland::HH, 22, "Hamburg", "HH"},
        {Bundesland::HE, 26, "Hessen", "HE"},
        {Bundesland::MV, 40, "Mecklenburg-Vorpommern", "MV"},
        {Bundesland::NI, 23, "Niedersachsen", "NI"},
        {Bundesland::NW, 51, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 52, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 53, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 54, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 55, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 56, "Nordrhein-Westfalen", "NW"},
        {Bundesland::RP, 27, "Rheinland-Pfalz", "RP"},
        {Bundesland::SL, 10, "Saarland", "SL"},
        {Bundesland::SN, 32, "Sachsen", "SN"},
        {Bundesland::ST, 31, "Sachsen-Anhalt", "ST"},
        {Bundesland::SH, 21, "Schleswig-Holstein", "SH"},
        {Bundesland::TH, 41, "Thueringen", "TH"},
        {Bundesland::BF, 5, "Bundesamt fuer Finanzen", "BF"},
    };
    return rows;
}

// Builds the table while the library loads; the function-local static keeps lookups from other
// modules' static initialisers safe as well.
[[maybe_unused]] const std::vector<BundeslandInfo>& kTabelleBeimLaden = tabelle();

// The pointer refers into the static table, so callers must not free it; null means that no row
// has this number.
const BundeslandInfo* findeNachLandesNr(std::int32_t landesNr) {
    for (const BundeslandInfo& row : tabelle()) {
        if (row.landesNr == landesNr) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

// An id without a row keeps m_id but gets no texts from the table.
Bundesland::Bundesland(BundeslandId id) : m_id(id) {
    for (const BundeslandInfo& row : tabelle()) {
        if (row.id == id) {
            m_name = row.name;
            m_kurzName = row.kurzName;
            break;
        }
    }
}

Bundesland::~Bundesland() = default;

Bundesland::Bundesland(const Bundesland& other) = default;

Bundesland& Bundesland::operator=(const Bundesland& other) = default;

Bundesland Bundesland::getById(BundeslandId id) { return Bundesland(id); }

// Goes from number to id and then through the constructor, so 91 and 92 give equal objects. An
// unknown number yields BF, just as 5 does; the result alone can't tell the two apart.
Bundesland Bundesland::getByLandesNr(std::int32_t landesNr) {
    const BundeslandInfo* const row = findeNachLandesNr(landesNr);
    return Bundesland(row != nullptr ? row->id : BF);
}

// Unlike getByLandesNr, an unknown number gives an empty string here instead of falling back to
// BF.
std::string Bundesland::getBundeslandKurznameByLandesnummer(std::int32_t landesNr) {
    const BundeslandInfo* const row = findeNachLandesNr(landesNr);
    return row != nullptr ? row->kurzName : std::string();
}

// The comparison is exact and case-sensitive: "BY" is found, "by" is not. "BF" counts too, as it
// has a row.
bool Bundesland::existsBundeslandKurzname(const std::string& kurzName) {
    for (const BundeslandInfo& row : tabelle()) {
        if (row.kurzName == kurzName) {
            return true;
        }
    }
    return false;
}

const std::vector<BundeslandInfo>& Bundesland::getBundeslandTabelle() { return tabelle(); }

Bundesland::BundeslandId Bundesland::getId() const { return m_id; }

std::string Bundesland::getName() const { return m_name; }

std::string Bundesland::getKurzName() const { return m_kurzName; }

bool Bundesland::equals(const Bundesland& other) const { return m_id == other.m_id; }

bool Bundesland::equals(BundeslandId id) const { return m_id == id; }

std::list<Finanzamt> Bundesland::getFinanzaemter() const { return {}; }

std::list<Finanzamt> Bundesland::getTestFinanzaemter() const { return {}; }

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt
