/*
 * Copies the closes of a metric's own series into a single line, using two cursors that move
 * forward together. Align puts both at the common beginning and sizes the line; after that each
 * position is one StepValue followed by one Advance, in the full pass and in the update alike. The
 * intraday flag set while loading the parameters decides which series sets the pace: the chart's
 * bars or the metric's. An update compares new values with stored ones and reports the first
 * position that differs.
 */
#include "indicators/market/cripto_metric_calc_sgdb.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "logging/log.h"

namespace velmar {
namespace {

// IsMetricType tests ranges of ordinals, so these checks stop the build if a change to the
// enumeration moves one of the four ends.
static_assert(Ord(IndicatorType::itCriptoUSDPrice) == 207 && Ord(IndicatorType::itCriptoMiningDifficulty) == 261);
static_assert(Ord(IndicatorType::itCriptoAddressBalance1in100K) == 274 && Ord(IndicatorType::itCriptoTTCTokens) == 380);

}  // namespace

TCriptoCalcSGDB::TCriptoCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itCripto, a_pdbData, std::move(lstParams), 1, 0, false) {}

TCriptoCalcSGDB::~TCriptoCalcSGDB() { m_pdbDataCripto.reset(); }

bool TCriptoCalcSGDB::IsMetricType(IndicatorType a_itType) {
  // The ordinals 262 to 273 lie between the two ranges and are not metrics.
  const auto n = Ord(a_itType);
  return (n >= Ord(IndicatorType::itCriptoUSDPrice) && n <= Ord(IndicatorType::itCriptoMiningDifficulty)) ||
         (n >= Ord(IndicatorType::itCriptoAddressBalance1in100K) && n <= Ord(IndicatorType::itCriptoTTCTokens));
}

// The type is the requested one: an "itType" naming another is not read. Of several metric assets the last holds.
void TCriptoCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (!NamesAsset(param.Name)) continue;
    // Without a chart series the level is unknown and the calculator counts as intraday.
    m_bIsIntraday = !m_pdbData || !IsDailyOrLongerLevel(m_pdbData->GetLevel());
    TCalcAsset* asset = GetOtherAsset(TAssetIdentifier::FromString(param.Name));
    // An asset that cannot be opened is logged and passed over, so a series opened for an earlier
    // parameter stays in use.
    if (!asset || !asset->CalcData()) {
      AppendLogError("TCriptoCalcSGDB.LoadParams Não foi possível criar o SGDB com asset: {}", param.Name);
      continue;
    }
    // An intraday chart needs the metric by day, whatever its own level; otherwise the metric
    // takes the chart's shape.
    const TSerieShape shape =
        m_bIsIntraday ? TSerieShape{.Level = TSerieLevel::lvDay, .nOffset = 1, .nFactor = 1} : ShapeOf(m_pdbData);
    m_pdbDataCripto = OpenSerie(*asset, m_pdbData, shape, this);
  }
}

// On an intraday chart the line holds one value per chart bar from the aligned start, else one per metric bar.
void TCriptoCalcSGDB::Align() {
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& M = *m_pdbDataCripto;
  B.PriorAll();
  M.PriorAll();
  // Whichever series begins earlier is moved to the other's start. If the metric begins at chart
  // bar 120 of 500 valid bars, an intraday line gets 380 values, and position 0 stands for bar
  // 120.
  B.GoToDate(M.Date());
  if (DateOf(M.Date()) < DateOf(B.GetDate())) M.GoToDate(B.GetDate());
  const std::int32_t nSize =
      m_bIsIntraday ? B.GetValidSize() - B.GetActualIndex() : M.GetValidSize() - M.GetActualIndex();
  // Stored values survive the resize, which UpdateFrom relies on when it looks for changes.
  Lines()[0].resize(static_cast<std::size_t>(std::max(nSize, 0)), 0);
}

// A step that did not advance has no value; on an intraday chart the metric catches up with the bar's day.
double TCriptoCalcSGDB::StepValue(bool bAdvanced) {
  if (!bAdvanced) return NoValue;
  TCustomCalcPriceSGDB& M = *m_pdbDataCripto;
  if (!m_bIsIntraday) return M.Close();
  const TDateTime day = DateOf(m_pdbData->GetDate());
  // The metric's cursor only moves forward and may stop beyond the day. With metric closes on days
  // 3 and 5, the bars of day 4 move it to day 5 and get NoValue; the bars of day 5 then find it in
  // place.
  while (DateOf(M.Date()) < day && M.Next()) {
  }
  return DateOf(M.Date()) == day ? M.Close() : NoValue;
}

// Moves the series that the line has one value per bar of; on an intraday chart StepValue moves
// the metric.
bool TCriptoCalcSGDB::Advance() { return m_bIsIntraday ? m_pdbData->Next() : m_pdbDataCripto->Next(); }

void TCriptoCalcSGDB::CreateIndicatorValues() {
  if (m_pdbDataCripto && m_pdbData && m_pdbDataCripto->GetSize() > 0) {
    Align();
    std::vector<double>& line = Lines()[0];
    std::int32_t nSent = 0;
    // Align has already put the cursors on the first position, so the first step counts as
    // advanced.
    bool bAdvanced = true;
    for (std::size_t k = 0; k < line.size(); ++k) {
      line[k] = StepValue(bAdvanced);
      const auto p = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(k) / line.size() * 50));
      if (p > nSent) {
        nSent = p;
        NotificaProgress(p);
      }
      bAdvanced = Advance();
    }
  }
  NotificaProgress(100);
}

std::int32_t TCriptoCalcSGDB::UpdateFrom(std::int32_t nStart, bool bFromMetric) {
  std::vector<double>& line = Lines()[0];
  // With no line to compare against, everything is calculated and position 0 is reported as
  // changed.
  if (line.empty()) {
    CreateIndicatorValues();
    return 0;
  }
  if (!m_pdbDataCripto || m_pdbDataCripto->GetSize() <= 0) return -1;
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& M = *m_pdbDataCripto;
  // Taken before Align, which resizes the line.
  const auto nFormer = static_cast<std::int32_t>(line.size());
  Align();
  const std::int32_t i0 = B.GetActualIndex();
  if (bFromMetric) {
    MoveTo(M, nStart);
    B.GoToDate(M.Date());
  } else {
    MoveTo(B, nStart);
  }
  // Turns a chart bar into a line position: with i0 at 120, bar 130 is position 10. A start before
  // the line is raised to its first position below.
  std::int32_t k = B.GetActualIndex() - i0;
  if (k < 0) {
    MoveTo(B, i0);
    k = 0;
  }
  // An intraday bar stands inside its day; a metric bar counts only where the metric has the bar's date.
  const bool bExact = M.GoToDate(B.GetDate());
  bool bAdvanced = m_bIsIntraday || bExact;
  std::int32_t nFirst = -1;
  for (; k < std::ssize(line); ++k) {
    const double value = StepValue(bAdvanced);
    double& stored = line[static_cast<std::size_t>(k)];
    // NaN differs even from itself, so a position holding it is rewritten and reported each time.
    if (value != stored || std::isnan(value) || std::isnan(stored)) {
      stored = value;
      if (nFirst < 0) nFirst = k;
    }
    bAdvanced = Advance();
  }
  // New positions go out whatever they hold.
  if (std::ssize(line) > nFormer) nFirst = nFirst < 0 ? nFormer : std::min(nFirst, nFormer);
  return nFirst;
}

void TCriptoCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                std::int32_t) {
  if (!m_pdbData) return;
  std::int32_t r = 0;
  if (a_nStart != 0 && !Lines()[0].empty() && a_atType != TDataChangeAction::caFull) {
    // The sender decides whether the start counts metric bars or chart bars.
    r = UpdateFrom(a_nStart, Sender && Sender == m_pdbDataCripto.get());
  } else {
    CreateIndicatorValues();
  }
  // A negative result means no position changed, so no one is notified.
  if (r < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(r, r); nMapped >= 0) NotifyNewValues(r, nMapped, r, a_atType);
}

}  // namespace velmar
