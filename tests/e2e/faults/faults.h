// What the fault harnesses share: a seed and a length of run that the soak script can raise, and a trading host.
//
//   VELMAR_FAULTS_SEED=7 VELMAR_FAULTS_ROUNDS=1000 bin/test_e2e_faults --gtest_filter=Drops.*
//
// A failure names its seed, so that the same run can be made again. With VELMAR_FAULTS_KEEP naming a folder, a test
// that failed leaves a copy of its data folder there, the library's logs among it, under the test's name.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "e2e/host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {

inline std::uint32_t FaultSeed() {
  const char* text = std::getenv("VELMAR_FAULTS_SEED");
  return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 20261228;
}

// The length of a run: the given default in CI, more under the soak script.
inline int FaultRounds(int byDefault) {
  const char* text = std::getenv("VELMAR_FAULTS_ROUNDS");
  const int rounds = text ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : byDefault;
}

// Copies the data folder of a failed test to the folder that VELMAR_FAULTS_KEEP names, if it names one, as
// <folder>/<suite>.<test>; the copy of an earlier run there is replaced. Returns where it went, or an empty path.
inline std::filesystem::path KeepDataFolderOfAFailure(const std::filesystem::path& dataFolder) {
  namespace fs = std::filesystem;
  const char* keep = std::getenv("VELMAR_FAULTS_KEEP");
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!keep || !*keep || !test || !testing::Test::HasFailure()) return {};
  const fs::path target = fs::path(keep) / (std::string(test->test_suite_name()) + '.' + test->name());
  std::error_code error;
  fs::remove_all(target, error);
  fs::create_directories(target, error);
  // A file that the library removes meanwhile is left out; whatever could be copied is kept.
  fs::copy(dataFolder, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  fmt::print(stderr, "The data folder of the failed test {}.{} is kept in {}{}\n", test->test_suite_name(),
             test->name(), target.string(), error ? " (in part: " + error.message() + ")" : "");
  return target;
}

// Logs in to all three loopback servers and follows orders, results and PETR4's trades.
class TTradingHost : public testing::Test {
 protected:
  // The library is finalised first, so that its logs are whole when a failed test's folder is kept.
  ~TTradingHost() override {
    DLLFinalize();
    KeepDataFolderOfAFailure(m_Sandbox.Setup().DataFolder());
  }

  void SetUp() override {
    m_Host.On("initialized", [](const THostCall&) {
      SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
      SetOrderCallback(THost::Record<"order">);
      SetTradingMessageResultCallback(THost::Record<"result">);
      SetAssetPositionListCallback(THost::Record<"position">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("accountList {} -1", sandbox::kBrokerID))) << m_Host.Text();
    RecordProperty("seed", std::to_string(m_nSeed));
  }

  TConnectorAccountIdentifier Account() const {
    return {.Version = 0, .BrokerID = sandbox::kBrokerID, .AccountID = m_strAccount.c_str()};
  }

  TConnectorSendOrder Order(uint8_t side, double price, int64_t quantity) const {
    return PetrLimitOrder(Account(), m_strPassword.c_str(), side, price, quantity);
  }

  bool WaitUntil(const std::function<bool()>& condition, std::string_view callback = "order") const {
    return m_Host.WaitUntil(condition, callback);
  }

  const std::uint32_t m_nSeed = FaultSeed();
  std::mt19937 m_Random{m_nSeed};
  sandbox::TSandbox m_Sandbox;
  THost m_Host;
  const std::u16string m_strAccount = Wide(sandbox::kAccountID);
  const std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
};

}  // namespace velmar::test
