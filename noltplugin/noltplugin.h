// Umbrella header of the framework library: every public header a host or plugin needs.
#ifndef NOLTPLUGIN_NOLTPLUGIN_H
#define NOLTPLUGIN_NOLTPLUGIN_H

#include <noltapi/noltapi.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>
#include <noltplugin/support/VersionInfo.h>

#endif
