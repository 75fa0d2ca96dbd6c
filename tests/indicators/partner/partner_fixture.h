// What the tests of the partner calculators share: an asset's indicator manager on the real calculation thread, with
// a second asset whose manager computes the same calculator from scratch for comparison.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/partner/partner_calculators.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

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

// The same over the real series of the test assets: the bars of a level are loaded into the asset's data, and the
// calculators are requested on that level as the host requests them.
class TPartnerSeriesTest : public TPartnerTest {
 protected:
  ~TPartnerSeriesTest() override {
    OnCalc([&] {
      Loader().GetAsset(c_Petr)->DestroyIndicators();
      Loader().GetAsset(c_Vale)->DestroyIndicators();
      m_lstViews.clear();
    });
  }

  // The asset's series of that level holds these items. On the calculation thread.
  template <class T>
  void Load(TSerieLevel level, const std::vector<T>& items, const TAssetIdentifier& AssetID = c_Petr) {
    TCalcData& data = *Loader().GetAsset(AssetID)->CalcData();
    auto view =
        std::make_unique<TCustomCalcPriceSGDB>(data, false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, level);
    TSerieFixture::Load<T>(*view->DataSerie(), items);
    view->RefreshData();
    m_lstViews.push_back(std::move(view));
  }
  static TCalcIndicatorData* RequestMinutes(std::int32_t nMainID, IndicatorType type, ParamArray params) {
    return Manager().RequestIndicatorDataSerie(nMainID, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }
  static DailyQuoteRec Day(TDateTime date, double open, double high, double low, double close, double settlement = 0) {
    DailyQuoteRec day = TSerieFixture::Day(date, open, high, low, close, 10'000);
    day.sAjuste = settlement;
    return day;
  }
  // A minute bar of 1000 traded at its close.
  static QuoteRec Minute(TDateTime date, double low, double high, double close) {
    QuoteRec bar = TSerieFixture::Bar(date, close, high, low, close, 1'000 * close);
    bar.nQtd = 1'000;
    return bar;
  }

  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstViews;
};

}  // namespace velmar::test
