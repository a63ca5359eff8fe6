// nolt-plugins: the command-line host of the noltplugin framework.
#include <iostream>

#include "HostTool.h"

int main(int argc, char** argv) {
    nolt::host::HostTool tool(std::cout, std::cerr);
    return tool.run(argc, argv);
}
