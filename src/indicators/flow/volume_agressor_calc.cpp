/*
 * Fills one value per base bar, and optionally two lines of extremes, through two paths. The full
 * path, CreateIndicatorValues, can stop in the middle of a long series and be resumed by
 * ContinueCreateIndicatorValues; Complete then publishes the result and clears the resume state.
 * The real-time path, CreateIndicatorValuesRT, recomputes only the tail and falls back to the full
 * path when the base shrinks or the session changes. Both read bars at the shared cursor of the
 * base series, so each loop must move that cursor in step with its output index. The last bar's
 * running balance, its bar index and the last trade taken pass from one walk to the next.
 */
#include "indicators/flow/volume_agressor_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "logging/log.h"
#include "model/calendar/working_days.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

using enum IndicatorType;

// A full calculation yields after this long, once more bars than c_nSliceBars were computed in the step.
constexpr std::int64_t c_nSliceNs = 30'000'000;
constexpr std::int32_t c_nSliceBars = 40'960;
// A slower step leaves a line in the performance log.
constexpr std::int64_t c_nSlowStepNs = 500'000'000;

}  // namespace

// All three balances are kept, but the extremes follow only the measure asked for. They start at
// 0, so dMax is never negative and dMin never positive. With quantities, a buy of 5, a sell of 8
// and a buy of 2 run through 5, -3 and -1, which leaves dMax 5 and dMin -3.
void TVolumeAgressorCalc::TBalance::Add(double dSign, double dQtdInc, double dVolume, TAgressVolType Measure) {
  dQtd += dSign * dQtdInc;
  dVol += dSign * dVolume;
  dNeg += dSign;
  const double dRunning = Measure == TAgressVolType::avtQtd        ? dQtd
                          : Measure == TAgressVolType::avtNegocios ? dNeg
                                                                   : dVol;
  dMax = std::max(dMax, dRunning);
  dMin = std::min(dMin, dRunning);
}

// m_PriceSGDB is the same object as the base series, seen as a price series, and is null when the
// base is of another kind. Moving the cursor through m_pdbData therefore also moves the bar that
// m_PriceSGDB reads.
TVolumeAgressorCalc::TVolumeAgressorCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                         ParamArray lstParams, std::int32_t nArrayValuesQtd)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0, false),
      m_PriceSGDB(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {}

TVolumeAgressorCalc::~TVolumeAgressorCalc() { DropTradeSerie(); }

void TVolumeAgressorCalc::DropTradeSerie() {
  if (!m_TradeSGDB) return;
  // The listener comes off before the series is destroyed, as the series holds a pointer to this
  // object.
  m_TradeSGDB->RemoveNotifiable(this, false);
  m_TradeSGDB.reset();
}

void TVolumeAgressorCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "avtVolType") {
      m_avtVolType = static_cast<TAgressVolType>(static_cast<std::uint8_t>(param.Value));
    } else if (param.Name == "bBalanceMaxMin") {
      m_bBalanceMaxMin = static_cast<std::uint8_t>(param.Value) != 0;
    } else if (param.Name == "dtStartDate") {
      m_dtStartDate = param.AsDouble();
    } else if (param.Name == "bTrevaneAlarm") {
      m_bTrevaneAlarm = static_cast<std::uint8_t>(param.Value) != 0;
    } else if (param.Name == "itType") {
      // The type can come from the parameters too, and it decides between buy side, sell side and
      // balance in IsBalance and BarValue.
      SetIndType(static_cast<IndicatorType>(static_cast<std::uint16_t>(param.Value)));
    }
  }
  SetDoubleValued(m_bBalanceMaxMin);
  m_nLastSize = m_pdbData ? m_pdbData->GetSize() : 0;
  if (!m_bBalanceMaxMin) return DropTradeSerie();
  // A trade series that already exists is kept, so loading the parameters again neither rebuilds
  // it nor asks for its values twice.
  if (m_TradeSGDB || !m_PriceSGDB || !m_PriceSGDB->Data()) return;
  m_TradeSGDB = std::make_unique<TCustomCalcPriceSGDB>(*m_PriceSGDB->Data(), false, TFrequencySerieUpdate::fsuUnknown,
                                                       nullptr, 1, 1, TSerieLevel::lvTrade);
  m_TradeSGDB->AddNotifiable(this, 0);
  if (IsDailyOrLongerLevel(m_PriceSGDB->GetLevel())) {
    // Zero tells FullTradeWalk not to seek a date: the walk then starts at the first trade of the
    // series.
    m_dtTradeStartDate = 0;
    return;
  }
  m_dtTradeStartDate = IncWorkingDays(m_PriceSGDB->GetMarketSession().nBolsa, -1, true, true, DateOf(Now()));
  m_TradeSGDB->RequestSerieValues({m_dtTradeStartDate, 0}, {}, "TVolumeAgressorCalc", 0);
}

// Any type other than the two one-sided ones counts as a balance.
bool TVolumeAgressorCalc::IsBalance() const { return !IsOneOf(IndType(), itVolAgressCompra, itVolAgressVenda); }

bool TVolumeAgressorCalc::WalksTrades() const { return m_bBalanceMaxMin && IsBalance() && m_TradeSGDB; }

double TVolumeAgressorCalc::QuantityIncrement() { return m_PriceSGDB ? m_PriceSGDB->QtdIncrement() : 1.0; }

// Reads the bar under the base cursor, so the caller must have placed it. m_PriceSGDB is used
// without a check because the callers get here only with a non-empty line, which needs a price
// series.
bool TVolumeAgressorCalc::BarValue(double inc, double& dValue) {
  // The measure is cast from a raw parameter byte and can lie outside the enum. The caller then
  // leaves its output untouched.
  if (static_cast<std::uint8_t>(m_avtVolType) > 2) return false;
  TCustomCalcPriceSGDB& bar = *m_PriceSGDB;
  const bool bBuy = IndType() == itVolAgressCompra;
  const bool bSell = IndType() == itVolAgressVenda;
  switch (m_avtVolType) {
    case TAgressVolType::avtFinanc:
      dValue = bBuy ? bar.VolBuy() : bSell ? bar.VolSell() : bar.VolBuy() - bar.VolSell();
      break;
    case TAgressVolType::avtQtd:
      // The difference is taken in raw units and scaled once: 120 bought and 150 sold with an
      // increment of 0.01 give -0.3.
      dValue = static_cast<double>(bBuy ? bar.QtdBuy() : bSell ? bar.QtdSell() : bar.QtdBuy() - bar.QtdSell()) * inc;
      break;
    case TAgressVolType::avtNegocios:
      dValue = static_cast<double>(bBuy ? bar.NegBuy() : bSell ? bar.NegSell() : bar.NegBuy() - bar.NegSell());
      break;
  }
  return true;
}

// Looks one bar ahead by stepping the shared cursor forward and back, so the caller finds it where
// it was. On the last bar qid holds that bar's own identifier, which is no upper limit; callers
// pass a null limit instead.
bool TVolumeAgressorCalc::NextBarQuoteID(TQuoteIdentifier& qid) {
  if (m_pdbData->GetActualIndex() >= m_pdbData->GetSize() - 1) {
    qid = m_pdbData->GetQuoteID();
    return false;
  }
  m_pdbData->Next();
  qid = m_pdbData->GetQuoteID();
  m_pdbData->Prior();
  return true;
}

void TVolumeAgressorCalc::AddBarTrades(TBalance& Balance, const TQuoteIdentifier* pNext, double inc) {
  TCustomCalcPriceSGDB& trades = *m_TradeSGDB;
  while (m_bHasTrades) {
    std::int32_t nPos = 0;
    std::int32_t nCount = 0;
    const TByteSpan frame = trades.GetQuoteFrame(nPos, nCount);
    if (nCount <= 0 || nPos >= nCount) return;
    // The item size comes from the frame itself, as an item may be longer than IntraSignal. Only
    // its leading part is copied, and memcpy avoids relying on the alignment of the raw bytes.
    const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nCount);
    if (nItemSize < sizeof(IntraSignal)) return;
    std::int32_t nAdded = 0;
    bool bStopped = false;
    for (; nPos < nCount; ++nPos) {
      IntraSignal trade;
      std::memcpy(&trade, frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof(IntraSignal));
      const TQuoteIdentifier qid = trade.QuoteID();
      // The limit is exclusive: a trade whose identifier equals that of the next bar belongs to
      // the next bar.
      if (pNext && !(qid < *pNext)) {
        bStopped = true;
        break;
      }
      if (trade.TradeType == TTradeType::ttBuyer || trade.TradeType == TTradeType::ttSeller) {
        const double dSign = trade.TradeType == TTradeType::ttBuyer ? 1.0 : -1.0;
        Balance.Add(dSign, static_cast<double>(trade.nQtd) * inc, trade.sVol, m_avtVolType);
      }
      // Trades that are neither buyer nor seller leave the balance alone but still move this mark,
      // so a resumed walk does not visit them again.
      m_qidLast = qid;
      m_bCountedTrade = true;
      ++nAdded;
    }
    // The cursor moves once per page, by the number of trades taken. Moving fewer steps than asked
    // means that the last trade was reached: with 60 taken and only 59 steps possible, nothing is
    // left to read.
    if (nAdded > 0 && trades.NextN(nAdded) < nAdded) m_bHasTrades = false;
    // Another page is read only after this one was used up. Leaving when nothing was taken also
    // keeps the loop from turning on the same page.
    if (bStopped || nAdded == 0) return;
  }
}

// The bar's own value is folded in, so the high is never below it and the low never above it, even
// when the trades walked do not add up to the bar. A balance with extremes 5 and -3 on a bar worth
// 7 writes 7 and -3. Without Changes the lines are written directly, as the full walk does.
void TVolumeAgressorCalc::WriteExtremes(std::int32_t i, const TBalance& Balance, double dValue, TLineChanges* Changes) {
  const double dMax = std::max(Balance.dMax, dValue);
  const double dMin = std::min(Balance.dMin, dValue);
  if (Changes) {
    Changes->Write(1, i, dMax);
    Changes->Write(2, i, dMin);
    return;
  }
  Lines()[1][static_cast<std::size_t>(i)] = dMax;
  Lines()[2][static_cast<std::size_t>(i)] = dMin;
}

// Notifies only when the rounded percentage rises. Over 1,000 bars, index 0 reports 0, index 4
// still rounds to 0 and stays silent, and index 6 reports 1.
void TVolumeAgressorCalc::NotifyStepProgress(std::int32_t i, std::int32_t nLength) {
  const auto nProgress =
      static_cast<std::int32_t>(std::lround(static_cast<double>(i) / static_cast<double>(nLength) * 100));
  if (nProgress <= m_nStepProgress) return;
  m_nStepProgress = nProgress;
  NotificaProgress(nProgress);
}

// The step is spent: the calculation goes on later from output index i.
bool TVolumeAgressorCalc::YieldBefore(const TStopwatch& Watch, std::int32_t i) {
  ++m_nStepBars;
  // Both limits must be passed, and only a calculator with a trade series yields. The bar count is
  // tested first, so the clock is not read for the first 40,960 bars of a step.
  if (!m_TradeSGDB || m_nStepBars <= c_nSliceBars || Watch.ElapsedNanos() < c_nSliceNs) return false;
  SetContinueCalc(true);
  SetCalcToIndex(i);
  const bool bTrades = WalksTrades();
  // The trade cursor stands on the first trade not yet added, so its index is enough for
  // FullTradeWalk to find the place again.
  if (bTrades) m_nCalcToIndexTrade = m_TradeSGDB->CurrIndex();
  if (const std::int64_t ns = Watch.ElapsedNanos(); ns > c_nSlowStepNs) {
    const std::int32_t nIndex = m_pdbData->GetActualIndex();
    AppendLogPerformance(
        bTrades ? fmt::format("TVolumeAgressorCalc.CreateIndicatorValues TradeSGDB ContinueCalc : CalcIndex={}", nIndex)
                : fmt::format("TVolumeAgressorCalc.CreateIndicatorValues pdbData ContinueCalc : CalcIndex={}", nIndex),
        PerformanceLogType::pltCalc, ns);
  }
  if (TCalcDaemon* daemon = g_CalcDaemon) daemon->AddContinueSerie(ID(), AssetID(), 0, false);
  return true;
}

// Full calculation.

void TVolumeAgressorCalc::CreateIndicatorValues() {
  const TStopwatch watch;
  m_nStepBars = 0;
  m_nStepProgress = -1;
  std::vector<double>& line = Lines()[0];
  const std::int32_t nSize = m_PriceSGDB ? m_PriceSGDB->GetSize() : 0;
  // A resumed step skips this block: the first bar, the values already computed and both resume
  // positions must survive from the step before.
  if (!ContinueCalc()) {
    m_nFirstBar = 0;
    SetCalcToIndex(0);
    m_nCalcToIndexTrade = 0;
    m_nLastBalanceBar = -1;
    if (nSize > 0 && m_bTrevaneAlarm) {
      // The current session only, from its opening.
      m_pdbData->GoToIndex(nSize - 1);
      const TDateTime dtOpen = m_pdbData->GetMarketSession().GetOpenTime();
      m_pdbData->GoToDate(dtOpen);
      // GoToDate can land on a bar before the date asked for; one step forward then reaches the
      // first bar of the session.
      if (m_pdbData->GetDate() < dtOpen) m_pdbData->Next();
      m_nFirstBar = m_pdbData->GetActualIndex();
    } else if (nSize > 0 && m_dtStartDate != 0) {
      // Exactly the bars from the start day on.
      const TDateTime dtDay = DateOf(m_dtStartDate);
      m_pdbData->GoToDate(dtDay);
      if (m_pdbData->GetDate() < dtDay) m_pdbData->Next();
      // When even the last bar lies before the start day, the first bar is set past the end and
      // the line becomes empty. Otherwise, with 500 bars and a first match at 480, the line has 20
      // values and output i stands for base bar 480 + i.
      m_nFirstBar = m_pdbData->GetDate() < dtDay ? nSize : m_pdbData->GetActualIndex();
    }
    line.assign(static_cast<std::size_t>(std::max(nSize - m_nFirstBar, 0)), 0);
  }
  const auto nLength = static_cast<std::int32_t>(line.size());
  // While the trade series is still empty the line is published as it stands. A later full
  // notification from that series runs the calculation again.
  if (line.empty() || (m_TradeSGDB && m_TradeSGDB->GetSize() == 0)) {
    if (IsBalance() && Lines().size() >= 3) {
      Lines()[1].assign(line.size(), 0);
      Lines()[2].assign(line.size(), 0);
    }
    return Complete();
  }
  m_pdbData->GoToIndex(m_nFirstBar + CalcToIndex());
  const double inc = QuantityIncrement();
  if (WalksTrades()) {
    if (!FullTradeWalk(watch, inc)) return;
    return Complete();
  }
  if (IsBalance() && Lines().size() >= 3) {
    Lines()[1].resize(line.size(), 0);
    Lines()[2].resize(line.size(), 0);
  }
  for (std::int32_t i = CalcToIndex(); i < nLength; ++i) {
    // The test comes before the bar is computed, so index i is the first one done by the next
    // step.
    if (YieldBefore(watch, i)) return;
    double dValue = 0;
    if (BarValue(inc, dValue)) line[static_cast<std::size_t>(i)] = dValue;
    NotifyStepProgress(i, nLength);
    m_pdbData->Next();
  }
  Complete();
}

bool TVolumeAgressorCalc::FullTradeWalk(const TStopwatch& Watch, double inc) {
  std::vector<double>& line = Lines()[0];
  const auto nLength = static_cast<std::int32_t>(line.size());
  // Resizing, unlike assigning, keeps the extremes written by earlier steps.
  Lines()[1].resize(line.size(), 0);
  Lines()[2].resize(line.size(), 0);
  m_bHasTrades = true;
  TCustomCalcPriceSGDB& trades = *m_TradeSGDB;
  // NextN moves relative to the cursor, so the saved index is only right when counted from the
  // beginning.
  trades.PriorAll();
  if (m_nCalcToIndexTrade == 0 && m_dtTradeStartDate != 0) {
    trades.GoToDate(m_dtTradeStartDate + OneMillisecond);
  } else if (ContinueCalc()) {
    trades.NextN(m_nCalcToIndexTrade);
  }
  for (std::int32_t i = CalcToIndex(); i < nLength; ++i) {
    if (YieldBefore(Watch, i)) return false;
    TBalance balance;
    TQuoteIdentifier qidNext;
    // The last bar takes every trade left, and keeps its running balances for the real-time walk.
    const bool bNext = NextBarQuoteID(qidNext);
    AddBarTrades(balance, bNext ? &qidNext : nullptr, inc);
    double dValue = 0;
    if (BarValue(inc, dValue)) {
      line[static_cast<std::size_t>(i)] = dValue;
      WriteExtremes(i, balance, dValue, nullptr);
    }
    if (!bNext) {
      // The balance and m_qidLast describe the same point in the trades; a real-time walk that
      // resumes needs both to agree.
      m_LastBalance = balance;
      m_nLastBalanceBar = m_nFirstBar + i;
    }
    NotifyStepProgress(i, nLength);
    m_pdbData->Next();
  }
  return true;
}

// Publishes the whole line as new and clears the resume state, so the next calculation starts from
// the beginning. The base size stored here is what the real-time update compares with to count new
// bars.
void TVolumeAgressorCalc::Complete() {
  const std::int32_t nMapped = MapCustomValues(0, 0);
  NotifyNewValues(0, std::max(nMapped, 0), 0, TDataChangeAction::caFull);
  NotificaProgress(100);
  SetContinueCalc(false);
  m_nLastSize = m_pdbData ? m_pdbData->GetSize() : 0;
  SetCalcToIndex(0);
  m_nCalcToIndexTrade = 0;
}

void TVolumeAgressorCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

// Real-time update.

std::int32_t TVolumeAgressorCalc::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  if (!m_PriceSGDB) return -1;
  const std::int32_t nSize = m_PriceSGDB->GetSize();
  const std::int32_t nNewBars = nSize - m_nLastSize;
  if (nNewBars < 0) {
    CreateIndicatorValues();
    return 0;
  }
  std::vector<double>& line = Lines()[0];
  const auto nOld = static_cast<std::int32_t>(line.size());
  std::int32_t nStart = a_nStart - m_nFirstBar;
  if (m_bTrevaneAlarm) {
    nStart = nOld - 1;
    line.resize(static_cast<std::size_t>(nOld + nNewBars), 0);
    // A new session starts the line again.
    if (nSize > 0 && !line.empty()) {
      m_pdbData->GoToIndex(nSize - 1);
      const TMarketSession last = m_pdbData->GetMarketSession();
      m_pdbData->GoToIndex(m_nFirstBar);
      // The first bar of the line and the last bar of the base must share a session; if not, the
      // line still belongs to an earlier one.
      if (!(m_pdbData->GetMarketSession() == last)) {
        CreateIndicatorValues();
        return 0;
      }
    }
  } else {
    line.resize(static_cast<std::size_t>(std::max(nSize - m_nFirstBar, 0)), 0);
  }
  // A change before the first computed bar gives a negative position: base index 470 with a first
  // bar of 480 gives -10, and the update starts at 0.
  nStart = std::max(nStart, 0);
  const auto nLength = static_cast<std::int32_t>(line.size());
  if (IsBalance() && Lines().size() >= 3) {
    Lines()[1].resize(line.size(), 0);
    Lines()[2].resize(line.size(), 0);
  }
  TLineChanges changes(Lines());
  if (nLength > 0 && nStart < nLength) {
    const double inc = QuantityIncrement();
    if (WalksTrades()) {
      RealTimeTradeWalk(nStart, inc, changes);
    } else {
      m_pdbData->GoToIndex(m_nFirstBar + nStart);
      for (std::int32_t i = nStart; i < nLength; ++i) {
        double dValue = 0;
        if (BarValue(inc, dValue)) changes.Write(0, i, dValue);
        m_pdbData->Next();
      }
    }
  }
  // Stored only after the walk, because RealTimeTradeWalk still needs the previous size to judge
  // whether it can resume.
  m_nLastSize = nSize;
  std::int32_t nResult = changes.Result();
  // Appended bars count as changed even if their value stayed 0. Growing from 100 to 102 values
  // with no recorded change returns 100; a change at 99 returns 99.
  if (nLength > nOld) nResult = nResult < 0 ? nOld : std::min(nResult, nOld);
  return nResult;
}

void TVolumeAgressorCalc::RealTimeTradeWalk(std::int32_t nStart, double inc, TLineChanges& Changes) {
  TCustomCalcPriceSGDB& trades = *m_TradeSGDB;
  const auto nLength = static_cast<std::int32_t>(Lines()[0].size());
  const std::int32_t nStartBar = m_nFirstBar + nStart;
  m_bHasTrades = trades.GetSize() > 0;
  TBalance balance;
  std::int32_t i = nStart;
  // Resuming is right only if the change touches nothing before the previous last bar and the
  // saved balance belongs to a bar of this line at or before the start. With a previous size of
  // 100, a saved bar 99 and a start at 99, bar 99 is finished before bar 100 begins.
  const bool bResume = nStartBar >= m_nLastSize - 1 && m_nLastBalanceBar >= m_nFirstBar &&
                       m_nLastBalanceBar <= nStartBar && m_bCountedTrade;
  if (bResume) {
    // The last bar goes on from its running balances, after the last trade it counted.
    i = m_nLastBalanceBar - m_nFirstBar;
    balance = m_LastBalance;
    trades.GoToQuoteID(m_qidLast);
    // If the seek landed on the last counted trade or before it, one step forward avoids adding
    // that trade twice.
    if (!(m_qidLast < trades.GetQuoteID()) && !trades.Next()) m_bHasTrades = false;
  } else {
    // A bar computed before changed: its trades are counted again from its first one.
    m_pdbData->GoToIndex(nStartBar);
    const TQuoteIdentifier qidBar = m_pdbData->GetQuoteID();
    trades.PriorAll();
    if (nStartBar > m_nFirstBar) {
      trades.GoToQuoteID(qidBar);
      if (trades.GetQuoteID() < qidBar && !trades.Next()) m_bHasTrades = false;
    }
  }
  // Reading the bar's identifier may have moved the shared cursor, so it is placed again before
  // the loop.
  m_pdbData->GoToIndex(m_nFirstBar + i);
  for (; i < nLength; ++i) {
    TQuoteIdentifier qidNext;
    const bool bNext = NextBarQuoteID(qidNext);
    AddBarTrades(balance, bNext ? &qidNext : nullptr, inc);
    double dValue = 0;
    if (BarValue(inc, dValue)) {
      Changes.Write(0, i, dValue);
      WriteExtremes(i, balance, dValue, &Changes);
    }
    if (!bNext) {
      m_LastBalance = balance;
      m_nLastBalanceBar = m_nFirstBar + i;
    }
    // Only the first bar of the loop may carry a resumed balance; each later bar starts from zero.
    balance = {};
    m_pdbData->Next();
  }
}

// Notifications.

void TVolumeAgressorCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                    std::int32_t a_nExtra) {
  if (const TCalcDaemon* daemon = g_CalcDaemon; daemon && daemon->Destroying()) return;
  // Tested before the sender, so a full notification from the trade series also restarts
  // everything, including a calculation waiting for its next step.
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    SetContinueCalc(false);
    CreateIndicatorValues();
    return;
  }
  if (ContinueCalc()) return;
  // Partial news from the private trade series stops here: new trades are picked up when the base
  // series reports its bar.
  if (Sender != m_pdbData && Sender != this && Sender != m_pdbBase) return;
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

bool TVolumeAgressorCalc::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

}  // namespace velmar
