// The core library's exception for a plugin that cannot be initialised (610001228) or whose
// version does not match the core's (610001229). A NoltException handler catches it.
#ifndef NOLTAPI_NOLTPLUGININITEXCEPTION_H
#define NOLTAPI_NOLTPLUGININITEXCEPTION_H

#include <string>

#include <noltplugin/support/NoltException.h>

namespace nolt {
namespace exception {

class NOLTAPI_EXPORT NoltPluginInitException : public NoltException {
  public:
    NoltPluginInitException(nolt_fehlercode code, const std::string& text);
    ~NoltPluginInitException() override;
    NoltPluginInitException(const NoltPluginInitException& other);
    NoltPluginInitException& operator=(const NoltPluginInitException& other);
};

}  // namespace exception
}  // namespace nolt

#endif
