/*
 * Hands code and text to NoltException and adds no state of its own; copying and destruction are
 * defaulted here, out of line from the class.
 */
#include <noltapi/NoltPluginInitException.h>

namespace nolt {
namespace exception {

NoltPluginInitException::NoltPluginInitException(nolt_fehlercode code, const std::string& text)
    : NoltException(code, text) {}

NoltPluginInitException::~NoltPluginInitException() = default;

NoltPluginInitException::NoltPluginInitException(const NoltPluginInitException& other) = default;

NoltPluginInitException& NoltPluginInitException::operator=(const NoltPluginInitException& other) =
    default;

}  // namespace exception
}  // namespace nolt
