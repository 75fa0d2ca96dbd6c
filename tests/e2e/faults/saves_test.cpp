// A host killed outright while the library trades and saves, and a host whose disk takes no more bytes. The next start
// must load a whole state, old or new, and come back to the server's orders; a failed write must not stop trading.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>

#include "e2e/faults/child_host.h"
#include "e2e/faults/faults.h"

namespace velmar::test {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;

class Saves : public TTradingHost {
 protected:
  void SetUp() override { m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest); }

  // Logs in here, on the folder that the children left, and compares every order with the server's.
  void ExpectTheServersOrders() {
    TTradingHost::SetUp();
    const std::vector<sandbox::TOrder> atServer = m_Sandbox.Krovan().Orders();
    const auto agrees = [&] {
      return std::ranges::all_of(atServer, [](const sandbox::TOrder& order) {
        TConnectorOrderOut out{.Version = 1};
        out.OrderID.LocalOrderID = order.nLocalID;
        return GetOrderDetails(&out) == BV_OK && out.OrderStatus == static_cast<uint8_t>(order.State);
      });
    };
    EXPECT_TRUE(WaitUntil(agrees)) << atServer.size() << " orders at the server, seed " << m_nSeed;
  }

  // Files that a save was writing when it was cut off; the next start must not take them for state.
  std::vector<std::string> StagedFiles() const {
    std::vector<std::string> staged;
    for (const auto& entry : fs::recursive_directory_iterator(m_Sandbox.Setup().DataFolder())) {
      if (entry.path().filename().string().starts_with(".new")) staged.push_back(entry.path().string());
    }
    return staged;
  }
};

TEST_F(Saves, AKilledHostLeavesAStateThatTheNextStartLoads) {
  const int kills = FaultRounds(3);
  for (int kill = 0; kill < kills; ++kill) {
    const std::size_t before = m_Sandbox.Krovan().Orders().size();
    TChildHost child("saves", m_Sandbox, "trade");
    ASSERT_TRUE(child.Started());
    // Somewhere in the first few orders, wherever the saves have got to.
    m_Sandbox.Krovan().WaitForOrder(before + 1 + m_Random() % 5);
    const auto status = child.Kill();
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the child ended by itself, seed " << m_nSeed;
    m_Sandbox.Krovan().WaitUntilDisconnected();
  }
  ExpectTheServersOrders();
  RecordProperty("staged_files_left", static_cast<int>(StagedFiles().size()));
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

TEST_F(Saves, TradingGoesOnWhenTheDiskIsFull) {
  TChildHost child("saves", m_Sandbox, "full");
  ASSERT_TRUE(child.Started());
  const auto status = child.Wait(std::chrono::minutes(2));
  ASSERT_TRUE(status) << "the host hung with a full disk";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  EXPECT_EQ(m_Sandbox.Krovan().Orders().size(), 10U);
  m_Sandbox.Krovan().WaitUntilDisconnected();
  ExpectTheServersOrders();
  EXPECT_THAT(m_Sandbox.Faults(), IsEmpty());
}

}  // namespace

// The child of the tests above. It sends orders until it is killed ("trade"), or sends ten with no room on the disk
// and leaves ("full").
int SaveUntilStopped(const std::string& mode) {
  auto* host = new THost;  // never destroyed: the process is killed or leaves
  host->On("initialized", [](const THostCall&) {
    SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
    SetOrderCallback(THost::Record<"order">);
  });
  Require(host->Login(std::getenv("VELMAR_FAULTS_CHILD_LOGIN"), std::getenv("VELMAR_FAULTS_CHILD_PASSWORD")) == BV_OK,
          "login");
  Require(host->WaitFor(fmt::format("accountList {} -1", sandbox::kBrokerID)), "accounts");
  if (mode == "full") {
    // Every write that would make a file longer fails, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{.rlim_cur = 0, .rlim_max = RLIM_INFINITY};
    Require(setrlimit(RLIMIT_FSIZE, &none) == 0, "file-size limit");
  }
  const std::u16string account = Wide(sandbox::kAccountID);
  const std::u16string password = Wide(std::getenv("VELMAR_FAULTS_CHILD_ROUTING"));
  const int orders = mode == "full" ? 10 : 100000;
  for (int i = 0; i < orders; ++i) {
    TConnectorSendOrder order =
        PetrLimitOrder({.Version = 0, .BrokerID = sandbox::kBrokerID, .AccountID = account.c_str()}, password.c_str(),
                       static_cast<uint8_t>(1 + i % 2), 30.0, 100);
    const int64_t localID = SendOrder(&order);
    Require(localID > 0, "SendOrder");
    // One at a time, until the server has named it, so that the saves of each order's reports fall between sends.
    const auto named = [&] {
      const std::string start = fmt::format("{}/", localID);
      return std::ranges::any_of(host->Calls("order"), [&](const THostCall& call) {
        return call.lstArguments[0].starts_with(start) && call.lstArguments[0].size() > start.size();
      });
    };
    for (std::size_t calls = host->Count("order") + 1; !named(); ++calls) {
      Require(host->WaitFor("order", calls), "the server's answer");
    }
  }
  std::exit(0);
}

}  // namespace velmar::test
