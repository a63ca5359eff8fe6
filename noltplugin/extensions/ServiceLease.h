// One service object fetched from an extension with holeService() and given back with release()
// when the lease ends, on every path, also when an exception passes. The framework counts a use
// of the plugin for each object out, keeps the plugin's library loaded while any is out, and
// unloads it after the last release, so an object must not be used after its lease has ended.
// Erweiterung is one of the typed extension classes (NOlTValidierungsServiceErweiterung, ...),
// whose holeService() returns the service of its kind. For hosts (see docs/embedding.md).
#ifndef NOLTPLUGIN_EXTENSIONS_SERVICELEASE_H
#define NOLTPLUGIN_EXTENSIONS_SERVICELEASE_H

#include <exception>
#include <type_traits>
#include <utility>

#include <noltplugin/support/LogLine.h>

namespace nolt {
namespace noltplugin {

template <typename Erweiterung>
class ServiceLease {
  public:
    using Dienst = std::remove_pointer_t<decltype(std::declval<Erweiterung&>().holeService())>;

    // Holds nothing when the extension has no object to give (the library or the factory could
    // not be had, the factory made none, the extension's plugin was removed); an exception of
    // the factory or the plugin's load function passes.
    explicit ServiceLease(Erweiterung& erweiterung)
        : m_erweiterung(&erweiterung), m_dienst(erweiterung.holeService()) {}
    ServiceLease(ServiceLease&& andere) noexcept
        : m_erweiterung(andere.m_erweiterung), m_dienst(std::exchange(andere.m_dienst, nullptr)) {}
    ServiceLease& operator=(ServiceLease&& andere) noexcept {
        if (this != &andere) {
            gibZurueckOhneAusnahme();
            m_erweiterung = andere.m_erweiterung;
            m_dienst = std::exchange(andere.m_dienst, nullptr);
        }
        return *this;
    }
    // Gives the object back. A failure then (an exception of the object's destructor) cannot
    // pass a destructor: it is logged at level 3.
    ~ServiceLease() { gibZurueckOhneAusnahme(); }
    ServiceLease(const ServiceLease&) = delete;
    ServiceLease& operator=(const ServiceLease&) = delete;

    Dienst* get() const noexcept { return m_dienst; }
    Dienst* operator->() const noexcept { return m_dienst; }
    explicit operator bool() const noexcept { return m_dienst != nullptr; }

    // Gives the object back now; afterwards the lease holds nothing. An exception of the
    // object's destructor passes, with the object given back all the same.
    void zurueckgeben() {
        if (m_dienst != nullptr) {
            m_erweiterung->release(std::exchange(m_dienst, nullptr));
        }
    }

  private:
    void gibZurueckOhneAusnahme() noexcept {
        try {
            zurueckgeben();
        } catch (const std::exception& fehler) {
            nolt::util::logLineNoexcept(
                NOLT_LOG_WARNUNG,
                "ServiceLease: Rueckgabe des Serviceobjekts scheiterte: ", fehler.what());
        } catch (...) {
            nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG,
                                        "ServiceLease: Rueckgabe des Serviceobjekts scheiterte.");
        }
    }

    Erweiterung* m_erweiterung;
    Dienst* m_dienst;
};

}  // namespace noltplugin
}  // namespace nolt

#endif
