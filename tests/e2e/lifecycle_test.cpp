/*
 * Starts and finalises the library with no server to log in to, and checks what its exports answer
 * before, during and after a run. The fixture's start step drops old records, initialises the
 * library and waits for its first callback, so a check after it sees the calls of the current run
 * alone. The host finalises the library in its destructor, which ends a run that a test leaves
 * open.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "e2e/host.h"
#include "sandbox/authority.h"
#include "sandbox/host_setup.h"

namespace velmar::test {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// There are no server lists, so the library starts but never logs in.
class Lifecycle : public testing::Test {
 protected:
  void Start() {
    // Without this, an "initialized" call recorded in an earlier run would end the wait below too
    // soon.
    host.Forget();
    ASSERT_EQ(host.Login("user", "secret"), BV_OK);
    ASSERT_TRUE(host.WaitFor("initialized"));
  }

  sandbox::THostSetup setup{{}, ""};
  THost host;
};

TEST_F(Lifecycle, BeforeAnInitialiserOnlyTheProcessWideCallsWork) {
  int32_t health = 7;
  double date = 7;
  int32_t part = 7;
  EXPECT_EQ(SetTradeCallback(THost::Record<"trade">), BV_NOT_INITIALIZED);
  EXPECT_EQ(GetHealthStatus(&health), BV_NOT_INITIALIZED);
  // A refused GetHealthStatus still clears its output, from 7 to 0. A refused GetServerClock
  // leaves its outputs alone, so the two sevens add up to 14.
  EXPECT_EQ(health, 0);
  EXPECT_EQ(GetServerClock(&date, &part, &part, &part, &part, &part, &part, &part), BV_NOT_INITIALIZED);
  EXPECT_EQ(date + part, 14);
  EXPECT_EQ(SetEnabledHistOrder(5), BV_NOT_INITIALIZED);
  EXPECT_EQ(SetEnabledLogToDebug(0), BV_NOT_INITIALIZED);

  EXPECT_EQ(SetInitializedCallback(THost::Record<"initialized">), BV_OK);
  EXPECT_EQ(SetServerAndPort(nullptr, u"1"), BV_OK);
  EXPECT_EQ(SetServerAndPortRoteamento(u"server", nullptr), BV_OK);
  EXPECT_EQ(FreePointer(nullptr, 0), BV_OK);
  // The module is the library's file as the loader found it: by its plain name, its soname or its full version.
  EXPECT_THAT(Narrow(GetLocationInfo(reinterpret_cast<const char*>(&DLLFinalize) + 1)),
              ContainsRegex(R"(\] libVelmarDLL\.so(\.[0-9]+)*\.DLLFinalize )"));
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_THAT(host.Texts(), IsEmpty());
}

TEST_F(Lifecycle, FinalisingReportsOnTheCallersThreadWhateverTheHostThrows) {
  Start();
  // The host records a call before it runs the action, so a call that throws is still found below.
  host.On("state", [](const THostCall&) { throw std::runtime_error("host failure"); });
  EXPECT_EQ(DLLFinalize(), BV_OK);

  std::vector<std::string> here;
  for (const THostCall& call : host.Calls()) {
    if (call.Thread == std::this_thread::get_id()) here.push_back(call.Text());
  }
  EXPECT_THAT(here, ElementsAre("state 0 1", "state 1 0", "state 2 0"));
  EXPECT_EQ(SetStateCallback(nullptr), BV_NOT_INITIALIZED);
}

TEST_F(Lifecycle, AClearedCallbackIsNotCalledAndTheNextRunHasItsOwn) {
  Start();
  EXPECT_EQ(SetStateCallback(nullptr), BV_OK);
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_EQ(host.Count("state 0 1"), 0U);

  // The initialiser is given the state callback again, so the null of the first run does not carry
  // over.
  Start();
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_EQ(host.Count("state 0 1"), 1U);
}

TEST_F(Lifecycle, ACallbackMayCallAnythingButFinalise) {
  std::vector<int32_t> results;
  host.On("initialized", [&](const THostCall&) {
    results = {DLLFinalize(), InitializeCustom(nullptr), SetEnabledHistOrder(0), SetHealthCallback(nullptr)};
  });
  Start();
  // The host wakes its waiters before it runs the action, so Start may return while results is
  // still being filled. It is read only after finalising.
  EXPECT_EQ(DLLFinalize(), BV_OK);
  EXPECT_THAT(results, ElementsAre(BV_INTERNAL_ERROR, BV_OK, BV_OK, BV_OK));
}

TEST_F(Lifecycle, AFailedInitialiserLeavesNothingBehind) {
  Start();
  ASSERT_EQ(DLLFinalize(), BV_OK);
  std::filesystem::remove_all(setup.DataFolder());
  // With a plain file at this path the folder cannot be made, which is what fails the initialiser.
  std::ofstream(setup.DataFolder()) << "a file in the folder's place";

  EXPECT_EQ(host.MarketLogin("user", "secret"), BV_INTERNAL_ERROR);
  EXPECT_EQ(SetStateCallback(nullptr), BV_NOT_INITIALIZED);
  EXPECT_EQ(InitializeCustom(nullptr), BV_INTERNAL_ERROR);

  std::filesystem::remove(setup.DataFolder());
  Start();
}

TEST_F(Lifecycle, NullOutputsAreRefused) {
  Start();
  double date = 0;
  EXPECT_EQ(GetHealthStatus(nullptr), BV_INVALID_ARGS);
  EXPECT_EQ(GetServerClock(&date, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), BV_INVALID_ARGS);
}

}  // namespace
}  // namespace velmar::test
