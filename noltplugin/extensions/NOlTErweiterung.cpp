/*
 * Keeps an extension's flags and its count of handed-out service objects, which is the sum of a
 * number taken over by copying and the live total in liste.
 */
#include <noltplugin/extensions/NOlTErweiterung.h>

#include <stdexcept>

#include <noltplugin/extensions/Ausgabeliste.h>

namespace {

constexpr std::int32_t kFlagAnzahl = 5;

// The bound must equal the size of flags, since set() and test() of a bitset throw beyond it.
bool istGueltigesFlag(const nolt_erweiterung_flag_t flag) {
    const std::int32_t wert = flag;
    return wert >= 0 && wert < kFlagAnzahl;
}

}  // namespace

NOlTErweiterung::NOlTErweiterung(const tag_erweiterung_typ typ_)
    : typ(typ_), plugin(nullptr), flags(), ausgegeben(0) {}

// Folds the original's live total into ausgegeben while liste starts null: 1 taken over plus 2
// listed gives the copy 3.
NOlTErweiterung::NOlTErweiterung(const NOlTErweiterung& other)
    : typ(other.typ),
      plugin(other.plugin),
      flags(other.flags),
      ausgegeben(other.getAusgegeben()),
      v1Plugin(other.v1Plugin) {}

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

std::int32_t NOlTErweiterung::getAusgegeben() const {
    const Ausgabeliste* const objekte = liste.load(std::memory_order_acquire);
    return objekte == nullptr ? ausgegeben : ausgegeben + objekte->gesamt();
}
