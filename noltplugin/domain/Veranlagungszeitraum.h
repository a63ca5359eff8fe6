// Assessment period: the year and the further components that identify it, its text form for log
// lines and a value carried along unchanged. Plugins and the core library build these values and
// the registry compares them by year; the field order is shared and must not change.
#ifndef NOLTPLUGIN_DOMAIN_VERANLAGUNGSZEITRAUM_H
#define NOLTPLUGIN_DOMAIN_VERANLAGUNGSZEITRAUM_H

#include <cstdint>
#include <string>

#include <noltplugin/domain/IVeranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT Veranlagungszeitraum
    : public nolt::noltplugin::iface::IVeranlagungszeitraum {
  public:
    // The values of VZ_NICHT_GESETZT.
    Veranlagungszeitraum();
    Veranlagungszeitraum(std::int32_t art, std::int32_t jahr, std::int32_t wert1,
                         std::int32_t wert2, std::int32_t wert3, std::string text,
                         std::int32_t zusatz);
    ~Veranlagungszeitraum() override;
    Veranlagungszeitraum(const Veranlagungszeitraum& other);
    Veranlagungszeitraum& operator=(const Veranlagungszeitraum& other);

    Veranlagungszeitraum& getZeitraum() override;
    const Veranlagungszeitraum& getZeitraumConst() const override;

    std::int32_t getArt() const;
    // Inline: the registry's key order reads it at every tree node of its maps.
    std::int32_t getJahr() const { return m_jahr; }
    std::int32_t getWert1() const;
    std::int32_t getWert2() const;
    std::int32_t getWert3() const;
    const std::string& getText() const;
    std::int32_t getZusatz() const;

    // -1, 0 or 1 by jahr, then wert3, wert1, wert2; art, text and zusatz take no part.
    int compare(const Veranlagungszeitraum& other) const;
    bool operator<(const Veranlagungszeitraum& other) const;
    bool operator==(const Veranlagungszeitraum& other) const;
    bool operator!=(const Veranlagungszeitraum& other) const;

  private:
    std::int32_t m_art;
    std::int32_t m_jahr;
    std::int32_t m_wert1;
    std::int32_t m_wert2;
    std::int32_t m_wert3;
    std::string m_text;
    std::int32_t m_zusatz;
};

// art 5, jahr 0, wert1 0, wert2 0, wert3 -1, empty text, zusatz 0. A period that equals it (jahr 0,
// wert1 0, wert2 0, wert3 -1) is not set.
extern NOLTPLUGIN_EXPORT const Veranlagungszeitraum VZ_NICHT_GESETZT;

#endif
