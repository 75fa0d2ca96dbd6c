#include "indicators/market/divergence_detector_calc_sgdb.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "calc/calc_asset.h"
#include "indicators/classic/calc_support.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/market_params.h"
#include "logging/log.h"
#include "platform/date_time.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// 0 when the two are equal but for rounding, else the sign of x - y.
int CV(double x, double y) {
  // The margin grows with the smaller magnitude and never drops below 1e-12. At 100000 it is 1e-7,
  // so a difference of 5e-8 counts as equal.
  const double margin = std::max(std::min(std::abs(x), std::abs(y)) * 1e-12, 1e-12);
  if (std::abs(x - y) <= margin) return 0;
  return x > y ? 1 : -1;
}

// The tolerance of a price with more than three decimals on an international asset.
constexpr std::int32_t c_nToleranceDigits = 3;

std::string PivotText(const TPivotPoint& pivot) {
  return "[Price=" + FloatToStr(pivot.dPrice) + " QuoteID=" + pivot.QuoteID.ToString() + "]";
}

}  // namespace

TDivergenceDetectorCalcSGDB::TDivergenceDetectorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData,
                                                         ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itDivergenceDetector, a_pdbData, std::move(lstParams), 1, 100, false) {}

TDivergenceDetectorCalcSGDB::~TDivergenceDetectorCalcSGDB() = default;

void TDivergenceDetectorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A missing parameter leaves the field at the value it already has.
  const auto integer = [&](const char* strKey, std::int32_t& nField) {
    if (const ParamRec* p = FindParam(strKey)) nField = p->AsInteger();
  };
  const auto boolean = [&](const char* strKey, bool& bField) {
    if (const ParamRec* p = FindParam(strKey)) bField = p->AsBoolean();
  };
  integer("PivotLeft", m_nPivotLeft);
  integer("PivotRight", m_nPivotRight);
  boolean("RSI", m_bRSI);
  boolean("MACD", m_bMACD);
  boolean("MACDH", m_bMACDH);
  boolean("CCI", m_bCCI);
  boolean("Stoch", m_bStoch);
  boolean("Momentum", m_bMomentum);
  boolean("OBV", m_bOBV);
  boolean("DIOSC", m_bDIOSC);
  boolean("VWMACD", m_bVWMACD);
  boolean("Chaikin", m_bChaikin);
  boolean("MFI", m_bMFI);
  boolean("ShowHidden", m_bShowHidden);
  boolean("CheckCutThrough", m_bCheckCutThrough);
  integer("ShowThreshold", m_nShowThreshold);
  // Without the asset the tolerance stays and no oscillator can be had; a program's calculator reads the asset of
  // its series when it has one, and has its oscillators from the manager that made it.
  const TCustomAsset* asset = m_pdbData ? FindCalcAsset(m_pdbData->AssetID(), false) : nullptr;
  if (!asset && MadeByProgram() && m_pdbData) asset = m_pdbData->GetAsset();
  if (!asset && !MadeByProgram()) return;
  if (asset && asset->IsInternational() && asset->FloatDigits() > c_nToleranceDigits) {
    // With five decimals the tolerance becomes 0.00001, one unit of the last decimal.
    m_dTolerance = std::pow(10.0, -asset->FloatDigits());
  }
  RequestOscillators();
}

void TDivergenceDetectorCalcSGDB::RequestOscillators() {
  using enum IndicatorType;
  const auto request = [&](bool bEnabled, IndicatorType type, ParamArray params) {
    return bEnabled ? RequestSubCalculator(type, std::move(params)) : nullptr;
  };
  m_RSI = request(m_bRSI, itRSI, {IntegerParam("Periodo", 14)});
  m_MACD = request(m_bMACD || m_bMACDH, itMACDHistoAndLine,
                   {IntegerParam("nFastPeriod", 12), IntegerParam("nSlowPeriod", 26), IntegerParam("nTriggerPeriod", 9),
                    IntegerParam("itType", 74)});
  m_Momentum = request(m_bMomentum, itMomentum, {IntegerParam("nPeriod", 10), IntegerParam("nSmoothPeriod", 1)});
  m_CCI = request(m_bCCI, itCCI, {IntegerParam("nPeriod", 10), IntegerParam("itType", 5), IntegerParam("vtType", 0)});
  m_OBV =
      request(m_bOBV, itOBV,
              {IntegerParam("bIndicatorVolume", 1), IntegerParam("bHideCrossTrades", 0), IntegerParam("vtType", 4)});
  m_Stoch = request(m_bStoch, itFullStochastic,
                    {IntegerParam("nPeriod", 14), IntegerParam("itType", 15), IntegerParam("nSmoothPeriod", 3),
                     IntegerParam("kaType", 0)});
  m_DIOSC = request(m_bDIOSC, itDI,
                    {IntegerParam("bMirto", 0), IntegerParam("nPeriod", 14), IntegerParam("itType", 18),
                     IntegerParam("CalcDIOSC", 1)});
  m_VWMAFast = request(m_bVWMACD, itVWMA, {IntegerParam("Period", 12), IntegerParam("vType", 0)});
  m_VWMASlow = request(m_bVWMACD, itVWMA, {IntegerParam("Period", 26), IntegerParam("vType", 0)});
  m_Chaikin = request(m_bChaikin, itChaikinMoneyFlow, {IntegerParam("Period", 21), IntegerParam("bVolume", 1)});
  m_MFI = request(m_bMFI, itMoneyFlowIndex, {IntegerParam("nPeriod", 14), IntegerParam("vType", 0)});

  // The list holds just the oscillators that are switched on and were obtained, so one that could
  // not be had never sets its bit. The bits are distinct powers of two: a stored mask of 5 means
  // RSI (1) and the MACD histogram (4).
  m_lstOscillators.clear();
  const auto add = [&](bool bEnabled, TCalcIndicatorData* calc, std::size_t nLine, std::int32_t nBit) {
    if (bEnabled && calc) m_lstOscillators.push_back({calc, nLine, nBit});
  };
  add(m_bRSI, m_RSI, 0, 1);
  add(m_bMACD, m_MACD, 0, 2);
  add(m_bMACDH, m_MACD, 1, 4);
  add(m_bMomentum, m_Momentum, 0, 8);
  add(m_bCCI, m_CCI, 0, 16);
  add(m_bOBV, m_OBV, 0, 32);
  add(m_bStoch, m_Stoch, 0, 64);
  add(m_bDIOSC, m_DIOSC, 2, 128);
  // This oscillator is the difference of two averages, which OscillatorAt forms as fast less slow,
  // so it is listed only when both exist.
  if (m_bVWMACD && m_VWMAFast && m_VWMASlow) m_lstOscillators.push_back({m_VWMAFast, 0, 256, m_VWMASlow});
  add(m_bChaikin, m_Chaikin, 0, 512);
  add(m_bMFI, m_MFI, 0, 1024);
}

std::int32_t TDivergenceDetectorCalcSGDB::OscillatorBits() const {
  std::int32_t nBits = 0;
  for (const TOscillator& osc : m_lstOscillators) nBits |= osc.nBit;
  return nBits;
}

void TDivergenceDetectorCalcSGDB::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                            std::int32_t a_nExtra) {
  for (const TCalcIndicatorData* calc :
       {m_RSI, m_MACD, m_Momentum, m_CCI, m_OBV, m_Stoch, m_DIOSC, m_VWMAFast, m_VWMASlow, m_Chaikin, m_MFI}) {
    // Mask reads the lines of all these calculators, so a notification that arrives while one of
    // them is unfinished is dropped here, not queued.
    if (calc && calc->Progress() < 100) return;
  }
  TCalcIndicatorData::OnNewData(Sender, a_nStart, a_atType, a_nExtra);
}

// Like Close and QuoteAt, this moves the cursor of the chart's series and leaves it there. The
// entry points CreateIndicatorValues, CreateIndicatorValuesRT and GetBasicItem save the position
// and put it back.
double TDivergenceDetectorCalcSGDB::Extreme(std::int32_t nBar, bool bHigh) {
  m_pdbData->GoToIndex(nBar);
  return m_pdbData->GetValueByType(bHigh ? bar::High : bar::Low);
}

double TDivergenceDetectorCalcSGDB::Close(std::int32_t nBar) {
  m_pdbData->GoToIndex(nBar);
  return m_pdbData->GetValueByType(bar::Close);
}

TQuoteIdentifier TDivergenceDetectorCalcSGDB::QuoteAt(std::int32_t nBar) {
  m_pdbData->GoToIndex(nBar);
  return m_pdbData->GetQuoteID();
}

// Compares prices within the asset's tolerance and decides pivots; the slopes and divergences use
// the much finer CV instead.
int TDivergenceDetectorCalcSGDB::T(double x, double y) const {
  if (std::abs(x - y) <= m_dTolerance) return 0;
  return x > y ? 1 : -1;
}

bool TDivergenceDetectorCalcSGDB::IsPivot(std::int32_t nBar, bool bHigh, std::int32_t L, std::int32_t R) {
  const std::int32_t S = m_pdbData->GetSize();
  // The bar needs L bars before it and R after it: with 10 bars and R = 2, bar 7 is the last that
  // can qualify.
  if (nBar < L || S - nBar < R + 1) return false;
  const double price = Extreme(nBar, bHigh);
  const int expected = bHigh ? 1 : -1;
  for (std::int32_t j = nBar - L; j <= nBar + R; ++j) {
    // Each neighbour must be beaten by more than the tolerance, so two equal highs within one
    // window rule each other out.
    if (j != nBar && T(price, Extreme(j, bHigh)) != expected) return false;
  }
  return true;
}

bool TDivergenceDetectorCalcSGDB::OscillatorAt(const TOscillator& osc, std::int32_t nBar, double& dValue) {
  const std::int32_t S = m_pdbData->GetSize();
  const auto at = [&](const TCalcIndicatorData* calc, std::size_t nLine, double& value) {
    const TDoubleListArray& lines = calc->Values();
    if (nLine >= lines.size()) return false;
    const std::vector<double>& line = lines[nLine];
    // A line may be shorter than the series and is aligned to its end. With 100 bars and 87
    // values, bar 13 reads value 0 and bar 12 has none.
    const std::int32_t k = nBar - (S - static_cast<std::int32_t>(line.size()));
    if (k < 0 || k >= std::ssize(line) || line[static_cast<std::size_t>(k)] == NoValue) return false;
    value = line[static_cast<std::size_t>(k)];
    return true;
  };
  double slow = 0;
  if (!at(osc.Calculator, osc.nLine, dValue)) return false;
  if (!osc.Slow) return true;
  if (!at(osc.Slow, 0, slow)) return false;
  dValue -= slow;
  return true;
}

// Returns the bits of the oscillators that diverge between the pivot and nBar. Step has already
// found the price moving in direction e, so an oscillator counts when its pivot value compares to
// its current one as e, which is the opposite move: for highs with e = 1, price rose and the
// oscillator fell. One without a value at either end is left out.
std::int32_t TDivergenceDetectorCalcSGDB::Mask(std::int32_t nPivot, std::int32_t nBar, bool bHigh, int e) {
  const int s = bHigh ? 1 : -1;
  const std::int32_t n = nBar - nPivot;
  std::int32_t nMask = 0;
  for (const TOscillator& osc : m_lstOscillators) {
    double vp = 0;
    double vc = 0;
    if (!OscillatorAt(osc, nPivot, vp) || !OscillatorAt(osc, nBar, vc)) continue;
    bool bUncut = true;
    if (m_bCheckCutThrough) {
      const double slope = (vc - vp) / n;
      for (std::int32_t k = 1; k < n && bUncut; ++k) {
        double v = 0;
        // The straight line between the two values must not be crossed on the outer side. From 70
        // at bar 10 to 60 at bar 20 the slope is -1, so at bar 15 (k = 5) the line stands at 65,
        // and for highs a value of 66 there cuts it. Bars without a value cut nothing.
        if (OscillatorAt(osc, nBar - k, v) && CV(v, vc - k * slope) == s) bUncut = false;
      }
    }
    if (bUncut && CV(vp, vc) == e) nMask |= osc.nBit;
  }
  return nMask;
}

// With 14 values, positions 0 to 7 pass and 8 does not; a negative position fails too.
bool TDivergenceDetectorCalcSGDB::WholeEntry(std::int32_t nPos) const {
  return nPos >= 0 && nPos + c_nEntry <= std::ssize(Values()[0]);
}

// Handles one bar for one side: it first tests the bar as the completion of the current pivot's
// entry, then as a pivot itself. The order matters, because a bar can do both and a new pivot
// replaces the one it has to be compared with.
void TDivergenceDetectorCalcSGDB::Step(TSide side, std::int32_t nBar) {
  std::vector<double>& line = Lines()[0];
  const int s = side.bHigh ? 1 : -1;
  // Hidden divergences replace the regular ones: for highs, e = 1 asks for a higher price with a
  // lower oscillator, and e = -1 for a lower price with a higher oscillator.
  const int e = m_bShowHidden ? -s : s;
  const bool bPivot = !side.Pivot.QuoteID.IsNull();
  if (bPivot && nBar > side.nPivotBar) {
    const std::int32_t n = nBar - side.nPivotBar;
    std::int32_t nMask = 0;
    bool bHolds = false;
    const double c = Extreme(nBar, side.bHigh);
    // The completing bar needs only its left side confirmed, so a divergence can show on the
    // newest bar, while a pivot has to wait for m_nPivotRight more bars.
    if (IsPivot(nBar, side.bHigh, m_nPivotLeft, 0) && CV(c, side.Pivot.dPrice) == e) {
      // The price line between the two points must not be cut by a close.
      const double slope = (c - side.Pivot.dPrice) / n;
      bHolds = true;
      for (std::int32_t k = 1; k < n && bHolds; ++k) {
        if (CV(Close(nBar - k), c - k * slope) == s) bHolds = false;
      }
      if (bHolds) nMask = Mask(side.nPivotBar, nBar, side.bHigh, e);
    }
    const std::int32_t E = side.nLineIndex;
    const TQuoteIdentifier q = QuoteAt(nBar);
    // The threshold counts oscillators, not the mask's value: mask 5 has two bits and passes a
    // threshold of 2. A later completing bar overwrites an earlier one, so an entry keeps its
    // latest completion.
    if (bHolds && std::popcount(static_cast<std::uint32_t>(nMask)) >= m_nShowThreshold && WholeEntry(E)) {
      const auto at = static_cast<std::size_t>(E);
      line[at + 3] = nMask;
      line[at + 4] = q.dtDate;
      line[at + 5] = q.nQuoteNumber;
      line[at + 6] = c;
    } else if (WholeEntry(E)) {
      // A bar that formed a divergence no longer does: its completion is taken back.
      const auto at = static_cast<std::size_t>(E);
      if (CompareDateTimeMS(line[at + 4], q.dtDate) == 0 && line[at + 5] == q.nQuoteNumber && line[at + 3] != nMask) {
        std::fill_n(line.begin() + E + 3, 4, 0.0);
      }
    }
  }
  // A live update can walk over the current pivot's bar again. If it still qualifies, returning
  // here keeps its entry and its completion and prevents a duplicate.
  if (bPivot && nBar == side.nPivotBar) {
    if (IsPivot(nBar, side.bHigh, m_nPivotLeft, m_nPivotRight)) return;
    // A pivot that the bars after it no longer confirm: its entry becomes zeros and stays.
    side.Pivot = {};
    side.nPivotBar = -1;
    if (WholeEntry(side.nLineIndex)) std::fill_n(line.begin() + side.nLineIndex, c_nEntry, 0.0);
  } else if (IsPivot(nBar, side.bHigh, m_nPivotLeft, m_nPivotRight)) {
    const TQuoteIdentifier q = QuoteAt(nBar);
    side.Pivot = {q, Extreme(nBar, side.bHigh)};
    side.nPivotBar = nBar;
    side.nLineIndex = static_cast<std::int32_t>(line.size());
    // The entry does not record its side; PriorEntry and GetBasicItem work it out by comparing the
    // stored price with the bar's high or low. The last four zeros are the completion that is
    // still open.
    line.insert(line.end(), {q.dtDate, static_cast<double>(q.nQuoteNumber), side.Pivot.dPrice, 0, 0, 0, 0});
  }
}

void TDivergenceDetectorCalcSGDB::Walk(std::int32_t nFrom, bool bProgress) {
  const std::int32_t S = m_pdbData->GetSize();
  TPercentProgress progress(bProgress ? this : nullptr);
  for (std::int32_t nBar = nFrom; nBar < S; ++nBar) {
    Step(Highs(), nBar);
    Step(Lows(), nBar);
    progress.Report(nBar, S);
  }
  // The last bar with enough bars after it to be a pivot: with 100 bars and m_nPivotRight = 5 this
  // is 94, confirmed by bars 95 to 99.
  m_nLastIndexCalc = S - m_nPivotRight - 1;
}

void TDivergenceDetectorCalcSGDB::CreateIndicatorValues() {
  Lines()[0].clear();
  m_ppHigh = m_ppLow = {};
  m_nHighBar = m_nLowBar = -1;
  // Too short a series leaves the line empty, yet progress still reaches 100.
  if (m_pdbData && m_pdbData->GetSize() > m_nPivotLeft) {
    const std::int32_t nBack = m_pdbData->GetActualIndex();
    Walk(0, true);
    m_pdbData->GoToIndex(nBack);
  }
  NotificaProgress(100);
}

// Steps back entry by entry to one whose stored price matches its bar's high or low, as the side
// asks. Zeroed entries and quotes no longer in the series are passed over. The result 0 also ends
// the caller's search.
std::int32_t TDivergenceDetectorCalcSGDB::PriorEntry(std::int32_t nPos, bool bHigh) {
  const std::vector<double>& line = Values()[0];
  while (nPos >= c_nEntry) {
    nPos -= c_nEntry;
    const auto at = static_cast<std::size_t>(nPos);
    const TQuoteIdentifier qid{line[at], static_cast<std::uint32_t>(std::lround(line[at + 1]))};
    if (qid.IsNull() || !m_pdbData->GoToQuoteID(qid)) continue;
    if (std::abs(line[at + 2] - Extreme(m_pdbData->GetActualIndex(), bHigh)) <= m_dTolerance) return nPos;
  }
  return 0;
}

// Rebuilds the pivot from its entry after a rewind. The bar index is looked up again through the
// quote identifier; if the quote is gone, the side has no pivot until Step finds a new one.
void TDivergenceDetectorCalcSGDB::ReloadPivot(TSide side) {
  side.Pivot = {};
  side.nPivotBar = -1;
  if (!WholeEntry(side.nLineIndex)) return;
  const std::vector<double>& line = Values()[0];
  const auto at = static_cast<std::size_t>(side.nLineIndex);
  const TQuoteIdentifier qid{line[at], static_cast<std::uint32_t>(std::lround(line[at + 1]))};
  if (qid.IsNull() || !m_pdbData->GoToQuoteID(qid)) return;
  side.Pivot = {qid, line[at + 2]};
  side.nPivotBar = m_pdbData->GetActualIndex();
}

std::string TDivergenceDetectorCalcSGDB::StateText() const {
  return " Count=" + std::to_string(Values()[0].size()) + " LastLineIndexHigh=" + std::to_string(m_nLastLineIndexHigh) +
         " LastLineIndexLow=" + std::to_string(m_nLastLineIndexLow) + " PivotHigh=" + PivotText(m_ppHigh) +
         " PivotLow=" + PivotText(m_ppLow);
}

std::int32_t TDivergenceDetectorCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  // The earliest bar whose right-hand window contains the changed bar: with nStart = 50 and
  // m_nPivotRight = 5, bar 45 looks at bars 46 to 50.
  const std::int32_t s = std::max(nStart - m_nPivotRight, 0);
  if (s == 0 || !m_pdbData) {
    CreateIndicatorValues();
    return 0;
  }
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  // Ordinary updates need no rewind. After 100 bars with m_nPivotRight = 5 the last index is 94: a
  // change of bar 99 gives s = 94 and a new bar 100 gives s = 95, neither below it. Only an older
  // change has to drop entries first.
  if (s < m_nLastIndexCalc) {
    const TQuoteIdentifier q = QuoteAt(s);
    const std::string strSerie = m_pdbData->GetDataSerieID().ToString();
    AppendLogVelmar("TDivergenceDetectorCalcSGDB.CreateIndicatorValuesRT: {} |{} | Start={} LastIndexCalc={}", strSerie,
                    StateText(), s, m_nLastIndexCalc);
    std::vector<double>& line = Lines()[0];
    for (TSide side : {Highs(), Lows()}) {
      // Back to the latest entry of the side whose pivot stands before the bar.
      while (side.nLineIndex > 0) {
        const bool bWhole = WholeEntry(side.nLineIndex);
        const auto at = static_cast<std::size_t>(side.nLineIndex);
        const TQuoteIdentifier qid =
            bWhole ? TQuoteIdentifier{line[at], static_cast<std::uint32_t>(std::lround(line[at + 1]))}
                   : TQuoteIdentifier{};
        // A pivot on bar s itself is kept as well, since the walk starts there and Step tests it
        // again.
        if (!qid.IsNull() && !(q < qid)) break;
        side.nLineIndex = PriorEntry(side.nLineIndex, side.bHigh);
      }
    }
    // Cuts after the later of the two kept entries, so the other side's entry survives. A
    // completion those entries hold from bar s or later is tested again by the walk.
    const std::size_t nKeep = static_cast<std::size_t>(std::max(m_nLastLineIndexHigh, m_nLastLineIndexLow) + c_nEntry);
    if (line.size() > nKeep) line.resize(nKeep);
    ReloadPivot(Highs());
    ReloadPivot(Lows());
    AppendLogVelmar("TDivergenceDetectorCalcSGDB.CreateIndicatorValuesRT: {} |{}", strSerie, StateText());
  }
  // Taken before the walk, which moves both indexes on to new entries. It is a position in the
  // entry line, not a bar number.
  const std::int32_t nResult = std::min(m_nLastLineIndexHigh, m_nLastLineIndexLow);
  Walk(s, false);
  m_pdbData->GoToIndex(nBack);
  return nResult;
}

// Item 0 tells whether the bar is a pivot, 1 for a high and -1 for a low; item 1 gives the number
// of diverging oscillators that the bar completes, negative for lows. A bar with neither answers 0
// and still returns true.
bool TDivergenceDetectorCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  const std::vector<double>& line = Values()[0];
  if (line.empty() || !m_pdbData || (nItemIndex != 0 && nItemIndex != 1)) return false;
  TDateTime d = 0;
  if (!m_pdbData->GetBasicDate(nPos, d, false, false)) return true;
  // The line is searched by value, so the place of the match within its entry tells what it is:
  // remainder 0 is a pivot's date, remainder 4 a completing date.
  const auto found = std::ranges::find(line, d);
  if (found == line.end()) return true;
  const auto f = static_cast<std::int32_t>(found - line.begin());
  const std::int32_t S = static_cast<std::int32_t>(line.size());
  const std::int32_t nBack = m_pdbData->GetActualIndex();
  if (nItemIndex == 0) {
    std::int32_t start = f;
    // A bar that completed an earlier entry before becoming a pivot is found first at that
    // completion, so the search goes on for an entry that starts with its date.
    if (start % c_nEntry != 0) {
      start = -1;
      for (std::int32_t k = f + 1; k < S; ++k) {
        if (line[static_cast<std::size_t>(k)] == d && k % c_nEntry == 0) start = k;
      }
    }
    if (start >= 0 && start + c_nEntry <= S) {
      // A high pivot stores the bar's high and so reaches it; a low pivot stores the low, which
      // falls short.
      dValue = line[static_cast<std::size_t>(start + 2)] >= Extreme(nPos, true) ? 1.0 : -1.0;
    }
  } else if (f % c_nEntry != 0 && f + 2 < S) {
    // The completing date of an entry, at its fifth place.
    const std::int32_t start = f - 4;
    if (start >= 0 && start % c_nEntry == 0) {
      const auto at = static_cast<std::size_t>(start);
      const double bits = std::popcount(static_cast<std::uint32_t>(line[at + 3]));
      const TQuoteIdentifier qid{line[at], static_cast<std::uint32_t>(std::lround(line[at + 1]))};
      const bool bHigh = m_pdbData->GoToQuoteID(qid) && line[at + 2] == Extreme(m_pdbData->GetActualIndex(), true);
      dValue = bHigh ? bits : -bits;
    }
  }
  m_pdbData->GoToIndex(nBack);
  return true;
}

}  // namespace velmar
