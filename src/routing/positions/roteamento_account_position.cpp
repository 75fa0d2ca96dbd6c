/*
 * Keeps the position assets of one account at one broker and answers for the account from them.
 * Orders, trades and server positions come with an asset identifier, which MapAssetID turns into
 * the key under which GetAsset finds or creates the asset that takes the record in. Results are
 * summed by walking the assets, while consecutive gains, losses and the trade count are running
 * totals that UpdateOrder moves and RefreshRiskConfig rebuilds. Code that clears orders or removes
 * assets must rebuild them, or the old share stays in. The last asset found is cached by pointer
 * and trusted only while the map's change counter stands still.
 */
#include "routing/positions/roteamento_account_position.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "core/registry_keys.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/ports/replay_manager.h"
#include "model/routing/back_office_balance.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "routing/common/corretora_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/position_account.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/risk_texts.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {
namespace {

// The exchange whose session start counts when the account holds nothing: BM&F.
constexpr std::uint8_t c_nBMFExchange = 'F';

// The asset kept under the key, which the caller has made already.
TRoteamentoAccountAsset* AssetUnder(const TRoteamentoBasicPosition::TAssetMap& assets,
                                    const TAssetHedgeIdentifier& key) {
  // GetAsset fills the map with TRoteamentoAccountAsset objects, which is what makes the downcast
  // valid. The map stays the owner of the returned object.
  const auto* found = assets.Find(key);
  return found ? static_cast<TRoteamentoAccountAsset*>(found->get()) : nullptr;
}

}  // namespace

TRoteamentoAccountPosition::TRoteamentoAccountPosition(IPositionServices& Services, IAccountBroker& Broker,
                                                       IPositionAccount& Account, const TPositionHolder& Holder,
                                                       std::int32_t nCorretora, TFeedType ftFeed)
    : TRoteamentoBasicPosition(Services),
      m_Broker(Broker),
      m_Owner(Account),
      m_strAccount(Holder.strAccount),
      m_strSubAccount(Holder.strSubAccount),
      m_strName(Holder.strName),
      m_strSubName(Holder.strSubName),
      m_ftFeed(ftFeed),
      m_nCorretora(nCorretora) {
  // Until m_bConstructed is set, GetAccDesc answers from the fields above and does not look the
  // account up at the broker. Both calls here therefore run before the flag, when the fields they
  // may need are already filled.
  RiskRules().LoadControlRisk();
  RefreshRiskConfig();
  m_bConstructed = true;
}

// The assets go first: their destructors may still ask the position about itself.
TRoteamentoAccountPosition::~TRoteamentoAccountPosition() { ClearData(); }

std::string TRoteamentoAccountPosition::BrokerText() const { return std::to_string(m_nCorretora); }

// Visits the assets by index and skips empty entries. A visitor must not add or remove assets,
// since that could change the entries under the walk; AssetRemoved gathers its keys first for that
// reason.
void TRoteamentoAccountPosition::WalkAssets(const std::function<void(TRoteamentoAccountAsset&)>& visit) const {
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    if (auto* asset = static_cast<TRoteamentoAccountAsset*>(m_dctAssets.At(index).second.get())) visit(*asset);
  }
}

// The key mapping.

TAssetIdentifier TRoteamentoAccountPosition::MapAssetID(const TAssetIdentifier& AssetID) const {
  // A cached identifier is read where it stands: the cache only grows, and its entries never move. The entry found
  // last is looked at first: a new order's risk check and its position ask for the same asset in turn.
  const TAssetIdentifier* lotID = nullptr;
  // Declared outside the branches because lotID may point to it until the end of the method.
  TAssetIdentifier looked;
  if (m_pLastDefaultAsset && m_pLastDefaultAsset->first == AssetID) {
    lotID = &m_pLastDefaultAsset->second;
  } else if (const auto cached = m_dicDefaultAssets.find(AssetID); cached != m_dicDefaultAssets.end()) {
    // Only an entry found in the cache becomes the last one. A freshly inserted identifier gets
    // there on its second request, and until then KeepLastAsset does not keep its asset either.
    m_pLastDefaultAsset = &*cached;
    lotID = &cached->second;
  } else {
    // An answer given without asset information is used once but not cached, so the next request
    // asks again and can get a better one when the information has arrived.
    bool hasInfo = false;
    GetAccountPositionAssetID(DataLoader(), AssetID, hasInfo, looked);
    if (hasInfo) m_dicDefaultAssets.emplace(AssetID, looked);
    lotID = &looked;
  }
  // Most assets are their own balance asset, and then the account's kind is not asked for.
  if (!MayHaveBalanceAssetID(lotID->nBolsa)) return *lotID;
  // The balance identifier depends on the display settings and on the kind of account, so it is
  // worked out on each call and never cached. KeepLastAsset refuses such exchanges for the same
  // reason.
  TAssetIdentifier saldoID;
  GetAssetIDSaldo(DataLoader(), ResultDisplay(), *lotID, m_Broker.IsNewTestAccount(m_strAccount), saldoID);
  return saldoID;
}

// Takes an identifier that is already mapped, creates nothing and gives null for an unknown key.
TRoteamentoAccountAsset* TRoteamentoAccountPosition::FindAsset(const TAssetIdentifier& MappedID,
                                                               std::int32_t nHedgeID) const {
  return AssetUnder(m_dctAssets, TAssetHedgeIdentifier(MappedID, nHedgeID));
}

// The shortcut past both the mapping and the map lookup. It answers only for hedge id 0 and the
// same unmapped identifier, and only if the map has not changed since the pointer was kept; after
// a removal the pointer could name a freed asset.
TRoteamentoAccountAsset* TRoteamentoAccountPosition::LastAssetFor(const TAssetIdentifier& AssetID,
                                                                  std::int32_t nHedgeID) const {
  if (nHedgeID != 0 || !m_pLastAssetEntry || m_nLastAssetChanges != m_dctAssets.Changes()) return nullptr;
  return m_pLastAssetEntry->first == AssetID ? m_pLastAsset : nullptr;
}

// Remembers the asset just found, provided that the last cached mapping is the one for this very
// identifier and that its exchange has no separate balance identifier. In the other cases the key
// could differ from call to call, and a kept pointer would skip that difference.
void TRoteamentoAccountPosition::KeepLastAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID,
                                               TRoteamentoAccountAsset* asset) const {
  if (!asset || nHedgeID != 0 || !m_pLastDefaultAsset || m_pLastDefaultAsset->first != AssetID ||
      MayHaveBalanceAssetID(m_pLastDefaultAsset->second.nBolsa)) {
    return;
  }
  m_pLastAssetEntry = m_pLastDefaultAsset;
  m_pLastAsset = asset;
  // The counter is stored with the pointer, and LastAssetFor compares the two before it hands the
  // pointer out.
  m_nLastAssetChanges = m_dctAssets.Changes();
}

// Assets.

TRoteamentoAccountAsset* TRoteamentoAccountPosition::GetAsset(const TAssetIdentifier& AssetID, std::int32_t nHedgeID,
                                                              bool bCreate) {
  // Every asset is kept under hedge id 0.
  if (TRoteamentoAccountAsset* last = LastAssetFor(AssetID, 0)) return last;
  // The key holds the mapped identifier, so different tickers that map to one identifier share a
  // single position asset.
  const TAssetHedgeIdentifier key(MapAssetID(AssetID), 0);
  if (TRoteamentoAccountAsset* found = AssetUnder(m_dctAssets, key)) {
    KeepLastAsset(AssetID, 0, found);
    return found;
  }
  if (!bCreate) return nullptr;
  const TAssetIdentifier& mapped = key.AssetID;

  const std::string fileName = mapped.ToFileName();
  AppendLogRotOptional("TRoteamentoAccountPosition.GetAsset : BrokerID={} Conta={} SubConta={} Ticker={} Hedge={}",
                       BrokerText(), m_strAccount, m_strSubAccount, fileName, nHedgeID);
  auto created = TRoteamentoAccountAsset::Create(
      m_Broker, m_Owner, *this, {m_strAccount, m_strSubAccount, m_strName, m_strSubName}, mapped, nHedgeID);
  // An asset without its market asset is not kept: the local owner frees it on return, and the
  // next request tries the creation again.
  if (!created || !created->Asset()) {
    AppendLogRotOptional(
        "TRoteamentoAccountPosition.GetAsset Asset Nil : BrokerID={} Conta={} SubConta={} Ticker={} Hedge={}",
        BrokerText(), m_strAccount, m_strSubAccount, fileName, nHedgeID);
    return nullptr;
  }
  // The plain pointer is taken before ownership moves to the map, as the unique pointer is empty
  // afterwards.
  TRoteamentoAccountAsset* asset = created.get();
  m_dctAssets.Add(TAssetHedgeIdentifier(mapped, 0), std::move(created));
  // The map key always has hedge id 0, so the id the asset was created with is noted here under
  // its file name, without duplicates.
  auto& hedges = m_dicHedgeID[asset->AssetID().ToFileName()];
  if (std::find(hedges.begin(), hedges.end(), nHedgeID) == hedges.end()) hedges.push_back(nHedgeID);

  // The pending entry is erased and the asset is already in the map before the orders are
  // replayed. The replay goes through UpdateOrder, which calls GetAsset again; that call then
  // finds the asset and starts no second replay.
  if (const int pending = m_lstPendingAssets.IndexOf(mapped); pending >= 0) {
    m_lstPendingAssets.erase(m_lstPendingAssets.begin() + pending);
    if (asset->Kind().GetIsCripto() && m_Broker.IsTest()) ReplayPendingPairOrders(mapped, nHedgeID);
  }
  return asset;
}

// The pair position of a test broker's crypto asset came late: the account's orders of it are taken in now.
void TRoteamentoAccountPosition::ReplayPendingPairOrders(const TAssetIdentifier& MappedID, std::int32_t nHedgeID) {
  const IPositionAccount* account = m_Broker.FindPositionAccount(m_strAccount, m_strSubAccount);
  if (!account) return;
  // The matching orders are collected first and applied after the walk, so the account's lists are
  // not being iterated while UpdateOrder runs. Today's orders come before the replay orders.
  std::vector<TRoteamentoOrder*> orders;
  for (const auto* list : {&account->OrdersToday(), &account->OrdersReplay()}) {
    for (const auto& order : *list) {
      if (order->AssetID() == MappedID && order->HedgeID() == nHedgeID) orders.push_back(order.get());
    }
  }
  for (TRoteamentoOrder* order : orders) UpdateOrder(order, Currency{});
}

// Finds without creating, through the same last-asset shortcut as GetAsset; an unknown asset gives
// null.
TRoteamentoBasicAsset* TRoteamentoAccountPosition::GetBasicAsset(const TAssetIdentifier& AssetID,
                                                                 std::int32_t nHedgeID) const {
  if (TRoteamentoAccountAsset* last = LastAssetFor(AssetID, nHedgeID)) return last;
  TRoteamentoAccountAsset* found = AssetUnder(m_dctAssets, TAssetHedgeIdentifier(MapAssetID(AssetID), nHedgeID));
  KeepLastAsset(AssetID, nHedgeID, found);
  return found;
}

TRoteamentoAccountAsset* TRoteamentoAccountPosition::GetPositionAsset(const TAssetIdentifier& AssetID,
                                                                      std::int32_t /*nHedgeID*/) {
  const TAssetIdentifier mapped = MapAssetID(AssetID);
  // The asset that holds a position of any hedge id is the one kept under hedge id 0.
  TRoteamentoAccountAsset* result = FindAsset(mapped, 0);

  // The rest concerns only a crypto spot pair whose base differs from its currency. Any other
  // asset, or one the loader does not know, is answered with what the map holds, which may be
  // null.
  TBaseDataLoader* loader = DataLoader();
  const TAsset* descriptor = loader ? loader->GetAsset(mapped) : nullptr;
  if (!descriptor || !descriptor->IsCriptoSpot() || descriptor->BaseAsset() == descriptor->CurrencyAsset()) {
    return result;
  }
  // An asset counts as held if it has an open position or has bought or sold today, so a position
  // opened and closed within the day is included.
  const auto holds = [](TRoteamentoAccountAsset& asset) {
    return asset.HasOpenPosition(TPositionType::ptUndefined) ||
           asset.DayTotals().GetBuyQtdDaily(TPositionType::ptUndefined) != 0 ||
           asset.DayTotals().GetSellQtdDaily(TPositionType::ptUndefined) != 0;
  };
  if (result && holds(*result)) return result;

  // The same base asset may be held under the view currency instead: with base BTC and view
  // currency BRL the pair looked for is BTC/BRL. Only if that pair holds something, or has a
  // borrowed quantity, is the position of the requested pair asked for.
  TAssetIdentifier pairID = mapped;
  pairID.strTicker = descriptor->BaseAsset() + "/" + ViewCurrencyCode(Settings());
  TRoteamentoAccountAsset* pair = FindAsset(pairID, 0);
  if (!pair || !(holds(*pair) || pair->ServerPosition().GetBorrowQtd() != 0)) return result;

  TAssetIdentifier requested = pairID;
  requested.strTicker = AssetID.strTicker;
  // The pair is listed as pending only when the broker accepts the request, so a refused one is
  // tried again on the next call and an accepted one is not sent twice. The result of this call
  // stays as it was; GetAsset takes the pair off the list when its asset is created.
  if (!m_lstPendingAssets.Contains(requested) &&
      m_Broker.RequestPairPosition(m_strAccount, m_strSubAccount, requested.strTicker, requested.nBolsa, true)) {
    m_lstPendingAssets.push_back(requested);
    AppendLogRoteamento("TRoteamentoAccountPosition.GetPositionAsset: Requested pair position | Ticker={} | Bolsa={}",
                        requested.strTicker, BolsaToStr(requested.nBolsa));
  }
  return result;
}

// Removes the assets of an identifier, but outside a replay exchange only when bMocked is set; a
// real position is left in place. An asset matches by its own identifier or by that of its market
// asset. The answer tells whether anything was removed.
bool TRoteamentoAccountPosition::AssetRemoved(const TAssetIdentifier& RemovedAssetID, bool bMocked) {
  TAssetIdentifier mapped;
  GetPositionAssetID(DataLoader(), RemovedAssetID, mapped);
  if (!bMocked && !IsReplayExchange(mapped.nBolsa)) return false;
  std::vector<TAssetHedgeIdentifier> removed;
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    const auto& [key, asset] = m_dctAssets.At(index);
    if (!asset) continue;
    if (asset->AssetID() == mapped || (asset->Asset() && asset->Asset()->AssetID() == mapped)) removed.push_back(key);
  }
  // Removal waits until the walk by index is over, since taking entries out during the walk could
  // make it skip some.
  for (const auto& key : removed) m_dctAssets.Remove(key);
  RefreshRiskConfig();
  return !removed.empty();
}

// Orders and trades.

void TRoteamentoAccountPosition::UpdateOrder(TRoteamentoOrder* Order, Currency curOldBrokerage) {
  if (!Order) return;
  if (TRoteamentoAccountAsset* asset = GetAsset(Order->AssetID(), Order->HedgeID(), true)) {
    // The counters are read before and after the order, and the account totals move by the
    // difference. Gains that go from 2 to 3 add 1, and a streak reset from 3 to 0 takes 3 away, so
    // the totals stay the sum over the non-replay assets without a walk on each order.
    const std::int32_t gains = asset->DayTotals().ConsecutiveGain();
    const std::int32_t losses = asset->DayTotals().ConsecutiveLoss();
    const std::int32_t trades = asset->DayTotals().TotalNumberTrades();
    asset->UpdateOrder(*Order, curOldBrokerage, false);
    if (!asset->Kind().GetIsReplay()) {
      m_nCurrentConsecutiveGain += asset->DayTotals().ConsecutiveGain() - gains;
      m_nCurrentConsecutiveLoss += asset->DayTotals().ConsecutiveLoss() - losses;
      m_nTotalNumberTrades += asset->DayTotals().TotalNumberTrades() - trades;
    }
  } else {
    AppendLogError("TRoteamentoAccountPosition.UpdateOrder Asset not found : {} HedgeID={}",
                   Order->AssetID().ToFileName(), Order->HedgeID());
  }
  // An order can name a second asset on which it cancels orders. That asset is told as well,
  // unless it is the order's own asset, which UpdateOrder has already served.
  const TAssetIdentifier& canceling = Order->CancelingAssetID();
  if (!canceling.IsClear() && !(canceling == Order->AssetID())) {
    if (TRoteamentoAccountAsset* asset = GetAsset(canceling, Order->HedgeID(), true)) asset->UpdateCancelOrders(*Order);
  }
}

void TRoteamentoAccountPosition::ClearOrders(bool bClearTrades) {
  WalkAssets([&](TRoteamentoAccountAsset& asset) { asset.ClearOrders(bClearTrades); });
  RefreshRiskConfig();
}

void TRoteamentoAccountPosition::ClearZeroOrders(bool bPasswordError) {
  WalkAssets([&](TRoteamentoAccountAsset& asset) { asset.ZeroRequest().ClearZeroOrder(bPasswordError); });
}

// Clears the orders of replay assets only; assets on other exchanges keep theirs.
void TRoteamentoAccountPosition::ClearReplay() {
  WalkAssets([&](TRoteamentoAccountAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa)) asset.ClearOrders(false);
  });
  RefreshRiskConfig();
}

void TRoteamentoAccountPosition::AddTradesHistory(std::span<const std::unique_ptr<PositionTradeRec>> lstTrades,
                                                  const std::string& a_strFromClass) {
  AppendLogVelmar("TRoteamentoAccountPosition.AddTradesHistory: Count={} FromClass={}", lstTrades.size(),
                  a_strFromClass);
  std::vector<TRoteamentoAccountAsset*> received;
  std::int64_t notAdded = 0;
  for (const auto& owned : lstTrades) {
    const PositionTradeRec& trade = *owned;
    TRoteamentoAccountAsset* asset = GetAsset(trade.AssetID, 0, true);
    if (!asset) {
      ++notAdded;
      continue;
    }
    // GetAsset creates a missing asset, so history can arrive before any order or position. A
    // trade is left out and counted only when its asset cannot be made.
    asset->OrderLists().AddHistoryTrade(&trade);
    if (std::find(received.begin(), received.end(), asset) == received.end()) received.push_back(asset);
  }
  if (!AppendLogRotOptional.Enabled()) return;
  for (const TRoteamentoAccountAsset* asset : received) {
    AppendLogRotOptional(
        "TRoteamentoAccountPosition.AddTradesHistory : BrokerID={} AccountID={} Asset={} Trades={} "
        "NotAdded={}",
        BrokerText(), asset->AccountID(), asset->AssetID().strTicker, asset->OrderLists().HistoryTrades().size(),
        notAdded);
  }
}

void TRoteamentoAccountPosition::RemoveHistoryTrade(const PositionTradeRec& PTrade) {
  // Asked without creation: removing a trade must not bring a new, empty asset into the account.
  if (TRoteamentoAccountAsset* asset = GetAsset(PTrade.AssetID, 0, false))
    asset->OrderLists().RemoveHistoryTrade(&PTrade);
}

void TRoteamentoAccountPosition::ClearHistoryTrades(const std::string& a_strFromClass) {
  AppendLogVelmar("TRoteamentoAccountPosition.ClearHistoryTrades: {} BrokerID={} Conta={} SubConta={}", a_strFromClass,
                  BrokerText(), m_strAccount, m_strSubAccount);
  WalkAssets([](TRoteamentoAccountAsset& asset) { asset.OrderLists().ClearHistoryTrades(); });
}

// Counts the history trades of the assets; today's trades are not part of it.
std::int64_t TRoteamentoAccountPosition::TradesCount() const {
  std::int64_t count = 0;
  WalkAssets([&](const TRoteamentoAccountAsset& asset) {
    count += static_cast<std::int64_t>(asset.OrderLists().HistoryTrades().size());
  });
  return count;
}

void TRoteamentoAccountPosition::AddZeroPositionOrder(TRoteamentoOrder* Order) {
  if (!Order) return;
  if (TRoteamentoAccountAsset* asset = FindAsset(Order->AssetID(), 0)) asset->ZeroRequest().AddZeroPositionOrder(Order);
}

// The asset decides and writes the message. With no asset under the mapped key nothing was ever
// traded or held here, and the message says that there are no operations.
bool TRoteamentoAccountPosition::CanZeroPosition(const TAssetIdentifier& AssetID, std::int32_t /*nHedgeID*/,
                                                 std::string& strMessage, TPositionType ptPositionType) {
  const TAssetIdentifier mapped = MapAssetID(AssetID);
  if (TRoteamentoAccountAsset* asset = FindAsset(mapped, 0)) {
    return asset->ZeroRequest().CanZeroPosition(strMessage, mapped, ptPositionType);
  }
  strMessage = CorretoraTexts().strErrorNoOperations;
  return false;
}

TDateTime TRoteamentoAccountPosition::GetLastOrderTraded() const {
  TDateTime latest = 0;
  WalkAssets([&](const TRoteamentoAccountAsset& asset) {
    // Replay trades are passed over, because their times belong to the replayed session and not to
    // today. An empty list is skipped as well, since back() needs at least one element.
    if (IsReplayExchange(asset.AssetID().nBolsa) || asset.Trades().TodayTrades().empty()) return;
    // The last element stands for the asset's latest trade, which relies on the list being in time
    // order. With no trade at all the method returns 0.
    latest = std::max(latest, asset.Trades().TodayTrades().back()->dtDate);
  });
  return latest;
}

// Positions from the server.

void TRoteamentoAccountPosition::UpdatePositionList(KrovanAccountPositionReturnRec&& AccountPosition) {
  // The list replaces the whole custody. It is cleared on every asset first, so an asset that the
  // server no longer reports ends with none instead of keeping its old quantity.
  WalkAssets([](TRoteamentoAccountAsset& asset) { asset.Custody().ClearPosition(); });
  for (const KrovanAccountPositionRec& record : AccountPosition.lstPosition) {
    if (TRoteamentoAccountAsset* asset = GetAsset(record.AssetID, 0, true)) asset->AddPosition(record);
  }
  // Read before the list is moved into the member, because the moved-from list cannot be relied on
  // afterwards.
  const bool hasPosition = !AccountPosition.lstPosition.empty();
  m_lstPosition = std::move(AccountPosition.lstPosition);
  m_dtLastCheck = AccountPosition.dtLastCheck;
  m_dtLastChange = AccountPosition.dtLastChange;
  AppendLogRoteamento(
      "TRoteamentoAccountPosition.UpdatePositionList : BrokerID={} Conta={} HasPosition={} TotalPosition={} "
      "LastCheck={} LastChange={}",
      BrokerText(), m_strAccount, BoolToStr(hasPosition), m_lstPosition.size(), DateTimeToStr(m_dtLastCheck),
      DateTimeToStr(m_dtLastChange));
  RefreshRiskConfig();
  // Custody is what a broker with swing trade reports; a list from one without it is worth a developer's look.
  if (!m_Broker.HasSwing()) {
    SendStatistic(TVelmarStatisticType::stWarnToDeveloper, "Corretora sem custódia e com lista de ativos",
                  std::to_string(m_nCorretora));
  }
  m_bNeedUpdate = true;
}

// Works in both directions: the stored balance takes the received values, and the received record
// may be filled from the stored one. The balance object is created with the first answer and
// reused later.
bool TRoteamentoAccountPosition::UpdateAccountBalance(KrovanBalanceReturnRec& FinancialBalance) {
  if (!m_AccountBalance) m_AccountBalance = std::make_unique<AccountBalanceDesc>();
  AccountBalanceDesc& balance = *m_AccountBalance;
  balance.curAvailable = FinancialBalance.curAvailable;
  balance.curTotal = FinancialBalance.curTotal;
  balance.curProj_D1 = FinancialBalance.curProj_D1;
  balance.curProj_D2 = FinancialBalance.curProj_D2;
  balance.curProj_D3 = FinancialBalance.curProj_D3;
  m_dtLastCheck = FinancialBalance.dtLastCheck;
  m_dtLastChange = FinancialBalance.dtLastChange;
  // The two arrays are paired by index, so both must list the four fields in the same order. With
  // 1000 stored and bOverwriteRendaFixa false, the received field becomes 1000; with true, the
  // stored one takes the received value, even a 0.
  double* stored[] = {&balance.curRendaFixaTotalBruto, &balance.curRendaFixaTotalLiquido,
                      &balance.curRendaFixaDiariaBruto, &balance.curRendaFixaDiariaLiquido};
  double* received[] = {&FinancialBalance.curRendaFixaTotalBruto, &FinancialBalance.curRendaFixaTotalLiquido,
                        &FinancialBalance.curRendaFixaDiariaBruto, &FinancialBalance.curRendaFixaDiariaLiquido};
  // A balance without fixed income gets the last known values, so that its reader sees them.
  for (std::size_t index = 0; index < 4; ++index) {
    if (FinancialBalance.bOverwriteRendaFixa) {
      *stored[index] = *received[index];
    } else {
      *received[index] = *stored[index];
    }
  }
  return true;
}

// A record for a replay exchange is refused unless that replay is active. The test stands before
// GetAsset, which would otherwise create an asset for a replay that is over.
TRotResultType TRoteamentoAccountPosition::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) {
    return TRotResultType::rrFail;
  }
  TRoteamentoAccountAsset* asset = GetAsset(PPosition.AssetID, PPosition.nHedgeID, true);
  const bool applied = asset && asset->UpdateDailyPosition(PPosition);
  // Set even when the asset did not apply the record, so the next calculation of the ticker
  // positions is still asked for.
  m_bNeedUpdate = true;
  return applied ? TRotResultType::rrSucess : TRotResultType::rrFail;
}

TRotResultType TRoteamentoAccountPosition::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) {
    return TRotResultType::rrFail;
  }
  TRoteamentoAccountAsset* asset = GetAsset(PPosition.AssetID, PPosition.nHedgeID, true);
  const bool applied = asset && asset->UpdateOpenPosition(PPosition);
  m_bNeedUpdate = true;
  return applied ? TRotResultType::rrSucess : TRotResultType::rrFail;
}

// The result type selects the assets: hrtPositionEndAll takes all, hrtPositionReplayEnd those on
// replay exchanges and hrtPositionEnd the others; any other type clears none. Returns whether a
// cleared asset had an open position.
bool TRoteamentoAccountPosition::ClearAccountPositions(TKrovanResultType ResultType) {
  bool hadOpenPosition = false;
  WalkAssets([&](TRoteamentoAccountAsset& asset) {
    const bool replay = IsReplayExchange(asset.AssetID().nBolsa);
    const bool clear = ResultType == TKrovanResultType::hrtPositionEndAll ||
                       (ResultType == TKrovanResultType::hrtPositionReplayEnd && replay) ||
                       (ResultType == TKrovanResultType::hrtPositionEnd && !replay);
    if (!clear) return;
    // Read before the asset is cleared, since afterwards there would be no open position left to
    // report.
    const bool open = asset.HasOpenPosition(TPositionType::ptUndefined);
    if (replay && open) {
      AppendLogRoteamento(
          "TRoteamentoAccountPosition.ClearAccountPositions: [ClearingOpenPosition] Ticker={} Qtd={} ohrType={} "
          "IsReplay={}",
          asset.AssetID().strTicker, asset.GetQtdOpenPosition(TPositionType::ptUndefined), ToString(ResultType),
          BoolToStr(replay));
    }
    hadOpenPosition = hadOpenPosition || open;
    asset.ClearAccountPosition();
  });
  // The requests for pair positions are forgotten whichever assets were cleared, so
  // GetPositionAsset may send them again.
  m_lstPendingAssets.clear();
  if (hadOpenPosition) RefreshRiskConfig();
  return hadOpenPosition;
}

// The holder and its broker.

TAccountDescription TRoteamentoAccountPosition::GetAccDesc() const {
  TAccountDescription desc(m_nCorretora, m_strAccount, m_strSubAccount);
  if (m_bConstructed) {
    if (const IPositionAccount* account = m_Broker.FindPositionAccount(m_strAccount, m_strSubAccount)) {
      desc = account->GetAccountDescription();
    }
  }
  // The wallet is set to 0 on both paths, also when the account's own description carries one.
  desc.nWalletID = 0;
  return desc;
}

std::int64_t TRoteamentoAccountPosition::WalletID() const {
  if (m_bConstructed) {
    if (const IPositionAccount* account = m_Broker.FindPositionAccount(m_strAccount, m_strSubAccount)) {
      account->GetAccountDescription();
    }
  }
  return 0;
}

bool TRoteamentoAccountPosition::GetBrokerIsTest() const { return m_Broker.IsTest(); }

bool TRoteamentoAccountPosition::HasDayTrade(std::uint8_t a_Exchange) const { return m_Broker.HasDayTrade(a_Exchange); }

bool TRoteamentoAccountPosition::IsDayTrade() const { return m_Broker.IsDayTrade(); }

// Builds the key of the risk settings from broker and account. For loading, the path is searched
// with FindRegKeyPath; for saving it is put together directly, so broker 5 and account 123 end in
// ControlRisk\5\123.
std::string TRoteamentoAccountPosition::GetPathControlRisk(bool bFromLoad) const {
  // The routing key ends in a backslash, so the path holds two before "ControlRisk", as stored keys have it.
  const std::string brokerKey = fmt::format("{}\\ControlRisk\\{}", RegistryKeys().strRoteamento, m_nCorretora);
  // Account ids come from the server, so they are escaped before they name a key.
  const std::string account = EscapeFileName(m_strAccount);
  return bFromLoad ? FindRegKeyPath(account, brokerKey) : brokerKey + "\\" + account;
}

// The day change, brokerage and the statistics of the rules.

void TRoteamentoAccountPosition::DateChanged() {
  // The order matters: the assets pass to the new day first, then the brokerage is refreshed and
  // the account totals are rebuilt, and only then is the result update sent, so that it rests on
  // the new day's values.
  WalkAssets([](TRoteamentoAccountAsset& asset) { asset.DateChanged(); });
  RefreshBrokerage();
  // The new day's results of the whole account, with its brokerage, in custody and in the day alike.
  if (const IPositionAccount* account = m_Broker.FindPositionAccount(m_strAccount, m_strSubAccount)) {
    m_Services.UpdateFinancialResult(&m_Broker.Corretora(), &account->BasicAccount(), nullptr,
                                     TFinancialResultChangeType::frcBoth, true);
  }
  TRoteamentoBasicPosition::DateChanged();
}

void TRoteamentoAccountPosition::RefreshBrokerage() {
  WalkAssets([](TRoteamentoAccountAsset& asset) { asset.Trades().RefreshBrokerage(); });
  RefreshRiskConfig();
}

// brkTypes is a set of bits, and 0 asks for nothing. An asset is recalculated if at least one bit
// fits it: brktBMF alone reaches assets on 'F' but not on 'B', while brktAny reaches them all.
void TRoteamentoAccountPosition::RecalcOpenBrokerage(TBrokerageTypeSet brkTypes) {
  if (brkTypes == 0) return;
  const auto has = [&](TBrokerageTypes type) { return (brkTypes & static_cast<TBrokerageTypeSet>(type)) != 0; };
  const TExchangeManager* exchanges = g_ExchangeManager;
  WalkAssets([&](TRoteamentoAccountAsset& asset) {
    const std::uint8_t exchange = asset.AssetID().nBolsa;
    if (has(TBrokerageTypes::brktAny) || has(TBrokerageTypes::brktMarlow) ||
        (has(TBrokerageTypes::brktBovespa) && exchange == 'B') || (has(TBrokerageTypes::brktBMF) && exchange == 'F') ||
        (has(TBrokerageTypes::brktIvrandel) && exchanges && exchanges->IsIvrandel(exchange)) ||
        (has(TBrokerageTypes::brktCripto) && asset.AssetID().IsCripto())) {
      asset.ServerBrokerage().RecalcOpenBrokerage();
    }
  });
}

// Rebuilds the three totals from nothing, which corrects them after changes that UpdateOrder did
// not see. Replay assets are left out here as they are there; the two methods must agree on this,
// or the totals would jump at the next rebuild.
void TRoteamentoAccountPosition::RefreshRiskConfig() {
  m_nCurrentConsecutiveGain = 0;
  m_nCurrentConsecutiveLoss = 0;
  m_nTotalNumberTrades = 0;
  WalkAssets([&](const TRoteamentoAccountAsset& asset) {
    if (asset.Kind().GetIsReplay()) return;
    m_nCurrentConsecutiveGain += asset.DayTotals().ConsecutiveGain();
    m_nCurrentConsecutiveLoss += asset.DayTotals().ConsecutiveLoss();
    m_nTotalNumberTrades += asset.DayTotals().TotalNumberTrades();
  });
  AppendLogRotOptional(
      "TRoteamentoAccountPosition.RefreshRiskConfig : BrokerID={} Conta={} SubConta={} ConsecGain={} ConsecLoss={} "
      "NumTrades={}",
      BrokerText(), m_strAccount, m_strSubAccount, m_nCurrentConsecutiveGain, m_nCurrentConsecutiveLoss,
      m_nTotalNumberTrades);
}

// Results: the sums of the assets' results, the day's result in the risk currency, the value per ticker and the
// earliest market start of the account's exchanges.

bool TRoteamentoAccountPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  return SumCustodyValues(dResult, dResultRS);
}

bool TRoteamentoAccountPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt,
                                                  double& dResultPerc, double& dResultPip) {
  // This form has no output for the gross money result, so the sum goes into a local that is
  // dropped.
  double gross = 0;
  return SumAssetResults(TResultKind::rkCustody, false, dResult, dResultRS, gross, dResultPt, dResultPerc, dResultPip);
}

bool TRoteamentoAccountPosition::GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                                  double& dResultPt) {
  // The gross money result is dropped.
  return AnswerOfAsset(FindAsset(AssetID, 0), TResultKind::rkCustody,
                       {.dResult = &dResult, .dResultRS = &dResultRS, .dResultPt = &dResultPt});
}

// The open and the daily sums count only the assets that are shown.

bool TRoteamentoAccountPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                               double& dResultPt, double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkOpen, true, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

bool TRoteamentoAccountPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                                double& dResultPt, double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkDaily, true, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

// The per-asset forms look the key up as it is given: a fractional-lot ticker does not find its whole-lot asset.

bool TRoteamentoAccountPosition::GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt) {
  // FindAsset may give null here, and AnswerOfAsset receives it as it is. The fields not named are
  // those that this shorter form does not return.
  return AnswerOfAsset(
      FindAsset(AssetID, 0), TResultKind::rkOpen,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TRoteamentoAccountPosition::GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                               double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID, 0), TResultKind::rkOpen,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

bool TRoteamentoAccountPosition::GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                                double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID, 0), TResultKind::rkDaily,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TRoteamentoAccountPosition::GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                                double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                                double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID, 0), TResultKind::rkDaily,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

// Sums the day's result in the currency of the risk settings. Returns true only if at least one
// asset counted and no conversion stopped the walk, so zeros with a false answer mean that there
// is no result, not a result of 0.
bool TRoteamentoAccountPosition::GetDailyRiskResult(const TWaitingPositionEvent& a_WaitingPosition, double& dResult,
                                                    double& dResultRS, double& dResultPt, double& dResultPerc,
                                                    double& dResultPip, TPositionType ptPositionType) {
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  bool available = false;
  const bool logging = AppendLogRotOptional.Enabled();
  std::string log = "TRoteamentoAccountPosition.GetDailyRiskResult dResultRS history:";
  const std::string& riskCurrency = ControlRisk().strRiskCurrency;
  // The admission asks this on every order: the walk copies nothing.
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    auto* asset = static_cast<TRoteamentoAccountAsset*>(m_dctAssets.At(index).second.get());
    if (!asset) continue;
    TPositionResult result;
    TCurrencyConvertResult conversion = TCurrencyConvertResult::ccrOK;
    asset->Results().GetDailyResult(result, conversion, riskCurrency, a_WaitingPosition, ptPositionType);
    // With a waiting callback a missing currency rate ends the walk at once with false, as a sum
    // without one asset would mislead the risk check. The outputs then hold the part summed so
    // far, so the answer must be looked at first. Without a callback the walk goes on. The test
    // comes before the filter below, so an asset that is not summed can end the walk too.
    if (a_WaitingPosition && conversion != TCurrencyConvertResult::ccrOK &&
        conversion != TCurrencyConvertResult::ccrFallBackMoment) {
      available = false;
      AppendLogError("TRoteamentoAccountPosition.GetDailyRiskResult : Result=False ccrRes={} AccountAsset.AssetID={}",
                     CurrencyConvertResultToString(conversion), asset->AssetID().ToFileName());
      break;
    }
    // Collateral, replay and hidden assets are calculated but do not enter the sum, and on their
    // own they do not make a result available.
    if (asset->Kind().GetIsCollateral() || IsReplayExchange(asset->AssetID().nBolsa) || !asset->Kind().GetIsVisible())
      continue;
    available = true;
    AddAssetResult(*asset, result, dResult, dResultRS, dResultPt, dResultPerc, dResultPip);
    if (logging && result.dResultRS != 0) {
      log +=
          fmt::format("\n\r{} sTempResultRS={} dResultRS={}", asset->AssetID().strTicker, result.dResultRS, dResultRS);
    }
  }
  if (logging) AppendLogRotOptional(log);
  return available;
}

void TRoteamentoAccountPosition::CalculateTickerPosition() {
  // Returns before anything is touched: without assets, or with the feature off, the old values
  // and m_bNeedUpdate stay as they are.
  if (m_dctAssets.IsEmpty() || !m_bUseTickerPosition) return;
  m_bNeedUpdate = false;
  m_dctTickerPosition.clear();
  WalkAssets([&](TRoteamentoAccountAsset& asset) {
    double value = 0, valueRS = 0;
    asset.GetActualValuePosition(value, valueRS, TPositionType::ptUndefined, TRoteamentoBasicAsset::c_nWholePosition,
                                 "");
    // Assets of one ticker under different keys share one entry.
    const std::string ticker = asset.Asset() ? asset.Asset()->AssetID().strTicker : asset.AssetID().strTicker;
    // The map entry starts at 0 and collects the values: two assets of one ticker worth 300 and
    // -100 leave 200.
    m_dctTickerPosition[ticker] += valueRS;
  });
}

TDateTime TRoteamentoAccountPosition::GetLimitMarketTime() const {
  const TDateTime now = GetServerDateTime();
  IReplayManager* replay = g_ReplayManager;
  // During an active replay a test broker gets the time one minute ago, so the session starts of
  // the real exchanges play no part.
  if (m_Broker.IsTest() && replay && replay->HasActiveReplay()) {
    return now - 60 * OneSecond;
  }
  TBaseDataLoader* loader = DataLoader();
  // Without a loader no session is known, and the answer is 0.
  if (!loader) return 0;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  const auto startOf = [&](std::uint8_t nBolsa, std::string_view ticker) {
    TMarketSession session;
    sessions.GetSession(nBolsa, session, ticker, now);
    return session.GetOpenTime();
  };
  // BM&F gives the starting value, so an account without assets has an answer too. Each asset can
  // only make it earlier: with 9:00 here, an exchange opening at 10:00 changes nothing and one
  // opening at 8:00 gives 8:00.
  TDateTime earliest = startOf(c_nBMFExchange, "");
  WalkAssets([&](const TRoteamentoAccountAsset& asset) {
    earliest = std::min(earliest, startOf(asset.AssetID().nBolsa, ""));
  });
  return earliest;
}

}  // namespace velmar
