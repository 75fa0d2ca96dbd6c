// The asset map of a wallet and the slots of the position base that walk the assets: orders, zeroing, the day change
// and the statistics that the risk rules read.
#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/market/security_types.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_group.h"
#include "routing/positions/wallet_manager_link.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// GetLimitMarketTime starts its search from this exchange's opening, so a wallet that holds no
// assets still gets a time.
constexpr std::uint8_t c_nFuturesExchange = 'F';

// Compares exchange, ticker and feed only. AssetRemoved and GetPositionAsset match by these three
// fields, whatever else an identifier may hold.
bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

}  // namespace

// GetAsset stores assets under this mapped key, while FindAsset looks up the key exactly as given.
// A caller with a raw identifier must map it first or it may miss an asset that is there.
TAssetIdentifier TWalletPosition::NormalizeAssetID(const TAssetIdentifier& AssetID) const {
  return MapBasicAssetID(AssetID);
}

// Looks up with hedge id 0, the one GetAsset stores under. The map keeps ownership of the returned
// asset, so the pointer must not outlive the entry; null means that the wallet has no such asset.
TRoteamentoWalletAsset* TWalletPosition::FindAsset(const TAssetIdentifier& AssetID) const {
  const auto* found = m_dctAssets.Find(TAssetHedgeIdentifier(AssetID, 0));
  return found ? static_cast<TRoteamentoWalletAsset*>(found->get()) : nullptr;
}

// Skips empty entries. The walk goes by index and reads the count again on each round, so a
// visitor must not remove assets. The method is const for the map only: visitors get assets that
// they may change.
void TWalletPosition::WalkAssets(const std::function<void(TRoteamentoWalletAsset&)>& visit) const {
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    if (auto* asset = static_cast<TRoteamentoWalletAsset*>(m_dctAssets.At(index).second.get())) visit(*asset);
  }
}

// Finds the asset or creates it, so a mere query through this method can add an asset to the
// wallet; FindAsset is the form without that effect. Null comes back only when a new asset has no
// descriptor.
TRoteamentoWalletAsset* TWalletPosition::GetAsset(const TAssetIdentifier& AssetID) {
  const TAssetIdentifier key = NormalizeAssetID(AssetID);
  if (TRoteamentoWalletAsset* asset = FindAsset(key)) return asset;
  auto asset = TRoteamentoWalletAsset::Create(this, key);
  // An asset without descriptor never enters a wallet.
  if (!asset->Asset()) return nullptr;
  // The local pointer is empty after the move, so the result is taken from the stored entry.
  auto& stored = m_dctAssets.Add(TAssetHedgeIdentifier(key, 0), std::move(asset));
  return static_cast<TRoteamentoWalletAsset*>(stored.get());
}

// Looks for the balance asset first and falls back on the lot asset, without creating either. For
// a crypto pair with its own quantity 2, a balance of 0 gives the pair, but a balance of 5 gives
// the balance asset.
TRoteamentoWalletAsset* TWalletPosition::GetPositionAsset(const TAssetIdentifier& AssetID) const {
  TAssetIdentifier lotID;
  GetPositionAssetID(DataLoaderOf(Roteamento()), AssetID, lotID);
  TAssetIdentifier balanceID;
  GetAssetIDSaldo(DataLoader(), Settings(), lotID, false, balanceID);
  TRoteamentoWalletAsset* balance = FindAsset(balanceID);
  if (!balance) return FindAsset(lotID);
  // A crypto pair without a balance position may still hold a position of its own.
  if (lotID.IsCripto() && balance->GetQtdOpenPosition(TPositionType::ptUndefined) == 0 &&
      !SameAsset(lotID, balanceID)) {
    // The pair wins only with a quantity of its own; when both are at zero the balance asset is
    // returned.
    TRoteamentoWalletAsset* pair = FindAsset(lotID);
    if (pair && pair->GetQtdOpenPosition(TPositionType::ptUndefined) != 0) return pair;
  }
  return balance;
}

bool TWalletPosition::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  TAssetIdentifier removed;
  GetPositionAssetID(DataLoaderOf(Roteamento()), RemovedAssetID, removed);
  // The reports are told for an asset of any exchange; the asset map below loses entries only for
  // replay exchanges.
  bool bRemoved = m_Reports.RemoveReplayAsset(removed);
  if (IsReplayExchange(removed.nBolsa)) {
    // Keys are copied first and removed in a second loop, because removing during the indexed walk
    // could skip entries.
    std::vector<TAssetHedgeIdentifier> keys;
    for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
      const auto& [key, asset] = m_dctAssets.At(index);
      // Either the wallet's identifier or the descriptor's may match, as the two can differ.
      if (SameAsset(asset->AssetID(), removed) || (asset->Asset() && SameAsset(asset->Asset()->AssetID(), removed)))
        keys.push_back(key);
    }
    for (const TAssetHedgeIdentifier& key : keys) m_dctAssets.Remove(key);
    bRemoved = bRemoved || !keys.empty();
  }
  // The risk counters are sums over the assets, so they must be rebuilt once entries are gone.
  RefreshRiskConfig();
  return bRemoved;
}

// May create the asset; a trade whose asset has no descriptor is dropped.
void TWalletPosition::AddTradesHistory(const PositionTradeRec& PTrade) {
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
  // A second asset is told only if the order names one and it differs from the order's own, which
  // has just been updated above.
  if (!canceling.IsClear() && !(canceling == Order.AssetID())) {
    if (TRoteamentoWalletAsset* asset = GetAsset(canceling)) asset->UpdateCancelOrders(Order);
  }
}

void TWalletPosition::ClearZeroOrders(bool bPasswordError) {
  WalkAssets([&](TRoteamentoWalletAsset& asset) { asset.ZeroRequest().ClearZeroOrder(bPasswordError); });
}

// Slots of the position base.

TDateTime TWalletPosition::GetLastOrderTraded() const {
  // Stays 0 when no asset outside replay has traded today.
  TDateTime latest = 0;
  WalkAssets([&](const TRoteamentoWalletAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa) || asset.Trades().TodayTrades().empty()) return;
    // Reads just the last trade of each asset, which relies on the day's list being in time order.
    latest = std::max(latest, asset.Trades().TodayTrades().back()->dtDate);
  });
  return latest;
}

bool TWalletPosition::CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t /*nHedgeID*/,
                                      std::string& strMessage, TPositionType ptPositionType) {
  TAssetIdentifier lotID;
  GetPositionAssetID(DataLoaderOf(Roteamento()), AssetID, lotID);
  // Uses the lookup that does not create, so asking about an unknown asset leaves the wallet
  // unchanged and answers with the message below.
  if (TRoteamentoWalletAsset* asset = FindAsset(NormalizeAssetID(AssetID)))
    return asset->ZeroRequest().CanZeroPosition(strMessage, lotID, ptPositionType);
  strMessage = Translate("WalletPositionU", "ErrorNoOperations");
  return false;
}

void TWalletPosition::AddZeroPositionOrder(TRoteamentoOrder* Order) {
  // The base gets the order even when it is null; the asset part needs a real one.
  TRoteamentoBasicPosition::AddZeroPositionOrder(Order);
  if (!Order) return;
  if (TRoteamentoWalletAsset* asset = FindAsset(Order->AssetID())) asset->ZeroRequest().AddZeroPositionOrder(Order);
}

void TWalletPosition::DateChanged() {
  const TWalletGroup* group = FindManagerWalletGroup(Roteamento());
  const TWalletGroupPosition* groupPosition = group ? group->GetGroupPosition(GetGroupID()) : nullptr;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    asset.DateChanged();
    // Without a group position the wallet's own assets still change day.
    if (!groupPosition) return;
    if (TWalletGroupAsset* groupAsset = groupPosition->GetGroupAsset(asset.AssetID().ToString()))
      groupAsset->DateChanged();
  });
  NotifyWalletFinancialResult(Roteamento(), this, nullptr, TFinancialResultChangeType::frcBoth);
  // Runs after every asset has changed day and also rebuilds the risk counters through
  // RefreshRiskConfig.
  RefreshBrokerage();
  m_Reports.ClearRequests();
}

void TWalletPosition::RefreshBrokerage() {
  WalkAssets([](TRoteamentoWalletAsset& asset) { asset.Trades().RefreshBrokerage(); });
  RefreshRiskConfig();
}

// Adds up the counters per asset: streaks of 2 gains in one asset and 3 in another give 5,
// whatever the order of the trades between them.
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
  // On this early return the previous ticker values and the update flag stay as they were.
  if (m_dctAssets.IsEmpty() || !m_bUseTickerPosition) return;
  m_bNeedUpdate = false;
  m_dctTickerPosition.clear();
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    if (!asset.Asset()) return;
    double value = 0;
    double valueRS = 0;
    asset.GetActualValuePosition(value, valueRS, TPositionType::ptUndefined, TRoteamentoBasicAsset::c_nWholePosition,
                                 {});
    // Assets can share a ticker, so values add up: 100 and 50 under one ticker give 150.
    m_dctTickerPosition[asset.Asset()->Ticker()] += valueRS;
  });
}

TDateTime TWalletPosition::GetLimitMarketTime() const {
  const TDateTime now = GetServerDateTime();
  // During a replay the limit is simply one minute before the server time, and no session is read.
  if (GetReplayClock().bRunning) return now - 60 * OneSecond;
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  if (!loader) return 0;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  const auto openingOf = [&](std::uint8_t nBolsa) {
    TMarketSession session;
    sessions.GetSession(nBolsa, session, "", now);
    return session.GetOpenTime();
  };
  // The earliest opening wins: with 10:00 here and an asset whose exchange opens at 09:00, the
  // result is 09:00.
  TDateTime earliest = openingOf(c_nFuturesExchange);
  WalkAssets(
      [&](const TRoteamentoWalletAsset& asset) { earliest = std::min(earliest, openingOf(asset.AssetID().nBolsa)); });
  return earliest;
}

}  // namespace velmar
