// Base interface of every service object that a plugin's factory function makes. The framework
// only converts service objects to their kind and, for extensions that ask for it, destroys them
// through this interface's virtual destructor; the core library uses the kinds' operations.
#ifndef NOLTPLUGIN_EXTENSIONS_ISERVICE_H
#define NOLTPLUGIN_EXTENSIONS_ISERVICE_H

#include <string>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IService {
  public:
    virtual ~IService();

    // A name of the service for log lines and diagnostics, such as "ESt-Pruefung 2023".
    virtual std::string getBezeichnung() const = 0;

  protected:
    IService() = default;
    IService(const IService&) = default;
    IService& operator=(const IService&) = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
