// nolt-plugins: the command-line host of the noltplugin framework.
#include <iostream>
#include <memory>
#include <ostream>

#include "HostTool.h"
#include "platform/CrashEnd.h"
#include "platform/TextEncoding.h"

int main(int argc, char** argv) {
    nolt::host::platform::endCrashesQuietly();
    // On a Windows console the text goes through the console functions, so that it reads right.
    const std::unique_ptr<std::streambuf> outConsole = nolt::host::platform::consoleBuffer(false);
    const std::unique_ptr<std::streambuf> errConsole = nolt::host::platform::consoleBuffer(true);
    std::ostream out(outConsole != nullptr ? outConsole.get() : std::cout.rdbuf());
    std::ostream err(errConsole != nullptr ? errConsole.get() : std::cerr.rdbuf());
    nolt::host::HostTool tool(out, err);
    const int code = tool.run(argc, argv);
    out.flush();
    err.flush();
    return code;
}
