/*
 * Turns price bars, or for TRIX also the values of another calculator, into one-step raw values
 * and smooths them with moving averages. A full calculation walks the series from its start and
 * keeps the intermediate values. A tail update checks that what was kept still reaches the changed
 * bar, rewrites it from there and recomputes just the outputs that depend on it, falling back to
 * the full calculation otherwise. Each step hands the next the first index it changed, with -1 for
 * no change, so the order of the steps matters. The walks move the shared cursor of the base
 * series, so each one positions it before reading.
 */
#include "indicators/classic/smooth_calc_indicator.h"

#include <algorithm>
#include <cmath>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"
#include "platform/date_time.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// These numbers go straight to GetValueByType as its field selector, so they have to agree with
// the numbering the series uses.
constexpr TSerieValueType c_vtClose = 0;
constexpr TSerieValueType c_vtHigh = 2;
constexpr TSerieValueType c_vtLow = 3;
constexpr TSerieValueType c_vtVolume = 5;
constexpr TSerieValueType c_vtQuantityConverted = 6;

// Called before any high, low or volume is read, so that a base that is not a price series ends in
// an exception instead of a calculation.
void RequirePriceSerie(TCustomCalcSGDB* Serie) {
  if (!IsPriceSerie(Serie)) ThrowInvalidCast();
}

// The two distances to the prior close make a gap count. With high 12, low 11 and prior close 9
// the candidates are 1, 3 and 2, so the range is 3 although the bar itself spans 1.
double TrueRange(double dHigh, double dLow, double dPriorClose) {
  return std::max({std::abs(dHigh - dLow), std::abs(dHigh - dPriorClose), std::abs(dLow - dPriorClose)});
}

}  // namespace

// The base.

TSmoothCalcIndicator::TSmoothCalcIndicator(std::int32_t nID, std::int32_t nPriority, std::int32_t nArrayValuesQtd,
                                           ParamArray lstParams, TCustomCalcSGDB* a_pdbData, IndicatorType a_itType)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nArrayValuesQtd, nPriority, false) {}

void TSmoothCalcIndicator::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A parameter that is absent leaves its member as it was, so a value set in a constructor
  // survives loading.
  if (const ParamRec* p = FindParam("nSmoothPeriod")) m_nSmoothPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType")) {
    m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
  }
}

void TSmoothCalcIndicator::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                     std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

void TSmoothCalcIndicator::CreateIndicatorValues() {
  if (Lines().empty()) return;
  std::vector<double>& line = Lines()[0];
  m_arRaw = line;
  if (m_nSmoothPeriod < 2) return;
  TAverageCalcSGDB::CalcAverageList(line, m_nSmoothPeriod, m_kaType, nullptr);
}

std::int32_t TSmoothCalcIndicator::SmoothInto(const std::vector<double>& Raw, std::int32_t k, std::int32_t n,
                                              RuvAverageType Kind, std::vector<double>& Line) {
  if (n < 2) {
    TLineTail tail(Line, Raw.size());
    for (std::int32_t j = std::max(k, 0); j < tail.Size(); ++j) tail.Write(j, Raw[static_cast<std::size_t>(j)]);
    return tail.Result();
  }
  // With fewer than n raw values no window is complete, so the line is emptied and no changed
  // index is reported.
  if (std::ssize(Raw) < n) {
    Line.clear();
    return -1;
  }
  TLineTail tail(Line, Raw.size() - static_cast<std::size_t>(n) + 1);
  // Output j covers raw values j to j + n - 1, so the first output touched by raw index k is k - n
  // + 1. With n = 3 and k = 10 that is output 8, over raw 8 to 10. The loop must ascend, because
  // each output is computed with the one before it; output 0 has none and passes NoValue.
  for (std::int32_t j = std::max(k - n + 1, 0); j < tail.Size(); ++j) {
    const double dPrevious = j > 0 ? tail.At(j - 1) : NoValue;
    tail.Write(j, MovingAverageAt(Raw, static_cast<std::size_t>(j + n - 1), n, Kind, dPrevious));
  }
  return tail.Result();
}

std::int32_t TSmoothCalcIndicator::SmoothRawFrom(std::int32_t k) {
  return SmoothInto(m_arRaw, k, m_nSmoothPeriod, m_kaType, Lines()[0]);
}

// True range.

TTRCalcSGDB::TTRCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothCalcIndicator(nID, 0, 1, std::move(lstParams), a_pdbData, IndicatorType::itTR) {}

// High and low are read before the cursor steps back, and Next then undoes Prior. The caller must
// make sure that there is a bar before the current one, or the two moves would not cancel out.
double TTRCalcSGDB::TrueRangeAtCursor() {
  const double dHigh = m_pdbData->GetValueByType(c_vtHigh);
  const double dLow = m_pdbData->GetValueByType(c_vtLow);
  m_pdbData->Prior();
  const double dPriorClose = m_pdbData->GetValueByType(c_vtClose);
  m_pdbData->Next();
  return TrueRange(dHigh, dLow, dPriorClose);
}

bool TTRCalcSGDB::GetOriginalValue(double& Value) {
  if (!m_pdbData) return false;
  RequirePriceSerie(m_pdbData);
  const std::int32_t nValid = m_pdbData->GetValidSize();
  // The first valid bar stands at index size - valid and has no valid bar before it. With 100 bars
  // of which 90 are valid, index 10 is refused and index 11 is the first to answer.
  if (nValid == 0 || m_pdbData->GetActualIndex() <= m_pdbData->GetSize() - nValid) return false;
  Value = TrueRangeAtCursor();
  return true;
}

// The first valid bar has no true range: raw value i belongs to the valid bar i + 1.
void TTRCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  line.clear();
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  if (!m_pdbData || m_nSmoothPeriod >= v) {
    RawLine().clear();
    return NotificaProgress(100);
  }
  RequirePriceSerie(m_pdbData);
  line.resize(static_cast<std::size_t>(v - 1));
  m_pdbData->PriorAll();
  // Moves from the first bar to the first valid one, whose close seeds the loop; the loop's first
  // Next then reaches the bar of raw value 0.
  m_pdbData->NextN(m_pdbData->GetSize() - v);
  double dPriorClose = m_pdbData->GetValueByType(c_vtClose);
  TProgressSteps progress(this, 0, 100);
  for (std::int32_t i = 0; i < v - 1 && m_pdbData->Next(); ++i) {
    line[static_cast<std::size_t>(i)] =
        TrueRange(m_pdbData->GetValueByType(c_vtHigh), m_pdbData->GetValueByType(c_vtLow), dPriorClose);
    dPriorClose = m_pdbData->GetValueByType(c_vtClose);
    progress.Report(i, v - 1);
  }
  TSmoothCalcIndicator::CreateIndicatorValues();
  NotificaProgress(100);
}

std::int32_t TTRCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  const std::int32_t nFirstValid = m_pdbData ? m_pdbData->GetSize() - v : 0;
  // Converts a bar index to a raw index. With 100 bars, 90 of them valid, the first valid bar is
  // 10, and a change at bar 15 is valid bar 5, hence raw index 4.
  const std::int32_t k = nStart - nFirstValid - 1;
  std::vector<double>& raw = RawLine();
  // k equal to the raw size is a plain append. A larger k would leave a hole between the kept
  // values and the new ones, and k of 0 or less reaches back to the start of the raw line, so both
  // calculate in full.
  if (!m_pdbData || m_nSmoothPeriod >= v || k <= 0 || k > std::ssize(raw)) {
    CreateIndicatorValues();
    return 0;
  }
  RequirePriceSerie(m_pdbData);
  raw.resize(static_cast<std::size_t>(v - 1));
  // Starts one bar early to fetch the prior close; the first Next in the loop lands on bar nStart.
  m_pdbData->GoToIndex(nStart - 1);
  double dPriorClose = m_pdbData->GetValueByType(c_vtClose);
  for (std::int32_t i = k; i < v - 1 && m_pdbData->Next(); ++i) {
    raw[static_cast<std::size_t>(i)] =
        TrueRange(m_pdbData->GetValueByType(c_vtHigh), m_pdbData->GetValueByType(c_vtLow), dPriorClose);
    dPriorClose = m_pdbData->GetValueByType(c_vtClose);
  }
  return SmoothRawFrom(k);
}

// TRIX.

TTRIXCalcSGDB::TTRIXCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nArrayValuesQtd)
    : TTRIXCalcSGDB(nID, a_itType, a_pdbData, std::move(lstParams), nArrayValuesQtd, 0) {}

// The line count is raised to nCalcAtIndex + 1 where needed, so that TrixLine always has a line to
// refer to.
TTRIXCalcSGDB::TTRIXCalcSGDB(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData, ParamArray lstParams,
                             std::int32_t nArrayValuesQtd, std::int32_t nCalcAtIndex)
    : TSmoothCalcIndicator(nID, 1, std::max(nArrayValuesQtd, nCalcAtIndex + 1), std::move(lstParams), a_pdbData,
                           a_itType),
      m_nCalcAtIndex(nCalcAtIndex) {}

void TTRIXCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  if (const ParamRec* p = FindParam("vType")) m_vtType = static_cast<TSerieValueType>(p->Value);
}

// A price series answers for each bar with the chosen field. Another calculator may have no value
// at the cursor, and its false lets the reader skip warm-up bars or notice a gap.
bool TTRIXCalcSGDB::SourceValue(double& Value) {
  if (IsPriceSerie(m_pdbData)) {
    Value = m_pdbData->GetValueByType(m_vtType);
    return true;
  }
  return m_pdbData->GetValue(this, Value);
}

void TTRIXCalcSGDB::Clear() {
  for (auto& stage : m_arStages) stage.clear();
  TrixLine().clear();
  m_Source.Clear();
}

void TTRIXCalcSGDB::KeepStageEnds() {
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<double>& stage = m_arStages[i];
    // A stage with fewer than two values has no last pair, and its recorded ends stay as they
    // were.
    if (stage.size() < 2) continue;
    m_dPrevExp[i] = stage[stage.size() - 2];
    m_dAfterExp[i] = stage.back();
  }
}

std::int32_t TTRIXCalcSGDB::WriteTrixFrom(std::int32_t e) {
  const std::vector<double>& average = m_arStages[2];
  TLineTail tail(TrixLine(), average.empty() ? 0 : average.size() - 1);
  // TRIX entry i compares averages i and i + 1, so a change at average e already alters entry e -
  // 1. Averages of 50 and then 51 give 100 * 1 / 50 = 2; a zero average before gives 0 in place of
  // a division by zero.
  for (std::int32_t i = std::max(e - 1, 0); i < tail.Size(); ++i) {
    const double dBefore = average[static_cast<std::size_t>(i)];
    tail.Write(i, dBefore != 0 ? 100 * (average[static_cast<std::size_t>(i) + 1] - dBefore) / dBefore : 0);
  }
  return tail.Result();
}

void TTRIXCalcSGDB::CalcTrix() {
  Clear();
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // A period of 9 needs at least 29 bars, since 3 * 9 + 1 = 28 must stay below the size. The lines
  // were cleared first, so a short series ends with an empty TRIX line.
  if (!m_pdbData || 3 * m_nSmoothPeriod + 1 >= nSize) return;
  TProgressSteps progress(this, 0, 50);
  m_Source.ReadAll(
      *m_pdbData, [this](double& x) { return SourceValue(x); }, [&](std::int32_t i) { progress.Report(i, nSize); });
  m_nLastIndex = m_pdbData->GetActualIndex();
  const std::vector<double>* input = &m_Source.Values();
  // Each stage copies its input before averaging in place, which keeps the source values and the
  // earlier stages intact for updates. The input pointer stays valid because the stages live in a
  // fixed array.
  for (std::vector<double>& stage : m_arStages) {
    stage = *input;
    TAverageCalcSGDB::CalcAverageList(stage, m_nSmoothPeriod, m_kaType, nullptr);
    input = &stage;
  }
  KeepStageEnds();
  WriteTrixFrom(0);
}

std::int32_t TTRIXCalcSGDB::UpdateTrix(std::int32_t nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // A start beyond the last bar changes nothing and must not trigger a recalculation.
  if (m_pdbData && nStart >= nSize) return -1;
  const std::int32_t k = m_pdbData && 3 * m_nSmoothPeriod + 1 < nSize
                             ? m_Source.ReadFrom(*m_pdbData, nStart, [this](double& x) { return SourceValue(x); })
                             : -1;
  // ReadFrom may already have cut or partly refilled the kept values when it answers -1. CalcTrix
  // begins by clearing them, so none of that remains.
  if (k < 0) {
    CalcTrix();
    return 0;
  }
  m_nLastIndex = m_pdbData->GetActualIndex();
  std::int32_t nChanged = k;
  const std::vector<double>* input = &m_Source.Values();
  // The first changed index of one stage is the starting index of the next. With period 9 and a
  // change at source index 100, the stages restart at 92, 84 and 76 at the earliest, and TRIX at
  // 75. A stage that reports -1 ends the chain, and the TRIX line is then left alone.
  for (std::size_t i = 0; i < m_arStages.size() && nChanged >= 0; ++i) {
    nChanged = SmoothInto(*input, nChanged, m_nSmoothPeriod, m_kaType, m_arStages[i]);
    input = &m_arStages[i];
  }
  KeepStageEnds();
  return nChanged < 0 ? -1 : WriteTrixFrom(nChanged);
}

void TTRIXCalcSGDB::CreateIndicatorValues() {
  CalcTrix();
  NotificaProgress(100);
}

std::int32_t TTRIXCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) { return UpdateTrix(nStart); }

// TRIX momentum.

TTRIXMCalcSGDB::TTRIXMCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TTRIXCalcSGDB(nID, IndicatorType::itTrixM, a_pdbData, std::move(lstParams), 2, 1) {}

std::int32_t TTRIXMCalcSGDB::WriteMomentumFrom(std::int32_t c) {
  const std::vector<double>& trix = Lines()[1];
  TLineTail tail(Lines()[0], trix.empty() ? 0 : trix.size() - 1);
  // Momentum entry j is TRIX j + 1 minus TRIX j, so a change at TRIX index c reaches back to entry
  // c - 1.
  for (std::int32_t j = std::max(c - 1, 0); j < tail.Size(); ++j) {
    tail.Write(j, trix[static_cast<std::size_t>(j) + 1] - trix[static_cast<std::size_t>(j)]);
  }
  return tail.Result();
}

void TTRIXMCalcSGDB::CreateIndicatorValues() {
  CalcTrix();
  Lines()[0].clear();
  WriteMomentumFrom(0);
  NotificaProgress(100);
}

std::int32_t TTRIXMCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // TRIX must be current before the momentum is derived from it. After a fallback to the full
  // calculation the index is 0, which rewrites the momentum from its start as well.
  const std::int32_t nTrix = UpdateTrix(nStart);
  if (nTrix < 0) return -1;
  const std::int32_t nMomentum = WriteMomentumFrom(nTrix);
  return TLineChanges::EarliestChange(Lines(), {nMomentum, nTrix});
}

// Ease of movement.

TArmsEaseCalcSGDB::TArmsEaseCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TSmoothCalcIndicator(nID, 1, 1, std::move(lstParams), a_pdbData, IndicatorType::itArmsEase) {
  // Stays at -1 unless the parameters carry "nPeriod"; the calculation here uses the smoothing
  // period instead.
  m_nPeriod = -1;
}

void TArmsEaseCalcSGDB::LoadParams() {
  TSmoothCalcIndicator::LoadParams();
  if (const ParamRec* p = FindParam("bVolume")) m_bVolume = p->AsBoolean();
}

// Daily and longer bars take a scale a year; shorter ones a scale a day.
bool TArmsEaseCalcSGDB::NewScalePeriod(TDateTime dtDate, TDateTime dtBefore) const {
  if (IsDailyOrLongerLevel(m_pdbData->GetLevel())) return YearOf(dtDate) != YearOf(dtBefore);
  return DateOf(dtDate) != DateOf(dtBefore);
}

// The scale is chosen at the first bar of each day (or year) that the walk meets, the first bar after the series'
// first, and holds for the rest of it: bar b takes a new one exactly when its period differs from bar b - 1's.
double TArmsEaseCalcSGDB::RawAt(std::int32_t b) {
  // Reads bar b - 1 first and then steps to b, so b must be at least 1. Unless bar b starts a new
  // scale, raw index b - 2 must already hold one, which is why callers go through the bars in
  // ascending order.
  m_pdbData->GoToIndex(b - 1);
  const double dPriorHigh = m_pdbData->GetValueByType(c_vtHigh);
  const double dPriorLow = m_pdbData->GetValueByType(c_vtLow);
  const TDateTime dtBefore = m_pdbData->GetDate();
  m_pdbData->Next();
  const double dHigh = m_pdbData->GetValueByType(c_vtHigh);
  const double dLow = m_pdbData->GetValueByType(c_vtLow);
  const double dVolume = m_pdbData->GetValueByType(m_bVolume ? c_vtVolume : c_vtQuantityConverted);
  const TDateTime dtDate = m_pdbData->GetDate();
  const auto i = static_cast<std::size_t>(b - 1);
  // Bar 1 has no earlier entry to copy a scale from, so it chooses one whatever its date.
  if (b == 1 || NewScalePeriod(dtDate, dtBefore)) {
    // The scale is the first power of ten that brings the volume below 100: 50,000 becomes 50 at
    // scale 1,000. The cap of 10 to the 18th still fits 64 signed bits, while one more factor of
    // ten would overflow.
    constexpr std::int64_t c_nLargestScale = 1'000'000'000'000'000'000;
    std::int64_t nMultiplier = 1;
    while (nMultiplier < c_nLargestScale && dVolume / static_cast<double>(nMultiplier) >= 100) nMultiplier *= 10;
    m_arMultipliers[i] = nMultiplier;
    m_dtLastDate = dtDate;
  } else {
    m_arMultipliers[i] = m_arMultipliers[i - 1];
  }
  m_nMultiplier = m_arMultipliers[i];
  const double dRange = dHigh - dLow;
  // Volume and range both end up as divisors, so a zero in either yields 0. The scale has been
  // stored by then, and the following bars can still take it over.
  if (dVolume == 0 || dRange == 0) return 0;
  // Volume 50,000 at scale 1,000 over a bar from 10 to 12 gives a box of 50 / 2 = 25. If the prior
  // bar ran from 9 to 11, the midpoint rose from 10 to 11 and the value is 1 / 25 = 0.04.
  const double dBox = (dVolume / static_cast<double>(m_nMultiplier)) / dRange;
  return ((dHigh + dLow) / 2 - (dPriorHigh + dPriorLow) / 2) / dBox;
}

// Every calculation in full starts without a scale, so that a second one gives what the first gave.
void TArmsEaseCalcSGDB::CreateIndicatorValues() {
  std::vector<double>& line = Lines()[0];
  line.clear();
  m_arMultipliers.clear();
  m_nMultiplier = 1;
  m_dtLastDate = 0;
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // The first bar yields no raw value, so period 14 needs at least 16 bars.
  if (!m_pdbData || m_nSmoothPeriod + 1 >= nSize) {
    RawLine().clear();
    return NotificaProgress(100);
  }
  RequirePriceSerie(m_pdbData);
  line.resize(static_cast<std::size_t>(nSize - 1));
  m_arMultipliers.resize(line.size());
  TProgressSteps progress(this, 0, 100);
  for (std::int32_t b = 1; b < nSize; ++b) {
    line[static_cast<std::size_t>(b - 1)] = RawAt(b);
    progress.Report(b, nSize);
  }
  TSmoothCalcIndicator::CreateIndicatorValues();
  NotificaProgress(100);
}

std::int32_t TArmsEaseCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  std::vector<double>& raw = RawLine();
  // Bar 0 has no prior bar, and a start beyond the end of the kept values would leave a hole. The
  // raw values and their scales must also match in number, because the update resumes from the
  // scale stored just before the changed bar.
  if (!m_pdbData || m_nSmoothPeriod + 1 >= nSize || nStart < 1 || nStart - 1 > std::ssize(raw) ||
      raw.size() != m_arMultipliers.size()) {
    CreateIndicatorValues();
    return 0;
  }
  RequirePriceSerie(m_pdbData);
  raw.resize(static_cast<std::size_t>(nSize - 1));
  m_arMultipliers.resize(raw.size());
  // Bar nStart either chooses a scale or takes the kept one of the bar before, so an update in the
  // middle of a day continues with that day's scale. A change of scale at nStart carries on
  // through the later bars, since each is computed again.
  for (std::int32_t b = nStart; b < nSize; ++b) raw[static_cast<std::size_t>(b - 1)] = RawAt(b);
  return SmoothRawFrom(nStart - 1);
}

}  // namespace velmar
