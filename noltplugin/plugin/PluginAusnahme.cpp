/*
 * Turns the exception being handled into a new one of a type that the framework or the standard
 * library owns, so that the result needs nothing of a plugin library once that is unloaded.
 */
#include <noltplugin/plugin/PluginAusnahme.h>

#include <new>
#include <stdexcept>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/support/NoltException.h>

namespace nolt {
namespace plugin {

namespace {

std::exception_ptr ersatz(const AusnahmeErsatz art, const std::string& text) {
    if (art == AusnahmeErsatz::initialisierung) {
        return std::make_exception_ptr(
            nolt::exception::NoltPluginInitException(NOLT_FEHLER_PLUGIN_INITIALISIERUNG, text));
    }
    return std::make_exception_ptr(std::runtime_error(text));
}

}  // namespace

std::exception_ptr kopiereLaufendeAusnahme(const AusnahmeErsatz art, const char* const unbekanntVor,
                                           const std::string& unbekanntName,
                                           const char* const unbekanntNach) noexcept {
    try {
        try {
            // Rethrows the exception being handled to find its type; the caller must be inside a
            // catch block, as a bare throw elsewhere calls std::terminate().
            throw;
        } catch (const std::bad_alloc&) {
            return std::make_exception_ptr(std::bad_alloc());
        } catch (const nolt::exception::NoltPluginInitException& e) {
            return std::make_exception_ptr(nolt::exception::NoltPluginInitException(e));
        } catch (const nolt::exception::NoltException& e) {
            // Copying through the base reference cuts a derived class down to NoltException
            // itself.
            return std::make_exception_ptr(nolt::exception::NoltException(e));
        } catch (const PluginLoaderException& e) {
            return std::make_exception_ptr(PluginLoaderException(e));
        } catch (const std::exception& e) {
            const char* const text = e.what();
            return ersatz(art, text != nullptr ? text : "");
        } catch (...) {
            return ersatz(art, unbekanntVor + unbekanntName + unbekanntNach);
        }
    } catch (...) {
        // Building a copy or its text can throw in turn; std::bad_alloc then stands in for the
        // original.
        return std::make_exception_ptr(std::bad_alloc());
    }
}

}  // namespace plugin
}  // namespace nolt
