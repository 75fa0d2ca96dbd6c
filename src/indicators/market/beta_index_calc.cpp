/*
 * Keeps one line of betas current as either the chart's series or the reference's changes.
 * LoadParams settles the reference and opens its series; OnNewData then chooses a full calculation
 * or an update, and both run TakeLastReference, Align and WriteFrom in that order, because the
 * later steps compare bars with the last reference bar that the first one stores. Bars and line
 * positions are numbered differently: bar k stands at position k - s0 - 1, so an update takes a
 * bar and returns a position. The cursors of both series are moved on the way and not put back.
 */
#include "indicators/market/beta_index_calc.h"

#include <algorithm>
#include <cmath>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"

namespace velmar {
namespace {

constexpr TSerieValueType c_vtClose = 0;
constexpr double c_dBetaLimit = 100;

// A previous close of 0 gives a ratio of 0.
double ReturnOf(double dClose, double dPrevious) { return (dPrevious == 0 ? 0 : dClose / dPrevious) - 1; }

// cov / var of the window, each over P - 1; 0 for P = 1, a variance of 0 or a beta beyond +-100.
double Beta(const std::vector<double>& rA, const std::vector<double>& rB, std::size_t nEnd, std::int32_t P) {
  const auto n = static_cast<std::size_t>(P);
  double SA = 0;
  double SB = 0;
  // The window is the P returns that end just before nEnd, so the caller must supply at least P of
  // them: nEnd = 21 and P = 20 read indices 1 to 20.
  for (std::size_t j = nEnd - n; j < nEnd; ++j) {
    SA += rA[j];
    SB += rB[j];
  }
  const double mA = SA / P;
  const double mB = SB / P;
  double sAB = 0;
  double sBB = 0;
  for (std::size_t j = nEnd - n; j < nEnd; ++j) {
    sAB += (rA[j] - mA) * (rB[j] - mB);
    sBB += (rB[j] - mB) * (rB[j] - mB);
  }
  if (P <= 1) return 0;
  const double cov = sAB / (P - 1);
  const double var = sBB / (P - 1);
  if (var == 0) return 0;
  const double beta = cov / var;
  // Exactly 100 or -100 is kept, and a NaN fails both comparisons and is returned as it is.
  return beta > c_dBetaLimit || beta < -c_dBetaLimit ? 0 : beta;
}

// False without a daemon, so a calculation then goes ahead.
bool ThreadEnding() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon && daemon->Destroying();
}

}  // namespace

TBetaIndexCalc::TBetaIndexCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itBetaIndex, a_pdbData, std::move(lstParams), 1, 0, false) {
  SetDoubleValued(true);
}

TBetaIndexCalc::~TBetaIndexCalc() { m_PriceSGDB.reset(); }

// Only a key that names an asset names the reference; the framework's own keys never do.
void TBetaIndexCalc::LoadParams() {
  TCalcIndicatorData::LoadParams();
  std::string strReference;
  for (const ParamRec& param : Params()) {
    if (param.Name == "Period") {
      m_nPeriod = param.AsInteger();
    } else if (NamesAsset(param.Name)) {
      strReference = param.Name;
    }
  }
  // Despite its name, the flag is true on bars shorter than daily ones and without a base series;
  // the calculations then return at once.
  m_bUseDaily = !m_pdbData || !IsDailyOrLongerLevel(m_pdbData->GetLevel());
  m_ReferenceID = TAssetIdentifier::FromString(strReference);
  TCalcAsset* asset = GetOtherAsset(m_ReferenceID);
  // The default index replaces a missing name as well as an asset without calculation data. If
  // several parameters name assets, the last in the list counts.
  if (!asset || !asset->CalcData()) {
    m_ReferenceID = TAssetIdentifier::DefaultIndex();
    asset = GetOtherAsset(m_ReferenceID);
  }
  // The former series is dropped before the early return, so reloading on intraday bars leaves
  // none behind, while m_ReferenceID still tells which asset was chosen.
  m_PriceSGDB.reset();
  if (!asset || !asset->CalcData() || m_bUseDaily) return;
  m_PriceSGDB = OpenSerie(*asset, m_pdbData, ShapeOf(m_pdbData), this);
  m_PriceSGDB->RequestSerieValues({}, {}, "TBetaIndexCalc", 0);
  if (auto* base = dynamic_cast<TCustomCalcPriceSGDB*>(m_pdbData))
    base->RequestSerieValues({}, {}, "TBetaIndexCalc", 0);
}

double TBetaIndexCalc::BaseClose() { return m_pdbData->GetValueByType(c_vtClose); }

// Period returns need Period + 1 closes, hence the <=: a period of 20 asks for 21 valid bars in
// each series.
bool TBetaIndexCalc::TooFewBars() {
  return !m_PriceSGDB || m_PriceSGDB->GetValidSize() <= m_nPeriod || m_pdbData->GetValidSize() <= m_nPeriod;
}

// Leaves the reference's cursor on its last bar, and keeps the former m_qidLastRef when the
// reference is empty.
void TBetaIndexCalc::TakeLastReference() {
  if (!m_PriceSGDB || m_PriceSGDB->GetSize() <= 0) return;
  m_PriceSGDB->NextAll();
  m_qidLastRef = m_PriceSGDB->QuoteID();
}

// A return needs a previous close, so the line has one position less than the bars it covers. If
// the chart begins first, s0 is its bar at the reference's first quote: 100 bars and s0 = 30 give
// 69 positions, for bars 31 to 99. Otherwise s0 is 0 and 100 bars give 99 positions. A chart that
// ends no later than the reference begins has no overlap and no positions.
TBetaIndexCalc::TAlignment TBetaIndexCalc::Align() {
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& R = *m_PriceSGDB;
  B.PriorAll();
  R.PriorAll();
  const std::int32_t nSize = B.GetSize();
  const TQuoteIdentifier qidBaseFirst = B.GetQuoteID();
  const TQuoteIdentifier qidRefFirst = R.QuoteID();
  if (CompareDateTimeMS(B.GetDate(), R.Date()) < 0) {
    B.NextAll();
    if (CompareDateTimeMS(B.GetDate(), R.Date()) <= 0) return {};
    B.GoToQuoteID(qidRefFirst);
    const std::int32_t s0 = B.GetActualIndex();
    m_nStart -= s0;
    return {.bOverlap = true, .s0 = s0, .nCount = std::max(nSize - s0 - 1, 0)};
  }
  TAlignment alignment{.bOverlap = m_qidLastRef > qidBaseFirst, .s0 = 0, .nCount = std::max(nSize - 1, 0)};
  if (alignment.bOverlap) R.GoToQuoteID(qidBaseFirst);
  return alignment;
}

// Bar k's beta stands at position k - s0 - 1, at its own bar; the P positions before the first whole window that
// follows the start bar hold 0, as do the bars after the reference's last.
std::int32_t TBetaIndexCalc::WriteFrom(const TAlignment& Alignment, std::int32_t nFirst, bool bProgress) {
  std::vector<double>& line = Lines()[0];
  const auto nFormer = static_cast<std::int32_t>(line.size());
  // New positions start at 0, so the comparison in the loop below cannot see a computed 0 there as
  // a change; nFormer is kept to report them at the end.
  line.resize(static_cast<std::size_t>(Alignment.nCount), 0);
  const std::int32_t P = std::max(m_nPeriod, 1);
  const std::int32_t s0 = Alignment.s0;
  const std::int32_t nLast = s0 + Alignment.nCount;
  nFirst = std::max(nFirst, s0 + 1);
  if (nFirst > nLast) return nFormer < Alignment.nCount ? nFormer : -1;
  // The returns of the bars from the first window that nFirst needs, read in one walk of both cursors.
  const std::int32_t nFrom = std::max(nFirst - P + 1, s0 + 1);
  TCustomCalcSGDB& B = *m_pdbData;
  TCustomCalcPriceSGDB& R = *m_PriceSGDB;
  std::vector<double> rA;
  std::vector<double> rB;
  std::vector<TQuoteIdentifier> qids;
  // Bar nFrom - 1 supplies the previous close of the first return: nFirst = 99 and P = 20 give
  // nFrom = 80, so the walk starts on bar 79 and gathers the 20 returns of bars 80 to 99.
  MoveTo(B, nFrom - 1);
  R.GoToDate(B.GetDate());
  double pA = BaseClose();
  double pB = R.Close();
  for (std::int32_t k = nFrom; k <= nLast && B.Next(); ++k) {
    R.GoToDate(B.GetDate());
    const double a = BaseClose();
    const double b = R.Close();
    rA.push_back(ReturnOf(a, pA));
    rB.push_back(ReturnOf(b, pB));
    qids.push_back(B.GetQuoteID());
    pA = a;
    pB = b;
  }
  std::int32_t nChanged = -1;
  std::int32_t nSent = 0;
  // Bounded by the returns really gathered, as B.Next() can end the walk before nLast.
  for (std::int32_t k = nFirst; k < nFrom + static_cast<std::int32_t>(rA.size()); ++k) {
    const auto j = static_cast<std::size_t>(k - nFrom);
    double value = 0;
    // With s0 = 0 and P = 20, bars 1 to 20 hold 0 and bar 21 has the first beta, over the returns
    // of bars 2 to 21. The test on k also keeps j + 1 at P or more, so Beta does not reach before
    // the start of the vectors.
    if (k > s0 + P && qids[j] <= m_qidLastRef) value = Beta(rA, rB, j + 1, P);
    const auto nPos = static_cast<std::size_t>(k - s0 - 1);
    if (value != line[nPos] || std::isnan(value) || std::isnan(line[nPos])) {
      line[nPos] = value;
      if (nChanged < 0) nChanged = static_cast<std::int32_t>(nPos);
    }
    if (bProgress) {
      const auto p = static_cast<std::int32_t>(std::nearbyint(100.0 * static_cast<double>(nPos) / line.size()));
      if (p > nSent && nSent < 100) {
        nSent = p;
        NotificaProgress(p);
      }
    }
  }
  // New positions go out whatever they hold.
  if (nFormer < Alignment.nCount) nChanged = nChanged < 0 ? nFormer : std::min(nChanged, nFormer);
  return nChanged;
}

void TBetaIndexCalc::CreateIndicatorValues() {
  if (m_bUseDaily || !m_pdbData) return;
  TakeLastReference();
  std::vector<double>& line = Lines()[0];
  // m_bHasCalcFull is true while a full calculation is still due. This exit leaves it alone, so
  // until one has succeeded each new call of OnNewData asks for a full one again.
  if (TooFewBars()) {
    line.clear();
    return NotificaProgress(100);
  }
  const TAlignment alignment = Align();
  if (!alignment.bOverlap) {
    line.assign(static_cast<std::size_t>(alignment.nCount), 0);
    m_bHasCalcFull = false;
    return NotificaProgress(100);
  }
  // Sized and zeroed beforehand, so that WriteFrom starts from a clean line; its result is not
  // needed, since a full calculation counts as changed from position 0.
  line.assign(static_cast<std::size_t>(alignment.nCount), 0);
  WriteFrom(alignment, alignment.s0 + 1, true);
  m_bHasCalcFull = false;
  NotificaProgress(100);
}

std::int32_t TBetaIndexCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (m_bUseDaily || !m_pdbData) return -1;
  if (Lines()[0].empty() || nStart == 0) {
    CreateIndicatorValues();
    return 0;
  }
  if (TooFewBars()) {
    Lines()[0].clear();
    return -1;
  }
  TakeLastReference();
  const TAlignment alignment = Align();
  if (!alignment.bOverlap) return -1;
  return WriteFrom(alignment, nStart, false);
}

void TBetaIndexCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                               std::int32_t) {
  m_nStart = a_nStart;
  if (m_bUseDaily || !m_pdbData || ThreadEnding() || !m_PriceSGDB) return;
  std::int32_t nResult = a_nStart;
  if (a_nStart == 0 || a_atType == TDataChangeAction::caFull || m_bHasCalcFull) {
    // While either series is empty nothing is computed or announced, and the flag stays as it was.
    if (m_pdbData->GetSize() <= 0 || m_PriceSGDB->GetSize() <= 0) return;
    CreateIndicatorValues();
    nResult = 0;
  } else if (Sender == m_PriceSGDB.get()) {
    // A bar of the reference: the chart's bar of its moment.
    MoveTo(*m_PriceSGDB, a_nStart);
    m_qidStart = m_PriceSGDB->QuoteID();
    m_pdbData->GoToQuoteID(m_qidStart);
    // At least 1, because a start of 0 would turn the update into a full calculation.
    nResult = CreateIndicatorValuesRT(std::max(m_pdbData->GetActualIndex(), 1));
  } else if (Sender == m_pdbData || Sender == this) {
    MoveTo(*m_pdbData, a_nStart);
    m_qidStart = m_pdbData->GetQuoteID();
    nResult = CreateIndicatorValuesRT(a_nStart);
  }
  if (nResult >= 0) {
    // Listeners hear of a change only if both the update and the mapping give a position; -1 from
    // either ends it here.
    if (const std::int32_t nMapped = MapCustomValues(nResult, nResult); nMapped >= 0) {
      NotifyNewValues(nResult, nMapped, nResult, a_atType);
    }
  }
  if (a_atType == TDataChangeAction::caFull) NotificaProgress(100);
}

}  // namespace velmar
