// The aggressor volume calculator over real minute bars and trades of an asset on the calculation thread: the value
// of a bar for each type and measure, and the intrabar extremes of the balance walked trade by trade.
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/flow/volume_agressor_acc_calc.h"
#include "indicators/flow/volume_agressor_calc.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/bytes.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/bar_calc_serie.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TTradeType;
using enum IndicatorType;

// 10 June 2026 at 10:00, plus minutes and seconds.
TDateTime At(int minute, int second) { return EncodeDateTime(2026, 6, 10, 10, minute, second, 0); }

// The price is fixed at 10, so a financial value here is ten times the quantity: the 16 bought in
// bar 0 of c_lstTwoBars are worth 160.
IntraSignal Aggression(TDateTime date, std::uint32_t number, std::int64_t qtd, TTradeType type) {
  return TSerieFixture::Trade(date, number, 10, qtd, type);
}

// The minute bar of those trades, with its aggressor split.
QuoteRec BarOf(int minute, const std::vector<IntraSignal>& trades) {
  QuoteRec bar = TSerieFixture::Bar(At(minute, 0), 10, 10, 10, 10);
  TSerieFixture::AddTrades(bar, trades);
  return bar;
}

// Holds the two series and the calculators made over them. The calculators get the bar series as a
// raw pointer, so Load or LoadBars must come before Calculator, and loading again would destroy
// the series under the calculators already made.
class AggressorVolumes : public TEngineTest {
 protected:
  AggressorVolumes() {
    AddStock(c_Petr);
    // DataOf dereferences the asset's calculation data, so that data has to exist before a test
    // loads anything.
    OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Petr)); });
    Flush();
  }
  ~AggressorVolumes() override {
    OnCalc([&] {
      // The calculators go first because they were given a pointer to m_Bars. This runs in the
      // destructor's body, while the engine of the base class still has its calculation thread.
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
      // Trades are joined in the order of the minutes and each minute gives one bar, so the index
      // of a bar is also its minute after 10:00.
      trades.insert(trades.end(), minutes[m].begin(), minutes[m].end());
      bars.push_back(BarOf(static_cast<int>(m), minutes[m]));
    }
    m_Trades = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1,
                                                      1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Trades->DataSerie(), trades);
    m_Trades->RefreshData();
    LoadBars(bars);
  }
  // TBar and the level must agree: minute bars are QuoteRec, and daily ones are DailyQuoteRec with
  // lvDay. A test that needs only bars calls this directly, and m_Trades then stays null, which
  // rules out Arrive.
  template <class TBar = QuoteRec>
  void LoadBars(const std::vector<TBar>& bars, TSerieLevel level = TSerieLevel::lvMinute) {
    m_Bars = std::make_unique<TCustomCalcPriceSGDB>(DataOf(), false, TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1,
                                                    level);
    TSerieFixture::Load<TBar>(*m_Bars->DataSerie(), bars);
    m_Bars->RefreshData();
  }
  // A trade arrives in real time, then its bar as it now stands. On the calculation thread.
  void Arrive(const IntraSignal& trade, const QuoteRec& bar) {
    // The trade goes in before its bar, so that a calculator woken by the bar already finds in the
    // trade series the trade that the bar includes.
    m_Trades->DataSerie()->AddQuote(RecordBytes(trade), true);
    m_Bars->DataSerie()->AddQuote(RecordBytes(bar), true);
  }
  template <class TCalc = TVolumeAgressorCalc>
  TCalc& Calculator(IndicatorType type, ParamArray params) {
    TCalcIndicatorPtr calc;
    if constexpr (std::is_same_v<TCalc, TVolumeAgressorCalc>) {
      calc = MakeCalculator<TVolumeAgressorCalc>(TCalcIndicatorManager::NewIndicatorID(), type, m_Bars.get(),
                                                 std::move(params), type == itVolAgressSaldo ? 3 : 1);
    } else {
      // The type is not passed on here: the class alone decides what is calculated.
      calc = MakeCalculator<TCalc>(TCalcIndicatorManager::NewIndicatorID(), m_Bars.get(), std::move(params));
    }
    calc->Initialize();
    m_lstCalcs.push_back(std::move(calc));
    // The list holds pointers, so the reference stays good while later calculators are added,
    // until this one is popped or the fixture ends. A calculator of another class makes the cast
    // throw.
    return dynamic_cast<TCalc&>(*m_lstCalcs.back());
  }

  void TickByTick(IndicatorType type, const ParamArray& params, bool bAcc = false);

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
  // Measure 0 is the financial value, 1 the quantity and 2 the number of trades. In bar 0 the
  // balance is 16 - 15 = 1 by quantity, 2 - 1 = 1 by trades and 160 - 150 = 10 in value; the 50 of
  // type ttNone count on neither side.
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
    // The line still has one entry for each bar. By quantity the same bars give 1 and -4, so the
    // zeros come from the measure and not from the data.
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
    // The balance starts each bar at 0, and that start counts as an extreme. Bar 1 goes 3, then 7,
    // since the cross trade of 7 adds nothing, so its lowest is 0 and not 3. Bar 2 goes -6, then
    // 3.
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
    // The start, 10:00:30, is later than bar 0 at 10:00, yet bar 0 stays: only the day of the date
    // counts.
    const TVolumeAgressorCalc& calc =
        Calculator(itVolAgressVenda, {IntParam("avtVolType", 1), FloatParam("dtStartDate", At(0, 30))});
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{15, 4}));
    // Adding 1 to a TDateTime moves it a whole day, to 11 June. Both bars are then too early, and
    // the line is empty rather than filled with zeros.
    const TVolumeAgressorCalc& later =
        Calculator(itVolAgressVenda, {IntParam("avtVolType", 1), FloatParam("dtStartDate", At(0, 0) + 1)});
    EXPECT_TRUE(later.Values()[0].empty());
  });
}

// Bars of the minutes given on a day of June 2026, each with its aggressor quantities.
std::vector<QuoteRec> BalanceBars(int day, const std::vector<std::pair<std::int64_t, std::int64_t>>& sides,
                                  int nFirstMinute = 0) {
  std::vector<QuoteRec> bars;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    QuoteRec bar =
        TSerieFixture::Bar(EncodeDateTime(2026, 6, day, 10, nFirstMinute + static_cast<int>(i), 0, 0), 10, 10, 10, 10);
    bar.nAgrQtdBuy = sides[i].first;
    bar.nAgrQtdSell = sides[i].second;
    bar.nAgrNegBuy = sides[i].first != 0 ? 1 : 0;
    bar.nAgrNegSell = sides[i].second != 0 ? 1 : 0;
    bars.push_back(bar);
  }
  return bars;
}

// The bars of b must be later than those of a, as nothing is sorted here.
std::vector<QuoteRec> Join(std::vector<QuoteRec> a, const std::vector<QuoteRec>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AggressorVolumes, TheAccumulatedBalanceRestartsAtEachSession) {
  OnCalc([&] {
    LoadBars(Join(BalanceBars(9, {{3, 0}, {0, 1}, {2, 0}}), BalanceBars(10, {{4, 0}, {1, 0}})));
    // 9 June runs 3, 3 - 1 = 2, 2 + 2 = 4. 10 June begins again at 4 and reaches 5; a sum carried
    // over would give 8 and 9.
    EXPECT_EQ(Calculator<TVolumeAgressorAccCalc>(itVolAccAgressSaldo, {}).Values()[0],
              (std::vector<double>{3, 2, 4, 4, 5}));
  });
}

TEST_F(AggressorVolumes, TheBrakeRestartsTheSumAtEverySecondActiveBar) {
  OnCalc([&] {
    LoadBars(BalanceBars(10, {{1, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}}));
    // The inactive bar adds 0 and is not counted.
    EXPECT_EQ(Calculator<TVolumeAgressorAccCalc>(itVolAccAgressSaldo, {IntParam("brakePeriod", 2)}).Values()[0],
              (std::vector<double>{1, 2, 2, 1, 2, 1}));
  });
}

TEST_F(AggressorVolumes, AFixedDateZeroesTheBarsBeforeItAndRunsAcrossSessions) {
  OnCalc([&] {
    LoadBars(Join(BalanceBars(9, {{3, 0}, {0, 1}, {2, 0}}), BalanceBars(10, {{4, 0}, {1, 0}})));
    const ParamArray params{IntParam("bFixedDate", 1), FloatParam("dtDate", EncodeDateTime(2026, 6, 9, 10, 1, 0, 0))};
    // The bar at exactly 10:01 is the first to count: -1, then 1. The next day goes on from there,
    // 1 + 4 = 5, where the default mode would restart at 4.
    EXPECT_EQ(Calculator<TVolumeAgressorAccCalc>(itVolAccAgressSaldo, params).Values()[0],
              (std::vector<double>{0, -1, 1, 5, 6}));
  });
}

TEST_F(AggressorVolumes, OnDailyBarsEachValueIsTheDaysOwnBalance) {
  OnCalc([&] {
    std::vector<DailyQuoteRec> days;
    for (const QuoteRec& bar :
         Join(BalanceBars(8, {{3, 0}}), Join(BalanceBars(9, {{0, 1}}), BalanceBars(10, {{2, 0}})))) {
      DailyQuoteRec day = TSerieFixture::Day(DateOf(bar.dtDate), 10, 10, 10, 10);
      day.nAgrQtdBuy = bar.nAgrQtdBuy;
      day.nAgrQtdSell = bar.nAgrQtdSell;
      days.push_back(day);
    }
    LoadBars(days, TSerieLevel::lvDay);
    // A sum across the days would give 3, 2, 4.
    EXPECT_EQ(Calculator<TVolumeAgressorAccCalc>(itVolAccAgressSaldo, {}).Values()[0], (std::vector<double>{3, -1, 2}));
  });
}

TEST_F(AggressorVolumes, InAlarmModeTheLineHoldsTheLastBarsBalance) {
  OnCalc([&] {
    LoadBars(BalanceBars(10, {{3, 0}, {0, 1}, {5, 2}}));
    // One entry for three bars: 5 - 2 = 3. The sum over the session would be 3 - 1 + 3 = 5.
    EXPECT_EQ(Calculator<TVolumeAgressorAccCalc>(itVolAccAgressSaldo, {IntParam("bTrevaneAlarm", 1)}).Values()[0],
              (std::vector<double>{3}));
  });
}

// Every trade arrives on its own and its bar is updated; after each the live lines equal those of a calculator made
// then. Each case runs on a fresh asset, since the trades stay in its calculation data.
void AggressorVolumes::TickByTick(IndicatorType type, const ParamArray& params, bool bAcc) {
  // The sides repeat every seven trades and the quantities every nine, so the same side comes with
  // different sizes.
  static constexpr TTradeType arSides[] = {ttBuyer, ttSeller, ttSeller, ttBuyer, ttNone, ttBuyer, ttSeller};
  const auto make = [&]() -> TCalcIndicatorData& {
    if (bAcc) return Calculator<TVolumeAgressorAccCalc>(type, params);
    return Calculator(type, params);
  };
  OnCalc([&] {
    const IntraSignal first = Aggression(At(0, 1), 1, 5, ttBuyer);
    Load({{first}});
    // Made before the loop, the live calculator has seen only the first trade and must reach the
    // rest through updates.
    TCalcIndicatorData& live = make();
    std::vector<std::vector<IntraSignal>> minutes{{first}};
    for (std::uint32_t n = 2; n <= 40; ++n) {
      // Trades 2 to 5 fall in minute 0, 6 to 11 in minute 1, and 36 to 40 in minute 6. The minute
      // grows by at most one at a time, so one new entry is enough below.
      const int nMinute = static_cast<int>(n / 6);
      const IntraSignal trade =
          Aggression(At(nMinute, static_cast<int>(n % 6) + 1), n, static_cast<std::int64_t>(n % 9 + 1), arSides[n % 7]);
      if (nMinute >= static_cast<int>(minutes.size())) minutes.emplace_back();
      minutes.back().push_back(trade);
      Arrive(trade, BarOf(nMinute, minutes.back()));
      // A new calculator's request makes the trade series tell everyone in full: the live lines are taken first,
      // and only after a few updates in a row.
      if (n % 3 != 0 && n != 40) continue;
      // This has to be a copy taken before make() runs, because the notice that make() causes
      // could rebuild the live lines and hide an error in the updates.
      const TDoubleListArray lines = live.Values();
      EXPECT_EQ(lines, make().Values()) << "trade " << n;
      // Drops the calculator made for the comparison. The live one is first in the list and stays.
      m_lstCalcs.pop_back();
    }
    // Minutes 0 to 6 make seven bars.
    EXPECT_EQ(live.Values()[0].size(), 7U);
  });
}

TEST_F(AggressorVolumes, TickByTickBuyQuantity) { TickByTick(itVolAgressCompra, {IntParam("avtVolType", 1)}); }
TEST_F(AggressorVolumes, TickByTickBalanceOfTrades) { TickByTick(itVolAgressSaldo, {IntParam("avtVolType", 2)}); }
TEST_F(AggressorVolumes, TickByTickBalanceExtremes) {
  TickByTick(itVolAgressSaldo, {IntParam("bBalanceMaxMin", 1), IntParam("avtVolType", 1)});
}
TEST_F(AggressorVolumes, TickByTickFinancialExtremes) {
  TickByTick(itVolAgressSaldo, {IntParam("bBalanceMaxMin", 1), IntParam("avtVolType", 0)});
}
// The trades all fall in one session, so the sum runs through the seven bars without a restart.
TEST_F(AggressorVolumes, TickByTickAccumulated) { TickByTick(itVolAccAgressSaldo, {}, true); }
// The restarts come at bars 3 and 6, in the middle of the updates. A bar that several trades
// change must still count as one active bar.
TEST_F(AggressorVolumes, TickByTickAccumulatedWithBrake) {
  TickByTick(itVolAccAgressSaldo, {IntParam("brakePeriod", 3)}, true);
}

}  // namespace
}  // namespace velmar::test
