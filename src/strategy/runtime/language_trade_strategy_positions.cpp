// Positions, average prices and results of a trading program, the running figures of each day, the signals and values
// reported to the host, and the operations that wipe or roll back the trade lists.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "indicators/framework/custom_price_sgdb.h"
#include "model/calendar/time_zone_manager.h"
#include "platform/numbers.h"
#include "routing/settings/rot_config_manager.h"
#include "strategy/runtime/language_trade_strategy.h"
#include "strategy/runtime/language_trade_strategy_items.h"

namespace velmar {

using tradeitems::c_nClose;
using tradeitems::c_nHigh;
using tradeitems::c_nLow;
using tradeitems::c_nOpen;
using tradeitems::DayOf;
using tradeitems::MaxOf;
using tradeitems::MinOf;

namespace {

// Sells count negative, so adding these values over a list gives its net position.
double SignedQty(const TradeStgRec& trade) {
  return trade.Side == TradeSide::Buy ? static_cast<double>(trade.nQtd) : -static_cast<double>(trade.nQtd);
}

// Appends the item, or adds its quantity to the one before when price and kind are the same.
void AppendSignal(std::vector<std::unique_ptr<SignalStgRec>>& list, std::size_t nStepStart, SignalStgRec item) {
  // The merge looks at the last item alone and stops at nStepStart, so items the caller had
  // before, or those of an earlier step, stay untouched. Quantities 2 and 3 at price 10, then 1 at
  // 11, become 5 at 10 and 1 at 11; prices 10, 11, 10 stay three items. A merged item keeps the
  // order type and pending flag of the first.
  if (list.size() > nStepStart) {
    SignalStgRec& last = *list.back();
    if (last.dPrice == item.dPrice && last.nKind == item.nKind) {
      last.nQtd += item.nQtd;
      return;
    }
  }
  list.push_back(std::make_unique<SignalStgRec>(item));
}

}  // namespace

// Sums the open trades up to the execution quote of m_nCurrentBar, buys positive and sells
// negative, and stores the sum in m_nCurrentPosition. The position queries below all go through
// here, so even a plain question such as IsBought rewrites that field.
std::int64_t TLanguageTradeStrategy::RecalculatePosition() {
  // With no open trades the execution quote is not asked for; the loop then has nothing to compare
  // with it.
  const TQuoteIdentifier Q = m_lstOpenTrades.empty() ? TQuoteIdentifier{} : ExecutionQuoteID(m_nCurrentBar);
  std::int64_t position = 0;
  for (const auto& trade : m_lstOpenTrades) {
    // A trade that starts after the execution quote is not yet part of the position.
    if (trade->qidStart > Q) continue;
    position += trade->Side == TradeSide::Buy ? trade->nQtd : -trade->nQtd;
  }
  m_nCurrentPosition = position;
  return position;
}

// This and the queries that follow ignore their arguments: the answer is for m_nCurrentBar,
// whatever bar the caller names.
std::int64_t TLanguageTradeStrategy::PositionQty(const TQuoteIdentifier&, std::int32_t) {
  return RecalculatePosition();
}
std::int64_t TLanguageTradeStrategy::BuyPositionQty(const TQuoteIdentifier&, std::int32_t) {
  return std::max<std::int64_t>(RecalculatePosition(), 0);
}
std::int64_t TLanguageTradeStrategy::SellPositionQty(const TQuoteIdentifier&, std::int32_t) {
  // The sell quantity comes back positive: a position of -3 gives 3 here and 0 from
  // BuyPositionQty.
  return std::max<std::int64_t>(-RecalculatePosition(), 0);
}
bool TLanguageTradeStrategy::IsBought(const TQuoteIdentifier&, std::int32_t) { return RecalculatePosition() > 0; }
bool TLanguageTradeStrategy::IsSold(const TQuoteIdentifier&, std::int32_t) { return RecalculatePosition() < 0; }
bool TLanguageTradeStrategy::HasPosition(const TQuoteIdentifier&, std::int32_t) { return RecalculatePosition() != 0; }

namespace {
// A lot below 1 counts as 1, as it does for the orders.
std::int64_t InLots(std::int64_t nQtd, std::int64_t nLot) { return nQtd / std::max<std::int64_t>(nLot, 1); }
}  // namespace

std::int64_t TLanguageTradeStrategy::PositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  // Without a price series the lot is 1 and the result equals the quantity.
  return InLots(PositionQty(qidPos, nBarPos), m_pdbData ? m_pdbData->GetRotLote() : 1);
}
std::int64_t TLanguageTradeStrategy::BuyPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  return InLots(BuyPositionQty(qidPos, nBarPos), m_pdbData ? m_pdbData->GetRotLote() : 1);
}
std::int64_t TLanguageTradeStrategy::SellPositionLote(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  return InLots(SellPositionQty(qidPos, nBarPos), m_pdbData ? m_pdbData->GetRotLote() : 1);
}

// Averages the entry prices of one side, weighted by quantity, over the open trades and over the
// closed trades that belong to the same position. Gives 0 when flat or when no quantity is found.
double TLanguageTradeStrategy::AveragePrice(TradeSide side, std::int32_t nBarPos) {
  if (RecalculatePosition() == 0) return 0;
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  double N = 0;
  double V = 0;
  TQuoteIdentifier F = TQuoteIdentifier::Invalid();
  bool bFirst = true;
  for (auto it = m_lstOpenTrades.rbegin(); it != m_lstOpenTrades.rend(); ++it) {
    const TradeStgRec& trade = **it;
    // F becomes the earliest start among the open trades, including those the next test skips. It
    // marks where the present position began and bounds the walk over the closed trades. bFirst
    // makes the first trade set it, so the invalid starting value is never compared.
    if (bFirst || trade.qidStart < F) F = trade.qidStart;
    bFirst = false;
    if (trade.Side != side || trade.qidStart > Q) continue;
    N += static_cast<double>(trade.nQtd);
    V += static_cast<double>(trade.nQtd) * trade.dStartPrice;
  }
  // Partial exits of the position: with the routing setting they move the average by their result.
  const TRotConfigManager* settings = m_Settings;
  const bool bUpdateAvg = settings && settings->Results().UpdateAvgPositionPrice();
  for (auto it = m_lstClosedTrades.rbegin(); it != m_lstClosedTrades.rend(); ++it) {
    const TradeStgRec& trade = **it;
    // Walking from the newest closed trade back, the first one of the other side, or one that
    // ended before F, belongs to an earlier position and ends the search.
    if (trade.Side != side || trade.qidEnd < F) break;
    N += static_cast<double>(trade.nQtd);
    V += static_cast<double>(trade.nQtd) * trade.dStartPrice;
    // Taking the quantity out again leaves N as it was, while V changes by quantity times entry
    // minus exit. With 1 open at 100 and 1 closed from 100 to 110, V is 100 + 100 - 110 = 90 and
    // the average 90; without the setting it is 200 / 2 = 100.
    if (bUpdateAvg) {
      N -= static_cast<double>(trade.nQtd);
      V -= static_cast<double>(trade.nQtd) * trade.dEndPrice;
    }
  }
  return N != 0 ? V / N : 0;
}

double TLanguageTradeStrategy::BuyPrice(const TQuoteIdentifier&, std::int32_t nBarPos) {
  return AveragePrice(TradeSide::Buy, nBarPos);
}
double TLanguageTradeStrategy::SellPrice(const TQuoteIdentifier&, std::int32_t nBarPos) {
  return AveragePrice(TradeSide::Sell, nBarPos);
}
// The sign of the position picks the side to average; a flat position has price 0.
double TLanguageTradeStrategy::Price(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  const std::int64_t position = RecalculatePosition();
  if (position > 0) return BuyPrice(qidPos, nBarPos);
  if (position < 0) return SellPrice(qidPos, nBarPos);
  return 0;
}

// Turns a quantity into the value of a one-point price move. The sign of q is kept, and the result
// methods rely on that to handle short positions without a separate case. With no series q comes
// back unchanged.
double TLanguageTradeStrategy::PointValue(double q) {
  if (TCustomPriceSGDB* serie = MachinePriceSerie()) return q * serie->ContractMult() * serie->GetRotIncrement();
  return q;
}

// Close of the last daily bar before the day of qid, or 0 when there is none. It moves the read
// position of the shared daily series, so a caller can't count on where that series stands
// afterwards.
double TLanguageTradeStrategy::PreviousDailyClose(const TQuoteIdentifier& qid) {
  if (!m_pdbDataDaily || m_pdbDataDaily->Count() == 0) return 0;
  m_pdbDataDaily->GoToQuoteID(qid);
  // The search may land on the bar of the same day, whose close must not be used as the previous
  // one; then it steps back one bar.
  if (DateOf(m_pdbDataDaily->GetDate()) >= DayOf(qid) && !m_pdbDataDaily->Prior()) return 0;
  return m_pdbDataDaily->Close();
}

// The price from which the open result of the day is measured: the previous daily close when the
// position was carried over from an earlier day, otherwise the average entry price. The last open
// trade in the list that has started by the execution quote decides for the whole position.
double TLanguageTradeStrategy::ReferencePrice(const TQuoteIdentifier&, std::int32_t nBarPos) {
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  for (auto it = m_lstOpenTrades.rbegin(); it != m_lstOpenTrades.rend(); ++it) {
    if ((*it)->qidStart > Q) continue;
    if (DayOf((*it)->qidStart) < DayOf(Q)) return PreviousDailyClose(Q);
    break;
  }
  return Price(Q, nBarPos);
}

// Unlike ReferencePrice, this chooses the price trade by trade: the entry price for trades of the
// day, the previous daily close for carried ones. With 2 carried at a close of 50 and 1 entered
// today at 53 it gives (100 + 53) / 3 = 51.
double TLanguageTradeStrategy::AvgOpenPrice(std::int32_t nBarPos) {
  const TQuoteIdentifier Q = ExecutionQuoteID(nBarPos);
  double N = 0;
  double V = 0;
  for (const auto& trade : m_lstOpenTrades) {
    if (trade->qidStart > Q) continue;
    const double price = DayOf(trade->qidStart) == DayOf(Q) ? trade->dStartPrice : PreviousDailyClose(Q);
    N += static_cast<double>(trade->nQtd);
    V += static_cast<double>(trade->nQtd) * price;
  }
  return N != 0 ? V / N : 0;
}

// Full result from entry to exit, whatever days lie between; the part that belongs to the closing
// day is worked out in UpdateDayReport.
double TLanguageTradeStrategy::TradeResult(const TradeStgRec& trade) {
  const double q = PointValue(static_cast<double>(trade.nQtd));
  return trade.Side == TradeSide::Buy ? q * (trade.dEndPrice - trade.dStartPrice)
                                      : q * (trade.dStartPrice - trade.dEndPrice);
}

// TakeClosedResult undoes this addition, so a change to what is added here needs its counterpart
// there.
void TLanguageTradeStrategy::AddClosedResult(const TradeStgRec& trade) {
  const double result = TradeResult(trade);
  TInfoClosedTradesToExecution& totals = *m_pInfoClosedTrades;
  totals.dHistoryClosedTradesResult += result;
  ++totals.nCountHistoryClosedTrades;
  totals.dDailyClosedTradesResult += result;
  ++totals.nCountDailyClosedTrades;
}

// A trade taken back leaves the totals, and the day's when it closed on the day of the last completed bar.
void TLanguageTradeStrategy::TakeClosedResult(const TradeStgRec& trade) {
  // Needs the exit price and qidEnd still in place, so ClearTradesFrom calls this before it clears
  // them.
  const double result = TradeResult(trade);
  TInfoClosedTradesToExecution& totals = *m_pInfoClosedTrades;
  totals.dHistoryClosedTradesResult -= result;
  --totals.nCountHistoryClosedTrades;
  if (DayOf(trade.qidEnd) == DayOf(m_qidLastOnNewData)) {
    totals.dDailyClosedTradesResult -= result;
    --totals.nCountDailyClosedTrades;
  }
}

// Writes into the trade the running figures of its closing day: the result so far and the highest
// and lowest points that result reached. Each report builds on the one before, so the newest
// closed trade holds the figures of the whole day.
void TLanguageTradeStrategy::UpdateDayReport(TradeStgRec& trade) {
  // A trade carried from an earlier day adds just its move since the previous daily close; the
  // earlier part belongs to the days before.
  const double R = DayOf(trade.qidEnd) == DayOf(trade.qidStart) ? trade.dStartPrice : PreviousDailyClose(trade.qidEnd);
  const double q = PointValue(static_cast<double>(trade.nQtd));
  const double r = trade.Side == TradeSide::Buy ? q * (trade.dEndPrice - R) : q * (R - trade.dEndPrice);
  DebugReportPerf& report = trade.drpReport;
  // The last element has to be the previous trade, so this must run before the trade itself enters
  // the closed list.
  const TradeStgRec* before = m_lstClosedTrades.empty() ? nullptr : m_lstClosedTrades.back().get();
  // On the same day the figures go on: results of 50 and then -80 give a running 50 and then -30,
  // with a highest of 50 and a lowest of -30.
  if (before && DayOf(before->qidEnd) == DayOf(trade.qidEnd)) {
    report.dResult = r + before->drpReport.dResult;
    report.dMaxGain = MaxOf(before->drpReport.dMaxGain, report.dResult);
    report.dMaxLoss = MinOf(before->drpReport.dMaxLoss, report.dResult);
  } else {
    report.dResult = r;
    // The first trade of a day starts from 0, so a loss leaves the highest point at 0 and a gain
    // leaves the lowest at 0.
    report.dMaxGain = r > 0 ? r : 0;
    report.dMaxLoss = r < 0 ? r : 0;
  }
}

// The closing steps that every closed trade takes: its day report, the closed list, the totals and the event.
void TLanguageTradeStrategy::CloseTrade(std::unique_ptr<TradeStgRec> trade, std::int32_t nBarPos) {
  // The report comes first because it reads the last closed trade as the predecessor of this one.
  UpdateDayReport(*trade);
  AddClosedResult(*trade);
  m_lstClosedTrades.push_back(std::move(trade));
  // The trade has been moved into the list, so the event gets it from there; by then totals and
  // list already include it.
  if (m_OnNewTrade) m_OnNewTrade(*this, *m_lstClosedTrades.back(), false, nBarPos);
}

// The pointer belongs to the closed list and holds until that trade is removed. Its report covers
// all closed trades of the day, so callers need no loop.
const TradeStgRec* TLanguageTradeStrategy::NewestClosedOnDayOf(const TQuoteIdentifier& qid) const {
  if (m_lstClosedTrades.empty()) return nullptr;
  const TradeStgRec* newest = m_lstClosedTrades.back().get();
  return DayOf(newest->qidEnd) == DayOf(qid) ? newest : nullptr;
}

// Shared calculation behind both open results; the member pointer supplies the entry price.
// Returns false with a result of 0 when flat or without a series, which lets the averages tell "no
// open trade" from an open trade at 0.
bool TLanguageTradeStrategy::OpenResultFrom(double (TLanguageTradeStrategy::*Entry)(const TQuoteIdentifier&,
                                                                                    std::int32_t),
                                            std::int32_t nBarPos, double& a_dResult) {
  a_dResult = 0;
  const std::int64_t position = RecalculatePosition();
  TCustomPriceSGDB* serie = MachinePriceSerie();
  if (position == 0 || !serie) return false;
  double C = 0;
  serie->GetBasicItem(nBarPos, C, c_nClose);
  // The signed position turns the sign for shorts: 2 sold at 100 with a close of 95 is (95 - 100)
  // times the point value of -2, a gain.
  a_dResult = (C - (this->*Entry)({}, nBarPos)) * PointValue(static_cast<double>(position));
  return true;
}

// Measured from ReferencePrice, so a carried position counts from the previous daily close.
bool TLanguageTradeStrategy::GetOpenResult(std::int32_t nBarPos, double& a_dResult) {
  return OpenResultFrom(&TLanguageTradeStrategy::ReferencePrice, nBarPos, a_dResult);
}

// Measured from the average entry price, so a carried position counts from its entry.
bool TLanguageTradeStrategy::GetOpenResultGeneral(std::int32_t nBarPos, double& a_dResult) {
  return OpenResultFrom(&TLanguageTradeStrategy::Price, nBarPos, a_dResult);
}

double TLanguageTradeStrategy::OpenResult(const TQuoteIdentifier&, std::int32_t nBarPos) {
  double result = 0;
  // The return value can be dropped because the result is already 0 when there is no open
  // position.
  GetOpenResult(nBarPos, result);
  return result;
}

double TLanguageTradeStrategy::GetOpenResult(const TQuoteIdentifier& qidPos, std::int32_t nBarPos) {
  return OpenResult(qidPos, nBarPos);
}

// Figures of the day from the closed trades, widened by what the open position gained or lost
// within its execution bar. The closed part comes ready from the newest trade's report; without a
// position or a series it is the whole answer.
TLanguageTradeStrategy::TDayStats TLanguageTradeStrategy::DayResultStats(std::int32_t nBarPos,
                                                                         bool bNoRevaluationAdjust, bool bIncludeOpen) {
  TDayStats stats;
  if (const TradeStgRec* newest = NewestClosedOnDayOf(ExecutionQuoteID(nBarPos))) {
    stats.dResult = newest->drpReport.dResult;
    stats.dMaxGain = newest->drpReport.dMaxGain;
    stats.dMaxLoss = newest->drpReport.dMaxLoss;
  }
  const std::int64_t position = RecalculatePosition();
  TCustomPriceSGDB* serie = MachinePriceSerie();
  if (position == 0 || !serie) return stats;
  const double pv = PointValue(static_cast<double>(position));
  // From here on prices are compared with the day's own average, in which carried trades stand at
  // the previous daily close.
  const double A = AvgOpenPrice(nBarPos);
  const std::int32_t bar = ExecutionBar(nBarPos);
  double H = 0, L = 0, C = 0;
  serie->GetBasicItem(bar, H, c_nHigh);
  serie->GetBasicItem(bar, L, c_nLow);
  serie->GetBasicItem(bar, C, c_nClose);
  // Only the part of the bar after the entry counts in the second run.
  if (m_bOnRevaluateCovers && !bNoRevaluationAdjust) {
    double O = 0;
    serie->GetBasicItem(bar, O, c_nOpen);
    O = RoundToIncrement(O);
    if (IsRenko()) {
      double before = 0;
      serie->GetBasicItem(bar - 1, before, c_nOpen);
      before = RoundToIncrement(before);
      const double close = RoundToIncrement(C);
      // On Renko bars the direction is judged from the open of the bar before, unless open and
      // close are equal after rounding; then the two match and the tails below decide.
      O = close != O ? before : close;
    }
    const double move = RoundTo(C - O, -2);
    // When the rounded move is 0, the longer tail decides: a lower tail longer than the upper one
    // counts as a falling bar.
    const bool bFalls = move != 0 ? C < O : O - L > H - O;
    if (bFalls) {
      // On a falling bar the high is taken as made before the entry, so it can't exceed the
      // average; on a rising bar the low gets the same treatment. A long from 100 on a rising bar
      // with low 95 uses a low of 100 and shows no loss from it.
      H = MinOf(H, A);
    } else {
      L = MaxOf(L, A);
    }
  }
  double gain = 0, loss = 0;
  if (position > 0) {
    gain = MaxOf(pv * (H - A), 0);
    loss = MinOf(pv * (L - A), 0);
  } else {
    // For a short pv is negative, so the low gives the gain and the high the loss. One sold at 100
    // with low 97 and high 101 gives a gain of 3 and a loss of -1, at a point value of 1.
    gain = MaxOf(pv * (L - A), 0);
    loss = MinOf(pv * (H - A), 0);
  }
  // Both extremes are built on the closed result alone, so they must be worked out before the open
  // position is added to dResult below.
  stats.dMaxGain = MaxOf(stats.dMaxGain, gain + stats.dResult);
  stats.dMaxLoss = MinOf(stats.dMaxLoss, loss + stats.dResult);
  stats.dResult += (C - A) * pv;
  // Together with the line above, C cancels out and (reference - A) * pv remains. With pv 1, A 51,
  // reference 50 and C 55 that is 4 - 5 = -1. OpenResult, when asked for, adds the move from the
  // reference to the close.
  stats.dResult += (ReferencePrice({}, nBarPos) - C) * pv;
  if (bIncludeOpen) stats.dResult += OpenResult({}, nBarPos);
  return stats;
}

double TLanguageTradeStrategy::DailyResult(const TQuoteIdentifier&, std::int32_t nBarPos, bool bOpenResult) {
  return DayResultStats(nBarPos, false, bOpenResult).dResult;
}

double TLanguageTradeStrategy::LastTradeResult(const TQuoteIdentifier&, std::int32_t) {
  return m_lstClosedTrades.empty() ? 0 : TradeResult(*m_lstClosedTrades.back());
}

namespace {
// The mean of nCount results that add up to dTotal, with the open trade's result as one more when bOpenResult asks for
// it and ReadOpen finds one; 0 without any.
template <class TReadOpen>
double AverageWithOpen(double dTotal, std::int32_t nCount, bool bOpenResult, TReadOpen&& ReadOpen) {
  double open = 0;
  // A flat position must not raise the count, so the open result enters only when ReadOpen reports
  // one. Three trades totalling 30 and an open result of 10 give 40 / 4 = 10.
  if (bOpenResult && ReadOpen(open)) {
    dTotal += open;
    ++nCount;
  }
  return nCount != 0 ? dTotal / nCount : 0;
}
}  // namespace

double TLanguageTradeStrategy::AvgTradesResult(const TQuoteIdentifier&, std::int32_t nBarPos, bool bOpenResult) {
  // The open trade enters with its result since the day's reference price, while closed trades
  // count in full from their entry.
  return AverageWithOpen(m_pInfoClosedTrades->dHistoryClosedTradesResult,
                         m_pInfoClosedTrades->nCountHistoryClosedTrades, bOpenResult,
                         [&](double& dOpen) { return GetOpenResult(nBarPos, dOpen); });
}

double TLanguageTradeStrategy::AvgTradesResultDaily(const TQuoteIdentifier&, std::int32_t nBarPos, bool bOpenResult) {
  return AverageWithOpen(m_pInfoClosedTrades->dDailyClosedTradesResult, m_pInfoClosedTrades->nCountDailyClosedTrades,
                         bOpenResult, [&](double& dOpen) { return GetOpenResult(nBarPos, dOpen); });
}

double TLanguageTradeStrategy::AutomationResult(const TQuoteIdentifier&, std::int32_t nBarPos, bool bOpenResult) {
  double total = m_pInfoClosedTrades->dHistoryClosedTradesResult;
  double open = 0;
  if (bOpenResult && GetOpenResult(nBarPos, open)) total += open;
  return total;
}

// Adds to the list what happened at one quote, in three steps: entries of open trades, entries and
// exits of closed trades, then pending orders. Returns true when something was added.
bool TLanguageTradeStrategy::GetSignal(const TQuoteIdentifier& a_qidPos,
                                       std::vector<std::unique_ptr<SignalStgRec>>& lstSignals) {
  TQuoteIdentifier qidPos = a_qidPos;
  // For an intraday series of a foreign market shown in local time, the date is converted before
  // it is compared with the trades below; the rest of the identifier stays as given.
  if (Asset() && TRuvTimeZoneManager::ShowLocalTime() && IsIntraday() && m_pdbData->GetAssetID().IsForeignMarket()) {
    if (TRuvTimeZoneManager* zones = g_TimeZoneManager.load())
      qidPos.dtDate = zones->ToLocalTime(qidPos.dtDate, m_pdbData->GetAssetID().nBolsa);
  }
  const std::size_t nBefore = lstSignals.size();
  // Open trades are kept in time order.
  std::size_t step = lstSignals.size();
  auto first = std::ranges::lower_bound(m_lstOpenTrades, qidPos, std::less<>{},
                                        [](const auto& trade) { return trade->qidStart; });
  for (; first != m_lstOpenTrades.end() && (*first)->qidStart == qidPos; ++first) {
    const TradeStgRec& trade = **first;
    AppendSignal(lstSignals, step,
                 {.nKind = trade.Side == TradeSide::Buy ? SignalStgRec::c_nBuy : SignalStgRec::c_nSell,
                  .otOrder = trade.otOrderType,
                  .dPrice = trade.dStartPrice,
                  .bPending = false,
                  .nQtd = trade.nQtd});
  }
  // A new step start keeps entries of closed trades from merging with those of open trades, even
  // at the same price and kind.
  step = lstSignals.size();
  for (const auto& trade : m_lstClosedTrades) {
    if (trade->qidStart == qidPos) {
      AppendSignal(lstSignals, step,
                   {.nKind = trade->Side == TradeSide::Buy ? SignalStgRec::c_nBuy : SignalStgRec::c_nSell,
                    .dPrice = trade->dStartPrice,
                    .nQtd = trade->nQtd});
    }
    // Not an alternative to the test above: a trade that opens and closes at the same quote
    // reports both its entry and its exit.
    if (trade->qidEnd == qidPos) {
      AppendSignal(lstSignals, step,
                   {.nKind = trade->Side == TradeSide::Sell ? SignalStgRec::c_nExitSell : SignalStgRec::c_nExitBuy,
                    .dPrice = trade->dEndPrice,
                    .nQtd = trade->nQtd});
    }
  }
  step = lstSignals.size();
  for (const auto& record : m_lstPendingOrders) {
    if (const OrderStgRec* exit = record->osOrderCover.get()) {
      // A pending exit is matched by the quote at which its order was created, not by the start of
      // its trade, and one whose record has already ended is left out.
      if (exit->qidCreate != qidPos || record->qidEnd.IsValid()) continue;
      AppendSignal(lstSignals, step,
                   {.nKind = IsBuySideOrder(exit->otOrder) ? SignalStgRec::c_nBuy : SignalStgRec::c_nSell,
                    .dPrice = IsStopOrder(exit->otOrder) ? exit->dStop : exit->dLimit,
                    .bPending = true,
                    .nQtd = record->nQtd});
    } else if (record->qidStart == qidPos) {
      AppendSignal(lstSignals, step,
                   {.nKind = static_cast<std::uint8_t>(record->Side),
                    .dPrice = record->dStartPrice,
                    .bPending = true,
                    .nQtd = record->nQtd});
    }
  }
  // Merging happens only into items added by this call, so the list has grown whenever something
  // was found.
  return lstSignals.size() > nBefore;
}

void TLanguageTradeStrategy::GetValues(double& dAvgPrice, std::int64_t& nBuyQtd, double& dDif) {
  const std::int32_t bar = m_nCurrentBar;
  dAvgPrice = Price(m_qidLastEvaluated, bar);
  // Despite the parameter's name this is the net position, negative when sold.
  nBuyQtd = RecalculatePosition();
  // Sets dDif to 0 when flat, so the returned flag isn't needed.
  GetOpenResultGeneral(bar, dDif);
}

// Lists every pending order regardless of its quote, apart from exits whose record has ended.
// Quantities are signed here, unlike in GetSignal: two sells of 2 and 3 at the same price merge
// into -5.
void TLanguageTradeStrategy::GetValuesOCO(std::vector<std::unique_ptr<SignalStgRec>>& lstTrades) {
  const std::size_t start = lstTrades.size();
  for (const auto& record : m_lstPendingOrders) {
    if (const OrderStgRec* exit = record->osOrderCover.get()) {
      if (record->qidEnd.IsValid()) continue;
      const bool bBuy = IsBuySideOrder(exit->otOrder);
      AppendSignal(lstTrades, start,
                   {.nKind = bBuy ? SignalStgRec::c_nBuy : SignalStgRec::c_nSell,
                    .otOrder = exit->otOrder,
                    .dPrice = IsStopOrder(exit->otOrder) ? exit->dStop : exit->dLimit,
                    .bPending = true,
                    .nQtd = bBuy ? record->nQtd : -record->nQtd});
    } else {
      const bool bBuy = record->Side == TradeSide::Buy;
      AppendSignal(lstTrades, start,
                   {.nKind = static_cast<std::uint8_t>(record->Side),
                    .otOrder = record->otOrderType,
                    .dPrice = record->dStartPrice,
                    .bPending = true,
                    .nQtd = bBuy ? record->nQtd : -record->nQtd});
    }
  }
}

TBytes& TLanguageTradeStrategy::ToStream(TBytes& a_Stream, std::int32_t& nStart) {
  // Makes room for the two bytes of the short form, 1 followed by 0. nStart has to lie no further
  // than the old end of the stream, and moves past what is written.
  a_Stream.resize(a_Stream.size() + 2);
  a_Stream[static_cast<std::size_t>(nStart)] = 1;
  ++nStart;
  if (m_Description) return m_Description->ParametersToStream(a_Stream, nStart);
  a_Stream[static_cast<std::size_t>(nStart)] = 0;
  ++nStart;
  return a_Stream;
}

// Puts the run state back to its start: flags, positions, quote marks, trades, totals and orders.
// State added to the class that depends on the bars already run needs its reset here as well.
void TLanguageTradeStrategy::ResetTrades() {
  m_bRevaluateCovers = m_bOnRevaluateCovers = m_bWaitingToClose = m_bWaitingToReverse = false;
  m_bHasUpdateCovers = m_bHasOCOPendingOnBegin = m_bAbleToSendOrder = false;
  m_bZeroByRisk = m_bZeroByCloseTime = false;
  m_nActualLine = -1;
  m_nCurrentBar = 0;
  m_dLastAvgExecPrice = m_dLastAvgExecPriceSlip = 0;
  m_nCurrentPosition = m_nLastPosition = 0;
  m_qidLastSendToOpen = m_qidLastEvaluated = m_qidLastOnNewData = {};
  m_qidLastEvaluateCovers = m_qidTempLastEvaluateCovers = {};
  m_bEnabled = true;
  m_lstClosedTrades.clear();
  m_lstOpenTrades.clear();
  // A new object clears all totals at once; references to the old one end here.
  m_pInfoClosedTrades = std::make_unique<TInfoClosedTradesToExecution>();
  DropPendingOrders(true);
  m_lstToSendOrder.clear();
  // The event comes last, so its receiver finds the lists already empty.
  if (m_OnClearTrades) m_OnClearTrades(*this, {});
}

// Rolls the trade lists back to the state at qid: trades opened later disappear, and trades opened
// by then but closed later become open again.
void TLanguageTradeStrategy::ClearTradesFrom(const TQuoteIdentifier& qid, std::int32_t) {
  std::erase_if(m_lstOpenTrades, [&](const auto& trade) { return trade->qidStart > qid; });
  // Taken after the removal, this is the index where reopened trades go in. They leave the closed
  // list newest first and each is inserted at this same index, so among themselves they keep the
  // order they had there.
  const std::size_t nOpenBefore = m_lstOpenTrades.size();
  while (!m_lstClosedTrades.empty()) {
    std::unique_ptr<TradeStgRec>& trade = m_lstClosedTrades.back();
    // Stops at the first trade closed by qid, which relies on the closed list being ordered by
    // exit.
    if (trade->qidEnd <= qid) break;
    // Its result counted once already: the bars run again and will count it anew.
    TakeClosedResult(*trade);
    m_bEnabled = true;
    if (trade->qidStart > qid) {
      m_lstClosedTrades.pop_back();
      continue;
    }
    // The exit order is handed over before the reset on the next line releases it from the trade.
    ReactivatePendingExit(trade->osOrderCover.get());
    trade->osOrderCover.reset();
    trade->qidEnd = TQuoteIdentifier::Invalid();
    trade->dEndPrice = 0;
    trade->drpReport = {};
    // The move leaves an empty pointer in the closed list, which the next line removes.
    m_lstOpenTrades.insert(m_lstOpenTrades.begin() + static_cast<std::ptrdiff_t>(nOpenBefore), std::move(trade));
    m_lstClosedTrades.pop_back();
  }
  std::int64_t position = 0;
  // Adds up all remaining trades, without the execution quote limit of RecalculatePosition and
  // without changing m_nCurrentPosition.
  for (const auto& trade : m_lstOpenTrades) position += static_cast<std::int64_t>(SignedQty(*trade));
  if (position == 0) {
    DropPendingOrders(true);
  } else {
    // With a position left, an exit stays if it was created by qid and its record has not ended,
    // and an entry order stays if it started by qid.
    std::erase_if(m_lstPendingOrders, [&](const auto& record) {
      if (const OrderStgRec* exit = record->osOrderCover.get())
        return exit->qidCreate > qid || record->qidEnd.IsValid();
      return record->qidStart > qid;
    });
  }
  if (m_OnClearTrades) m_OnClearTrades(*this, qid);
}

}  // namespace velmar
