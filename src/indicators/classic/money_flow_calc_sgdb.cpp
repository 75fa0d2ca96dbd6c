/*
 * Computes four indicators from prices and traded amounts, with one output line each. The two
 * running sums, money flow and accumulation/distribution, go on from the entry before the first
 * changed bar; if that entry does not exist, they are summed again from the start. The money flow
 * index refills a ring with the flows of its window, and the facilitation index is rewritten from
 * bar 0 when its scale changes. Bars are read as a block, which begins one bar early where a bar
 * is compared with the one before.
 */
#include "indicators/classic/money_flow_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/classic_bars.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {

// Money flow.

TMoneyFlowCalcSGDB::TMoneyFlowCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMoneyFlow, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TMoneyFlowCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Volume")) m_bVolume = p->AsBoolean();
}

// Needs nFromBar of at least 1, since each step takes the change from the bar before. Entry b - 1
// belongs to bar b, so the line is one shorter than the series.
std::int32_t TMoneyFlowCalcSGDB::CalcFrom(std::int32_t nFromBar, bool bFull) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData->GetSize();
  line.resize(static_cast<std::size_t>(s - 1), 0);
  // Index 0 of the block is bar nFromBar - 1, which is why k starts at 1 below.
  const auto values =
      ReadValues(*m_pdbData, {bar::High, bar::Low, m_bVolume ? bar::Volume : bar::Quantity}, nFromBar - 1, s);
  const auto mid = [&](std::int32_t i) { return (values[0][i] + values[1][i]) / 2; };
  // The total up to the bar before nFromBar; the resize above keeps it, and bar 1 starts from 0.
  double sum = nFromBar >= 2 ? line[static_cast<std::size_t>(nFromBar - 2)] : 0;
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t b = nFromBar, k = 1; b < s; ++b, ++k) {
    // Quantities are counted in thousands: a midpoint that rises from 10 to 10.5 on a quantity of
    // 2000 adds 0.5 * 2 = 1.
    const double w = m_bVolume ? values[2][k] : values[2][k] / 1000;
    sum += (mid(k) - mid(k - 1)) * w;
    changes.Write(0, b - 1, sum);
    progress.Report(b - 1, s - 1);
  }
  return changes.Result();
}

void TMoneyFlowCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbData || m_pdbData->GetSize() < 2) {
    Lines()[0].clear();
  } else {
    CalcFrom(1, true);
  }
  NotificaProgress(100);
}

std::int32_t TMoneyFlowCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // CalcFrom goes on from entry nStart - 2, so the line must already hold nStart - 1 entries.
  if (nStart < 2 || Lines()[0].empty() || !m_pdbData || std::ssize(Lines()[0]) < nStart - 1) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(nStart, false);
}

// Money flow index.

TMoneyFlowIndexCalcSGDB::TMoneyFlowIndexCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMoneyFlowIndex, a_pdbData, std::move(lstParams), 1, 0, false) {}

void TMoneyFlowIndexCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("vtType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

// Each entry sums the ring of the period's flows again, so an update costs the period per bar.
std::int32_t TMoneyFlowIndexCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t p = m_nPeriod;
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  // A period below 1 has no ring to fill.
  if (p < 1 || s < p + 1) {
    line.clear();
    NotificaProgress(100);
    return 0;
  }
  const bool bFull = nStart <= p || line.empty();
  // An update begins early enough to fill the ring: with a period of 14 and nStart 50 it reads the
  // flows of bars 37 to 50.
  const std::int32_t nFirstBar = bFull ? 1 : nStart - p + 1;
  line.resize(static_cast<std::size_t>(s - p), 0);
  m_arMoneyFlow.assign(static_cast<std::size_t>(p), 0);
  const auto values = ReadValues(*m_pdbData, {m_vtType, bar::Volume}, nFirstBar - 1, s);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFirstBar, k = 1; i < s; ++i, ++k) {
    const double price = values[0][k];
    // An unchanged price counts as a rise.
    const double sign = price < values[0][k - 1] ? -1 : 1;
    // The slot taken is that of the flow leaving the window: with a period of 14, bar 15
    // overwrites slot 0, which bar 1 had filled.
    m_arMoneyFlow[static_cast<std::size_t>((i - 1) % p)] = values[1][k] * price * sign;
    // Until the ring is full, and before nStart, a bar only adds its flow and writes no entry.
    if (i < p || i < nStart) continue;
    double positive = 0;
    double negative = 0;
    for (const double flow : m_arMoneyFlow) {
      if (flow > 0) {
        positive += flow;
      } else {
        negative += flow;
      }
    }
    // Flows of 300 and -100 give a ratio of 3 and an index of 100 - 100 / 4 = 75. Without negative
    // flow the division is avoided and the index is 100, even when there is no flow at all.
    const double index = negative == 0 ? 100 : 100 - 100 / (std::abs(positive / negative) + 1);
    changes.Write(0, i - p, index);
    progress.Report(i - p, s - p);
  }
  return bFull ? 0 : changes.Result();
}

// Market facilitation index.

TMfiCalcSGDB::TMfiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itMFI, a_pdbData, std::move(lstParams), 1, 0, false) {}

// From the latest bar with a volume and a range, when the last bar has a volume.
double TMfiCalcSGDB::ChooseScale() {
  const std::int32_t s = m_pdbData->GetSize();
  // The search moves the shared cursor, so its position is kept here and put back before
  // returning.
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  double scale = 1;
  m_pdbData->GoToIndex(s - 1);
  if (m_pdbData->GetValueByType(bar::Volume) > 0) {
    std::int32_t i = s - 1;
    // Goes back to a bar whose range and volume can set the scale, but stops at bar 0 whether it
    // fits or not.
    while (i > 0 && (m_pdbData->GetValueByType(bar::Volume) == 0 ||
                     m_pdbData->GetValueByType(bar::High) == m_pdbData->GetValueByType(bar::Low))) {
      m_pdbData->GoToIndex(--i);
    }
    const double volume = m_pdbData->GetValueByType(bar::Volume);
    if (volume > 0) {
      // A range of 0.5 on a volume of 2000 gives r = 0.00025; a scale of 100000 reaches only 25,
      // so it becomes 1000000. The lower limit on r ends the loop for a range of 0, which no scale
      // would bring to 100.
      const double r = (m_pdbData->GetValueByType(bar::High) - m_pdbData->GetValueByType(bar::Low)) / volume;
      while (r * scale < 100 && r > 1e-13) scale *= 10;
    }
  }
  m_pdbData->GoToIndex(nBack);
  return scale;
}

// A line holds one scale: when the last bars choose another, every entry is written again.
std::int32_t TMfiCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData ? m_pdbData->GetSize() : 0;
  line.resize(static_cast<std::size_t>(std::max(s, 0)), 0);
  if (s == 0) {
    NotificaProgress(100);
    return 0;
  }
  const double scale = ChooseScale();
  // Scales are built by the same multiplications from 1, so comparing them exactly is enough.
  const bool bFull = nStart <= 0 || scale != m_dScale;
  m_dScale = scale;
  const std::int32_t nFrom = bFull ? 0 : nStart;
  const auto values = ReadValues(*m_pdbData, {bar::High, bar::Low, bar::Volume}, nFrom, s);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  for (std::int32_t i = nFrom, k = 0; i < s; ++i, ++k) {
    const double volume = values[2][k];
    // A bar without volume gets 0 instead of a division by zero.
    const double value = volume > 0 ? (values[0][k] - values[1][k]) / volume * scale : 0;
    if (bFull) {
      line[static_cast<std::size_t>(i)] = value;
    } else {
      changes.Write(0, i, value);
    }
    progress.Report(i, s);
  }
  if (!bFull) return changes.Result();
  NotificaProgress(100);
  return 0;
}

// Williams accumulation/distribution.

TWADCalcSGDB::TWADCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itWAD, a_pdbData, std::move(lstParams), 1, 0, false) {}

std::int32_t TWADCalcSGDB::CalcFrom(std::int32_t nFromBar, bool bFull) {
  std::vector<double>& line = Lines()[0];
  const std::int32_t s = m_pdbData->GetSize();
  line.resize(static_cast<std::size_t>(s), 0);
  const std::vector<TBarOHLC> bars = ReadPrices(*m_pdbData, nFromBar - 1, s);
  TLineChanges changes(Lines());
  TProgressSteps progress(bFull ? this : nullptr, 0, 100);
  // Entry i belongs to bar i here, so the sum goes on from the entry of the bar before, and
  // nFromBar must be at least 1.
  double sum = line[static_cast<std::size_t>(nFromBar - 1)];
  for (std::int32_t i = nFromBar, k = 1; i < s; ++i, ++k) {
    const TBarOHLC& b = bars[k];
    const double pc = bars[k - 1].dClose;
    double ad = 0;
    // The previous close widens the bar's range when the price gaps. After a close of 10, a low of
    // 9.5 and a close of 10.4 add 0.9, but with a low of 10.2 only 0.4; a high of 10.3 and a close
    // of 9.6 take off 0.7. An equal close adds nothing.
    if (b.dClose > pc) {
      ad = b.dClose - std::min(pc, b.dLow);
    } else if (b.dClose < pc) {
      ad = b.dClose - std::max(pc, b.dHigh);
    }
    sum += ad;
    changes.Write(0, i, sum);
    progress.Report(i, s);
  }
  return changes.Result();
}

void TWADCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  if (!m_pdbData || m_pdbData->GetSize() <= 2) {
    line.clear();
    return NotificaProgress(100);
  }
  line.assign(static_cast<std::size_t>(m_pdbData->GetSize()), 0);
  const std::vector<TBarOHLC> first = ReadPrices(*m_pdbData, 0, 1);
  // The first bar has no previous close, so its own low stands in; this must be set before
  // CalcFrom reads it as the starting sum.
  line[0] = first[0].dClose - first[0].dLow;
  CalcFrom(1, true);
  NotificaProgress(100);
}

std::int32_t TWADCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // CalcFrom reads entry nStart - 1, so a line with fewer than nStart entries has no sum to go on
  // from.
  if (nStart < 2 || !m_pdbData || std::ssize(Lines()[0]) < nStart) {
    CreateIndicatorValues();
    return 0;
  }
  return CalcFrom(nStart, false);
}

}  // namespace velmar
