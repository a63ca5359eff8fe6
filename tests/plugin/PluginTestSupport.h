// Shared pieces of the plugin-management tests: the fixture libraries, a plugin manager that
// tests may create and reach into, a version-1 record that tests may make, and an observer that
// records what it hears and which records it still holds.
#ifndef TESTS_PLUGIN_PLUGINTESTSUPPORT_H
#define TESTS_PLUGIN_PLUGINTESTSUPPORT_H

#include <algorithm>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/plugin/NoltPluginV1.h>

#include "fixtures/FixtureCounters.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"

namespace nolt {
namespace test {

inline const PluginFixtures& fixtures() {
    static const PluginFixtures instance(NOLT_FIXTURE_DIR);
    return instance;
}

inline std::string plugin(const std::string& stem) { return PluginFixtures::pluginFileName(stem); }

// The canonical text that the framework gives a path.
inline std::string canonicalText(const std::filesystem::path& path) {
    return nolt::util::FileSystemPath(path.string()).getCanonicalPath().getString();
}

class TestManager : public NOlTPluginManager {
  public:
    TestManager(IPluginObserver* observer, const std::string& suchPfad)
        : NOlTPluginManager(observer, suchPfad) {}
    explicit TestManager(IPluginObserver* observer) : NOlTPluginManager(observer) {}
    ~TestManager() override = default;

    using NOlTPluginManager::entfernePlugins;
    using NOlTPluginManager::ladePlugin;
    using NOlTPluginManager::ladePlugins;
    using NOlTPluginManager::ladePluginsRekursiv;
    using NOlTPluginManager::notifyLoad;
    using NOlTPluginManager::notifyUnload;
    using NOlTPluginManager::TestLadeschritt;
    using NOlTPluginManager::testSimuliereSpeichermangel;
};

// A version-1 record made directly over a library, as the loader would make it.
class TestRecord : public NoltPluginV1 {
  public:
    explicit TestRecord(const std::filesystem::path& library)
        : NoltPluginV1(std::make_unique<nolt::tools::SharedLib>(
              nolt::util::FileSystemPath(library.string()), false)) {}
    using NoltPluginV1::initialize;
    using NoltPluginV1::setStatus;
};

struct ObserverEvent {
    char kind;  // 'E' pluginErzeugt, 'Z' pluginZerstoert
    NoltPlugin* plugin;
    std::string name;
    bool operator==(const ObserverEvent& other) const {
        return kind == other.kind && plugin == other.plugin && name == other.name;
    }
};

class RecordingObserver : public IPluginObserver {
  public:
    RecordingObserver() = default;
    virtual ~RecordingObserver() = default;
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;

    void pluginErzeugt(NoltPlugin* p) override {
        events.push_back({'E', p, p->getName()});
        held.insert(p);
    }
    void pluginZerstoert(NoltPlugin* p) override {
        events.push_back({'Z', p, p->getName()});
        held.erase(p);
    }
    std::vector<std::string> names(char kind) const {
        std::vector<std::string> result;
        for (const ObserverEvent& e : events) {
            if (e.kind == kind) {
                result.push_back(e.name);
            }
        }
        return result;
    }

    std::vector<ObserverEvent> events;
    // The records this observer would still refer to.
    std::set<NoltPlugin*> held;
};

// Records like RecordingObserver, but its pluginErzeugt fails on the given call (1-based) after
// it has taken the record, with a standard error or with the allocation failure.
class FailingObserver : public RecordingObserver {
  public:
    FailingObserver(int failOnCall, bool outOfMemory) : m_failOn(failOnCall), m_oom(outOfMemory) {}
    void pluginErzeugt(NoltPlugin* p) override {
        RecordingObserver::pluginErzeugt(p);
        if (++m_calls == m_failOn) {
            if (m_oom) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("Beobachter lehnt ab");
        }
    }

  private:
    int m_calls = 0;
    int m_failOn;
    bool m_oom;
};

// Records like RecordingLogger (wanting every level), but fails every line that contains the
// given text (every line for an empty text), with the allocation failure or a standard error.
class FailingLogger : public RecordingLogger {
  public:
    FailingLogger(std::string part, bool outOfMemory)
        : RecordingLogger(1), m_part(std::move(part)), m_oom(outOfMemory) {}
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               nolt::tools::logging::LogCategory category) override {
        if (text.find(m_part) != std::string::npos) {
            ++failures;
            if (m_oom) {
                throw std::bad_alloc();
            }
            throw std::runtime_error("Protokoll defekt");
        }
        return RecordingLogger::writeToLog(text, level, category);
    }
    int failures = 0;

  private:
    std::string m_part;
    bool m_oom;
};

inline int calls(const char* variant, const char* event) {
    return nolt_fixture_calls(variant, event);
}

inline bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::ptrdiff_t indexOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto found = std::find(lines.begin(), lines.end(), line);
    return found == lines.end() ? -1 : found - lines.begin();
}

}  // namespace test
}  // namespace nolt

#endif
