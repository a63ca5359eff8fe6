/*
 * Implements the part of a plugin record that does not depend on the plugin interface version:
 * taking over the library handle, storing what the plugin reports about itself, and answering
 * whether the record is in use. Status writes take the record's recursive lock through a scoped
 * guard that also counts nesting, and the in-use query combines that lock, the depth, the use
 * count and the run flag. A record ends either by plain destruction or by being retired first and
 * destroyed later; a shared flag makes sure its end is traced once.
 */
#include <noltplugin/plugin/NoltPlugin.h>

#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <noltplugin/plugin/AbbauSpur.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/Nutzungszaehler.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>
#include <noltplugin/support/VersionInfo.h>

namespace {

std::string coreNameOf(const nolt::tools::SharedLib* lib) {
    if (lib == nullptr) {
        throw std::invalid_argument("NoltPlugin: keine Bibliothek angegeben");
    }
    return lib->getCoreName();
}

}  // namespace

// The name is read from the member, because the parameter of the same name has been moved from by
// then. This relies on sharedLib being declared before name in the class.
NoltPlugin::NoltPlugin(const nolt::plugin2::iface::NoltPluginVersion& version,
                       std::unique_ptr<nolt::tools::SharedLib> sharedLib)
    : version(version),
      sharedLib(std::move(sharedLib)),
      status(NOLT_PLUGIN_STATUS_NEU),
      useCount(std::make_unique<Nutzungszaehler>()),
      name(coreNameOf(this->sharedLib.get())) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::NoltPlugin");
}

NoltPlugin::~NoltPlugin() {
    std::optional<AbbauSpur> trace;
    if (!abbauGeschrieben) {
        trace.emplace("NoltPlugin::~NoltPlugin");
    }
    // Released explicitly so that the handle goes while the trace above is still open and the
    // other members still exist.
    sharedLib.reset();
}

void NoltPlugin::mustereAus() noexcept {
    // Pairs with the acquire load in istAusgemustert().
    ausgemustert.store(true, std::memory_order_release);
    // No use is held: the library is not loaded, and the file may be replaced now.
    if (sharedLib != nullptr) {
        sharedLib->releaseFile();
    }
    // Derived trace first, then base, the order in which destructors run. The cast works here
    // because the object is still whole; inside ~NoltPlugin() it would yield null.
    if (dynamic_cast<const NoltPluginV1*>(this) != nullptr) {
        const AbbauSpur trace("NoltPluginV1::~NoltPluginV1");
    }
    { const AbbauSpur trace("NoltPlugin::~NoltPlugin"); }
    abbauGeschrieben = true;
}

nolt::plugin2::iface::NoltPluginVersion NoltPlugin::getVersion() const { return version; }

const std::string& NoltPlugin::getName() const { return name; }

nolt::tools::SharedLib* NoltPlugin::getSharedLib() { return sharedLib.get(); }

const std::string& NoltPlugin::getProductVersion() const { return produktVersion; }

const std::string& NoltPlugin::getFileVersion() const { return fileVersion; }

void NoltPlugin::setOnLoadFuncName(const std::string& funcName) { onLoadFuncName = funcName; }

void NoltPlugin::setOnUnloadFuncName(const std::string& funcName) { onUnloadFuncName = funcName; }

void NoltPlugin::setVersion(const std::string& neueProduktVersion,
                            const std::string& neueFileVersion) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::setVersion");
    produktVersion = neueProduktVersion;
    fileVersion = neueFileVersion;
}

void NoltPlugin::setProduktVersion(const std::string& neueProduktVersion) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::setProduktVersion");
    produktVersion = neueProduktVersion;
}

void NoltPlugin::setFileVersion(const std::string& neueFileVersion) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::setFileVersion");
    fileVersion = neueFileVersion;
}

void NoltPlugin::setStatus(const nolt_plugin_status_t& neuerStatus) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::setStatus");
    // The lock is recursive, so a thread already inside a use of this record can set the status
    // without blocking itself.
    const Benutzung benutzung(*this);
    status.store(neuerStatus, std::memory_order_relaxed);
}

NoltPlugin::Benutzung::Benutzung(const NoltPlugin& plugin)
    : m_plugin(plugin), m_sperre(plugin.benutzungsSperre) {
    // The lock is held by now, since m_sperre is initialised before the body runs. The destructor
    // body likewise counts down before m_sperre unlocks, so the plain integer is only changed
    // under the lock.
    ++m_plugin.benutzungsTiefe;
}

NoltPlugin::Benutzung::~Benutzung() { --m_plugin.benutzungsTiefe; }

std::int32_t NoltPlugin::getUseCount() const { return useCount->summe(); }

bool NoltPlugin::istInBenutzung() const {
    // Trying instead of waiting keeps the query from blocking behind a running load function. The
    // depth and aktiv are read only if the lock was obtained, as the condition stops at the first
    // true term.
    std::unique_lock<std::recursive_mutex> sperre(benutzungsSperre, std::try_to_lock);
    // Not had: another thread is using or releasing the plugin right now. Had with a depth: this
    // thread is, and has come here from the plugin's load or unload function. A run of uses not
    // ended: a release that gave back the last use is on its way to unload the library.
    return !sperre.owns_lock() || benutzungsTiefe > 0 || useCount->summe() != 0 || aktiv;
}

void NoltPlugin::addLabelInformation(const LabelEintrag& eintrag) {
    const auto trace = nolt::util::TraceScope::open("NoltPlugin::addLabelInformation");
    labels.push_back(eintrag);
}

bool NoltPlugin::checkVersion() const {
    // Parsed once, on the first call; the product version is parsed on each call because its
    // setters can change it.
    static const nolt::util::Version kernVersion(nolt::plugin::kCoreVersion);
    return kernVersion == nolt::util::Version(produktVersion);
}

std::string NoltPlugin::toString() const {
    std::ostringstream out;
    // A failed write throws instead of returning a truncated text.
    out.exceptions(std::ios::badbit | std::ios::failbit);
    out.imbue(std::locale::classic());
    out << "Typ: " << static_cast<std::int32_t>(version) << std::endl;
    out << "ProduktVersion: " << produktVersion << std::endl;
    out << "FileVersion: " << fileVersion << std::endl;
    out << "Bibliothek: " << sharedLib->getName() << std::endl;
    return out.str();
}
