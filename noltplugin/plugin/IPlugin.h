// The plugin interface that every plugin record implements. Plugins and the core library call it
// across library boundaries, so the order of its virtual operations is fixed.
#ifndef NOLTPLUGIN_PLUGIN_IPLUGIN_H
#define NOLTPLUGIN_PLUGIN_IPLUGIN_H

#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/NoltPluginVersion.h>

namespace nolt {
namespace plugin2 {
namespace iface {

class NOLTPLUGIN_EXPORT IPlugin {
  public:
    virtual ~IPlugin();
    virtual NoltPluginVersion getVersion() const = 0;
    virtual const std::string& getName() const = 0;
    virtual nolt::tools::SharedLib* getSharedLib() = 0;
    virtual const std::string& getProductVersion() const = 0;
    virtual const std::string& getFileVersion() const = 0;
    virtual void setOnLoadFuncName(const std::string& name) = 0;
    virtual void setOnUnloadFuncName(const std::string& name) = 0;
    // Counts one use; the first use loads the library and calls the plugin's load function.
    virtual void notifyUse() = 0;
    // Gives one use back; the last one calls the unload function and unloads the library.
    virtual void release() = 0;
    virtual std::string toString() const = 0;

  protected:
    IPlugin() = default;
    IPlugin(const IPlugin&) = default;
    IPlugin& operator=(const IPlugin&) = default;
};

}  // namespace iface
}  // namespace plugin2
}  // namespace nolt

#endif
