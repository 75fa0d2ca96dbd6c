/*
 * Takes server records and order events into the position and passes on what changed. Open and
 * daily records go first to the base class, then are compared with what is stored; only a
 * difference rewrites the state, recalculates or notifies, while the log line is written either
 * way. Order updates feed trades and brokerage, then end in the cancel check that may release a
 * waiting zero or reverse request. A missing server brokerage in either record turns on the
 * computing that order updates then rely on. DateChanged and ClearOrders reset this state.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/structured_log.h"
#include "logging/usage_statistics.h"
#include "model/market/exchange_manager.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_account_asset.h"

namespace velmar {
namespace {

// One side of an open position as its routing line shows it, kept by value until the log writer builds the line.
struct TLoggedSide {
  using TLogByValue = void;

  // Only the pointer is copied, and the text is read when the line is built, so a pointer into a
  // temporary string would dangle by then.
  const char* szName;  // a literal
  TOrderSide Side;
  std::int64_t nQtd;
  double dAvgPrice;
  int nDigits;
};

}  // namespace
}  // namespace velmar

template <>
struct fmt::formatter<velmar::TLoggedSide> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLoggedSide& side, fmt::format_context& context) const {
    // Each side brings its own line break, so the caller's format string puts the three sides
    // together with no separator. The inner braces take the precision from nDigits: 12.5 with 4
    // digits prints as 12.5000.
    return fmt::format_to(context.out(), "\r\n  {}: Side={} Qtd={} Price={:.{}f}", side.szName,
                          velmar::ToString(side.Side), side.nQtd, side.dAvgPrice, side.nDigits);
  }
};

namespace velmar {
namespace {

// Awaited cancels are listed in the log only up to this many.
constexpr std::size_t c_nMaxLoggedCancels = 14;

// Decides whether a record is stored or ends the position. Yesterday's side is not consulted, and
// a record flat on both sides still has content if, say, nSellOpenQtd is 100 or it is collateral.
bool HasContent(const AccountOpenPositionRec& record) {
  const auto open = [](const TAccPosRec& side) { return IsOneOf(side.Side, TOrderSide::bosBuy, TOrderSide::bosSell); };
  return open(record.apIntraday) || open(record.apConsolidated) || record.nSellOpenQtd != 0 ||
         record.nBuyOpenQtd != 0 || record.nBorrowQtd != 0 || record.bIsCollateral;
}

std::string PendingCancelText(const std::vector<std::string>* ids) {
  if (!ids || ids->empty()) return "[]";
  // Fourteen ids are still listed in full; a fifteenth replaces the whole list with the short
  // text.
  if (ids->size() > c_nMaxLoggedCancels) return "[too many]";
  return "[" + Join(*ids, ",") + "]";
}

// Prices in the logs: at least four decimals, twice as many for a crypto asset.
int LogPriceDigits(const TAsset* asset) {
  // An asset with 2 decimals gives 4; a crypto asset with 8 gives 8 here and 16 after doubling.
  // Without an asset the result is 4.
  const int digits = std::max(4, asset ? asset->FloatDigits() : 0);
  return asset && asset->IsCripto() ? digits * 2 : digits;
}

}  // namespace

// Returns true only when the stored position was created, replaced or dropped, so a repeated
// identical record gives false.
bool TRoteamentoAccountAsset::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  TRoteamentoBasicAsset::UpdateOpenPosition(PPosition);
  const Currency serverBrokerage = TAssetServerBrokerage::ServerBrokerage(PPosition.dOpenServerBrokerage);
  bool bChanged = false;
  if (HasContent(PPosition)) {
    // The server brokerage is kept outside m_OpenPosition, so it needs its own comparison; a
    // record that differs only there still counts as a change.
    const bool bSame = m_OpenPosition && SameOpenPosition(*m_OpenPosition, PPosition) &&
                       m_ServerBrokerage.OpenServerBrokerage() == serverBrokerage;
    if (!bSame) {
      if (!m_OpenPosition) m_OpenPosition = std::make_unique<AccOpenPositionRec>();
      AccOpenPositionRec& stored = *m_OpenPosition;
      // The flag is sticky: once true, later records leave it alone. The comparison has to come
      // before TakeOpenPosition brings the new record into stored. For a position just created,
      // the old quantity is that of a fresh AccOpenPositionRec.
      if (!m_bChangedPositionQtdOpen) m_bChangedPositionQtdOpen = stored.apIntraday.nQtd != PPosition.apIntraday.nQtd;
      stored.strAccount = m_strAccount;
      stored.strName = Titular();
      stored.nCorretora = m_Corretora ? m_nCorretoraID : -1;
      stored.ftFeed = m_Corretora ? m_ftFeedID : TFeedType::ftUnknown;
      TakeOpenPosition(stored, PPosition);
      // A coin priced in itself is worth one of itself.
      if (m_Asset && m_Asset->IsCriptoSpot() && m_Asset->BaseAsset() == m_Asset->CurrencyAsset())
        stored.apConsolidated.dAvgPrice = 1.0;
      m_ServerBrokerage.SetOpenServerBrokerage(serverBrokerage);
      // This switch goes one way: a later record that does carry a server brokerage does not turn
      // computing off here. The test on ComputeBrokerage keeps the log to one line per switch.
      if (serverBrokerage == TAssetServerBrokerage::c_curNoServerBrokerage && !m_Trades.ComputeBrokerage()) {
        m_Trades.SetComputeBrokerage(true);
        AppendLogError("TRoteamentoAccountAsset.UpdateOpenPosition m_bComputeBrokerage = True");
      }
      m_Conversions.ClearAvgConversions();
      bChanged = true;
    }
  } else if (m_OpenPosition) {
    // A record without content ends the stored position. When none is stored, neither branch runs
    // and bChanged stays false.
    GuardedLog("TRoteamentoAccountAsset.UpdateOpenPosition : Error=", [&] { m_OpenPosition.reset(); });
    m_OpenPosition.reset();
    m_ServerBrokerage.ZeroOpenServerBrokerage();
    bChanged = true;
  }

  if (bChanged) {
    // Runs for replaced and dropped positions alike, once the position and its open server
    // brokerage are both settled, so the steps below never see one without the other.
    m_ServerBrokerage.UpdateServerBrokerage();
    OpenPositionChanged();
    if (GetIsCollateral()) {
      std::string source;
      TryGetAssetReference(source, nullptr, 0, true);
    }
  }
  LogOpenPosition(PPosition, bChanged);
  // The flag belongs to the routing manager, not to this asset, so the first crypto position that
  // qualifies uses it up for the others too. Dates are compared by day: a zero average price dated
  // yesterday is reported, one dated today is not.
  if (GetIsCripto() && m_Roteamento && m_Roteamento->PositionIntake().CanSendOpenStatistic() &&
      PPosition.apConsolidated.dAvgPrice == 0 && DateOf(PPosition.dtPositionDate) < DateOf(GetServerDateTime())) {
    m_Roteamento->PositionIntake().ClearCanSendOpenStatistic();
    SendStatistic(TVelmarStatisticType::stOpenPositionZeroPrice, m_AssetID.ToString(), std::to_string(m_nCorretoraID),
                  PPosition.strAccountID);
  }
  return bChanged;
}

void TRoteamentoAccountAsset::LogOpenPosition(const AccountOpenPositionRec& PPosition, bool bChanged) const {
  LogStructured(
      "TRoteamentoAccountAsset.UpdateOpenPosition: BrokerID=%d AccountID=%s SubAccountID=%s AssetID=%s HedgeID=%d "
      "Intraday=%s HasChanged=%d BuyOpenQtd=%d SellOpenQtd=%d BorrowQt=%d",
      {PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, PPosition.AssetID.ToString(),
       PPosition.nHedgeID, PPosition.apIntraday.ToString(), +bChanged, PPosition.nBuyOpenQtd, PPosition.nSellOpenQtd,
       PPosition.nBorrowQtd});
  // The structured entry above is written regardless of this switch; only the detailed text, with
  // its prices and sides, is optional.
  if (!g_bOptionalRoutingLog) return;
  const int digits = LogPriceDigits(m_Asset);
  const auto side = [&](const char* name, const TAccPosRec& position) {
    return TLoggedSide{name, position.Side, position.nQtd, position.dAvgPrice, digits};
  };
  AppendLogRotOptional(
      "TRoteamentoAccountAsset.UpdateOpenPosition : BrokerID={} Account={} SubAccount={} Ticker={} HedgeID={}{}{}{}"
      "\r\n  PriceStatus={} QtdStatus={} BuyOpenQtd={} SellOpenQtd={} BorrowQtd={} PositionDate={}"
      "\r\n  HasChanged={} HasGarbage={} Lote={} Exist={} LastEventID={}",
      PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, PPosition.AssetID.ToString(),
      PPosition.nHedgeID, side("Consolidated", PPosition.apConsolidated), side("Intraday", PPosition.apIntraday),
      side("Yesterday", PPosition.apYeasterdayCons), velmar::ToString(PPosition.tpPriceStatus),
      velmar::ToString(PPosition.sqsQtdStatus), PPosition.nBuyOpenQtd, PPosition.nSellOpenQtd, PPosition.nBorrowQtd,
      DateTimeToStr(PPosition.dtPositionDate), BoolToStr(bChanged), BoolToStr(HasGarbagePosition(m_AssetReference)),
      m_Asset ? std::to_string(m_Asset->Lote()) : std::string("Asset is Nil"), BoolToStr(m_OpenPosition != nullptr),
      PPosition.nLastEventID);
}

// Returns true only when the day's totals, their average prices or the server's brokerage differ
// from those held. The average prices are compared exactly, so the smallest difference counts as a
// change.
bool TRoteamentoAccountAsset::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  TRoteamentoBasicAsset::UpdateDailyPosition(PPosition);
  const Currency serverBrokerage = TAssetServerBrokerage::ServerBrokerage(PPosition.curTodayServerBrokerage);
  const bool bSame = m_DayTotals.SameDayTotals(PPosition) &&
                     m_ServerBrokerage.TodayServerBrokerage() == serverBrokerage &&
                     m_DayTotals.AvgBuyPriceTotalVosk() == PPosition.dAvgTotalBuyPrice &&
                     m_DayTotals.AvgSellPriceTotalVosk() == PPosition.dAvgTotalSellPrice;
  if (!bSame) {
    m_DayTotals.TakeDayTotals(PPosition);
    // Stored even when it is the no-brokerage value, so that the next identical record compares as
    // equal.
    m_ServerBrokerage.SetTodayServerBrokerage(serverBrokerage);
    m_DayTotals.SetAvgBuyPriceTotalVosk(PPosition.dAvgTotalBuyPrice);
    m_DayTotals.SetAvgSellPriceTotalVosk(PPosition.dAvgTotalSellPrice);
    if (serverBrokerage != TAssetServerBrokerage::c_curNoServerBrokerage) {
      // A sub-account computes nothing itself: the server's figure is its brokerage.
      if (m_SubAccount) m_Trades.SetTodayBrokerage(serverBrokerage.ToDouble());
    } else if (!m_Trades.ComputeBrokerage()) {
      // From here on UpdateOrder adds brokerage from the orders' traded quantities, which it skips
      // while this is false.
      m_Trades.SetComputeBrokerage(true);
      AppendLogError("TRoteamentoAccountAsset.UpdateDailyPosition m_bComputeBrokerage = True");
    }
    DailyPositionChanged();
  }
  if (g_bOptionalRoutingLog) {
    const int digits = LogPriceDigits(m_Asset);
    AppendLogRotOptional(
        "TRoteamentoAccountAsset.UpdateDailyPosition : BrokerID={} Account={} SubAccount={} Ticker={} HedgeID={} "
        "HasChanged={}\r\n  Intraday: BuyQtd={} SellQtd={} BuyPrice={:.{}f} SellPrice={:.{}f}"
        "\r\n  Consolidated: BuyQtd={} SellQtd={} BuyPrice={:.{}f} SellPrice={:.{}f}"
        "\r\n  AvgPriceTotalBuy={:.{}f} AvgPriceTotalSell={:.{}f} PriceStatus={} QtdStatus={} LastTrade={} "
        "TodayBrokerage={} ComputeBrokerage={} dtLastTrade={}",
        PPosition.nBrokerID, PPosition.strAccountID, PPosition.strSubAccountID, PPosition.AssetID.ToString(),
        PPosition.nHedgeID, BoolToStr(!bSame), PPosition.nIntradayBuyQtd, PPosition.nIntradaySellQtd,
        PPosition.dIntradayBuyAvgPrice, digits, PPosition.dIntradaySellAvgPrice, digits, PPosition.nConsolBuyQtd,
        PPosition.nConsolSellQtd, PPosition.dConsolBuyAvgPrice, digits, PPosition.dConsolSellAvgPrice, digits,
        PPosition.dAvgTotalBuyPrice, digits, PPosition.dAvgTotalSellPrice, digits,
        velmar::ToString(PPosition.tpPriceStatus), velmar::ToString(PPosition.sqsQtdStatus),
        DateTimeToStr(m_DayTotals.LastTrade()), CurrToStr(m_ServerBrokerage.TodayServerBrokerage()),
        BoolToStr(m_Trades.ComputeBrokerage()), DateTimeToStr(PPosition.dtLastTrade));
  }
  // Held back until after the intake line, so that the log shows the record before the result it
  // led to.
  if (!bSame) {
    LogDailyResult();
    UpdateFinancialResult();
  }
  return !bSame;
}

void TRoteamentoAccountAsset::AddPosition(const KrovanAccountPositionRec& Position) {
  TRoteamentoBasicAsset::AddPosition(Position);
  // Comes after the base has added the position, so that the open brokerage is worked out with it
  // included.
  m_ServerBrokerage.RecalcOpenBrokerage();
}

void TRoteamentoAccountAsset::UpdateOrder(TRoteamentoOrder& OrderObj, Currency curOldBrokerage, bool /*bUpdateFull*/) {
  const auto* executions = OrderObj.Executions().ExecutionList();
  // An order without executions skips the trades and brokerage, yet still goes through the
  // zero-order and cancel checks below.
  if (executions && !executions->empty()) {
    // An order dated after the reference day starts its day before its trades are taken in; the
    // other way round, they would be handled under the earlier day.
    if (DateOf(OrderObj.Date()) > m_dtRefToday) m_OrderLists.StartOrderDay(OrderObj);
    m_Trades.UpdateOrderTrades(OrderObj);
    // Brokerage moves only with the traded quantity: going from 300 to 500 updates it, while a
    // repeated event with 500 and 500 does not, so nothing is charged twice.
    if (m_Trades.ComputeBrokerage() && OrderObj.TradedQtd() != OrderObj.PrevTradedQtd()) {
      m_Trades.UpdateOrderBrokerage(OrderObj, OrderObj.TradedQtd(), OrderObj.PrevTradedQtd());
      m_ServerBrokerage.RecalcServerBrokerage();
      m_ServerBrokerage.AddOrderBrokerageChange(OrderObj, curOldBrokerage);
    }
  }
  // The zero order stays pending through its partial fills and is released only when its own
  // update carries a close date.
  if (IsSameOrderID(m_ZeroRequest.ZeroOrderClOrdID(), OrderObj.ClOrdID(), m_ZeroRequest.ZeroOrderVelmarID(),
                    OrderObj.VelmarID()) &&
      OrderObj.CloseDate() > 0) {
    m_ZeroRequest.ClearPendingZeroOrder();
  }
  // Must stay last: it can send the waiting request, and by now this order's trades and any
  // finished zero order are accounted for.
  UpdateCancelOrders(OrderObj);
}

void TRoteamentoAccountAsset::UpdateCancelOrders(TRoteamentoOrder& OrderObj) {
  TRoteamentoBasicAsset::UpdateCancelOrders(OrderObj);
  // With no request waiting there is nothing to release, and most of the method, logging included,
  // is skipped.
  if (m_ZeroRequest.PendingType() == TPendingOrderType::potUnknown) return;
  // Asked without an asset and used only in the log line; the decision below asks again for this
  // asset.
  const bool bPending = m_Account && m_Account->HasPendingCancelOrders();
  AppendLogRoteamento(
      "TRoteamentoAccountAsset.UpdateCancelOrders : {} AssetID={} PendingOrdersCancelCount={} Orders={} Pending={}",
      GetAccountDesc().ToString(), m_AssetID.ToString(),
      m_ZeroRequest.PendingCancelResponse() ? m_ZeroRequest.PendingCancelResponse()->size() : 0,
      PendingCancelText(m_ZeroRequest.PendingCancelResponse()), BoolToStr(bPending));
  // Two conditions must hold: no list of awaited cancels exists, and the account reports no
  // pending cancel for this asset. A list that exists but is empty still holds the request back.
  if (!m_ZeroRequest.PendingCancelResponse() && !(m_Account && m_Account->HasPendingCancelOrders(m_AssetID, 0))) {
    SendPendingRequest();
  }
}

void TRoteamentoAccountAsset::DateChanged() {
  const TExchangeManager* exchanges = g_ExchangeManager;
  // A replayed asset keeps its trades and totals when the date changes. Without an exchange
  // manager the asset is treated as not replayed.
  if (exchanges && exchanges->IsReplay(m_AssetID)) return;
  m_Trades.TodayTrades().clear();
  // Without a routing manager the old reference day stays, although the rest of the reset still
  // runs.
  if (m_Roteamento) m_dtRefToday = DateOf(m_Roteamento->Clock().ServerClock(false));
  m_Trades.ClearOpenOperations();
  m_Custody.ClearPosition();
  ClearAccountPosition();
  m_dMaxTotal = 0;
  m_nLastOrderEventID = -1;
  m_DayTotals.ClearStatistics();
  // Both figures for today go to zero, the server's and the computed one; otherwise yesterday's
  // brokerage would count in the new day.
  m_ServerBrokerage.ZeroTodayServerBrokerage();
  m_Trades.SetTodayBrokerage(0);
  m_Results.NeedDailyCalculation();
  // Needs the trades, open operations and statistics cleared above, or it would rebuild the
  // figures from the old day.
  m_DayTotals.RecalcStatistics();
  AppendLogRotOptional("TRoteamentoAccountAsset.DateChanged : BrokerID={} Conta={} Ticker={} RefDate={}",
                       m_nCorretoraID, m_strAccount, m_AssetID.ToString(), DateToStr(m_dtRefToday));
}

// Narrower than DateChanged: custody, the account position, the day's maximum and the reference
// day are not reset here. bClearTrades is passed on to the order lists.
void TRoteamentoAccountAsset::ClearOrders(bool bClearTrades) {
  m_nLastOrderEventID = -1;
  m_OrderLists.ClearOrdersData(bClearTrades, true);
  m_Trades.ClearOpenOperations();
  m_DayTotals.RecalcStatistics();
  // The waiting request goes with the orders, so that a late cancel answer does not send it.
  m_ZeroRequest.ClearCancelThenZero();
}

}  // namespace velmar
