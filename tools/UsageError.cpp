#include "UsageError.h"

namespace nolt {
namespace host {

UsageError::UsageError(const std::string& message) : std::runtime_error(message) {}

}  // namespace host
}  // namespace nolt
