/*
 * Checks how a routing account stores, saves, reloads and asks for per-asset leverages, margin
 * types and position modes. The fixture gives the tests one broker and a helper that builds
 * accounts with the same id, so a second account reads the leverage file that an earlier one, or
 * the test itself, left in the temporary folder. Back-office answers are fed straight into the
 * account's leverage store, and their boolean result tells whether anything changed. Outgoing
 * configuration requests are caught by a recording feed, which has to be drained after a change of
 * connection state before requests are counted.
 */
#include <gtest/gtest.h>

#include "core/sectioned_binary.h"
#include "model/market/exchange_manager.h"
#include "platform/files.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "support/log_capture.h"
#include "support/recording_routing_feed.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// The broker whose accounts trade crypto assets.
constexpr std::int32_t c_nCriptoBroker = 88;
// NewAccount allows no exchange by default, so assets built with this code lie outside the
// account's exchanges unless a test passes the code in.
constexpr std::uint8_t c_nFutures = '$';

// The ToString() form of this identifier is both the key of the mode and pending maps and the name
// written into leverage files, so tests build the key through here rather than spell it out.
TAssetIdentifier Asset(std::string ticker, std::uint8_t exchange = c_nFutures) { return {std::move(ticker), exchange}; }

class AccountLeverages : public testing::Test {
 protected:
  // This body runs after the members are built, so their constructors run before the global is
  // set. The destructor body clears it before the members go, so nothing torn down later can reach
  // a dead exchange manager through it.
  AccountLeverages() { g_ExchangeManager = &m_Exchanges; }
  ~AccountLeverages() override { g_ExchangeManager = nullptr; }

  // Accounts made here share id 77 and the given broker, hence one leverage file: building another
  // is how a test simulates a restart. The account uses services of m_Owner and the broker, so it
  // must die before the fixture does, which holds for pointers local to a test body.
  std::unique_ptr<TRoteamentoAccount> NewAccount(TCorretora& broker, std::vector<std::uint8_t> exchanges = {}) {
    return std::make_unique<TRoteamentoAccount>(
        m_Owner.Manager().AccountServices(), "Test",
        AccountDesc{.strContaID = "77",
                    .strTitular = "Ana",
                    .utUserType = TUserType::utOwner,
                    .pcCurrency = 1,
                    .lstAllowExchange = exchanges,
                    .atAccType = TAccountType::atMargin,
                    .aotAccountOperationType = TAccountOperationType::aotFunded},
        broker.AccountBroker());
  }

  // Order matters: m_Broker is built from m_Owner's services and so follows it, while the folder
  // and the log come first and outlive them both during teardown.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TExchangeManager m_Exchanges;
  test::TRoutingOwner m_Owner;
  TCorretora m_Broker{m_Owner.BrokerServices(), c_nCriptoBroker};
};

TEST_F(AccountLeverages, ACriptoAccountKeepsItsLeveragesAndModesAcrossARestart) {
  {
    // The inner block destroys this account before the reload, so the values checked after it come
    // from the file and not from a live object.
    auto account = NewAccount(m_Broker);
    ASSERT_TRUE(account->BrokerFacts().IsCripto());
    // Two different leverages are stored under separate hedge ids: buy 10 under id 1 and sell 5
    // under id 2. The single ETHUSDT leverage further down goes under id 0.
    TPositionAccoutConfig config{.strTicker = "BTCUSDT",
                                 .pmPositionMode = TPositionMode::pmHedge,
                                 .mtMargin = TMarginType::mtCross,
                                 .dLeverBuy = 10,
                                 .dLeverSell = 5,
                                 .nBolsa = c_nFutures,
                                 .mtMarginAllowed = TMarginType::mtBoth,
                                 .pmPositionAllowed = TPositionMode::pmBoth};
    EXPECT_TRUE(account->Leverages().UpdateBackOfficeAccountConfig(config));
    EXPECT_TRUE(account->Leverages().AddLeverage(Asset("ETHUSDT"), 20, 0));
  }
  ASSERT_TRUE(FileExists(NewAccount(m_Broker)->Leverages().GetLeveragesFileName()));

  const auto account = NewAccount(m_Broker);
  EXPECT_EQ(account->GetLeverage(Asset("BTCUSDT"), 1).dLeverage, 10);
  EXPECT_EQ(account->GetLeverage(Asset("BTCUSDT"), 2).dLeverage, 5);
  EXPECT_EQ(account->GetLeverage(Asset("ETHUSDT"), 0).dLeverage, 20);
  // The result joins two records: the modes kept for the ticker and the leverage of the hedge id
  // asked for, here 10 for id 1.
  const TTModeConfigInfo mode = account->Leverages().GetModeTickerConfig(Asset("BTCUSDT"), 1);
  EXPECT_EQ(mode.pmPositionMode, TPositionMode::pmHedge);
  EXPECT_EQ(mode.mtMargin, TMarginType::mtCross);
  EXPECT_EQ(mode.mtMarginAllowed, TMarginType::mtBoth);
  EXPECT_EQ(mode.pmPositionAllowed, TPositionMode::pmBoth);
  EXPECT_EQ(mode.dLeverage, 10);
}

TEST_F(AccountLeverages, AHandBuiltVersion0FileLoadsWholeLeveragesUnderHedgeZero) {
  // Version 0 layout: a version byte, a record count, then for each record the asset, a
  // whole-number leverage and the margin type. It has no hedge id and no position mode, so the
  // loader fills in id 0 and one-way.
  TSectionedBinaryWriter file;
  file.Byte(0);
  file.Int32(2);
  file.String(Asset("BTCUSDT").ToString());
  file.Int32(15);
  file.Int32(Ord(TMarginType::mtCross));
  file.String(Asset("SOLUSDT").ToString());
  file.Int32(3);
  file.Int32(Ord(TMarginType::mtIsolated));
  // The temporary account that supplies the path lives until the end of this statement, after the
  // file is replaced. The checks below therefore also need an account without leverages to leave
  // the file alone when it is destroyed.
  ReplaceFile(NewAccount(m_Broker)->Leverages().GetLeveragesFileName(), file.Written());

  const auto account = NewAccount(m_Broker);
  EXPECT_EQ(account->GetLeverage(Asset("BTCUSDT"), 0).dLeverage, 15);
  EXPECT_EQ(account->GetLeverage(Asset("SOLUSDT"), 0).dLeverage, 3);
  EXPECT_EQ(account->Leverages().GetModeTickerConfig(Asset("BTCUSDT"), 0).mtMargin, TMarginType::mtCross);
  EXPECT_EQ(account->Leverages().GetModeTickerConfig(Asset("SOLUSDT"), 0).pmPositionMode, TPositionMode::pmOneWay);
}

TEST_F(AccountLeverages, AVersion1FileIsIgnoredAndABrokenOneKeepsWhatCameBeforeTheBreak) {
  const std::string path = NewAccount(m_Broker)->Leverages().GetLeveragesFileName();
  // The explicit length of 5 is needed because the data holds zero bytes: built from the bare
  // literal, the view would stop after the first two.
  ReplaceFile(path, std::string_view("\x01\x01\x00\x00\x00", 5));
  EXPECT_TRUE(NewAccount(m_Broker)->Leverages().AssetLeverages().empty());
  EXPECT_TRUE(m_Log.Contains(
      "TRoteamentoBasicAccount.LoadLeveragesFromFile : Different file version AccountID=77 CorretoraID=88"));

  // In version 2 the leverage is a double followed by the hedge id, so 7.5 survives where version
  // 0 could hold just whole numbers. The count promises two records but the data ends after the
  // second asset's name. The first must already be stored when that read fails, which leaves a
  // size of 1.
  TSectionedBinaryWriter file;
  file.Byte(2);
  file.Int32(2);
  file.String(Asset("BTCUSDT").ToString());
  file.Double(7.5);
  file.Int32(0);
  file.String(Asset("ETHUSDT").ToString());  // cut short here
  ReplaceFile(path, file.Written());
  const auto account = NewAccount(m_Broker);
  EXPECT_EQ(account->Leverages().AssetLeverages().size(), 1u);
  EXPECT_EQ(account->GetLeverage(Asset("BTCUSDT"), 0).dLeverage, 7.5);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAccount.LoadLeveragesFromFile ERROR="));
}

TEST_F(AccountLeverages, BackOfficeConfigsStoreOneOrTwoLeverages) {
  const auto account = NewAccount(m_Broker);
  // A sell leverage of 0 means there is no separate sell side, so the buy value is stored once,
  // under hedge id 0.
  TPositionAccoutConfig buyOnly{.strTicker = "BTCUSDT", .dLeverBuy = 10, .dLeverSell = 0, .nBolsa = c_nFutures};
  EXPECT_TRUE(account->Leverages().UpdateBackOfficeAccountConfig(buyOnly));
  EXPECT_EQ(account->Leverages().AssetLeverages().size(), 1u);
  EXPECT_EQ(account->GetLeverage(Asset("BTCUSDT"), 0).dLeverage, 10);
  // The same answer again changes nothing.
  EXPECT_FALSE(account->Leverages().UpdateBackOfficeAccountConfig(buyOnly));
  EXPECT_FALSE(account->Leverages().AddLeverage(Asset("BTCUSDT"), 10, 0));

  // With both sides set, two records are added under ids 1 and 2. Together with the one for
  // BTCUSDT that makes the 3 expected below.
  TPositionAccoutConfig both{.strTicker = "ETHUSDT", .dLeverBuy = 10, .dLeverSell = 5, .nBolsa = c_nFutures};
  EXPECT_TRUE(account->Leverages().UpdateBackOfficeAccountConfig(both));
  EXPECT_EQ(account->GetLeverage(Asset("ETHUSDT"), 1).dLeverage, 10);
  EXPECT_EQ(account->GetLeverage(Asset("ETHUSDT"), 2).dLeverage, 5);
  EXPECT_EQ(account->Leverages().AssetLeverages().size(), 3u);
  // A mode answer marks the record as the server's.
  EXPECT_TRUE(account->Leverages().PositionModes().at(Asset("ETHUSDT").ToString()).bFromServer);
}

TEST_F(AccountLeverages, WithoutARecordTheLookupsGiveTheDefaults) {
  const auto account = NewAccount(m_Broker);
  // Hedge id 3 is asked for but the default answers with id 0 and leverage 1: neither the id nor
  // the asset of the request is echoed back.
  const TLeverageInfo leverage = account->GetLeverage(Asset("XRPUSDT"), 3);
  EXPECT_EQ(leverage.dLeverage, 1.0);
  EXPECT_EQ(leverage.nHedgeID, 0);
  EXPECT_EQ(account->GetLeverage(Asset("XRPUSDT", 'S'), 0).AssetID.strTicker, "");

  // Outside the account's exchanges: what the exchange allows, one-way.
  const TTModeConfigInfo outside = account->Leverages().GetModeTickerConfig(Asset("XRPUSDT"), 0);
  EXPECT_EQ(outside.mtMarginAllowed, TMarginType::mtCross);
  EXPECT_EQ(outside.mtMargin, TMarginType::mtCross);
  EXPECT_EQ(outside.pmPositionMode, TPositionMode::pmOneWay);

  // On an allowed exchange: what the broker allows.
  BrokerDesc definition{.strNome = "Cripto", .nAgenteID = 1};
  definition.mtMarginAllowed = TMarginType::mtBoth;
  definition.pmPositionAllowed = TPositionMode::pmHedge;
  m_Broker.UpdateBrokerDefinition(definition);
  const auto allowed = NewAccount(m_Broker, {c_nFutures});
  // The allowed fields may name both choices, but the current ones must settle on one: both
  // margins allowed gives isolated, and a broker that allows hedge alone gives hedge.
  const TTModeConfigInfo inside = allowed->Leverages().GetModeTickerConfig(Asset("XRPUSDT"), 0);
  EXPECT_EQ(inside.mtMarginAllowed, TMarginType::mtBoth);
  EXPECT_EQ(inside.mtMargin, TMarginType::mtIsolated);
  EXPECT_EQ(inside.pmPositionAllowed, TPositionMode::pmHedge);
  EXPECT_EQ(inside.pmPositionMode, TPositionMode::pmHedge);
}

TEST_F(AccountLeverages, AConfigAskedWhileDisconnectedIsSentOnceTheAccountDataIsAsked) {
  test::TRecordingRoutingFeed feed;
  const auto account = NewAccount(m_Broker);
  // The second argument forces a request. With the broker down the asset is parked in the pending
  // map, and the waiting map, which concerns requests already sent, is still null rather than
  // empty.
  account->Leverages().AccountPositionConfig(Asset("BTCUSDT"), false);
  ASSERT_NE(account->Leverages().PendingModeConfig(), nullptr);
  EXPECT_TRUE(account->Leverages().PendingModeConfig()->contains(Asset("BTCUSDT").ToString()));
  EXPECT_EQ(account->Leverages().WaitingModeConfig(), nullptr);
  EXPECT_TRUE(feed.Take().empty());

  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnected, 0);
  // Had the connection itself sent the parked configuration, it would be dropped here and the
  // count below would be 0. Sending takes the explicit RequestPendingConfigTicker call.
  feed.Take();  // the broker's own requests on coming up
  account->Leverages().RequestPendingConfigTicker();
  auto sent = feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].strTicker, "BTCUSDT");
  EXPECT_EQ(sent[0].nBolsa, c_nFutures);
  EXPECT_EQ(sent[0].strAccountID, "77");
  EXPECT_TRUE(account->Leverages().PendingModeConfig()->empty());

  // Asked and not answered: not again. Answered by the server: only when forced.
  account->Leverages().AccountPositionConfig(Asset("BTCUSDT"), true);
  EXPECT_TRUE(feed.Take().empty());
  // This plays the server's answer. It ends the wait for a reply, so the unforced call that
  // follows stays silent for another reason: the record now comes from the server.
  account->Leverages().UpdateBackOfficeAccountConfig({.strTicker = "BTCUSDT", .dLeverBuy = 2, .nBolsa = c_nFutures});
  account->Leverages().AccountPositionConfig(Asset("BTCUSDT"), false);
  EXPECT_TRUE(feed.Take().empty());
  account->Leverages().AccountPositionConfig(Asset("BTCUSDT"), true);
  EXPECT_EQ(feed.Take().size(), 1u);
}

// While the broker is not up each asset goes back to the pending list: one pass over them ends all the same, and the
// next, once the broker is up, sends them all.
TEST_F(AccountLeverages, PendingConfigsAskedWhileTheBrokerIsStillDownWaitForTheNextPass) {
  test::TRecordingRoutingFeed feed;
  const auto account = NewAccount(m_Broker);
  account->Leverages().AccountPositionConfig(Asset("BTCUSDT"), false);
  account->Leverages().AccountPositionConfig(Asset("ETHUSDT"), false);
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnecting, 0);
  feed.Take();
  // Both assets are taken up and put back during this pass, so it must not loop until the map is
  // empty. The size of 2 shows that none was lost.
  account->Leverages().RequestPendingConfigTicker();
  EXPECT_TRUE(feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG).empty());
  ASSERT_NE(account->Leverages().PendingModeConfig(), nullptr);
  EXPECT_EQ(account->Leverages().PendingModeConfig()->size(), 2u);

  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnected, 0);
  feed.Take();
  account->Leverages().RequestPendingConfigTicker();
  const auto sent = feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG);
  ASSERT_EQ(sent.size(), 2u);
  // ETHUSDT was asked for second and is sent first, and the earlier pass that put both assets back
  // has not turned that order round.
  EXPECT_EQ(sent[0].strTicker, "ETHUSDT") << "from the last to the first";
  EXPECT_EQ(sent[1].strTicker, "BTCUSDT");
  EXPECT_TRUE(account->Leverages().PendingModeConfig()->empty());
}

TEST_F(AccountLeverages, BackOfficeLeveragesTakeTheirMarginAndKeepTheMode) {
  const auto account = NewAccount(m_Broker);
  EXPECT_FALSE(account->Leverages().UpdateBackOfficeLeverages(nullptr));
  // Seeds an isolated margin and hedge mode, so that the update below shows which of the two a
  // leverage list may overwrite.
  account->Leverages().AddPositionTickerConfig(Asset("BTCUSDT"), TMarginType::mtIsolated, true, TPositionMode::pmHedge);
  BackOfficeAccountLeverage leverages;
  // The entry sets no hedge id and no position mode. Its leverage is found under id 0, and the
  // stored hedge mode stays because a leverage list does not carry one over.
  TLeverageAsset entry{.AssetID = Asset("BTCUSDT")};
  entry.LeverageInfo.dLeverage = 25;
  entry.LeverageInfo.mtMargin = TMarginType::mtCross;
  leverages.lstLeverage = {entry};
  EXPECT_TRUE(account->Leverages().UpdateBackOfficeLeverages(&leverages));
  const TTModeConfigInfo mode = account->Leverages().GetModeTickerConfig(Asset("BTCUSDT"), 0);
  EXPECT_EQ(mode.dLeverage, 25);
  EXPECT_EQ(mode.mtMargin, TMarginType::mtCross);
  EXPECT_EQ(mode.pmPositionMode, TPositionMode::pmHedge);
  EXPECT_TRUE(account->Leverages().PositionModes().at(Asset("BTCUSDT").ToString()).bFromServer);
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAccount.UpdateBackOfficeLeverages: AssetID="));
  // The same list a second time matches what is stored, so the result is false.
  EXPECT_FALSE(account->Leverages().UpdateBackOfficeLeverages(&leverages));
}

// A mode that the server reports against the stored one asks the asset's configuration again, forced, for a crypto
// future on an exchange that the account may use; an equal one asks nothing. The margin stays.
TEST_F(AccountLeverages, AChangedPositionModeAsksACryptoFuturesConfigurationAgain) {
  constexpr std::uint8_t c_nCriptoFutures = 'U';
  test::TRecordingRoutingFeed feed;
  const auto account = NewAccount(m_Broker, {c_nCriptoFutures});
  const auto elsewhere = NewAccount(m_Broker, {'B'});
  m_Broker.ServiceState().ChangeConnectionState(TBrokerConnectionState::hcsConnected, 0);
  feed.Take();
  // Both accounts start from a one-way, cross-margin record that counts as the server's. A plain
  // request would then stay silent, which is why the one after a mode change has to be forced.
  for (TRoteamentoAccount* each : {account.get(), elsewhere.get()}) {
    each->Leverages().UpdateBackOfficeAccountConfig({.strTicker = "BTCUSDT",
                                                     .pmPositionMode = TPositionMode::pmOneWay,
                                                     .mtMargin = TMarginType::mtCross,
                                                     .dLeverBuy = 3,
                                                     .nBolsa = c_nCriptoFutures});
  }
  // The mode is left at its default, which has to equal the stored one-way for the first update to
  // report no change.
  const TPositionModeRequest oneWay{.strTicker = "BTCUSDT", .nBolsa = c_nCriptoFutures};
  TPositionModeRequest hedge = oneWay;
  hedge.pmPositionMode = TPositionMode::pmHedge;

  EXPECT_FALSE(account->Leverages().UpdateBackOfficePositionMode(oneWay));
  // The feed was last drained before the seeding loop, so this also shows that storing those
  // configurations sent nothing.
  EXPECT_TRUE(feed.Take().empty());
  EXPECT_TRUE(account->Leverages().UpdateBackOfficePositionMode(hedge));
  const auto sent = feed.TakeAll<TPositionModeRequest>(WM_BACKOFFICE_ACCOUNT_CONFIG);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].strTicker, "BTCUSDT");
  // The new mode is in place at once, before any reply to the request just sent.
  const TTModeConfigInfo mode = account->Leverages().GetModeTickerConfig({"BTCUSDT", c_nCriptoFutures}, 0);
  EXPECT_EQ(mode.pmPositionMode, TPositionMode::pmHedge);
  EXPECT_EQ(mode.mtMargin, TMarginType::mtCross);

  // An account that may not use the exchange takes the mode and asks nothing.
  EXPECT_TRUE(elsewhere->Leverages().UpdateBackOfficePositionMode(hedge));
  EXPECT_TRUE(feed.Take().empty());
  EXPECT_EQ(elsewhere->Leverages().GetModeTickerConfig({"BTCUSDT", c_nCriptoFutures}, 0).pmPositionMode,
            TPositionMode::pmHedge);
}

// A leverage file that cannot be written is logged and leaves the account as it was.
TEST_F(AccountLeverages, AFileThatCannotBeWrittenIsLoggedAndStopsNothing) {
  // A plain file takes the place of the folder that leverage files go into, so creating one
  // beneath it fails.
  ReplaceFile(m_Folder.Path("roteamento/Leverages"), "not a folder");
  {
    const auto account = NewAccount(m_Broker);
    ASSERT_TRUE(account->BrokerFacts().IsCripto());
    // The result reports the change in memory, so it is true even though the leverage cannot be
    // saved.
    EXPECT_TRUE(account->Leverages().AddLeverage(Asset("ETHUSDT"), 20, 0));
  }
  EXPECT_TRUE(m_Log.Contains("TRoteamentoBasicAccount.SaveLeveragesToFile ERROR=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" AccountID=77 CorretoraID=88")) << m_Log.Text();
  // Nothing reached the disk, so a fresh account falls back to the default leverage of 1 instead
  // of 20.
  EXPECT_EQ(NewAccount(m_Broker)->GetLeverage(Asset("ETHUSDT"), 0).dLeverage, 1.0);
}

}  // namespace
}  // namespace velmar
