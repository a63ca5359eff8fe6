// Failure of the plugin loader: its kind and a message that starts with the kind's name. Plugin
// discovery catches it as std::exception and logs what().
#ifndef NOLTPLUGIN_PLUGIN_PLUGINLOADEREXCEPTION_H
#define NOLTPLUGIN_PLUGIN_PLUGINLOADEREXCEPTION_H

#include <exception>
#include <string>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/PluginLoaderFehler.h>

class NOLTPLUGIN_EXPORT PluginLoaderException : public std::exception {
  public:
    // The message is the kind's prefix ("STRUKTUR_FEHLER: " etc.) followed by the text; a kind
    // without a name gives the text alone.
    PluginLoaderException(PluginLoaderFehler art, const std::string& text);
    ~PluginLoaderException() override;
    PluginLoaderException(const PluginLoaderException&) = default;
    PluginLoaderException& operator=(const PluginLoaderException&) = default;

    const char* what() const noexcept override;

    PluginLoaderFehler getArt() const { return art; }
    const std::string& getMeldung() const { return meldung; }

  private:
    PluginLoaderFehler art;
    std::string meldung;
};

#endif
