// The spread against a reference asset over the real trade series of two assets on the calculation thread: the line
// of the full calculation, and updates announced by either series, which end where a full calculation ends.
#include "indicators/flow/spread_calc_sgdb.h"
#include "platform/bytes.h"
#include "support/calculator_checks.h"
#include "tests/indicators/flow/trade_calc_test.h"

namespace velmar::test {
namespace {

using enum TTradeType;

class Spread : public TTradeCalcTest {
 protected:
  Spread() {
    AddStock(c_Vale);
    OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Vale)); });
    Flush();
  }
  ~Spread() override {
    // The calculators go before the reference series that they read, both on the calculation
    // thread.
    OnCalc([&] {
      m_lstCalcs.clear();
      m_Reference.reset();
    });
  }

  // On the calculation thread.
  void LoadReference(const std::vector<IntraSignal>& trades) {
    m_Reference =
        std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Vale)->CalcData(), false,
                                               TFrequencySerieUpdate::fsuRealTime, nullptr, 1, 1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Reference->DataSerie(), trades);
    m_Reference->RefreshData();
  }
  // The reference asset is given by the parameter's name; the value is the same 999 for any asset.
  static ParamArray Against(const TAssetIdentifier& AssetID) {
    return {ParamRec{.Name = AssetID.ToString(), .ParamType = TLanguageDataType::dtInteger, .Value = 999}};
  }
  static IntraSignal Trade(int second, std::uint32_t number, double price) {
    return Deal(At(0, second, 0), number, price, 100, ttBuyer, 1, 2);
  }

  std::unique_ptr<TCustomCalcPriceSGDB> m_Reference;
};

TEST_F(Spread, EachBarLessTheReferenceBarOfItsMoment) {
  OnCalc([&] {
    LoadTrades({Trade(0, 1, 10), Trade(1, 2, 11), Trade(2, 3, 12.5)});
    LoadReference({Trade(0, 1, 4), Trade(1, 2, 5.5), Trade(2, 3, 12.5)});
    const TSpreadCalcSGDB& calc = Make<TSpreadCalcSGDB>(Against(c_Vale));
    ASSERT_NE(calc.Reference(), nullptr);
    // Base less reference, trade by trade: 10 - 4 = 6, 11 - 5.5 = 5.5 and 12.5 - 12.5 = 0.
    ExpectLines(calc.Values(), {{6, 5.5, 0}}, "full");
    EXPECT_EQ(calc.Progress(), 100);
  });
}

TEST_F(Spread, WithoutAReferenceThereIsNoLine) {
  OnCalc([&] {
    LoadTrades({Trade(0, 1, 10), Trade(1, 2, 11)});
    // This parameter names no asset, so the calculator finds no reference and the full calculation
    // leaves the line empty.
    TSpreadCalcSGDB& calc = Make<TSpreadCalcSGDB>({IntParam("Periodo", 998)});
    EXPECT_EQ(calc.Reference(), nullptr);
    EXPECT_TRUE(calc.Values()[0].empty());
    EXPECT_EQ(calc.CreateIndicatorValuesRT(1), -1);
    EXPECT_EQ(calc.Values()[0], (std::vector<double>{0, 0}));  // the length follows the base
  });
}

TEST_F(Spread, TickByTickEqualsAFullCalculation) {
  OnCalc([&] {
    LoadTrades({Trade(0, 1, 10)});
    LoadReference({Trade(0, 1, 4)});
    // This calculator lives through the whole loop and is only updated by the notices of the two
    // series, while each pass makes a new one beside it.
    TSpreadCalcSGDB& live = Make<TSpreadCalcSGDB>(Against(c_Vale));
    for (int i = 1; i < 30; ++i) {
      const auto n = static_cast<std::uint32_t>(i + 1);
      // The base price repeats every 7 trades and the reference every 5, so no pair of prices
      // recurs within the 29 passes. At i = 8 they are 10.25 and 5.5, a spread of 4.75.
      const double base = 10 + (i % 7) * 0.25;
      const double reference = 4 + (i % 5) * 0.5;
      // The reference trades first on odd seconds and last on even ones.
      if (i % 2 == 1) {
        m_Reference->DataSerie()->AddQuote(RecordBytes(Trade(i, n, reference)), true);
        m_Trades->DataSerie()->AddQuote(RecordBytes(Trade(i, n, base)), true);
      } else {
        // Here the base trade arrives while the reference still ends at the previous second, so
        // the newest value must be corrected when the reference's own trade follows. At i = 2 the
        // base is 10.5 and the reference moves from 4.5 to 5, which makes the final spread 5.5.
        m_Trades->DataSerie()->AddQuote(RecordBytes(Trade(i, n, base)), true);
        m_Reference->DataSerie()->AddQuote(RecordBytes(Trade(i, n, reference)), true);
      }
      // Calculated from scratch over both series as they now stand, so it is the yardstick for the
      // updated line. It must come after both trades are in.
      const TSpreadCalcSGDB& full = Make<TSpreadCalcSGDB>(Against(c_Vale));
      ExpectLines(live.Values(), full.Values(), "trade " + std::to_string(i));
      // Stops the test on a wrong length before back() reads the last value, which an empty line
      // would not have.
      ASSERT_EQ(std::ssize(live.Values()[0]), i + 1);
      EXPECT_DOUBLE_EQ(live.Values()[0].back(), base - reference);
    }
  });
}

}  // namespace
}  // namespace velmar::test
