#include "CrashEnd.h"

namespace nolt {
namespace host {
namespace platform {

void endCrashesQuietly() {}

void answerCrashesInJson() {}

}  // namespace platform
}  // namespace host
}  // namespace nolt
