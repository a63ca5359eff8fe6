// A condition of a check extension, identified by its number. The check extension stores its pre-
// and post-conditions for the core library; the framework never reads them.
#ifndef NOLTPLUGIN_EXTENSIONS_BEDINGUNG_H
#define NOLTPLUGIN_EXTENSIONS_BEDINGUNG_H

#include <cstdint>

#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT Bedingung {
  public:
    explicit Bedingung(std::int32_t nummer = 0);
    Bedingung(const Bedingung& other);
    Bedingung& operator=(const Bedingung& other);
    virtual ~Bedingung();

    std::int32_t getNummer() const { return nummer; }
    bool operator==(const Bedingung& other) const { return nummer == other.nummer; }
    bool operator!=(const Bedingung& other) const { return nummer != other.nummer; }

  private:
    std::int32_t nummer;
};

#endif
