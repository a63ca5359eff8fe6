// Command-line host of the framework. For now it reports the framework library's own name and
// versions.
#include <iostream>
#include <string>

#include <noltplugin/noltplugin.h>

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "version";
    if (command != "version") {
        std::cerr << "nolt-plugins: unknown subcommand '" << command << "' (known: version)\n";
        return 2;
    }
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    std::cout << "name:            " << info.getName() << '\n'
              << "product version: " << info.getProductVersion() << '\n'
              << "file version:    " << info.getFileVersion() << '\n'
              << "library:         " << nolt::util::FileSystemPath::getModuleFileName() << '\n';
    return 0;
}
