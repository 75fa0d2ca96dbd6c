// What the tests of the calculators share: a calculator built by the factory over a series, the parameters of an
// average or a smoothing, and the comparison of lines to the precision that a tail update keeps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"

namespace velmar::test {

inline TCalcIndicatorPtr Calculator(IndicatorType type, TCustomCalcSGDB& serie, ParamArray params) {
  RegisterClassicCalculators();
  RegisterFlowCalculators();
  return TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie, type,
                                                      std::move(params), TBaseSerieReference::bsrNone);
}

// A period under that name and an averaging kind, as integers.
inline ParamArray PeriodAndKind(std::string strPeriod, std::int64_t nPeriod, RuvAverageType kind) {
  constexpr TLanguageDataType c_Integer = TLanguageDataType::dtInteger;
  return {ParamRec{.Name = std::move(strPeriod), .ParamType = c_Integer, .Value = nPeriod},
          ParamRec{.Name = "kaType", .ParamType = c_Integer, .Value = static_cast<std::int64_t>(kind)}};
}
// A moving average of nDays bars of that kind.
inline ParamArray Average(std::int64_t nDays, RuvAverageType kind) { return PeriodAndKind("nDays", nDays, kind); }
// The smoothing of a smoothed calculator over nSmoothPeriod bars of that kind.
inline ParamArray Smooth(std::int64_t nSmoothPeriod, RuvAverageType kind) {
  return PeriodAndKind("nSmoothPeriod", nSmoothPeriod, kind);
}

inline void ExpectLines(const TDoubleListArray& actual, const TDoubleListArray& expected, const std::string& where) {
  ASSERT_EQ(actual.size(), expected.size()) << where;
  for (std::size_t line = 0; line < expected.size(); ++line) {
    ASSERT_EQ(actual[line].size(), expected[line].size()) << where << " line " << line;
    for (std::size_t i = 0; i < expected[line].size(); ++i) {
      const double a = actual[line][i];
      const double e = expected[line][i];
      if (e == NoValue || a == NoValue) {
        EXPECT_EQ(a, e) << where << " line " << line << " item " << i;
      } else {
        EXPECT_NEAR(a, e, 1e-9 * std::max(1.0, std::abs(e))) << where << " line " << line << " item " << i;
      }
    }
  }
}

// Records where the series it listens to said its items changed.
class TNewDataListener final : public ICalcSGDBNotifiable {
 public:
  std::vector<std::pair<std::int32_t, TDataChangeAction>> lstNewData;
  void OnNewData(TCustomCalcSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) override {
    lstNewData.emplace_back(a_nStart, a_atType);
  }
  void OnNewProgress(std::int32_t) override {}
  void OnDataConsistent(TCustomCalcSGDB&, bool) override {}
  void FullProgress() override {}
};

}  // namespace velmar::test
