/*
 * Copies the bars of a second asset onto the chart's bars by walking the cursors of both series,
 * storing one value per chart bar in each line. LoadParams opens the other series; OnNewData then
 * chooses between a full calculation and an update, and the mode picks the same alignment in both.
 * The bar writers read whatever bar the other series' cursor is on, so each walk must place that
 * cursor first. Without an open series no line is written and OnNewData returns at once.
 */
#include "indicators/market/asset_price_overlay_calc.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "series/calc_adjust_asset.h"

namespace velmar {
namespace {

// The values index the lines, so their order is the layout that readers see. The four prices must
// stay first, because WriteEmpty tells prices from the rest by line <= olLow.
enum TOverlayLine : std::size_t {
  olOpen,
  olClose,
  olHigh,
  olLow,
  olVolume,
  olQuantity,
  olTrades,
  olOpenInterest,
  olSettlement,
  olDate
};

TDateTime DayOf(TCustomCalcSGDB& Serie) { return std::floor(Serie.GetDate()); }

}  // namespace

TAssetPriceOverlayCalc::TAssetPriceOverlayCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itAssetPriceOverlay, a_pdbData, std::move(lstParams), c_nLines, 0, false) {
}

TAssetPriceOverlayCalc::~TAssetPriceOverlayCalc() {
  // Without this the adjustment list would keep a pointer to a destroyed subscriber.
  LeaveAdjustments();
  m_AssetSGDB.reset();
}

void TAssetPriceOverlayCalc::LeaveAdjustments() {
  // The member is cleared before the call, so calling this twice unsubscribes once.
  if (m_AdjustAsset) std::exchange(m_AdjustAsset, nullptr)->RemoveAdjustListSubscriber(this);
}

void TAssetPriceOverlayCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  m_AssetSGDB.reset();
  for (const ParamRec& param : Params()) {
    const std::string& key = param.Name;
    if (key == "AssetName") {
      // Has to come before m_AdjustAsset is overwritten, since that pointer is the only way back
      // to the previous asset's list.
      LeaveAdjustments();
      m_AssetID = TAssetIdentifier::FromString(param.ValueStr);
      m_Asset = GetOtherAsset(m_AssetID);
      TCalcDaemon* daemon = g_CalcDaemon;
      TCalcAdjustManager* adjusts = daemon ? daemon->AdjustManager() : nullptr;
      m_AdjustAsset = m_AssetID.IsCripto() || !adjusts ? nullptr : adjusts->GetAdjustAsset(m_AssetID);
      if (m_AdjustAsset) m_AdjustAsset->AddAdjustListSubscriber(this);
    } else if (key == "Adjust") {
      m_apoMode = static_cast<std::uint8_t>(param.Value);
    } else if (key == "Interval") {
      m_itInterval = static_cast<std::uint8_t>(param.Value);
    } else if (key == "Offset") {
      m_nItvOffset = param.AsInteger();
    } else if (key == "Factor") {
      m_nFactor = param.AsInteger();
    }
  }
  // Waits for the end of the loop because interval, offset and factor may follow the asset name in
  // the list.
  if (m_Asset && m_Asset->CalcData()) OpenAssetSerie(AssetFrequency());
}

// The adjustment manager may turn the configured factor into another code for this series; without
// a manager the configured one is used as it is.
std::int32_t TAssetPriceOverlayCalc::FactorCode() const {
  const TCalcDaemon* daemon = g_CalcDaemon;
  const TCalcAdjustManager* adjusts = daemon ? daemon->AdjustManager() : nullptr;
  if (!adjusts) return m_nFactor;
  return adjusts->GetAdjustFactor(
      TDataSerieIdentifier(m_AssetID, static_cast<TSerieLevel>(m_itInterval), m_nItvOffset, m_nFactor));
}

TFrequencySerieUpdate TAssetPriceOverlayCalc::AssetFrequency() const {
  if (m_Asset && m_Asset->CalcData()) {
    return m_Asset->CalcData()->GetCurrentFrequency(
        TDataSerieIdentifier(m_AssetID, static_cast<TSerieLevel>(m_itInterval), m_nItvOffset, FactorCode()));
  }
  // Without the other asset's data the chart's own frequency stands in.
  return m_pdbData ? m_pdbData->CurrentFrequency() : TFrequencySerieUpdate::fsuUnknown;
}

// Without an interval, with offset 0 or a factor below 1 there is no other series.
void TAssetPriceOverlayCalc::OpenAssetSerie(TFrequencySerieUpdate Frequency) {
  // Returning here leaves m_AssetSGDB untouched, so both callers reset it first; otherwise a
  // series with outdated settings would live on.
  if (!m_Asset || !m_Asset->CalcData() || m_nItvOffset == 0 || m_itInterval == c_nNoInterval || m_nFactor <= 0) return;
  m_AssetSGDB = TListenedSerie(
      std::make_unique<TCustomCalcPriceSGDB>(*m_Asset->CalcData(), false, Frequency, AssetIndexerOf(m_pdbData),
                                             FactorCode(), m_nItvOffset, static_cast<TSerieLevel>(m_itInterval)),
      this);
}

void TAssetPriceOverlayCalc::AdjustListChange(TCustomAdjustAsset& a_Sender) {
  // Events from any other sender, such as those of the chart's own asset, are left to the base
  // class.
  if (&a_Sender != m_AdjustAsset) return TCalcIndicatorData::AdjustListChange(a_Sender);
  m_AssetSGDB.reset();
  if (!m_Asset) return;
  OpenAssetSerie(AssetFrequency());
  // Start 0 forces the full calculation. If the series could not be opened, this returns at once
  // and the lines keep their old values.
  OnNewData(nullptr, 0, TDataChangeAction::caNothing, 0);
}

void TAssetPriceOverlayCalc::SerieFrequencyChanged() {
  TCalcIndicatorData::SerieFrequencyChanged();
  if (m_Asset && m_Asset->CalcData() && m_AssetSGDB) m_AssetSGDB->SetCurrentFrequency(AssetFrequency());
}

// Lines and bars.

void TAssetPriceOverlayCalc::SizeLines(std::int32_t N) {
  // Existing values stay and added bars start as 0, so an update only has to write the bars from
  // its start on.
  for (std::vector<double>& line : Lines()) line.resize(static_cast<std::size_t>(std::max(N, 0)), 0);
}

void TAssetPriceOverlayCalc::WriteBar(std::int32_t i) {
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  TDoubleListArray& lines = Lines();
  const auto at = static_cast<std::size_t>(i);
  lines[olOpen][at] = A.Open();
  lines[olClose][at] = A.Close();
  lines[olHigh][at] = A.Max();
  lines[olLow][at] = A.Min();
  lines[olVolume][at] = A.Volume();
  lines[olQuantity][at] = A.QuantidadeConverted();
  lines[olTrades][at] = static_cast<double>(A.Negocios());
  lines[olOpenInterest][at] = static_cast<double>(A.ContratosAbertos());
  lines[olSettlement][at] = A.Ajuste();
  lines[olDate][at] = A.Date();
}

void TAssetPriceOverlayCalc::WriteEmpty(std::int32_t i) {
  TDoubleListArray& lines = Lines();
  const auto at = static_cast<std::size_t>(i);
  // The empty open is also a marker: MergeByTime looks for it to find the last chart bar that
  // holds data.
  for (std::size_t line = 0; line < lines.size(); ++line) lines[line][at] = line <= olLow ? NoValue : 0;
}

// Adds a later bar of the other asset to a chart bar already written. Open and date stay those of
// the first bar; close, open interest and settlement take the newest. High 10, low 8, volume 100
// folded with 11, 9, 50 gives 11, 8, 150. Bars must come in time order and once each, because the
// amounts are summed.
void TAssetPriceOverlayCalc::FoldBar(std::int32_t j) {
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  TDoubleListArray& lines = Lines();
  const auto at = static_cast<std::size_t>(j);
  lines[olClose][at] = A.Close();
  lines[olHigh][at] = std::max(lines[olHigh][at], A.Max());
  // A stored low that does not compare (the empty value is below every price) keeps the new one.
  const double low = lines[olLow][at];
  lines[olLow][at] = low != NoValue && !std::isnan(low) && low < A.Min() ? low : A.Min();
  lines[olVolume][at] += A.Volume();
  lines[olQuantity][at] += A.QuantidadeConverted();
  lines[olTrades][at] += static_cast<double>(A.Negocios());
  lines[olOpenInterest][at] = static_cast<double>(A.ContratosAbertos());
  lines[olSettlement][at] = A.Ajuste();
}

void TAssetPriceOverlayCalc::ReportProgress(double dDone) {
  const auto p = static_cast<std::int32_t>(std::nearbyint(dDone * 100));
  // Sends a percentage only when it has grown, so a long series does not cause a message for each
  // bar.
  if (p > m_nLastProgress && m_nLastProgress < 100) {
    m_nLastProgress = p;
    NotificaProgress(p);
  }
}

// Full calculation.

void TAssetPriceOverlayCalc::CreateIndicatorValues() {
  m_nLastProgress = 0;
  if (m_AssetSGDB && m_pdbData) {
    const std::int32_t N = m_pdbData->GetSize();
    SizeLines(N);
    if (m_apoMode == c_apoMerge) {
      // The merge reads the first bar of both series before it checks anything, so neither may be
      // empty.
      if (N > 0 && m_AssetSGDB->GetSize() > 0) MergeByTime(N);
    } else if (m_apoMode == c_apoAtOrAfter) {
      AtOrAfter(N);
    } else {
      FromLast(N);
    }
  }
  NotificaProgress(100);
}

void TAssetPriceOverlayCalc::MergeByTime(std::int32_t N) {
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  B.PriorAll();
  A.PriorAll();
  const std::int32_t s0 = B.GetActualIndex();
  bool bMerged = false;
  std::int32_t k = 0;
  const TDateTime dayB = DayOf(B);
  // Only whole days are compared here, so a different time of day at the start does not count as a
  // gap.
  if (dayB >= DayOf(A)) {
    if (dayB > DayOf(A)) {
      // Everything of the other asset before the chart's first day goes into its first bar, once.
      WriteBar(0);
      bool bMoved = A.Next();
      while (bMoved && DayOf(A) < dayB) {
        FoldBar(0);
        bMoved = A.Next();
      }
      bMerged = true;
    } else {
      WriteBar(0);
    }
    k = 1;
  } else {
    if (!B.GoToQuoteID(A.QuoteID())) {
      B.Next();
      if (DayOf(B) != DayOf(A)) B.Prior();
    }
    // The number of chart bars before the other asset begins. With chart days 1 to 5 and a first
    // day of 3, n is 2: bars 0 and 1 are empty, bar 2 gets the first bar and the loop goes on at
    // 3.
    const std::int32_t n = std::min(B.GetActualIndex() - s0, N - 1);
    for (std::int32_t i = 0; i < n; ++i) WriteEmpty(i);
    WriteBar(n);
    k = n + 1;
  }
  ReportProgress(static_cast<double>(k) / N);
  std::int32_t last = A.GetActualIndex();
  while (k < N && B.Next()) {
    const TQuoteIdentifier q = B.GetQuoteID();
    const bool bExact = A.GoToQuoteID(q);
    // How many bars the other asset advanced since the last chart bar: 1 is a plain copy, more
    // means bars were skipped, and 0 or less means it has nothing new.
    std::int32_t d = A.GetActualIndex() - last;
    if (d == 1) {
      WriteBar(k);
    } else if (d > 1) {
      // An inexact search stopped before the chart's bar, so the following bar is taken and the
      // one before it joins the skipped ones.
      if (!bExact) {
        A.Next();
        d = A.GetActualIndex() - last;
      }
      // Goes back to collect the skipped bars. With last 4 and a match at 7, d is 3: bar 4 is
      // written again, 5 and 6 are folded into it, and 7 goes to bar k.
      A.PriorN(d);
      // The skipped bars belong to the last chart bar with data, which may lie several empty bars
      // back.
      std::int32_t j = k - 1;
      while (j > 0 && Lines()[olOpen][static_cast<std::size_t>(j)] == NoValue) --j;
      std::int32_t nCount = 0;
      if (bMerged) {
        bMerged = false;
      } else {
        WriteBar(j);
        A.Next();
        nCount = 1;
      }
      while (nCount < d) {
        FoldBar(j);
        ++nCount;
        if (!A.Next()) break;
      }
      WriteBar(k);
    } else {
      WriteEmpty(k);
    }
    last = A.GetActualIndex();
    ++k;
    ReportProgress(static_cast<double>(k) / N);
  }
  // Bars of the other asset newer than the chart's last bar are folded into that bar, so its close
  // is the latest one.
  if (!B.HasNext() && A.HasNext() && k == N) {
    while (A.Next()) FoldBar(N - 1);
  }
}

// A search that fails leaves the cursor on the bar before, or on the first bar when every bar is later; only the
// first case steps on, also when the bar before is the first one.
void TAssetPriceOverlayCalc::MatchAtOrAfter() {
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  const TQuoteIdentifier q = m_pdbData->GetQuoteID();
  // With other bars on days 1, 3 and 5, a chart bar of day 2 stops on 1 and steps to 3. One of day
  // 0 also stops on 1, which is already later, and stays.
  if (!A.GoToQuoteID(q) && A.GetQuoteID() < q) A.Next();
}

void TAssetPriceOverlayCalc::AtOrAfter(std::int32_t N) {
  TCustomCalcSGDB& B = *m_pdbData;
  if (m_AssetSGDB->GetSize() <= 0) return;
  B.PriorAll();
  for (std::int32_t i = 0; i < N; ++i) {
    MatchAtOrAfter();
    WriteBar(i);
    B.Next();
    ReportProgress(static_cast<double>(i) / N);
  }
}

// Pairs bars by their distance from the end and ignores dates. With 5 chart bars and 3 other bars,
// chart bars 4, 3 and 2 are filled and 1 and 0 are empty.
void TAssetPriceOverlayCalc::FromLast(std::int32_t N) {
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  B.NextAll();
  A.NextAll();
  bool bHasBar = A.GetSize() > 0;
  for (std::int32_t i = N - 1; i >= 0; --i) {
    if (bHasBar) {
      WriteBar(i);
    } else {
      WriteEmpty(i);
    }
    B.Prior();
    // Once the other series has run out the flag stays false, so the remaining, older chart bars
    // are all empty.
    bHasBar = bHasBar && A.Prior();
    ReportProgress(1 - static_cast<double>(i) / N);
  }
}

// Updates.

std::int32_t TAssetPriceOverlayCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_AssetSGDB || !m_pdbData) return nStart;
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  const std::int32_t N = B.GetSize();
  SizeLines(N);
  if (N <= 0 || A.GetSize() <= 0) return nStart;
  if (m_apoMode == c_apoMerge) return UpdateMerge(nStart, N);
  if (m_apoMode == c_apoAtOrAfter) {
    MoveTo(B, nStart);
    MatchAtOrAfter();
    // Bars before the start that matched the same bar of the other asset are written again.
    const std::int32_t nMatched = A.GetActualIndex();
    // Example: start 10, with chart bars 8, 9 and 10 all matching other bar 4. The walk lowers the
    // start to 8, finds another match at 7 and steps back onto 8. The lowered start is returned,
    // so listeners are told about the rewritten bars too.
    while (nStart > 0 && B.Prior()) {
      MatchAtOrAfter();
      if (A.GetActualIndex() != nMatched) {
        B.Next();
        break;
      }
      --nStart;
    }
    for (std::int32_t i = nStart; i < N; ++i) {
      MatchAtOrAfter();
      WriteBar(i);
      B.Next();
    }
    return nStart;
  }
  B.NextAll();
  A.NextAll();
  bool bHasBar = true;
  for (std::int32_t i = N - 1; i >= nStart; --i) {
    if (bHasBar) {
      WriteBar(i);
    } else {
      WriteEmpty(i);
    }
    B.Prior();
    bHasBar = bHasBar && A.Prior();
  }
  return nStart;
}

std::int32_t TAssetPriceOverlayCalc::UpdateMerge(std::int32_t nStart, std::int32_t N) {
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& A = *m_AssetSGDB;
  MoveTo(B, nStart - 1);
  // Places the other series where the bar before the start left it, so the loop can measure its
  // advance from there.
  A.GoToQuoteID(B.GetQuoteID());
  std::int32_t b = A.GetActualIndex();
  std::int32_t k = nStart;
  while (k < N && B.Next()) {
    const TQuoteIdentifier q = B.GetQuoteID();
    const bool bExact = A.GoToQuoteID(q);
    if (A.GetActualIndex() == b) {
      WriteEmpty(k);
    } else {
      std::int32_t d = A.GetActualIndex() - b;
      if (d == 1) {
        WriteBar(k);
      } else if (d > 1) {
        if (!bExact) {
          A.Next();
          d = A.GetActualIndex() - b;
        }
        A.PriorN(d);
        // That bar may still hold newer bars folded in at the end of an earlier pass. Writing it
        // again restarts its sums, so nothing is added twice.
        WriteBar(k - 1);
        std::int32_t nCount = 1;
        // Next has to stand before the count test: with b 4 and d 3 it folds 5 and 6, then still
        // moves to 7, the bar that WriteBar(k) needs.
        while (A.Next() && nCount < d) {
          FoldBar(k - 1);
          ++nCount;
        }
        WriteBar(k);
      } else {
        WriteEmpty(k);
      }
    }
    b = A.GetActualIndex();
    ++k;
  }
  if (B.HasNext()) return nStart;
  if (A.HasNext() && k == N) {
    while (A.Next()) FoldBar(N - 1);
  }
  return nStart;
}

void TAssetPriceOverlayCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                       std::int32_t) {
  if (!m_AssetSGDB || !m_pdbData) return;
  std::int32_t nStart = 0;
  // An update needs earlier values to build on, so empty lines, a start of 0 or a full change lead
  // to the full calculation.
  if (a_nStart != 0 && !Lines()[olOpen].empty() && a_atType != TDataChangeAction::caFull) {
    nStart = a_nStart;
    // The start then counts bars of the other series and must be translated. If its bar is of day
    // 12 and the chart has days 11 and 14 at 7 and 8, the search stops on 7 and the step gives 8.
    if (Sender == m_AssetSGDB.get()) {
      MoveTo(*m_AssetSGDB, a_nStart);
      if (!m_pdbData->GoToQuoteID(m_AssetSGDB->QuoteID())) m_pdbData->Next();
      nStart = m_pdbData->GetActualIndex();
    }
    nStart = CreateIndicatorValuesRT(nStart);
  } else {
    CreateIndicatorValues();
  }
  if (nStart < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(nStart, nStart); nMapped >= 0) {
    NotifyNewValues(nStart, nMapped, nStart, a_atType);
  }
}

bool TAssetPriceOverlayCalc::GetAvgIndicatorValues(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = 0;
  const std::vector<double>& closes = Lines()[olClose];
  if (Lines()[olOpen].empty() || !m_pdbData) return false;
  // Lines and series are aligned at their ends, as their sizes can differ. With 101 chart bars,
  // 100 closes, the cursor on 100 and offset 0, the index is 100 - 1 = 99, the last close.
  const std::int32_t nIndex =
      m_pdbData->GetActualIndex() + (static_cast<std::int32_t>(closes.size()) - m_pdbData->GetSize()) - OffSet();
  if (nIndex < 0 || nIndex >= std::ssize(closes) || closes[static_cast<std::size_t>(nIndex)] == NoValue) return false;
  a_sValue = closes[static_cast<std::size_t>(nIndex)];
  return true;
}

}  // namespace velmar
