// nolt-plugin-scanner: the scanner process of the noltplugin framework, started by discovery to
// check plugin candidates before they are loaded in the host. Not for people to run.
#include <noltplugin/scanner/NoltPruefprozess.h>

int main(int argc, char** argv) { return NoltPruefprozess::starteAlsPruefprozess(argc, argv); }
