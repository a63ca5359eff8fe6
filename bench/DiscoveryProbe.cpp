// Whole-process probe of plugin discovery: walks the directory given as the only argument and
// selects the candidates with the plugin manager's own code (its search-path constructor). The
// candidates of the discovery tree are empty files, which the loader refuses before loading.
// Prints the number of plugins loaded.
//
// It reports the time of the candidate search alone (platform/InnerTime.h): from the manager's
// line that it searches the directory, written just before the walk, to its line that it reads
// the first candidate, written once the walk has collected them all (or to the end of the
// discovery when there is none). A thread logger that wants the progress lines takes the times.
#include <cstdio>
#include <exception>
#include <string>

#include <noltapi/Logger.h>
#include <noltplugin/plugin/NOlTPluginManager.h>

#include "platform/InnerTime.h"

namespace {

using nolt::tools::logging::LogCategory;
using nolt::tools::logging::Logger;

class Durchsuchung : public NOlTPluginManager {
  public:
    explicit Durchsuchung(const std::string& verzeichnis)
        : NOlTPluginManager(nullptr, verzeichnis) {}
    ~Durchsuchung() override = default;
    Durchsuchung(const Durchsuchung&) = delete;
    Durchsuchung& operator=(const Durchsuchung&) = delete;
};

class Stoppuhr : public Logger {
  public:
    bool toBeLogged(LogCategory, nolt_log_level_t level) const override {
        return level == NOLT_LOG_INFO;
    }
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t, LogCategory) override {
        if (m_anfang < 0 && beginntMit(text, "NOlTPluginManager: Suche Plugins im Verzeichnis: ")) {
            m_anfang = inner_time_now();
        } else if (m_anfang >= 0 && m_ende < 0 &&
                   beginntMit(text, "NOlTPluginManager: Lese Bibliothek: ")) {
            m_ende = inner_time_now();
        }
        return nolt_fehlercode{};
    }
    // The time of the search, or a negative value when it did not start.
    double dauer() {
        if (m_anfang >= 0 && m_ende < 0) {
            m_ende = inner_time_now();
        }
        return m_anfang < 0 ? -1.0 : m_ende - m_anfang;
    }

  private:
    static bool beginntMit(const std::string& text, const char* anfang) {
        return text.rfind(anfang, 0) == 0;
    }

    double m_anfang = -1.0;
    double m_ende = -1.0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nolt_bench_discovery DIRECTORY\n");
        return 2;
    }
    try {
        Stoppuhr uhr;
        Logger::setThreadLogger(&uhr);
        const Durchsuchung manager(argv[1]);
        const double dauer = uhr.dauer();
        Logger::setThreadLogger(nullptr);
        if (dauer < 0) {
            std::fprintf(stderr, "the manager did not say that it searches %s\n", argv[1]);
            return 1;
        }
        inner_time_report(dauer);
        std::printf("%zu\n", manager.getRegistriertePlugins().size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
