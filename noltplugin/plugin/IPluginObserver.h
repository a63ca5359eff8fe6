// Observer of the plugin manager: told of every plugin that the manager loads or removes. The
// extension registry is the observer in the product; tests register their own.
#ifndef NOLTPLUGIN_PLUGIN_IPLUGINOBSERVER_H
#define NOLTPLUGIN_PLUGIN_IPLUGINOBSERVER_H

class NoltPlugin;

class IPluginObserver {
  public:
    // The plugin was loaded and is in the manager's list.
    virtual void pluginErzeugt(NoltPlugin* plugin) = 0;
    // The plugin has left the manager's list and is destroyed right after the call; forget it.
    virtual void pluginZerstoert(NoltPlugin* plugin) = 0;

  protected:
    // Observers are owned and deleted by whoever registered them, never through this interface.
    ~IPluginObserver() = default;
};

#endif
