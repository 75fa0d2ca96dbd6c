// The market thermometer over the real trade series of a mini contract and of its full-size contract on the
// calculation thread: which contract it reads, the temperature that the groups' net positions give, and the shared
// series it gives back.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/flow/market_thermometer_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/bytes.h"
#include "series/custom_calc_price_sgdb.h"
#include "series/custom_data_serie.h"
#include "series/trade_data_serie.h"
#include "support/bar_calc_serie.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;

const TAssetIdentifier c_Win{"WINZ26", 'F'};
const TAssetIdentifier c_Ind{"INDZ26", 'F'};

// 10 June 2026 at 10:00 and some seconds.
TDateTime At(int second) { return EncodeDateTime(2026, 6, 10, 10, 0, second, 0); }

IntraSignal Deal(int second, std::uint32_t number, std::int64_t qtd, std::int32_t buyer, std::int32_t seller,
                 TTradeType type = ttBuyer) {
  IntraSignal trade = TSerieFixture::Trade(At(second), number, 100'000, qtd, type);
  trade.nBuyAgent = buyer;
  trade.nSellAgent = seller;
  return trade;
}

// Agents 10 and 11 are institutional, 20 retail; 99 is in neither group.
ParamArray Groups() {
  return {IntParam("MarketThermometerInstitutionalAgent1", 10), IntParam("MarketThermometerInstitutionalAgent2", 11),
          IntParam("MarketThermometerRetailAgent1", 20)};
}

class Thermometers : public TEngineTest {
 protected:
  Thermometers() {
    for (const TAssetIdentifier& id : {c_Win, c_Ind, c_Petr}) {
      m_Main.AddFuture(id.strTicker);
      Data().AddAsset(id, TFrequencySerieUpdate::fsuRealTime, false, false);
    }
    Flush();
    OnCalc([] {
      for (const TAssetIdentifier& id : {c_Win, c_Ind, c_Petr}) Loader().CreateData(*Loader().GetAsset(id));
    });
    Flush();
  }
  ~Thermometers() override {
    OnCalc([&] {
      m_Calc.reset();
      for (auto& [serie, id] : m_lstSeries) Manager(id).UnrequestPriceSGDB(serie);
    });
  }

  static TCalcIndicatorManager& Manager(const TAssetIdentifier& id) {
    return *Loader().GetAsset(id)->IndicatorManager();
  }
  // The asset's shared trade series with those trades. On the calculation thread.
  TCustomCalcPriceSGDB& Trades(const TAssetIdentifier& id, const std::vector<IntraSignal>& trades) {
    TCustomCalcPriceSGDB* serie = Manager(id).RequestPriceSGDB(TSerieLevel::lvTrade, 1, 1, nullptr, false);
    m_lstSeries.emplace_back(serie, id);
    TSerieFixture::Load<IntraSignal>(*serie->DataSerie(), trades);
    serie->RefreshData();
    return *serie;
  }
  TMarketThermometerCalc& Thermometer(TCustomCalcSGDB& base, ParamArray params = Groups()) {
    m_Calc = MakeCalculator<TMarketThermometerCalc>(TCalcIndicatorManager::NewIndicatorID(), &base, std::move(params));
    m_Calc->Initialize();
    return dynamic_cast<TMarketThermometerCalc&>(*m_Calc);
  }
  static void Append(TCustomCalcPriceSGDB& serie, const IntraSignal& trade) {
    serie.DataSerie()->AddQuote(RecordBytes(trade), true);
  }

  TCalcDataRefusalLifted m_Lifted;
  std::vector<std::pair<TCustomCalcPriceSGDB*, TAssetIdentifier>> m_lstSeries;
  TCalcIndicatorPtr m_Calc;
};

TEST_F(Thermometers, AMiniContractReadsItsFullSizeContractAndOthersReadNone) {
  OnCalc([&] {
    const TMarketThermometerCalc& win = Thermometer(Trades(c_Win, {}));
    EXPECT_EQ(win.FullAssetID().strTicker, "INDZ26");
    ASSERT_NE(win.FullSerie(), nullptr);
    EXPECT_EQ(win.FullSerie()->AssetID().strTicker, "INDZ26");
    const TMarketThermometerCalc& petr = Thermometer(Trades(c_Petr, {}));
    EXPECT_EQ(petr.FullSerie(), nullptr);
  });
}

// Institutional +1,000 in the mini and +400 in the full-size contract, retail -2,000: (1,000 + 400 x 5) x 0.0005 +
// 2,000 x 0.001 = 3.5, truncated to 3.
TEST_F(Thermometers, TheGroupsNetPositionsGiveTheTemperature) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& win = Trades(c_Win, {Deal(1, 1, 600, 10, 99), Deal(2, 2, 400, 11, 99)});
    Trades(c_Ind, {Deal(1, 1, 400, 10, 99), Deal(2, 2, 300, 99, 99)});
    TMarketThermometerCalc& calc = Thermometer(win);
    ASSERT_EQ(calc.FullAgent(10)->nBuyQtd, 400);
    // A trade between agents of neither group changes nothing and gives no temperature.
    Append(win, Deal(3, 3, 50, 99, 99));
    EXPECT_TRUE(calc.Values()[0].empty() || calc.Values()[0][0] == 0);
    Append(win, Deal(4, 4, 2'000, 99, 20, ttSeller));
    ASSERT_EQ(calc.Values()[0].size(), 3U);
    EXPECT_EQ(calc.Values()[0][0], 3);
  });
}

TEST_F(Thermometers, WithoutAFullSizeContractEachTradeCountsInBothDictionaries) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& petr = Trades(c_Petr, {Deal(1, 1, 1'000, 10, 99)});
    TMarketThermometerCalc& calc = Thermometer(petr);
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 1'000);
    EXPECT_EQ(calc.FullAgent(10)->nBuyQtd, 1'000);
    EXPECT_EQ(calc.FullAgent(20), nullptr);
    // 1,000 counted once and five times over, at the factor 2 of other tickers: 6,000 x 2 x 0.0005 = 6.
    Append(petr, Deal(2, 2, 0, 11, 99));
    EXPECT_EQ(calc.Values()[0][0], 6);
  });
}

TEST_F(Thermometers, OffExchangeTradesAndAgentsInNoGroupAreNotCounted) {
  OnCalc([&] {
    TMarketThermometerCalc& calc =
        Thermometer(Trades(c_Petr, {Deal(1, 1, 700, 10, 20, ttOffExchange), Deal(2, 2, 30, 99, 20)}));
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 0);
    EXPECT_EQ(calc.MiniAgent(20)->nSellQtd, 30);
    EXPECT_EQ(calc.MiniAgent(99), nullptr);
  });
}

TEST_F(Thermometers, ACodeInBothListsIsInstitutional) {
  OnCalc([&] {
    ParamArray params = Groups();
    params.push_back(IntParam("MarketThermometerRetailAgent2", 10));
    TCustomCalcPriceSGDB& petr = Trades(c_Petr, {Deal(1, 1, 5, 99, 99)});
    TMarketThermometerCalc& calc = Thermometer(petr, params);
    Append(petr, Deal(2, 2, 1'000, 10, 99));
    ASSERT_EQ(calc.Values()[0].size(), 3U);
    // Institutional: (1,000 + 5,000) x 2 x 0.0005 = 6; as retail it would have been negative.
    EXPECT_EQ(calc.Values()[0][0], 6);
  });
}

TEST_F(Thermometers, TheSharedSeriesOfBothContractsAreGivenBack) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& win = Trades(c_Win, {});
    const std::int32_t nWin = Manager(c_Win).SGDBCount();
    const std::int32_t nInd = Manager(c_Ind).SGDBCount();
    Thermometer(win);
    EXPECT_EQ(Manager(c_Ind).SGDBCount(), nInd + 1);
    m_Calc.reset();
    EXPECT_EQ(Manager(c_Win).SGDBCount(), nWin);
    EXPECT_EQ(Manager(c_Ind).SGDBCount(), nInd);
  });
}

// A cancelled or corrected trade is taken back in its earlier version.
TEST_F(Thermometers, CancelledAndCorrectedTradesAreTakenBack) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& petr =
        Trades(c_Petr, {Deal(1, 1, 5, 99, 99), Deal(2, 2, 1'000, 10, 99), Deal(3, 3, 300, 10, 99)});
    TMarketThermometerCalc& calc = Thermometer(petr);
    ASSERT_EQ(calc.MiniAgent(10)->nBuyQtd, 1'300);
    auto& trades = dynamic_cast<TTradeDataSerie&>(*petr.DataSerie());
    ASSERT_GE(trades.DelTrade({.dtDate = At(2), .nTradeNumber = 2}), 0);
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 300);
    ASSERT_GE(trades.AddTrade(Deal(3, 3, 50, 10, 99), true), 0);
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 50);
  });
}

// Over a base series that is not the asset's shared trade series, a trade reaches the calculator through that trade
// series alone: the base series' own notices count nothing.
TEST_F(Thermometers, OverAnotherBaseSeriesEachTradeCountsOnce) {
  OnCalc([&] {
    TCustomCalcPriceSGDB& petr = Trades(c_Petr, {Deal(1, 1, 1'000, 10, 99), Deal(2, 2, 500, 10, 99)});
    TBarCalcSerie bars({TBarCalcSerie::BarAt(0, 10), TBarCalcSerie::BarAt(1, 10)}, TSerieLevel::lvMinute);
    ASSERT_EQ(bars.AssetID(), c_Petr);
    TMarketThermometerCalc& calc = Thermometer(bars);
    ASSERT_EQ(calc.MiniAgent(10)->nBuyQtd, 1'500);
    Append(petr, Deal(3, 3, 100, 10, 99));
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 1'600);
    // The bar series tells of its bar 2, where the new trade is: (1,600 + 1,600 x 5) x 2 x 0.0005 = 9.6, still 9.
    bars.AddBar(TBarCalcSerie::BarAt(2, 10));
    EXPECT_EQ(calc.MiniAgent(10)->nBuyQtd, 1'600);
    EXPECT_EQ(calc.FullAgent(10)->nBuyQtd, 1'600);
    ASSERT_EQ(calc.Values()[0].size(), 3U);
    EXPECT_EQ(calc.Values()[0][0], 9);
    m_Calc.reset();
  });
}

}  // namespace
}  // namespace velmar::test
