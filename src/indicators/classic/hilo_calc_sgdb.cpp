#include "indicators/classic/hilo_calc_sgdb.h"

#include "indicators/classic/calc_support.h"
#include "indicators/framework/line_changes.h"
#include "logging/log.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

// The first outputs of every pass go to the error log, for the diagnosis of the averages.
constexpr std::int32_t c_nAverageLines = 5;
constexpr std::int32_t c_nModeLines = 6;

std::string Number(double x) { return FormatFloat("0.####", x); }

}  // namespace

THiLoActivatorCalcSGDB::THiLoActivatorCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itHiLoActivator, a_pdbData, std::move(lstParams), 2, 0, false) {}

void THiLoActivatorCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  if (const ParamRec* p = FindParam("nPeriod")) m_nPeriod = p->AsInteger();
  if (const ParamRec* p = FindParam("kaType"))
    m_kaType = static_cast<RuvAverageType>(static_cast<std::uint8_t>(p->Value));
}

void THiLoActivatorCalcSGDB::Clear() {
  for (auto& line : Lines()) line.clear();
  for (auto* list : {&m_lstRawHighs, &m_lstRawLows, &m_lstSmoothHighs, &m_lstSmoothLows}) list->clear();
}

void THiLoActivatorCalcSGDB::CreateIndicatorValues() { CreateIndicatorValuesRT(0); }

std::int32_t THiLoActivatorCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  const std::int32_t n = m_nPeriod;
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t v = serie.GetValidSize();
  const std::int32_t s = serie.GetSize();
  if (n < 1 || n + 1 >= v) {
    Clear();
    NotificaProgress(100);
    return 0;
  }
  const std::int32_t L = v - n;
  // A bar more than the lists hold continues from the bars they hold; anything else starts again.
  std::int32_t a = std::max(0, nStart - (s - v));
  if (nStart <= 0 || std::ssize(m_lstRawHighs) + 1 < v || std::ssize(Lines()[0]) + 1 < L ||
      std::ssize(m_lstRawHighs) > v || std::ssize(Lines()[0]) > L) {
    a = 0;
  }
  // Pulls the start back to the first bar the lists do not hold, so no gap remains between old and
  // new raw values.
  a = std::min(a, static_cast<std::int32_t>(m_lstRawHighs.size()));
  const bool bFull = a == 0;
  for (auto& line : Lines()) line.resize(static_cast<std::size_t>(L));
  m_lstSmoothHighs.resize(static_cast<std::size_t>(L));
  m_lstSmoothLows.resize(static_cast<std::size_t>(L));
  m_lstRawHighs.resize(static_cast<std::size_t>(v));
  m_lstRawLows.resize(static_cast<std::size_t>(v));
  serie.GoToIndex(s - v + a);
  for (std::int32_t k = a; k < v; ++k) {
    if (k > a) serie.Next();
    m_lstRawHighs[k] = serie.GetValueByType(bar::High);
    m_lstRawLows[k] = serie.GetValueByType(bar::Low);
  }

  // Output i is tested against the close of bar n + i, so a change in bar a reaches back to output
  // a - n: with n = 3 and a = 99 that is 96.
  const std::int32_t f = std::max(0, a - n);
  bool bSell = f == 0 || Lines()[1][f - 1] <= 0;
  TLineChanges changes(Lines());
  TRunningAverage highs(m_lstRawHighs, n, m_kaType);
  TRunningAverage lows(m_lstRawLows, n, m_kaType);
  TPercentProgress progress(bFull ? this : nullptr);
  for (std::int32_t i = f; i < L; ++i) {
    // The averages end one bar before the close they are compared with: with n = 3, output 96
    // averages up to bar 98 and tests the close of bar 99. Output 0 differs and tests bar 2, where
    // its own averages end.
    const double hi = highs.At(n + i - 1, i > 0 ? m_lstSmoothHighs[i - 1] : 0);
    const double lo = lows.At(n + i - 1, i > 0 ? m_lstSmoothLows[i - 1] : 0);
    m_lstSmoothHighs[i] = hi;
    m_lstSmoothLows[i] = lo;
    const std::int32_t nCloseBar = s - v + (i == 0 ? n - 1 : n + i);
    const double c = BarValueAt(serie, nCloseBar, bar::Close);
    if (i == 0) {
      bSell = c < hi;
    } else if (bSell ? c > hi : c < lo) {
      // An equal close keeps the mode. With averages 12 and 10, a buy mode holds at a close of 11
      // and turns to sell at 9, and then only a close above the average of the highs turns it
      // back.
      bSell = !bSell;
    }
    changes.Write(0, i, bSell ? hi : lo);
    changes.Write(1, i, bSell ? 0 : 1);
    // Counted from f, so an update logs its first outputs too.
    if (i - f < c_nAverageLines) {
      AppendLogError("HILO_DIAG i={} rawPos={} rawH={} rawL={} smH={} smL={}", i, n + i - 1,
                     Number(m_lstRawHighs[n + i - 1]), Number(m_lstRawLows[n + i - 1]), Number(hi), Number(lo));
    }
    if (i - f < c_nModeLines) {
      AppendLogError("HILO_DIAG2 i={} cursorIdx={} close={} bHigh={} stored={}", i, nCloseBar, Number(c),
                     bSell ? "True" : "False", Number(Lines()[0][i]));
    }
    progress.Report(i, L);
  }
  NotificaProgress(100);
  const std::int32_t nFirst = changes.Result();
  // When the result is negative, the first output taken again is returned instead.
  return nFirst < 0 ? f : nFirst;
}

bool THiLoActivatorCalcSGDB::GetIsAbove(const TCustomCalcSGDB*, bool& a_bResult) {
  a_bResult = true;
  const std::vector<double>& modes = GetCurrentValues()[1];
  const std::int32_t index = GetActualValueIndex(1);
  if (modes.empty() || index < 0 || index >= std::ssize(modes)) return false;
  a_bResult = modes[index] > 0;
  return true;
}

bool THiLoActivatorCalcSGDB::GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex) {
  dValue = 0;
  TCustomCalcSGDB* serie = ReferenceSerie();
  if (!serie || nPos < 0 || nPos >= serie->GetValidSize()) return false;
  // The mode and the value are read at the cursor, which stays on nPos afterwards.
  serie->GoToIndex(nPos);
  if (nItemIndex != 1) return GetValue(nullptr, dValue);
  bool bBuy = false;
  if (!GetIsAbove(nullptr, bBuy)) return false;
  dValue = bBuy ? 1.0 : 0.0;
  return true;
}

}  // namespace velmar
