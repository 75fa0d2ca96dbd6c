#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <sstream>

namespace velmar {
namespace {

// A host may switch to its user's locale before it loads us. When a run names one in VELMAR_TEST_HOST_LOCALE, the
// program does the same before any test, so that the tables of number, date and text cases show that none of them
// follows it. The build runs them once so under a German locale, which writes 1234.5 as "1.234,5".
class THostLocale : public testing::Environment {
 public:
  void SetUp() override {
    const char* const name = std::getenv("VELMAR_TEST_HOST_LOCALE");
    if (name == nullptr) return;
    m_bSwitched = std::setlocale(LC_ALL, name) != nullptr;
    if (m_bSwitched) std::locale::global(std::locale(name));
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
  static bool Switched() { return m_bSwitched; }

 private:
  static inline bool m_bSwitched = false;
};

[[maybe_unused]] testing::Environment* const g_HostLocale = testing::AddGlobalTestEnvironment(new THostLocale);

// Without a named locale the program runs in the classic one; with one, that locale is in force.
TEST(HostLocale, TheLocaleOfTheRunIsInForce) {
  const bool bNamed = std::getenv("VELMAR_TEST_HOST_LOCALE") != nullptr;
  ASSERT_EQ(THostLocale::Switched(), bNamed) << "the locale named by VELMAR_TEST_HOST_LOCALE is not installed";
  EXPECT_STREQ(std::localeconv()->decimal_point, bNamed ? "," : ".");
  std::ostringstream text;
  text << 1234.5;
  EXPECT_EQ(text.str(), bNamed ? "1.234,5" : "1234.5");
}

}  // namespace
}  // namespace velmar
