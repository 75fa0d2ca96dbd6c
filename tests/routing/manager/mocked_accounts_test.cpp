// The developer's local accounts: their ids, the names they refuse, and their positions kept in the settings.
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "platform/registry.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "support/statistic_capture.h"
#include "tests/routing/manager/idle_back_office_listener.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

// Hears which accounts' information changed.
class TAccountInfoListener final : public TIdleBackOfficeListener {
 public:
  void AccountInfoChange(TCorretora* Corretora, TRoteamentoBasicAccount* Account) override {
    // The callback hands over the basic account type, while the position is read from
    // TRoteamentoAccount. An account of another kind casts to null and is heard as not holding.
    const auto* account = dynamic_cast<TRoteamentoAccount*>(Account);
    const bool bHolds = account && account->Position() && !account->Position()->AssetKeys().empty();
    // An entry is the broker id, a blank and the account id, followed by " holding" while the
    // position still lists an asset. Account 1 with its positions gone is therefore heard as "9999
    // 1".
    lstHeard.push_back(std::to_string(Corretora->CorretoraID()) + " " + Account->AccountID() +
                       (bHolds ? " holding" : ""));
  }
  std::vector<std::string> lstHeard;
};

class MockedAccountsTest : public OrderEntryFixture {
 protected:
  MockedAccountsTest() {
    m_Market.AddStock("PETR4");
    // The broker has to exist before an account can be added to it; the test that removes it shows
    // that the adding is then refused.
    m_Mocked = m_Manager->Brokers().FindOrCreateBroker(TCorretora::c_nMockedBrokerID);
  }

  // The id is taken by value because AddMockedAccount both reads and writes it: an empty one comes
  // back holding the number that was chosen. The helper expects success, so tests of refusals call
  // AddMockedAccount themselves.
  std::string Add(const std::string& strName, std::string strAccountID = {}) {
    EXPECT_TRUE(m_Manager->MockedAccounts().AddMockedAccount(strName, strAccountID, 'B', true)) << strName;
    return strAccountID;
  }
  // The path starts below VirtualPosition: an account id names the account's key, and a ticker
  // below it, as in "1\\PETR4", names a saved position.
  static TRegistryKey Stored(std::string_view path) {
    return TRegistryKey(ProgramRegistryKey()).SubKey("VirtualPosition").SubKey(path);
  }
  // Look the account up again after LoadMockedAccounts, which replaces the accounts; a pointer
  // found before the load must not be used after it.
  const TRoteamentoAccount* Find(const std::string& strAccountID) const {
    const auto* found = m_Mocked->Accounts().AccountItems().Find(strAccountID);
    return found ? found->get() : nullptr;
  }
  // Null stands for three cases: no such account, an account without a position, or a position
  // without this ticker on exchange B.
  const TRoteamentoBasicAsset* Held(const std::string& strAccountID, const std::string& ticker) const {
    const TRoteamentoAccount* account = Find(strAccountID);
    return account && account->Position() ? account->Position()->GetBasicAsset({ticker, 'B'}, 0) : nullptr;
  }

  TCorretora* m_Mocked = nullptr;
};

TEST_F(MockedAccountsTest, AnEmptyIdTakesTheFirstFreeNumber) {
  const TStatisticCapture statistics;
  EXPECT_EQ(Add("Ana"), "1");
  EXPECT_EQ(statistics.Named("VirtualPosition"), std::vector<std::string>{"AddMockedAccount||"});
  // Bia asks for 3 while 2 is still free. The next empty id therefore fills the gap with 2, and
  // the one after it skips the used 3 and gets 4.
  Add("Bia", "3");
  EXPECT_EQ(Add("Caio"), "2");
  EXPECT_EQ(Add("Duda"), "4");
  EXPECT_EQ(Stored("3").ReadString("strTitular"), "Bia");
  EXPECT_EQ(Stored("3").ReadString("strExchange"), "B");
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.AddMockedAccount : strAccountID= 2 strName= Caio nExchange= B bCanAdd= True"));
}

TEST_F(MockedAccountsTest, NamesInUseInvalidOrBeyondTwentyAccountsAreRefused) {
  // The blank shows that a name of two words is accepted. This account is also the first of the
  // twenty counted below.
  Add("Ana Maria");
  struct TCase {
    std::string strName;
    const char* why;
  } cases[] = {{"ANA MARIA", "a holder name differing in case only"},
               {"", "an empty name"},
               {"Ana-Maria", "a character other than letters, digits, blank and underscore"},
               {std::string(61, 'a'), "more than 60 characters"}};
  for (const TCase& each : cases) {
    // A fresh empty id for each case, so that a refused call can be seen to leave it empty.
    std::string id;
    EXPECT_FALSE(m_Manager->MockedAccounts().AddMockedAccount(each.strName, id, 'B', true)) << each.why;
    EXPECT_TRUE(id.empty()) << each.why;
  }
  // Nineteen more accounts, User2 to User20, join Ana Maria and make twenty.
  for (int i = 2; i <= 20; ++i) Add("User" + std::to_string(i));
  std::string id;
  // The name is well formed and unused, so the number of accounts is what refuses it.
  EXPECT_FALSE(m_Manager->MockedAccounts().AddMockedAccount("User21", id, 'B', true));
  EXPECT_EQ(m_Mocked->Accounts().AccountItems().Count(), 20U);
  EXPECT_TRUE(m_Log.Contains("strName= User21 nExchange= B bCanAdd= False"));
  // Ids 1 to 20 are in use, so 21 is the number the refused account would have been given; its key
  // must not appear.
  EXPECT_FALSE(Stored("21").Exists());
}

TEST_F(MockedAccountsTest, WithoutTheMockedBrokerNothingIsAdded) {
  m_Manager->Brokers().RemoveBroker(TCorretora::c_nMockedBrokerID);
  std::string id;
  EXPECT_FALSE(m_Manager->MockedAccounts().AddMockedAccount("Ana", id, 'B', true));
  EXPECT_FALSE(Stored("1").Exists());
  // Loading without the broker ends before its log line is written, which is how the test sees
  // that nothing was loaded.
  m_Manager->MockedAccounts().LoadMockedAccounts();
  EXPECT_FALSE(m_Log.Contains("LoadMockedAccounts"));
}

TEST_F(MockedAccountsTest, ASavedSellComesBackAsABuyOfItsSize) {
  // The first account gets id 1, which the registry path and the log texts below count on.
  const std::string id = Add("Ana");
  m_Manager->MockedAccounts().AddMockedPosition(id, {"PETR4", 'B'}, -300, 2, 1234.5,
                                                EncodeDateTime(2026, 12, 1, 12, 0, 0, 0), true);
  const TRegistryKey ticker = Stored("1\\PETR4");
  EXPECT_EQ(ticker.ReadString("StrTicker"), "PETR4");
  EXPECT_EQ(ticker.ReadString("Bolsa"), "B");
  // The quantity is stored without its sign: -300 is written as 300.
  EXPECT_EQ(ticker.ReadString("Qtd"), "300");
  // The registry text has a decimal comma and a point between thousands, unlike the log, which
  // writes 1234.50.
  EXPECT_EQ(ticker.ReadString("Price"), "1.234,50");
  // 1 December 2026 is day 46357; noon is half a day.
  EXPECT_EQ(ticker.ReadString("date"), "46357,5");
  // The position is looked up after the queue has been pumped, not straight after the call that
  // adds it.
  PumpMessages();
  ASSERT_NE(Held(id, "PETR4"), nullptr);

  m_Manager->MockedAccounts().LoadMockedAccounts();
  PumpMessages();
  // The load replaces the account instead of adding a second one beside it, so the count stays at
  // 1.
  ASSERT_EQ(m_Mocked->Accounts().AccountItems().Count(), 1U);
  EXPECT_EQ(Find("1")->NomeTitular(), "Ana");
  const TRoteamentoBasicAsset* asset = Held(id, "PETR4");
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->GetQtdOpenPosition(TPositionType::ptConsolidated), 300);
  // With the sign gone from the stored quantity, the 300 read back can no longer be told from a
  // buy.
  EXPECT_EQ(asset->GetSideOpenPosition(TPositionType::ptConsolidated), TOrderSide::bosBuy);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.LoadMockedAccounts : nAccounts :1"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddMockedPosition : strAccountID :1 nTickers=1"));
  // The load enters the position through AddMockedPosition with saving turned off, so what was
  // just read is not written again.
  EXPECT_TRUE(m_Log.Contains("strTicker= PETR4 nBolsa= B Qtd 300 dPrice= 1234.50 Date= 01/12/2026 bSave= False"));
}

TEST_F(MockedAccountsTest, ALoadSkipsWhatItCannotRead) {
  // This key has an id but no strTitular, which is enough for the load to pass over it.
  const TRegistryKey nameless = Stored("7");
  nameless.WriteString("strAccountID", "7");
  // Here the holder is present and strExchange is left out, so the account loads with the exchange
  // reference Q.
  const TRegistryKey account = Stored("8");
  account.WriteString("strAccountID", "8");
  account.WriteString("strTitular", "Rui");
  // No ticker, so no asset.
  account.SubKey("NoTicker").WriteString("Bolsa", "B");
  const TRegistryKey damaged = account.SubKey("PETR4");
  damaged.WriteString("StrTicker", "PETR4");
  damaged.WriteString("Bolsa", "B");
  damaged.WriteString("Qtd", "many");
  damaged.WriteString("Price", "cheap");
  damaged.WriteString("date", "soon");
  // A third stored key, written the usual way, stands beside the two made by hand.
  Add("Old", "5");

  m_Manager->MockedAccounts().LoadMockedAccounts();
  PumpMessages();

  // The account saved by Add is read back too; the one without a holder is not.
  EXPECT_EQ(m_Mocked->Accounts().AccountItems().Count(), 2U);
  EXPECT_EQ(Find("7"), nullptr);
  ASSERT_NE(Find("8"), nullptr);
  EXPECT_EQ(Find("8")->Display().ExchangeReference(), 'Q');
  // An unreadable quantity and price count 0, and an unreadable date is the current time.
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.AddMockedPosition : strAccountID= 8 strTicker= PETR4 nBolsa= B Qtd 0 "
                     "dPrice= 0.00 Date= 28/12/2026 bSave= False"))
      << m_Log.Text();
  // The logged numbers count stored keys, not what was loaded: three accounts including the
  // nameless 7, and below it two tickers for account 8 including NoTicker.
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.LoadMockedAccounts : nAccounts :3"));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.AddMockedPosition : strAccountID :8 nTickers=2"));
}

TEST_F(MockedAccountsTest, ADevelopersStartLoadsTheStoredAccounts) {
  // An account id need not be a number; the key carries the same text as strAccountID.
  const TRegistryKey stored = Stored("Mine");
  stored.WriteString("strAccountID", "Mine");
  stored.WriteString("strTitular", "Ana");
  stored.WriteString("strExchange", "B");
  SetDeveloperMode(true);
  m_Manager->AfterCreate();
  // Developer mode is switched off before the first assertion, because a failing ASSERT leaves the
  // test at once and would otherwise leave the mode on.
  SetDeveloperMode(false);
  const TRoteamentoAccount* account = Find("Mine");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->NomeTitular(), "Ana");
  EXPECT_EQ(account->Display().ExchangeReference(), 'B');
}

// A reload first takes the hand-entered positions off every account it replaces, telling of each account, and a saved
// position is counted with its ticker.
TEST_F(MockedAccountsTest, AReloadClearsThePositionsOfTheAccountsItReplaces) {
  const TStatisticCapture statistics;
  const std::string kept = Add("Ana");
  // Add saves what it adds, so the account that must not be saved is made with a call of its own
  // whose last argument is false.
  const std::string unsaved = [&] {
    std::string id;
    EXPECT_TRUE(m_Manager->MockedAccounts().AddMockedAccount("Bia", id, 'B', false));
    return id;
  }();
  m_Manager->MockedAccounts().AddMockedPosition(kept, {"PETR4", 'B'}, 100, 1, 10,
                                                EncodeDateTime(2026, 12, 1, 0, 0, 0, 0), true);
  m_Manager->MockedAccounts().AddMockedPosition(unsaved, {"PETR4", 'B'}, 200, 1, 10,
                                                EncodeDateTime(2026, 12, 1, 0, 0, 0, 0), false);
  PumpMessages();
  ASSERT_NE(Held(unsaved, "PETR4"), nullptr);
  // Two accounts and two positions were entered, yet one of each is counted: the saved ones.
  EXPECT_EQ(statistics.Named("VirtualPosition"),
            (std::vector<std::string>{"AddMockedAccount||", "AddMockedPosition|PETR4|"}));

  // The listener subscribes after the positions are in place, so it hears the reload and not the
  // setup.
  TAccountInfoListener listener;
  m_Manager->Subscribers().BackOffice().AddBackOfficeSubscriber(&listener);
  // The listener hears of each account while it still exists, with its positions gone.
  m_Manager->MockedAccounts().LoadMockedAccounts();
  // It leaves before the queue is pumped again, so the saved position coming back adds nothing to
  // what it heard.
  m_Manager->Subscribers().BackOffice().RemoveBackOfficeSubscriber(&listener);
  // Both accounts are heard during the load itself, before any pump, and neither entry ends in "
  // holding".
  EXPECT_EQ(listener.lstHeard, (std::vector<std::string>{"9999 " + kept, "9999 " + unsaved}));
  EXPECT_EQ(Find(unsaved), nullptr) << "an account that was not saved does not come back";
  PumpMessages();
  ASSERT_NE(Held(kept, "PETR4"), nullptr);
  EXPECT_EQ(Held(kept, "PETR4")->GetQtdOpenPosition(TPositionType::ptConsolidated), 100);
}

}  // namespace
}  // namespace velmar::test
