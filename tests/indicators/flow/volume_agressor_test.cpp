// The aggressor volume calculator over real minute bars and trades of an asset on the calculation thread: the value
// of a bar for each type and measure, and the intrabar extremes of the balance walked trade by trade.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;
using enum IndicatorType;

// 10 June 2026 at 10:00, plus minutes and seconds.
TDateTime At(int minute, int second) { return EncodeDateTime(2026, 6, 10, 10, minute, second, 0); }

IntraSignal Aggression(TDateTime date, std::uint32_t number, std::int64_t qtd, TTradeType type) {
  return TSerieFixture::Trade(date, number, 10, qtd, type);
}

// The minute bar of those trades, with its aggressor split.
QuoteRec BarOf(int minute, const std::vector<IntraSignal>& trades) {
  QuoteRec bar = TSerieFixture::Bar(At(minute, 0), 10, 10, 10, 10);
  for (const IntraSignal& trade : trades) {
    if (trade.TradeType == ttBuyer) {
      bar.nAgrQtdBuy += trade.nQtd;
      bar.sAgrVolBuy += trade.sVol;
      ++bar.nAgrNegBuy;
    } else if (trade.TradeType == ttSeller) {
      bar.nAgrQtdSell += trade.nQtd;
      bar.sAgrVolSell += trade.sVol;
      ++bar.nAgrNegSell;
    }
    bar.nQtd += trade.nQtd;
    ++bar.nNegocios;
  }
  return bar;
}

class AggressorVolumes : public TEngineTest {
 protected:
  AggressorVolumes() {
    AddStock(c_Petr);
    OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Petr)); });
    Flush();
  }
  ~AggressorVolumes() override {
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Bars.reset();
      m_Trades.reset();
    });
  }

  static TCalcData& DataOf() { return *Loader().GetAsset(c_Petr)->CalcData(); }

  // On the calculation thread: the trades, minute by minute, and their bars.
  void Load(const std::vector<std::vector<IntraSignal>>& minutes) {
    std::vector<IntraSignal> trades;
    std::vector<QuoteRec> bars;
    for (std::size_t m = 0; m < minutes.size(); ++m) {
      trades.insert(trades.end(), minutes[m].begin(), minutes[m].end());
      bars.push_back(BarOf(static_cast<int>(m), minutes[m]));
    }
    m_Trades = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                      1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Trades->DataSerie(), trades);
    m_Trades->RefreshData();
    m_Bars = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                                                    TSerieLevel::lvMinute);
    TSerieFixture::Load<QuoteRec>(*m_Bars->DataSerie(), bars);
    m_Bars->RefreshData();
  }
  TVolumeAgressorCalc& Calculator(IndicatorType type, ParamArray params) {
    auto calc = MakeCalculator<TVolumeAgressorCalc>(TCalcIndicatorManager::NewIndicatorID(), type, m_Bars.get(),
                                                    std::move(params), type == itVolAgressSaldo ? 3 : 1);
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    return dynamic_cast<TVolumeAgressorCalc&>(*m_lstCalcs.back());
  }

  TCalcDataRefusalLifted m_Lifted;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Trades;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Bars;
  std::vector<TCalcIndicatorPtr> m_lstCalcs;
};

// Bar 0: bought 10 and 6, sold 15; bar 1: sold 4.
const std::vector<std::vector<IntraSignal>> c_lstTwoBars{
    {Aggression(At(0, 1), 1, 10, ttBuyer), Aggression(At(0, 2), 2, 15, ttSeller), Aggression(At(0, 3), 3, 6, ttBuyer),
     Aggression(At(0, 4), 4, 50, ttNone)},
    {Aggression(At(1, 1), 5, 4, ttSeller)}};

TEST_F(AggressorVolumes, EachTypeAndMeasureGivesItsPartOfTheBar) {
  struct TCase {
    IndicatorType type;
    std::int64_t nMeasure;
    std::vector<double> lstLine;
  };
  const std::vector<TCase> cases{
      {itVolAgressCompra, 1, {16, 0}},  {itVolAgressVenda, 1, {15, 4}},   {itVolAgressSaldo, 1, {1, -4}},
      {itVolAgressCompra, 2, {2, 0}},   {itVolAgressVenda, 2, {1, 1}},    {itVolAgressSaldo, 2, {1, -1}},
      {itVolAgressSaldo, 0, {10, -40}}, {itVolAgressCompra, 0, {160, 0}},
  };
  OnCalc([&] {
    Load(c_lstTwoBars);
    for (const TCase& c : cases) {
      const TVolumeAgressorCalc& calc = Calculator(c.type, {IntParam("avtVolType", c.nMeasure)});
      EXPECT_EQ(calc.Values()[0], c.lstLine) << static_cast<int>(c.type) << " " << c.nMeasure;
    }
  });
}

TEST_F(AggressorVolumes, AMeasureOutsideTheThreeWritesNothing) {
  OnCalc([&] {
    Load(c_lstTwoBars);
    EXPECT_EQ(Calculator(itVolAgressSaldo, {IntParam("avtVolType", 3)}).Values()[0], (std::vector<double>{0, 0}));
  });
}

// The running balance of bar 0 goes 5, -3, -1; bar 1 holds only buys, so its lowest is 0.
TEST_F(AggressorVolumes, TheBalanceExtremesFollowTheTradesOfEachBar) {
  OnCalc([&] {
    Load({{Aggression(At(0, 1), 1, 5, ttBuyer), Aggression(At(0, 2), 2, 8, ttSeller),
           Aggression(At(0, 3), 3, 2, ttBuyer)},
          {Aggression(At(1, 1), 4, 3, ttBuyer), Aggression(At(1, 2), 5, 7, ttCrossTrade),
           Aggression(At(1, 3), 6, 4, ttBuyer)},
          {Aggression(At(2, 1), 7, 6, ttSeller), Aggression(At(2, 2), 8, 9, ttBuyer)}});
    const TVolumeAgressorCalc& calc =
        Calculator(itVolAgressSaldo, {IntParam("bBalanceMaxMin", 1), IntParam("avtVolType", 1)});
    ASSERT_NE(calc.TradeSGDB(), nullptr);
    EXPECT_TRUE(calc.DoubleValued());
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{-1, 7, 3}));
    EXPECT_EQ(calc.Values()[1], (std::vector<double>{5, 7, 3}));
    EXPECT_EQ(calc.Values()[2], (std::vector<double>{-3, 0, -6}));
  });
}

TEST_F(AggressorVolumes, WithoutExtremesNoTradeSerieIsKeptAndLinesOneAndTwoStayZero) {
  OnCalc([&] {
    Load(c_lstTwoBars);
    const TVolumeAgressorCalc& calc = Calculator(itVolAgressSaldo, {IntParam("avtVolType", 1)});
    EXPECT_EQ(calc.TradeSGDB(), nullptr);
    EXPECT_EQ(calc.Values()[1], (std::vector<double>{0, 0}));
    EXPECT_EQ(calc.Values()[2], (std::vector<double>{0, 0}));
  });
}

TEST_F(AggressorVolumes, AStartDateKeepsExactlyTheBarsFromThatDayEachOnItsBar) {
  OnCalc([&] {
    Load(c_lstTwoBars);
    const TVolumeAgressorCalc& calc =
        Calculator(itVolAgressVenda, {IntParam("avtVolType", 1), FloatParam("dtStartDate", At(0, 30))});
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{15, 4}));
    const TVolumeAgressorCalc& later =
        Calculator(itVolAgressVenda, {IntParam("avtVolType", 1), FloatParam("dtStartDate", At(0, 0) + 1)});
    EXPECT_TRUE(later.Values()[0].empty());
  });
}

}  // namespace
}  // namespace velmar::test
