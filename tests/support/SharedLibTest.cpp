// The name a library handle gives its library (the plugin's name): the file name without its
// directory and without the suffix after its last dot.
#include <gtest/gtest.h>

#include <string>

#include <noltapi/SharedLib.h>

namespace {

TEST(SharedLib, CoreNameIsTheFileNameCutAtItsLastDot) {
    struct Case {
        const char* path;
        const char* coreName;
    };
    const Case cases[] = {
        {"/opt/plugins/lib.foo.so", "lib.foo"},
        {"/opt/plugins/noltcheck.so", "noltcheck"},
        {"C:/plugins/noltcheck.dll", "noltcheck"},
        {"noltdruck.so.1", "noltdruck.so"},
        {"/opt/plugins/ohne", "ohne"},
        // A name that is all suffix keeps it.
        {"/opt/plugins/.versteckt", ".versteckt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const nolt::tools::SharedLib lib(nolt::util::FileSystemPath(c.path), false);
        EXPECT_EQ(lib.getCoreName(), c.coreName);
    }
}

}  // namespace
