// A host trades through the public header against the loopback routing server: it sends, changes and cancels orders,
// sees them filled, and reads them back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "host.h"
#include "sandbox/sandbox.h"

namespace velmar::test {
namespace {

using sandbox::kAccountID;
using sandbox::kBrokerID;
using sandbox::TOrderHandling;
using sandbox::TOrderState;
using testing::IsEmpty;

// Compared as raw codes with the OrderStatus that GetOrderDetails fills in and with the one in an
// enumerated order. An order that the server has accepted and not yet traded reads 0.
constexpr uint8_t c_nFilled = 2;
constexpr uint8_t c_nCanceled = 4;

// Every test on this fixture has a sandbox and a host of its own and starts logged in, with the
// account list already received. A failed ASSERT in SetUp makes GoogleTest skip the test body, so
// a body can rely on the account being known to the library.
class Orders : public testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the sandbox can still be asked,
  // and a failure here still counts against the test that has just run. It has to be an EXPECT:
  // GoogleTest's fatal assertions cannot be used in a destructor.
  ~Orders() override { EXPECT_THAT(m_Sandbox.Faults(), IsEmpty()); }

  void SetUp() override {
    // The handler has to be in place before Login. The wait for accountList below depends on a
    // callback that is registered only once "initialized" arrives, so a later registration could
    // miss the call that SetUp waits for.
    m_Host.On("initialized", [](const THostCall&) {
      SetBrokerAccountListChangedCallback(THost::Record<"accountList">);
      SetOrderCallback(THost::Record<"order">);
      SetTradingMessageResultCallback(THost::Record<"result">);
      SetAssetPositionListCallback(THost::Record<"position">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor(fmt::format("accountList {} -1", kBrokerID))) << m_Host.Text();
  }

  // The record only borrows its texts. AccountID points into the static c_Account, which outlives
  // every test, while subAccount stays the caller's and must live as long as the record is used.
  static TConnectorAccountIdentifier Account(const char16_t* subAccount = nullptr) {
    return {
        .Version = 0, .BrokerID = kBrokerID, .AccountID = c_Account.c_str(), .SubAccountID = subAccount, .Reserved = 0};
  }

  TConnectorSendOrder Order(uint8_t side, double price, int64_t quantity) const {
    TConnectorSendOrder order = PetrLimitOrder(Account(), m_strPassword.c_str(), side, price, quantity);
    // The value -7 marks the field as untouched. A message id that the library gives is positive,
    // so a test can tell a written id from one that a refused or older record must leave alone.
    // The password pointer is borrowed from the fixture, so the record must not outlive it.
    order.MessageID = -7;
    return order;
  }

  // The order as the library holds it now, by its local id or its client order id.
  static TConnectorOrderOut Details(int64_t localOrderID, char16_t* clOrdID = nullptr) {
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.LocalOrderID = localOrderID;
    // The caller's buffer is written in place, and the text already in it sets how much. The first
    // test passes three spaces and expects the first three characters of the id back, with the
    // terminator after them intact.
    out.OrderID.ClOrderID = clOrdID;
    out.AccountID.Version = 0;
    EXPECT_EQ(GetOrderDetails(&out), BV_OK);
    return out;
  }

  // The order's status; the library holds the order from the moment it is sent, so it is always found.
  static std::optional<uint8_t> StatusOf(int64_t localOrderID) {
    TConnectorOrderOut out{.Version = 1};
    out.OrderID.LocalOrderID = localOrderID;
    const int32_t found = GetOrderDetails(&out);
    EXPECT_EQ(found, BV_OK) << "order " << localOrderID;
    // An empty optional is unequal to every status code, so a wait on StatusOf(id) == code simply
    // goes on. The EXPECT above has failed the test by then, which matters for checks with
    // EXPECT_NE, as those would pass on an empty value.
    if (found != BV_OK) return std::nullopt;
    return out.OrderStatus;
  }

  // The name passed along is that of the callback the condition depends on. Conditions on
  // positions, results or order changes therefore pass "position", "result" or "orderChange"
  // instead of the default.
  bool WaitUntil(const std::function<bool()>& condition, std::string_view callback = "order") const {
    return m_Host.WaitUntil(condition, callback);
  }

  // The server's order as the host's callback named it, once the library knows its client order id.
  std::string WaitForClOrdID(int64_t localOrderID) const {
    // Stays empty when no call ever names the order, since the outcome of the wait is dropped.
    // Callers check the text for emptiness, or against the server's id, before they use it.
    std::string clOrdID;
    WaitUntil([&] {
      for (const THostCall& call : m_Host.Calls("order")) {
        // The first argument reads as local id, slash, client order id. For local id 12, "12/" is
        // passed over because the server's id is still blank, and "12/ABC" gives "ABC". The slash
        // in the prefix keeps order 1 from matching the calls of order 12.
        if (call.lstArguments[0].starts_with(fmt::format("{}/", localOrderID)) && call.lstArguments[0].size() > 3)
          clOrdID = call.lstArguments[0].substr(call.lstArguments[0].find('/') + 1);
      }
      return !clOrdID.empty();
    });
    return clOrdID;
  }

  // Static, so that the pointers handed out by the static Account() stay valid whichever test is
  // running.
  static inline const std::u16string c_Account = Wide(kAccountID);
  // The order of these members matters. The sandbox is built first, because the password below is
  // read from it, and is destroyed last, so the server is still there while the host is torn down.
  sandbox::TSandbox m_Sandbox;
  THost m_Host;
  std::u16string m_strPassword = Wide(m_Sandbox.User().strRoutingPassword);
};

TEST_F(Orders, AnOrderReachesTheServerIsFilledAndReadBack) {
  // This order goes through its whole life: sent, seen at the server, named by the callback,
  // filled and read back. The calls for positions and enumeration then run against an account that
  // has exactly one order.
  TConnectorSendOrder order = Order(1, 30.0, 100);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0) << m_Host.Text();
  EXPECT_GT(order.MessageID, 0) << "version 2 gets the message id";

  const sandbox::TOrder atServer = m_Sandbox.Krovan().WaitForOrder();
  EXPECT_EQ(atServer.nLocalID, localID);
  EXPECT_EQ(atServer.Terms.dPrice, 30.0);
  EXPECT_EQ(atServer.Terms.nQuantity, 100);
  const std::string clOrdID = WaitForClOrdID(localID);
  // Fatal on a mismatch, because the id is used next to tell the server which order to fill.
  ASSERT_EQ(clOrdID, atServer.strClOrdID) << m_Host.Text();

  // Fills the full 100, so the order ends as filled with nothing left. The fill reaches the
  // library on its own time, hence the wait for the status before the details are read.
  m_Sandbox.Krovan().FillOrder(clOrdID, 100, 30.0);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(localID) == c_nFilled; })) << m_Host.Text();
  char16_t preset[4] = u"   ";
  const TConnectorOrderOut filled = Details(localID, preset);
  EXPECT_EQ(filled.TradedQuantity, 100);
  EXPECT_EQ(filled.LeavesQuantity, 0);
  EXPECT_EQ(filled.AveragePrice, 30.0);
  EXPECT_EQ(std::u16string(preset), Wide(clOrdID.substr(0, 3)));
  // The account text in the output record is taken by its stated length, not up to a terminator.
  EXPECT_EQ(Narrow(std::u16string(filled.AccountID.AccountID, filled.AccountID.AccountIDLength).c_str()), kAccountID);

  // An asset that the account never traded has no position.
  TConnectorTradingAccountPosition position{.Version = 2,
                                            .AccountID = Account(),
                                            .AssetID = {.Version = 0, .Ticker = u"VALE3", .Exchange = u"B"},
                                            .PositionType = 1,
                                            .EventID = -7};
  // Asking for a position that is not held is an answer and not an argument error, and it leaves
  // the caller's EventID as it was.
  EXPECT_EQ(GetPositionV2(&position), BV_NO_POSITION);
  EXPECT_EQ(position.EventID, -7);
  // The older call gives a buffer even when nothing is held: a count of 0 and a size of 8, which
  // are the two 32-bit integers of the header itself. The caller owns it and gives it back through
  // FreePointer with the size read from that header.
  void* buffer = GetPosition(c_Account.c_str(), u"1001", u"VALE3", u"B");
  ASSERT_NE(buffer, nullptr);
  int32_t header[2];
  std::memcpy(header, buffer, sizeof header);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 8);
  FreePointer(buffer, header[1]);
  // Exchange "0" is refused with a null pointer, unlike the empty buffer above, so there is
  // nothing to free.
  EXPECT_EQ(GetPosition(c_Account.c_str(), u"1001", u"VALE3", u"0"), nullptr);

  // The callback is a plain function pointer, so the lambda can capture nothing and the counter's
  // address travels as an integer. The counter is a local read right after the call, so the
  // callbacks must have been made before EnumerateAllOrders returns.
  int enumerated = 0;
  const auto account = Account();
  EXPECT_EQ(EnumerateAllOrders(&account, 0, reinterpret_cast<intptr_t>(&enumerated),
                               [](const TConnectorOrder* o, intptr_t counter) -> int32_t {
                                 ++*reinterpret_cast<int*>(counter);
                                 return o->OrderStatus == c_nFilled;
                               }),
            BV_OK);
  EXPECT_EQ(enumerated, 1);
}

TEST_F(Orders, AFilledBuyBecomesThePositionThatTheExportAndTheCallbackGive) {
  // A quantity of 300 keeps the expected values plain: one buy at 30.0 in an account without
  // earlier trades makes the open quantity, the day's bought quantity and both averages follow
  // directly from this order.
  TConnectorSendOrder order = Order(1, 30.0, 300);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0) << m_Host.Text();
  const std::string clOrdID = WaitForClOrdID(localID);
  ASSERT_FALSE(clOrdID.empty()) << m_Host.Text();
  m_Sandbox.Krovan().FillOrder(clOrdID, 300, 30.0);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(localID) == c_nFilled; })) << m_Host.Text();

  // The server follows the fill with the position; the host hears of the asset, then reads it.
  TConnectorTradingAccountPosition held{.Version = 2,
                                        .AccountID = Account(),
                                        .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                        .PositionType = 1,
                                        .EventID = -7};
  // Besides answering, the lambda fills held, so the checks below read the very record that met
  // the condition. A position call for PETR4 alone is not enough: with only one of the two records
  // in, either OpenQuantity or DailyBuyQuantity is not yet 300 and the wait goes on.
  const auto told = [&] {
    for (const THostCall& call : m_Host.Calls("position")) {
      // The open and the daily record come one after the other.
      if (call.lstArguments[1].starts_with("PETR4/B/") && GetPositionV2(&held) == BV_OK && held.OpenQuantity == 300 &&
          held.DailyBuyQuantity == 300)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(told, "position")) << m_Host.Text();
  EXPECT_EQ(held.OpenAveragePrice, 30.0);
  EXPECT_EQ(held.OpenSide, 1);
  EXPECT_EQ(held.DailyAverageBuyPrice, 30.0);
  EXPECT_EQ(held.DailySellQuantity, 0);
  // The -7 set above has been replaced, which shows that a found position does write the event id,
  // in contrast to one that is not held.
  EXPECT_GE(held.EventID, 0);

  // The first generation's buffer: count, size, broker, three texts, then the open quantity and its price.
  void* buffer = GetPosition(c_Account.c_str(), u"1001", u"PETR4", u"B");
  ASSERT_NE(buffer, nullptr);
  int32_t header[2];
  std::memcpy(header, buffer, sizeof header);
  EXPECT_EQ(header[0], 1);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // Starts after the three 32-bit integers, at byte 12. Each text is a 16-bit length followed by
  // that many bytes, so a text of 5 bytes moves the position from 12 to 19.
  std::size_t at = 3 * sizeof(int32_t);
  for (int text = 0; text < 3; ++text) {
    uint16_t length;
    std::memcpy(&length, bytes + at, sizeof length);
    at += sizeof length + length;
  }
  int32_t quantity;
  double price;
  // The fields are packed without padding: the price starts 4 bytes after the quantity, at
  // whatever offset the texts leave. Copying with memcpy is needed because such an offset need not
  // be aligned for an int32_t or a double.
  std::memcpy(&quantity, bytes + at, sizeof quantity);
  std::memcpy(&price, bytes + at + sizeof quantity, sizeof price);
  EXPECT_EQ(quantity, 300);
  EXPECT_EQ(price, 30.0);
  FreePointer(buffer, header[1]);
}

TEST_F(Orders, AStopLimitChangeKeepsTheDistanceOfItsLimitAndGoesWithTheDigest) {
  // Set before the order is sent, so that it stays open at the server and can still be changed.
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  const int64_t localID = SendStopSellOrder(c_Account.c_str(), Wide(std::to_string(kBrokerID)).c_str(),
                                            m_strPassword.c_str(), u"PETR4", u"B", 10.5, 10.0, 100);
  ASSERT_GT(localID, 0) << m_Host.Text();
  const std::string clOrdID = WaitForClOrdID(localID);
  ASSERT_FALSE(clOrdID.empty()) << m_Host.Text();

  // The older call takes a single price. For a stop limit it becomes the new stop, and the limit
  // moves with it: the order left with limit 10.5 and stop 10.0, a distance of 0.5, so a change to
  // 11.0 must give stop 11.0 and limit 11.5.
  EXPECT_EQ(SendChangeOrder(c_Account.c_str(), Wide(std::to_string(kBrokerID)).c_str(), m_strPassword.c_str(),
                            Wide(clOrdID).c_str(), 11.0, 100),
            BV_OK);
  m_Sandbox.Krovan().WaitForRequests(sandbox::TKrovanServer::bqChange);
  // The server checks the digest, and refuses a change without the right one.
  ASSERT_TRUE(WaitUntil([&] { return m_Sandbox.Krovan().Orders().back().Terms.dStopPrice == 11.0; }));
  const sandbox::TOrder changed = m_Sandbox.Krovan().Orders().back();
  EXPECT_EQ(changed.Terms.dPrice, 11.5);
  EXPECT_EQ(changed.State, TOrderState::osNew);
}

// The day's orders and the logs are the user's alone, under a umask that would give them to every user.
class PrivateFiles : public Orders {
 protected:
  // Runs after the sandbox of the base class exists and before SetUp logs in. Under umask 022 a
  // file created with the usual 0666 comes out as 0644 and a folder created with 0777 as 0755, so
  // private permissions appear only if the library sets them itself. The call returns the previous
  // mask, which is kept for the destructor.
  PrivateFiles() : m_nHostUmask(umask(022)) {
    // What an earlier version left, before the library starts.
    std::filesystem::create_directories(m_Sandbox.Setup().DataFolder() / "Logs" / "old");
    std::ofstream(m_Sandbox.Setup().DataFolder() / "Logs" / "old" / "left.log") << "an old line";
  }
  // The umask belongs to the whole process, so leaving it changed would affect the tests that run
  // afterwards.
  ~PrivateFiles() override { umask(m_nHostUmask); }

  // Every entry under the data folder whose permissions are not those of a private file or folder.
  std::vector<std::string> Exposed() const {
    // Compares for equality, so a mode stricter than 0600 or 0700 is listed too. The iterator
    // gives what lies below the data folder but not the folder itself. An entry reads like
    // "Logs/a.log 644", the path relative to the root and the mode in octal.
    std::vector<std::string> exposed;
    const auto root = m_Sandbox.Setup().DataFolder();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const auto perms = entry.symlink_status().permissions();
      const auto expected = std::filesystem::perms(entry.is_directory() ? 0700 : 0600);
      if (perms != expected) {
        exposed.push_back(
            fmt::format("{} {:o}", entry.path().lexically_relative(root).string(), static_cast<unsigned>(perms)));
      }
    }
    return exposed;
  }

  const mode_t m_nHostUmask;
};

TEST_F(PrivateFiles, EveryFileAndFolderOfTheDataFolderIsTheUsersAlone) {
  TConnectorSendOrder order = Order(1, 30.0, 100);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0) << m_Host.Text();
  ASSERT_FALSE(WaitForClOrdID(localID).empty()) << m_Host.Text();
  // The library is finalised first, so the folder is inspected after everything from this run, the
  // order included, has been written.
  ASSERT_EQ(DLLFinalize(), BV_OK);

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Sandbox.Setup().DataFolder())) {
    files += entry.is_regular_file();
  }
  // Guards the next check, which an empty folder would pass without proving anything.
  EXPECT_GT(files, 3u) << "the logs, the account's orders and the registry at least";
  EXPECT_THAT(Exposed(), IsEmpty());
}

// A host that keeps the library in a folder of its own, with its own files beside the library's.
class SharedDataFolder : public PrivateFiles {
 protected:
  // The Logs folder used here comes from the base constructor, which has already run. The host's
  // files have deliberately open modes and the two links lead out of the data folder, so any
  // tightening that reaches too far shows up as a changed mode.
  SharedDataFolder() {
    namespace fs = std::filesystem;
    std::ofstream(Data("run.sh")) << "#!/bin/sh\n";
    fs::create_directories(Data("plugins"));
    std::ofstream(Data("plugins/tool")) << "#!/bin/sh\n";
    std::ofstream(Outside()) << "elsewhere";
    fs::create_symlink(Outside(), Data("outside.txt"));
    fs::create_symlink(Outside(), Data("Logs/outside.log"));
    // Modes are set explicitly because creation under umask 022 would leave a script at 0644. The
    // empty name stands for the data folder itself.
    for (const char* name : {"", "run.sh", "plugins", "plugins/tool"}) fs::permissions(Data(name), fs::perms(0755));
    fs::permissions(Outside(), fs::perms(0644));
  }

  std::string Data(std::string_view name) const { return (m_Sandbox.Setup().DataFolder() / name).string(); }
  // A sibling of the data folder, so it can be reached from inside only through the links.
  std::string Outside() const { return (m_Sandbox.Setup().DataFolder().parent_path() / "outside.txt").string(); }
};

TEST_F(SharedDataFolder, TheLibraryTightensWhatItLeftAndNothingElse) {
  ASSERT_EQ(DLLFinalize(), BV_OK);
  // Reads the entry itself and does not follow a link, so the mode of a link's target is never
  // mistaken for that of the link.
  const auto modeOf = [](const std::string& path) {
    return static_cast<unsigned>(std::filesystem::symlink_status(path).permissions());
  };
  // The old log and its folder were made with open modes before the library started, so private
  // modes here show that existing log files are tightened as well as new ones.
  EXPECT_EQ(modeOf(Data("Logs/old/left.log")), 0600u);
  EXPECT_EQ(modeOf(Data("Logs/old")), 0700u);
  EXPECT_EQ(modeOf(Data("Logs")), 0700u);
  for (const char* name : {"", "run.sh", "plugins", "plugins/tool"}) EXPECT_EQ(modeOf(Data(name)), 0755u) << name;
  // Changing the mode through either link would have landed on this file, one of those links lying
  // in the Logs folder that the library does tighten.
  EXPECT_EQ(modeOf(Outside()), 0644u);
  for (const char* link : {"outside.txt", "Logs/outside.log"}) {
    EXPECT_EQ(std::filesystem::read_symlink(Data(link)), Outside()) << link;
  }
}

TEST_F(Orders, ACancelEndsTheOrderAndAnUnknownOrderIsNotFound) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  TConnectorSendOrder order = Order(2, 31.0, 200);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0) << m_Host.Text();
  ASSERT_FALSE(WaitForClOrdID(localID).empty()) << m_Host.Text();

  // Names the order by its local id alone. The client order id may be null then; orders that the
  // host did not send are named the other way round, with -1 and the client order id.
  TConnectorCancelOrder cancel{.Version = 1,
                               .AccountID = Account(),
                               .OrderID = {.Version = 0, .LocalOrderID = localID, .ClOrderID = nullptr},
                               .Password = m_strPassword.c_str(),
                               .MessageID = -7};
  // BV_OK says that the request was taken, not that the order is gone. The cancelled status comes
  // with the server's answer, so it is awaited separately.
  ASSERT_EQ(SendCancelOrderV2(&cancel), BV_OK);
  EXPECT_GT(cancel.MessageID, 0);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(localID) == c_nCanceled; })) << m_Host.Text();
  EXPECT_EQ(m_Sandbox.Krovan().Orders().back().State, TOrderState::osCanceled);

  TConnectorCancelOrder again = cancel;
  // Only one order was sent here, so an id 1000 higher belongs to none.
  again.OrderID.LocalOrderID = localID + 1000;
  EXPECT_EQ(SendCancelOrderV2(&again), BV_NOT_FOUND);
}

TEST_F(Orders, ACancelBeforeTheServerAcknowledgesWaitsAndAnOrderLoggedOutIsNoLogin) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  // The server has to be stalled before the order goes out. Otherwise its acknowledgement could
  // overtake the cancel, which would then be accepted instead of answered with BV_WAITING_SERVER.
  m_Sandbox.Krovan().SetStalled(true);
  TConnectorSendOrder order = Order(2, 31.0, 200);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0) << m_Host.Text();
  TConnectorCancelOrder cancel{.Version = 1,
                               .AccountID = Account(),
                               .OrderID = {.Version = 0, .LocalOrderID = localID, .ClOrderID = nullptr},
                               .Password = m_strPassword.c_str(),
                               .MessageID = -7};
  EXPECT_EQ(SendCancelOrderV2(&cancel), BV_WAITING_SERVER);
  m_Sandbox.Krovan().SetStalled(false);

  // Logins are refused before the session is dropped, so that a new login right after the drop
  // cannot succeed and hide the logged-out state.
  m_Sandbox.Krovan().RefuseLogins(sandbox::TLoginCode::lcError);
  m_Sandbox.Krovan().HardLogout();
  TConnectorSendOrder late = Order(1, 30.0, 100);
  // The library learns of the logout some time after HardLogout returns, so sending is tried again
  // until the answer changes. Earlier tries may still be accepted.
  EXPECT_TRUE(m_Host.WaitUntil([&] { return static_cast<int32_t>(SendOrder(&late)) == BV_NO_LOGIN; }, "state"))
      << m_Host.Text();
}

TEST_F(Orders, ARejectedNewOrderEndsNotCreatedAndTheHostReadsWhy) {
  // Armed before sending, since the refusal applies to the next request that the server receives.
  m_Sandbox.Krovan().RejectNextRequest("Sem limite");
  TConnectorSendOrder order = Order(1, 30.0, 100);
  const int64_t localID = SendOrder(&order);
  ASSERT_GT(localID, 0);
  // The order's last change may carry the server's reason or the library's own text, depending on whether the
  // rejection or the order's end is handled first; the reason itself reaches the host through the result below.
  const auto ended = [&] {
    for (const THostCall& call : m_Host.Calls("orderChange")) {
      if (call.lstArguments[9] == std::to_string(localID) && call.lstArguments[14] == "OrderNotCreated") return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitUntil(ended, "orderChange")) << m_Host.Text();
  const auto told = [&] {
    for (const THostCall& call : m_Host.Calls("result")) {
      // The message id that SendOrder wrote into the record ties the result to this very request,
      // so this depends on sending a record version that receives one.
      if (call.lstArguments[0].find(fmt::format("/{}/5/Sem limite/10", order.MessageID)) != std::string::npos)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitUntil(told, "result")) << m_Host.Text();
}

TEST_F(Orders, TheOpenOrdersOfAnAssetOrOfTheAccountAreCancelled) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  // Waits for the acknowledgement before returning, so both orders are known to the server when
  // the cancels below are made. The ticker is the only field that differs besides the price.
  const auto place = [&](const char16_t* ticker, double price) {
    TConnectorSendOrder order = Order(1, price, 100);
    order.AssetID.Ticker = ticker;
    const int64_t localID = SendOrder(&order);
    EXPECT_FALSE(WaitForClOrdID(localID).empty()) << m_Host.Text();
    return localID;
  };
  const int64_t petr = place(u"PETR4", 29.0);
  const int64_t vale = place(u"VALE3", 59.0);
  const std::u16string broker = Wide(std::to_string(kBrokerID));

  EXPECT_EQ(SendCancelOrders(c_Account.c_str(), broker.c_str(), m_strPassword.c_str(), u"PETR4", u"B"), BV_OK);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(petr) == c_nCanceled; })) << m_Host.Text();
  // Checked only after the PETR4 order is gone, so the cancel by asset has already done its work
  // and is seen to have left the other asset alone.
  EXPECT_NE(StatusOf(vale), c_nCanceled);

  TConnectorCancelAllOrders all{.Version = 0, .AccountID = Account(), .Password = m_strPassword.c_str()};
  EXPECT_EQ(SendCancelAllOrdersV2(&all), BV_OK);
  ASSERT_TRUE(WaitUntil([&] { return StatusOf(vale) == c_nCanceled; })) << m_Host.Text();
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) EXPECT_EQ(order.State, TOrderState::osCanceled);

  // Versions are counted per record type: 1 is too new for this record, although the record that
  // cancels a single order is accepted with version 1.
  TConnectorCancelOrders newer{.Version = 1, .AccountID = Account(), .Password = m_strPassword.c_str()};
  EXPECT_EQ(SendCancelOrdersV2(&newer), BV_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(SendCancelOrders(c_Account.c_str(), broker.c_str(), m_strPassword.c_str(), u"PETR4", u" "),
            BV_INVALID_ARGS);
}

TEST_F(Orders, APositionThatIsNotHeldIsNotZeroed) {
  // The -1 in Price gives no limit price, and the sentinel in MessageID must survive, since
  // nothing is sent for a position that does not exist.
  TConnectorZeroPosition zero{.Version = 2,
                              .AccountID = Account(),
                              .AssetID = {.Version = 0, .Ticker = u"VALE3", .Exchange = u"B"},
                              .Password = m_strPassword.c_str(),
                              .Price = -1,
                              .PositionType = 1,
                              .MessageID = -7};
  EXPECT_EQ(SendZeroPositionV2(&zero), static_cast<int64_t>(BV_NO_POSITION));
  EXPECT_EQ(zero.MessageID, -7);
  // Nothing is held in VALE3 here either, yet the answer is out of range and not BV_NO_POSITION,
  // so the type is checked before the position is looked up.
  for (const uint8_t type : {0, 3}) {
    zero.Version = 1, zero.PositionType = type;
    EXPECT_EQ(SendZeroPositionV2(&zero), static_cast<int64_t>(BV_OUT_OF_RANGE)) << int(type);
  }
  EXPECT_EQ(SendZeroPositionAtMarket(c_Account.c_str(), u"1001", u"VALE3", u"0", m_strPassword.c_str()),
            static_cast<int64_t>(BV_INVALID_ARGS));
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 0);
}

TEST_F(Orders, TheRecordsAreCheckedFieldByField) {
  // Each case starts from an order that would be accepted and spoils it through Change, so the
  // expected code can be put down to that change alone.
  struct TCase {
    const char* strName;
    std::function<void(TConnectorSendOrder&)> Change;
    int32_t nResult;
  };
  const TCase cases[] = {
      {"blank password", [](auto& o) { o.Password = u"  "; }, BV_NO_PASSWORD},
      {"version 3", [](auto& o) { o.Version = 3; }, BV_VERSION_NOT_SUPPORTED},
      {"unknown account", [](auto& o) { o.AccountID.BrokerID = 7; }, BV_NOT_FOUND},
      {"type 3 of version 1", [](auto& o) { o.Version = 1, o.OrderType = 3; }, BV_OUT_OF_RANGE},
      {"side 2 of version 0", [](auto& o) { o.Version = 0, o.OrderType = 0, o.OrderSide = 2; }, BV_OUT_OF_RANGE},
      {"blank ticker", [](auto& o) { o.AssetID.Ticker = u" "; }, BV_INVALID_ARGS},
  };
  for (const TCase& c : cases) {
    TConnectorSendOrder order = Order(1, 30.0, 100);
    c.Change(order);
    const int64_t result = SendOrder(&order);
    EXPECT_EQ(static_cast<int32_t>(result), c.nResult) << c.strName;
    // The 32-bit code is sign-extended into the 64-bit result. A negative code fills the upper
    // half with ones, which an arithmetic shift by 32 turns into -1, so a host gets the same code
    // whether it reads the low half or the whole value.
    EXPECT_EQ(result >> 32, -1) << c.strName;
    EXPECT_EQ(order.MessageID, -7) << c.strName;
  }
  EXPECT_EQ(SendOrder(nullptr), static_cast<int64_t>(BV_INVALID_ARGS));
  EXPECT_EQ(SendBuyOrder(c_Account.c_str(), u"abc", m_strPassword.c_str(), u"PETR4", u"B", 30.0, 100),
            static_cast<int64_t>(BV_INVALID_ARGS));
  // Version 0 numbers its codes from 0: type 1 is a stop limit.
  TConnectorSendOrder stop = Order(1, 31.0, 100);
  stop.Version = 0, stop.OrderType = 1, stop.OrderSide = 1, stop.StopPrice = 30.5;
  ASSERT_GT(SendOrder(&stop), 0);
  EXPECT_EQ(stop.MessageID, -7) << "version 0 gets no message id";
  // This order is the last one sent. Once the server has it, anything sent earlier has arrived
  // too, so the count of 1 below shows that none of the refused records got through.
  EXPECT_EQ(m_Sandbox.Krovan().WaitForOrder().Terms.Kind, sandbox::TOrderKind::okStopLimit);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 1);
}

// A host built against a later header passes records that are longer than this library's, or mean more by their
// fields. Each is refused by its version, of the record or of any identifier inside it, before anything else in it is
// read: nothing is sent, looked up or enumerated, whatever else the record holds.
TEST_F(Orders, ARecordOrIdentifierOfALaterVersionIsRefusedBeforeAnythingInIt) {
  // Builds a good order, applies one change and returns the raw answer, so that each case fits on
  // one line of the table below.
  const auto laterSend = [&](const std::function<void(TConnectorSendOrder&)>& change) {
    TConnectorSendOrder order = Order(1, 30.0, 100);
    change(order);
    return SendOrder(&order);
  };
  const auto known = Account();
  auto laterAccount = Account();
  laterAccount.Version = 200;
  const TConnectorAssetIdentifier laterAsset{.Version = 200, .Ticker = u"PETR4", .Exchange = u"B"};
  const TSystemTime zero{};
  // Preset to -7 so that a refused call which still writes its outputs is noticed.
  double price = -7;
  int64_t quantity = -7;
  int enumerated = 0;
  const auto count = [](const TConnectorOrder*, intptr_t counter) -> int32_t {
    ++*reinterpret_cast<int*>(counter);
    return 1;
  };
  const auto counter = reinterpret_cast<intptr_t>(&enumerated);
  TConnectorSendOrder zeroedOrder{};
  TConnectorChangeOrder zeroedChange{};
  TConnectorCancelOrder zeroedCancel{};
  TConnectorCancelOrders zeroedCancels{};
  TConnectorCancelAllOrders zeroedCancelAll{};
  TConnectorZeroPosition zeroedZero{};
  TConnectorTradingAccountPosition zeroedPosition{};
  TConnectorAccountDetail zeroedDetail{};
  TConnectorOrderOut zeroedOrderOut{};
  // Only the version is set; every pointer in these records is null and every number zero. An
  // answer about the account, the password or the asset would mean that something was read before
  // the version.
  for (uint8_t* version : {&zeroedOrder.Version, &zeroedChange.Version, &zeroedCancel.Version, &zeroedCancels.Version,
                           &zeroedCancelAll.Version, &zeroedZero.Version, &zeroedPosition.Version,
                           &zeroedDetail.Version, &zeroedOrderOut.Version})
    *version = 200;
  // All the calls are made while this table is being built, and the loop below only compares.
  // Results of 32 bits widen to 64 with their sign, so one comparison serves both kinds of export.
  const struct {
    const char* strName;
    int64_t nResult;
  } answers[] = {
      {"account identifier of a new order", laterSend([](auto& o) { o.AccountID.Version = 200; })},
      {"asset identifier of a new order", laterSend([](auto& o) { o.AssetID.Version = 200; })},
      {"new order of version 3 with a blank password", laterSend([](auto& o) { o.Version = 3, o.Password = u" "; })},
      {"zero-filled new order", SendOrder(&zeroedOrder)},
      {"zero-filled change", SendChangeOrderV2(&zeroedChange)},
      {"zero-filled cancel", SendCancelOrderV2(&zeroedCancel)},
      {"zero-filled cancel of an asset", SendCancelOrdersV2(&zeroedCancels)},
      {"zero-filled cancel of all", SendCancelAllOrdersV2(&zeroedCancelAll)},
      {"zero-filled zeroing", SendZeroPositionV2(&zeroedZero)},
      {"zero-filled position", GetPositionV2(&zeroedPosition)},
      {"zero-filled account detail", GetAccountDetails(&zeroedDetail)},
      {"zero-filled order detail", GetOrderDetails(&zeroedOrderOut)},
      {"all orders of an account identifier of version 200", EnumerateAllOrders(&laterAccount, 0, counter, count)},
      {"orders of an interval of an account identifier of version 200",
       EnumerateOrdersByInterval(&laterAccount, 0, &zero, &zero, counter, count)},
      {"all orders, order of version 99", EnumerateAllOrders(&known, 99, counter, count)},
      {"orders of an interval, order of version 99",
       EnumerateOrdersByInterval(&known, 99, &zero, &zero, counter, count)},
      {"sub-accounts", GetSubAccountCount(&laterAccount)},
      {"theoretical values", GetTheoreticalValues(&laterAsset, &price, &quantity)},
      {"price depth", SubscribePriceDepth(&laterAsset)},
  };
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.nResult, static_cast<int64_t>(BV_VERSION_NOT_SUPPORTED)) << answer.strName;
  }
  EXPECT_EQ(enumerated, 0);
  EXPECT_EQ(price, -7);
  EXPECT_EQ(quantity, -7);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 0);
}

// The routing lines of the log, once DLLFinalize has put every line on the disk.
std::vector<std::string> LogLinesWith(const std::filesystem::path& folder, std::string_view part) {
  std::vector<std::string> lines;
  // Looks only at the top level of Logs, so the logs in its subfolders are not searched. The part
  // is matched as literal text, and each matching line is kept, repeats included, because callers
  // count the lines.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Logs")) {
    if (!entry.path().filename().string().starts_with("LogDesktop_")) continue;
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      if (line.find(part) != std::string::npos) lines.push_back(line);
    }
  }
  return lines;
}

// Only the copy service touches a follower wallet's orders: the host's cancel and change of one are refused with the
// follower rule's text, and the server hears of neither. A wallet managed from the account gets the text that points
// there.
TEST_F(Orders, AFollowerWalletsOrdersAreNeitherCancelledNorChangedByTheHost) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  constexpr uint8_t c_nSignalFollower = 2, c_nFollowerMAM = 10;
  const struct {
    int64_t nWalletID;
    uint8_t nType;
    std::string_view strText;
  } cases[] = {
      {7, c_nSignalFollower,
       "This wallet doesnt allow you to send orders. To control follower wallets positions, access Talveno tool."},
      {9, c_nFollowerMAM,
       "This wallet does not allow sending orders. To control the position of follower wallets, access "
       "Account/Wallet Management."},
  };
  // Both wallets are announced before any order is placed, since an order refers to its wallet by
  // number and the rule depends on the wallet's type.
  for (const auto& c : cases) {
    m_Sandbox.Krovan().AnnounceWallet({.nWalletID = c.nWalletID, .nType = c.nType, .strName = "Copy"});
  }
  // The wallets reach the library ahead of the answer to an order of the host's own: once that is seen, they are held.
  TConnectorSendOrder own = Order(1, 28.0, 100);
  ASSERT_FALSE(WaitForClOrdID(SendOrder(&own)).empty()) << m_Host.Text();

  std::vector<std::string> clOrdIDs;
  for (const auto& c : cases) {
    // Placed at the server and not by the host, so the host has no local id for it. That is why
    // the calls below pass -1 and name the order by its client order id.
    sandbox::TOrder order{.strTicker = "PETR4",
                          .Terms = {.Side = sandbox::TSide::sdBuy, .dPrice = 29.0, .nQuantity = 100},
                          .nWalletID = static_cast<int32_t>(c.nWalletID)};
    const std::string clOrdID = m_Sandbox.Krovan().PlaceOrder(order);
    m_Sandbox.Krovan().AcceptOrder(clOrdID);
    clOrdIDs.push_back(clOrdID);
    const std::u16string id = Wide(clOrdID);
    // The order is the host's to see as soon as the library holds it.
    ASSERT_TRUE(WaitUntil([&] {
      TConnectorOrderOut out{.Version = 1};
      out.OrderID.ClOrderID = id.c_str();
      out.OrderID.LocalOrderID = -1;
      return GetOrderDetails(&out) == BV_OK && out.OrderStatus == 0;
    })) << m_Host.Text();

    TConnectorCancelOrder cancel{.Version = 1,
                                 .AccountID = Account(),
                                 .OrderID = {.Version = 0, .LocalOrderID = -1, .ClOrderID = id.c_str()},
                                 .Password = m_strPassword.c_str(),
                                 .MessageID = -7};
    EXPECT_EQ(SendCancelOrderV2(&cancel), BV_INVALID_ARGS) << c.nWalletID;
    EXPECT_EQ(cancel.MessageID, -7);
    TConnectorChangeOrder change{.Version = 1,
                                 .AccountID = Account(),
                                 .OrderID = {.Version = 0, .LocalOrderID = -1, .ClOrderID = id.c_str()},
                                 .Password = m_strPassword.c_str(),
                                 .Price = 29.5,
                                 .StopPrice = -1,
                                 .Quantity = 100,
                                 .MessageID = -7};
    EXPECT_EQ(SendChangeOrderV2(&change), BV_INVALID_ARGS) << c.nWalletID;
    EXPECT_EQ(change.MessageID, -7);
  }
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqCancel), 0);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqChange), 0);
  // Covers the host's own order along with the two of the wallets: all three must still be open
  // and unchanged in state.
  for (const sandbox::TOrder& order : m_Sandbox.Krovan().Orders()) EXPECT_EQ(order.State, TOrderState::osNew);

  ASSERT_EQ(DLLFinalize(), BV_OK);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The ids were collected in the order of the cases, so index i pairs an order with the text
    // for its wallet type. Searching by id keeps the text of one wallet from satisfying the check
    // of the other.
    const auto cancels = LogLinesWith(m_Sandbox.Setup().DataFolder(), fmt::format("ClOrdID={} TaskID=-1", clOrdIDs[i]));
    EXPECT_THAT(cancels, testing::Contains(testing::HasSubstr(fmt::format("Origem=DLL ERROR={}", cases[i].strText))))
        << clOrdIDs[i];
    EXPECT_THAT(cancels,
                testing::Contains(testing::HasSubstr(fmt::format("ERROR={} Order nil=True", cases[i].strText))));
  }
}

// A price or a stop that cannot be carried never leaves the library: the order and the change are refused with the
// invalid-price text, and the server sees neither.
TEST_F(Orders, APriceOrStopThatCannotBeCarriedIsRefusedAndNothingIsSent) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  // A good order is left open so that there is something to change. It also accounts for the
  // single new-order request counted at the end.
  TConnectorSendOrder resting = Order(1, 29.0, 100);
  const int64_t localID = SendOrder(&resting);
  ASSERT_GT(localID, 0) << m_Host.Text();
  ASSERT_FALSE(WaitForClOrdID(localID).empty()) << m_Host.Text();

  // The last value matters as much as the others: 1e300 is finite, so a check for infinity and NaN
  // alone would let it through.
  const double bad[] = {INFINITY, -INFINITY, NAN, 1e300};
  for (const double value : bad) {
    TConnectorSendOrder limit = Order(1, value, 100);
    EXPECT_EQ(static_cast<int32_t>(SendOrder(&limit)), BV_INVALID_ARGS) << value;
    TConnectorSendOrder stop = Order(1, 30.0, 100);
    // The limit price stays at a valid 30.0, so the refusal comes from the stop.
    stop.OrderType = 4, stop.StopPrice = value;
    EXPECT_EQ(static_cast<int32_t>(SendOrder(&stop)), BV_INVALID_ARGS) << value;
    // Spoils one field at a time: first the price with no stop, written as -1, then the stop
    // beside a good price of 29.5.
    for (const auto& [price, stopPrice] : {std::pair{value, -1.0}, std::pair{29.5, value}}) {
      TConnectorChangeOrder change{.Version = 1,
                                   .AccountID = Account(),
                                   .OrderID = {.Version = 0, .LocalOrderID = localID, .ClOrderID = nullptr},
                                   .Password = m_strPassword.c_str(),
                                   .Price = price,
                                   .StopPrice = stopPrice,
                                   .Quantity = 100,
                                   .MessageID = -7};
      EXPECT_EQ(SendChangeOrderV2(&change), BV_INVALID_ARGS) << value;
    }
  }
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 1);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqChange), 0);
  ASSERT_EQ(DLLFinalize(), BV_OK);
  // Each bad value is tried in two new orders and two changes. Four values therefore give 8 lines
  // of each kind, and a refusal that left no line, or two, would break the count.
  EXPECT_EQ(LogLinesWith(m_Sandbox.Setup().DataFolder(), "Route= ERROR=Invalid price").size(), 2 * std::size(bad));
  EXPECT_EQ(LogLinesWith(m_Sandbox.Setup().DataFolder(), "ERROR=Invalid price Order nil=False").size(),
            2 * std::size(bad));
}

// A quantity from 2^31 on cannot be carried to the routing server, which refuses it: a new order and a change of one
// are refused alike, whatever the price, with the text of a total beyond the limit, and the server sees neither. The
// largest quantity that it takes still goes.
TEST_F(Orders, AQuantityThatCannotBeCarriedIsRefusedAndNothingIsSent) {
  m_Sandbox.Krovan().SetOrderHandling(TOrderHandling::ohRest);
  TConnectorSendOrder resting = Order(1, 29.0, 100);
  const int64_t localID = SendOrder(&resting);
  ASSERT_GT(localID, 0) << m_Host.Text();
  ASSERT_FALSE(WaitForClOrdID(localID).empty()) << m_Host.Text();

  // The first value lies just past the largest 32-bit integer, 2147483647. The other two would
  // look harmless or odd if cut to 32 bits: 2^40 becomes 0 and the 64-bit maximum becomes -1, so a
  // check made after narrowing would judge the wrong number.
  const int64_t bad[] = {int64_t{1} << 31, int64_t{1} << 40, std::numeric_limits<int64_t>::max()};
  for (const int64_t quantity : bad) {
    // The low price keeps the total small: 2^31 at 0.01 is about 21.5 million, against some 62
    // billion at 29.0. A refusal at both prices shows that the quantity itself is what is refused.
    for (const double price : {29.0, 0.01}) {
      TConnectorSendOrder order = Order(1, price, quantity);
      EXPECT_EQ(SendOrder(&order), static_cast<int64_t>(BV_INVALID_ARGS)) << quantity << " at " << price;
      EXPECT_EQ(order.MessageID, -7);
      TConnectorChangeOrder change{.Version = 1,
                                   .AccountID = Account(),
                                   .OrderID = {.Version = 0, .LocalOrderID = localID, .ClOrderID = nullptr},
                                   .Password = m_strPassword.c_str(),
                                   .Price = price,
                                   .StopPrice = -1,
                                   .Quantity = quantity,
                                   .MessageID = -7};
      EXPECT_EQ(SendChangeOrderV2(&change), BV_INVALID_ARGS) << quantity << " at " << price;
      EXPECT_EQ(change.MessageID, -7);
    }
  }
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqNewOrder), 1);
  EXPECT_EQ(m_Sandbox.Krovan().RequestCount(sandbox::TKrovanServer::bqChange), 0);
  // One unit below the first refused quantity, at the low price so that the value of the order
  // does not get in the way. It is sent after the counts above, which must see only the resting
  // order.
  TConnectorSendOrder largest = Order(1, 0.01, std::numeric_limits<int32_t>::max());
  EXPECT_GT(SendOrder(&largest), 0);
  // Two requests: the resting order and this one. The wait comes before DLLFinalize, so the order
  // has reached the server before the library shuts down.
  m_Sandbox.Krovan().WaitForRequests(sandbox::TKrovanServer::bqNewOrder, 2);

  ASSERT_EQ(DLLFinalize(), BV_OK);
  const auto refusals = [&](std::string_view tail) {
    return LogLinesWith(m_Sandbox.Setup().DataFolder(),
                        fmt::format("ERROR=Total order value exceeds the allowed limit.{}", tail))
        .size();
  };
  // Three quantities at two prices, each as a new order and as a change, make 12 lines. Those that
  // end in "Order nil=False" come from the changes alone and make 6.
  EXPECT_EQ(refusals(""), 4 * std::size(bad));
  EXPECT_EQ(refusals(" Order nil=False"), 2 * std::size(bad));
}

// The bytes of each file of the routing folder.
std::map<std::string, std::string> RoutingFiles(const std::filesystem::path& dataFolder) {
  // Keyed by file name, so comparing two such maps detects an added, a removed or an altered file
  // in one step. The files are read in binary mode, so the bytes are compared as they lie on the
  // disk.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder / "roteamento")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The day's orders are freed after DLLFinalize has returned: by then every file is written, and a login that follows
// at once reads them all back and trades on, while nothing changes the files of the last run behind its back.
TEST_F(Orders, ALoginAtOnceAfterAFinaliseFindsEveryOrderOfTheDayAndTradesOn) {
  // Many orders rather than one, so that there is real work left to write when DLLFinalize is
  // called straight after the last acknowledgement.
  constexpr int c_nOrders = 150;
  const auto sendOrders = [&] {
    std::vector<int64_t> ids;
    for (int i = 0; i < c_nOrders; ++i) {
      TConnectorSendOrder order = Order(1, 30.0, 100);
      ids.push_back(SendOrder(&order));
      EXPECT_GT(ids.back(), 0) << m_Host.Text();
    }
    // The server answers in turn: the last order acknowledged, all are.
    EXPECT_FALSE(WaitForClOrdID(ids.back()).empty()) << m_Host.Text();
    return ids;
  };
  // The results keep the order of the ids, so the lists from before and after a restart can be
  // compared as a whole.
  const auto statuses = [](const std::vector<int64_t>& ids) {
    std::vector<std::optional<uint8_t>> found;
    for (const int64_t id : ids) found.push_back(StatusOf(id));
    return found;
  };
  // Again, at once: the account comes from the files of the last run, and the server's list then changes nothing.
  const auto login = [&] {
    // The calls recorded in the last run are dropped first. Otherwise the wait for "state 1 5"
    // could be met by an old call before the new login has got that far.
    m_Host.Forget();
    m_Host.On("initialized", [](const THostCall&) {
      SetOrderCallback(THost::Record<"order">);
      SetTradingMessageResultCallback(THost::Record<"result">);
    });
    ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(m_Host.WaitFor("state 1 5")) << m_Host.Text();
  };

  const std::vector<int64_t> first = sendOrders();
  // Taken before the library is finalised, as the reference for both later logins.
  const auto firstStatuses = statuses(first);
  ASSERT_EQ(DLLFinalize(), BV_OK);
  const auto written = RoutingFiles(m_Sandbox.Setup().DataFolder());
  ASSERT_FALSE(written.empty());

  login();
  EXPECT_EQ(statuses(first), firstStatuses);
  const std::vector<int64_t> second = sendOrders();
  // By now the second batch has been acknowledged, and still no file may have been added or
  // altered. Equality therefore covers both late writes from the finished run and writes of the
  // current one.
  EXPECT_EQ(RoutingFiles(m_Sandbox.Setup().DataFolder()), written) << "a file of the last run changed during this one";
  const auto secondStatuses = statuses(second);
  ASSERT_EQ(DLLFinalize(), BV_OK);

  // The third login has to bring back both batches, so the second run must have saved its own
  // orders without losing those it had read.
  login();
  EXPECT_EQ(statuses(first), firstStatuses);
  EXPECT_EQ(statuses(second), secondStatuses);
  ASSERT_EQ(DLLFinalize(), BV_OK);
}

// The loopback server answers the login at once, before the library may be ready for it: nothing of it is lost.
TEST(OrdersAfterRestart, TheAccountsComeBackAfterASecondLoginInTheSameProcess) {
  // Sandbox and host live outside the loop, so the second login meets the same server and the same
  // data folder in one process. Without the fixture, the sandbox's faults are checked by hand at
  // the end.
  sandbox::TSandbox sandbox;
  THost host;
  for (int run = 0; run < 2; ++run) {
    host.Forget();
    host.On("initialized", [](const THostCall&) { SetBrokerAccountListChangedCallback(THost::Record<"accountList">); });
    ASSERT_EQ(host.Login(sandbox.User().strLogin, sandbox.User().strPassword), BV_OK);
    ASSERT_TRUE(host.WaitFor("state 1 5")) << run << host.Text();
    // The second run has the account from its files before the server's list, which then changes nothing.
    if (run == 0) {
      ASSERT_TRUE(host.WaitFor(fmt::format("accountList {} -1", kBrokerID))) << host.Text();
    }
    // This host follows no position list, so each change of the account's positions announces the account on the
    // library's own thread, at times of its own and more than once in the second run; one is awaited here. Only the
    // calls that GetAccount makes on this thread are its answer.
    ASSERT_TRUE(host.WaitFor("account")) << run << host.Text();
    EXPECT_EQ(GetAccountCount(), 1) << run;
    // Clears the announcements received so far, so that what is recorded from here on can be
    // sorted by thread. The record is read right after GetAccount, so its callbacks must have been
    // made before it returns.
    host.Forget();
    ASSERT_EQ(GetAccount(), BV_OK);
    std::vector<std::string> answered;
    for (const THostCall& call : host.Calls("account")) {
      if (call.Thread == std::this_thread::get_id()) answered.push_back(call.Text());
    }
    // ElementsAre asks for exactly one call, so an account that is listed twice after the second
    // login fails just as a missing one does.
    EXPECT_THAT(answered, testing::ElementsAre(fmt::format("account {} {} {} Sandbox Trader", kBrokerID,
                                                           "Sandbox Brokerage", kAccountID)))
        << run << host.Text();
    ASSERT_EQ(DLLFinalize(), BV_OK);
  }
  EXPECT_THAT(sandbox.Faults(), IsEmpty());
}

TEST(OrdersMarketOnly, EveryOrderExportAnswersMarketOnly) {
  sandbox::TSandbox sandbox;
  THost host;
  ASSERT_EQ(host.MarketLogin(sandbox.User().strLogin, sandbox.User().strPassword), BV_OK);
  ASSERT_TRUE(host.WaitFor("initialized"));
  const std::u16string account = Wide(kAccountID);
  const std::u16string password = Wide(sandbox.User().strRoutingPassword);
  // The order is complete and well formed, so the market-only answer cannot be mistaken for a
  // complaint about a field.
  TConnectorSendOrder order{.Version = 2,
                            .AccountID = {.Version = 0, .BrokerID = kBrokerID, .AccountID = account.c_str()},
                            .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                            .Password = password.c_str(),
                            .OrderType = 2,
                            .OrderSide = 1,
                            .Price = 30,
                            .Quantity = 100};
  // Neither record names an order, yet the answer must still be BV_MARKET_ONLY: the kind of login
  // is checked before any order is looked up.
  TConnectorChangeOrder change{.Version = 1, .AccountID = order.AccountID, .Password = password.c_str()};
  TConnectorCancelOrder cancel{.Version = 1, .AccountID = order.AccountID, .Password = password.c_str()};
  EXPECT_EQ(SendOrder(&order), static_cast<int64_t>(BV_MARKET_ONLY));
  EXPECT_EQ(SendChangeOrderV2(&change), BV_MARKET_ONLY);
  EXPECT_EQ(SendCancelOrderV2(&cancel), BV_MARKET_ONLY);
  EXPECT_EQ(SendBuyOrder(account.c_str(), u"1001", password.c_str(), u"PETR4", u"B", 30.0, 100),
            static_cast<int64_t>(BV_MARKET_ONLY));
  // The count and the error share one return value, so a host has to look for an error code before
  // using the result as a number of accounts.
  EXPECT_EQ(GetAccountCount(), BV_MARKET_ONLY);
  EXPECT_EQ(DLLFinalize(), BV_OK);
}

}  // namespace
}  // namespace velmar::test
