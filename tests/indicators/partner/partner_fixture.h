// What the tests of the partner calculators share: an asset's indicator manager on the real calculation thread, with
// a second asset whose manager computes the same calculator from scratch for comparison.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/partner/partner_calculators.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"

namespace velmar::test {

class TPartnerTest : public TEngineTest {
 protected:
  TPartnerTest() {
    AddStock(c_Petr);
    AddStock(c_Vale);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      Loader().CreateData(*Loader().GetAsset(c_Vale));
      RegisterClassicCalculators();
      RegisterFlowCalculators();
      RegisterPartnerCalculators();
    });
    Flush();
  }
  ~TPartnerTest() override {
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
  static TDoubleListArray FullLines(TBarCalcSerie& serie, IndicatorType type, const ParamArray& params) {
    TBarCalcSerie copy(serie.Bars(), serie.GetLevel());
    copy.SetAssetID(c_Vale);
    TCalcIndicatorData* full = Other().RequestIndicatorDataSerie(99, copy, type, params, nullptr);
    TDoubleListArray lines = full ? full->Values() : TDoubleListArray{};
    Other().UnrequestIndicatorDataSerie(99);
    return lines;
  }

  // A series that outlives the calculators over it, which the fixture's end frees first.
  TBarCalcSerie& Serie(std::vector<TTestBar> bars, TSerieLevel level = TSerieLevel::lvMinute) {
    return m_lstSeries.emplace_back(std::move(bars), level);
  }
  TBarCalcSerie& Serie(const std::vector<double>& closes) { return m_lstSeries.emplace_back(closes); }

  TCalcDataRefusalLifted m_Lifted;
  std::deque<TBarCalcSerie> m_lstSeries;
};

}  // namespace velmar::test
