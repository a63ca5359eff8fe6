/*
 * Turns a number or a text into a case type and compares case types. Number texts are converted,
 * so 7 and "007" get the same number and compare equal, while the text stays as given. All
 * operators go through compare(), which turns to the texts as soon as one side has no number.
 */
#include <noltplugin/domain/Unterfallart.h>

#include <stdexcept>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/NoltKonstanten.h>
#include <noltplugin/support/FileSystemPath.h>
#include <boost/lexical_cast.hpp>

namespace {

// White space alone or a lone sign gives false, so such a text stays a name.
bool isNumberText(const std::string& text) {
    std::string::size_type first = text.find_first_not_of(TRIM_ZEICHEN);
    if (first == std::string::npos) {
        return false;
    }
    std::string::size_type last = text.find_last_not_of(TRIM_ZEICHEN);
    if (text[first] == '+' || text[first] == '-') {
        first = text.find_first_not_of(TRIM_ZEICHEN, first + 1);
        if (first == std::string::npos || first > last) {
            return false;
        }
    }
    for (std::string::size_type i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// Must run before the std::string is built, which does not accept a null pointer.
const char* checkedText(const char* text) {
    if (text == nullptr) {
        throw std::invalid_argument("Unterfallart: Text ist ein Nullzeiger");
    }
    return text;
}

}  // namespace

Unterfallart::Unterfallart() : m_nummer(KEINE_NUMMER), m_text("notset") {}

Unterfallart::Unterfallart(std::int32_t nummer)
    : m_nummer(nummer), m_text(nolt::util::toDecimalString(nummer)) {}

Unterfallart::Unterfallart(const char* text) : Unterfallart(std::string(checkedText(text))) {}

Unterfallart::Unterfallart(const std::string& text) : m_nummer(KEINE_NUMMER), m_text(text) {
    if (isNumberText(m_text)) {
        m_nummer = boost::lexical_cast<std::int32_t>(m_text);
    }
}

std::int32_t Unterfallart::getNummer() const { return m_nummer; }

const std::string& Unterfallart::getText() const { return m_text; }

// A case type built from -99 keeps the text "-99" but counts as having no number.
bool Unterfallart::hatNummer() const { return m_nummer != KEINE_NUMMER; }

int Unterfallart::compareTexte(const Unterfallart& other) const {
    return nolt::util::compareLowerUtf8(m_text, other.m_text);
}

bool Unterfallart::operator<(const Unterfallart& other) const { return compare(other) < 0; }

bool Unterfallart::operator==(const Unterfallart& other) const { return compare(other) == 0; }

bool Unterfallart::operator!=(const Unterfallart& other) const { return compare(other) != 0; }

// The default constructor does not read TRIM_ZEICHEN, so this needs no constant of another module.
const Unterfallart UFA_NICHT_GESETZT;
