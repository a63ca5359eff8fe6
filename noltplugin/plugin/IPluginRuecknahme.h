// Framework-internal companion of IPluginObserver, whose slots are fixed: an observer that also
// implements it is told of a withdrawn announcement (a plugin whose loading failed after observers
// had heard of it) by pluginZurueckgenommen instead of pluginZerstoert, and can undo exactly what
// it did for that plugin. The extension registry implements it; the plugin manager asks for it.
#ifndef NOLTPLUGIN_PLUGIN_IPLUGINRUECKNAHME_H
#define NOLTPLUGIN_PLUGIN_IPLUGINRUECKNAHME_H

class NoltPlugin;

class IPluginRuecknahme {
  public:
    // The announcement of the plugin is withdrawn; it is destroyed right after the call. Forget
    // what was taken from this plugin only.
    virtual void pluginZurueckgenommen(NoltPlugin* plugin) = 0;

  protected:
    // Never deleted through this interface.
    ~IPluginRuecknahme() = default;
};

#endif
