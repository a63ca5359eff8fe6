#include <noltplugin/plugin/AbbauSpur.h>

AbbauSpur::AbbauSpur(const char* const name) noexcept {
    try {
        m_scope.emplace(nolt::tools::logging::Logger::getThreadLogger(), nolt::util::kLogCategory,
                        NOLT_LOG_TRACE, name);
    } catch (...) {
        // The entry line is lost, and with it the scope.
    }
}
