// Keys of the registry lookup and memory benchmarks and the plugin that files them. Key i has the
// type 1, 2 or 8 (i mod 3), the year kJahr, and as its case type either the number i + 1 or a
// name made of a real case-type name and a six-digit serial ("SpezRechtFreischaltung_000042"),
// so that names share long prefixes as real ones do; questions spell names in another letter
// case. The registry is the process's own, searching an empty directory.
#ifndef BENCH_REGISTRYBENCHKEYS_H
#define BENCH_REGISTRYBENCHKEYS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace bench {

// The baseline's key of a numbered case type in absl::flat_hash_map (hashed through AbslHashValue,
// which needs no abseil header here).
struct NummernSchluessel {
    std::int32_t typ;
    std::int32_t nummer;
    std::int32_t jahr;
    bool operator==(const NummernSchluessel& o) const {
        return typ == o.typ && nummer == o.nummer && jahr == o.jahr;
    }
    template <typename H>
    friend H AbslHashValue(H h, const NummernSchluessel& k) {
        return H::combine(std::move(h), k.typ, k.nummer, k.jahr);
    }
};

constexpr std::int32_t kJahr = 2023;
constexpr tag_erweiterung_typ kTypen[3] = {NOLT_CHECK_SERVICE_ERWEITERUNG,
                                           NOLT_UFA_DATEN_SERVICE_ERWEITERUNG,
                                           NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG};

inline tag_erweiterung_typ typVon(const std::int32_t i) { return kTypen[i % 3]; }

inline Veranlagungszeitraum jahr(const std::int32_t j = kJahr) {
    return Veranlagungszeitraum(0, j, 0, 0, 0, std::to_string(j), 0);
}

// The name of key i as filed; with gefragt, every letter of the first 64 bytes' ASCII part in
// the other case.
inline std::string name(const std::int32_t i, const bool gefragt) {
    static const char* const kStaemme[] = {"SpezRechtFreischaltung",
                                           "MirvakErklaerungDaten",
                                           "AntraegeRechteLoeschen",
                                           "AbrufcodeAntrag",
                                           "Bilanz_5_1",
                                           "KapEStInvStG",
                                           "Lohnersatzleistung",
                                           "\xC3\x9C"
                                           "bermittlungAnlageKind"};
    char serie[16];
    std::snprintf(serie, sizeof serie, "_%06d", static_cast<int>(i / 8));
    std::string text = std::string(kStaemme[i % 8]) + serie;
    if (gefragt) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
    }
    return text;
}

inline Unterfallart fall(const std::int32_t i, const bool benannt, const bool gefragt) {
    return benannt ? Unterfallart(name(i, gefragt)) : Unterfallart(i + 1);
}

class BenchRecord : public NoltPluginV1 {
  public:
    BenchRecord()
        : NoltPluginV1(std::make_unique<nolt::tools::SharedLib>(
              nolt::util::FileSystemPath("nirgends/noltcheck.so"), false)) {
        setProduktVersion("38, 4, 2, 0");
    }
};

inline NoltErweiterungsManager& registry() {
    static NoltErweiterungsManager* const instanz = [] {
        const std::filesystem::path leer =
            std::filesystem::temp_directory_path() / "nolt-bench-leer";
        std::filesystem::create_directories(leer);
        return NoltErweiterungsManager::getInstanz(leer.string());
    }();
    return *instanz;
}

// A print-template extension whose coverage is given whole: the class adds case types one at a
// time, which takes a walk over the coverage each, too slow for 300,000 of them.
class BenchDruck : public NOlTDruckvorlagenServiceErweiterung {
  public:
    explicit BenchDruck(Abdeckung abdeckung) : m_abdeckung(std::move(abdeckung)) {}
    BenchDruck(const BenchDruck&) = default;
    BenchDruck* clone() const override { return new BenchDruck(*this); }
    const Abdeckung& getVeranlagungszeitraumUnterfallartMap() const override { return m_abdeckung; }

  private:
    Abdeckung m_abdeckung;
};

// A plugin record with a check, a field-info data and a print-template extension that cover the
// keys 0..n-1 of their type; the caller files and removes it.
inline std::unique_ptr<BenchRecord> plugin(const std::int32_t n, const bool benannt) {
    auto record = std::make_unique<BenchRecord>();
    const Veranlagungszeitraum vz = jahr();
    for (std::int32_t t = 0; t < 3; ++t) {
        std::list<Unterfallart> faelle;
        for (std::int32_t i = t; i < n; i += 3) {
            faelle.push_back(fall(i, benannt, false));
        }
        if (t == 0) {
            record->addErweiterung(NOlTValidierungsServiceErweiterung(faelle, vz));
        } else if (t == 1) {
            record->addErweiterung(NOlTFeldInfoDatenServiceErweiterung(faelle, vz));
        } else {
            // All numbered or all named: Unterfallart's less-than orders them.
            NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
            for (const Unterfallart& u : faelle) {
                abdeckung.emplace(u, std::list<Veranlagungszeitraum>{vz});
            }
            faelle.clear();
            record->addErweiterung(BenchDruck(std::move(abdeckung)));
        }
    }
    return record;
}

// Sixteen-byte names: eight lower-case letters, then eight bytes that leave the name as it is
// when lowered, no number text. With waehle, the second word is chosen so that an unseeded
// multiply-and-shift hash over eight-byte words (the registry's hash before it was seeded) maps
// every name onto one value, as a plugin or a file could choose them; without, it is random.
inline std::vector<std::string> sechzehnByteNamen(const std::size_t anzahl, const bool waehle) {
    constexpr std::uint64_t kFaktor = 0x9E3779B97F4A7C15ULL;
    const auto schritt = [](const std::uint64_t h, const std::uint64_t w) {
        const std::uint64_t x = (h ^ w) * kFaktor;
        return x ^ (x >> 31);
    };
    std::vector<std::string> namen;
    const std::uint64_t ziel = 0x6E616D656E616D65ULL;
    std::uint64_t zufall = 0x853C49E6748FEA9BULL;
    for (std::uint64_t serie = 0; namen.size() < anzahl; ++serie) {
        char erstes[8];
        std::uint64_t rest = serie;
        for (char& c : erstes) {
            c = static_cast<char>('a' + rest % 26);
            rest /= 26;
        }
        std::uint64_t w1 = 0;
        std::memcpy(&w1, erstes, 8);
        zufall = zufall * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t w2 = waehle ? schritt(0, w1) ^ ziel : zufall ^ (zufall >> 29);
        std::string name(erstes, 8);
        name.append(reinterpret_cast<const char*>(&w2), 8);
        if (name.find('\0') != std::string::npos || nolt::util::toLowerUtf8(name) != name ||
            Unterfallart(name).getNummer() != Unterfallart::KEINE_NUMMER) {
            continue;
        }
        namen.push_back(name);
    }
    return namen;
}

// A plugin record with one check extension that covers the names for kJahr.
inline std::unique_ptr<BenchRecord> pluginMitNamen(const std::vector<std::string>& namen) {
    auto record = std::make_unique<BenchRecord>();
    std::list<Unterfallart> faelle;
    for (const std::string& name : namen) {
        faelle.emplace_back(name);
    }
    record->addErweiterung(NOlTValidierungsServiceErweiterung(faelle, jahr()));
    return record;
}

}  // namespace bench
}  // namespace nolt

#endif
