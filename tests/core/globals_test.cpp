#include "core/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/build_profile.h"
#include "core/pseudo_rng.h"
#include "core/service_codes.h"
#include "platform/system_critical.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;

TEST(Globals, TheServerAndReplayClocksRunFromTheirLastSetting) {
  test::TTestClock clock(45000.5);
  EXPECT_EQ(GetServerDateTime(), 45000.5);
  EXPECT_EQ(GetServerDateTime(true), 0);

  SetServerTimeMarker(TServerTimeMarker::Create(TServerTime::FromDateTime(46000), TTimeMarker::Create()));
  SetReplayClock({.dtReplay = 44000, .dtLocalReference = Now(), .bRunning = true, .dSpeed = 2});
  clock.Advance(10s);
  EXPECT_NEAR(GetServerDateTime(), 46000 + 10 * OneSecond, OneMillisecond / 2);
  EXPECT_NEAR(GetServerDateTime(true), 44000 + 20 * OneSecond, OneMillisecond / 2);

  SetReplayClock({.dtReplay = 44000, .dtLocalReference = 1});
  EXPECT_EQ(GetServerDateTime(true), 44000);

  ResetRuntimeGlobals();
  EXPECT_EQ(GetServerDateTime(true), 0);
  EXPECT_FALSE(GetServerTimeMarker().IsSynchronized());
}

// The clock manager replaces the server's marker on its thread while others read it. Every marker here projects tick
// 0 to one and the same server time, each from its own report and its own tick; a reading made of two markers'
// fields would not.
TEST(Globals, AReaderGetsTheServerMarkerWholeWhileItIsReplaced) {
  const TDateTime start = 46000.25;
  const auto marker = [&](std::int64_t n) {
    TTimeMarker machine;
    machine.m_nTicks = n * 1'000;
    machine.m_utUTCTime = TUTCTime::FromDateTime(start) + n * 1'000;
    return TServerTimeMarker::Create(TServerTime::FromDateTime(start) + n * 1'000, machine);
  };
  SetServerTimeMarker(marker(1));
  std::atomic<bool> stop = false;
  int torn = 0;
  {
    const std::jthread clockManager([&] {
      for (std::int64_t n = 2; !stop.load(std::memory_order_relaxed); n = n % 50'000 + 1)
        SetServerTimeMarker(marker(n));
    });
    for (int i = 0; i < 200'000; ++i) {
      const TServerTimeMarker read = GetServerTimeMarker();
      torn += !read.IsSynchronized() || read.ProjectToTick(0) != TServerTime::FromDateTime(start) ||
              read.ProjectToMilliseconds(0) != DateTimeToMilliseconds(start) ||
              read.MachineTime().m_utUTCTime + -read.MachineTime().m_nTicks != TUTCTime::FromDateTime(start);
    }
    stop = true;
  }
  EXPECT_EQ(torn, 0);
  ResetRuntimeGlobals();
  EXPECT_FALSE(GetServerTimeMarker().IsSynchronized());
}

TEST(Globals, UniqueIDsAreConsecutiveAcrossThreads) {
  std::set<std::int64_t> mine;
  std::set<std::int64_t> theirs;
  const auto draw = [](std::set<std::int64_t>& ids) {
    for (int i = 0; i < 1'000; ++i) ids.insert(GetNextUniqueID());
  };
  std::thread other(draw, std::ref(theirs));
  draw(mine);
  other.join();

  mine.merge(theirs);
  EXPECT_EQ(mine.size(), 2'000U);
  EXPECT_EQ(*mine.rbegin() - *mine.begin(), 1'999);
  EXPECT_GT(*mine.begin(), 100'000);
}

TEST(Globals, CapacityGrowsInThreeRegimes) {
  EXPECT_EQ(GrownCapacity(0, 10), 12U);
  EXPECT_EQ(GrownCapacity(64, 65), 80U);
  EXPECT_EQ(GrownCapacity(65, 66), 97U);
  EXPECT_EQ(GrownCapacity(20, 5), 20U);
  EXPECT_THROW(GrownCapacity(100, SIZE_MAX), std::bad_alloc);
}

// A resolver that answers what the test says.
class TStandInResolver final : public IDomainResolver {
 public:
  TStandInResolver(std::string strCanonical, std::string strSearch)
      : m_strCanonical(std::move(strCanonical)), m_strSearch(std::move(strSearch)) {}
  std::string CanonicalHostName() const override { return m_strCanonical; }
  std::string SearchDomain() const override { return m_strSearch; }

 private:
  std::string m_strCanonical;
  std::string m_strSearch;
};

// The fault that this mends: the domain was taken from the host name alone, which on Linux is mostly a short name,
// so no machine was ever found in a listed domain.
TEST(Globals, TheDomainComesFromTheCanonicalNameThenTheSearchDomain) {
  const TTempDataFolder folder;
  folder.WriteConfig("settings.json", R"({"listed_domains": "corp.example.com, lab.example.org"})");
  struct TCase {
    const char* strName;
    const char* strCanonical;
    const char* strSearch;
    bool bListed;
  };
  const TCase cases[] = {
      {"the canonical name's domain", "desk7.corp.example.com", "", true},
      {"the second entry, spaces trimmed", "desk7.lab.example.org", "", true},
      {"the search domain of a short canonical name", "desk7", "corp.example.com", true},
      {"the search domain when the canonical one is not listed", "desk7.home.example.net", "lab.example.org", true},
      {"no name known", "", "", false},
      {"a domain inside a listed one", "desk7.eu.corp.example.com", "", false},
      {"a listed name that is the host itself", "corp.example.com", "", false},
      {"letters of another case", "desk7.CORP.example.com", "Lab.example.org", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.strName);
    EXPECT_EQ(IsComputerInListedDomain(TStandInResolver(c.strCanonical, c.strSearch)), c.bListed);
  }
  folder.WriteConfig("settings.json", "{}");
  EXPECT_FALSE(IsComputerInListedDomain(TStandInResolver("desk7.corp.example.com", "corp.example.com")));
}

TEST(Codes, HaveTextsAlsoWhenUnlisted) {
  const std::pair<std::string, const char*> cases[] = {
      {LoginTypeToStr(TLoginType{103}), "GoogleEmail"},
      {LoginTypeToStr(TLoginType{110}), "Unknown"},
      {LoginTypeToDisplayStr(TLoginType{0}), "User Email"},
      {LoginTypeToDisplayStr(TLoginType{110}), ""},
      {LoginTypeToSocialProviderCode(TLoginType{106}), "1"},
      {LoginTypeToSocialProviderCode(TLoginType{104}), "2"},
      {LoginTypeToSocialProviderCode(TLoginType{102}), ""},
      {ServerTypeToStr(BrivantoServiceType{13}), "ZephelReplay"},
      {ServerTypeToStr(BrivantoServiceType{7}), ""},
      {ServerTypeToDisplayStr(BrivantoServiceType{7}), "Unknown"},
      {ClientPlatformToStr(TClientPlatform{7}), "PluginBookmap"},
      {ClientPlatformToStr(TClientPlatform{9}), "9"},
      {TokenTypeToStr(TLoginTokenType{2}), "SocialToken"},
      {TokenTypeToStr(TLoginTokenType{0}), "0"},
      {ProductLineToStr(0), "All"},
      {ProductLineToStr(255), "Unknown"},
      {ProductLineToStr(60), "Unknown(60)"},
      {ProductEditionToStr(253), "Velmar Dll"},
      {VersionTypeToString(TVelmarVersionType{1}, false), "beta"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(PseudoRNG, ASeedFixesASequenceThatCoversItsRange) {
  TPseudoRNG first(7);
  TPseudoRNG second(7);
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 10'000; ++i) {
    const std::uint32_t value = first.Next(10, 266);
    ASSERT_EQ(value, second.Next(10, 266));
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 256U);
  EXPECT_EQ(*seen.begin(), 10U);
  EXPECT_EQ(*seen.rbegin(), 265U);
  EXPECT_NE(TPseudoRNG(1).Next(0, UINT32_MAX), TPseudoRNG(2).Next(0, UINT32_MAX));
}

// The sequence written plainly, apart from the library's: 55 values from a linear congruence, stirred twice over by
// the lagged subtraction that then draws.
TEST(PseudoRNG, FollowsTheLaggedSubtractionOfItsSeededTable) {
  constexpr std::int64_t modulus = 0x7FFFFFFF;
  for (const std::uint32_t seed : {0U, 1U, 7U, 0xDEADBEEFU}) {
    std::int64_t table[55];
    std::uint64_t state = seed;
    for (auto& entry : table)
      entry = static_cast<std::int64_t>((state = state * 6364136223846793005U + 1442695040888963407U) >> 33) % modulus;
    std::size_t next = 0, previous = 31;
    const auto advance = [&] {
      next = (next + 1) % 55;
      previous = (previous + 1) % 55;
      return table[next] = (table[next] - table[previous] + modulus) % modulus;
    };
    for (int i = 0; i < 110; ++i) advance();
    TPseudoRNG random(seed);
    for (int i = 0; i < 200; ++i) {
      const auto expected = static_cast<std::uint32_t>(static_cast<std::uint64_t>(advance()) * 1000 / modulus);
      ASSERT_EQ(random.Next(0, 1000), expected) << seed << " draw " << i;
    }
  }
}

// Values worked out apart from the library, from the sequence as the test above writes it.
TEST(PseudoRNG, TheFirstTwoDrawsAreThoseOfAFullGenerator) {
  const std::pair<std::uint32_t, std::array<std::uint32_t, 2>> known[] = {
      {0, {0x788603CE, 0x19D6CF2A}}, {0xFFFFFFFF, {0xD9402D04, 0xE7C4691A}}, {123456789, {0x464B141C, 0xCB7DF2CE}}};
  // The way this machine takes, and the one of machines without the vector instructions.
  for (const auto firstTwo : {&TPseudoRNG::FirstTwo, &TPseudoRNG::FirstTwoWithoutVectors}) {
    for (const auto& [seed, draws] : known) EXPECT_EQ(firstTwo(seed, 0, UINT32_MAX), draws) << seed;

    std::mt19937 seeds(31);
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{0, UINT32_MAX}, {0, 256}, {10, 266}, {5, 6}, {7, 7}};
    for (int i = 0; i < 20'000; ++i) {
      const std::uint32_t seed = i < 256 ? static_cast<std::uint32_t>(i) : static_cast<std::uint32_t>(seeds());
      for (const auto& [min, max] : ranges) {
        TPseudoRNG random(seed);
        const std::array expected = {random.Next(min, max), random.Next(min, max)};
        ASSERT_EQ(firstTwo(seed, min, max), expected) << seed << " in " << min << " to " << max;
      }
    }
  }
}

// Eight seeds at once, each pair as a word with the first draw in its high half, against a full generator of each:
// the seeds of the test above, the edges of the seeds' range, and seeds that differ in one lane alone.
TEST(PseudoRNG, TheFirstTwoDrawsOfEightSeedsAreThoseOfFullGenerators) {
  std::vector<std::uint32_t> all = {0, 0xFFFFFFFF, 123456789, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0x12345678};
  std::mt19937 seeds(47);
  for (int i = 0; i < 8 * 2'000; ++i) all.push_back(i < 256 ? static_cast<std::uint32_t>(i) : seeds());
  for (std::size_t lane = 0; lane < 8; ++lane) {
    for (std::size_t i = 0; i < 8; ++i) all.push_back(i == lane ? 0xDEADBEEF : 0);
  }
  for (std::size_t from = 0; from < all.size(); from += 8) {
    std::array<std::uint32_t, 8> eight;
    std::copy_n(all.begin() + static_cast<std::ptrdiff_t>(from), eight.size(), eight.begin());
    const std::array<std::uint64_t, 8> words = TPseudoRNG::FirstTwoOfEight(eight);
    for (std::size_t i = 0; i < eight.size(); ++i) {
      TPseudoRNG random(eight[i]);
      const std::uint64_t high = random.Next(0, UINT32_MAX);
      ASSERT_EQ(words[i], high << 32 | random.Next(0, UINT32_MAX)) << eight[i] << " in lane " << i;
    }
  }
}

TEST(SystemCritical, AppliesOnlyChanges) {
  struct TRecording : TSystemCritical {
    void ApplyCritical(bool value) override { Applied.push_back(value); }
    std::vector<bool> Applied;
  } critical;
  for (const bool value : {false, true, true, false}) critical.SetIsCritical(value);
  EXPECT_EQ(critical.Applied, (std::vector{true, false}));
}

}  // namespace
}  // namespace velmar
