// Umbrella header of the core stand-in library: everything a host or plugin uses of noltapi.
#ifndef NOLTAPI_NOLTAPI_H
#define NOLTAPI_NOLTAPI_H

#include <noltapi/FileIdentity.h>
#include <noltapi/LibraryVersionInfo.h>
#include <noltapi/Logger.h>
#include <noltapi/NoltPluginInitException.h>
#include <noltapi/NoltTypes.h>
#include <noltapi/SharedLib.h>
#include <noltapi/StreamLogger.h>
#include <noltapi/noltapi_export.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>

#endif
