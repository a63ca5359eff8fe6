// A German federal state (or the federal finance office) with its name and short name, looked up
// in the fixed state table by id or by the two-digit number that begins its tax numbers. Used by
// hosts and by the tax-number formatting.
#ifndef NOLTPLUGIN_COMMON_BUNDESLAND_H
#define NOLTPLUGIN_COMMON_BUNDESLAND_H

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <noltplugin/common/Finanzamt.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace common {

struct BundeslandInfo;

class NOLTPLUGIN_EXPORT Bundesland {
  public:
    enum BundeslandId : std::int32_t {
        BF = 0,  // Bundesamt fuer Finanzen
        BW = 1,
        BY = 2,
        BE = 3,
        BB = 4,
        HB = 5,
        HH = 6,
        HE = 7,
        MV = 8,
        NI = 9,
        NW = 10,
        RP = 11,
        SL = 12,
        SN = 13,
        ST = 14,
        SH = 15,
        TH = 16
    };

    // Name and short name from the first table row with this id; both empty for an id that is
    // not in the table (the id is kept all the same).
    explicit Bundesland(BundeslandId id);
    virtual ~Bundesland();
    Bundesland(const Bundesland& other);
    Bundesland& operator=(const Bundesland& other);

    static Bundesland getById(BundeslandId id);
    // The state of the first row with this number; the federal finance office (id 0) when no
    // row has it.
    static Bundesland getByLandesNr(std::int32_t landesNr);
    // Empty when no row has the number.
    static std::string getBundeslandKurznameByLandesnummer(std::int32_t landesNr);
    // Exact, case-sensitive match against the short names of the table.
    static bool existsBundeslandKurzname(const std::string& kurzName);
    // The 23 rows of the state table in lookup order.
    static const std::vector<BundeslandInfo>& getBundeslandTabelle();

    BundeslandId getId() const;
    std::string getName() const;
    std::string getKurzName() const;

    // Compares the ids only.
    bool equals(const Bundesland& other) const;
    bool equals(BundeslandId id) const;

    // Always empty: the library carries no tax-office lists.
    std::list<Finanzamt> getFinanzaemter() const;
    std::list<Finanzamt> getTestFinanzaemter() const;

  private:
    BundeslandId m_id;
    std::string m_name;
    std::string m_kurzName;
};

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt

#endif
