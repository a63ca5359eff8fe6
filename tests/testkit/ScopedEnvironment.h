// Sets an environment variable of the test process for the lifetime of the object and restores
// what it was afterwards; the framework reads it as the platform's own functions see it.
#ifndef TESTS_TESTKIT_SCOPEDENVIRONMENT_H
#define TESTS_TESTKIT_SCOPEDENVIRONMENT_H

#include <optional>
#include <string>

namespace nolt {
namespace test {

class ScopedEnvironment {
  public:
    // Nothing: the variable is removed.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    static std::optional<std::string> get(const std::string& name);
    static void set(const std::string& name, const std::optional<std::string>& value);

  private:
    std::string m_name;
    std::optional<std::string> m_before;
};

}  // namespace test
}  // namespace nolt

#endif
