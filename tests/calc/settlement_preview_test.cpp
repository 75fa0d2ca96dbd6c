// The settlement preview of an asset, over its real minute bars on the calculation thread.
#include "calc/calc_adjustment_data.h"
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "engine.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "platform/clock.h"
#include "series/custom_data_serie.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

// Checks the settlement value that TCalcAdjustmentData derives from an asset's minute bars until a
// settlement from the server takes its place. A test registers the asset, has its calculation data
// made, builds the preview on the calculation thread and then feeds bars into the minute series
// and reads the result back. Settlements take another route: they go as daily records through
// Data(), and Flush() follows before the calculation side is looked at again. The last test
// reaches the same value through the indicator manager and a currency conversion.
class SettlementPreview : public TEngineTest {
 protected:
  // Registering the asset is not enough: the minute series that MinutesOf looks up belongs to the
  // calculation data, which CreateData makes on the calculation thread.
  // IsNotBuiltWithoutCalculationData calls AddStock alone to leave that step out.
  void AddAsset(const TAssetIdentifier& asset) {
    AddStock(asset);
    OnCalc([&] { Loader().CreateData(*Loader().GetAsset(asset)); });
    Flush();
  }
  static TCalcAsset& CalcAsset(const TAssetIdentifier& asset = c_Petr) { return *Loader().GetAsset(asset); }
  // The result of the lookup is dereferenced unchecked, so the asset needs its calculation data
  // before this is called.
  static TCustomDataSerie& MinutesOf(const TAssetIdentifier& asset = c_Petr) {
    return *CalcAsset(asset).CalcData()->FindDataSerie({asset, TSerieLevel::lvMinute, 1});
  }
  // The four prices are fixed at 100 while the tests expect volume divided by quantity, so a
  // preview that averaged prices would stand out by giving 100.
  static QuoteRec Bar(TDateTime date, double volume, std::int64_t quantity) {
    QuoteRec bar = TSerieFixture::Bar(date, 100, 100, 100, 100, volume);
    bar.nQtd = quantity;
    return bar;
  }
  // The settlement is dated on the day of the bars, June 10, and the close of 125,000 differs from
  // the settlement that the tests send, so the two cannot be confused.
  static void SendSettlement(double settlement) {
    DailyQuoteSignalRec bar;
    bar.dtDate = June(10);
    bar.dOpen = bar.dMax = bar.dMin = bar.dClose = 125'000;
    bar.sAjuste = settlement;
    Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(c_Petr), RecordBytes(bar),
                              TDataSerieDataType::dstDaily, 0, GetNanoTickCount());
  }

  // A future on 'F', whose contracts are worth a fifth of their price, with its calculation data.
  void AddFuture(const TAssetIdentifier& asset) {
    Data().AddAsset(asset, TFrequencySerieUpdate::fsuRealTime, false, false);
    Flush();
    OnCalc([&] {
      // The 0.2 given here is the divisor that the expected values of the futures tests contain.
      // The description is added before the calculation data is made.
      TNewTickerInfo info = TTestLoader::FutureInfo(asset.strTicker, 5, 0.2);
      Loader().GetAsset(asset)->AddDescription(info);
      Loader().CreateData(*Loader().GetAsset(asset));
    });
    Flush();
  }
  static void SendDaily(TDateTime date, double close, double settlement, const TAssetIdentifier& asset) {
    DailyQuoteSignalRec bar;
    bar.dtDate = date;
    bar.dOpen = bar.dMax = bar.dMin = bar.dClose = close;
    bar.sAjuste = settlement;
    Data().AddQuoteSignalSafe(TDataSerieIdentifier::CreateDailySerie(asset), RecordBytes(bar),
                              TDataSerieDataType::dstDaily, 0, GetNanoTickCount());
  }
  // The rate of the pair that the asset's ticker names, as a conversion asks the calculation thread for it.
  static TCurrencyConvertResult CurrencyQuote(const TAssetIdentifier& asset, double& value) {
    TCalcCurrencyConverter& converter = Daemon().CurrencyConverter();
    converter.AddConversion(asset.strTicker, asset.nBolsa, "0");
    // The ticker must hold a slash: for "USD/BRL" it is at 3, which gives "USD" before it and
    // "BRL" from 4 on.
    const std::size_t slash = asset.strTicker.find('/');
    // Starts with a text of its own, so the check after the call shows that GetConvertRate has
    // overwritten it.
    std::string path = "stale";
    const TCurrencyConvertResult result = converter.GetConvertRate(
        asset.strTicker.substr(0, slash), asset.strTicker.substr(slash + 1), asset.nBolsa, value, path, 0, 0);
    EXPECT_EQ(path, "");
    return result;
  }

  TCalcDataRefusalLifted m_Lifted;
};

TEST_F(SettlementPreview, IsNotBuiltWithoutCalculationData) {
  AddStock(c_Petr);
  OnCalc([] { EXPECT_EQ(TCalcAdjustmentData::Create(CalcAsset()), nullptr); });
}

TEST_F(SettlementPreview, AveragesTheLastMinutesBeforeTheCloseUntilTheServerSettles) {
  AddAsset(c_Petr);
  // Declared outside the lambdas because the same preview has to live through three steps: bars,
  // the settlement sent from the test body, and more bars.
  std::unique_ptr<TCalcAdjustmentData> preview;
  OnCalc([&] {
    preview = TCalcAdjustmentData::Create(CalcAsset());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Adjustment(), 0);  // no bars yet
    EXPECT_TRUE(preview->IsPreview());
    const std::vector<QuoteRec> bars{Bar(June(10, 10, 30), 1'000, 10), Bar(June(10, 10, 31), 3'000, 20)};
    TSerieFixture::Load<QuoteRec>(MinutesOf(), bars);
    // Total volume over total quantity: (1,000 + 3,000) / (10 + 20) = 133.33. The mean of the two
    // bars' own ratios, 100 and 150, would be 125.
    EXPECT_NEAR(preview->Adjustment(), 4'000.0 / 30, 1e-9);
    EXPECT_TRUE(preview->IsPreview());
  });

  SendSettlement(125'430);
  Flush();
  OnCalc([&] {
    // A bar is added before the value is read again. By bars alone the result would now be 4,500 /
    // 35 = 128.57; the server's settlement replaces it, and the next bar does not bring the
    // preview back.
    MinutesOf().AddQuote(RecordBytes(Bar(June(10, 10, 32), 500, 5)), true);
    EXPECT_EQ(preview->Adjustment(), 125'430);
    EXPECT_FALSE(preview->IsPreview());
    MinutesOf().AddQuote(RecordBytes(Bar(June(10, 10, 33), 500, 5)), true);
    EXPECT_EQ(preview->Adjustment(), 125'430);
    // Releases the preview on the calculation thread, where it was made, instead of at the end of
    // the test body.
    preview.reset();
  });
  // Two bars came after the settlement, but its arrival is logged once.
  EXPECT_EQ(m_Log.Count("#Log#AdjustBMF TCalcAdjustmentData.OnNewData: Ajuste recebido do servidor - AssetID=PETR4"), 1)
      << m_Log.Text();
}

TEST_F(SettlementPreview, TakesNewBarsIntoItsWindowAndDropsTheOldest) {
  AddAsset(c_Petr);
  std::unique_ptr<TCalcAdjustmentData> preview;
  OnCalc([&] {
    preview = TCalcAdjustmentData::Create(CalcAsset());
    // One bar a minute from 10:20; the window of ten minutes ends with the last bar.
    std::vector<QuoteRec> bars;
    for (int minute = 20; minute <= 30; ++minute) bars.push_back(Bar(June(10, 10, minute), minute * 10.0, 1));
    TSerieFixture::Load<QuoteRec>(MinutesOf(), bars);
    // 10:20 to 10:30: eleven bars of 200 to 300.
    EXPECT_NEAR(preview->Adjustment(), 250, 1e-9);
    // The sum was 2,750; without the 200 of 10:20 it is 2,550, and the new bar makes it 3,970 / 11
    // = 360.91. Had 10:20 stayed in, the result would be 4,170 / 12 = 347.5.
    MinutesOf().AddQuote(RecordBytes(Bar(June(10, 10, 31), 1'420, 1)), true);
    // 10:21 to 10:31: 210 .. 300 and 1,420.
    EXPECT_NEAR(preview->Adjustment(), (2'550.0 + 1'420) / 11, 1e-9);
    preview.reset();
  });
}

// The test sessions close at 18:00.
TEST_F(SettlementPreview, TheWindowEndsWithTheLastBarBeforeTheClose) {
  AddAsset(c_Petr);
  OnCalc([&] {
    const std::unique_ptr<TCalcAdjustmentData> preview = TCalcAdjustmentData::Create(CalcAsset());
    std::vector<QuoteRec> bars;
    // Runs from 17:40 to 18:05. The minutes are added as fractions of a day because they go past
    // 59 and have to carry into the next hour. A window ending at the very last bar would average
    // 55 to 65 and give 60 instead of 54.
    for (int minute = 40; minute < 66; ++minute) {
      bars.push_back(Bar(June(10, 17) + minute / 1'440.0, minute, 1));  // the volume tells the minute
    }
    TSerieFixture::Load<QuoteRec>(MinutesOf(), bars);
    // 17:49 to 17:59: ten minutes before the last bar before 18:00.
    EXPECT_NEAR(preview->Adjustment(), (49.0 + 59) / 2, 1e-9);
  });
}

TEST_F(SettlementPreview, AveragesFifteenMinutesForTheIndexFutures) {
  const TAssetIdentifier win{"WINQ26", 'B'};
  // Contains the letters WIN but does not begin with them, and keeps the ten minutes although it
  // is on the same exchange as the index future.
  const TAssetIdentifier other{"AWIN3", 'B'};
  AddAsset(win);
  AddAsset(other);
  OnCalc([&] {
    EXPECT_EQ(TCalcAdjustmentData::Create(CalcAsset(win))->Interval(), 15);
    EXPECT_EQ(TCalcAdjustmentData::Create(CalcAsset(other))->Interval(), 10);
  });
}

TEST_F(SettlementPreview, ANewDayStartsAWindowOfItsOwn) {
  AddAsset(c_Petr);
  OnCalc([&] {
    const std::unique_ptr<TCalcAdjustmentData> preview = TCalcAdjustmentData::Create(CalcAsset());
    std::vector<QuoteRec> bars;
    for (int minute = 20; minute <= 30; ++minute) bars.push_back(Bar(June(10, 10, minute), minute * 10.0, 1));
    TSerieFixture::Load<QuoteRec>(MinutesOf(), bars);
    EXPECT_NEAR(preview->Adjustment(), 250, 1e-9);
    // 1,400 / 2 = 700 comes from the new day's bar alone; together with the eleven bars of the day
    // before it would be 4,150 / 13 = 319.23.
    MinutesOf().AddQuote(RecordBytes(Bar(June(11, 10, 0), 1'400, 2)), true);
    EXPECT_NEAR(preview->Adjustment(), 700, 1e-9);
    EXPECT_TRUE(preview->IsPreview());
  });
}

TEST_F(SettlementPreview, ASettlementKnownAtTheStartIsNoPreview) {
  AddAsset(c_Petr);
  SendSettlement(125'430);
  Flush();
  OnCalc([&] {
    const std::unique_ptr<TCalcAdjustmentData> preview = TCalcAdjustmentData::Create(CalcAsset());
    EXPECT_EQ(preview->Adjustment(), 125'430);
    EXPECT_FALSE(preview->IsPreview());
    const std::vector<QuoteRec> bars{Bar(June(10, 10, 30), 1'000, 10), Bar(June(10, 10, 31), 3'000, 20)};
    // These bars average 133.33 in the first test of the preview; here they must not displace a
    // settlement that was there before the preview was made.
    TSerieFixture::Load<QuoteRec>(MinutesOf(), bars);
    EXPECT_EQ(preview->Adjustment(), 125'430);
    EXPECT_FALSE(preview->IsPreview());
  });
  // Equal to what it holds: nothing to tell.
  EXPECT_FALSE(m_Log.Contains("#Log#AdjustBMF TCalcAdjustmentData.OnNewData")) << m_Log.Text();
}

// A contract worth a fifth of its price: 4,000 / 30 / 0.2.
TEST_F(SettlementPreview, DividesByTheContractMultiplier) {
  const TAssetIdentifier future{"WDOQ26", 'F'};
  AddFuture(future);
  OnCalc([&] {
    const std::unique_ptr<TCalcAdjustmentData> preview = TCalcAdjustmentData::Create(CalcAsset(future));
    const std::vector<QuoteRec> bars{Bar(June(10, 10, 30), 1'000, 10), Bar(June(10, 10, 31), 3'000, 20)};
    TSerieFixture::Load<QuoteRec>(MinutesOf(future), bars);
    EXPECT_NEAR(preview->Adjustment(), 666.666'666'666, 1e-6);
  });
}

// The price behind a currency conversion: the close, the last close, today's settlement, its preview, and only then
// the previous settlement.
TEST_F(SettlementPreview, ACurrencyQuoteTakesThePreviewBeforeThePreviousSettlement) {
  const TAssetIdentifier future{"USD/BRL", 'F'};
  AddFuture(future);
  double value = 0;
  OnCalc([&] { EXPECT_EQ(CurrencyQuote(future, value), TCurrencyConvertResult::ccrWait); });

  // Today's record has neither a close nor a settlement, so the conversion has to look further
  // back. The record of June 9 then supplies 5.2.
  SendDaily(June(10, 11), 0, 0, future);
  Flush();
  SendDaily(June(9, 16), 0, 5.2, future);
  Flush();
  OnCalc([&] { EXPECT_EQ(CurrencyQuote(future, value), TCurrencyConvertResult::ccrOK); });
  EXPECT_EQ(value, 5.2);

  OnCalc([&] {
    TCalcIndicatorManager& indicators = *CalcAsset(future).IndicatorManager();
    // The manager holds the preview between this request and the matching UnRequestAdjustmentData,
    // and the conversion finds it there.
    indicators.RequestAdjustmentData();
    ASSERT_NE(indicators.AdjustmentData(), nullptr);
    const std::vector<QuoteRec> bars{Bar(June(10, 10, 30), 1'000, 10), Bar(June(10, 10, 31), 3'000, 20)};
    TSerieFixture::Load<QuoteRec>(MinutesOf(future), bars);
    EXPECT_EQ(CurrencyQuote(future, value), TCurrencyConvertResult::ccrOK);
    EXPECT_NEAR(value, 4'000.0 / 30 / 0.2, 1e-6);
    // The minute bars stay loaded, yet the quote returns to 5.2: once the request is withdrawn the
    // preview no longer takes part.
    indicators.UnRequestAdjustmentData();
    EXPECT_EQ(CurrencyQuote(future, value), TCurrencyConvertResult::ccrOK);
    EXPECT_EQ(value, 5.2);
  });
}

}  // namespace
}  // namespace velmar::test
