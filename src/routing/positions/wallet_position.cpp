// A wallet's members: its creation from a record, the rules by which later records change it, and the names and
// descriptions that the rest of the system shows for it; its asset map and the slots of the position base that walk
// the assets (orders, zeroing, the day change, the statistics that the risk rules read); its results as the sums of
// its assets' results and the open and daily positions that the routing server sends; and its record in the wallet
// file, version 12, on whose every quirk stored files rely.
#include "routing/positions/wallet_position.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/registry_keys.h"
#include "core/sectioned_binary.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/market/security_types.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/performance_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_services.h"

namespace velmar {
namespace {

using enum TWalletType;

// wtSignalAdmin and wtSignalMAM are in this set and in the next one, so a wallet can be a signal
// source and a copy wallet at once. The MAM types below are all copy types too.
constexpr TWalletTypeSet c_setSignalSource{wtSignalAdmin, wtAutomatedStrategies, wtRobot, wtSignalMAM};
constexpr TWalletTypeSet c_setCopy{wtSignalAdmin, wtSignalFollower, wtSubAccountFollower, wtSignalMAM, wtFollowerMAM};
constexpr TWalletTypeSet c_setMAM{wtSignalMAM, wtFollowerMAM};

// The Booleans of the definition log as the numbers of their true and false.
const char* LogFlag(bool value) { return value ? "-1" : "0"; }

constexpr std::uint8_t c_nFuturesExchange = 'F';

// Compares exchange, ticker and feed only. Other parts of the identifier do not count here.
bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

using enum TPositionType;

void String(TByteWriter& Writer, const std::string& text) { Write7BitString(Writer, text, TTextEncoding::Utf16); }

// Lists are counted; asset-class lists go without their keys, which the reader takes from their first items.
void AssetClassLists(TByteWriter& Writer, const TAssetClassLists* Lists) {
  // A missing map and an empty one give the same bytes, a count of 0. Otherwise each class follows
  // as its own count and then its entries of exchange, ticker and type.
  Writer.Int32(Lists ? static_cast<std::int32_t>(Lists->size()) : 0);
  if (!Lists) return;
  for (const auto& [type, entries] : *Lists) {
    Writer.Int32(static_cast<std::int32_t>(entries.size()));
    for (const TradedAssetRec& entry : entries) {
      Writer.Byte(entry.nBolsa);
      String(Writer, entry.strTicker);
      Writer.Byte(Ord(entry.actType));
    }
  }
}

}  // namespace

bool IsSignalSourceWalletType(TWalletType Type) { return c_setSignalSource.Contains(Type); }
bool IsCopyWalletType(TWalletType Type) { return c_setCopy.Contains(Type); }
bool IsMAMWalletType(TWalletType Type) { return c_setMAM.Contains(Type); }

// Builds the wallet from a record. The identity has to come first, because EvaluateInitialStatus
// reads the wallet type that it sets. The record is not const: its run status may be changed from
// running to stopped before it is stored.
TWalletPosition::TWalletPosition(IPositionServices& Services, IWalletServices& WalletServices, TNewWallet& PWallet,
                                 bool bFromServer)
    : TRoteamentoBasicPosition(Services), m_WalletServices(WalletServices), m_Flags(PWallet.nMessageID, !bFromServer) {
  TakeIdentity(PWallet);
  TakeCopyFields(PWallet);
  m_Automation.TakeStrategy(PWallet);
  m_strTitular = PWallet.strTitular;
  m_Flags.SetFromThisLicense(PWallet.bFromThisLicense);
  m_Flags.SetExecutionStatus(0);
  m_Flags.SetIsValid(true);
  EvaluateInitialStatus(PWallet.wsStatus);
  m_wsStatus = PWallet.wsStatus;
  LogDefinition("TWalletPosition.Create : nInstanceID=", true);
  // Marked last, and only for a record that came from the server; a wallet built from another
  // source gets this mark later, from UpdateFromFull or from an open position.
  if (bFromServer) m_Flags.RcvdFromServer();
}

TWalletPosition::~TWalletPosition() {
  LogDefinition("TWalletPosition.Destroy : nInstanceID=", false);
  // The assets go before the wallet fields they may still read.
  ClearData();
}

void TWalletPosition::TakeIdentity(const TNewWallet& PWallet) {
  m_nWalletID = PWallet.nWalletID;
  m_strWalletName = PWallet.strWalletName;
  m_strStrategyName = PWallet.strStrategyName;
  m_wtWalletType = PWallet.wtWallet;
  m_nUserID = PWallet.nUserID;
  m_nCorretora = PWallet.nBrokerID;
  m_strAccount = PWallet.strAccountID;
  m_strSubAccount = PWallet.strSubAccountID;
  // A wallet counts as private only with both a broker and an account: broker 12 with account
  // "345" is private, broker -1 or an empty account is not. It is derived anew with each record.
  m_bPrivateWallet = m_nCorretora != -1 && !m_strAccount.empty();
}

// The copy side of a record is spread over several holders, and this is the one place that fills
// them all. A new holder has to be added to ResetCopyFields as well, or a wallet that stops
// copying keeps its old values.
void TWalletPosition::TakeCopyFields(const TNewWallet& PWallet) {
  m_CopyFields.TakeCopyFields(PWallet);
  m_CopySettings.TakeCopyFields(PWallet);
  TakeAllowedMarkets(PWallet);
  m_AllowedAssets.TakeCopyFields(PWallet);
}

// A wallet that copies nothing keeps no copy settings.
void TWalletPosition::ResetCopyFields() {
  m_CopyFields.ResetCopyFields();
  m_CopySettings.ResetCopyFields();
  // An empty record stands for the default market permissions, so the reset uses the same path as
  // a normal update.
  TakeAllowedMarkets({});
  m_AllowedAssets.ResetCopyFields();
}

void TWalletPosition::LogDefinition(const char* strPrefix, bool bFull) const {
  if (!AppendLogRotOptional.Enabled()) return;
  std::string text =
      fmt::format("{}{} UserID={} WalletID={} WalletName={} WalletType={} BrokerID={} AccountID={} SubAccountID={}",
                  strPrefix, m_CopyFields.InstanceID(), m_nUserID, m_nWalletID, m_strWalletName,
                  ToString(m_wtWalletType), m_nCorretora, m_strAccount, m_strSubAccount);
  // The short form serves the destructor; creation and update also log the limits, margins and
  // spreads.
  if (bFull) {
    text += fmt::format(
        " dTotalLossLimit={} dDailyLossLimit={} dMonthlyLossLimit={} dDailyGainLimit={} dDailyDrawdown={} "
        "dMonthlyDrawdown={} dFinancialTotal={} dMarginFutures={} dMarginSpot={} dMarginOptions={} "
        "dtStartOperation={} dtEndOperation={} dMultiplier={} bAllowSpot={} bAllowFuture={} bAllowOptions={} "
        "bAllowOptionSell={} cosEntryStrategy={} dEntrySpread={} nEntrySpreadTimer={} cosOutStrategy={} "
        "dOutSpread={} nOutSpreadTimer={} dTotalFollowersMultp={} dTotalInvertedFollowersMultp={}",
        FloatToStr(m_CopySettings.TotalLossLimit()), FloatToStr(m_CopySettings.DailyLossLimit()),
        FloatToStr(m_CopySettings.MonthlyLossLimit()), FloatToStr(m_CopySettings.DailyGainLimit()),
        FloatToStr(m_CopySettings.DailyDrawdown()), FloatToStr(m_CopySettings.MonthlyDrawdown()),
        FloatToStr(m_CopySettings.FinancialTotal()), FloatToStr(m_CopySettings.MarginFutures()),
        FloatToStr(m_CopySettings.MarginSpot()), FloatToStr(m_CopySettings.MarginOptions()),
        DateTimeToStr(m_CopySettings.StartOperation()), DateTimeToStr(m_CopySettings.EndOperation()),
        FloatToStr(m_CopySettings.Multiplier()), LogFlag(m_bAllowSpot), LogFlag(m_bAllowFuture),
        LogFlag(m_bAllowOptions), LogFlag(m_bAllowOptionSell), OrderCloseTypeToString(m_CopySettings.EntryStrategy()),
        FloatToStr(m_CopySettings.EntrySpread()), m_CopySettings.EntrySpreadTimer(),
        OrderCloseTypeToString(m_CopySettings.OutStrategy()), FloatToStr(m_CopySettings.OutSpread()),
        m_CopySettings.OutSpreadTimer(), FloatToStr(m_CopyFields.TotalFollowersMultp()),
        FloatToStr(m_CopyFields.TotalInvertedFollowersMultp()));
  }
  AppendLogRotOptional("{}", text);
}

// A signal source that arrives as running is turned to stopped in the caller's record, so it does
// not start out as running here. Other wallet types and other states pass unchanged.
void TWalletPosition::EvaluateInitialStatus(TStrategyRunState& Status) const {
  if (!IsSignalSourceWalletType(m_wtWalletType) || Status != TStrategyRunState::wsRunning) return;
  AppendLogRotOptional("TWalletPosition.EvaluateInitialStatus : nInstanceID={} UserID={} WalletID={}",
                       m_CopyFields.InstanceID(), m_nUserID, m_nWalletID);
  Status = TStrategyRunState::wsStopped;
}

void TWalletPosition::ServerUpdateWalletStatus(TStrategyRunState Status) {
  // An unknown state says nothing about the wallet, so the state already known stays.
  if (Status != TStrategyRunState::wsUnknown && Status != m_wsStatus) m_wsStatus = Status;
}

// Tells whether a record leaves the identity, copy status and license flag as they are. The run
// status, the copy settings and the automation strategy are not compared, so a record that changes
// only a loss limit still counts as light. It must be asked before the fields are overwritten.
bool TWalletPosition::IsWalletUpdateLight(const TNewWallet& PWallet) const {
  const bool bSame = PWallet.nWalletID == m_nWalletID && PWallet.strWalletName == m_strWalletName &&
                     PWallet.strStrategyName == m_strStrategyName && PWallet.wtWallet == m_wtWalletType &&
                     PWallet.nUserID == m_nUserID && PWallet.nBrokerID == m_nCorretora &&
                     PWallet.strAccountID == m_strAccount && PWallet.strSubAccountID == m_strSubAccount &&
                     PWallet.wssStatus == m_CopyFields.CopyStatus() &&
                     PWallet.bFromThisLicense == m_Flags.FromThisLicense();
  if (!bSame) return false;
  // The holder name matters for MAM wallets only, and an empty one is no change, in line with
  // Update, which never stores it.
  return !GetIsMAMWallet() || PWallet.strTitular.empty() || PWallet.strTitular == m_strTitular;
}

// Takes a later record over in full and returns how much of it was new to the listeners. bCopy
// tells which side sent it: only the copy service's records carry copy fields that may be stored.
TWalletUpdateType TWalletPosition::Update(const TNewWallet& PWallet, bool bCopy, bool /*bFromFull*/) {
  // Compared before TakeIdentity; afterwards the wallet would equal the record and every update
  // would look light.
  const bool bLight = IsWalletUpdateLight(PWallet);
  // This is only logged. The update goes on with the record as it is.
  if (bCopy && !IsCopyWalletType(PWallet.wtWallet)) {
    AppendLogError("TWalletManager.Update : CopyWallet updating normal wallet Name={} WalletID={}",
                   PWallet.strWalletName, PWallet.nWalletID);
  }
  TakeIdentity(PWallet);
  // An empty holder name never overwrites a known one.
  if (GetIsMAMWallet() && !PWallet.strTitular.empty()) m_strTitular = PWallet.strTitular;
  m_Flags.SetFromThisLicense(PWallet.bFromThisLicense);
  ServerUpdateWalletStatus(PWallet.wsStatus);
  if (bCopy) {
    TakeCopyFields(PWallet);
  } else if (!IsCopyWalletType(m_wtWalletType)) {
    ResetCopyFields();
  }
  m_Automation.TakeStrategy(PWallet);
  m_Flags.SetExecutionStatus(0);
  // This is the mark that keeps the wallet when the manager's full lists sweep out what they did
  // not name.
  m_Flags.SetIsValid(true);
  LogDefinition("TWalletPosition.Update : nInstanceID=", true);
  return bLight ? TWalletUpdateType::wutUpdatedLight : TWalletUpdateType::wutUpdated;
}

void TWalletPosition::UpdateFromFull(TNewWallet& PWallet, bool bCopy) {
  // The first full record is treated like a creation: a signal source reported as running is
  // stored as stopped. The record is changed before Update reads its status. Later full records
  // pass their status on unchanged.
  if (m_Flags.FirstAfterCreate()) {
    EvaluateInitialStatus(PWallet.wsStatus);
    m_Flags.SetFirstAfterCreate(false);
  }
  Update(PWallet, bCopy, true);
  m_Flags.RcvdFromServer();
}

// Descriptions.

bool TWalletPosition::GetBrokerIsTest() const {
  // With an unknown broker the answer is no.
  const IAccountBroker* broker = m_Services.FindBroker(m_nCorretora);
  return broker && broker->IsTest();
}

bool TWalletPosition::HasDayTrade(std::uint8_t a_Exchange) const {
  const IAccountBroker* broker = m_Services.FindBroker(m_nCorretora);
  // Without a known broker the rule of the position base applies; IsDayTrade below does the same.
  return broker ? broker->HasDayTrade(a_Exchange) : TRoteamentoBasicPosition::HasDayTrade(a_Exchange);
}

bool TWalletPosition::IsDayTrade() const {
  const IAccountBroker* broker = m_Services.FindBroker(m_nCorretora);
  return broker ? broker->IsDayTrade() : TRoteamentoBasicPosition::IsDayTrade();
}

// Describes the wallet for lists and listeners. A known account supplies the description;
// otherwise it is put together from the wallet's own broker and account ids, with the test marks
// if at least the broker is known. It is computed on each call, so it follows changes in the
// account.
TAccountDescription TWalletPosition::GetAccDesc() const {
  IAccountBroker* broker = m_Services.FindBroker(m_nCorretora);
  const TRoteamentoBasicAccount* account = broker ? broker->FindAccount(m_strAccount, m_strSubAccount) : nullptr;
  TAccountDescription desc;
  if (account) {
    desc = m_WalletServices.AccountDescription(*account);
  } else {
    desc = TAccountDescription(m_nCorretora, m_strAccount, m_strSubAccount);
    if (broker) {
      desc.bCorretoraIsTest = broker->IsTest();
      desc.bCorretoraIsNewTest = broker->IsNewTestAccount(m_strAccount);
    }
  }
  // The wallet's own holder name only fills a gap and never replaces the name that the account
  // gives.
  if (GetIsMAMWallet() && desc.strTitular.empty()) desc.strTitular = m_strTitular;
  // Set last, so these fields describe this wallet whichever way the description was made.
  desc.nWalletID = m_nWalletID;
  desc.strWalletName = GetWalletName();
  desc.nInstanceID = m_CopyFields.InstanceID();
  return desc;
}

std::string TWalletPosition::GetGroupID() const { return GetWalletGroupKey(GetAccDesc(), Ord(m_wtWalletType)); }

std::string TWalletPosition::GetWalletName() const {
  // The general wallet shows a translated name, whatever name the server stored for it.
  if (m_wtWalletType == wtGeneralWallet) return Translate("WalletUtilsU", "GeneralWalletName");
  return m_strWalletName;
}

// A follower's name starts with a word of its own that the lists leave out.
std::string TWalletPosition::GetWalletNamePretty() const {
  if (m_wtWalletType == wtSignalFollower || m_wtWalletType == wtFollowerMAM) {
    const std::size_t blank = m_strWalletName.find(' ');
    // The cut leaves out the blank as well: "Copy Alpha" gives "Alpha". A name without a blank is
    // returned whole.
    return blank == std::string::npos ? m_strWalletName : m_strWalletName.substr(blank + 1);
  }
  return GetWalletName();
}

// The routing key ends in a backslash, so the path holds two before "ControlRisk", as stored keys have it.
std::string TWalletPosition::GetPathControlRisk(bool /*bFromLoad*/) const {
  return fmt::format("{}\\ControlRisk\\Wallets\\{}\\{}", RegistryKeys().strRoteamento, m_nUserID, m_nWalletID);
}

TAssetIdentifier TWalletPosition::NormalizeAssetID(const TAssetIdentifier& AssetID) const {
  return MapBasicAssetID(AssetID);
}

// Looks up without creating and without normalizing the key. Wallet assets are stored under hedge
// id 0, so the lookup uses it too. The cast relies on the map holding nothing but wallet assets,
// as GetAsset stores them.
TRoteamentoWalletAsset* TWalletPosition::FindAsset(const TAssetIdentifier& AssetID) const {
  const auto* found = m_dctAssets.Find(TAssetHedgeIdentifier(AssetID, 0));
  return found ? static_cast<TRoteamentoWalletAsset*>(found->get()) : nullptr;
}

// Visits the assets by index and skips empty entries. A visitor must not remove assets, since the
// entries behind would move up and one would be passed over; AssetRemoved collects its keys first
// for that reason. The walk is const but hands out assets that can be changed.
void TWalletPosition::WalkAssets(const std::function<void(TRoteamentoWalletAsset&)>& visit) const {
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    if (auto* asset = static_cast<TRoteamentoWalletAsset*>(m_dctAssets.At(index).second.get())) visit(*asset);
  }
}

// Finds the asset or creates it under the normalized key. Callers must expect null: an asset
// without descriptor is dropped again before it reaches the map, so the next call tries anew.
TRoteamentoWalletAsset* TWalletPosition::GetAsset(const TAssetIdentifier& AssetID) {
  const TAssetIdentifier key = NormalizeAssetID(AssetID);
  if (TRoteamentoWalletAsset* asset = FindAsset(key)) return asset;
  auto asset = TRoteamentoWalletAsset::Create(*this, key);
  // An asset without descriptor never enters a wallet.
  if (!asset->Asset()) return nullptr;
  auto& stored = m_dctAssets.Add(TAssetHedgeIdentifier(key, 0), std::move(asset));
  return static_cast<TRoteamentoWalletAsset*>(stored.get());
}

// Finds the asset that holds the position shown for an identifier, without creating one. The
// identifier is mapped to its lot first and the lot to its balance asset. The balance asset is
// preferred, and the lot's own asset serves when there is none.
TRoteamentoWalletAsset* TWalletPosition::GetPositionAsset(const TAssetIdentifier& AssetID) const {
  TAssetIdentifier lotID;
  GetPositionAssetID(DataLoader(), AssetID, lotID);
  TAssetIdentifier balanceID;
  GetAssetIDSaldo(DataLoader(), ResultDisplay(), lotID, false, balanceID);
  TRoteamentoWalletAsset* balance = FindAsset(balanceID);
  if (!balance) return FindAsset(lotID);
  // A crypto pair without a balance position may still hold a position of its own.
  if (lotID.IsCripto() && balance->GetQtdOpenPosition(TPositionType::ptUndefined) == 0 &&
      !SameAsset(lotID, balanceID)) {
    TRoteamentoWalletAsset* pair = FindAsset(lotID);
    if (pair && pair->GetQtdOpenPosition(TPositionType::ptUndefined) != 0) return pair;
  }
  return balance;
}

// Always drops the asset from the reports' replay data, but takes it out of the map only on a
// replay exchange; elsewhere the wallet keeps its position. The result tells whether either place
// had something to remove.
bool TWalletPosition::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  TAssetIdentifier removed;
  GetPositionAssetID(DataLoader(), RemovedAssetID, removed);
  bool bRemoved = m_Reports.RemoveReplayAsset(removed);
  if (IsReplayExchange(removed.nBolsa)) {
    std::vector<TAssetHedgeIdentifier> keys;
    for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
      const auto& [key, asset] = m_dctAssets.At(index);
      // An asset may be known by its own identifier or by that of its descriptor, and either match
      // counts.
      if (SameAsset(asset->AssetID(), removed) || (asset->Asset() && SameAsset(asset->Asset()->AssetID(), removed)))
        keys.push_back(key);
    }
    for (const TAssetHedgeIdentifier& key : keys) m_dctAssets.Remove(key);
    bRemoved = bRemoved || !keys.empty();
  }
  // The risk counters are sums over the assets, so they have to be formed again once some are
  // gone.
  RefreshRiskConfig();
  return bRemoved;
}

void TWalletPosition::AddTradesHistory(const PositionTradeRec& PTrade) {
  // GetAsset creates the asset if the wallet lacks it; trades of an asset without descriptor are
  // dropped.
  if (TRoteamentoWalletAsset* asset = GetAsset(PTrade.AssetID)) asset->AddTradesHistory(PTrade);
}

void TWalletPosition::RestoreTradesByAccID(const std::string& strAccountID) {
  WalkAssets([&](TRoteamentoWalletAsset& asset) { asset.RestoreTradesByAccID(strAccountID); });
}

void TWalletPosition::ClearHistoryTradesAll() {
  WalkAssets([](TRoteamentoWalletAsset& asset) { asset.ClearHistoryTradesAll(); });
}

void TWalletPosition::UpdateOrder(TRoteamentoOrder& Order, bool bUpdateFull, double curOldBrokerage) {
  if (TRoteamentoWalletAsset* asset = GetAsset(Order.AssetID()))
    asset->UpdateOrder(Order, Currency::FromFloat(curOldBrokerage), bUpdateFull);
  const TAssetIdentifier& canceling = Order.CancelingAssetID();
  // A cancelling order may point to another asset than its own. That second asset then gets the
  // order as well, and the same asset is not served twice.
  if (!canceling.IsClear() && !(canceling == Order.AssetID())) {
    if (TRoteamentoWalletAsset* asset = GetAsset(canceling)) asset->UpdateCancelOrders(Order);
  }
}

void TWalletPosition::ClearZeroOrders(bool bPasswordError) {
  WalkAssets([&](TRoteamentoWalletAsset& asset) { asset.ZeroRequest().ClearZeroOrder(bPasswordError); });
}

// Slots of the position base.

TDateTime TWalletPosition::GetLastOrderTraded() const {
  TDateTime latest = 0;
  WalkAssets([&](const TRoteamentoWalletAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa) || asset.Trades().TodayTrades().empty()) return;
    latest = std::max(latest, asset.Trades().TodayTrades().back()->dtDate);
  });
  return latest;
}

bool TWalletPosition::CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t /*nHedgeID*/,
                                      std::string& strMessage, TPositionType ptPositionType) {
  TAssetIdentifier lotID;
  GetPositionAssetID(DataLoader(), AssetID, lotID);
  // The wallet's asset is found by the normalized identifier, but the question is put to it for
  // the lot's identifier.
  if (TRoteamentoWalletAsset* asset = FindAsset(NormalizeAssetID(AssetID)))
    return asset->ZeroRequest().CanZeroPosition(strMessage, lotID, ptPositionType);
  strMessage = Translate("WalletPositionU", "ErrorNoOperations");
  return false;
}

void TWalletPosition::AddZeroPositionOrder(TRoteamentoOrder* Order) {
  // The base gets the order first, even a null one. The asset is then only looked up, not created,
  // since there is nothing to zero in an asset that the wallet does not hold.
  TRoteamentoBasicPosition::AddZeroPositionOrder(Order);
  if (!Order) return;
  if (TRoteamentoWalletAsset* asset = FindAsset(Order->AssetID())) asset->ZeroRequest().AddZeroPositionOrder(Order);
}

// Rolls the wallet over to a new day. Each asset changes first, together with its counterpart in
// the wallet group if there is one. Only then are the financial result, the brokerage and the risk
// counters formed again, as they are computed from the assets.
void TWalletPosition::DateChanged() {
  const TWalletGroup* group = m_WalletServices.WalletGroup();
  const TWalletGroupPosition* groupPosition = group ? group->GetGroupPosition(GetGroupID()) : nullptr;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    asset.DateChanged();
    if (!groupPosition) return;
    if (TWalletGroupAsset* groupAsset = groupPosition->GetGroupAsset(asset.AssetID().ToString()))
      groupAsset->DateChanged();
  });
  m_WalletServices.UpdateFinancialResult(this, nullptr, TFinancialResultChangeType::frcBoth);
  RefreshBrokerage();
  m_Reports.ClearRequests();
}

void TWalletPosition::RefreshBrokerage() {
  WalkAssets([](TRoteamentoWalletAsset& asset) { asset.Trades().RefreshBrokerage(); });
  RefreshRiskConfig();
}

// Adds the day's counters of all assets and stores the sums for the risk rules. With 2 consecutive
// gains in one asset and 3 in another the wallet has 5. The sums are formed in locals, so the
// members go from the old total straight to the new one.
void TWalletPosition::RefreshRiskConfig() {
  std::int32_t nGain = 0;
  std::int32_t nLoss = 0;
  std::int32_t nTrades = 0;
  WalkAssets([&](const TRoteamentoWalletAsset& asset) {
    nGain += asset.DayTotals().ConsecutiveGain();
    nLoss += asset.DayTotals().ConsecutiveLoss();
    nTrades += asset.DayTotals().TotalNumberTrades();
  });
  m_nCurrentConsecutiveGain = nGain;
  m_nCurrentConsecutiveLoss = nLoss;
  m_nTotalNumberTrades = nTrades;
  AppendLogRotOptional("TWalletPosition.RefreshRiskConfig : ConsecGain={} ConsecLoss={} NumTrades={}", nGain, nLoss,
                       nTrades);
}

void TWalletPosition::CalculateTickerPosition() {
  if (m_dctAssets.IsEmpty() || !m_bUseTickerPosition) return;
  m_bNeedUpdate = false;
  m_dctTickerPosition.clear();
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    // Without a descriptor there is no ticker to file the value under.
    if (!asset.Asset()) return;
    double value = 0;
    double valueRS = 0;
    asset.GetActualValuePosition(value, valueRS, TPositionType::ptUndefined, TRoteamentoBasicAsset::c_nWholePosition,
                                 {});
    // Added and not assigned, because two assets may share a ticker, for example on different
    // exchanges. A new entry starts at zero.
    m_dctTickerPosition[asset.Asset()->Ticker()] += valueRS;
  });
}

// Gives the time from which the wallet's market counts: the earliest opening among its assets'
// exchanges and the futures exchange. With an active replay it is one minute before now, and
// without a data loader 0.
TDateTime TWalletPosition::GetLimitMarketTime() const {
  const TDateTime now = GetServerDateTime();
  // A paused replay still holds the wallet's market time back.
  IReplayManager* replay = g_ReplayManager;
  if (replay && replay->HasActiveReplay()) return now - 60 * OneSecond;
  TBaseDataLoader* loader = DataLoader();
  if (!loader) return 0;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  const auto openingOf = [&](std::uint8_t nBolsa) {
    TMarketSession session;
    sessions.GetSession(nBolsa, session, "", now);
    return session.GetOpenTime();
  };
  // Starting with the futures exchange gives a wallet without assets an answer too. If futures
  // open at 9:00 and the only asset's exchange at 10:00, the result is 9:00.
  TDateTime earliest = openingOf(c_nFuturesExchange);
  WalkAssets(
      [&](const TRoteamentoWalletAsset& asset) { earliest = std::min(earliest, openingOf(asset.AssetID().nBolsa)); });
  return earliest;
}

// Results. A wallet sums all its assets, shown or not.

bool TWalletPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  return SumCustodyValues(dResult, dResultRS);
}

bool TWalletPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                                       double& dResultPip) {
  // The common sum also yields a gross value, which this form has no parameter for, so it is
  // dropped.
  double gross = 0;
  return SumAssetResults(TResultKind::rkCustody, false, dResult, dResultRS, gross, dResultPt, dResultPerc, dResultPip);
}

bool TWalletPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                    double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkOpen, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

bool TWalletPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                     double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkDaily, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

// The per-asset forms look the key up as it is given.

bool TWalletPosition::GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                       double& dResultPt) {
  // Only the results named here are asked for; the other pointers of the structure keep their
  // defaults. The lookup creates no asset.
  return AnswerOfAsset(FindAsset(AssetID), TResultKind::rkCustody,
                       {.dResult = &dResult, .dResultRS = &dResultRS, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkOpen,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                    double& dResultPip) {
  // The six addresses are given by position, so their order must match the order of the
  // structure's fields. The daily form below depends on it as well.
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkOpen,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkDaily,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                     double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkDaily,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

// Positions from the server.

bool TWalletPosition::ClearAccountPositions(TKrovanResultType ResultType) {
  const bool bReplayEnd = ResultType == TKrovanResultType::hrtPositionReplayEnd;
  if (!bReplayEnd && ResultType != TKrovanResultType::hrtPositionEnd) return false;
  bool bHadOpen = false;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    // Each end result concerns its own half of the assets: the replay end clears only assets of
    // replay exchanges, the normal end only the others.
    if (IsReplayExchange(asset.AssetID().nBolsa) != bReplayEnd) return;
    // Read before the clearing below, which would make the answer no.
    bHadOpen = asset.HasOpenPosition(ptUndefined) || bHadOpen;
    asset.ClearAccountPosition();
  });
  return bHadOpen;
}

TRotResultType TWalletPosition::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  // Set before the checks, so even a record that is then refused has the ticker values computed
  // again.
  m_bNeedUpdate = true;
  // A replay position makes sense only while its replay runs. A late one is refused before
  // GetAsset could create an asset for it.
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  return asset && asset->UpdateDailyPosition(PPosition) ? TRotResultType::rrSucess : TRotResultType::rrFail;
}

TRotResultType TWalletPosition::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  // Any open position proves that the server knows the wallet, so the mark is set even when the
  // position itself is refused below.
  m_Flags.RcvdFromServer();
  m_bNeedUpdate = true;
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  if (!asset || !asset->UpdateOpenPosition(PPosition)) return TRotResultType::rrFail;
  // Set only once an asset has taken the position; a refused record does not count as a received
  // position.
  m_Flags.SetUpdatedFullPosition(true);
  return TRotResultType::rrSucess;
}

// Writes the wallet as a plain sequence of values without names or tags. The reader knows each
// value only by its place and width, so a field that is added, dropped, reordered or written with
// another width shifts everything behind it and makes stored files unreadable.
void TWalletPosition::SaveToFile(TByteWriter& Writer) const {
  Writer.Int64(m_CopyFields.InstanceID());
  Writer.Int64(m_nWalletID);
  String(Writer, m_strWalletName);
  String(Writer, m_strStrategyName);
  // Enumerations are stored as the number of their value in one byte, here and below, so the order
  // of their values is part of the file format.
  Writer.Byte(Ord(m_wtWalletType));
  Writer.Int64(m_nUserID);
  Writer.Int32(m_nCorretora);
  String(Writer, m_strAccount);
  String(Writer, m_strSubAccount);
  Writer.Double(m_CopySettings.FinancialTotal());
  Writer.Double(m_CopySettings.MarginFutures());
  Writer.Double(m_CopySettings.MarginSpot());
  Writer.Double(m_CopySettings.MarginOptions());
  Writer.DateTime(m_CopySettings.StartOperation());
  Writer.DateTime(m_CopySettings.EndOperation());
  Writer.Boolean(m_bAllowSpot);
  Writer.Boolean(m_bAllowFuture);
  Writer.Boolean(m_bAllowOptions);
  Writer.Boolean(m_bAllowOptionSell);
  Writer.Boolean(m_CopyFields.Visible());
  Writer.Boolean(m_CopyFields.Enabled());
  // Chat ids keep their low 32 bits.
  Writer.Int32(static_cast<std::int32_t>(m_CopyFields.ChatID()));
  Writer.Int32(static_cast<std::int32_t>(m_CopyFields.ChatAdminID()));
  Writer.Double(m_CopyFields.FollowCost());
  Writer.Int32(m_CopyFields.MaxFollowers());
  Writer.Double(m_CopyFields.RecommendedFinancial());
  Writer.Double(m_CopyFields.MinimumFinancial());
  Writer.Double(m_CopyFields.TotalFollowersMultp());
  Writer.Double(m_CopyFields.TotalInvertedFollowersMultp());
  String(Writer, m_CopyFields.WalletDesc());
  AssetClassLists(Writer, m_AllowedAssets.TypeAssets());
  // The allowed brokers are written as a count and then the ids, so an empty list takes just the
  // four bytes of its count.
  Writer.Int32(static_cast<std::int32_t>(m_AllowedAssets.AllowedBrokers().size()));
  for (const std::int32_t nBroker : m_AllowedAssets.AllowedBrokers()) Writer.Int32(nBroker);
  Writer.Int64(m_CopyFields.SignalUserID());
  Writer.Int64(m_CopyFields.SignalWalletID());
  Writer.Int32(m_CopyFields.SignalBrokerID());
  String(Writer, m_CopyFields.SignalAccountID());
  String(Writer, m_CopyFields.SignalSubAccountID());
  Writer.Byte(Ord(m_CopyFields.CopyStatus()));
  Writer.Byte(m_CopyFields.Currency());
  Writer.Double(m_CopySettings.DailyLossLimit());
  Writer.Double(m_CopySettings.MonthlyLossLimit());
  Writer.Double(m_CopySettings.DailyGainLimit());
  Writer.Double(m_CopySettings.DailyDrawdown());
  Writer.Double(m_CopySettings.MonthlyDrawdown());
  Writer.Double(m_CopySettings.Multiplier());
  Writer.Byte(Ord(m_CopySettings.EntryStrategy()));
  Writer.Double(m_CopySettings.EntrySpread());
  Writer.Int32(m_CopySettings.EntrySpreadTimer());
  Writer.Byte(Ord(m_CopySettings.OutStrategy()));
  Writer.Double(m_CopySettings.OutSpread());
  Writer.Int32(m_CopySettings.OutSpreadTimer());
  Writer.Boolean(m_CopySettings.CopyWhenFollow());
  Writer.Boolean(m_CopySettings.FollowInverted());
  // The slot of the start-on-follow flag, which the wallet does not keep.
  Writer.Boolean(false);
  String(Writer, m_strTitular);
  Writer.Boolean(m_Flags.FromThisLicense());
  Writer.Boolean(m_CopySettings.MaxSpreadEnabled());
  Writer.Byte(Ord(m_CopySettings.TickSpreadType()));
  Writer.Int32(m_CopySettings.MaxSpreadValue());
  Writer.Double(m_CopySettings.TotalLossLimit());
  // The asset groups close the record, again as a count followed by one byte for each group.
  Writer.Int32(static_cast<std::int32_t>(m_AllowedAssets.AssetGroups().size()));
  for (const TBrivantoType group : m_AllowedAssets.AssetGroups()) Writer.Byte(Ord(group));
}

}  // namespace velmar
