// Interface of objects of the core library or the host that depend on the extension registry:
// registered with NoltErweiterungsManager::addDependingObject, they are told when the registry goes
// away at library unload, while the registry and its plugins still exist. Implemented outside the
// framework; the framework calls only benachrichtige(). Header-only, so that an implementer needs
// no symbol of the framework library.
#ifndef NOLTPLUGIN_REGISTRY_INOTIFICATIONOBJECT_H
#define NOLTPLUGIN_REGISTRY_INOTIFICATIONOBJECT_H

#include <cstdint>

namespace nolt {
namespace noltplugin {

class INotificationObject {
  public:
    // The event passed by the registry.
    enum : std::int32_t {
        // The registry is about to be destroyed; forget every pointer obtained from it.
        REGISTRY_WIRD_ZERSTOERT = 0
    };

    virtual ~INotificationObject() = default;
    // The result is not used by the registry.
    virtual std::int32_t benachrichtige(std::int32_t ereignis) = 0;

  protected:
    INotificationObject() = default;
    INotificationObject(const INotificationObject&) = default;
    INotificationObject& operator=(const INotificationObject&) = default;
};

}  // namespace noltplugin
}  // namespace nolt

#endif
