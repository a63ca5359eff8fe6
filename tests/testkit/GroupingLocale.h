// Test helper: makes a locale with thousands grouping ("1.234.567") the global locale for its
// lifetime, so tests can show that numbers are written without grouping whatever the process's
// locale. The machines have no named locales installed, so the facet is made here.
#ifndef TESTS_TESTKIT_GROUPINGLOCALE_H
#define TESTS_TESTKIT_GROUPINGLOCALE_H

#include <locale>
#include <string>

namespace nolt {
namespace test {

class GroupingLocale {
  public:
    GroupingLocale()
        : m_previous(std::locale::global(std::locale(std::locale::classic(), new Grouping))) {}
    ~GroupingLocale() { std::locale::global(m_previous); }
    GroupingLocale(const GroupingLocale&) = delete;
    GroupingLocale& operator=(const GroupingLocale&) = delete;

  private:
    // Owned by the locale that it is installed in.
    class Grouping : public std::numpunct<char> {
      protected:
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    const std::locale m_previous;
};

}  // namespace test
}  // namespace nolt

#endif
