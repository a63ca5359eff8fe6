// How the framework passes on an exception that plugin code threw. Such an exception may refer
// to the plugin library's own code (on Windows the thrower hands the runtime the address of a
// destructor stub inside the library), and the framework may unload the library before the caller
// handles it. So the loader, the use counting of the plugin record and the service extensions
// end the plugin's exception while the library is loaded and pass on a copy made here.
#ifndef NOLTPLUGIN_PLUGIN_PLUGINAUSNAHME_H
#define NOLTPLUGIN_PLUGIN_PLUGINAUSNAHME_H

#include <exception>
#include <string>

namespace nolt {
namespace plugin {

// What a standard exception of another type, or one of no standard type, becomes.
enum class AusnahmeErsatz {
    // NoltPluginInitException 610001228 with the exception's text.
    initialisierung,
    // std::runtime_error with the exception's text.
    laufzeit
};

// Call only inside a catch handler. A copy, made by the framework, of the exception being
// handled: std::bad_alloc, NoltPluginInitException, NoltException and PluginLoaderException as
// themselves, any other standard exception as the replacement with its what(), and an exception
// of no standard type as the replacement with the text unbekanntVor + unbekanntName +
// unbekanntNach. When making the copy runs out of memory, the copy is std::bad_alloc.
std::exception_ptr kopiereLaufendeAusnahme(AusnahmeErsatz ersatz, const char* unbekanntVor,
                                           const std::string& unbekanntName,
                                           const char* unbekanntNach) noexcept;

}  // namespace plugin
}  // namespace nolt

#endif
