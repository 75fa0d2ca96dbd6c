// A host that follows orders only through an order-change callback, with no history callback, hears of what the
// day's history after a new routing login changed: an order filled while the connection was down ends Filled.
#include <gmock/gmock.h>

#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

class HistoryChanges : public testing::Test {
 protected:
  ~HistoryChanges() override {
    DLLFinalize();
    KeepDataFolderOfAFailure(m_Sandbox.Setup().DataFolder());
  }

  // Logs in with no history callback and only the order-change callback of the given generation.
  void LogIn(int generation) {
    m_Host.On("initialized", [generation](const THostCall&) {
      SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
      if (generation == 2) SetOrderChangeCallbackV2(THost::Record<"orderChange2">);
    });
    const std::u16string user = Wide(m_Sandbox.User().strLogin);
    const std::u16string password = Wide(m_Sandbox.User().strPassword);
    TOrderChangeCallback orderChange = nullptr;
    if (generation == 1) orderChange = THost::Record<"orderChange">;
    ASSERT_EQ(DLLInitializeLogin(user.c_str(), password.c_str(), THost::Record<"state">, nullptr, orderChange, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              BV_OK);
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("accountList {} -1", sandbox::kBrokerID))) << m_Host.Text();
  }

  TConnectorSendOrder Order() const {
    return PetrLimitOrder({.Version = 0, .BrokerID = sandbox::kBrokerID, .AccountID = m_strAccount.c_str()},
                          m_strPassword.c_str(), 1, 30.0, 200);
  }

  sandbox::TSandbox m_Sandbox;
  THost m_Host;
  const std::u16string m_strAccount = Wide(sandbox::kAccountID);
  const std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
};

// The fields of an order-change callback that the test reads, which differ between the generations.
struct TOrderChangeFields {
  int nGeneration;
  const char* strCallback;
  std::size_t nLocalID;
  std::size_t nStatus;
};

class HistoryChangesOf : public HistoryChanges, public testing::WithParamInterface<TOrderChangeFields> {};

TEST_P(HistoryChangesOf, AnOrderFilledWhileRoutingWasDownEndsFilledInItsLastOrderChange) {
  const TOrderChangeFields& fields = GetParam();
  sandbox::TKrovanServer& server = m_Sandbox.Krovan();
  server.SetOrderHandling(sandbox::TOrderHandling::ohRest);
  LogIn(fields.nGeneration);
  const auto lastStatus = [&](int64_t localID) {
    std::string status;
    for (const THostCall& call : m_Host.Calls(fields.strCallback)) {
      if (call.lstArguments[fields.nLocalID] == std::to_string(localID)) status = call.lstArguments[fields.nStatus];
    }
    return status;
  };
  TConnectorSendOrder order = Order();
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0);
  ASSERT_TRUE(m_Host.WaitUntil([&] { return lastStatus(localID) == "New"; }, fields.strCallback)) << m_Host.Text();

  // The fill's report has no logged-in client to go to: only the history after the new login carries it.
  const int logins = server.LoginCount();
  server.DropConnections();
  server.FillOrder(server.WaitForOrder().strClOrdID, 200, 30.0);
  server.WaitForLogins(logins + 1);
  EXPECT_TRUE(m_Host.WaitUntil([&] { return lastStatus(localID) == "Filled"; }, fields.strCallback)) << m_Host.Text();
  EXPECT_THAT(m_Sandbox.Faults(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Generations, HistoryChangesOf,
                         testing::Values(TOrderChangeFields{1, "orderChange", 9, 14},
                                         TOrderChangeFields{2, "orderChange2", 10, 15}),
                         [](const auto& info) { return std::string(info.param.strCallback); });

}  // namespace
}  // namespace velmar::test
