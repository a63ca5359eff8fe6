// Turns the handle of a candidate library into a version-1 plugin record: loads the library,
// asks it for its plugin interface versions, lets the record initialise itself and accepts the
// plugin only with the core version. Called by plugin discovery once per candidate.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINLOADER_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINLOADER_H

#include <memory>

#include <noltapi/SharedLib.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/NoltPlugin.h>

class NOLTPLUGIN_EXPORT NOlTPluginLoader {
  public:
    NOlTPluginLoader() = delete;

    // The handle passes to the loader: it ends up in the returned record or is destroyed. Null
    // when the library reports no plugin version at all. Throws PluginLoaderException (library
    // not loadable, entry point missing, version other than 1), NoltPluginInitException
    // (initialisation failed, product version differs from the core version) and
    // std::bad_alloc. The library is unloaded before the caller sees an exception that the
    // plugin's own code threw, so such an exception is passed on as a new object made by the
    // framework: a copy for NoltException, NoltPluginInitException, PluginLoaderException and
    // std::bad_alloc, else a NoltPluginInitException 610001228 with the exception's text (or
    // a text saying that it was of no standard type). No failure leaves the library loaded by
    // the loader.
    static std::unique_ptr<NoltPlugin> loadPlugin(std::unique_ptr<nolt::tools::SharedLib> lib);
};

#endif
