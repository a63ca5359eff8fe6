// Umbrella header of the framework library: every public header a host or plugin needs.
#ifndef NOLTPLUGIN_NOLTPLUGIN_H
#define NOLTPLUGIN_NOLTPLUGIN_H

#include <noltapi/noltapi.h>
#include <noltplugin/common/Bundesland.h>
#include <noltplugin/common/BundeslandInfo.h>
#include <noltplugin/common/DruckSteuerNummer.h>
#include <noltplugin/common/Finanzamt.h>
#include <noltplugin/domain/IVeranlagungszeitraum.h>
#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/NoltKonstanten.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/IPlugin.h>
#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/NoltPluginVersion.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/plugin/PluginLoaderFehler.h>
#include <noltplugin/plugin/nolt_plugin_status_t.h>
#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>
#include <noltplugin/support/VersionInfo.h>

#endif
