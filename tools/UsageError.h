// Failure of the host tool caused by its command line (unknown subcommand, a year that is no
// number, an unknown type name, a directory that does not exist). The tool reports it in one line
// on standard error and exits with code 2.
#ifndef NOLT_TOOLS_USAGEERROR_H
#define NOLT_TOOLS_USAGEERROR_H

#include <stdexcept>
#include <string>

namespace nolt {
namespace host {

class UsageError : public std::runtime_error {
  public:
    explicit UsageError(const std::string& message);
};

}  // namespace host
}  // namespace nolt

#endif
