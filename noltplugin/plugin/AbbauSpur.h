// Trace scope of the destructors of plugin management (manager and records). A destructor cannot
// pass a failure on, so a logger that fails on the entry line loses that line and the scope's exit
// line instead of ending the process.
#ifndef NOLTPLUGIN_PLUGIN_ABBAUSPUR_H
#define NOLTPLUGIN_PLUGIN_ABBAUSPUR_H

#include <optional>

#include <noltplugin/support/TraceScope.h>

class AbbauSpur {
  public:
    // The name is not copied, as for TraceScope.
    explicit AbbauSpur(const char* name) noexcept;
    AbbauSpur(const AbbauSpur&) = delete;
    AbbauSpur& operator=(const AbbauSpur&) = delete;

  private:
    std::optional<nolt::util::TraceScope> m_scope;
};

#endif
