/*
 * Remembers a variable's state, sets another and puts the old one back at the end, absence
 * included.
 */
#include "testkit/ScopedEnvironment.h"

#include <utility>

namespace nolt {
namespace test {

// m_before is read through m_name, so m_name must stay the first member declared.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_before(get(m_name)) {
    set(m_name, value);
}

ScopedEnvironment::~ScopedEnvironment() { set(m_name, m_before); }

}  // namespace test
}  // namespace nolt
