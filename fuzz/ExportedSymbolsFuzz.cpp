// Fuzz target: the host tool's reader of export tables, on the bytes of a damaged or hostile
// library file. It must stay inside the bytes, end on any counts a file claims, and answer its
// questions about what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ExportedSymbols.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string image(reinterpret_cast<const char*>(data), size);
    const nolt::host::ExportedSymbols symbols = nolt::host::ExportedSymbols::ofImage(image);
    check(symbols.readable() || symbols.names().empty());
    for (const std::string& name : symbols.names()) {
        check(symbols.contains(name));
        static_cast<void>(symbols.lookalike(name));
    }
    static_cast<void>(symbols.lookalike("nolt_plugin_get_types"));
    return 0;
}
