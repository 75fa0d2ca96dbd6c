/*
 * Finds, for each valid bar, the highest or lowest bar value of a window ending there. The derived
 * classes choose the window length and the direction of each line, and a shared base does the
 * sliding: the full pass and the update both size the lines and then call Extend, which fills them
 * from a given bar on. Extend takes its end from the length of the line, so the resize must come
 * first. The channel adds a lookup by bar position that can also give the midpoint.
 */
#include "indicators/classic/extremes_calc_sgdb.h"

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"

namespace velmar {

TWindowExtremesCalc::TWindowExtremesCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* a_pdbData,
                                         ParamArray lstParams, std::int32_t nLines)
    : TCalcIndicatorData(nID, a_itType, a_pdbData, std::move(lstParams), nLines, 0, false) {}

// A series that is no price series has no extremes: it reads 0.
double TWindowExtremesCalc::BarExtreme(std::size_t nLine) {
  if (!IsPriceSerie(m_pdbData)) return 0;
  return m_pdbData->GetValueByType(IsHighest(nLine) ? bar::High : bar::Low);
}

void TWindowExtremesCalc::Extend(std::size_t nLine, std::int32_t nFrom, TLineChanges* Changes) {
  const std::int32_t n = Window();
  std::vector<double>& line = Lines()[nLine];
  const auto v = static_cast<std::int32_t>(line.size());
  const std::int32_t nFirstBar = m_pdbData->GetSize() - m_pdbData->GetValidSize();
  TWindowExtreme extreme(IsHighest(nLine));
  // The pass starts n - 1 bars early so that the first written bar sees its whole window: with n =
  // 5 and nFrom = 10 it pushes bars 6 to 10 before it writes.
  const std::int32_t nPush = std::max(nFrom - n + 1, 0);
  m_pdbData->GoToIndex(nFirstBar + nPush);
  for (std::int32_t j = nPush; j < v; ++j) {
    if (j > nPush) m_pdbData->Next();
    extreme.Push(BarExtreme(nLine), j);
    // Drops samples that have left the window; near the start the limit is 0 or negative, so
    // nothing expires and the shorter window counts.
    extreme.ExpireBefore(j - n + 1);
    if (j < nFrom) continue;
    if (Changes) {
      Changes->Write(nLine, j, extreme.Value());
    } else {
      line[j] = extreme.Value();
    }
  }
}

void TWindowExtremesCalc::CreateIndicatorValues() {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  for (std::size_t k = 0; k < Lines().size(); ++k) {
    if (Window() < 1 || v <= 0) {
      Lines()[k].clear();
      continue;
    }
    Lines()[k].resize(static_cast<std::size_t>(v));
    Extend(k, 0, nullptr);
  }
  m_nLastIdx = static_cast<std::int32_t>(Lines()[0].size()) - 1;
  NotificaProgress(100);
}

// Every bar from nStart on is taken again with its whole window, so a bar whose extreme fell back is seen too.
std::int32_t TWindowExtremesCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t v = m_pdbData ? m_pdbData->GetValidSize() : 0;
  // Values are counted from the first valid bar: with 105 bars, 100 of them valid, nStart 104
  // becomes i0 = 99.
  const std::int32_t i0 = nStart - (m_pdbData ? m_pdbData->GetSize() - v : 0);
  if (Window() < 1 || v <= 0 || Lines()[0].empty() || i0 <= 0) {
    CreateIndicatorValues();
    return 0;
  }
  TLineChanges changes(Lines());
  for (std::size_t k = 0; k < Lines().size(); ++k) {
    Lines()[k].resize(static_cast<std::size_t>(v));
    // The bound keeps the last bar in the pass even when nStart lies past the end.
    Extend(k, std::min(i0, static_cast<std::int32_t>(v - 1)), &changes);
  }
  m_nLastIdx = v - 1;
  return changes.Result();
}

// The lowest and the highest.

TLowestCalcSGDB::TLowestCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TWindowExtremesCalc(nID, IndicatorType::itLowest, a_pdbData, std::move(lstParams), 1) {}

void TLowestCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A Period of 0 is stored as it is, and Window() then uses 20 bars; a missing parameter leaves
  // the window at 1.
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
}

THighestCalcSGDB::THighestCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TWindowExtremesCalc(nID, IndicatorType::itHighest, a_pdbData, std::move(lstParams), 1) {}

void THighestCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("Period")) m_nPeriod = p->AsInteger();
}

// The channel.

TDonchianCalcSGDB::TDonchianCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TWindowExtremesCalc(nID, IndicatorType::itDonchian, a_pdbData, std::move(lstParams), 2) {
  SetDoubleValued(true);
  SetCalcMaxMin(false);
}

void TDonchianCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // Unlike Period above, 0 is not replaced by a default length here, and the lines then stay
  // empty.
  if (const ParamRec* p = FindParam("nDays")) m_nDays = p->AsInteger();
}

double TDonchianCalcSGDB::BarExtreme(std::size_t nLine) {
  return PriceSerieOf(m_pdbData).GetValueByType(IsHighest(nLine) ? bar::High : bar::Low);
}

bool TDonchianCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex, bool bRaw) {
  dValue = 0;
  const TDoubleListArray& lines = GetCurrentValues();
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie || nPos < 0 || lines[0].empty()) return false;
  // The lines are aligned with the end of the series: with 100 bars, 95 values and no offset, bar
  // 99 reads value 94, while bar 4 gives -1 and fails.
  const std::int64_t j = nPos + std::ssize(lines[0]) - serie->GetSize() - OffSet();
  if (j < 0 || j >= std::ssize(lines[0]) || j >= std::ssize(lines[1])) return false;
  const double upper = lines[0][j];
  const double lower = lines[1][j];
  if (nItemIndex == 2) {
    dValue = lower;
  } else if (nItemIndex == 0 && !bRaw) {
    dValue = (upper + lower) / 2;
  } else {
    dValue = upper;
  }
  return true;
}

}  // namespace velmar
