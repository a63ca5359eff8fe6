// Repairs text that should be UTF-8: every byte that does not belong to a well-formed UTF-8
// sequence (stray continuation bytes, truncated or overlong sequences, surrogates, code points
// above U+10FFFF) becomes U+FFFD. Used wherever the host tool must hand out valid UTF-8.
#ifndef NOLT_TOOLS_UTF8TEXT_H
#define NOLT_TOOLS_UTF8TEXT_H

#include <string>

namespace nolt {
namespace host {

std::string repairUtf8(const std::string& text);

}  // namespace host
}  // namespace nolt

#endif
