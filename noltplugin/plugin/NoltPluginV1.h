// Plugin record of plugin interface version 1, the only version the loader accepts. It calls the
// library's initialisation function once, and counts the uses of the plugin: the first use loads
// the library and calls the plugin's load function, the last release calls the unload function
// and unloads the library. Plugin libraries receive it in nolt_plugin_initialize.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINV1_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINV1_H

#include <memory>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/NoltPlugin.h>

class NOLTPLUGIN_EXPORT NoltPluginV1 : public NoltPlugin {
  public:
    ~NoltPluginV1() override;

    void notifyUse() override;
    void release() override;

  protected:
    explicit NoltPluginV1(std::unique_ptr<nolt::tools::SharedLib> sharedLib);

    // Loads the library if needed, calls nolt_plugin_initialize with this record and unloads
    // the library again. Throws NoltPluginInitException 610001228 when the library cannot be
    // loaded, lacks the function or the function returns false; an exception of the function
    // itself passes through with the library still loaded.
    void initialize() override;

  private:
    friend class NOlTPluginLoader;
};

#endif
