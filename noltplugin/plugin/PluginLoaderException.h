// Failure of the plugin loader: its kind and a message that starts with the kind's name, and for
// a library that reported a plugin version other than 1 the versions it listed. Plugin discovery
// catches it as std::exception, logs what() and names the versions in its hints.
#ifndef NOLTPLUGIN_PLUGIN_PLUGINLOADEREXCEPTION_H
#define NOLTPLUGIN_PLUGIN_PLUGINLOADEREXCEPTION_H

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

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
    // UNGUELTIGE_PLUGIN_VERSION: every version the library listed, in its order; empty else.
    const std::vector<std::int32_t>& getGemeldeteVersionen() const { return gemeldeteVersionen; }
    void setGemeldeteVersionen(std::vector<std::int32_t> versionen) {
        gemeldeteVersionen = std::move(versionen);
    }

  private:
    PluginLoaderFehler art;
    std::string meldung;
    std::vector<std::int32_t> gemeldeteVersionen;
};

#endif
