#include "indicators/market/dividend_yield_calc_sgdb.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "calc/calc_data.h"
#include "indicators/market/cross_asset.h"
#include "loaders/calc_data_loader.h"
#include "series/calc_adjust_asset.h"

namespace velmar {
namespace {

constexpr TSerieValueType c_vtClose = 0;

// Ties a parameter name to its event type and to whether that type counts when the parameter is
// absent. The name is matched exactly, blanks included.
struct TEventKey {
  std::string_view strKey;
  AdjustType atType;
  bool bDefault;
};

// The key of the priority subscription ends in a blank, as the charts have always sent it.
constexpr TEventKey c_EventKeys[] = {
    {"EventTypeInterestRF", AdjustType::ajtJurosRF, true},
    {"EventTypeDividends", AdjustType::ajtDividendo, true},
    {"EventTypeIncome", AdjustType::ajtRendimento, true},
    {"EventTypeSubscription", AdjustType::ajtSubscricao, false},
    {"EventTypeSplit", AdjustType::ajtDesdobramento, true},
    {"EventTypeTotalRedeemRF", AdjustType::ajtResgateTotalRF, true},
    {"EventTypeTotalRedeemRV", AdjustType::ajtResgateTotalRV, true},
    {"EventTypeAmortizationRF", AdjustType::ajtAmortizacaoRF, true},
    {"EventTypeNoEquityInterest", AdjustType::ajtJurosCapProprio, true},
    {"EventTypeDisclaimer", AdjustType::ajtSubsComRenuncia, true},
    {"EventTypeSubsidies", AdjustType::ajtBonificacao, false},
    {"EventTypeReverseSplit", AdjustType::ajtGrupamento, false},
    {"EventTypeSeriesJunction", AdjustType::ajtJuncaoSerie, false},
    {"EventTypeSpinOff", AdjustType::ajtCisao, true},
    {"EventTypePrioridadeSubs ", AdjustType::ajtPrioridadeSubs, false},
    {"EventTypeRestCapital", AdjustType::ajtRestCapital, true},
};

// Payments in the window give the months between them, and its index on line 1.
struct TFrequency {
  // -1 when the window holds no payment.
  std::int32_t nMonths;
  double dIndex;
};

// The thresholds are tested from the highest down, so the first match wins: 7 payments fail c >=
// 9, pass c >= 5 and give 2 months, index 1. For no payments nMonths is -1 rather than 0, which
// keeps the division in ValueOfBar defined.
TFrequency FrequencyOf(std::int32_t c) {
  if (c >= 9) return {1, 0};
  if (c >= 5) return {2, 1};
  if (c >= 3) return {4, 2};
  if (c == 2) return {6, 3};
  if (c == 1) return {12, 4};
  return {-1, -1};
}

// Any missing link, from the daemon to the adjustment record, gives null, and so does an empty
// list; the caller has one case to test. The pointer refers into the asset's own record and is not
// owned here.
const std::vector<TAdjustmentRec>* EventsOf(const TAssetIdentifier& AssetID) {
  TCalcDaemon* daemon = g_CalcDaemon;
  TCalcAsset* asset = daemon ? daemon->AssetManager().GetAsset(AssetID) : nullptr;
  const TCalcData* data = asset ? asset->CalcData() : nullptr;
  const TCalcAdjustAsset* adjusts = data ? data->AdjustAsset() : nullptr;
  return adjusts && !adjusts->lstAdjusts().empty() ? &adjusts->lstAdjusts() : nullptr;
}

// NaN compares unequal to everything, itself included; the explicit tests spell out that a NaN on
// either side counts as a change.
bool Differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

}  // namespace

TDividendYieldCalcSGDB::TDividendYieldCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itDividendYield, a_pdbData, std::move(lstParams), 2, 0, false) {
  for (const TEventKey& key : c_EventKeys) m_dctEventTypes[key.atType] = key.bDefault;
}

void TDividendYieldCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  for (const ParamRec& param : Params()) {
    if (param.Name == "TypeTime") m_TypeTime = static_cast<TTypeTime>(static_cast<std::uint8_t>(param.Value));
    for (const TEventKey& key : c_EventKeys) {
      if (param.Name == key.strKey) m_dctEventTypes[key.atType] = param.AsBoolean();
    }
  }
}

bool TDividendYieldCalcSGDB::Counts(AdjustType a_Type) const {
  const auto found = m_dctEventTypes.find(a_Type);
  return found != m_dctEventTypes.end() && found->second;
}

bool TDividendYieldCalcSGDB::GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) {
  return GetValue(Sender, a_sValue);
}

// Real-time use only grows or trims the lines: values already computed stay and new positions
// start at 0. A negative valid size is raised to 0 first, as the cast to size_t would turn it into
// a huge length.
void TDividendYieldCalcSGDB::SizeLines() {
  const auto nSize = static_cast<std::size_t>(std::max(m_pdbData->GetValidSize(), 0));
  for (std::vector<double>& line : Lines()) line.resize(nSize, 0);
}

double TDividendYieldCalcSGDB::ValueOfBar(std::int32_t k) {
  TCustomCalcSGDB& B = *m_pdbData;
  const bool bIntelligent = m_TypeTime == TTypeTime::ttIntelligent;
  std::vector<double>& frequency = Lines()[1];
  const std::vector<TAdjustmentRec>* events = EventsOf(B.AssetID());
  if (!events || k < 0 || k >= B.GetValidSize()) return 0;
  // The window runs from f to t, both ends included, and t is the date at the cursor, not one
  // looked up from k.
  const TDateTime t = B.GetDate();
  const TDateTime f = IncMonth(t, -12);
  double dAmount = 0;
  std::int32_t c = 0;
  for (const TAdjustmentRec& event : *events) {
    // Stops at the first event after the bar, which relies on the list being in ascending date
    // order.
    if (CompareDateTimeMS(event.dtAjuste, t) > 0) break;
    if (CompareDateTimeMS(event.dtAjuste, f) < 0 || !event.bAfetaPreco || !Counts(event.atTipo)) continue;
    // A split is no payment and leaves c alone. It scales what was summed before it: payments of 1
    // and 2, a split of 2, then a payment of 1 give (1 + 2) * 2 + 1 = 7.
    if (event.atTipo == AdjustType::ajtDesdobramento) {
      dAmount *= std::abs(event.dValue);
    } else {
      dAmount += std::abs(event.dValue);
      ++c;
    }
  }
  // Annualises the average payment. Two payments totalling 2.00 average 1.00 at 6 months apart, so
  // 1.00 / (6 / 12) = 2.00 a year, which over a price of 40 is 5 percent.
  if (bIntelligent) {
    const double dAverage = c == 0 ? 0 : dAmount / c;
    const TFrequency freq = FrequencyOf(c);
    frequency[static_cast<std::size_t>(k)] = freq.dIndex;
    dAmount = dAverage / (freq.nMonths / 12.0);
  }
  double dPrice = B.GetValueByType(c_vtClose);
  // The price comes from the bar at the start of the window, so the cursor leaves bar k and must
  // be put back for the caller's Next. Landing on index 0 gives price 0, hence a yield of 0.
  if (m_TypeTime == TTypeTime::ttPast) {
    B.GoToDate(f);
    dPrice = B.GetActualIndex() == 0 ? 0 : B.GetValueByType(c_vtClose);
    MoveTo(B, k);
  }
  return dPrice > 0 ? dAmount / dPrice * 100 : 0;
}

void TDividendYieldCalcSGDB::CreateIndicatorValues() {
  if (m_pdbData) {
    TCustomCalcSGDB& B = *m_pdbData;
    B.PriorAll();
    for (std::vector<double>& line : Lines()) line.assign(static_cast<std::size_t>(std::max(B.GetValidSize(), 0)), 0);
    const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
    std::int32_t nSent = 0;
    for (std::int32_t k = 0; k < nCount; ++k) {
      Lines()[0][static_cast<std::size_t>(k)] = ValueOfBar(k);
      B.Next();
      // A percentage is sent only when it rises, so at most one notice goes out per whole percent
      // however many bars there are.
      const auto p = static_cast<std::int32_t>(std::nearbyint(static_cast<double>(k) / nCount * 100));
      if (p > nSent) {
        nSent = p;
        NotificaProgress(p);
      }
    }
  }
  NotificaProgress(100);
}

std::int32_t TDividendYieldCalcSGDB::CreateIndicatorValuesRT(std::int32_t nStart) {
  if (!m_pdbData) return -1;
  TCustomCalcSGDB& B = *m_pdbData;
  MoveTo(B, nStart);
  SizeLines();
  const auto nCount = static_cast<std::int32_t>(Lines()[0].size());
  if (nStart >= nCount) return -1;
  std::int32_t nFirst = -1;
  for (std::int32_t k = std::max(nStart, 0); k < nCount; ++k) {
    const double before = Lines()[1][static_cast<std::size_t>(k)];
    const double value = ValueOfBar(k);
    double& stored = Lines()[0][static_cast<std::size_t>(k)];
    const bool bChanged = Differs(stored, value) || Differs(before, Lines()[1][static_cast<std::size_t>(k)]);
    stored = value;
    if (bChanged && nFirst < 0) nFirst = k;
    B.Next();
  }
  return nFirst;
}

}  // namespace velmar
