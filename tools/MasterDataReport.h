// Answers of the subcommands that need no plugin: the federal-state table (states), the printed
// form of tax numbers (stnr) and the framework library's name and versions (version).
#ifndef NOLT_TOOLS_MASTERDATAREPORT_H
#define NOLT_TOOLS_MASTERDATAREPORT_H

#include <string>
#include <vector>

#include "Answer.h"

namespace nolt {
namespace host {

class MasterDataReport {
  public:
    static Answer states();
    // Throws UsageError for a number that is not 13 digits.
    static Answer taxNumbers(const std::vector<std::string>& numbers);
    static Answer version();
};

}  // namespace host
}  // namespace nolt

#endif
