#include <noltplugin/extensions/NOlTErweiterung.h>

#include <stdexcept>

namespace {

constexpr std::int32_t kFlagAnzahl = 5;

bool istGueltigesFlag(const nolt_erweiterung_flag_t flag) {
    const std::int32_t wert = flag;
    return wert >= 0 && wert < kFlagAnzahl;
}

}  // namespace

NOlTErweiterung::NOlTErweiterung(const tag_erweiterung_typ typ_)
    : typ(typ_), plugin(nullptr), flags(), ausgegeben(0) {}

NOlTErweiterung::NOlTErweiterung(const NOlTErweiterung& other) = default;

NOlTErweiterung::~NOlTErweiterung() = default;

void NOlTErweiterung::setzeFlag(const nolt_erweiterung_flag_t flag, const bool wert) {
    if (!istGueltigesFlag(flag)) {
        throw std::out_of_range("invalid bitset position");
    }
    flags.set(static_cast<std::size_t>(flag), wert);
}

bool NOlTErweiterung::istFlagGesetzt(const nolt_erweiterung_flag_t flag) const {
    return istGueltigesFlag(flag) && flags.test(static_cast<std::size_t>(flag));
}
