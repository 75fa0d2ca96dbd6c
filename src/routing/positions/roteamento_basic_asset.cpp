// A position asset's creation and end, the listeners it forwards, the server figures it takes in, the quantities
// and sides that the rest of routing builds on, the closes that its results start from, the
// collateral and visibility rules, and its share of its orders' reports.
#include "routing/positions/roteamento_basic_asset.h"
#include "core/guarded.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

#include "core/globals.h"
#include "core/number_utils.h"
#include "loaders/asset.h"
#include "loaders/currency_converter.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/structured_log.h"
#include "model/calendar/working_days.h"
#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_broker.h"
#include "routing/positions/position_services.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// A replayed asset lives on the day of its replay.
TDateTime RefTodayOf(const IPositionServices& Services, const TAssetIdentifier& AssetID) {
  TDateTime replayDate = 0;
  IReplayManager* replay = g_ReplayManager;
  // The replay's date counts only if the manager reports one for this asset. Otherwise even a
  // replay asset falls back to the server's day. Both paths cut off the time, because the trading
  // date is compared and stored as a whole day.
  if (IsReplayExchange(AssetID) && replay && replay->GetReplayDate(AssetID, replayDate)) return DateOf(replayDate);
  return DateOf(Services.ServerClock(false));
}

std::string RecordIdentity(const void* record) { return IntToHex(reinterpret_cast<std::uintptr_t>(record), 16); }

}  // namespace

// Position is kept by reference and asked for its services already here, so it must be fully
// usable now and outlive the asset.
TRoteamentoBasicAsset::TRoteamentoBasicAsset(TRoteamentoBasicPosition& Position, const TAssetIdentifier& AssetID,
                                             std::int32_t nHedgeID)
    : m_Position(Position),
      m_AssetID(AssetID),
      m_bIsDI1(IsRateQuotedAssetID(AssetID)),
      m_nHedgeID(nHedgeID),
      m_dtRefToday(RefTodayOf(Position.Services(), AssetID)) {}

IPositionServices& TRoteamentoBasicAsset::Services() const { return m_Position.Services(); }

TRotConfigManager* TRoteamentoBasicAsset::Settings() const { return m_Position.Settings(); }

const IResultDisplaySettings* TRoteamentoBasicAsset::ResultDisplay() const { return m_Position.ResultDisplay(); }

TBaseDataLoader* TRoteamentoBasicAsset::DataLoader() const { return m_Position.DataLoader(); }

// Must run after construction: a virtual call made inside this constructor would reach the empty
// slots of this class and not the descendant's.
void TRoteamentoBasicAsset::Initialize() {
  AppendLogRotOptional("TRoteamentoBasicAsset.Create : {} Hedge={} RefDate={}", ToString(), m_nHedgeID,
                       DateToStr(m_dtRefToday));
  // The key is resolved before the assets are created, so CreateAssets can build on it.
  GetAssetKey();
  CreateAssets();
  // -1 means that no order event has been seen yet. UpdateOrder raises it from there.
  m_nLastOrderEventID = -1;
  m_ZeroRequest.Clear();
}

// The descendant part is already gone here, so virtual calls reach this class's own versions.
// GetAccountDesc, called through ClearAccountPosition, therefore logs broker id -1.
TRoteamentoBasicAsset::~TRoteamentoBasicAsset() {
  GuardedLog("TRoteamentoBasicAsset.Destroy Error=", [this] {
    AppendLogRoteamento("TRoteamentoBasicAsset.Destroy Ticker={}", m_AssetID.ToString());
    // The listener is a member of this object. Every registration has to end before the object
    // does, or a later event would reach freed memory.
    if (g_CurrencyConverter) g_CurrencyConverter->RemoveNotifiable(&m_Listener);
    // All three references may be null, and each one that is set loses the quote subscription.
    for (TAsset* reference : {m_Fracionary.Reference(), m_Fracionary.CustodyReference(), m_AssetReference}) {
      if (reference) reference->Quote().RemoveCotationSubscriber(&m_Listener);
    }
    if (m_Asset) m_Asset->RemoveInfoSubscriber(&m_Listener);
    ClearAccountPosition();
  });
}

std::string TRoteamentoBasicAsset::ToString() const {
  // An account's position has no wallet, so its description carries wallet id 0.
  const TAccountDescription desc = m_Position.GetAccDesc();
  return fmt::format(" BrokerID={} Conta={} WalletID={} Ticker={}", desc.nCorretoraID, desc.strAccountID,
                     desc.nWalletID, m_AssetID.ToString());
}

TPositionType TRoteamentoBasicAsset::ResolvePositionType(TPositionType ptPositionType) const {
  const TRotConfigManager* settings = Settings();
  // Without settings ptUndefined comes back unchanged. GetQtdOpenPosition then answers 0 and
  // GetSideOpenPosition answers an unknown side.
  if (ptPositionType != TPositionType::ptUndefined || !settings) return ptPositionType;
  return settings->Results().PositionType();
}

// The slots' answers for a position without a descendant of its own.

bool TRoteamentoBasicAsset::CalculateOpenResult(TPositionResult&, TPositionType, const TAssetIdentifier*,
                                                const std::string&) {
  return false;
}

bool TRoteamentoBasicAsset::CalculateDailyResult(TPositionResult&, TCurrencyConvertResult&, TPositionType,
                                                 const TAssetIdentifier*, const std::string&,
                                                 const TWaitingPositionEvent&) {
  return false;
}

void TRoteamentoBasicAsset::CreateAssets() {}

void TRoteamentoBasicAsset::GetAssetKey() {}

TAccountDescription TRoteamentoBasicAsset::GetAccountDesc() const {
  TAccountDescription desc;
  desc.nCorretoraID = -1;
  return desc;
}

bool TRoteamentoBasicAsset::GetActualValuePosition(double& dResult, double& dResultRS, TPositionType, std::int64_t,
                                                   const std::string&) {
  // The outputs are zeroed although the answer is false, so a caller that ignores the answer still
  // reads defined values.
  dResult = dResultRS = 0;
  return false;
}

bool TRoteamentoBasicAsset::GetBrokerIsVirtual() const { return false; }

std::string TRoteamentoBasicAsset::GetCurrencyOrigin() { return {}; }

void TRoteamentoBasicAsset::OnAssetInfoChange(TCustomAsset*) {}

// A market event only marks the cached results as outdated. No result is calculated in the
// callback itself, which matters when quotes arrive in quick succession.
void TRoteamentoBasicAsset::OnAssetTinyBookChange(TAssetQuote*) { InvalidatePosition(); }

void TRoteamentoBasicAsset::OnAssetCotationChange(TAssetQuote*, bool) { InvalidatePosition(); }

void TRoteamentoBasicAsset::OnAssetTheoreticalChange(TAssetQuote*) { InvalidatePosition(); }

void TRoteamentoBasicAsset::OnAssetCurrencyConverterChange(TAsset*, TDateTime) {}

// Position intake.

// One custody asset may come in one record per portfolio: the quantities add up, the portfolio is the last one's.
void TRoteamentoBasicAsset::AddPosition(const KrovanAccountPositionRec& Position) {
  // Because quantities add up, taking in the same record twice counts it twice. DateChanged
  // empties the custody for the new day.
  m_Custody.AddCustodyQuantities(Position);
  m_Custody.SetPortfolio(Position.nCodCarteira, Position.strDescCarteira);
}

void TRoteamentoBasicAsset::ClearAccountPosition() {
  // The day's totals are cleared even when no open position is stored, so this must stay ahead of
  // the early return.
  m_DayTotals.Clear();
  if (!m_OpenPosition) return;
  GuardedLog("TRoteamentoBasicAsset.ClearAccountPosition : Error=", [this] {
    if (AppendLogRotOptional.Enabled()) {
      const TAccountDescription desc = GetAccountDesc();
      AppendLogRotOptional("TRoteamentoBasicAsset.ClearAccountPosition : Ticker={} BrokerID={} Conta={} WalletID={}",
                           m_AssetID.ToString(), desc.nCorretoraID, desc.strAccountID, desc.nWalletID);
    }
  });
  // The record is dropped after the log entry and outside the guarded block, so the release does
  // not depend on the description being built.
  m_OpenPosition.reset();
}

// Keeps the shared part only: the last event, and the release of a zero order that was waiting for
// it. The record itself is not stored here, hence the false answer.
bool TRoteamentoBasicAsset::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  m_nLastPositionEventID = PPosition.nLastEventID;
  m_nLastPositionEventDate = PPosition.dtLastEventDate;
  // -1 means that no zero order is awaited. The comparison accepts later events too: with event
  // 500 awaited, a position at 499 keeps the wait, while one at 500 or 503 ends it.
  if (m_ZeroRequest.ZeroOrderEventID() != -1 && PPosition.nLastEventID >= m_ZeroRequest.ZeroOrderEventID()) {
    // Copied first because the request is cleared before the log line is written.
    const std::int64_t awaited = m_ZeroRequest.ZeroOrderEventID();
    m_ZeroRequest.ClearPendingZeroOrder();
    AppendLogRoteamento("TRoteamentoBasicAsset.UpdateOpenPosition  : {} PendingEventID={} PosEventID={}",
                        GetAccountDesc().ToString(), awaited, PPosition.nLastEventID);
  }
  return false;
}

void TRoteamentoBasicAsset::OpenPositionChanged() {
  m_Results.NeedOpenCalculation();
  m_Fracionary.UpdateUseFracionary(TPositionType::ptUndefined);
  m_Fracionary.UpdateUseFracionaryCustody();
}

void TRoteamentoBasicAsset::DailyPositionChanged() {
  m_Results.NeedDailyCalculation();
  // This asks for the daily result at once, so the cache has to be marked outdated first.
  // Otherwise the maximum would be taken from the old figure.
  UpdateMaxTotal();
  m_Fracionary.UpdateUseFracionary(TPositionType::ptUndefined);
  m_Fracionary.UpdateUseFracionaryCustody();
}

// Marks both results and nothing else. The day's maximum and the choice of fractional assets are
// left to the two methods above.
void TRoteamentoBasicAsset::InvalidatePosition() {
  m_Results.NeedDailyCalculation();
  m_Results.NeedOpenCalculation();
}

void TRoteamentoBasicAsset::UpdateMaxTotal() {
  TPositionResult result;
  // An unavailable result counts as 0. The maximum starts the day at 0 and only rises: results of
  // -50, 120 and 80 leave it at 0, 120 and 120.
  const double total =
      m_Results.GetDailyResult(result, nullptr, TPositionType::ptUndefined, TResultMode::rmAuto) ? result.dResultRS : 0;
  if (total > m_dMaxTotal) m_dMaxTotal = total;
}

void TRoteamentoBasicAsset::DateChanged() {
  // A replayed asset keeps the date of its replay, so a change of the server's day leaves all its
  // figures in place.
  if (IsReplayExchange(m_AssetID)) return;
  m_dtRefToday = DateOf(Services().ServerClock(false));
  m_Custody.ClearPosition();
  ClearAccountPosition();
  // The maximum and the last order event belong to one day, so both return to their starting
  // values.
  m_dMaxTotal = 0;
  m_nLastOrderEventID = -1;
  m_DailyLog.SetLogCalcDailySuccess(true);
  m_DayTotals.ClearStatistics();
  AppendLogRotOptional("TRoteamentoBasicAsset.DateChanged : Ticker={} RefDate={}", m_AssetID.ToString(),
                       DateToStr(m_dtRefToday));
}

// Quantities and sides.

std::int64_t TRoteamentoBasicAsset::GetQtdOpenPosition(TPositionType ptPositionType) const {
  try {
    const TPositionType type = ResolvePositionType(ptPositionType);
    std::int64_t nQtd = 0;
    // Custody comes from the back office and needs no server record. The other two types read the
    // stored open position, and without one the quantity stays 0.
    if (type == TPositionType::ptCustody) {
      nQtd = m_Custody.Qtd();
    } else if (m_OpenPosition && type == TPositionType::ptIntraday) {
      nQtd = m_OpenPosition->apIntraday.nQtd;
    } else if (m_OpenPosition && type == TPositionType::ptConsolidated) {
      nQtd = m_OpenPosition->apConsolidated.nQtd;
    }
    // The record's own sign is discarded and the side decides: 300 with a sell side gives -300. An
    // unknown side gives a positive quantity.
    nQtd = SafeAbs(nQtd);
    return GetSideOpenPosition(type) == TOrderSide::bosSell ? -nQtd : nQtd;
  } catch (const std::exception& error) {
    ReportSilentError(this, fmt::format("TRoteamentoBasicAsset.GetQtdOpenPosition : TodayPosition={} Error={}",
                                        m_OpenPosition ? RecordIdentity(m_OpenPosition.get()) : "nil", error.what()));
    // After an error the position reads as flat, and HasOpenPosition then answers false. Only the
    // log tells this apart from a real zero.
    return 0;
  }
}

TOrderSide TRoteamentoBasicAsset::GetSideOpenPosition(TPositionType ptPositionType) const {
  switch (ResolvePositionType(ptPositionType)) {
    case TPositionType::ptCustody:
      // Custody carries no side of its own, so it follows from the sign of the quantity.
      return m_Custody.Qtd() > 0   ? TOrderSide::bosBuy
             : m_Custody.Qtd() < 0 ? TOrderSide::bosSell
                                   : TOrderSide::bosUnknown;
    case TPositionType::ptIntraday: return m_OpenPosition ? m_OpenPosition->apIntraday.Side : TOrderSide::bosUnknown;
    case TPositionType::ptConsolidated:
      return m_OpenPosition ? m_OpenPosition->apConsolidated.Side : TOrderSide::bosUnknown;
    default: return TOrderSide::bosUnknown;
  }
}

bool TRoteamentoBasicAsset::HasOpenPosition(TPositionType ptPositionType) const {
  return GetQtdOpenPosition(ptPositionType) != 0;
}

std::int64_t TRoteamentoBasicAsset::GetQtdAvailablePosition(TPositionType ptPositionType) {
  const std::int64_t nQtd = GetQtdOpenPosition(ptPositionType);
  std::int64_t nAvailable = 0;
  if (Kind().GetIsCriptoFuture() || Kind().GetIsCriptoOptions()) {
    // For crypto futures and options the whole position counts as available, and open orders take
    // nothing from it.
    nAvailable = nQtd;
  } else if (nQtd > 0) {
    // Open orders on the closing side already claim part of the position. Long 500 with 200 in
    // open sells leaves 300, and short -500 with 200 in open buys leaves -300.
    nAvailable = nQtd - ServerPosition().GetQtdOpenOrders(TOrderSide::bosSell);
  } else if (nQtd < 0) {
    nAvailable = nQtd + ServerPosition().GetQtdOpenOrders(TOrderSide::bosBuy);
  }
  // Logs only when the figure differs from the last answer. That memory is shared by all position
  // types, so asking for two types in turn can log on every call.
  if (nAvailable != m_LastQtdAvailable) {
    const AccOpenPositionRec* record = m_OpenPosition.get();
    AppendLogRoteamento(
        "TRoteamentoBasicAsset.GetQtdAvailablePosition : BrokerID={} Conta={} SubConta={} Ticker={} "
        "NewQtdAvailable={} LastQtdAvailable={}",
        record ? std::to_string(record->nCorretora) : std::string(), record ? record->strAccount : std::string(),
        record ? record->strSubAccount : std::string(), m_AssetID.ToString(), nAvailable, m_LastQtdAvailable);
    m_LastQtdAvailable = nAvailable;
  }
  return nAvailable;
}

std::int64_t TRoteamentoBasicAsset::GetQtdDisp() {
  return Kind().GetIsCripto() ? GetQtdAvailablePosition(TPositionType::ptUndefined) : m_Custody.QtdDisp();
}

// Whether today's trades on the other side only close what was carried in custody.
bool TRoteamentoBasicAsset::ClosingSwing() const {
  // Applies only when the configured default is the consolidated position, and never to crypto.
  if (ResolvePositionType(TPositionType::ptUndefined) != TPositionType::ptConsolidated || Kind().GetIsCripto())
    return false;
  const std::int64_t nCustody = GetQtdOpenPosition(TPositionType::ptCustody);
  if (nCustody == 0) return false;
  // The side opposite to the custody is compared by size. With 300 carried long, selling 200 today
  // only closes, while selling 400 would open 100 short and gives false. No trades on that side
  // also gives true.
  const std::int64_t nOtherSide = nCustody > 0 ? m_DayTotals.SellQtdIntraday() : m_DayTotals.BuyQtdIntraday();
  return SafeAbs(nOtherSide) <= SafeAbs(nCustody);
}

bool TRoteamentoBasicAsset::HasGarbagePosition(const TAsset* AssetRef) const {
  if (!Kind().GetIsCripto() || !m_AssetReference || !AssetRef) return false;
  const std::int64_t nQtd = GetQtdOpenPosition(TPositionType::ptUndefined);
  // A crypto remainder smaller than one lot, on either side: with a lot of 10, a position of 3 or
  // -3 qualifies and 10 does not. Assets whose lot is a volume are excluded.
  return nQtd != 0 && std::abs(nQtd) < AssetRef->RotLote() && !AssetRef->IsLoteVol();
}

TDateTime TRoteamentoBasicAsset::GetDateLastTrade() const {
  // Only an international asset that is flat or short has this date. In all other cases 0 stands
  // for none.
  if (m_Asset && m_Asset->IsInternational() && GetQtdOpenPosition(TPositionType::ptUndefined) <= 0) {
    return m_DayTotals.LastTrade();
  }
  return 0;
}

// Other.

std::unique_ptr<RotAssetInfo> TRoteamentoBasicAsset::GetRotAssetInfo() const {
  auto info = std::make_unique<RotAssetInfo>();
  info->AssetID = m_AssetID;
  info->nHedgeID = m_nHedgeID;
  // If the broker is not found, its name and flags keep the record's defaults, so the caller still
  // gets the asset and hedge id.
  if (const IAccountBroker* broker = Services().FindBroker(GetAccountDesc().nCorretoraID)) {
    info->strCorretoraName = broker->Nome();
    info->bBrokerIsSimulator = broker->IsSimulator();
    info->bBrokerIsMocked = broker->IsMocked();
  }
  return info;
}

// The reference asset is chosen again on the next request.
void TRoteamentoBasicAsset::ReleaseAssetReference() {
  // Unsubscribe before the pointer is cleared, as the quote can no longer be reached afterwards.
  if (m_AssetReference) m_AssetReference->Quote().RemoveCotationSubscriber(&m_Listener);
  m_AssetReference = nullptr;
}

void TRoteamentoBasicAsset::UpdateCancelOrders(TRoteamentoOrder& OrderObj) {
  m_ZeroRequest.UpdateCancelOrders(OrderObj);
}

// Prices.

double TRoteamentoBasicAsset::GetClose() {
  // The reference asset prices the position when there is one. The call goes through the virtual
  // form, so a descendant's pricing applies here too.
  TAsset* source = m_AssetReference ? m_AssetReference : m_Asset;
  return source ? GetClose(source, true, {}) : 0;
}

double TRoteamentoBasicAsset::GetClose(TAsset* AssetAux, bool, const std::string&) {
  if (!AssetAux) return 0;
  TAssetQuote& quote = AssetAux->Quote();
  double dPrice = 0;
  const std::uint8_t bolsa = m_AssetID.nBolsa;
  // Where prices vary in decimals, a closed session is valued at the best bid.
  if ((bolsa == 'N' || bolsa == 'Y' || bolsa == 't') && !IsAssetInSession(DataLoader(), m_AssetID))
    dPrice = quote.BuyOfferPrice();
  // Reached with 0 when the session is open, the exchange is another one or there is no bid. The
  // close comes next, then a positive adjustment price, then the last close: with close 0 and
  // adjustment 10.5 the price is 10.5.
  if (dPrice == 0) {
    if (const double dClose = quote.GetClose(); dClose != 0) {
      dPrice = dClose;
    } else if (quote.Ajuste() > 0) {
      dPrice = quote.Ajuste();
    } else {
      dPrice = quote.LastClose();
    }
  }
  // The spot pair is quoted the other way round when its currency is the held asset's base, so the
  // price is inverted: 4 becomes 0.25. A missing price gives 1, which avoids dividing by zero.
  if (AssetAux->IsCriptoSpot() && AssetAux->BaseAsset() != AssetAux->CurrencyAsset() && m_Asset &&
      AssetAux->CurrencyAsset() == m_Asset->BaseAsset()) {
    return dPrice == 0 ? 1 : 1 / dPrice;
  }
  return dPrice;
}

// Unlike GetClose, this does not fall back to the asset itself: without a reference the answer is
// 0.
double TRoteamentoBasicAsset::GetLastClose() { return m_AssetReference ? m_AssetReference->Quote().LastClose() : 0; }

// The orders' reports.

void TRoteamentoBasicAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency, bool) {
  // An order closed on another day does not move the event mark. An order without a close date
  // passes.
  if (OrderObj.CloseDate() > 0 && !SameDate(OrderObj.CloseDate(), GetServerDateTime())) return;
  // The larger id wins, so a report that arrives late cannot move the mark back.
  m_nLastOrderEventID = std::max(m_nLastOrderEventID, OrderObj.LastEventID());
}

bool TRoteamentoBasicAsset::DeleteOrder(TRoteamentoOrder& OrderObj, bool bRemoveZeroOrder) {
  // The answer tells only whether trades were removed. Clearing the pending zero order below does
  // not change it.
  const bool bRemoved = m_Trades.RemoveOrderTrades(OrderObj);
  if (bRemoveZeroOrder && IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(),
                                        m_ZeroRequest.ZeroOrderVelmarID(), OrderObj.VelmarID())) {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  return bRemoved;
}

void TRoteamentoBasicAsset::TakeTradeDay(TDateTime dtDay) {
  // The trading date moves only forward, so a late trade of an earlier day leaves it alone.
  if (dtDay > m_dtRefToday) m_dtRefToday = dtDay;
}

}  // namespace velmar
