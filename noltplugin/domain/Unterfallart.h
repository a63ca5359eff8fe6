// Sub-case type of a filing, known by a number, by a name or by both. Plugins, the core library
// and the registry build, copy and compare these values; the field order is shared with them and
// must not change.
#ifndef NOLTPLUGIN_DOMAIN_UNTERFALLART_H
#define NOLTPLUGIN_DOMAIN_UNTERFALLART_H

#include <cstdint>
#include <string>

#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT Unterfallart {
  public:
    // The number that stands for "no number".
    enum : std::int32_t { KEINE_NUMMER = -99 };

    // The value of UFA_NICHT_GESETZT.
    Unterfallart();
    // Number n with its decimal text.
    explicit Unterfallart(std::int32_t nummer);
    // A text; when it is a number text (blanks, tabs, CR and LF trimmed, then an optional sign
    // and digits only) its value becomes the number. Throws boost::bad_lexical_cast when such a
    // text does not convert as it stands (surrounding white space, beyond 32 bits), and
    // std::invalid_argument for a null pointer.
    explicit Unterfallart(const char* text);
    explicit Unterfallart(const std::string& text);

    std::int32_t getNummer() const;
    const std::string& getText() const;
    bool hatNummer() const;

    // -1, 0 or 1: by number when both have one, otherwise by the lower-cased texts. Not
    // transitive once numbered and named case types meet; containers order by
    // UnterfallartOrdnung, which calls this (inline for numbers) within one kind.
    int compare(const Unterfallart& other) const {
        if (m_nummer != KEINE_NUMMER && other.m_nummer != KEINE_NUMMER) {
            return m_nummer < other.m_nummer ? -1 : (m_nummer > other.m_nummer ? 1 : 0);
        }
        return compareTexte(other);
    }
    bool operator<(const Unterfallart& other) const;
    bool operator==(const Unterfallart& other) const;
    bool operator!=(const Unterfallart& other) const;

  private:
    int compareTexte(const Unterfallart& other) const;

    std::int32_t m_nummer;
    std::string m_text;
};

// Number -99, text "notset"; every case type whose lower-cased text is "notset" equals it.
extern NOLTPLUGIN_EXPORT const Unterfallart UFA_NICHT_GESETZT;

#endif
