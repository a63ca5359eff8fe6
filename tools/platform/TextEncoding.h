// How the host tool's 8-bit texts (paths, names, the framework's messages, arguments) reach UTF-8
// JSON and the console. On Windows these texts are in the code page of the file functions (ANSI,
// or OEM when the process asked for it); on POSIX names are bytes in no fixed encoding.
#ifndef NOLT_TOOLS_PLATFORM_TEXTENCODING_H
#define NOLT_TOOLS_PLATFORM_TEXTENCODING_H

#include <memory>
#include <streambuf>
#include <string>

namespace nolt {
namespace host {
namespace platform {

// The text as valid UTF-8: on Windows converted from the file functions' code page; on POSIX with
// every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string toUtf8(const std::string& text);

// The text as a terminal may show it: control characters, C1 controls and bidirectional
// overrides written as escapes (nolt::util::escapeForTerminal), read in the encoding of the
// tool's texts (on Windows the file functions' code page, whose bytes 0x80 to 0x9F are letters).
std::string forTerminal(const std::string& text);

// A stream buffer that writes the tool's text to the console of standard output (or standard
// error) so that it reads right there: on Windows as UTF-16 through the console functions. Null
// when that stream is no console or the platform needs nothing of the kind; the caller then
// writes the bytes as they are.
std::unique_ptr<std::streambuf> consoleBuffer(bool standardError);

}  // namespace platform
}  // namespace host
}  // namespace nolt

#endif
