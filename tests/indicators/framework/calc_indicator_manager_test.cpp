// The calculators of an asset on the calculation thread: sharing, references, price series, continuation slices and
// the self-test, over the real calculation data of an asset.
#include "indicators/framework/calc_indicator_manager.h"
#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "calc/engine.h"
#include "indicators/framework/asset_indicator_manager.h"
#include "series/calc_adjust_asset.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/bar_calc_serie.h"

namespace velmar::test {
namespace {

// Line 0 is the close of every bar. It computes in slices when asked to.
class TSliceCalc final : public TCalcIndicatorData {
 public:
  TSliceCalc(std::int32_t nID, TCustomCalcSGDB* pdbData, ParamArray lstParams)
      : TCalcIndicatorData(nID, IndicatorType::itAverage, pdbData, std::move(lstParams), 1, 0, false) {}

  // Static because the manager makes the calculators, and a test has to choose the stepped way
  // before one exists. The fixture's destructor sets both statics back for the next test.
  static inline bool s_bStepped = false;
  static inline std::chrono::milliseconds s_SliceTime{0};  // what each slice takes on the test's clock
  std::int32_t nReleases = 0;
  std::int32_t nSlices = 0;
  std::int32_t nRefreshes = 0;

  // Stores no value in either way. Unstepped it is finished at once with an empty line; stepped it
  // only marks the calculation as unfinished and sets the first end index to 1, leaving the work
  // to the slices.
  void CreateIndicatorValues() override {
    Lines()[0].clear();
    if (!s_bStepped) return;
    SetContinueCalc(true);
    SetCalcToIndex(1);
  }
  // Each slice moves the end index on by one, so slice n goes from index n to n + 1. The twelfth
  // goes from 12 to 13 and ends the calculation. The clock is moved inside the slice, so the
  // manager measures that time as the slice's own.
  void ContinueCreateIndicatorValues() override {
    TCalcIndicatorData::ContinueCreateIndicatorValues();
    clock_control::Advance(s_SliceTime);
    SetCalcToIndex(CalcToIndex() + 1);
    if (++nSlices == 12) SetContinueCalc(false);
  }
  void IndicatorReleaseMemory() override { ++nReleases; }
  void RefreshIndicator() override { ++nRefreshes; }
  void SerieFrequencyChanged() override { ++nFrequencyChanges; }
  std::int32_t nFrequencyChanges = 0;
};

// Reads an average of its own series, which it requests in phase two.
class TRequesterCalc final : public TCalcIndicatorData {
 public:
  TRequesterCalc(std::int32_t nID, TCustomCalcSGDB* pdbData, ParamArray lstParams)
      : TCalcIndicatorData(nID, IndicatorType::itADX, pdbData, std::move(lstParams), 1, 2, false) {}

  // Does not own the calculator: the manager does, and may share it with other requesters.
  TCalcIndicatorData* Sub = nullptr;

  void LoadParams() override {
    TCalcIndicatorData::LoadParams();
    // The parameters are the same for every requester, so two of them over one series receive the
    // same average.
    Sub = RequestSubCalculator(IndicatorType::itAverage, {IntParam("nDays", 3)});
  }
  void CreateIndicatorValues() override {}
  // Clears Sub before the release, so no pointer is left to a calculator that the release may
  // free.
  void GiveBack() { ReleaseSubCalculator(std::exchange(Sub, nullptr)); }
};

// Gives each test an asset with calculation data and two calculator types: a plain average, and a
// type that needs an average of its own. Work on the calculators goes through OnCalc, because they
// belong to the calculation thread.
class CalcIndicators : public TEngineTest {
 protected:
  CalcIndicators() {
    AddStock(c_Petr);
    OnCalc([] {
      Loader().CreateData(*Loader().GetAsset(c_Petr));
      // The registry outlives a test, so it is emptied before the two types are added. Any other
      // type is then unknown to the factory, which ATypeWithoutCalculatorLeavesNothingBehind
      // relies on.
      ClearIndicatorCalculators();
      RegisterIndicatorCalculator(IndicatorType::itAverage,
                                  [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                    return MakeCalculator<TSliceCalc>(nID, data, std::move(list));
                                  });
      RegisterIndicatorCalculator(IndicatorType::itADX,
                                  [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                    return MakeCalculator<TRequesterCalc>(nID, data, std::move(list));
                                  });
    });
    Flush();
  }
  // Frees whatever calculators a test left behind, on their own thread. A test may therefore end
  // with requests still open.
  ~CalcIndicators() override {
    TSliceCalc::s_bStepped = false;
    TSliceCalc::s_SliceTime = {};
    OnCalc([] { Loader().GetAsset(c_Petr)->DestroyIndicators(); });
  }

  static TCalcIndicatorManager& Manager() { return *Loader().GetAsset(c_Petr)->IndicatorManager(); }
  // Asks for a calculator over one-minute prices with offset 1 and factor 1. A main ID of -1 means
  // a request without a main side. The manager owns the result, which is null when the type has no
  // calculator.
  static TCalcIndicatorData* Request(std::int32_t nMainID, ParamArray params = {},
                                     IndicatorType type = IndicatorType::itAverage) {
    return Manager().RequestIndicatorDataSerie(nMainID, TSerieLevel::lvMinute, 1, 1, type, std::move(params), nullptr);
  }
  static ParamRec Mode(TIndicatorMode mode) { return IntParam("IndicatorMode", static_cast<std::int64_t>(mode)); }

  TCalcDataRefusalLifted m_Lifted;
};

TEST_F(CalcIndicators, EqualRequestsShareOneCalculatorThatServesTheLatestRequester) {
  OnCalc([] {
    TCalcIndicatorData* first = Request(1, {IntParam("nDays", 9)});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->MainID(), 1);
    TCalcIndicatorData* second = Request(2, {IntParam("nDays", 9)});
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->MainID(), 2);
    EXPECT_EQ(Manager().IndicatorCount(), 1);
    EXPECT_EQ(Manager().SGDBCount(), 1);
    // Without a main side it is shared too, and keeps its binding.
    EXPECT_EQ(Request(-1, {IntParam("nDays", 9)}), first);
    EXPECT_EQ(first->MainID(), 2);
    // The request without a main side has no main ID to give back, so it is dropped by the
    // calculator's own ID. Two references are left, those of 1 and 2.
    Manager().UnrequestIndicatorDataSerie(first->ID());

    // The first requester lets go: the latest still receives the values.
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().FindIndicator(2), first);
    EXPECT_EQ(first->MainID(), 2);
    // The calculator still lives for requester 2, but the name 1 no longer leads to it.
    EXPECT_EQ(Manager().FindIndicator(1), nullptr);
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);  // the last drop freed the price series too
  });
}

TEST_F(CalcIndicators, TheLatestRequesterLettingGoUnbindsTheCalculator) {
  OnCalc([] {
    TCalcIndicatorData* indicator = Request(1);
    Request(2);
    Manager().UnrequestIndicatorDataSerie(2);
    // The binding is not handed back to requester 1. The calculator stays alive for it and can
    // still be found under 1, but it serves no main side.
    EXPECT_EQ(indicator->MainID(), -1);
    EXPECT_EQ(Manager().FindIndicator(1), indicator);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
  });
}

TEST_F(CalcIndicators, ModesThatShowTheSameValuesShare) {
  OnCalc([] {
    TCalcIndicatorData* normal = Request(1, {Mode(TIndicatorMode::imNormal)});
    // Neither mode is a last-value mode, so the difference in mode alone does not split the
    // calculator.
    EXPECT_EQ(Request(2, {Mode(TIndicatorMode::imPreview)}), normal);
    TCalcIndicatorData* grid = Request(3, {Mode(TIndicatorMode::imGrid)});
    EXPECT_NE(grid, normal);
    EXPECT_TRUE(grid->LastValue());
    EXPECT_EQ(Manager().IndicatorCount(), 2);
    // The grid has a calculator of its own but reads the same price series, so there are two
    // calculators over one series.
    EXPECT_EQ(Manager().SGDBCount(), 1);
  });
}

TEST_F(CalcIndicators, AnotherCustomAssetGetsItsOwnCalculator) {
  OnCalc([] {
    // The two requests differ only in the asset's name, so that alone must keep their calculators
    // apart.
    const auto custom = [](const char* asset) {
      return ParamArray{TextParam("CustomAssetID", asset), IntParam("CustomInterval", 2)};
    };
    TCalcIndicatorData* vale = Request(1, custom("VALE3_B_0"));
    TCalcIndicatorData* itub = Request(2, custom("ITUB4_B_0"));
    EXPECT_NE(vale, itub);
    EXPECT_TRUE(vale->CustomSGDB());
    EXPECT_EQ(Request(3, custom("VALE3_B_0")), vale);
    // Each custom asset lends its daily series; new adjustments bring a new one.
    TCalcIndicatorManager& vales = *Loader().GetAsset({"VALE3", 'B'})->IndicatorManager();
    // The daily series is counted by the manager of the asset it belongs to, not by that of the
    // asset the indicator was requested for.
    EXPECT_EQ(vales.SGDBCount(), 1);
    // Taken before the change and compared with null alone; it must not be followed afterwards,
    // since the old series may be freed by then.
    const TCustomCalcSGDB* before = vale->DataSource();
    TCalcAdjustAsset* adjusts = Daemon().AdjustManager()->GetAdjustAsset({"VALE3", 'B'});
    ASSERT_NE(adjusts, nullptr);
    vale->AdjustListChange(*adjusts);
    // Still one: the old series was given back when the new one was taken.
    EXPECT_EQ(vales.SGDBCount(), 1);
    EXPECT_NE(vale->DataSource(), nullptr);
    EXPECT_EQ(vale->DataSource()->GetLevel(), TSerieLevel::lvDay);
    EXPECT_NE(before, nullptr);
    // Requests 1 and 3 share this calculator, so both have to go before it is freed and gives back
    // the custom series.
    Manager().UnrequestIndicatorDataSerie(1);
    Manager().UnrequestIndicatorDataSerie(3);
    EXPECT_EQ(Loader().GetAsset({"VALE3", 'B'})->IndicatorManager()->SGDBCount(), 0);
  });
}

TEST_F(CalcIndicators, ATypeWithoutCalculatorLeavesNothingBehind) {
  OnCalc([] {
    EXPECT_EQ(Request(1, {IntParam("Periodo", 9)}, IndicatorType::itRSI), nullptr);
    EXPECT_EQ(Request(1, {}, IndicatorType::itLanguageIndicator), nullptr);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    // The price series is taken for the calculator to read, so a request that fails must give it
    // back; otherwise it would stay with no reader.
    EXPECT_EQ(Manager().SGDBCount(), 0);
    EXPECT_EQ(Manager().FindIndicator(1), nullptr);
  });
}

TEST_F(CalcIndicators, ACalculatorOverAGivenSerieGivesBackNoReferenceItDidNotTake) {
  OnCalc([] {
    TCalcIndicatorData* owner = Request(1);
    TCustomCalcSGDB& prices = *owner->DataSource();
    // This form receives the series from the caller and takes no reference on it. If dropping the
    // calculator gave one back all the same, the count would reach zero and the series would be
    // freed under its owner.
    TCalcIndicatorData* sub =
        Manager().RequestIndicatorDataSerie(-1, prices, IndicatorType::itAverage, {IntParam("nDays", 3)}, nullptr);
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub, owner);
    Manager().UnrequestIndicatorDataSerie(sub);
    EXPECT_EQ(Manager().SGDBCount(), 1);  // the owner still reads it
    EXPECT_EQ(owner->DataSource(), &prices);
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().SGDBCount(), 0);
  });
}

TEST_F(CalcIndicators, ASubCalculatorSharesTheSerieAndGoesBackWithItsRequester) {
  OnCalc([] {
    auto* first = dynamic_cast<TRequesterCalc*>(Request(1, {}, IndicatorType::itADX));
    // The extra parameter makes this request unequal to the first, so the test has two separate
    // requesters.
    auto* second = dynamic_cast<TRequesterCalc*>(Request(2, {IntParam("x", 1)}, IndicatorType::itADX));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->Sub, nullptr);
    EXPECT_EQ(first->Sub, second->Sub);  // one average for both
    EXPECT_EQ(first->Sub->DataSource(), first->DataSource());
    EXPECT_EQ(first->Sub->MainID(), -1);
    // Two requesters and the one average they share.
    EXPECT_EQ(Manager().IndicatorCount(), 3);
    second->GiveBack();
    // The average had two references. The second requester gave back its own above, and the first
    // gives back the other as it goes, so the average is freed here as well.
    Manager().UnrequestIndicatorDataSerie(1);
    EXPECT_EQ(Manager().IndicatorCount(), 1);  // the second requester; its average it gave back already
    Manager().UnrequestIndicatorDataSerie(2);
    EXPECT_EQ(Manager().IndicatorCount(), 0);
    EXPECT_EQ(Manager().SGDBCount(), 0);
    // Freed together with the manager's other calculators, a requester finds its average gone or gives it back.
    Request(3, {}, IndicatorType::itADX);
    // These two are left for the fixture's destructor, which frees them together with the average
    // they share.
    Request(4, {IntParam("y", 1)}, IndicatorType::itADX);
  });
}

TEST_F(CalcIndicators, ContinuingAMissingCalculatorIsLogged) {
  OnCalc([] { Manager().ContinueCalc(10'999'999); });
  EXPECT_EQ(m_Log.Count("TCalcIndicatorManager.ContinueCalc: Indicator not found, ID=10999999"), 1);
}

TEST_F(CalcIndicators, ASteppedCalculatorReleasesItsMemoryAfterNineSlices) {
  TSliceCalc::s_bStepped = true;
  OnCalc([] {
    auto& indicator = dynamic_cast<TSliceCalc&>(*Request(1));
    // Called directly because the request computes nothing over an empty series, and the slices
    // below need a calculation already under way.
    indicator.CreateIndicatorValues();  // the serie has no bars yet, so the calculator waits
    ASSERT_TRUE(indicator.ContinueCalc());
    // Slices one to eight must not release memory. The ninth does, and also sets the number of
    // indices processed back to 0.
    for (int slice = 0; slice < 8; ++slice) Manager().ContinueCalc(indicator.ID());
    EXPECT_EQ(indicator.nReleases, 0);
    Manager().ContinueCalc(indicator.ID());
    EXPECT_EQ(indicator.nReleases, 1);
    EXPECT_EQ(indicator.IndicesProcessed(), 0);
    for (int slice = 9; slice < 12; ++slice) Manager().ContinueCalc(indicator.ID());
    EXPECT_FALSE(indicator.ContinueCalc());
    // The delay adds up over the slices and is cleared once the calculation ends, so the next run
    // starts from zero.
    EXPECT_EQ(indicator.ActualCalcDelay(), 0);
  });
  // The last slice reports the whole run.
  EXPECT_EQ(m_Log.Count("TCalcIndicatorManager.ContinueCalc: Indicator="), 1) << m_Log.Text();
  // Each slice takes no time on the test clock, so none is reported as slow. The one line comes
  // from the twelfth slice, which goes from index 12 to 13.
  EXPECT_TRUE(m_Log.Contains("IndexStart=12 IndexEnd=13"));
}

// A series whose update frequency changed hears of it, and so does every calculator over it; the others do not.
TEST_F(CalcIndicators, AFrequencyChangeReachesTheSerieAndTheCalculatorsOverIt) {
  OnCalc([] {
    auto& first = dynamic_cast<TSliceCalc&>(*Request(1));
    auto& second = dynamic_cast<TSliceCalc&>(*Request(2, {IntParam("nDays", 2)}));
    // The daily level gives this calculator a series of its own, so it must stay untouched by the
    // change below.
    auto& daily = dynamic_cast<TSliceCalc&>(
        *Manager().RequestIndicatorDataSerie(3, TSerieLevel::lvDay, 1, 1, IndicatorType::itAverage, {}, nullptr));
    ASSERT_EQ(Manager().SGDBCount(), 2);
    // The series is named by its identifier, so the change reaches both one-minute calculators
    // although only one of them is used to look it up.
    Manager().NotifyFrequencyChanged(first.DataSource()->GetDataSerieID(), TFrequencySerieUpdate::fsuDelay100);
    EXPECT_EQ(first.nFrequencyChanges, 1);
    EXPECT_EQ(second.nFrequencyChanges, 1);
    EXPECT_EQ(daily.nFrequencyChanges, 0);
  });
  EXPECT_EQ(m_Log.Count("TCustomCalcSGDB.RefreshFrequency: "), 1) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("NewFrequency=" + FrequencySerieUpdateToStr(TFrequencySerieUpdate::fsuDelay100)));
}

// The strategies read the asset's other calculators, so they go first; then the rest, the latest first.
TEST_F(CalcIndicators, StrategiesGoFirstWhenTheAssetGoes) {
  static std::vector<std::string> s_lstFreed;
  class TNamedCalc final : public TCalcIndicatorData {
   public:
    TNamedCalc(std::int32_t nID, IndicatorType type, TCustomCalcSGDB* data, ParamArray params)
        : TCalcIndicatorData(nID, type, data, std::move(params), 1, 0, false) {}
    // Reads the type and the main ID in the destructor's body, while the base part of the object
    // still exists.
    ~TNamedCalc() override { s_lstFreed.push_back(EnumName(IndType()) + " " + std::to_string(MainID())); }
    void CreateIndicatorValues() override {}
  };
  // The list is static and keeps its entries when the test is run again in one process.
  s_lstFreed.clear();
  OnCalc([] {
    for (const IndicatorType type : {IndicatorType::itTradeStrategy, IndicatorType::itRSI}) {
      RegisterIndicatorCalculator(type,
                                  [](std::int32_t nID, IndicatorType itType, TCustomCalcSGDB* data, ParamArray list) {
                                    return MakeCalculator<TNamedCalc>(nID, itType, data, std::move(list));
                                  });
    }
    // The four requests alternate between the types, so an order by age alone would give 4, 3, 2,
    // 1. Their parameters or types differ, so none of them is shared.
    Request(1, {IntParam("a", 1)}, IndicatorType::itTradeStrategy);
    Request(2, {IntParam("a", 1)}, IndicatorType::itRSI);
    Request(3, {IntParam("a", 1), IntParam("b", 2)}, IndicatorType::itTradeStrategy);
    Request(4, {IntParam("a", 1), IntParam("b", 2)}, IndicatorType::itRSI);
    Loader().GetAsset(c_Petr)->DestroyIndicators();
  });
  // Among the strategies 3 goes before 1, and among the others 4 before 2.
  EXPECT_THAT(s_lstFreed, ElementsAre("itTradeStrategy 3", "itTradeStrategy 1", "itRSI 4", "itRSI 2"));
}

// A slice of half a second or more is reported with the time of the calculation so far, in microseconds.
TEST_F(CalcIndicators, ASlowSliceIsReported) {
  TSliceCalc::s_bStepped = true;
  OnCalc([] {
    auto& indicator = dynamic_cast<TSliceCalc&>(*Request(1));
    indicator.CreateIndicatorValues();
    TSliceCalc::s_SliceTime = std::chrono::milliseconds(1'200);
    Manager().ContinueCalc(indicator.ID());
    TSliceCalc::s_SliceTime = std::chrono::milliseconds(499);
    // At 499 ms this slice is one short of the limit and is not reported, but its time still
    // counts: 1,200 + 499 + 500 = 2,199 ms in all.
    Manager().ContinueCalc(indicator.ID());
    TSliceCalc::s_SliceTime = std::chrono::milliseconds(500);
    Manager().ContinueCalc(indicator.ID());
    // The delay is kept in nanoseconds, while the log lines below give it in microseconds.
    EXPECT_EQ(indicator.ActualCalcDelay(), 2'199'000'000);
  });
  EXPECT_EQ(m_Log.Count("TCalcIndicatorManager.ContinueCalc: Indicator="), 2) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("IndexStart=1 IndexEnd=2 IndID=")) << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains(" TotalDelay=1,200,000"));
  EXPECT_TRUE(m_Log.Contains("IndexStart=3 IndexEnd=4 IndID="));
  // The second report comes from the third slice, and its total includes the slice that was not
  // reported.
  EXPECT_TRUE(m_Log.Contains(" TotalDelay=2,199,000"));
}

TEST_F(CalcIndicators, TheSettlementPreviewIsOnlyForExchangesThatHaveOne) {
  OnCalc([] {
    Manager().RequestAdjustmentData();
    // The request leaves no trace for this asset: it is not counted and no adjustment data is
    // made.
    EXPECT_EQ(Manager().AdjustRequestCount(), 0);
    EXPECT_EQ(Manager().AdjustmentData(), nullptr);
  });
}

TEST_F(CalcIndicators, TheSelfTestReportsByType) {
  OnCalc([] {
    Request(1);
    // No RSI was requested, so that type is missing from the result instead of being listed as
    // failed.
    const auto results = Manager().CalcIndicatorCompare({IndicatorType::itAverage, IndicatorType::itRSI});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results.at(IndicatorType::itAverage));  // two empty histories are equal
  });
}

TEST_F(CalcIndicators, TheCalculationThreadRunsTheSelfTestOfAnAssetThatHasIndicators) {
  OnCalc([] { Request(1); });
  // This asset has no indicators, so the message must pass without a self-test. The Flush waits
  // for it to be handled before the log is read.
  Daemon().Post(WM_TESTCALC_INDICATORS, TTestParams{c_Vale, {IndicatorType::itAverage}});
  Flush();
  EXPECT_FALSE(m_Log.Contains("CompareCalcHistRT: Test")) << m_Log.Text();
  Daemon().Post(WM_TESTCALC_INDICATORS, TTestParams{c_Petr, {IndicatorType::itAverage}});
  Flush();
  EXPECT_EQ(m_Log.Count("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED"), 1) << m_Log.Text();
}

TEST_F(CalcIndicators, ServesTheRequestsOfTheMainSide) {
  const TDataSerieIdentifier serie(c_Petr, TSerieLevel::lvMinute, 1, 1);
  // Comes in from the main side and is served later on the calculation thread, so each step of
  // this test needs a Flush before its effect can be checked.
  Data().RequestIndicatorDataSerie(4, serie, IndicatorType::itAverage, {IntParam("nDays", 2)}, std::nullopt, 10);
  Flush();
  OnCalc([] {
    ASSERT_NE(Manager().FindIndicator(4), nullptr);
    EXPECT_EQ(Manager().FindIndicator(4)->MainID(), 4);
  });
  Data().RefreshIndicator(c_Petr, 4);
  Flush();
  // The request named the calculator by its main ID, 4, and the refresh must reach it exactly
  // once.
  OnCalc([] { EXPECT_EQ(dynamic_cast<TSliceCalc*>(Manager().FindIndicator(4))->nRefreshes, 1); });
  Data().UnrequestIndicatorDataSerie(4, serie, IndicatorType::itAverage);
  Flush();
  OnCalc([] { EXPECT_EQ(Manager().IndicatorCount(), 0); });
}

// A change of the adjustment view that finds an asset the previous change had not reached, and that already shows
// the new view, tells the main side that the asset's indicators are complete.
TEST_F(CalcIndicators, AnAssetThatAlreadyShowsTheNewViewReportsItsIndicatorsComplete) {
  struct TListener final : IIndicatorDataNotifiable {
    void OnNewData(TIndicatorData&, std::int32_t) override {}
    void OnNewColor(TIndicatorData&, std::int32_t) override {}
    void OnNewWidth(TIndicatorData&, std::int32_t) override {}
    void OnLoadingProgress(TIndicatorData&) override {}
  } listener;
  TAssetIndicatorManager& holders = Deref(m_Main->GetAsset(c_Petr)).IndicatorManager();
  TIndicatorData* holder = holders.GetIndicatorDataSerie({.Level = TSerieLevel::lvMinute,
                                                          .nOffset = 1,
                                                          .nFactor = 1,
                                                          .itpIndicator = IndicatorType::itAverage,
                                                          .lstParam = {IntParam("nDays", 2)}},
                                                         &listener);
  Flush();
  const std::int32_t nID = holder->ID();
  OnCalc([&] {
    ASSERT_NE(Manager().FindIndicator(nID), nullptr);
    Daemon().AdjustManager()->GetAdjustAsset(c_Petr);
  });
  // Takes the holder's progress down to 10, so the 100 expected at the end can only come from a
  // new report.
  holder->AddProgress(0);
  ASSERT_EQ(holder->LoadingProgress(), 10);

  // Both changes are made in one task of the calculation thread, so nothing queued between them
  // can run. When the asset is reached, the view is the one it already shows and there is nothing
  // to recompute.
  OnCalc([] {
    TCalcAdjustManager& adjusts = *Daemon().AdjustManager();
    const TShownAdjustments shown = adjusts.Shown();
    // Turns only the splits around and leaves the dividends as they are, which is enough to make
    // the view a different one.
    adjusts.ChangeAdjustView({.bShowSplits = !shown.bShowSplits, .bShowDividends = shown.bShowDividends});
    adjusts.ChangeAdjustView(shown);  // back before the first change reached the asset
  });
  Flush();
  EXPECT_EQ(holder->LoadingProgress(), 100);
  // The holder is given back while the listener still exists, and the Flush lets the calculation
  // side handle the release before the test ends.
  holders.ReleaseIndicatorDataSerie(holder, &listener, true);
  Flush();
}

}  // namespace
}  // namespace velmar::test
