// A whole trading run with every log switched on, through the real library and the loopback servers. Afterwards no
// file under the data folder may hold a password, a password's digest or the login token in the clear: protected
// files are encrypted, so none of these bytes can appear in them.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "e2e/faults/faults.h"
#include "sandbox/digests.h"

namespace velmar::test {
namespace {

namespace fs = std::filesystem;

std::string Utf16(std::string_view text) {
  std::string bytes;
  for (const char c : text) bytes += {c, '\0'};
  return bytes;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string HexBytes(std::string_view hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  }
  return bytes;
}

// A secret in each form that the library could store it in: as it is, as UTF-16, and, for a password, its SHA-1 and
// MD5 digests in upper- and lower-case hexadecimal (each also as UTF-16) and as raw bytes.
struct TForm {
  std::string strName;
  std::string strBytes;
};

std::vector<TForm> Forms(const std::string& name, const std::string& secret, bool password) {
  std::vector<TForm> forms{{name, secret}, {name + " as UTF-16", Utf16(secret)}};
  if (!password) return forms;
  for (const auto& [digest, hex] : {std::pair{"SHA-1", sandbox::Sha1Text(secret)}, {"MD5", sandbox::Md5Text(secret)}}) {
    for (const std::string& text : {hex, Lower(hex)}) {
      forms.push_back({fmt::format("the {} digest of {}", digest, name), text});
      forms.push_back({fmt::format("the {} digest of {} as UTF-16", digest, name), Utf16(text)});
    }
    forms.push_back({fmt::format("the raw {} digest of {}", digest, name), HexBytes(hex)});
  }
  return forms;
}

class Secrets : public TTradingHost {
 protected:
  void SetUp() override {
    TTradingHost::SetUp();
    m_Sandbox.Krovan().SetOrderHandling(sandbox::TOrderHandling::ohRest);
  }

  // Every log that the host can switch on.
  static void SwitchOnEveryLog() {
    ASSERT_EQ(SetEnabledLogToDebug(1), BV_OK);
    ASSERT_EQ(SetEnabledHistOrder(1), BV_OK);
  }

  std::string ClOrdIDOf(int64_t localID) {
    std::string clOrdID;
    WaitUntil([&] {
      const std::string start = fmt::format("{}/", localID);
      for (const THostCall& call : m_Host.Calls("order")) {
        if (call.lstArguments[0].starts_with(start)) clOrdID = call.lstArguments[0].substr(start.size());
      }
      return !clOrdID.empty();
    });
    return clOrdID;
  }

  // Market data, and orders sent, filled, changed, cancelled and zeroed, in both generations.
  void Trade() {
    ASSERT_EQ(SubscribeTicker(u"PETR4", u"B"), BV_OK);
    ASSERT_EQ(SubscribeOfferBook(u"PETR4", u"B"), BV_OK);
    m_Sandbox.Zephel().WaitForSubscription("PETR4", sandbox::TStream::stTrades);
    m_Sandbox.Zephel().AddTrade("PETR4", {.dPrice = 30.0, .nQuantity = 100});

    TConnectorSendOrder buy = Order(1, 30.0, 300);
    const int64_t filled = SendOrder(&buy);
    ASSERT_GT(filled, 0) << m_Host.Text();
    const std::string filledClOrdID = ClOrdIDOf(filled);
    ASSERT_FALSE(filledClOrdID.empty()) << m_Host.Text();
    m_Sandbox.Krovan().FillOrder(filledClOrdID, 300, 30.0);

    const std::u16string broker = Wide(std::to_string(sandbox::kBrokerID));
    const int64_t resting =
        SendSellOrder(m_strAccount.c_str(), broker.c_str(), m_strPassword.c_str(), u"PETR4", u"B", 32.0, 100);
    ASSERT_GT(resting, 0) << m_Host.Text();
    const std::string clOrdID = ClOrdIDOf(resting);
    ASSERT_FALSE(clOrdID.empty()) << m_Host.Text();
    EXPECT_EQ(
        SendChangeOrder(m_strAccount.c_str(), broker.c_str(), m_strPassword.c_str(), Wide(clOrdID).c_str(), 32.5, 100),
        BV_OK);
    m_Sandbox.Krovan().WaitForRequests(sandbox::TKrovanServer::bqChange);
    TConnectorSendOrder sell = Order(2, 33.0, 100);
    const int64_t cancelled = SendOrder(&sell);
    ASSERT_GT(cancelled, 0) << m_Host.Text();
    ASSERT_FALSE(ClOrdIDOf(cancelled).empty()) << m_Host.Text();
    TConnectorCancelOrder cancel{.Version = 1,
                                 .AccountID = Account(),
                                 .OrderID = {.Version = 0, .LocalOrderID = cancelled},
                                 .Password = m_strPassword.c_str()};
    EXPECT_EQ(SendCancelOrderV2(&cancel), BV_OK);
    EXPECT_TRUE(
        WaitUntil([&] { return m_Sandbox.Krovan().Orders().back().State == sandbox::TOrderState::osCanceled; }));

    TConnectorZeroPosition zero{.Version = 2,
                                .AccountID = Account(),
                                .AssetID = {.Version = 0, .Ticker = u"PETR4", .Exchange = u"B"},
                                .Password = m_strPassword.c_str(),
                                .Price = -1,
                                .PositionType = 1};
    const auto position = [&] {
      TConnectorTradingAccountPosition mine{
          .Version = 2, .AccountID = Account(), .AssetID = zero.AssetID, .PositionType = 1};
      return GetPositionV2(&mine) == BV_OK && mine.DailyBuyQuantity == 300;
    };
    ASSERT_TRUE(WaitUntil(position, "position")) << m_Host.Text();
    EXPECT_GT(SendZeroPositionV2(&zero), 0) << m_Host.Text();
    m_Sandbox.Krovan().WaitForOrder(4);
    // The order history, which its switch logs.
    const int32_t history = GetOrders(m_strAccount.c_str(), broker.c_str(), u"01/12/2026", u"31/12/2026");
    EXPECT_THAT(history, testing::AnyOf(BV_OK, BV_WAITING_SERVER));
  }
};

TEST_F(Secrets, NoPasswordDigestOrTokenLiesInTheClearUnderTheDataFolder) {
  SwitchOnEveryLog();
  Trade();
  // A second session on the same folder, from its start with every log on, reads what the first one kept.
  ASSERT_EQ(DLLFinalize(), BV_OK);
  m_Host.Forget();
  ASSERT_EQ(m_Host.Login(m_Sandbox.User().strLogin, m_Sandbox.User().strPassword), BV_OK);
  SwitchOnEveryLog();
  // The accounts come from the first session's files, so the account list does not change; an order is refused
  // until the broker is ready.
  TConnectorSendOrder again = Order(2, 33.0, 100);
  ASSERT_TRUE(WaitUntil([&] { return SendOrder(&again) > 0; }, "")) << m_Host.Text();
  m_Sandbox.Krovan().WaitForOrder(5);
  // Every log is written out by the time DLLFinalize returns.
  ASSERT_EQ(DLLFinalize(), BV_OK);

  std::vector<TForm> forms = Forms("the password", m_Sandbox.User().strPassword, true);
  for (TForm& form : Forms("the routing password", m_Sandbox.User().strRoutingPassword, true)) forms.push_back(form);
  for (TForm& form : Forms("the token", m_Sandbox.Token(), false)) forms.push_back(form);

  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(m_Sandbox.Setup().DataFolder())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    for (const TForm& form : forms) {
      EXPECT_EQ(bytes.find(form.strBytes), std::string::npos)
          << entry.path().string() << " holds " << form.strName << " in the clear";
    }
  }
  // Logs, account files and the settings store at least.
  EXPECT_GT(files, 3);
  RecordProperty("files_searched", files);
  EXPECT_THAT(m_Sandbox.Faults(), testing::IsEmpty());
}

}  // namespace
}  // namespace velmar::test
