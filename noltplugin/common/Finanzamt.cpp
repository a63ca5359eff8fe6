#include <noltplugin/common/Finanzamt.h>

namespace nolt {
namespace noltplugin {
namespace common {

Finanzamt::Finanzamt() : m_nummer(0), m_zustand(1) {}

Finanzamt::Finanzamt(const std::int32_t& nummer) : m_nummer(nummer), m_zustand(0) {}

Finanzamt::~Finanzamt() = default;

Finanzamt::Finanzamt(const Finanzamt& other) = default;

Finanzamt& Finanzamt::operator=(const Finanzamt& other) = default;

std::int32_t Finanzamt::getNummer() const { return m_nummer; }

std::int16_t Finanzamt::getZustand() const { return m_zustand; }

// Nothing to load: the library has no tax-office data.
bool Finanzamt::loadFinanzamt() { return true; }

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt
