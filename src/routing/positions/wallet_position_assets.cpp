// The asset map of a wallet, the assets and asset groups its definition allows, and the slots of the position base
// that walk the assets: orders, zeroing, the day change and the statistics that the risk rules read.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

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

constexpr std::uint8_t c_nFuturesExchange = 'F';

// An entry for one contract of these roots allows every contract of the root on the futures exchange.
constexpr auto c_arFuturesRoots = std::to_array<std::string_view>(
    {"WDO", "WIN", "DOL", "IND", "CCM", "ICF", "BGI", "WSP", "ISP", "SJC", "BIT", "ETR", "SOL", "MBR", "GLD",
     "EUP", "GBR", "AUS", "JAP", "SWI", "NZL", "NOK", "SEK", "TUQ", "MEX", "AFS", "CNH", "CAN", "ARS", "CHL"});

// A list shows at most three names.
constexpr std::size_t c_nShownNames = 3;

bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.nBolsa == b.nBolsa && a.strTicker == b.strTicker && a.ftFeed == b.ftFeed;
}

TAsset* DescriptorOf(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID, {.strFromClass = "TWalletPosition"}) : nullptr;
}

bool AdmitsFuturesRoot(const TradedAssetRec& entry, const TAsset& asset) {
  if (entry.strTicker.size() < 3 || entry.nBolsa != c_nFuturesExchange || asset.Bolsa() != c_nFuturesExchange) {
    return false;
  }
  const std::string_view root = std::string_view(entry.strTicker).substr(0, 3);
  if (std::ranges::find(c_arFuturesRoots, root) == c_arFuturesRoots.end()) return false;
  return std::string_view(asset.AssetID().ToString()).substr(0, 3) == root;
}

}  // namespace

TAssetIdentifier TWalletPosition::NormalizeAssetID(const TAssetIdentifier& AssetID) const {
  return MapBasicAssetID(AssetID);
}

TRoteamentoWalletAsset* TWalletPosition::FindAsset(const TAssetIdentifier& AssetID) const {
  const auto* found = m_dctAssets.Find(TAssetHedgeIdentifier(AssetID, 0));
  return found ? static_cast<TRoteamentoWalletAsset*>(found->get()) : nullptr;
}

void TWalletPosition::WalkAssets(const std::function<void(TRoteamentoWalletAsset&)>& visit) const {
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    if (auto* asset = static_cast<TRoteamentoWalletAsset*>(m_dctAssets.At(index).second.get())) visit(*asset);
  }
}

TRoteamentoWalletAsset* TWalletPosition::GetAsset(const TAssetIdentifier& AssetID) {
  const TAssetIdentifier key = NormalizeAssetID(AssetID);
  if (TRoteamentoWalletAsset* asset = FindAsset(key)) return asset;
  auto asset = TRoteamentoWalletAsset::Create(this, key);
  // An asset without descriptor never enters a wallet.
  if (!asset->Asset()) return nullptr;
  auto& stored = m_dctAssets.Add(TAssetHedgeIdentifier(key, 0), std::move(asset));
  return static_cast<TRoteamentoWalletAsset*>(stored.get());
}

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
    TRoteamentoWalletAsset* pair = FindAsset(lotID);
    if (pair && pair->GetQtdOpenPosition(TPositionType::ptUndefined) != 0) return pair;
  }
  return balance;
}

TAssetIdentifier TWalletPosition::GetFirstAssetID() const {
  if (!m_dctTypeAssets || m_dctTypeAssets->size() != 1) return TAssetIdentifier::Clear();
  const std::vector<TradedAssetRec>& entries = m_dctTypeAssets->begin()->second;
  if (entries.size() != 1) return TAssetIdentifier::Clear();
  TAssetIdentifier first;
  first.strTicker = entries.front().strTicker;
  first.nBolsa = entries.front().nBolsa;
  return first;
}

bool TWalletPosition::AssetRemoved(const TAssetIdentifier& RemovedAssetID) {
  TAssetIdentifier removed;
  GetPositionAssetID(DataLoaderOf(Roteamento()), RemovedAssetID, removed);
  bool bRemoved = m_Reports.RemoveReplayAsset(removed);
  if (IsReplayExchange(removed.nBolsa)) {
    std::vector<TAssetHedgeIdentifier> keys;
    for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
      const auto& [key, asset] = m_dctAssets.At(index);
      if (SameAsset(asset->AssetID(), removed) || (asset->Asset() && SameAsset(asset->Asset()->AssetID(), removed)))
        keys.push_back(key);
    }
    for (const TAssetHedgeIdentifier& key : keys) m_dctAssets.Remove(key);
    bRemoved = bRemoved || !keys.empty();
  }
  RefreshRiskConfig();
  return bRemoved;
}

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
  if (!canceling.IsClear() && !(canceling == Order.AssetID())) {
    if (TRoteamentoWalletAsset* asset = GetAsset(canceling)) asset->UpdateCancelOrders(Order);
  }
}

void TWalletPosition::ClearZeroOrders(bool bPasswordError) {
  WalkAssets([&](TRoteamentoWalletAsset& asset) { asset.ZeroRequest().ClearZeroOrder(bPasswordError); });
}

// Allowed assets.

bool TWalletPosition::IsAllowedAsset(const TAssetIdentifier& AssetID) const {
  if (!m_dctTypeAssets || m_dctTypeAssets->empty()) return false;
  const TAsset* asset = DescriptorOf(DataLoaderOf(Roteamento()), AssetID);
  const bool bSingle = m_dctTypeAssets->size() == 1 && m_dctTypeAssets->begin()->second.size() == 1;
  for (const auto& [type, entries] : *m_dctTypeAssets) {
    for (const TradedAssetRec& entry : entries) {
      if (entry.strTicker.empty() && bSingle) return true;
      if (!asset) continue;
      if (entry.strTicker == asset->Ticker() && entry.nBolsa == asset->Bolsa()) return true;
      if (AdmitsFuturesRoot(entry, *asset)) return true;
    }
  }
  return false;
}

bool TWalletPosition::IsAllowedAssetGroup(const TAssetIdentifier& AssetID) const {
  if (m_lstAssetGroups.empty()) return false;
  const TAsset* asset = DescriptorOf(DataLoaderOf(Roteamento()), AssetID);
  if (!asset) return false;
  return std::ranges::any_of(m_lstAssetGroups,
                             [&](TBrivantoType group) { return asset->BelongsToAssetGroup(group, false); });
}

std::string TWalletPosition::AllowedAssetsTickers() const {
  if (!m_dctTypeAssets) return {};
  std::vector<std::string> classes;
  for (const auto& [type, entries] : *m_dctTypeAssets) {
    if (entries.empty()) continue;
    std::vector<std::string> tickers;
    for (std::size_t index = 0; index < entries.size() && index < c_nShownNames; ++index)
      tickers.push_back(entries[index].strTicker);
    classes.push_back(Join(tickers, ", ") + (entries.size() > c_nShownNames ? "..." : ""));
  }
  return Join(classes, ", ");
}

std::string TWalletPosition::AllowedAssetGroups() const {
  std::vector<std::string> names;
  for (std::size_t index = 0; index < m_lstAssetGroups.size() && index < c_nShownNames; ++index) {
    // Spot shows as stock.
    const TBrivantoType group =
        m_lstAssetGroups[index] == TBrivantoType::btSpot ? TBrivantoType::btStock : m_lstAssetGroups[index];
    names.push_back(BrivantoTypeDisplayName(group));
  }
  return Join(names, ", ") + (m_lstAssetGroups.size() > c_nShownNames ? "..." : "");
}

// Slots of the position base.

TDateTime TWalletPosition::GetLastOrderTraded() const {
  TDateTime latest = 0;
  WalkAssets([&](const TRoteamentoWalletAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa) || asset.TodayTrades().empty()) return;
    latest = std::max(latest, asset.TodayTrades().back()->dtDate);
  });
  return latest;
}

bool TWalletPosition::CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t /*nHedgeID*/,
                                      std::string& strMessage, TPositionType ptPositionType) {
  TAssetIdentifier lotID;
  GetPositionAssetID(DataLoaderOf(Roteamento()), AssetID, lotID);
  if (TRoteamentoWalletAsset* asset = FindAsset(NormalizeAssetID(AssetID)))
    return asset->ZeroRequest().CanZeroPosition(strMessage, lotID, ptPositionType);
  strMessage = Translate("WalletPositionU", "ErrorNoOperations");
  return false;
}

void TWalletPosition::AddZeroPositionOrder(TRoteamentoOrder* Order) {
  TRoteamentoBasicPosition::AddZeroPositionOrder(Order);
  if (!Order) return;
  if (TRoteamentoWalletAsset* asset = FindAsset(Order->AssetID())) asset->ZeroRequest().AddZeroPositionOrder(Order);
}

void TWalletPosition::DateChanged() {
  const TWalletGroup* group = FindManagerWalletGroup(Roteamento());
  const TWalletGroupPosition* groupPosition = group ? group->GetGroupPosition(GetGroupID()) : nullptr;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    asset.DateChanged();
    if (!groupPosition) return;
    if (TWalletGroupAsset* groupAsset = groupPosition->GetGroupAsset(asset.AssetID().ToString()))
      groupAsset->DateChanged();
  });
  NotifyWalletFinancialResult(Roteamento(), this, nullptr, TFinancialResultChangeType::frcBoth);
  RefreshBrokerage();
  m_Reports.ClearRequests();
}

void TWalletPosition::RefreshBrokerage() {
  WalkAssets([](TRoteamentoWalletAsset& asset) { asset.RefreshBrokerage(); });
  RefreshRiskConfig();
}

void TWalletPosition::RefreshRiskConfig() {
  std::int32_t nGain = 0;
  std::int32_t nLoss = 0;
  std::int32_t nTrades = 0;
  WalkAssets([&](const TRoteamentoWalletAsset& asset) {
    nGain += asset.ConsecutiveGain();
    nLoss += asset.ConsecutiveLoss();
    nTrades += asset.TotalNumberTrades();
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
    if (!asset.Asset()) return;
    double value = 0;
    double valueRS = 0;
    asset.GetActualValuePosition(value, valueRS, TPositionType::ptUndefined, TRoteamentoBasicAsset::c_nWholePosition,
                                 {});
    m_dctTickerPosition[asset.Asset()->Ticker()] += valueRS;
  });
}

TDateTime TWalletPosition::GetLimitMarketTime() const {
  const TDateTime now = GetServerDateTime();
  if (GetReplayClock().bRunning) return now - 60 * OneSecond;
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  if (!loader) return 0;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  const auto openingOf = [&](std::uint8_t nBolsa) {
    TMarketSession session;
    sessions.GetSession(nBolsa, session, "", now);
    return session.GetOpenTime();
  };
  TDateTime earliest = openingOf(c_nFuturesExchange);
  WalkAssets(
      [&](const TRoteamentoWalletAsset& asset) { earliest = std::min(earliest, openingOf(asset.AssetID().nBolsa)); });
  return earliest;
}

}  // namespace velmar
