// Fuzz target: the framework's reader of a library file's tables (LibraryTables), on the bytes of
// a damaged or hostile library file. It must stay inside the bytes and inside its bounds whatever
// counts and offsets the file claims, and answer its questions about what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <noltplugin/support/LibraryTables.h>

#include "FuzzCheck.h"

using nolt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nolt::util::LibraryTables;
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const LibraryTables tables = LibraryTables::ofBytes(image);
    check(tables.peakMemory() <= LibraryTables::kMaxMemoryBytes);
    check(tables.format() != LibraryTables::Format::unknown || tables.exportCount() == 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < tables.exportCount(); ++i) {
        const std::string_view name = tables.exportName(i);
        check(!name.empty() && name.size() <= LibraryTables::kMaxNameBytes);
        total += name.size() + 1;
        // Lookups are linear: a few of them keep the runs fast on tables of many names.
        if (i < 16) {
            check(tables.findExport(name) == LibraryTables::Presence::exported);
            static_cast<void>(tables.lookalike(name));
        }
    }
    for (const std::string& name : tables.imports()) {
        check(name.size() <= LibraryTables::kMaxNameBytes);
        total += name.size() + 1;
    }
    check(total <= LibraryTables::kMaxNamesBytes);
    if (tables.findExport("nolt_plugin_get_types") == LibraryTables::Presence::absent) {
        check(tables.exportsComplete());
    }
    static_cast<void>(tables.lookalike("nolt_plugin_get_types"));
    return 0;
}
