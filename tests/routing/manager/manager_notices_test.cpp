// The routing manager's smaller notices and the questions that other parts ask of it, on the test's thread.
#include <gmock/gmock.h>

#include <optional>

#include "core/globals.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "loaders/base_data_loader.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/wallet_records.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/sub_account_file.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_texts.h"
#include "routing/manager/account_display_texts.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/order_account.h"
#include "support/quiet_routing_listener.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;

// Takes the host's place behind g_ConnectorCallbacks. Both text callbacks append to one list in
// one form, broker/type/severity/message, so a single ElementsAre checks what came, in which order
// and through which of the two.
class THostTexts final : public IConnectorCallbacks {
 public:
  void InvokeStateCallback(TConnectorStateType, std::int32_t) override {}
  void InvokeKrovanResultCallback(const KrovanTextMessageRec& text) override {
    lstTexts.push_back(fmt::format("{}/{}/{}/{}", text.nBrokerID, text.nMessageType, text.nSeverity, text.strMessage));
  }
  // This overload gets no record, so -1, 0 and 0 fill the places of the broker, type and severity:
  // "Limite alterado" is kept as "-1/0/0/Limite alterado".
  void InvokeKrovanResultCallback(std::string_view text) override { lstTexts.push_back("-1/0/0/" + std::string(text)); }
  std::vector<std::string> lstTexts;
};

// Keeps the number of a deleted broker rather than its pointer, so that a test can still compare
// it once the manager no longer has the broker.
class TDeletions final : public IBrokerManagerNotifiable {
 public:
  void OnBrokerDeleted(TCorretora* Corretora) override { lstDeleted.push_back(Corretora->CorretoraID()); }
  void OnBrokerAccountListChanged(TCorretora*, bool) override {}
  void OnBrokerChanged(TCorretora*) override {}
  std::vector<std::int32_t> lstDeleted;
};

// Hears the server's risk settings and summaries, and orders, as short texts.
class TRiskAndOrders final : public IVelmarRiskInnerNotifiable,
                             public TQuietRoutingListener,
                             public IRoutingAlarmListener {
 public:
  void OnVelmarRiskInnerInfoChange(TCorretora* Corretora, const TVelmarRiskInner& Info) override {
    lstHeard.push_back(fmt::format("info {} {}", Corretora->CorretoraID(), Info.strAccount));
  }
  // A notice for a whole list of summaries comes with a null account, which is written as "nil";
  // the broker is read without a check.
  void OnVelmarRiskInnerSummaryChange(TCorretora* Corretora, TRoteamentoAccount* Account) override {
    lstHeard.push_back(fmt::format("summary {} {}", Corretora->CorretoraID(), Account ? Account->AccountID() : "nil"));
  }
  // Broker and account may both be null, for an order whose broker the manager does not list, and
  // are then written as "nil". The order itself must be there, since its ID is read unchecked. An
  // update of order O0 of account A at broker 7 reads "order 7 A outUpdate O0".
  void OnOrderChange(TCorretora* Corretora, TRoteamentoAccount* Account, TOrderUpdateType Type,
                     TRoteamentoOrder* Order) override {
    lstHeard.push_back(fmt::format("order {} {} {} {}", Corretora ? std::to_string(Corretora->CorretoraID()) : "nil",
                                   Account ? Account->AccountID() : "nil", EnumName(Type), Order->ClOrdID()));
  }
  std::vector<std::string> lstHeard;
};

// Gives each test a fresh manager with a host and a deletion listener attached. Members are
// destroyed in reverse order, so m_Manager stays the last one: it is built after the folder,
// clock, log and listeners and goes before them.
class ManagerNotices : public testing::Test {
 protected:
  // The queue is emptied before the host and the listener are attached, so that messages left from
  // earlier, or posted while the members were made, are not recorded as this test's own.
  ManagerNotices() {
    PumpMessages();
    g_ConnectorCallbacks = &m_Host;
    m_Manager->Subscribers().AddRoteamentoSubscriber(&m_Deletions);
  }
  // This body runs while all members still exist, so the listener is taken off a live manager and
  // the global pointer is cleared before m_Host is gone. In a test that replaces the manager it
  // runs on the new one, to which m_Deletions was not added.
  ~ManagerNotices() override {
    m_Manager->Subscribers().RemoveRoteamentoSubscriber(&m_Deletions);
    g_ConnectorCallbacks = nullptr;
  }

  // Queues the message as another part of the program would, then pumps, so that it has been
  // handled when Post returns. Expectations can follow directly, and a message may point to an
  // object that lives just as long as the call.
  void Post(TMessage message) {
    SafePost(m_Manager->GetHandle(), std::move(message));
    PumpMessages();
  }

  // Finds the broker or makes it, then gives it a definition on every call: broker 7 is named
  // "B7", and its agent is 0 unless the call names one. The manager owns the broker, so the
  // reference must not be used after a broker list has removed it.
  TCorretora& Broker(std::int32_t id, std::int32_t agent = 0) {
    TCorretora& broker = *m_Manager->Brokers().FindOrCreateBroker(id);
    broker.UpdateBrokerDefinition(BrokerDesc{.strNome = "B" + std::to_string(id), .nAgenteID = agent});
    return broker;
  }

  // The account is made at its first mention and found again after that, so tests may call this
  // repeatedly for the same ID. The broker owns it, and the reference ends with the broker.
  static TRoteamentoAccount& Account(TCorretora& broker, const std::string& id) {
    return *broker.Accounts().GetAccountByID(id, TAccountLookup::alFindOrCreate, "test");
  }

  // As if the sub-account list had come: the account knows the sub-account from then on.
  static void SubAccount(TRoteamentoAccount& account, const std::string& id) {
    // The file must be there before the load. It is replaced with a list of this one record, so a
    // second call for the same account leaves just the newer sub-account in the file.
    ReplaceFile(SubAccountFilePath(account.GetCorretoraID(), account.AccountID()),
                WriteSubAccountFile(std::vector<TSubAccountFileRecord>{{.strSubAccountID = id}}));
    // Two steps in a fixed order: the first reads the file, the second enters what was read into
    // the dictionary in which sub-accounts are looked up.
    account.SubAccounts().LoadSubAccountsFromFile();
    account.SubAccounts().PopulateDictionaryWithLoadedSubAccountsFromFile();
  }

  // An open order of the account, as the server reported it.
  static void OpenOrder(TRoteamentoAccount& account, TOrderSide side, std::int64_t leaves) {
    // The quantity and what is left of it are equal, so nothing of the order has been executed and
    // all of it counts as open. The ID comes from the number of orders that the account already
    // has: its first is "O0", its second "O1". Two accounts can therefore hold orders with the
    // same ID.
    KrovanOrderRec report{.nBrokerID = account.GetCorretoraID(),
                          .strAccountID = account.AccountID(),
                          .AssetID = {"PETR4", 'B'},
                          .strClOrdID = "O" + std::to_string(account.GetTodayOrders().size()),
                          .nQtd = leaves,
                          .TipoOrdem = TOrderType::botLimit,
                          .Side = side,
                          .Status = TOrderStatus::bstNew,
                          .nLeavesQtd = leaves};
    account.GetTodayOrders().push_back(std::make_unique<TRoteamentoOrder>(account.OrderServices(), &report));
  }

  // A wallet of the user on account A1 of broker 12.
  bool UserWallet(std::int64_t nWalletID) {
    // The broker and the account are made first, because the record below names both. The result
    // tells whether a wallet came back; callers assert it, as their later steps need the wallet.
    Account(Broker(12), "A1");
    TNewWallet record;
    record.nWalletID = nWalletID;
    record.strWalletName = "W";
    record.wtWallet = TWalletType::wtCreatedByUser;
    record.nUserID = 10;
    record.nBrokerID = 12;
    record.strAccountID = "A1";
    return m_Manager->GetWalletManager()->CreateNewWallet(record, true) != nullptr;
  }

  TTempDataFolder m_Folder;
  // Time stands at this moment until a test advances it, so timers do not depend on how long a
  // test takes.
  TTestClock m_Clock{EncodeDateTime(2026, 12, 28, 12, 0, 0, 0)};
  TLogCapture m_Log;
  THostTexts m_Host;
  TDeletions m_Deletions;
  // Held as an optional so that a test can replace the manager with one made from other settings;
  // emplace destroys the old manager before it builds the new one.
  std::optional<TRoteamentoManager> m_Manager{std::in_place, nullptr, g_DataLoader};
};

// Four brokers meet the list {8, 5}. Broker 8 is on it, 9 is pending and the mocked one is exempt,
// so 7 alone goes, together with its file. Broker 5 is on the list without being known beforehand.
TEST_F(ManagerNotices, TheLoginsBrokerListRemovesOnlyBrokersThatItLeavesOut) {
  TCorretora& gone = Broker(7);
  TRoteamentoAccount& account = Account(gone, "A");
  // Puts the account into the set that waits for recalculation, so that the removal has an entry
  // to clear; one left behind would point to a freed account.
  m_Manager->PositionIntake().StampToRecalc(&account);
  Broker(8);
  Broker(TCorretora::c_nMockedBrokerID);
  Broker(9).SetIsPending(true);
  // The name is taken now because the broker that gives it is gone after the message below.
  const std::string brokerFile = gone.Files().BrokerFileName();
  ReplaceFile(brokerFile, std::string_view("x"));

  Post(TMessage(WM_LOGIN_BROKER_LIST, std::vector<std::int32_t>{8, 5}));

  EXPECT_THAT(m_Deletions.lstDeleted, ElementsAre(7));
  EXPECT_EQ(m_Manager->Brokers().FindBroker(7), nullptr);
  // The account no longer exists here; the reference serves just to give the address that was
  // stamped.
  EXPECT_FALSE(m_Manager->PositionIntake().IsWaitingToRecalc(&account))
      << "an account leaves the set before it is freed";
  for (const std::int32_t kept : {8, 9, TCorretora::c_nMockedBrokerID})
    EXPECT_NE(m_Manager->Brokers().FindBroker(kept), nullptr) << kept;
  EXPECT_FALSE(FileExists(brokerFile));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.UpdateBrokersList :  BrokerID=8 BrokerID=5 ,  IsTest=False"))
      << m_Log.Text();
}

// Four results follow one another: code 82 for a known broker, code 83 for the same action, code
// 82 for an unknown broker, and one for an unknown wallet. The first alone hands its text to the
// host, while the log shows how far each of the others came.
TEST_F(ManagerNotices, OnlyTheShownActionResultReachesTheHost) {
  KrovanActionRec action;
  action.nMessageID = 31;
  // The action must be registered before its result comes, so that the first result finds it and
  // removes it, and the second finds nothing to delete.
  Broker(7).PositionActions().AddActionMessage(action);
  const auto result = [](std::int32_t broker, std::uint8_t code) {
    return KrovanMessageResultRec{
        .nBrokerID = broker, .nMessageID = 31, .ResultCode = TMessageResultCode{code}, .strMessage = "Limite alterado"};
  };
  Post(TMessage(WM_ACTION_MESSAGE_RESULT, result(7, 82)));
  Post(TMessage(WM_ACTION_MESSAGE_RESULT, result(7, 83)));
  Post(TMessage(WM_ACTION_MESSAGE_RESULT, result(6, 82)));
  // A wallet's result travels under the same message as a broker's, with another record and a
  // trailing 1. Wallet 12 was never made, so the search ends there even though broker 7 exists.
  Post(TMessage(WM_ACTION_MESSAGE_RESULT, WalletResultRec{.nWalletID = 12, .nBrokerID = 7}, 1));

  EXPECT_THAT(m_Host.lstTexts, ElementsAre("-1/0/0/Limite alterado"));
  EXPECT_EQ(m_Log.Count("TRoteamentoManager.ProcessActionMessageResult : nBrokerID=7 MessageID=31 Result="), 2);
  EXPECT_TRUE(m_Log.Contains("ProcessActionMessageResult CorretoraNotFound: nBroker=6"));
  // The broker forgets the action with its first result.
  EXPECT_EQ(m_Log.Count("TCorretora.RemoveActionMessage : nMessageID=31"), 1) << m_Log.Text();
  EXPECT_EQ(m_Log.Count("TCorretora.RemoveActionMessage : NOT FOUND TO DELETE"), 1);
  EXPECT_TRUE(m_Log.Contains("ProcessActionMessageResult WAlletNotFound: nWalletID=12"));
}

// The three messages carry just an order ID. That each reaches its own method is read from the
// log, where the method's name stands beside the ID: C1, C2 and C3 would show a mix-up.
TEST_F(ManagerNotices, TheSpecialOrderNoticesReachTheirManager) {
  Post(TMessage(WM_ORDER_MANAGER_NOTIFY_REJECT_NEW, std::string("C1")));
  Post(TMessage(WM_ORDER_MANAGER_NOTIFY_REJECT_CHANGE, std::string("C2")));
  Post(TMessage(WM_ORDER_MANAGER_NOTIFY_REMOVE_CONTROL, std::string("C3")));
  for (const char* line : {"TSpecialOrderManager.NotifyRejectNew : C1", "TSpecialOrderManager.NotifyRejectChange : C2",
                           "TSpecialOrderManager.NotifyRemoveControl : C3"})
    EXPECT_TRUE(m_Log.Contains(line)) << line << m_Log.Text();
}

// The record reaches the host whole, so broker, type and severity arrive as 7/3/2 instead of the
// fixed -1/0/0 of a bare text. The accented letter shows that the text passes unchanged to both
// the host and the log.
TEST_F(ManagerNotices, ATextMessageIsLoggedAndGivenToTheHost) {
  Post(TMessage(WM_KROVAN_TEXT_MESSAGE,
                KrovanTextMessageRec{.nBrokerID = 7, .nMessageType = 3, .nSeverity = 2, .strMessage = "Pregão"}));
  EXPECT_THAT(m_Host.lstTexts, ElementsAre("7/3/2/Pregão"));
  EXPECT_TRUE(
      m_Log.Contains("TRoteamentoManager.ProcessTextMessage : BrokerID=7 MessageType=3 Severity=2 Message=Pregão"));
}

// The full list goes to known broker 7, which then holds both operators. The update names broker
// 6, which does not exist, and ends in a log line.
TEST_F(ManagerNotices, OperatorListsGoToTheirBroker) {
  TCorretora& broker = Broker(7);
  const std::vector<OperatorRec> operators{{.strGHP = "G1", .lstAccounts = {"A"}},
                                           {.strGHP = "G2", .lstAccounts = {"B"}}};
  Post(TMessage(WM_KROVAN_GHP_LIST, std::int32_t{7}, operators));
  EXPECT_EQ(broker.Accounts().GHPOperatorItems().Count(), 2U);
  Post(TMessage(WM_KROVAN_GHP_UPDATE, std::int32_t{6}, operators));
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessGHPListFull : BrokerID=7 OperatorCount=2")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TRoteamentoManager.ProcessGHPUpdate : NotFind : BrokerID=6"));
}

// The pointer is null until a first list has come, so a reader must check it before use. A new
// list takes the place of the old one instead of adding to it: {1, 2} followed by {3} leaves {3}.
TEST_F(ManagerNotices, TheOutsideBackOfficesWalletsReplaceTheLastList) {
  EXPECT_EQ(m_Manager->Notices().EnabledWallets(), nullptr);
  Post(TMessage(WM_KROVAN_SINACOR_WALLET_LST_RESULT, std::vector<std::int32_t>{1, 2}));
  Post(TMessage(WM_KROVAN_SINACOR_WALLET_LST_RESULT, std::vector<std::int32_t>{3}));
  ASSERT_NE(m_Manager->Notices().EnabledWallets(), nullptr);
  EXPECT_THAT(*m_Manager->Notices().EnabledWallets(), ElementsAre(3));
}

// Both brokers have an account "A" with an open order for the same asset, so the account's ID
// alone cannot tell them apart. The sum is taken for broker, account, asset and side together: 500
// at broker 8, 300 at broker 7, and 0 for the unknown broker 9 or for the side without orders.
TEST_F(ManagerNotices, TheOpenQuantityOfAnAccountIsThatOfTheDescribedBroker) {
  OpenOrder(Account(Broker(7), "A"), TOrderSide::bosBuy, 300);
  OpenOrder(Account(Broker(8), "A"), TOrderSide::bosBuy, 500);
  const TAssetIdentifier petr{"PETR4", 'B'};
  const std::uint8_t buy = Ord(TOrderSide::bosBuy);
  EXPECT_EQ(m_Manager->Queries().GetAssetOrderNumber(petr, TAccountDescription(8, "A"), buy), 500);
  EXPECT_EQ(m_Manager->Queries().GetAssetOrderNumber(petr, TAccountDescription(7, "A"), buy), 300);
  EXPECT_EQ(m_Manager->Queries().GetAssetOrderNumber(petr, TAccountDescription(9, "A"), buy), 0);
  EXPECT_EQ(m_Manager->Queries().GetAssetOrderNumber(petr, TAccountDescription(7, "A"), Ord(TOrderSide::bosSell)), 0);
}

// The brokers are gone through in order, and the answer depends on which is met first, the one
// asked for or a day-trade broker. With 5 and then 6, whose agent is 4090, asking for 5 gives 0.
// Asking for 77, which is not there, passes 5, reaches 6 and gives 1002. Without routing settings
// the same question gives 0.
TEST_F(ManagerNotices, TheDefaultStrategyIsDayTradeWhenADayTradeBrokerComesFirst) {
  TRotConfigManager config;
  // The settings are local to the test while the manager belongs to the fixture. The second
  // emplace below, with a null pointer, therefore also ends the manager that was given them before
  // they go out of scope.
  m_Manager.emplace(&config, g_DataLoader);
  Broker(5);
  EXPECT_EQ(m_Manager->Queries().GetDefaultStrategyType(77), 0);
  Broker(6, 4090);
  EXPECT_EQ(m_Manager->Queries().GetDefaultStrategyType(77), 1002) << "no broker 77";
  EXPECT_EQ(m_Manager->Queries().GetDefaultStrategyType(5), 0) << "met before the day-trade broker";
  Broker(117);
  EXPECT_EQ(m_Manager->Queries().GetDefaultStrategyType(6), 1002);
  // The same brokers under a manager without routing settings.
  m_Manager.emplace(nullptr, g_DataLoader);
  Broker(5);
  Broker(6, 4090);
  Broker(117);
  EXPECT_EQ(m_Manager->Queries().GetDefaultStrategyType(77), 0);
}

// Accounts are counted over all brokers: none is not a single account, one is, and two are not,
// even when both are called "A".
TEST_F(ManagerNotices, AccountQuestionsLookAtEveryBroker) {
  EXPECT_FALSE(m_Manager->Brokers().SingleAccount());
  TRoteamentoAccount& first = Account(Broker(7), "A");
  EXPECT_TRUE(m_Manager->Brokers().SingleAccount());
  EXPECT_EQ(m_Manager->Queries().TryGetAccDescByAccountID("A").nCorretoraID, 7);
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescByAccountID("B").IsEmpty());
  // Account "A" exists but has no sub-account "S"; the answer is empty rather than the description
  // of the account.
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescBySubAccountID("A", "S").IsEmpty());
  Account(Broker(8), "A");
  EXPECT_FALSE(m_Manager->Brokers().SingleAccount());
  EXPECT_EQ(first.GetCorretoraID(), 7);
}

// Broker 7 also has an account "A", but without the sub-account, so the search must go on past it
// to broker 8 instead of stopping at the first matching account. The sub-account and the account
// must both match: "T" under "A" and "S" under "B" give nothing.
TEST_F(ManagerNotices, ASubAccountIsFoundAtTheFirstBrokerThatHasIt) {
  Account(Broker(7), "A");
  TRoteamentoAccount& account = Account(Broker(8), "A");
  SubAccount(account, "S");
  const TAccountDescription found = m_Manager->Queries().TryGetAccDescBySubAccountID("A", "S");
  EXPECT_EQ(found.nCorretoraID, 8);
  EXPECT_EQ(found.strAccountID, "A");
  EXPECT_EQ(found.strSubAccountID, "S");
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescBySubAccountID("A", "T").IsEmpty());
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescBySubAccountID("B", "S").IsEmpty());
}

// A sub-account counts as a further choice beside its account, so one account with one sub-account
// already ends the single-account case.
TEST_F(ManagerNotices, OneAccountWithASubAccountIsNotASingleAccount) {
  TRoteamentoAccount& account = Account(Broker(7), "A");
  EXPECT_TRUE(m_Manager->Brokers().SingleAccount());
  SubAccount(account, "S");
  EXPECT_FALSE(m_Manager->Brokers().SingleAccount());
}

// The ID is all that is asked with, and the description comes back filled with the wallet's broker
// and account. An unknown ID, and 0, which stands for no wallet in a description, give an empty
// one.
TEST_F(ManagerNotices, AWalletIsFoundByItsIdAlone) {
  ASSERT_TRUE(UserWallet(1234567));
  const TAccountDescription found = m_Manager->Queries().TryGetAccDescByWalletID(1234567);
  EXPECT_EQ(found.nWalletID, 1234567);
  EXPECT_EQ(found.nCorretoraID, 12);
  EXPECT_EQ(found.strAccountID, "A1");
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescByWalletID(7654321).IsEmpty());
  EXPECT_TRUE(m_Manager->Queries().TryGetAccDescByWalletID(0).IsEmpty());
  // A recent wallet of the settings is written with the user's digit grouping and names a third field.
  TRotConfigManager settings;
  // The settings know no wallets themselves; this connects them to the manager, through which the
  // ID in an entry is looked up.
  settings.SetRoutingServices(&m_Manager->SettingsServices());
  EXPECT_EQ(settings.AccountLists().ParseAccountEntry("W|1,234,567|x").nWalletID, 1234567);
  EXPECT_EQ(settings.AccountLists().ParseAccountEntry("W|1234567|x").strAccountID, "A1");
  EXPECT_TRUE(settings.AccountLists().ParseAccountEntry("W|1234567").IsEmpty()) << "a wallet needs its third field";
  // A field that is not wholly a number is refused, so "12a" is not read as wallet 12.
  EXPECT_TRUE(settings.AccountLists().ParseAccountEntry("W|12a|x").IsEmpty());
  EXPECT_EQ(settings.AccountLists().ParseAccountEntry("C|A1").strAccountID, "A1");
  EXPECT_TRUE(settings.AccountLists().ParseAccountEntry("S|A1").IsEmpty());
}

// A description is looked up again among the live accounts, from the exact match down: the
// sub-account if it exists, else its account, else nothing.
TEST_F(ManagerNotices, AStoredDescriptionResolvesToItsLiveAccountOrSubAccount) {
  TRoteamentoAccount& account = Account(Broker(12), "A1");
  SubAccount(account, "S");
  TAccountDescription target;
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1"), target);
  EXPECT_TRUE(target == account.GetAccountDescription());
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "S"), target);
  EXPECT_EQ(target.strSubAccountID, "S");
  EXPECT_EQ(target.strAccountID, "A1");
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "T"), target);
  EXPECT_TRUE(target == account.GetAccountDescription()) << "an unknown sub-account gives its account";
  // The target still holds account A1 from the call before, so finding it empty shows that a
  // failed search clears it and does not leave the old result standing.
  for (const TAccountDescription& unknown : {TAccountDescription(12, "B"), TAccountDescription(13, "A1")}) {
    ResolveAccountDescription(*m_Manager, unknown, target);
    EXPECT_TRUE(target.IsEmpty()) << unknown.ToString();
  }
  // This name is not looked up as an account. The broker that was asked with, 12, is dropped, and
  // the result names no broker, -1, with type 3.
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "All Accounts"), target);
  EXPECT_EQ(target.strAccountID, "All Accounts");
  EXPECT_EQ(target.adType, 3);
  EXPECT_EQ(target.nCorretoraID, -1);
}

TEST_F(ManagerNotices, AValidityThatAKnownBrokerDoesNotListBecomesTheFirstOfItsList) {
  Broker(12);  // without permissions it lists Day, GoodTillDate, FillOrKill and GoodTillCancel, and accepts none
  // The fallback is the first entry of the broker's list, here Day, even though this broker
  // accepts none of them. Broker 13 has no list to choose from, so the question comes back as the
  // answer.
  EXPECT_EQ(GetSupportedValidity(*m_Manager, 'B', 12, Ord(TOrderValidity::btfImmediateOrCancel)),
            Ord(TOrderValidity::btfDay));
  EXPECT_EQ(GetSupportedValidity(*m_Manager, 'B', 13, Ord(TOrderValidity::btfImmediateOrCancel)),
            Ord(TOrderValidity::btfImmediateOrCancel))
      << "an unknown broker takes what is asked";
}

// A wallet is found by its ID, and the broker and account then serve as a check. Broker -1 and an
// empty account match anything, while a value that is given must be the wallet's own. A mismatch
// such as 12 with "A2" gives an empty description.
TEST_F(ManagerNotices, AWalletsDescriptionResolvesToTheWalletWhenItsAccountAgrees) {
  ASSERT_TRUE(UserWallet(77));
  struct TCase {
    std::int32_t nBrokerID;
    std::string strAccountID;
    bool bWallet;  // else empty
  };
  const TCase cases[] = {
      {12, "A1", true}, {-1, "A1", true}, {12, "", true}, {-1, "", true}, {12, "A2", false}, {13, "A1", false},
  };
  for (const TCase& entry : cases) {
    // The target starts with foreign values, so a case passes only if the call has written or
    // cleared it.
    TAccountDescription target(5, "stale");
    ResolveAccountDescription(*m_Manager, TAccountDescription(entry.nBrokerID, entry.strAccountID, "", 77), target);
    if (entry.bWallet) {
      EXPECT_EQ(target.nWalletID, 77) << entry.nBrokerID << " " << entry.strAccountID;
      EXPECT_EQ(target.strAccountID, "A1");
      EXPECT_EQ(target.nCorretoraID, 12);
    } else {
      EXPECT_TRUE(target.IsEmpty()) << entry.nBrokerID << " " << entry.strAccountID;
    }
  }
  // An unknown wallet is looked for as an account.
  TAccountDescription target;
  // A mismatched wallet ends the search, but an unknown one does not: for 78 the broker and
  // account are looked up on their own, and the result has no wallet.
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "", 78), target);
  EXPECT_EQ(target.strAccountID, "A1");
  EXPECT_EQ(target.nWalletID, 0);
}

// A description with a group is resolved by the group alone. A known one is returned as it was
// asked, wallet and group included.
TEST_F(ManagerNotices, AKnownWalletGroupStandsForItself) {
  TWalletManager& wallets = *m_Manager->GetWalletManager();
  wallets.AfterCreate();  // which makes the group list
  ASSERT_TRUE(UserWallet(77));
  TWalletPosition* wallet = wallets.GetWalletByDescription(TAccountDescription(12, "A1", "", 77));
  ASSERT_NE(wallet, nullptr);
  // Reporting the wallet's position enters its group in the list; the group can be found by its ID
  // after this step.
  wallets.WalletGroup()->WalletPositionChange(wallet->GetAccDesc(), wallet, nullptr);
  const std::string groupID = wallet->GetGroupID();
  ASSERT_NE(wallets.WalletGroup()->GetGroupPosition(groupID), nullptr);

  TAccountDescription target;
  const TAccountDescription group(12, "A1", "", 77, groupID);
  ResolveAccountDescription(*m_Manager, group, target);
  EXPECT_TRUE(target == group);
  EXPECT_EQ(target.strGroupID, groupID);
  // An unknown group neither stands for itself nor looks at its wallet: it names the account.
  ResolveAccountDescription(*m_Manager, TAccountDescription(-1, "A1", "", 77, "other"), target);
  // Broker -1 with wallet 77 would find the wallet if no group were named. With the unknown group
  // the wallet is passed over, and there is no account "A1" at broker -1, so nothing is left.
  EXPECT_TRUE(target.IsEmpty());
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "", 77, "other"), target);
  EXPECT_EQ(target.strAccountID, "A1");
  EXPECT_EQ(target.nWalletID, 0);
  EXPECT_TRUE(target.strGroupID.empty());
}

// Wallet 77 and account A1 exist throughout; the mode alone decides whether they can be resolved.
// Switching it off at the end makes the wallet resolve again, so the mode hides accounts and
// wallets without removing them.
TEST_F(ManagerNotices, InSimulationModeOnlyTheTestBrokersAccountsAndWalletsResolve) {
  ASSERT_TRUE(UserWallet(77));
  // Made without the Broker helper, whose definition has no access type; batTeste is what makes
  // this broker's account resolve in simulation mode.
  TCorretora& test = *m_Manager->Brokers().FindOrCreateBroker(14);
  test.UpdateBrokerDefinition(BrokerDesc{.strNome = "T", .batAccessType = TBrokerAccessType::batTeste});
  Account(test, "T1");
  m_Manager->Simulation().SetSimulationMode(true);
  ASSERT_TRUE(m_Manager->Simulation().SimulationMode());
  TAccountDescription target;
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1"), target);
  EXPECT_TRUE(target.IsEmpty());
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "", 77), target);
  EXPECT_TRUE(target.IsEmpty());
  ResolveAccountDescription(*m_Manager, TAccountDescription(14, "T1"), target);
  EXPECT_EQ(target.strAccountID, "T1");
  m_Manager->Simulation().SetSimulationMode(false);
  ResolveAccountDescription(*m_Manager, TAccountDescription(12, "A1", "", 77), target);
  EXPECT_EQ(target.nWalletID, 77);
}

// The text has three parts with semicolons between them: the kind, the name and the holder. The
// expected kind goes through RotText as well, so the test does not depend on the wording of the
// texts.
TEST_F(ManagerNotices, AWalletOrGroupIsListedByItsKindAndName) {
  TWalletManager& wallets = *m_Manager->GetWalletManager();
  wallets.AfterCreate();  // which makes the group list
  ASSERT_TRUE(UserWallet(77));
  struct TCase {
    TWalletType wtType;
    std::string strKindKey;
  };
  const TCase cases[] = {
      {TWalletType::wtCreatedByUser, "WalletShort"},
      {TWalletType::wtSignalAdmin, "SignalWalletShort"},
      {TWalletType::wtSignalFollower, "FollowerWalletShort"},
      {TWalletType::wtAutomatedStrategies, "StrategyWalletShort"},
      {TWalletType::wtGeneralWallet, "WalletShort"},
      {TWalletType::wtRobot, "RobotWalletShort"},
      {TWalletType::wtSubAccountFollower, "FollowerWalletShort"},
      {TWalletType::wtSignalMAM, "tr_Replicator"},
      {TWalletType::wtFollowerMAM, "tr_Follower"},
  };
  // The wallets get the IDs 101 to 109, clear of 77, which already exists, and of 99, which must
  // stay unknown for a later step.
  std::int64_t nWalletID = 100;
  for (const TCase& entry : cases) {
    TNewWallet record;
    record.nWalletID = ++nWalletID;
    record.strWalletName = "N" + std::to_string(nWalletID);
    record.wtWallet = entry.wtType;
    record.nUserID = 10;
    record.nBrokerID = 12;
    record.strAccountID = "A1";
    TWalletPosition* wallet = wallets.CreateNewWallet(record, true);
    ASSERT_NE(wallet, nullptr) << ToString(entry.wtType);
    std::string text;
    GetAccountDescriptionText(*m_Manager, TAccountDescription(12, "A1", "", nWalletID), false, text);
    // The description names no holder, so the text ends with the semicolon: the first wallet is
    // listed as its kind, then ";N101;".
    EXPECT_EQ(text, RotText(entry.strKindKey) + ";" + record.strWalletName + ";") << ToString(entry.wtType);
  }

  TAccountDescription description(12, "A1", "", 77);
  description.strTitular = "Ana";
  std::string text;
  // Developer mode adds the ID to the name, so "W" becomes "W - 77". It is not part of the manager
  // and would outlast the test, so it is switched off right after the call.
  SetDeveloperMode(true);
  GetAccountDescriptionText(*m_Manager, description, false, text);
  SetDeveloperMode(false);
  EXPECT_EQ(text, RotText("WalletShort") + ";W - 77;Ana");
  // With the crypto flag set and true as the third argument, the name is left out and the kind is
  // followed directly by the holder.
  description.bIsCripto = true;
  GetAccountDescriptionText(*m_Manager, description, true, text);
  EXPECT_EQ(text, RotText("WalletShort") + ";Ana");

  // An unknown wallet is listed as its account.
  GetAccountDescriptionText(*m_Manager, TAccountDescription(12, "A1", "", 99), false, text);
  EXPECT_EQ(text, "B12;A1;");

  TWalletPosition* wallet = wallets.GetWalletByDescription(TAccountDescription(12, "A1", "", 77));
  wallets.WalletGroup()->WalletPositionChange(wallet->GetAccDesc(), wallet, nullptr);
  const std::string groupID = wallet->GetGroupID();
  GetAccountDescriptionText(*m_Manager, TAccountDescription(12, "A1", "", 77, groupID), false, text);
  EXPECT_EQ(text, "wGroup;" + groupID + ";");
  // An unknown group is treated differently here than in ResolveAccountDescription, which passes
  // over the wallet and names the account.
  GetAccountDescriptionText(*m_Manager, TAccountDescription(12, "A1", "", 77, "other"), false, text);
  EXPECT_EQ(text, RotText("WalletShort") + ";W;") << "an unknown group falls back to its wallet";
}

// The value 7 has no enumerator of its own and shows the fallback text, which a value received
// from elsewhere would get too.
TEST_F(ManagerNotices, TheKindsOfOrderResultHaveTheirNames) {
  EXPECT_EQ(PendingSignalKindToString(TPendingOrderSignalType::MessageResultType), "MessageResultType");
  EXPECT_EQ(PendingSignalKindToString(TPendingOrderSignalType::OrderHistoryChecksum), "OrderHistoryChecksum");
  EXPECT_EQ(PendingSignalKindToString(TPendingOrderSignalType{7}), "undefined");
}

// Setting the pause does not need the timer, so the test starts it by itself. Advancing the clock
// makes it due, but its handler runs in the pump that follows. It both lifts the pause and stops
// the timer, which thus fires once per pause.
TEST_F(ManagerNotices, ThePauseOfOrderEntryEndsWithItsTimer) {
  m_Manager->Notices().SetPauseCtrl(TPauseType::ptPause);
  m_Manager->Notices().PauseTimer().SetEnabled(true);
  m_Clock.Advance(std::chrono::milliseconds(1'000));
  PumpMessages();
  EXPECT_EQ(m_Manager->Notices().PauseCtrl(), TPauseType::ptNone1);
  EXPECT_FALSE(m_Manager->Notices().PauseTimer().Enabled());
}

// The server's risk settings go to the account's position with one notice each; its summaries go item by item, with
// one notice for the whole list. A broker that is not known is not made for them.
TEST_F(ManagerNotices, TheServersRiskReachesTheAccountsOfAKnownBrokerOnly) {
  TRiskAndOrders listener;
  m_Manager->Subscribers().AddVelmarRiskInner(&listener);
  TCorretora& broker = Broker(7);
  TRoteamentoAccount& first = Account(broker, "A");
  TRoteamentoAccount& second = Account(broker, "B");
  // The position is read through this pointer below, so a null one must end the test here.
  ASSERT_NE(first.Position(), nullptr);

  // Rules other than the local ones wait for the user to choose between them.
  const auto rules = [](std::int32_t nBrokerID) {
    return TVelmarRiskInner{.nBrokerID = nBrokerID, .strAccount = "A", .bEnableMaxLoss = true};
  };
  // The broker's number stands both in the message and in the record. The same rules then go to
  // broker 6, where they reach no account and cause no notice, and no broker is made.
  Post(TMessage(WM_KROVAN_RISK_INFO, std::int32_t{7}, rules(7)));
  Post(TMessage(WM_KROVAN_RISK_INFO, std::int32_t{6}, rules(6)));
  EXPECT_TRUE(first.Position()->ServerRisk().IsMerging());
  EXPECT_FALSE(second.Position()->ServerRisk().IsMerging());
  EXPECT_THAT(listener.lstHeard, ElementsAre("info 7 A"));

  const auto summary = [](std::int32_t nBrokerID, std::string account, TRiskState state) {
    return TVelmarRiskInnerSummary{.nBrokerID = nBrokerID,
                                   .lstItems = {{.strAccount = std::move(account), .State = state}}};
  };
  listener.lstHeard.clear();
  // Each summary finds its own account, A blocked and B nearing its limit, but the listener hears
  // one notice without an account, since it stands for the whole list.
  Post(TMessage(WM_KROVAN_RISK_SUMMARY, std::int32_t{7},
                std::vector<TVelmarRiskInnerSummary>{summary(7, "A", TRiskState::rsBlock),
                                                     summary(7, "B", TRiskState::rsNearing)}));
  Post(TMessage(WM_KROVAN_RISK_SUMMARY, std::int32_t{6},
                std::vector<TVelmarRiskInnerSummary>{summary(6, "A", TRiskState::rsUnblock)}));
  EXPECT_EQ(first.Position()->ServerRisk().RiskSummary().State, TRiskState::rsBlock);
  EXPECT_EQ(second.Position()->ServerRisk().RiskSummary().State, TRiskState::rsNearing);
  EXPECT_THAT(listener.lstHeard, ElementsAre("summary 7 nil"));
  EXPECT_EQ(m_Manager->Brokers().FindBroker(6), nullptr);
  // The listener is local to the test and the manager outlives it, so it must be taken off before
  // the test ends.
  m_Manager->Subscribers().RemoveVelmarRiskInner(&listener);
}

// A refreshed order is told to every listener, order alarms too, with its broker and account when they are known.
TEST_F(ManagerNotices, ARefreshedOrderIsToldWithItsBrokerAndAccountToAlarmsToo) {
  TRiskAndOrders listener;
  // Subscribed once although it is an alarm listener too; each order is then heard a single time,
  // as the two lines expected below show.
  m_Manager->Subscribers().AddRoteamentoSubscriber(&listener);
  TRoteamentoAccount& account = Account(Broker(7), "A");
  OpenOrder(account, TOrderSide::bosBuy, 100);
  // The message carries a bare pointer to an order that the account owns. That is enough because
  // Post has it handled before it returns.
  Post(TMessage(WM_REFRESH_ORDER_STATUS, account.GetTodayOrders().back().get()));

  // An order of an account whose broker the manager does not list is still told, without a broker or an account.
  TOrderAccount unlisted(*m_Manager, 8, "B");
  KrovanOrderRec report{.nBrokerID = 8, .strAccountID = "B", .strClOrdID = "X1", .Status = TOrderStatus::bstNew};
  TRoteamentoOrder order(unlisted.Account().OrderServices(), &report);
  Post(TMessage(WM_REFRESH_ORDER_STATUS, &order));
  EXPECT_THAT(listener.lstHeard, ElementsAre("order 7 A outUpdate O0", "order nil nil outUpdate X1"));
  m_Manager->Subscribers().RemoveRoteamentoSubscriber(&listener);
}

// A wallet's result goes on as its broker's once the wallet is found.
TEST_F(ManagerNotices, AWalletsActionResultIsItsBrokers) {
  // The wallet's broker, 12, comes into being along with it, so the lookup below finds a broker on
  // which to register the action.
  ASSERT_TRUE(UserWallet(55));
  KrovanActionRec action;
  action.nMessageID = 41;
  m_Manager->Brokers().FindBroker(12)->PositionActions().AddActionMessage(action);

  // The wallet is found by ID 55, and its result is then handled like a broker's: code 82 shows
  // the text to the host, and action 41 is removed from broker 12.
  Post(TMessage(WM_ACTION_MESSAGE_RESULT,
                WalletResultRec{.nMessageID = 41,
                                .nWalletID = 55,
                                .nBrokerID = 12,
                                .strAccount = "A1",
                                .ResultCode = TMessageResultCode{82},
                                .strMessage = "Carteira"},
                1));
  EXPECT_THAT(m_Host.lstTexts, ElementsAre("-1/0/0/Carteira"));
  EXPECT_EQ(m_Log.Count("TCorretora.RemoveActionMessage : nMessageID=41"), 1) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("WAlletNotFound"));
}

// Asking twice whether there are baskets shows that the question itself makes none. The first
// GetOrderBasket makes them, and a later call returns the same object, so a reference to it stays
// good.
TEST_F(ManagerNotices, TheOrderBasketsAreMadeAtTheFirstAskOnly) {
  EXPECT_FALSE(m_Manager->HasOrderBasket());
  EXPECT_FALSE(m_Manager->HasOrderBasket());
  TOrderBasketManager& baskets = m_Manager->GetOrderBasket();
  EXPECT_TRUE(m_Manager->HasOrderBasket());
  EXPECT_EQ(&m_Manager->GetOrderBasket(), &baskets);
}

}  // namespace
}  // namespace velmar::test
