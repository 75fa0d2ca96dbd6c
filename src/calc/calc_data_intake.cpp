// What the calculation loader and the calculation thread hand to an asset's series through its calculation data:
// history, progress, subscription failures, checksums and rebuild tests, and the local windows of a series.
#include <fmt/format.h>

#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "calc/calc_log.h"
#include "core/guarded.h"
#include "core/translator.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "series/period_data_serie.h"
#include "series/serie_rules.h"
#include "series/trade_data_serie.h"

namespace velmar {

// Intake.

void TCalcData::AddDataSerieHistory(const TDataSerieIdentifier& DataSerieID, std::shared_ptr<TPageDataSerie> lstQuotes,
                                    const DataSerieRequest& a_Request) {
  TCustomDataSerie* serie = DataSerieID.Level == TSerieLevel::lvVolume
                                ? FindDataSerie(DataSerieID, a_Request.qidBegin.dtDate, a_Request.qidEnd.dtDate)
                                : FindDataSerie(DataSerieID);
  if (!serie) {
    LogCalcPerformance("TCalcData.AddDataSerieHistory : Cannot update serie history. " + DataSerieID.ToString());
    return;
  }
  // Progress is set to 100 before the history goes in, so the download counts as finished even
  // when AddHistory throws.
  serie->SetDownloadProgress(100);
  // A failure in one series ends here as a silent report. The handler uses just the identifier and
  // the error text, because lstQuotes may already have been moved from by then.
  Guarded([&] { serie->AddHistory(std::move(lstQuotes), a_Request); },
          [&](const std::string& error) {
            TExceptionObject::SilentException(
                this, fmt::format("TCalcData.AddDataSerieHistory: {} | {}", DataSerieID.ToString(), error));
          });
}

void TCalcData::AddSerieChecksum(const TDataSerieIdentifier& DataSerieID,
                                 std::vector<std::shared_ptr<TPageDataSerie>> lstQuotes,
                                 std::vector<TQuoteIdentifier> lstDates) {
  if (TCustomDataSerie* serie = FindDataSerie(DataSerieID)) {
    serie->AddSerieChecksum(std::move(lstQuotes), std::move(lstDates));
  }
}

void TCalcData::AddQuoteSerieProgress(const TDataSerieIdentifier& DataSerieID, std::int32_t nProgress) {
  TCustomDataSerie* serie = FindDataSerie(DataSerieID);
  if (!serie) return;
  // Stored before the notification, so that anyone who reads the progress while being told sees
  // the new number.
  serie->SetDownloadProgress(nProgress);
  serie->NotificaProgress(0);
}

void TCalcData::SubscribeFail(const TDataSerieIdentifier& a_DataSerieID) {
  if (TCustomDataSerie* serie = FindDataSerie(a_DataSerieID)) serie->SubscribeFail();
}

void TCalcData::SubscribeFail() {
  for (const auto& serie : m_lstDataSeries) serie->SubscribeFail();
}

void TCalcData::RequestChecksum(const TDataSerieIdentifier& a_DataSerieID) {
  if (TCustomDataSerie* serie = FindDataSerie(a_DataSerieID)) serie->RequestCheckSum();
}

void TCalcData::ComputeChecksum() {
  for (const auto& serie : m_lstDataSeries) {
    m_ParentAsset.Daemon().RequestDataSerieChecksum(serie->DataSerieID(), 0, 0, 0, serie->ChecksumDate());
  }
}

// The date has no effect: the same flag is raised for any day passed in.
void TCalcData::RemoveIntraday(TDateTime) { m_bRemoveIntra = true; }

void TCalcData::RecomputeIndicators(bool a_bUseRT) {
  for (const auto& serie : m_lstDataSeries) serie->RecomputeIndicators(a_bUseRT);
}

// Rebuilds every derived series both ways and reports where the two results differ; the chosen way is kept.
void TCalcData::RecreateAllQuotes(bool a_bUseRT) {
  const std::string_view chosen = a_bUseRT ? "RT" : "Full";
  const std::string_view other = a_bUseRT ? "Full" : "RT";
  for (const auto& owned : m_lstDataSeries) {
    TCustomDataSerie& serie = *owned;
    // A series without a base has nothing to be derived from, so it is left as it is.
    if (!serie.BaseDataSerie()) continue;
    const TStopwatch stopwatch;
    // The way that was not chosen runs first, so that the second rebuild leaves the series in the
    // chosen state. With a_bUseRT true, the order is full, then RT.
    serie.RecreateSerie(!a_bUseRT);
    std::unique_ptr<TPageDataSerie> clone;
    TPageDataSerie* built = serie.Serie();
    // The second rebuild works on the same series, so the first result has to be copied to be
    // compared. Without a copy the values are requested instead and the comparison is skipped, but
    // the chosen rebuild still runs.
    if (!built || !built->Clone("", serie.DataSerieID(), clone) || !clone) {
      const TQuoteIdentifier from = serie.IsBaseTradeSerie() ? m_ParentAsset.Quote().LastQuoteID() : TQuoteIdentifier{};
      serie.RequestSerieValues(from, {}, 0);
      clone.reset();
    }
    const std::int32_t nFirstSize = clone ? clone->Count() : 0;
    serie.RecreateSerie(a_bUseRT);
    const std::int32_t nSecondSize = serie.Size();
    // Sorts the two sizes by way rather than by order of running, so the log reads RT first in
    // both cases. With a_bUseRT true, a first pass of 120 items and a second of 118 are logged as
    // 118<>120.
    const std::int32_t nRTSize = a_bUseRT ? nSecondSize : nFirstSize;
    const std::int32_t nFullSize = a_bUseRT ? nFirstSize : nSecondSize;
    // Different sizes are reported alone: the items would no longer line up index by index.
    if (clone && nRTSize != nFullSize) {
      AppendLogError("{} Wrong size:{}<>{}", serie.ToString(), nRTSize, nFullSize);
    } else if (clone) {
      TPageDataSerie& kept = *serie.Serie();
      for (std::int32_t i = 0; i < nSecondSize; ++i) {
        const QuoteRec* first = clone->GetItem<QuoteRec>(i);
        const QuoteRec* second = kept.GetItem<QuoteRec>(i);
        if (!first || !second || *first == *second) continue;
        AppendLogError("{}Wrong index: {}", serie.ToString(), i);
        // The first record comes from the copy, hence the labels in the order other, chosen.
        WriteDifferenceBetweenQuotes(*first, *second, other, chosen);
      }
    }
    // The time covers both rebuilds, the copy and the comparison, not the chosen rebuild alone.
    LogCalcPerformance(
        fmt::format("TCalcData.RecreateAllQuotes: Recriado DataSeries ({}) {}", chosen, serie.ToString()),
        stopwatch.ElapsedNanos());
  }
}

// Daily bars.

const DailyQuoteRec* TCalcData::GetLastDailyQuote() { return DailyAt(GetAbsoluteDailyCount() - 1); }

const DailyQuoteRec* TCalcData::GetSecondToLastDailyQuote() {
  // Five bars give index 3; a single bar would give -1, so fewer than two bars answer null at
  // once.
  return GetAbsoluteDailyCount() < 2 ? nullptr : DailyAt(GetAbsoluteDailyCount() - 2);
}

bool TCalcData::FindDailyCote(TDateTime dtDate, std::int32_t& nPos) {
  // Set first, so that a missing daily series also leaves -1 in nPos.
  nPos = -1;
  TPageDataSerie* page = m_DailyDataSerie ? m_DailyDataSerie->Serie() : nullptr;
  return page && page->Find(TQuoteIdentifier{dtDate, 0}, nPos);
}

// An index asset moves in whole points.
double TCalcData::GetPriceIncrement() const {
  const std::string& ticker = m_ParentAsset.Ticker();
  if (m_ParentAsset.Setor() == Translate("CalcDataU", "Index") || ticker == "IBOV" || ticker == "DJI") return 1;
  // RoundTo takes a power of ten, so the digit count is negated: 2 display digits become -2, which
  // rounds to hundredths.
  return RoundTo(m_ParentAsset.MinPriceIncrement(), -m_ParentAsset.DisplayDigits());
}

// Local windows.

void TCalcData::CreateSerieLocally(const TDataSerieIdentifier& a_DataSerieID) {
  if (a_DataSerieID.Level == TSerieLevel::lvVolume) return;
  TCustomDataSerie* serie = FindDataSerie(a_DataSerieID);
  if (!serie) {
    AppendLogError("TCalcData.CreateSerieLocally: {} not found", a_DataSerieID.ToString());
    return;
  }
  // A base, an existing trade series or items already held are each enough to build the values
  // right away.
  if (serie->BaseDataSerie() || m_TradeDataSerie || serie->Size() > 0) return serie->CreateSerieValuesLocally();
  // Here the call ends once the trade series is there; this series' own CreateSerieValuesLocally
  // is not run. Daily and trade series go on to the call below.
  if (a_DataSerieID.IsIntraday() && !a_DataSerieID.IsTradeSerie()) {
    BaseTradeSerie();
    return;
  }
  serie->CreateSerieValuesLocally();
}

std::unique_ptr<TPageDataSerie> TCalcData::GetLocalDataSerie(const DataSerieRequest& SerieRequest) {
  TCustomDataSerie* serie = FindDataSerie(SerieRequest.DataSerieID);
  TPageDataSerie* page = serie ? serie->Serie() : nullptr;
  if (!page) return nullptr;
  const TCalcDaemon& daemon = m_ParentAsset.Daemon();
  TQuoteIdentifier qidEnd;
  if (m_bIsReplay) {
    const TDateTime dtClock = daemon.ServerClock(true);
    // In a replay the window must not run past the replay clock. Daily and longer bars stop at the
    // day before, since the bar of the running day would show its outcome: clock 45000.6 gives
    // 44999. Intraday items stop at the last identifier before the next millisecond, so those at
    // the clock's own time are included.
    qidEnd = SerieRequest.DataSerieID.IsDailyOrLonger() ? TQuoteIdentifier{std::floor(dtClock) - 1, 0}
                                                        : TQuoteIdentifier{dtClock + OneMillisecond, 0}.Prior();
    // The requested end can move the replay limit earlier, not later.
    if (!SerieRequest.qidEnd.IsNull() && CompareQuoteID(SerieRequest.qidEnd, qidEnd) < 0) qidEnd = SerieRequest.qidEnd;
  } else {
    qidEnd = SerieRequest.qidEnd.IsNull() ? TQuoteIdentifier{daemon.ServerClock(false), 0} : SerieRequest.qidEnd;
  }
  std::int32_t nLast = -1;
  page->Find(qidEnd, nLast);
  // A position before the first item becomes 0; notAfterEnd below then turns the window down if
  // that item lies after the end.
  nLast = std::max(nLast, 0);
  const auto notAfterEnd = [&](std::int32_t nIndex) {
    // The item's second part is replaced by 0, so items sharing the end's exact time still count
    // as inside.
    return CompareQuoteID({page->QuoteIDOf(page->GetItem(nIndex)).dtDate, 0}, qidEnd) <= 0;
  };
  std::int32_t nFirst = 0;
  if (SerieRequest.qidBegin.IsNull() && SerieRequest.nCandles > 0 && !serie->IsBaseTradeSerie() && notAfterEnd(nLast)) {
    // Counts back from the end when no start is given. With nLast 500 and nCandles 100 the window
    // begins at 400; a shorter series begins at 0.
    nFirst = std::max(nLast - SerieRequest.nCandles, 0);
  } else if (!page->Find(SerieRequest.qidBegin, nFirst)) {
    // On a miss the position is taken as that of the item before the start, so the window begins
    // one further on.
    ++nFirst;
  }
  const bool bFromBegin = SerieRequest.qidBegin.IsNull() ||
                          CompareQuoteID(page->QuoteIDOf(page->GetItem(nFirst)), SerieRequest.qidBegin) >= 0;
  // Null means that no local window fits the request. Because of >=, a window of a single item is
  // turned down too.
  if (nFirst >= nLast || !bFromBegin || !notAfterEnd(nLast)) return nullptr;
  auto window = std::make_unique<TPageDataSerie>("", SerieRequest.DataSerieID, nullptr,
                                                 TPageDataSerieOptions{.bPreventInitialize = true});
  // Both ends are copied, hence the + 1: 400 to 500 is 101 items.
  window->AddBatch(*page, nFirst, nLast - nFirst + 1);
  // An empty window is logged yet still returned, so callers have to tell it apart from null.
  if (window->Count() == 0) {
    AppendLogCalc("TCalcData.GetLocalDataSerie: {} | Count=0", SerieRequest.DataSerieID.ToString());
  } else {
    AppendLogCalc("TCalcData.GetLocalDataSerie: {} | First={} Last={}", SerieRequest.DataSerieID.ToString(),
                  window->QuoteIDOf(window->GetItem(0)).ToString(),
                  window->QuoteIDOf(window->GetItem(window->Count() - 1)).ToString());
  }
  return window;
}

}  // namespace velmar
