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
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/market/market_calculators.h"
#include "indicators/partner/partner_calculators.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/calculator_checks.h"
#include "support/serie_fixture.h"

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
      RegisterFlowCalculators();
      RegisterMarketCalculators();
      RegisterPartnerCalculators();
    });
    Flush();
  }
  ~TMarketTest() override {
    OnCalc([&] {
      Loader().GetAsset(c_Petr)->DestroyIndicators();
      Loader().GetAsset(c_Vale)->DestroyIndicators();
      for (const TAssetIdentifier& AssetID : m_lstOtherAssets) {
        if (TCalcAsset* asset = Loader().GetAsset(AssetID)) asset->DestroyIndicators();
      }
      m_lstViews.clear();
      m_lstAssetViews.clear();
    });
  }

  // The asset's series of that level holds these items from now on; call on the calculation thread. The asset is
  // created with its data when the calculation thread lacks it.
  template <class T>
  TCustomCalcPriceSGDB& LoadAsset(const TAssetIdentifier& AssetID, TSerieLevel level, const std::vector<T>& items,
                                  std::int32_t offset = 1) {
    TCalcAsset* asset = Loader().GetAsset(AssetID, {.bCreateAsset = true, .bCreateData = true});
    if (AssetID != c_Petr && AssetID != c_Vale) m_lstOtherAssets.push_back(AssetID);
    auto view = std::make_unique<TCustomCalcPriceSGDB>(*asset->CalcData(), false, TFrequencySerieUpdate::fsuRealTime,
                                                       nullptr, 1, offset, level);
    TSerieFixture::Load<T>(*view->DataSerie(), items);
    view->RefreshData();
    return *m_lstAssetViews.emplace_back(std::move(view));
  }

  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  static TCalcIndicatorManager& Other() { return *Loader().GetAsset(c_Vale)->IndicatorManager(); }

  // A calculator of the first asset's manager over the series; call on the calculation thread.
  static TCalcIndicatorData* Request(std::int32_t nMainID, TBarCalcSerie& serie, IndicatorType type,
                                     const ParamArray& params) {
    return Manager().RequestIndicatorDataSerie(nMainID, serie, type, params, nullptr);
  }
  // The lines that a calculation from scratch over a copy of the bars gives, on the other asset.
  static TDoubleListArray FullLines(const TBarCalcSerie& serie, IndicatorType type, const ParamArray& params,
                                    TSerieLevel level = TSerieLevel::lvMinute) {
    TBarCalcSerie copy(serie.Bars(), level);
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

  // The asset's series of that level holds these items, as the whole answer to a request; the calculators over it
  // hear of them. Call on the calculation thread.
  template <class T>
  TCustomCalcPriceSGDB& Load(TSerieLevel level, const std::vector<T>& items, const TAssetIdentifier& AssetID = c_Petr) {
    TCustomCalcPriceSGDB& view = View(level, AssetID);
    TSerieFixture::Load<T>(*view.DataSerie(), items);
    view.RefreshData();
    return view;
  }
  // One item of that level arrives in real time: a new bar, or the last one again. On the calculation thread.
  template <class T>
  void Arrive(TSerieLevel level, const T& item, const TAssetIdentifier& AssetID = c_Petr) {
    View(level, AssetID).DataSerie()->AddQuote(RecordBytes(item), true);
  }
  // A calculator of the first asset's manager over its shared minute series. On the calculation thread.
  static TCalcIndicatorData* RequestMinutes(std::int32_t nMainID, IndicatorType type, ParamArray params) {
    return Manager().RequestIndicatorDataSerie(nMainID, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }

  TCalcDataRefusalLifted m_Lifted;
  std::deque<TBarCalcSerie> m_lstSeries;
  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstAssetViews;
  std::vector<TAssetIdentifier> m_lstOtherAssets;

 private:
  TCustomCalcPriceSGDB& View(TSerieLevel level, const TAssetIdentifier& AssetID = c_Petr) {
    for (const std::unique_ptr<TCustomCalcPriceSGDB>& view : m_lstViews) {
      if (view->GetLevel() == level && view->AssetID() == AssetID) return *view;
    }
    TCalcData& data = *Loader().GetAsset(AssetID)->CalcData();
    return *m_lstViews.emplace_back(
        std::make_unique<TCustomCalcPriceSGDB>(data, false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, level));
  }

  std::vector<std::unique_ptr<TCustomCalcPriceSGDB>> m_lstViews;
};

}  // namespace velmar::test
