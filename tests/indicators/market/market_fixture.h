// What the tests of the market calculators share: an asset's indicator manager on the real calculation thread, with
// a second asset whose manager computes the same calculator from scratch for comparison.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/market_calculators.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {

// Minute bar i with a high and a low, opened and closed halfway.
inline TTestBar HighLow(std::size_t i, double dHigh, double dLow) {
  const double close = (dHigh + dLow) / 2;
  return {.dtDate = TBarCalcSerie::MinuteDate(i), .dOpen = close, .dHigh = dHigh, .dLow = dLow, .dClose = close};
}

class TMarketTest : public TEngineTest {
 protected:
  TMarketTest() {
    AddStock(c_Petr);
    AddStock(c_Vale);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      Loader().CreateData(*Loader().GetAsset(c_Vale));
      RegisterClassicCalculators();
      RegisterMarketCalculators();
    });
    Flush();
  }
  ~TMarketTest() override {
    OnCalc([] {
      Loader().GetAsset(c_Petr)->DestroyIndicators();
      Loader().GetAsset(c_Vale)->DestroyIndicators();
    });
  }

  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  static TCalcIndicatorManager& Other() { return *Loader().GetAsset(c_Vale)->IndicatorManager(); }

  // A calculator of the first asset's manager over the series; call on the calculation thread.
  static TCalcIndicatorData* Request(std::int32_t nMainID, TBarCalcSerie& serie, IndicatorType type,
                                     const ParamArray& params) {
    return Manager().RequestIndicatorDataSerie(nMainID, serie, type, params, nullptr);
  }
  // The lines that a calculation from scratch over a copy of the bars gives, on the other asset.
  static TDoubleListArray FullLines(const TBarCalcSerie& serie, IndicatorType type, const ParamArray& params) {
    TBarCalcSerie copy(serie.Bars(), TSerieLevel::lvMinute);
    copy.SetAssetID(c_Vale);
    TCalcIndicatorData* full = Other().RequestIndicatorDataSerie(99, copy, type, params, nullptr);
    TDoubleListArray lines = full ? full->Values() : TDoubleListArray{};
    Other().UnrequestIndicatorDataSerie(99);
    return lines;
  }

  // A series that outlives the calculators over it, which the fixture's end frees first.
  TBarCalcSerie& Serie(std::vector<TTestBar> bars) {
    return m_lstSeries.emplace_back(std::move(bars), TSerieLevel::lvMinute);
  }

  TCalcDataRefusalLifted m_Lifted;
  std::deque<TBarCalcSerie> m_lstSeries;
};

}  // namespace velmar::test
