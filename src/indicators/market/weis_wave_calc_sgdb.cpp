/*
 * Splits a price series into waves at the pivots of a top and bottom detector and keeps either a
 * ramp per bar or a small table of recent waves. LoadParams obtains the detector; the calculations
 * read it at the bar under the series' cursor, so the cursor has to be placed before a pivot is
 * asked for. The full pass walks forward for the ramps and backward for the table. A real-time
 * pass goes on from what the last one stored: the open wave's first bar and sign, or the price of
 * the table's newest pivot.
 */
#include "indicators/market/weis_wave_calc_sgdb.h"

#include <cmath>

#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/serie_cursor.h"
#include "indicators/market/market_params.h"
#include "indicators/market/top_bottom_detector_calc_sgdb.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The table's slots: rising waves in 0 to 2, falling ones in 3 to 5, newest first.
constexpr std::size_t c_nRising = 0;
constexpr std::size_t c_nFalling = 3;
constexpr std::size_t c_nSlots = 6;
// The table is built from the seven latest pivots: six waves.
constexpr std::int32_t c_nTablePivots = 7;

// Moves one group of the table a slot down, the oldest wave dropping out, and writes the new one first.
void PushWave(TDoubleListArray& lines, std::size_t nFirst, double dVolume, double dTravel) {
  for (std::size_t line = 0; line < 2; ++line) {
    std::vector<double>& values = lines[line];
    // The older value moves first, or it would be overwritten: with nFirst 3, slot 4 goes to slot
    // 5, then slot 3 to slot 4, and slot 3 is free for the new wave.
    values[nFirst + 2] = values[nFirst + 1];
    values[nFirst + 1] = values[nFirst];
  }
  lines[0][nFirst] = dVolume;
  lines[1][nFirst] = dTravel;
}

}  // namespace

TWeisWaveCalcSGDB::TWeisWaveCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                                     std::int32_t nLines)
    : TCalcIndicatorData(nID, IndicatorType::itWeisWave, a_pdbData, std::move(lstParams), nLines, 1, false) {}

TWeisWaveCalcSGDB::~TWeisWaveCalcSGDB() = default;

void TWeisWaveCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* period = FindParam("nPeriod")) m_nPeriod = period->AsInteger();
  ParamArray params{IntegerParam("nPeriod", m_nPeriod)};
  m_ToposFundosSGDB =
      dynamic_cast<TTopBottomDetectorCalcSGDB*>(RequestSubCalculator(IndicatorType::itTopBottomDetector, params));
}

bool TWeisWaveCalcSGDB::PivotAt(double& dPrice) {
  dPrice = 0;
  return m_ToposFundosSGDB->GetValue(this, dPrice);
}

double TWeisWaveCalcSGDB::Travel(TCustomCalcPriceSGDB& serie, double dOpen, double dPivot) const {
  TCalcDaemon* daemon = g_CalcDaemon;
  if (daemon && daemon->ExchangeManager().IsBMF(serie.AssetID().nBolsa)) {
    return std::abs(dOpen - dPivot);
  }
  // An open of 10.00 and a pivot of 10.50 with an increment of 0.01 give 50. Without a daemon the
  // exchange cannot be asked, and the travel is counted in increments too.
  const double dIncrement = serie.Data() ? serie.Data()->GetPriceIncrement() : serie.PriceIncrement();
  return std::abs((dOpen - dPivot) / dIncrement);
}

void TWeisWaveCalcSGDB::CreateIndicatorValues() {
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (!serie || !m_ToposFundosSGDB) {
    // Without the pivots or the bars' quantities there are no waves.
    for (std::vector<double>& line : Lines()) line.clear();
    m_bRTLock = false;
    return NotificaProgress(100);
  }
  const TSerieCursorKeeper keep(*serie);
  if (IndType() == IndicatorType::itWeisWaveForm) {
    CalcWaveTable(*serie);
  } else {
    CalcWaveLine(*serie);
  }
  m_bRTLock = false;
  NotificaProgress(100);
}

std::int32_t TWeisWaveCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  auto* serie = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData);
  if (m_bRTLock || !serie || !m_ToposFundosSGDB) return -1;
  const TSerieCursorKeeper keep(*serie);
  if (IndType() == IndicatorType::itWeisWaveForm) return UpdateWaveTable(*serie, nStart);
  return UpdateWaveLine(*serie);
}

std::int32_t TWeisWaveCalcSGDB::WalkWaves(TCustomCalcPriceSGDB& serie, bool bFull) {
  std::vector<double>& line = Lines()[0];
  const auto nCount = static_cast<std::int32_t>(line.size());
  TPercentProgress progress(bFull ? this : nullptr);
  double LAST = 0;
  double PREV = 0;
  double SUM = 0;
  std::int32_t nResult = -1;
  for (;;) {
    const std::int32_t i = serie.GetActualIndex();
    if (i >= nCount) break;
    // The imbalance counts by size alone, whichever side was the stronger; the sign is the wave's.
    SUM += std::abs(serie.QtdBuyConverted() - serie.QtdSellConverted()) * m_nFactor;
    double dPivot = 0;
    const bool bPivot = PivotAt(dPivot);
    if (bPivot) {
      PREV = LAST;
      LAST = dPivot;
    }
    auto& value = line[static_cast<std::size_t>(i)];
    // A wave is drawn when a pivot ends it, or at the last bar while it is still open. Bars 4 to 7
    // with a sum of 80 give a step of 20: bars 4, 5 and 6 take 20, 40 and 60, and bar 7 takes 80.
    // An end that already holds the sum leaves the ramp as it is.
    if (value != SUM && (bPivot || i == nCount - 1)) {
      if (nResult < 0) nResult = m_nX0;
      const double STEP = SUM / (i - m_nX0 + 1);
      for (std::int32_t k = m_nX0; k < i; ++k) line[static_cast<std::size_t>(k)] = (k - m_nX0 + 1) * STEP;
      value = SUM;
    }
    if (bPivot) {
      // The pivot bar belongs to the wave it ends, so the next one starts a bar later with an
      // empty sum.
      m_nX0 = i + 1;
      SUM = 0;
      if (bFull) {
        // The wave that starts goes down from a top. At the first pivot PREV is still 0.
        m_nFactor = PREV < LAST ? -1 : 1;
      } else {
        // A real-time walk starts inside the open wave and has no earlier pivot prices to compare,
        // so the stored sign is turned.
        m_nFactor = -m_nFactor;
      }
    }
    progress.Report(i, nCount);
    if (i == nCount - 1 || !serie.Next()) break;
  }
  return nResult;
}

void TWeisWaveCalcSGDB::CalcWaveLine(TCustomCalcPriceSGDB& serie) {
  m_bRTLock = true;
  m_nX0 = 0;
  m_nFactor = 1;
  std::vector<double>& line = Lines()[0];
  line.assign(static_cast<std::size_t>(std::max(serie.GetSize(), 0)), 0);
  if (line.empty() || m_ToposFundosSGDB->Values().empty() || m_ToposFundosSGDB->Values()[0].empty()) return;
  serie.PriorAll();
  m_nX0 = serie.GetActualIndex();
  WalkWaves(serie, true);
}

std::int32_t TWeisWaveCalcSGDB::UpdateWaveLine(TCustomCalcPriceSGDB& serie) {
  std::vector<double>& line = Lines()[0];
  if (line.empty()) {
    CalcWaveLine(serie);
    return 0;
  }
  line.resize(static_cast<std::size_t>(std::max(serie.GetSize(), 0)), 0);
  // After a pivot on the last bar the open wave starts beyond the line, and there is nothing to
  // draw until another bar comes.
  if (m_nX0 >= std::ssize(line)) return -1;
  serie.GoToIndex(m_nX0);
  return WalkWaves(serie, false);
}

void TWeisWaveCalcSGDB::CalcWaveTable(TCustomCalcPriceSGDB& serie) {
  TDoubleListArray& lines = Lines();
  lines[0].assign(c_nSlots, 0);
  lines[1].assign(c_nSlots, 0);
  if (serie.GetValidSize() <= 0) return;
  // The walk goes from the newest bar back. At a pivot, VOL holds the bars after it up to and
  // including the newer pivot, and OPEN is the open of the bar just after it, the wave's first.
  serie.NextAll();
  double VOL = 0;
  std::size_t FS = c_nFalling;
  std::size_t RS = c_nRising;
  std::int32_t F = 0;
  double OPEN = serie.Open();
  TPercentProgress progress(this);
  do {
    double dPivot = 0;
    if (!PivotAt(dPivot)) {
      VOL += serie.QuantidadeConverted();
    } else {
      m_sPrevTopBot = m_sCurrTopBot;
      m_sCurrTopBot = dPivot;
      // The first pivot met only cuts off the bars after it, which belong to the unfinished wave.
      // Pivots of 12, 10 and 14, newest first, then give a rise from 10 to 12 in slot 0 and a fall
      // from 14 to 10 in slot 3.
      if (F >= 1) {
        // The wave runs from this older pivot to the newer one. Equal pivot prices can give two waves of one
        // direction in a row: a wave whose group is full is left out.
        const bool bFalling = m_sPrevTopBot <= m_sCurrTopBot;
        std::size_t& slot = bFalling ? FS : RS;
        if (slot < (bFalling ? c_nSlots : c_nFalling)) {
          lines[0][slot] = VOL;
          lines[1][slot] = Travel(serie, OPEN, m_sPrevTopBot);
          ++slot;
        }
      }
      VOL = serie.QuantidadeConverted();
      ++F;
      if (F == 1) m_sLastTopBotSerie = dPivot;
    }
    OPEN = serie.Open();
    progress.Report(F, c_nSlots);
  } while (F < c_nTablePivots && serie.Prior());
}

std::int32_t TWeisWaveCalcSGDB::UpdateWaveTable(TCustomCalcPriceSGDB& serie, std::int32_t nStart) {
  TDoubleListArray& lines = Lines();
  if (lines[0].empty()) {
    CalcWaveTable(serie);
    return 0;
  }
  if (serie.GetValidSize() <= 0) return -1;
  serie.GoToIndex(nStart);
  double P = 0;
  bool bFound = PivotAt(P);
  while (!bFound && serie.Prior()) bFound = PivotAt(P);
  // The newest pivot is known by its price: the same price as last time leaves the table alone.
  if (!bFound || P == m_sLastTopBotSerie) return -1;
  double OPEN = serie.Open();
  double VOL = serie.QuantidadeConverted();
  m_sLastTopBotSerie = P;
  while (serie.Prior()) {
    double Q = 0;
    if (PivotAt(Q)) {
      const bool bFalling = P <= Q;
      PushWave(lines, bFalling ? c_nFalling : c_nRising, VOL, Travel(serie, OPEN, P));
      break;
    }
    OPEN = serie.Open();
    VOL += serie.QuantidadeConverted();
  }
  return 0;
}

}  // namespace velmar
