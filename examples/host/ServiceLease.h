// One service object fetched from an extension with holeService() and given back with release()
// when the lease ends, on every path: the framework counts a use of the plugin for each object
// out, keeps the plugin's library loaded while any is out, and unloads it after the last release.
// Erweiterung is one of the typed extension classes (NOlTValidierungsServiceErweiterung, ...),
// whose holeService() returns the service of its kind.
#ifndef NOLT_EXAMPLE_HOST_SERVICELEASE_H
#define NOLT_EXAMPLE_HOST_SERVICELEASE_H

#include <exception>
#include <iostream>
#include <type_traits>
#include <utility>

namespace nolt {
namespace example {

template <typename Erweiterung>
class ServiceLease {
  public:
    using Dienst = std::remove_pointer_t<decltype(std::declval<Erweiterung&>().holeService())>;

    // Null when the extension has no object to give (the library or the factory could not be
    // had, or the factory made none); a factory's exception passes.
    explicit ServiceLease(Erweiterung& erweiterung_)
        : erweiterung(erweiterung_), dienst(erweiterung_.holeService()) {}
    ~ServiceLease() {
        try {
            zurueckgeben();
        } catch (const std::exception& fehler) {
            std::cerr << "release failed: " << fehler.what() << '\n';
        }
    }
    ServiceLease(const ServiceLease&) = delete;
    ServiceLease& operator=(const ServiceLease&) = delete;

    Dienst* get() const { return dienst; }
    Dienst* operator->() const { return dienst; }

    // Gives the object back now; afterwards the lease holds nothing.
    void zurueckgeben() {
        if (dienst != nullptr) {
            erweiterung.release(std::exchange(dienst, nullptr));
        }
    }

  private:
    Erweiterung& erweiterung;
    Dienst* dienst;
};

}  // namespace example
}  // namespace nolt

#endif
