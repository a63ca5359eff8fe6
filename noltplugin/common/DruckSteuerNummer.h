// Conversion of a tax number from the uniform 13-digit form into the printed form of its federal
// state. Offered to hosts; nothing inside the library calls it.
#ifndef NOLTPLUGIN_COMMON_DRUCKSTEUERNUMMER_H
#define NOLTPLUGIN_COMMON_DRUCKSTEUERNUMMER_H

#include <string>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace common {

// Replaces out by the printed form of the uniform form, or by the empty text when its first two
// characters name no state or the federal finance office. Characters are copied unchecked; pieces
// are cut at the end of the input and at a zero character. The result has at most 13 characters.
// Input and output may be the same string.
NOLTPLUGIN_EXPORT void Format_StNr(const std::string& uniform, std::string& out);

// The printed form of the first 13 characters of the uniform form.
NOLTPLUGIN_EXPORT std::string getDruckSteuerNummer(const std::string& uniform);

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt

#endif
