// The option's implied volatility keeps a line of zeros as long as an option's series with a loaded underlying,
// nothing on any other series, and recomputes when the rate asset's price changes.
#include <gtest/gtest.h>

#include "indicators/market/implicit_volatility_calc_sgdb.h"
#include "indicators/market/market_fixture.h"
#include "model/market/ticker_info.h"

namespace velmar::test {
namespace {

using enum IndicatorType;

const TAssetIdentifier c_Option{"PETRF300", 'B'};

// The option has an indicator manager of its own, so the tests request through OptionManager and
// name c_Option in Load and Arrive; calls without it do not touch the option's series.
class ImplicitVolatility : public TMarketTest {
 protected:
  ImplicitVolatility() {
    // A call on PETR4 at 30.
    TNewTickerInfo info = TTestLoader::StockInfo(c_Option.strTicker);
    info.stSecurityType = TSecurityType::stOption;
    info.sStrikePrice = 30;
    info.dtValidity = June(19);
    // Pushing an entry first guarantees that [0] exists. Its ticker is the one StockSerie is later
    // expected to resolve to.
    info.arInfoUnderlying.push_back({});
    info.arInfoUnderlying[0].strTicker = c_Petr.strTicker;
    m_Main.Add(info);
    Flush();
    Data().AddAsset(c_Option, TFrequencySerieUpdate::fsuRealTime, false, false);
    Flush();
    // The lambda takes info by reference, so it has to have run before the constructor returns.
    OnCalc([&] {
      Loader().CreateData(*Loader().GetAsset(c_Option));
      Loader().UpdateInfo(info);
    });
  }
  // Runs before the base fixture's destructor, while the loader still has the option to look up.
  ~ImplicitVolatility() override {
    OnCalc([] { Loader().GetAsset(c_Option)->DestroyIndicators(); });
  }
  static TCalcIndicatorManager& OptionManager() { return *Loader().GetAsset(c_Option)->IndicatorManager(); }
};

std::vector<QuoteRec> Minutes(int nCount) {
  std::vector<QuoteRec> bars;
  for (int i = 0; i < nCount; ++i) bars.push_back(TSerieFixture::Bar(June(10, 10, i), 1, 1.2, 0.9, 1.1, 100));
  return bars;
}

TEST_F(ImplicitVolatility, ZerosOnAnOptionWithItsUnderlying) {
  OnCalc([&] {
    Load<QuoteRec>(TSerieLevel::lvMinute, Minutes(5));
    // One bar fewer than the underlying, so the four zeros expected below show that the line's
    // length follows the option's series.
    Load<QuoteRec>(TSerieLevel::lvMinute, Minutes(4), c_Option);
    // All three parameters differ from the defaults checked in the next test (Black and Scholes,
    // 'A', 50), so the getters prove that they were read.
    auto* iv = dynamic_cast<TImplicitVolatilityCalcSGDB*>(OptionManager().RequestIndicatorDataSerie(
        1, TSerieLevel::lvMinute, 1, 1, itImplicitVolatility,
        {IntParam("tmTheoreticalModel", 1), IntParam("otOptionType", 'E'), IntParam("nBinomialDepth", 80)}, nullptr));
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(iv->TheoreticalModel(), TOptionTheoreticalModel::tmBinomialTree);
    EXPECT_EQ(iv->OptionType(), 'E');
    EXPECT_EQ(iv->BinomialDepth(), 80);
    ASSERT_NE(iv->StockSerie(), nullptr);
    EXPECT_EQ(iv->StockSerie()->AssetID(), c_Petr);
    ASSERT_NE(iv->SelicAsset(), nullptr);
    ExpectLines(iv->Values(), {{0, 0, 0, 0}}, "full");
    EXPECT_EQ(iv->Progress(), 100);
    // An update only lengthens the line.
    Arrive(TSerieLevel::lvMinute, TSerieFixture::Bar(June(10, 10, 4), 1, 1.2, 0.9, 1.1, 100), c_Option);
    ExpectLines(iv->Values(), {{0, 0, 0, 0, 0}}, "new bar");
    // Position 4 was already filled by the arrival above; asked again, the calculator reports -1,
    // no changed position.
    EXPECT_EQ(iv->CreateIndicatorValuesRT(4), -1);
  });
}

TEST_F(ImplicitVolatility, NothingOnASeriesThatIsNoOptions) {
  OnCalc([&] {
    Load<QuoteRec>(TSerieLevel::lvMinute, Minutes(5));
    auto* iv = dynamic_cast<TImplicitVolatilityCalcSGDB*>(RequestMinutes(1, itImplicitVolatility, {}));
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(iv->TheoreticalModel(), TOptionTheoreticalModel::tmBlackAndScholes);
    EXPECT_EQ(iv->OptionType(), 'A');
    EXPECT_EQ(iv->BinomialDepth(), 50);
    EXPECT_EQ(iv->StockSerie(), nullptr);
    // Without an underlying the line is empty, not zeros, and the progress still reaches 100.
    ExpectLines(iv->Values(), {{}}, "stock");
    EXPECT_EQ(iv->Progress(), 100);
    // The rate asset's price changes: computed again, still nothing.
    iv->CalcAssetCotationChange(Loader().GetAsset({"RTDI1", 'F'})->Quote());
    ExpectLines(iv->Values(), {{}}, "rate");
  });
}

}  // namespace
}  // namespace velmar::test
