/*
 * Turns bars into Heikin-Ashi candles and offers them as a price series to other calculators. The
 * calculator builds unsmoothed candles strictly in bar order, since each later open comes from the
 * candle before, then copies or smooths them into its lines. The view works with two cursors, its
 * own series' and the calculator's, and a move must reach both, or prices and volumes would come
 * from different bars. Change notices run from the calculator to the view and on to the view's
 * subscribers.
 */
#include "indicators/classic/heikin_ashi_calc_sgdb.h"

#include "calc/calc_asset.h"
#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/smooth_calc_indicator.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/line_changes.h"
#include "indicators/framework/progress_steps.h"

namespace velmar {
namespace {

// These numbers follow the value types of the series, where the close is 0 and the open is 1; the
// candle lines start with the open, so one must not serve as an index into the other.
constexpr TSerieValueType c_vtClose = 0;
constexpr TSerieValueType c_vtOpen = 1;
constexpr TSerieValueType c_vtHigh = 2;
constexpr TSerieValueType c_vtLow = 3;
constexpr std::int32_t c_nPriority = 150;

}  // namespace

THeikinAshiCalcSGDB::THeikinAshiCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itPrice, a_pdbData, std::move(lstParams), 4, c_nPriority, false) {}

void THeikinAshiCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "nPeriod") {
      // At least 1, so that GetValidSize never exceeds the number of bars.
      m_nSmoothPeriod = std::max(param.AsInteger(), 1);
    } else if (param.Name == "kaType") {
      m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(param.Value));
    }
  }
}

void THeikinAshiCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                    std::int32_t a_nExtra) {
  OnNewDataSmoothArray(Sender, a_nStart, a_atType, a_nExtra);
}

std::int32_t THeikinAshiCalcSGDB::GetValidSize() {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // 100 bars with period 5 have 96 candles; 3 bars would give -1 and so have none.
  return std::max(nSize + 1 - m_nSmoothPeriod, 0);
}

// The open of bar 0 is the middle of its body; every later one the middle of the candle before, unsmoothed. The
// high and low take the open in when it lies outside them (or they are not numbers).
void THeikinAshiCalcSGDB::CleanCandle(std::int32_t i) {
  const auto at = static_cast<std::size_t>(i);
  const double dOpen = m_pdbData->GetValueByType(c_vtOpen);
  const double dHigh = m_pdbData->GetValueByType(c_vtHigh);
  const double dLow = m_pdbData->GetValueByType(c_vtLow);
  const double dClose = m_pdbData->GetValueByType(c_vtClose);
  // If the candle before opened at 10 and closed at 12, this one opens at 11. A bar with open 12,
  // high 13, low 11.5 and close 12.5 then closes at 12.25, keeps its high of 13 and takes the
  // candle's open, 11, as its low.
  const double dCandleOpen = i == 0 ? (dOpen + dClose) / 2 : (Clean(0)[at - 1] + Clean(1)[at - 1]) / 2;
  Clean(0)[at] = dCandleOpen;
  Clean(1)[at] = (dClose + dHigh + dOpen + dLow) / 4;
  Clean(2)[at] = dCandleOpen <= dHigh ? dHigh : dCandleOpen;
  Clean(3)[at] = dCandleOpen >= dLow ? dLow : dCandleOpen;
}

// A series without bars leaves the candles as they were.
void THeikinAshiCalcSGDB::CreateIndicatorValues() {
  if (!m_pdbData) {
    for (auto& line : Lines()) line.clear();
    for (std::size_t l = 0; l < 4; ++l) Clean(l).clear();
    return NotificaProgress(100);
  }
  const std::int32_t nSize = m_pdbData->GetSize();
  if (nSize == 0) return NotificaProgress(100);
  for (std::size_t l = 0; l < 4; ++l) Clean(l).assign(static_cast<std::size_t>(nSize), 0);
  TProgressSteps progress(this, 0, 100);
  // CleanCandle reads the bar under the cursor, so the cursor and i must start together at the
  // first bar and advance in step.
  m_pdbData->PriorAll();
  for (std::int32_t i = 0; i < nSize; ++i) {
    CleanCandle(i);
    m_pdbData->Next();
    progress.Report(i, nSize);
  }
  for (std::size_t l = 0; l < 4; ++l) {
    // The lines get a copy, because the averaging works in place and the unsmoothed candles are
    // needed to open later ones.
    Lines()[l] = Clean(l);
    if (m_nSmoothPeriod > 1) TAverageCalcSGDB::CalcAverageList(Lines()[l], m_nSmoothPeriod, m_kaType, nullptr);
  }
  NotificaProgress(100);
}

// The candles of the bars from a_nStart on, then the outputs whose windows hold them, for every kind.
std::int32_t THeikinAshiCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const std::int32_t nSize = m_pdbData ? m_pdbData->GetSize() : 0;
  // A start equal to the number of kept candles appends and is accepted. A greater one would leave
  // a gap in the chain of opens, and bar 0 has no candle before it, so both lead to a full pass.
  if (!m_pdbData || a_nStart < 1 || a_nStart > std::ssize(Clean(0)) || a_nStart >= nSize) {
    CreateIndicatorValues();
    return 0;
  }
  for (std::size_t l = 0; l < 4; ++l) Clean(l).resize(static_cast<std::size_t>(nSize), 0);
  m_pdbData->GoToIndex(a_nStart);
  for (std::int32_t j = a_nStart; j < nSize; ++j) {
    CleanCandle(j);
    m_pdbData->Next();
  }
  std::vector<std::int32_t> arFirst;
  for (std::size_t l = 0; l < 4; ++l) {
    arFirst.push_back(TSmoothCalcIndicator::SmoothInto(Clean(l), a_nStart, m_nSmoothPeriod, m_kaType, Lines()[l]));
  }
  return TLineChanges::EarliestChange(Lines(), arFirst);
}

bool THeikinAshiCalcSGDB::GetValues(double& dOpen, double& dClose, double& sHigh, double& sLow) {
  if (!m_pdbData) return false;
  const auto c = static_cast<std::int32_t>(Lines()[0].size());
  // Candles are aligned with the last bar: with 100 bars and 96 candles, bar 4 reads candle 0, and
  // bar 3 gives -1 and fails. Without candles the bound itself is -1, which fails too.
  const std::int32_t k = std::min(m_pdbData->GetActualIndex() + c - m_pdbData->GetSize(), c - 1);
  if (k < 0 || k >= c) return false;
  const auto at = static_cast<std::size_t>(k);
  dOpen = Lines()[0][at];
  dClose = Lines()[1][at];
  sHigh = Lines()[2][at];
  sLow = Lines()[3][at];
  return true;
}

double THeikinAshiCalcSGDB::Open() {
  double dOpen = 0, dClose = 0, sHigh = 0, sLow = 0;
  return GetValues(dOpen, dClose, sHigh, sLow) ? dOpen : 0;
}

double THeikinAshiCalcSGDB::Max() {
  double dOpen = 0, dClose = 0, sHigh = 0, sLow = 0;
  return GetValues(dOpen, dClose, sHigh, sLow) ? sHigh : 0;
}

double THeikinAshiCalcSGDB::Min() {
  double dOpen = 0, dClose = 0, sHigh = 0, sLow = 0;
  return GetValues(dOpen, dClose, sHigh, sLow) ? sLow : 0;
}

double THeikinAshiCalcSGDB::Close() {
  double dOpen = 0, dClose = 0, sHigh = 0, sLow = 0;
  return GetValues(dOpen, dClose, sHigh, sLow) ? dClose : 0;
}

// The price view.

std::unique_ptr<TCustomCalcSGDB> TCustomCalcHeikinAshiSGDB::Create(TCalcIndicatorData& Base) {
  auto* calculator = dynamic_cast<THeikinAshiCalcSGDB*>(&Base);
  if (!calculator) return nullptr;
  TCalcAsset* asset = FindCalcAsset(Base.AssetID(), false);
  if (!asset || !asset->CalcData()) return nullptr;
  return std::make_unique<TCustomCalcHeikinAshiSGDB>(*asset->CalcData(), *calculator);
}

// The base is constructed before m_HACalc is bound, so factor, offset and level are taken from the
// parameter. The subscription made here ends in the destructor, so the calculator must outlive the
// view.
TCustomCalcHeikinAshiSGDB::TCustomCalcHeikinAshiSGDB(TCalcData& a_Data, THeikinAshiCalcSGDB& a_pdbData)
    : TCustomCalcPriceSGDB(a_Data, false, TFrequencySerieUpdate::fsuUnknown, nullptr, a_pdbData.GetFactor(),
                           a_pdbData.GetOffset(), a_pdbData.GetLevel()),
      m_HACalc(a_pdbData) {
  m_HACalc.AddNotifiable(this, 0);
}

TCustomCalcHeikinAshiSGDB::~TCustomCalcHeikinAshiSGDB() { m_HACalc.RemoveNotifiable(this, true); }

void TCustomCalcHeikinAshiSGDB::OnNewData(TCustomCalcSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType,
                                          std::int32_t) {
  // The qualified call goes past the override below, which would drop everything but caFull.
  TCustomCalcSGDB::NotificaNewData(a_nStart, 0, a_atType, 0);
}

void TCustomCalcHeikinAshiSGDB::NotificaNewData(std::int32_t a_nStart, std::int32_t a_nUnused,
                                                TDataChangeAction a_atType, std::int32_t a_nExtra) {
  if (a_atType == TDataChangeAction::caFull)
    TCustomCalcPriceSGDB::NotificaNewData(a_nStart, a_nUnused, a_atType, a_nExtra);
}

std::int32_t TCustomCalcHeikinAshiSGDB::GetSize() { return m_HACalc.GetSize(); }
std::int32_t TCustomCalcHeikinAshiSGDB::GetValidSize() { return m_HACalc.GetValidSize(); }
std::int32_t TCustomCalcHeikinAshiSGDB::GetRange() { return m_HACalc.GetRange(); }
std::int32_t TCustomCalcHeikinAshiSGDB::GetFirstIndex() { return m_HACalc.GetFirstIndex(); }
std::int32_t TCustomCalcHeikinAshiSGDB::GetActualIndex() { return m_HACalc.GetActualIndex(); }

void TCustomCalcHeikinAshiSGDB::SetRange(std::int32_t Value) {
  TCustomCalcPriceSGDB::SetRange(Value);
  m_HACalc.SetRange(Value);
}

void TCustomCalcHeikinAshiSGDB::SetFirstIndex(std::int32_t Value) {
  TCustomCalcPriceSGDB::SetFirstIndex(Value);
  m_HACalc.SetFirstIndex(Value);
}

bool TCustomCalcHeikinAshiSGDB::GetValue(const TCustomCalcSGDB*, double& a_sValue) {
  a_sValue = m_HACalc.Close();
  // A bar without a candle reads 0, and the result is true all the same.
  return true;
}

bool TCustomCalcHeikinAshiSGDB::GetDoubleValue(const TCustomCalcSGDB*, double& a_sValue1, double& a_sValue2) {
  a_sValue1 = a_sValue2 = m_HACalc.Close();
  return true;
}

void TCustomCalcHeikinAshiSGDB::NextAll() {
  TCustomCalcPriceSGDB::NextAll();
  m_HACalc.NextAll();
}

void TCustomCalcHeikinAshiSGDB::PriorAll() {
  TCustomCalcPriceSGDB::PriorAll();
  m_HACalc.PriorAll();
}

void TCustomCalcHeikinAshiSGDB::First() {
  TCustomCalcPriceSGDB::First();
  m_HACalc.First();
}

bool TCustomCalcHeikinAshiSGDB::HasNext() {
  TCustomCalcPriceSGDB::HasNext();
  return m_HACalc.HasNext();
}

bool TCustomCalcHeikinAshiSGDB::Next() {
  TCustomCalcPriceSGDB::Next();
  // Both cursors step, but the calculator's answer counts, as in HasNext, Prior, PriorN and NextN.
  return m_HACalc.Next();
}

bool TCustomCalcHeikinAshiSGDB::Prior() {
  TCustomCalcPriceSGDB::Prior();
  return m_HACalc.Prior();
}

std::int32_t TCustomCalcHeikinAshiSGDB::PriorN(std::int32_t a_nOffset) {
  TCustomCalcPriceSGDB::PriorN(a_nOffset);
  return m_HACalc.PriorN(a_nOffset);
}

std::int32_t TCustomCalcHeikinAshiSGDB::NextN(std::int32_t a_nOffset) {
  TCustomCalcPriceSGDB::NextN(a_nOffset);
  return m_HACalc.NextN(a_nOffset);
}

void TCustomCalcHeikinAshiSGDB::AlignCalculator() {
  // The calculator is rewound first, so that NextN by the view's index brings it to the same bar.
  // The index must come from the base class, since the view's own GetActualIndex answers with the
  // calculator's position, which has just been moved.
  m_HACalc.PriorAll();
  m_HACalc.NextN(TCustomCalcPriceSGDB::GetActualIndex());
}

bool TCustomCalcHeikinAshiSGDB::GoToIndex(std::int32_t nIndex) {
  const bool bFound = TCustomCalcPriceSGDB::GoToIndex(nIndex);
  // Runs even when the target was not found, so that the cursors agree wherever the view's own
  // series stopped.
  AlignCalculator();
  return bFound;
}

bool TCustomCalcHeikinAshiSGDB::GoToQuoteID(const TQuoteIdentifier& a_QuoteID) {
  const bool bFound = TCustomCalcPriceSGDB::GoToQuoteID(a_QuoteID);
  AlignCalculator();
  return bFound;
}

}  // namespace velmar
