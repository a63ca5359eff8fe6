/*
 * Carries an error code and a message text, which the text-only constructors fill by delegating to
 * the two-argument ones.
 */
#include <noltplugin/support/NoltException.h>

namespace nolt {
namespace exception {

NoltException::~NoltException() = default;

// The pointer reaches into m_text, so it dies with this exception or when another is assigned to
// it.
const char* NoltException::what() const noexcept { return m_text.c_str(); }

NoltException::NoltException(nolt_fehlercode code, const std::string& text)
    : m_code(code), m_text(text) {}

// Constructing a std::string from a null pointer is undefined, hence the check before m_text is
// built.
NoltException::NoltException(nolt_fehlercode code, const char* text)
    : m_code(code), m_text(text != nullptr ? text : "") {}

NoltException::NoltException(const std::string& text)
    : NoltException(NOLT_FEHLER_ALLGEMEIN, text) {}

// A null text passes through to the two-argument form, which handles it.
NoltException::NoltException(const char* text) : NoltException(NOLT_FEHLER_ALLGEMEIN, text) {}

NoltException::NoltException(const NoltException& other) = default;

NoltException& NoltException::operator=(const NoltException& other) = default;

nolt_fehlercode NoltException::getFehlercode() const { return m_code; }

const std::string& NoltException::getFehlertext() const { return m_text; }

}  // namespace exception
}  // namespace nolt
