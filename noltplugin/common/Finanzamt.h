// A tax office value: its number and seven descriptive texts that the library neither fills nor
// reads. Bundesland hands out (always empty) lists of them.
#ifndef NOLTPLUGIN_COMMON_FINANZAMT_H
#define NOLTPLUGIN_COMMON_FINANZAMT_H

#include <cstdint>
#include <string>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace common {

class NOLTPLUGIN_EXPORT Finanzamt {
  public:
    // Number 0, state 1.
    Finanzamt();
    // State 0.
    explicit Finanzamt(const std::int32_t& nummer);
    virtual ~Finanzamt();
    Finanzamt(const Finanzamt& other);
    Finanzamt& operator=(const Finanzamt& other);

    std::int32_t getNummer() const;
    // 0 after construction from a number, 1 after default construction.
    std::int16_t getZustand() const;

  private:
    bool loadFinanzamt();

    std::int32_t m_nummer;
    std::int16_t m_zustand;
    std::string m_name;
    std::string m_strasse;
    std::string m_postleitzahl;
    std::string m_ort;
    std::string m_telefon;
    std::string m_bankverbindung;
    std::string m_bemerkung;
};

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt

#endif
