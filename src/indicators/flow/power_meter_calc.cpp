/*
 * Keeps running buy and sell aggression totals by one of two routes: reading them ready-made from
 * a bar, or counting trades one by one. LoadParams picks the period, creates the source series and
 * requests their data; OnNewData then ignores everything until those sources have loaded. A full
 * calculation clears the totals and rebuilds them, and a long walk over trades may stop midway and
 * resume from a saved index. Later notifications adjust the same totals trade by trade, or read
 * the bar again. For the rolling window, m_qidStart marks where the counted trades begin, so
 * adding, trimming and single-trade changes all depend on it staying in step with the totals.
 */
#include "indicators/flow/power_meter_calc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "core/number_utils.h"
#include "indicators/flow/flow_slices.h"
#include "indicators/flow/flow_trades.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/serie_item_texts.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"

namespace velmar {
namespace {

using enum TTradesPeriodType;

// A whole minute: trade number 0, seconds and milliseconds 0.
bool IsWholeMinute(const TQuoteIdentifier& qid) {
  // A date of zero with number 0 passes too, so an open end counts as a whole minute. Rounding to
  // milliseconds first absorbs the error of the day fraction: 0.5 day gives 43,200,000 ms, which
  // is 720 minutes exactly.
  if (qid.nQuoteNumber != 0) return false;
  const std::int64_t nMillis = std::llround(qid.dtDate * 86'400'000.0);
  return nMillis % 60'000 == 0;
}

}  // namespace

// A base series of another class leaves m_pdbPrice null; CreateSourceSeries then makes no sources,
// and the later uses of the pointer test it first.
TPowerMeterCalc::TPowerMeterCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    // The framework computes at once after the parameters; the calculation waits for the sources that still load.
    : TCalcIndicatorData(nID, IndicatorType::itPowerMeter, a_pdbData, std::move(lstParams), 0, 0, false),
      m_pdbPrice(dynamic_cast<TCustomCalcPriceSGDB*>(a_pdbData)) {}

TPowerMeterCalc::~TPowerMeterCalc() {
  // The base series may be gone by now: its last reference went back as the calculator was unregistered.
  if (m_pIntervalData) m_pIntervalData->RemoveNotifiable(this);
  FreeSourceSeries();
}

std::string TPowerMeterCalc::AssetText() const { return AssetID().ToString(); }

// A parameter that is absent leaves its field at the default. The sources are created before the
// requests because the requests go to them, and because for ptHour the creation also sets the
// m_qidStart that the trade request uses.
void TPowerMeterCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("PowerMeterStartDate")) m_qidStart.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("PowerMeterEndDate")) m_qidEnd.dtDate = p->AsDouble();
  if (const ParamRec* p = FindParam("PowerMeterStartQuoteNumber")) {
    m_qidStart.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("PowerMeterEndQuoteNumber")) {
    m_qidEnd.nQuoteNumber = static_cast<std::uint32_t>(p->Value);
  }
  if (const ParamRec* p = FindParam("PowerMeterMinutesInterval")) m_nMinutesInterval = p->AsInteger();
  if (const ParamRec* p = FindParam("PowerMeterType")) {
    m_ptPeriodType = static_cast<TTradesPeriodType>(static_cast<std::uint8_t>(p->Value));
  }
  if (const ParamRec* p = FindParam("PowerMeterSide")) m_bSide = p->AsBoolean();
  if (const ParamRec* p = FindParam("PowerMeterLangStrategy")) m_bLanguageStrategy = p->AsBoolean();
  CreateSourceSeries();
  // The requests; the framework's first calculation follows, and waits for what is still loading.
  if (m_ptPeriodType == ptPriceVariation && m_pdbPrice) {
    m_pdbPrice->RequestSerieValues(m_qidStart, {}, "TPowerMeterCalc", 0);
  } else if (m_ptPeriodType == ptHour || m_ptPeriodType == ptCustom) {
    if (m_pdbVolume) m_pdbVolume->RequestSerieValues(m_qidStart, m_qidEnd, "TPowerMeterCalc", 0);
    if (m_pdbTrade) m_pdbTrade->RequestSerieValues(m_qidStart, {}, "TPowerMeterCalc", 0);
  }
  // Registers for the minute notifications once only: a second pass through here finds
  // m_pIntervalData set and skips it. The pointer is kept so that the destructor can unregister
  // without going through the base series.
  if (m_nMinutesInterval > 0 && m_pdbPrice && m_pdbPrice->Data() && !m_pIntervalData) {
    m_pIntervalData = m_pdbPrice->Data();
    m_pIntervalData->AddNotifiable(this, 0);
  }
}

// Needs m_pdbPrice and its data to be non-null, which CreateSourceSeries checks beforehand. The
// new series already notifies this object when it is returned, so it must be released through
// FreeSourceSeries, which removes that registration first.
std::unique_ptr<TCustomCalcPriceSGDB> TPowerMeterCalc::NewSource(TSerieLevel a_Level, TFrequencySerieUpdate a_Frequency,
                                                                 TDateTime a_dtEnd, TDateTime a_dtStart,
                                                                 std::int32_t a_nPriority) {
  auto source = std::make_unique<TCustomCalcPriceSGDB>(*m_pdbPrice->Data(), false, a_Frequency, a_dtEnd, a_dtStart,
                                                       m_pdbPrice->AssetIndexer(), 1, 1, a_Level);
  source->AddNotifiable(this, a_nPriority);
  return source;
}

void TPowerMeterCalc::CreateSourceSeries() {
  FreeSourceSeries();
  if (!m_pdbPrice || !m_pdbPrice->Data()) return;
  switch (m_ptPeriodType) {
    case ptToday: m_pdbToday = NewSource(TSerieLevel::lvDay, m_pdbPrice->GetCurrentFrequency(), 0, 0, 0); return;
    case ptCustom:
      // Whole-minute limits can be served by volume bars. From 10:00 to 11:00 the volume series
      // alone is enough; from 10:00 with an open end it covers the past and a trade series is
      // added for what follows; from 10:00:30 no volume series is made and the trades do all the
      // work.
      if (IsWholeMinute(m_qidStart) && IsWholeMinute(m_qidEnd)) {
        m_pdbVolume =
            NewSource(TSerieLevel::lvVolume, TFrequencySerieUpdate::fsuUnknown, m_qidEnd.dtDate, m_qidStart.dtDate, 1);
        if (!IsZeroQuote(m_qidEnd)) return;
      }
      break;
    case ptPriceVariation: return;
    case ptHour: m_qidStart = {WindowStart(ServerClock()), 0}; break;
  }
  m_pdbTrade = NewSource(TSerieLevel::lvTrade, TFrequencySerieUpdate::fsuUnknown, 0, 0, 0);
}

// Unregisters before destroying each series and leaves all three pointers null, so it can run
// again with nothing to free, as it does at the start of CreateSourceSeries.
void TPowerMeterCalc::FreeSourceSeries() {
  for (auto* source : {&m_pdbTrade, &m_pdbVolume, &m_pdbToday}) {
    if (*source) (*source)->RemoveNotifiable(this, true);
    source->reset();
  }
}

TDateTime TPowerMeterCalc::ServerClock() const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  const bool bReplay = m_pdbPrice && m_pdbPrice->Data() && m_pdbPrice->Data()->IsReplay();
  return daemon ? daemon->ServerClock(bReplay) : Now();
}

// With a window of 5 minutes, 10:30:15.400 gives 10:25:15.000.
TDateTime TPowerMeterCalc::WindowStart(TDateTime dtNow) const {
  return IncMinute(RecodeMilliSecond(dtNow, 0), -m_nMinutesInterval);
}

// For today's bar and the price variation a missing source counts as still loading, which holds
// back the calculation. The trade-based periods may rightly have only one of their two series, so
// there a null one is passed over.
bool TPowerMeterCalc::SourcesLoading() const {
  switch (m_ptPeriodType) {
    case ptToday: return !m_pdbToday || m_pdbToday->Loading();
    case ptPriceVariation: return !m_pdbPrice || m_pdbPrice->Loading();
    default: return (m_pdbVolume && m_pdbVolume->Loading()) || (m_pdbTrade && m_pdbTrade->Loading());
  }
}

bool TPowerMeterCalc::IsSource(const TCustomCalcSGDB* Sender) const {
  if (m_ptPeriodType == ptPriceVariation) return Sender == m_pdbPrice;
  return Sender && Sender != m_pdbPrice && Sender != m_pdbData;
}

// Notifications.

void TPowerMeterCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                std::int32_t) {
  if (SourcesLoading()) return;
  // A full change restarts from scratch: clearing the continue flag drops a suspended walk,
  // otherwise CreateIndicatorValues would resume it and add to the old totals.
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull) {
    if (Sender != this && !IsSource(Sender)) return;
    m_atAddedType = TDataChangeAction::caFull;
    m_bDownloading = false;
    SetContinueCalc(false);
    CreateIndicatorValues();
    return;
  }
  // While a walk is suspended, added trades are left to it: it reads the series size again on
  // resuming, so counting them here as well would count them twice.
  if (ContinueCalc() || !IsSource(Sender)) return;
  m_atAddedType = a_atType;
  // The two bar-based periods take this path for every kind of change, since they replace the
  // totals with the bar's instead of adjusting them.
  if (m_ptPeriodType == ptPriceVariation || m_ptPeriodType == ptToday || a_atType == TDataChangeAction::caAdded) {
    CreateIndicatorValuesRT(a_nStart);
  } else if (a_atType == TDataChangeAction::caEdited || a_atType == TDataChangeAction::caDeleted ||
             a_atType == TDataChangeAction::caInserted) {
    const std::optional<IntraSignal> old = NotifiedOldTrade(Sender);
    SingleQuoteIndicatorUpdate(a_nStart, a_atType, old ? &*old : nullptr);
  } else if (a_atType == TDataChangeAction::caNothing) {
    AppendLogError("TPowerMeterCalc.OnNewData ( {} ) : AddedType = atNothing - Start: {} Size: {}", AssetID().strTicker,
                   a_nStart, m_pdbPrice ? m_pdbPrice->GetSize() : 0);
  }
  SendPowerMeter();
}

void TPowerMeterCalc::OnNewProgress(std::int32_t) {
  if (SourcesLoading()) {
    if (m_bDownloading) NotificaProgress(Progress());
    return;
  }
  // Starts the first calculation for today's bar once the daily series has loaded. OnNewData
  // clears m_bDownloading, so later progress calls do not start it again.
  if (m_ptPeriodType == ptToday && m_bDownloading) OnNewData(m_pdbToday.get(), 0, TDataChangeAction::caFull, 0);
}

void TPowerMeterCalc::FullProgress() {
  if (m_atAddedType == TDataChangeAction::caFull && Progress() < 100) NotificaProgress(100);
}

// Lets trades leave the window as the clock advances, even when no new trade arrives to trigger a
// trim.
void TPowerMeterCalc::OnIntervalChange(TDateTime dtNow) { TrimWindow(dtNow); }

void TPowerMeterCalc::ContinueCreateIndicatorValues() {
  TCalcIndicatorData::ContinueCreateIndicatorValues();
  CreateIndicatorValues();
}

void TPowerMeterCalc::IndicatorReleaseMemory() {
  TCalcIndicatorData::IndicatorReleaseMemory();
  if (m_pdbTrade) m_pdbTrade->ReleaseMemory();
}

bool TPowerMeterCalc::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  if (!m_bLanguageStrategy) {
    TCalcIndicatorData::GetBasicItem(nPos, dValue, nItemIndex);
    return false;
  }
  // nPos plays no part here: the answer is the current running total, whatever bar is asked for.
  switch (nItemIndex) {
    case 0: dValue = static_cast<double>(m_bSide ? m_nAgressorBuyQtd : m_nAgressorSellQtd); break;
    case 1: dValue = static_cast<double>(m_bSide ? m_nAgressorBuyNeg : m_nAgressorSellNeg); break;
    default: dValue = m_bSide ? m_curAgressorBuyVol : m_curAgressorSellVol; break;
  }
  return true;
}

// Totals.

void TPowerMeterCalc::ClearTotals() {
  m_nAgressorBuyQtd = m_nAgressorSellQtd = m_nAgressorBuyNeg = m_nAgressorSellNeg = 0;
  m_curAgressorBuyVol = m_curAgressorSellVol = 0;
}

// Trades that are neither buyer nor seller aggressions change nothing. Removing a buyer trade of
// 300 (nSign -1) lowers the buy quantity by 300, the buy trade count by 1 and the buy volume by
// that trade's volume.
void TPowerMeterCalc::CountTrade(const IntraSignal& Trade, std::int32_t nSign) {
  const std::int64_t nQtd = Trade.nQtd;
  const double sVol = Trade.sVol;
  if (Trade.TradeType == TTradeType::ttBuyer) {
    m_nAgressorBuyQtd = SafeAdd(m_nAgressorBuyQtd, nSign * nQtd);
    m_nAgressorBuyNeg += nSign;
    m_curAgressorBuyVol += nSign * sVol;
  } else if (Trade.TradeType == TTradeType::ttSeller) {
    m_nAgressorSellQtd = SafeAdd(m_nAgressorSellQtd, nSign * nQtd);
    m_nAgressorSellNeg += nSign;
    m_curAgressorSellVol += nSign * sVol;
  }
}

// Assigns the totals instead of adding, so reading the same growing bar again does not count it
// twice. An empty source leaves the totals as they were.
void TPowerMeterCalc::ReadBar(TCustomCalcPriceSGDB& Source) {
  if (Source.GetSize() == 0) return;
  Source.NextAll();
  m_nAgressorBuyQtd = Source.QtdBuy();
  m_curAgressorBuyVol = Source.VolBuy();
  m_nAgressorBuyNeg = Source.NegBuy();
  m_nAgressorSellQtd = Source.QtdSell();
  m_curAgressorSellVol = Source.VolSell();
  m_nAgressorSellNeg = Source.NegSell();
}

void TPowerMeterCalc::SendPowerMeter() {
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddPowerMeterFullSafe(AssetID(), MainID(), m_nAgressorBuyQtd, m_nAgressorSellQtd, m_nAgressorBuyNeg,
                                  m_nAgressorSellNeg, m_curAgressorBuyVol, m_curAgressorSellVol);
  }
}

// Refuses to yield before anything has been walked, so each slice gets through at least one page
// and a resumed calculation always advances.
bool TPowerMeterCalc::YieldAt(TFlowSlice& Slice, std::int64_t nWalked, std::int32_t nIndex) {
  if (nWalked == 0 || !Slice.ItemsDone(nWalked)) return false;
  ContinueAt(nIndex);
  return true;
}

bool TPowerMeterCalc::WalkTrades(std::int32_t nFrom, TFlowSlice& Slice, bool bReportProgress) {
  const std::int32_t nSize = m_pdbTrade->GetSize();
  const bool bEnd = !IsZeroQuote(m_qidEnd);
  std::int64_t nWalked = 0;
  std::int32_t i = nFrom;
  while (i < nSize) {
    // Hands over the number of trades walked since the last check and resets it, so each trade
    // weighs on the slice once. The index saved is the first trade not yet counted.
    if (YieldAt(Slice, std::exchange(nWalked, 0), i)) return false;
    m_pdbTrade->SetCurrIndex(i);
    std::int32_t nPos = 0;
    std::int32_t nCount = 0;
    const TByteSpan frame = m_pdbTrade->GetQuoteFrame(nPos, nCount);
    // An empty page must stop here, because the division below would otherwise be by zero.
    if (nCount <= 0 || nPos >= nCount) break;
    const std::size_t nItemSize = frame.size() / static_cast<std::size_t>(nCount);
    if (nItemSize < sizeof(IntraSignal)) break;
    for (; nPos < nCount && i < nSize; ++nPos, ++i, ++nWalked) {
      IntraSignal trade;
      // Steps by the stored item size, which may exceed IntraSignal, and copies only the leading
      // part; memcpy also avoids relying on the alignment of the page bytes.
      std::memcpy(&trade, frame.data() + static_cast<std::size_t>(nPos) * nItemSize, sizeof(IntraSignal));
      if (bEnd && m_ptPeriodType == ptCustom && trade.QuoteID() > m_qidEnd) return true;
      CountTrade(trade, 1);
    }
    // The rolling window stays at 99 here; 100 comes from CreateIndicatorValues after the trim.
    if (!bReportProgress) {
      if (Progress() < 99) NotificaProgress(99);
      continue;
    }
    // Progress is relative to the first trade walked, not to the start of the series: from index
    // 200 in a series of 1000, reaching 600 gives 400 * 100 / 800 = 50. A start at or past the end
    // would make the divisor zero or negative, hence the separate case.
    const std::int32_t nProgress =
        m_nStartIndex >= nSize ? 100
                               : static_cast<std::int32_t>(std::lround(static_cast<double>(i - m_nStartIndex) * 100 /
                                                                       static_cast<double>(nSize - m_nStartIndex)));
    if (nProgress > Progress()) NotificaProgress(nProgress);
  }
  return true;
}

// Full calculation.

void TPowerMeterCalc::CreateIndicatorValues() {
  try {
    TFlowSlice watch;
    const bool bResume = ContinueCalc();
    std::int32_t nFrom = 0;
    // On resuming, the totals already hold the trades before the saved index, so they must not be
    // cleared.
    if (bResume) {
      nFrom = CalcToIndex();
      SetCalcToIndex(0);
    } else {
      ClearTotals();
      m_nStartIndex = 0;
      NotificaProgress(0);
    }
    switch (m_ptPeriodType) {
      case ptCustom:
        // The bars are summed on a fresh run only; a resumed one has them in its totals already.
        if (!bResume && m_pdbVolume) {
          for (std::int32_t i = 0; i < m_pdbVolume->GetSize(); ++i) {
            m_pdbVolume->SetCurrIndex(i);
            m_nAgressorBuyQtd = SafeAdd(m_nAgressorBuyQtd, m_pdbVolume->QtdBuy());
            m_curAgressorBuyVol += m_pdbVolume->VolBuy();
            m_nAgressorBuyNeg += m_pdbVolume->NegBuy();
            m_nAgressorSellQtd = SafeAdd(m_nAgressorSellQtd, m_pdbVolume->QtdSell());
            m_curAgressorSellVol += m_pdbVolume->VolSell();
            m_nAgressorSellNeg += m_pdbVolume->NegSell();
          }
        }
        // A closed range held by the volume series needs no trades. With an open end, the walk
        // starts just after the last trade the bars include: if the search lands on that trade at
        // index 41, it starts at 42; if it lands on a later trade at 41, it starts at 41.
        if ((!m_pdbVolume || IsZeroQuote(m_qidEnd)) && m_pdbTrade && m_pdbTrade->GetSize() > 0) {
          if (!bResume) {
            if (m_pdbVolume) {
              m_pdbTrade->GoToQuoteID(m_pdbVolume->LastTrade());
              nFrom = m_pdbTrade->CurrIndex() + (m_pdbTrade->GetQuoteID() > m_pdbVolume->LastTrade() ? 0 : 1);
            } else {
              nFrom = IndexOfQuote(m_pdbTrade.get(), m_qidStart);
            }
            m_nStartIndex = nFrom;
          }
          const std::optional<IntraSignal> first = TradeAt(m_pdbTrade.get(), nFrom);
          if (bResume || (first && !(m_qidStart > first->QuoteID()))) {
            // Leaves without sending or reporting 100, because the totals are still partial; the
            // continuation comes back through this method.
            if (!WalkTrades(nFrom, watch, true)) return;
          }
        }
        break;
      case ptPriceVariation:
        if (m_pdbPrice && m_pdbPrice->GetSize() > 0) {
          m_pdbPrice->NextAll();
          // A last bar older than the start leaves the totals at the zeros set above.
          if (!(m_pdbPrice->GetQuoteID() < m_qidStart)) ReadBar(*m_pdbPrice);
        }
        break;
      case ptToday:
        if (m_pdbToday) ReadBar(*m_pdbToday);
        break;
      case ptHour:
        if (!m_pdbTrade) break;
        if (!bResume) {
          // The clock has moved on since the parameters were loaded, so the window start is taken
          // afresh. A resumed walk keeps its original start, as its totals were counted from
          // there.
          m_qidStart = {WindowStart(ServerClock()), 0};
          nFrom = IndexOfQuote(m_pdbTrade.get(), m_qidStart);
          m_nStartIndex = nFrom;
        }
        if (const std::optional<IntraSignal> first = TradeAt(m_pdbTrade.get(), nFrom);
            bResume || (first && !(first->QuoteID() < m_qidStart))) {
          if (!WalkTrades(nFrom, watch, false)) return;
        }
        SetContinueCalc(false);
        // The walk may have taken several slices, during which newer trades arrived; this removes
        // those that have since fallen out of the window ending at the last trade.
        TrimWindow(0);
        break;
    }
    SetContinueCalc(false);
    NotificaProgress(100);
    SendPowerMeter();
  } catch (const std::exception& e) {
    AppendLogError("TPowerMeterCalc.CreateIndicatorValues: {}", e.what());
    // Closes the progress even after a failure, so it does not stay below 100; the totals are not
    // sent.
    NotificaProgress(100);
  }
}

// Real-time update.

std::int32_t TPowerMeterCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  // Returns -1 when a suspended calculation leaves the update undone, 0 otherwise.
  if (ContinueCalc()) return -1;
  switch (m_ptPeriodType) {
    case ptPriceVariation:
      if (m_pdbPrice && m_pdbPrice->GetSize() > 0) {
        m_pdbPrice->NextAll();
        if (!(m_pdbPrice->GetQuoteID() < m_qidStart)) ReadBar(*m_pdbPrice);
      }
      break;
    case ptToday:
      if (m_pdbToday) ReadBar(*m_pdbToday);
      break;
    case ptHour:
    case ptCustom: {
      if (!m_pdbTrade) break;
      const bool bWindow = m_nMinutesInterval > 0;
      for (std::int32_t i = std::max(nStart, 0); i < m_pdbTrade->GetSize(); ++i) {
        const std::optional<IntraSignal> trade = TradeAt(m_pdbTrade.get(), i);
        if (!trade) break;
        // Without a window the limits are tested here, and the first trade outside them ends the
        // loop. With a window the trades are all added, and the trim below takes out the old ones.
        if (!bWindow && ((!IsZeroQuote(m_qidEnd) && !(trade->QuoteID() < m_qidEnd)) || trade->QuoteID() < m_qidStart)) {
          break;
        }
        CountTrade(*trade, 1);
      }
      TrimWindow(0);
      break;
    }
  }
  return 0;
}

// Single-trade changes.

void TPowerMeterCalc::SingleQuoteIndicatorUpdate(std::int32_t nIndex, TDataChangeAction a_atKind,
                                                 const IntraSignal* OldTrade) {
  if (m_ptPeriodType == ptPriceVariation || m_ptPeriodType == ptToday) {
    CreateIndicatorValuesRT(nIndex);
    return;
  }
  if (!m_pdbTrade) return;
  const bool bWindow = m_nMinutesInterval > 0;
  const TDateTime dtRef = WindowStart(ServerClock());
  const bool bEnd = !IsZeroQuote(m_qidEnd);
  const std::optional<IntraSignal> current = TradeAt(m_pdbTrade.get(), nIndex);
  const auto counts = [&](const IntraSignal& trade) {
    if (bEnd && !(trade.QuoteID() < m_qidEnd)) return false;
    return bWindow ? CompareDateTimeMS(trade.dtDate, dtRef) >= 0 : !(trade.QuoteID() < m_qidStart);
  };
  // An edit adds the new version here and takes the old one away further down: a quantity of 100
  // edited to 150 gives +150 and then -100, while the trade count ends unchanged. An insertion
  // only adds.
  if ((a_atKind == TDataChangeAction::caEdited || a_atKind == TDataChangeAction::caInserted) && current &&
      counts(*current)) {
    CountTrade(*current, 1);
  }
  if ((a_atKind != TDataChangeAction::caEdited && a_atKind != TDataChangeAction::caDeleted) || !OldTrade) return;
  const IntraSignal& old = *OldTrade;
  if ((!bEnd || old.QuoteID() < m_qidEnd) && current && counts(*current)) CountTrade(old, -1);
  const TQuoteIdentifier qidBefore = m_qidStart;
  bool bMoved = false;
  // The changed trade was the one marking the window's start, so its identifier may no longer
  // exist in the series. The start moves to the trade now found at that place, from which the next
  // trim will begin subtracting.
  if (bWindow && old.QuoteID() == m_qidStart) {
    const std::int32_t nAt = IndexOfQuote(m_pdbTrade.get(), m_qidStart);
    if (const std::optional<IntraSignal> at = TradeAt(m_pdbTrade.get(), nAt)) {
      m_qidStart = at->QuoteID();
      bMoved = true;
    }
  }
  // A negative quantity means more was taken away than had been added. The totals are left as they
  // are; the log entry holds the start before and after the move, to trace the mismatch.
  if (m_nAgressorBuyQtd < 0 || m_nAgressorSellQtd < 0) {
    AppendLogPerformance(
        fmt::format("TPowerMeterCalc.SingleQuoteIndicatorUpdate: [{}] | {} | {} | dtRef: {} qidStart: "
                    "{}{} qidEnd: {}",
                    AssetText(), ChangeActionToStr(a_atKind), TradeRecToStr(old), DateTimeToStr(dtRef),
                    qidBefore.ToString(), bMoved ? " -> " + m_qidStart.ToString() : std::string(), m_qidEnd.ToString()),
        PerformanceLogType::pltCalc, 0);
  }
}

// The window.

void TPowerMeterCalc::TrimWindow(TDateTime dtNow) {
  if (m_ptPeriodType != ptHour || !m_pdbTrade || m_pdbTrade->GetSize() == 0) return;
  // With 0 the window ends at the last trade's time, not at the clock.
  if (dtNow == 0) {
    const std::optional<IntraSignal> last = TradeAt(m_pdbTrade.get(), m_pdbTrade->GetSize() - 1);
    if (!last) return;
    dtNow = last->dtDate;
  }
  const TDateTime dtWindow = WindowStart(dtNow);
  std::int32_t i = IndexOfQuote(m_pdbTrade.get(), m_qidStart);
  const std::optional<IntraSignal> first = TradeAt(m_pdbTrade.get(), i);
  // The trade found lies before the recorded start, so it was not counted from there, and
  // subtracting it would spoil the totals.
  if (first && CompareDateTimeMS(first->dtDate, m_qidStart.dtDate) < 0) return;
  // Takes away trades from the old start up to the new one. With a 5-minute window ending at
  // 10:30:15.400, a trade at 10:25:14.900 goes and one at 10:25:15.000 stays.
  for (std::optional<IntraSignal> trade = first; trade && CompareDateTimeMS(trade->dtDate, dtWindow) < 0;
       trade = TradeAt(m_pdbTrade.get(), ++i)) {
    CountTrade(*trade, -1);
  }
  const std::optional<IntraSignal> at = TradeAt(m_pdbTrade.get(), i);
  // Moves the start to the first trade still counted, so that the next trim does not subtract the
  // same trades again. When no trade or no count is left, the start is set from the clock instead.
  if (at && (m_nAgressorBuyNeg > 0 || m_nAgressorSellNeg > 0)) {
    m_qidStart = at->QuoteID();
  } else {
    m_qidStart = {WindowStart(ServerClock()), 0};
  }
  SendPowerMeter();
}

}  // namespace velmar
