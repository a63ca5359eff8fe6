/*
 * Builds the whole message once, in the constructor, so that what() can hand out its text without
 * allocating.
 */
#include <noltplugin/plugin/PluginLoaderException.h>

namespace {

std::string prefixOf(const PluginLoaderFehler art) {
    switch (art) {
        case UNGUELTIGE_PLUGIN_VERSION:
            return "UNGUELTIGE_PLUGIN_VERSION: ";
        case STRUKTUR_FEHLER:
            return "STRUKTUR_FEHLER: ";
        case BIBLIOTHEK_FEHLER:
            return "BIBLIOTHEK_FEHLER: ";
    }
    return std::string();
}

}  // namespace

PluginLoaderException::PluginLoaderException(const PluginLoaderFehler art, const std::string& text)
    : art(art), meldung(prefixOf(art) + text) {}

PluginLoaderException::~PluginLoaderException() = default;

// The pointer is good until the exception is destroyed or assigned to.
const char* PluginLoaderException::what() const noexcept { return meldung.c_str(); }
