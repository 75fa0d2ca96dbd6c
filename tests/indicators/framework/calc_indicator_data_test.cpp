// The calculator base: its parameters, the choice between a full and a tail calculation, what its listeners hear, its
// value getters, the custom-asset alignment, the self-test and its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "indicators/framework/calc_indicator_manager.h"
#include "indicators/framework/language_function_interface.h"
#include "support/bar_calc_serie.h"
#include "support/log_capture.h"
#include "support/statistic_capture.h"
#include "support/test_clock.h"

namespace velmar {

// Reaches what a calculator keeps to itself, to set up the custom alignment without a calculation thread.
struct TCalcIndicatorDataProbe {
  // Puts the indicator on a custom series by hand and computes it. Every field must be set before
  // the last call, which starts a full calculation from bar 0 at once. The indicator keeps Custom
  // by address, so the series has to outlive it.
  static void ComputeOnCustomSerie(TCalcIndicatorData& Indicator, TCustomCalcSGDB& Custom, bool bInterpolate) {
    Indicator.m_bCustomSGDB = true;
    Indicator.m_bInterpolate = bInterpolate;
    Indicator.m_pdbData = &Custom;
    Indicator.m_CustomSerie = &Custom;
    // Registers the indicator with the custom series, so that a later tick there reaches it.
    // DailyValuesOnAFiveMinuteBase depends on this when it changes the last daily close to 30.
    Custom.AddNotifiable(&Indicator, 0);
    // Gives the indicator as many empty base lines as it has value lines, so that a line index
    // valid in one array is valid in the other.
    Indicator.m_arBaseValues.assign(Indicator.m_arValues.size(), {});
    // The cast gives the null a type and so names the overload that takes a series pointer.
    Indicator.OnNewData(static_cast<TCustomCalcSGDB*>(nullptr), 0, TDataChangeAction::caFull, 0);
  }
  // Returns the live lines by reference, not a copy, because tests write through it to shorten or
  // spoil them. Over a custom series these are the lines aligned to the base, while Values() still
  // holds one value for each custom bar.
  static TDoubleListArray& Current(TCalcIndicatorData& Indicator) { return Indicator.GetCurrentValues(); }
  static void SetOffSet(TCalcIndicatorData& Indicator, std::int32_t nOffSet) { Indicator.SetOffSet(nOffSet); }
};

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Line 0 is the close of every bar, line 1 twice it. How a tail update answers is up to the test.
class TCopyCalc final : public TCalcIndicatorData {
 public:
  // Asks the base for two lines, which CreateIndicatorValues fills side by side. The type is fixed
  // to itAverage here, whatever type a creator was asked for;
  // StampsTheRequestedTypeOnAClassThatServesSeveral builds on that.
  TCopyCalc(std::int32_t nID, TCustomCalcSGDB* pdbData, ParamArray lstParams)
      : TCalcIndicatorData(nID, IndicatorType::itAverage, pdbData, std::move(lstParams), 2, 0, false) {}

  // Counts the full calculations the base asks for. A tail update that recomputes through the same
  // method puts the count back, so the two paths can be told apart.
  std::int32_t nFullCalcs = 0;
  std::optional<std::int32_t> RTResult;  // none: the tail is computed again
  bool bRTComputes = false;              // with RTResult: the tail is computed, and RTResult is the answer
  std::string strStrategy;
  // Runs only when the tail was really computed: an early return of RTResult skips it. The
  // self-test cases use it to damage the lines after the history has been calculated.
  std::function<void()> Spoil;  // run after a tail update

  // Computes both lines from the first bar to the last, moving the cursor of the series as it
  // goes. The lines are cleared first, since this runs again on the same object and would
  // otherwise append a second history. The loop reads a bar before it tests for a next one, so an
  // empty series must return before it.
  void CreateIndicatorValues() override {
    ++nFullCalcs;
    Lines()[0].clear();
    Lines()[1].clear();
    if (!m_pdbData || m_pdbData->GetSize() == 0) return;
    m_pdbData->PriorAll();
    do {
      double close = 0;
      m_pdbData->GetValue(this, close);
      Lines()[0].push_back(close);
      Lines()[1].push_back(2 * close);
      if (FindParam("Throw")) throw Exception("cannot compute");
    } while (m_pdbData->Next());
  }
  // Has three behaviours. Without RTResult it recomputes and answers nStart; with RTResult alone
  // it returns that number and leaves the lines as they were; with bRTComputes as well it
  // recomputes but still answers RTResult. The answer is the first changed position, and -1 means
  // that nothing changed.
  std::int32_t CreateIndicatorValuesRT(std::int32_t nStart) override {
    if (RTResult && !bRTComputes) return *RTResult;
    const std::int32_t nFullBefore = nFullCalcs;
    CreateIndicatorValues();
    nFullCalcs = nFullBefore;
    if (Spoil) Spoil();
    return RTResult.value_or(nStart);
  }
  std::string StrategyName() const override { return strStrategy; }
  std::string StrategyNameLog() const override { return strStrategy + " log"; }
};

// Makes a TCopyCalc through the factory, so the base's whole creation path runs, including the
// first calculation. The registry is emptied first because it outlives a test and could still hold
// another test's creators. The series must outlive the returned calculator, which takes itself off
// the series when it goes; the tests declare the series first for that reason.
TCalcIndicatorPtr Copy(TCustomCalcSGDB& serie, ParamArray params = {}) {
  ClearIndicatorCalculators();
  RegisterIndicatorCalculator(IndicatorType::itAverage,
                              [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                return MakeCalculator<TCopyCalc>(nID, data, std::move(list));
                              });
  return TCalcIndicatorManager::CreateIndicatorByType(TCalcIndicatorManager::NewIndicatorID(), &serie,
                                                      IndicatorType::itAverage, std::move(params),
                                                      TBaseSerieReference::bsrNone);
}

// The reference cast throws std::bad_cast when the calculator is of another class, which fails the
// test at once. The pointer must not be null.
TCopyCalc& AsCopy(const TCalcIndicatorPtr& indicator) { return dynamic_cast<TCopyCalc&>(*indicator); }

// Hears what a calculated series tells.
class TRecordingListener final : public ICalcSGDBNotifiable {
 public:
  // Holds the start position and the kind of each change, in the order heard.
  std::vector<std::pair<std::int32_t, TDataChangeAction>> lstNewData;
  void OnNewData(TCustomCalcSGDB&, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) override {
    lstNewData.emplace_back(a_nStart, a_atType);
  }
  void OnNewProgress(std::int32_t) override {}
  void OnDataConsistent(TCustomCalcSGDB&, bool) override {}
  void FullProgress() override {}
};

TEST(CalcIndicatorData, ComputesAtCreationAndLogsIt) {
  // The capture has to exist before the calculator, because the line checked below is written
  // during creation.
  TLogCapture log;
  TBarCalcSerie serie({10, 11, 12});
  auto indicator = Copy(serie);
  EXPECT_THAT(indicator->Values()[0], ElementsAre(10, 11, 12));
  EXPECT_EQ(AsCopy(indicator).nFullCalcs, 1);
  EXPECT_FALSE(indicator->WaitingForNewData());
  EXPECT_EQ(indicator->Progress(), 100);
  EXPECT_EQ(indicator->MainID(), -1);
  EXPECT_TRUE(IsCalculatorID(indicator->ID()));
  EXPECT_TRUE(log.Contains(fmt::format("TCalcIndicatorData.Create : {} CalcID={} MainID=-1 bCustom=False \"",
                                       serie.GetDataSerieID().ToString(), indicator->ID())))
      << log.Text();
}

TEST(CalcIndicatorData, WaitsForASerieThatStillLoads) {
  // The series has no bars yet and stands at 40 percent, so creation has nothing to compute and
  // leaves the calculator waiting.
  TBarCalcSerie serie;
  serie.SetLoadingProgress(40);
  auto indicator = Copy(serie);
  EXPECT_TRUE(indicator->WaitingForNewData());
  EXPECT_FALSE(indicator->CanNotifyFullProgress());
  EXPECT_EQ(AsCopy(indicator).nFullCalcs, 0);

  // A waiting calculator hears only of changes from the start; the first computes and ends the wait.
  serie.NotificaNewData(3, 0, TDataChangeAction::caAdded, 0);
  // The change began at position 3, not at the start, so it was passed over and the count is still
  // 0.
  EXPECT_EQ(AsCopy(indicator).nFullCalcs, 0);
  serie.Reload({TBarCalcSerie::BarAt(0, 10), TBarCalcSerie::BarAt(1, 11)});
  EXPECT_EQ(AsCopy(indicator).nFullCalcs, 1);
  EXPECT_THAT(indicator->Values()[0], ElementsAre(10, 11));
  EXPECT_FALSE(indicator->WaitingForNewData());
}

// Over trades of offset 0 a calculator that does not wait hears of no change from the start; over any other offset
// it does.
TEST(CalcIndicatorData, OverTradesOfNoOffsetAChangeFromTheStartPassesItBy) {
  // Runs the same steps for both offsets; only what the calculator does on the reload differs.
  for (const std::int32_t nOffset : {0, 1}) {
    SCOPED_TRACE(nOffset);
    TBarCalcSerie serie({10, 11}, TSerieLevel::lvTrade);
    serie.SetOffset(nOffset);
    auto indicator = Copy(serie);
    ASSERT_FALSE(indicator->WaitingForNewData());
    serie.Reload({TBarCalcSerie::BarAt(0, 20)});
    // With offset 0 the reload is not heard, so the lines still show 10 and 11 although the series
    // now holds a single bar of 20. With offset 1 it causes a second full calculation.
    if (nOffset == 0) {
      EXPECT_EQ(AsCopy(indicator).nFullCalcs, 1);
      EXPECT_THAT(indicator->Values()[0], ElementsAre(10, 11));
    } else {
      EXPECT_EQ(AsCopy(indicator).nFullCalcs, 2);
      EXPECT_THAT(indicator->Values()[0], ElementsAre(20));
    }
    serie.AddBar(21);
    // A new bar is a tail change and is heard for both offsets. TCopyCalc recomputes everything on
    // a tail update, so the lines catch up with the missed reload here as well.
    EXPECT_THAT(indicator->Values()[0], ElementsAre(20, 21));
  }
}

TEST(CalcIndicatorData, TakesTheMainIDOutOfItsStoredParameters) {
  TBarCalcSerie serie({10});
  // Two parameters go in and one stays. The main ID only says who receives the values, so leaving
  // it among the stored parameters would make the Equals call below fail for the same calculation.
  auto indicator = Copy(serie, {IntParam("nDays", 3), IntParam("MainIndicatorID", 42)});
  EXPECT_EQ(indicator->MainID(), 42);
  ASSERT_EQ(indicator->Params().size(), 1u);
  EXPECT_EQ(indicator->Params()[0].Name, "nDays");
  EXPECT_TRUE(
      indicator->Equals(TSerieLevel::lvMinute, 1, 1, IndicatorType::itAverage, {IntParam("nDays", 3)}, nullptr));
  // Each of the three refusals changes one thing against the match above: the parameter's value,
  // the level, then the type.
  EXPECT_FALSE(
      indicator->Equals(TSerieLevel::lvMinute, 1, 1, IndicatorType::itAverage, {IntParam("nDays", 4)}, nullptr));
  EXPECT_FALSE(indicator->Equals(TSerieLevel::lvDay, 1, 1, IndicatorType::itAverage, {IntParam("nDays", 3)}, nullptr));
  EXPECT_FALSE(indicator->Equals(TSerieLevel::lvMinute, 1, 1, IndicatorType::itRSI, {IntParam("nDays", 3)}, nullptr));
}

// Pairs a mode with what LastValue() must answer for it.
struct TModeCase {
  TIndicatorMode mode;
  bool bLastValue;
};

TEST(CalcIndicatorData, LastValueModesSilencePartialProgress) {
  using enum TIndicatorMode;
  const TModeCase cases[] = {{imNormal, false}, {imGrid, true},     {imDDE, true},     {imDOM, true},
                             {imTreeMap, true}, {imPreview, false}, {imFromReg, false}};
  for (const TModeCase& c : cases) {
    TBarCalcSerie serie({10});
    auto indicator =
        Copy(serie, {IntParam("IndicatorMode", static_cast<std::int64_t>(c.mode)), IntParam("MainIndicatorID", 7)});
    EXPECT_EQ(indicator->LastValue(), c.bLastValue) << EnumName(c.mode);
    // Complete progress is told in every mode, so the modes differ only once the progress becomes
    // partial.
    EXPECT_EQ(indicator->MainProgress(), 100);
    // The calculator first reports 100 and then falls back to 50, so the final value rests on its
    // latest progress and not on the highest one it has reached.
    indicator->NotificaProgress(100);
    indicator->NotificaProgress(50);
    serie.SetLoadingProgress(50);
    EXPECT_EQ(indicator->MainProgress(), c.bLastValue ? -1 : 50) << EnumName(c.mode);  // 0.8·50 + 0.2·50
  }
}

TEST(CalcIndicatorData, NoProgressGoesWithoutAMainSide) {
  TBarCalcSerie serie({10});
  auto indicator = Copy(serie);
  // The calculation is complete, yet the answer is -1 because no main ID is bound. Binding one is
  // enough to turn it into 100, with no new calculation.
  EXPECT_EQ(indicator->MainProgress(), -1);
  indicator->SetMainID(3);
  EXPECT_EQ(indicator->MainProgress(), 100);
}

TEST(CalcIndicatorData, ItsListenersHearFromTheFirstChangedBar) {
  TBarCalcSerie serie({10, 11, 12});
  auto indicator = Copy(serie);
  TRecordingListener listener;
  // Added after creation, so the first calculation is not among the recorded changes.
  indicator->AddNotifiable(&listener, 0);

  // The tick edits bar 2, the last of three, and the new bar takes position 3. These are the first
  // two pairs expected below.
  serie.SetLastClose(13);
  serie.AddBar(14);
  AsCopy(indicator).RTResult = -1;  // nothing changed: nothing is told
  serie.SetLastClose(15);
  // Back to recomputing. The reload goes through the full calculation and is told as caFull from
  // position 0, leaving the single value 1.
  AsCopy(indicator).RTResult = std::nullopt;
  serie.Reload({TBarCalcSerie::BarAt(0, 1)});
  using enum TDataChangeAction;
  EXPECT_THAT(listener.lstNewData, ElementsAre(std::pair{2, caEdited}, std::pair{3, caAdded}, std::pair{0, caFull}));
  EXPECT_THAT(indicator->Values()[0], ElementsAre(1));
  // The listener is declared after the indicator and is destroyed before it. It has to be taken
  // off while it still exists, since the indicator holds its address.
  indicator->RemoveNotifiable(&listener, true);
}

// An update that writes only the values that differ cannot see a new position worth what the lengthening put there;
// the base sends every position past line 0's former length all the same.
TEST(CalcIndicatorData, WhatAnUpdateAddedIsAlwaysTold) {
  // nAnswer is what the tail update claims as its first changed position, and heard is what the
  // listener must receive whatever was claimed.
  struct TCase {
    const char* name;
    bool bNewBar;
    std::int32_t nAnswer;
    std::vector<std::pair<std::int32_t, TDataChangeAction>> heard;
  };
  using enum TDataChangeAction;
  const TCase cases[] = {
      {"a new bar the update missed", true, -1, {{3, caAdded}}},
      {"a new bar the update named later", true, 3, {{3, caAdded}}},
      {"a new bar and an earlier change", true, 1, {{1, caAdded}}},
      {"a tick that changed nothing", false, -1, {}},
      {"a tick that changed its bar", false, 2, {{2, caEdited}}},
  };
  for (const TCase& c : cases) {
    TBarCalcSerie serie({10, 11, 12});
    auto indicator = Copy(serie);
    TRecordingListener listener;
    indicator->AddNotifiable(&listener, 0);
    AsCopy(indicator).RTResult = c.nAnswer;
    // The lines must really grow for the base to see a new position, so the tail is computed even
    // though the answer is forced.
    AsCopy(indicator).bRTComputes = true;
    // The new bar closes at 0, which puts 0 in both lines. The tick repeats the close of 12 that
    // the bar already has.
    c.bNewBar ? serie.AddBar(0) : serie.SetLastClose(12);
    EXPECT_EQ(listener.lstNewData, c.heard) << c.name;
    indicator->RemoveNotifiable(&listener, true);
  }
}

TEST(CalcIndicatorData, GettersReadTheLineUnderTheCursor) {
  TBarCalcSerie serie({10, 11, 12, 13});
  auto indicator = Copy(serie);
  double value = 0;
  double second = 0;
  // The getters take their position from the cursor of the series, which is moved to the last bar
  // here, the one that closes at 13.
  serie.NextAll();
  ASSERT_TRUE(indicator->GetValue(nullptr, value));
  EXPECT_EQ(value, 13);
  ASSERT_TRUE(indicator->GetDoubleValue(nullptr, value, second));
  EXPECT_EQ(second, 26);
  std::vector<double> values;
  ASSERT_TRUE(indicator->GetIndicatorValues(nullptr, values));
  EXPECT_THAT(values, ElementsAre(13, 26));
  // The average runs across the lines at one bar, not along a line: (13 + 26) / 2 = 19.5.
  ASSERT_TRUE(indicator->GetAvgIndicatorValues(nullptr, value));
  EXPECT_EQ(value, 19.5);
  ASSERT_TRUE(indicator->GetBasicItem(1, value, 1));
  EXPECT_EQ(value, 22);
  EXPECT_FALSE(indicator->GetBasicItem(1, value, 2));
  EXPECT_FALSE(indicator->GetBasicItem(-1, value, 0));

  // Displaced by two bars, the last bar shows the value of two bars earlier.
  TCalcIndicatorDataProbe::SetOffSet(*indicator, 2);
  // The cursor is on bar 3, and 3 - 2 = 1 leads to the value 11. On the first bar the same sum
  // gives -2, so there is no value, and the output is set to 0 instead of keeping the 11 read
  // before.
  ASSERT_TRUE(indicator->GetValue(nullptr, value));
  EXPECT_EQ(value, 11);
  serie.PriorAll();
  EXPECT_FALSE(indicator->GetValue(nullptr, value));
  EXPECT_EQ(value, 0);
}

TEST(CalcIndicatorData, ALineShorterThanTheSerieHasNoValueAtItsFirstBars) {
  TBarCalcSerie serie({10, 11, 12, 13});
  auto indicator = Copy(serie);
  // The lines are overwritten in place with two values for four bars. Nothing recomputes them
  // afterwards, because the test only moves the cursor.
  TDoubleListArray& lines = TCalcIndicatorDataProbe::Current(*indicator);
  lines[0] = {5, NoValue};  // the last two bars
  lines[1] = {6, 7};
  // Starts at 1 so that the 0 checked after the first failed read must have been written by the
  // getter.
  double value = 1;
  // Lines are matched to the series at their ends: the index is the bar minus the difference in
  // length, 4 - 2 = 2. Bar 1 gives -1 and has no value, bar 2 gives 0 and reads 5, and bar 3 gives
  // 1 and reads the empty value.
  serie.GoToIndex(1);
  EXPECT_FALSE(indicator->GetValue(nullptr, value));
  EXPECT_EQ(value, 0);
  serie.GoToIndex(2);
  ASSERT_TRUE(indicator->GetValue(nullptr, value));
  EXPECT_EQ(value, 5);
  serie.GoToIndex(3);
  EXPECT_FALSE(indicator->GetValue(nullptr, value));  // the empty value
  std::vector<double> values;
  // This getter succeeds and passes the empty value on, so callers have to test each entry. The
  // average below refuses instead, because one of its two values is missing.
  ASSERT_TRUE(indicator->GetIndicatorValues(nullptr, values));
  EXPECT_THAT(values, ElementsAre(NoValue, 7));
  EXPECT_FALSE(indicator->GetAvgIndicatorValues(nullptr, value));
  EXPECT_EQ(indicator->GetValidSize(), 2);
}

TEST(CalcIndicatorData, AWholeResendInRealTimeIsReported) {
  TLogCapture log;
  TStatisticCapture statistics;
  // Twelve values of 10, enough to pass the limit of ten named below.
  std::vector<double> closes(12, 10);
  TBarCalcSerie serie(closes);
  auto indicator = Copy(serie, {IntParam("MainIndicatorID", 5)});
  // The answer 0 asks for everything from the first position to be sent again. With RTResult alone
  // the lines are not recomputed, so they keep their twelve values.
  AsCopy(indicator).RTResult = 0;  // the tail update had to compute everything
  // Seven ticks give seven log lines but only five statistics: the statistic stops after the fifth
  // report while the log goes on.
  for (int tick = 0; tick < 7; ++tick) serie.SetLastClose(11 + tick);
  EXPECT_EQ(statistics.Of(TVelmarStatisticType::stIndicatorRecalcFull).size(), 5u);
  EXPECT_EQ(log.Count("TCalcIndicatorData.NotificaNewData: Type: "), 7);

  // Ten values or fewer are cheap to send again.
  TBarCalcSerie small({1, 2, 3});
  auto cheap = Copy(small, {IntParam("MainIndicatorID", 6)});
  AsCopy(cheap).RTResult = 0;
  small.SetLastClose(4);
  // The count is still the seven of the first series, so three values added no line.
  EXPECT_EQ(log.Count("TCalcIndicatorData.NotificaNewData: Type: "), 7);
}

TEST(CalcIndicatorData, ASlowStrategyIsReportedOnce) {
  TLogCapture log;
  TBarCalcSerie serie({10});
  auto indicator = Copy(serie);
  AsCopy(indicator).strStrategy = "Breakout";
  // One nanosecond more than ten seconds. The delay is set by hand, so nothing slow has to run.
  indicator->SetActualCalcDelay(10'000'000'001);
  // Binding a main side writes the report, which therefore names MainID=8. The second binding and
  // the full notification below must not write it again.
  indicator->SetMainID(8);
  indicator->SetMainID(9);
  indicator->NotifyFullDataToMain();
  EXPECT_EQ(log.Count("TCalcIndicatorData.NotifyDelayCalc : "), 1) << log.Text();
  EXPECT_TRUE(log.Contains("CalcID=" + std::to_string(indicator->ID()) + " MainID=8 bCustom=False \""));
  EXPECT_TRUE(log.Contains("Breakout log\""));
}

TEST(CalcIndicatorData, SelfTestComparesHistoryAndRealTime) {
  TLogCapture log;
  TBarCalcSerie serie({10, 11});
  auto indicator = Copy(serie);
  EXPECT_TRUE(indicator->CompareCalcHistRT());
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED - " + indicator->Name()));
  EXPECT_TRUE(log.Contains("Values of indicator " + indicator->Name() + " in list 1 at position 1 -- Hist= 22 RT= 22"));
}

// A tail update that does not give the history back fails the self-test, which names the first difference.
TEST(CalcIndicatorData, TheSelfTestNamesTheFirstDifference) {
  // Each case damages the lines once, after the tail update, and names the message this must lead
  // to.
  struct TCase {
    const char* name;
    std::function<void(TDoubleListArray&)> spoil;  // what the tail update does to the lines of the history
    std::string failure;                           // after "Test FAILED - "; empty: approved
  };
  // The undamaged lines are 10, 11, 12 and 20, 22, 24. The checks go from coarse to fine: whether
  // there are lines, how many, how long they are, then their values.
  const TCase cases[] = {
      {"no lines", [](TDoubleListArray& lines) { lines.clear(); },
       "Failed to calculate either HIST Series or RT Series of Indicator Average"},
      {"another line", [](TDoubleListArray& lines) { lines.emplace_back(); },
       "Number of list on Indicator - Average differs - Hist= 2 / RT= 3"},
      {"a longer second line", [](TDoubleListArray& lines) { lines[1].push_back(1); },
       "Counters from lists differ of Indicator - Average - Hist= 3 / RT= 4"},
      {"another value", [](TDoubleListArray& lines) { lines[1][2] = 24.5; },
       "Difference in list 1 of indicator Average at position 2 -- Hist= 24 RT= 24.5"},
      {"the first of two values",
       [](TDoubleListArray& lines) {
         lines[0][1] = 1;
         lines[1][0] = 2;
       },
       "Difference in list 0 of indicator Average at position 1 -- Hist= 11 RT= 1"},
      {"beyond five decimals", [](TDoubleListArray& lines) { lines[0][0] = 10.000001; }, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLogCapture log;
    TBarCalcSerie serie({10, 11, 12});
    auto indicator = Copy(serie);
    // The lambda keeps references to the case and to the indicator. Both live until the end of
    // this round, and the self-test below runs it before then.
    AsCopy(indicator).Spoil = [&] { c.spoil(TCalcIndicatorDataProbe::Current(*indicator)); };
    EXPECT_EQ(indicator->CompareCalcHistRT(), c.failure.empty());
    if (c.failure.empty()) {
      EXPECT_TRUE(log.Contains("TCalcIndicatorData.CompareCalcHistRT: Test APPROVED - Average")) << log.Text();
    } else {
      // Exactly one failure line is expected, even where two values differ: the comparison ends at
      // the first.
      EXPECT_EQ(log.Count("TCalcIndicatorData.CompareCalcHistRT: Test FAILED - " + c.failure), 1) << log.Text();
      EXPECT_FALSE(log.Contains("Test APPROVED"));
    }
  }
}

TEST(CalcIndicatorData, TellsTheStrategyRuntimeAndFreesItsDescriptionsWhenItGoes) {
  // Keeps the ID given by the sender, which is still readable while the calculator is being
  // destroyed.
  struct TVM final : IVMNotifiable {
    std::vector<std::int32_t> lstReleased;
    void ReleaseVM(TCalcIndicatorData& Sender) override { lstReleased.push_back(Sender.ID()); }
  };
  struct TDescription final : ILanguageFunctionDescription {
    std::string GetName() const override { return "d"; }
    void SetName(const std::string&) override {}
    bool EqualsForCalc(const ILanguageFunctionDescription&, bool) const override { return true; }
  };
  TLogCapture log;
  TVM first;
  TVM second;
  auto description = std::make_shared<TDescription>();
  TBarCalcSerie serie({10});
  auto indicator = Copy(serie, {ParamRec{.Name = "StrategyDescription", .Value = 77, .Description = description}});
  // The ID and the live count are read now, because the calculator is gone when they are compared.
  const std::int32_t nID = indicator->ID();
  const std::int64_t nLive = TCalcIndicatorData::LiveCount();
  indicator->AddVMNotifiable(&first);
  indicator->AddVMNotifiable(&second);
  // One owner is the test and the other the calculator's stored parameter, so the count must fall
  // to 1 once the calculator goes.
  EXPECT_EQ(description.use_count(), 2);
  indicator.reset();
  EXPECT_THAT(first.lstReleased, ElementsAre(nID));
  EXPECT_THAT(second.lstReleased, ElementsAre(nID));
  EXPECT_EQ(description.use_count(), 1);
  EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLive - 1);
  // The 77 is the value of the StrategyDescription parameter, not the calculator's ID.
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.Destroy 77"));
  // The calculator took itself off the series; a registration left behind would point to a
  // destroyed object.
  EXPECT_EQ(serie.GetNotifiableCount(), 0);
}

// A daily custom series over 5-minute bars: three bars on the 10th, three on the 11th.
struct TCustomCase {
  bool bInterpolate;
  std::vector<double> expected;
};

TEST(CalcIndicatorData, DailyValuesOnAFiveMinuteBase) {
  const TDateTime day10 = 46'183;
  // Turns a day and the minutes after ten o'clock into a date with a fraction: five past ten is
  // (600 + 5) / 1440 of a day, as a day has 1440 minutes.
  const auto at = [&](double day, int minutes) { return day + (10 * 60 + minutes) / 1440.0; };
  std::vector<TTestBar> bars;
  for (const double day : {day10, day10 + 1}) {
    for (const int minutes : {0, 5, 10}) bars.push_back({at(day, minutes), 1, 1, 1, 1, 0});
  }
  const std::vector<TTestBar> days{{day10, 10, 10, 10, 10, 0}, {day10 + 1, 20, 20, 20, 20, 0}};

  // Held, each day's bars repeat that day's value. Interpolated, the second day climbs from 10 to
  // 20 in three equal steps of 10 / 3, reaching 20 on its last bar; the first day has no earlier
  // value to start from and stays at 10.
  const TCustomCase cases[] = {
      {false, {10, 10, 10, 20, 20, 20}},
      {true, {10, 10, 10, 10 + 10.0 / 3, 10 + 20.0 / 3, 20}},
  };
  for (const TCustomCase& c : cases) {
    SCOPED_TRACE(c.bInterpolate ? "interpolated" : "held");
    TBarCalcSerie base(bars, TSerieLevel::lvMinute);
    TBarCalcSerie daily(days, TSerieLevel::lvDay);
    auto indicator = Copy(base);
    TCalcIndicatorDataProbe::ComputeOnCustomSerie(*indicator, daily, c.bInterpolate);
    EXPECT_TRUE(indicator->CustomSGDB());
    // The calculation itself has one value for each daily bar, two in all. The six values compared
    // below come from the alignment to the base.
    EXPECT_THAT(indicator->Values()[0], ElementsAre(10, 20));
    const TDoubleListArray& aligned = TCalcIndicatorDataProbe::Current(*indicator);
    ASSERT_EQ(aligned[0].size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(aligned[0][i], c.expected[i], 1e-12) << i;
    EXPECT_EQ(aligned[1].back(), 40);
    // The cursor moved is that of the 5-minute base, and the getter reads the aligned line under
    // it.
    base.NextAll();
    double value = 0;
    ASSERT_TRUE(indicator->GetValue(nullptr, value));
    EXPECT_EQ(value, 20);

    // A tick of the day's bar reaches the day's 5-minute bars.
    TBarCalcSerie& custom = daily;
    custom.SetLastClose(30);
    EXPECT_EQ(TCalcIndicatorDataProbe::Current(*indicator)[0].back(), 30);
    indicator.reset();
  }
}

TEST(CalcIndicatorData, TheSameAssetAndPeriodIsNoCustomSerie) {
  TBarCalcSerie serie({10});
  auto indicator =
      Copy(serie, {TextParam("CustomAssetID", "PETR4_B_0"), IntParam("CustomOffset", 1), IntParam("CustomFactor", 1),
                   IntParam("CustomInterval", static_cast<std::int64_t>(TSerieLevel::lvMinute))});
  // The parameters name the asset, offset, factor and interval that the series already has. The
  // calculator then reads the series directly, and its current values are the plain closes.
  EXPECT_FALSE(indicator->CustomSGDB());
  EXPECT_THAT(TCalcIndicatorDataProbe::Current(*indicator)[0], ElementsAre(10));
}

struct TSlowCase {
  std::int64_t nMillis;
  const char* bucket;  // none: nothing is sent
};

TEST(IndicatorFactory, ReportsSlowCreations) {
  // Static because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static TTestClock* s_Clock = nullptr;
  static std::int64_t s_nMillis = 0;
  class TSlowCalc final : public TCalcIndicatorData {
   public:
    TSlowCalc(std::int32_t nID, TCustomCalcSGDB* data, ParamArray params)
        : TCalcIndicatorData(nID, IndicatorType::itRSI, data, std::move(params), 1, 0, false) {}
    // Moves the test clock on during the first calculation, so the creation seems to last that
    // long without any real waiting.
    void CreateIndicatorValues() override { s_Clock->Advance(std::chrono::milliseconds(s_nMillis)); }
  };
  TTestClock clock;
  s_Clock = &clock;
  ClearIndicatorCalculators();
  RegisterIndicatorCalculator(IndicatorType::itRSI,
                              [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                return MakeCalculator<TSlowCalc>(nID, data, std::move(list));
                              });
  // A report is filed under the highest step the time has reached: 1,500 ms under one second,
  // 3,000 ms under two and 5,000 ms under five, while 900 ms reaches none.
  const TSlowCase cases[] = {{900, nullptr}, {1'500, "1sec"}, {3'000, "2sec"}, {5'000, "5sec"}};
  for (const TSlowCase& c : cases) {
    // A fresh capture for each case keeps the statistics of one from being counted in the next.
    TStatisticCapture statistics;
    TBarCalcSerie serie({10});
    s_nMillis = c.nMillis;
    auto indicator =
        TCalcIndicatorManager::CreateIndicatorByType(1, &serie, IndicatorType::itRSI, {}, TBaseSerieReference::bsrNone);
    const auto sent = statistics.Of(TVelmarStatisticType::stIndicatorCreate);
    if (!c.bucket) {
      EXPECT_TRUE(sent.empty()) << c.nMillis;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.nMillis;
      EXPECT_EQ(sent[0], indicator->Name() + "||" + c.bucket);
    }
  }
}

TEST(IndicatorFactory, StampsTheRequestedTypeOnAClassThatServesSeveral) {
  TBarCalcSerie serie({10});
  auto indicator = Copy(serie);
  ClearIndicatorCalculators();
  // The creator drops the requested type, and TCopyCalc gives its base itAverage. The type checked
  // below can therefore only come from the factory.
  RegisterIndicatorCalculator(IndicatorType::itMACDLine,
                              [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                return MakeCalculator<TCopyCalc>(nID, data, std::move(list));
                              });
  auto line = TCalcIndicatorManager::CreateIndicatorByType(1, &serie, IndicatorType::itMACDLine, {},
                                                           TBaseSerieReference::bsrNone);
  EXPECT_EQ(line->IndType(), IndicatorType::itMACDLine);
  // No creator is registered for this type since the registry was cleared, and the factory answers
  // null instead of throwing.
  EXPECT_EQ(
      TCalcIndicatorManager::CreateIndicatorByType(2, &serie, IndicatorType::itPrice, {}, TBaseSerieReference::bsrNone),
      nullptr);
  EXPECT_EQ(indicator->IndType(), IndicatorType::itAverage);
}

// A class that serves several types computes its first history as the one requested; its own "itType" parameter
// still decides that first calculation. The class of the Heikin-Ashi candles keeps the price's type.
TEST(IndicatorFactory, TheFirstCalculationAlreadyHasTheRequestedType) {
  // Records the type seen by each calculation, in order. A single entry in the check below also
  // proves that creation computed once.
  static std::vector<IndicatorType> s_lstSeen;
  class TTypedCalc final : public TCalcIndicatorData {
   public:
    TTypedCalc(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* data, ParamArray params)
        : TCalcIndicatorData(nID, a_itType, data, std::move(params), 1, 0, false) {}
    void CreateIndicatorValues() override { s_lstSeen.push_back(IndType()); }
    // Runs during creation before the first calculation, so a type set here is the one that
    // calculation sees.
    void LoadParams() override {
      TCalcIndicatorData::LoadParams();
      if (const ParamRec* p = FindParam("itType")) SetIndType(static_cast<IndicatorType>(p->AsInteger()));
    }
  };
  struct TCase {
    IndicatorType itRequested;
    ParamArray lstParams;
    IndicatorType itFirst;
    IndicatorType itAfter;
  };
  using enum IndicatorType;
  ClearIndicatorCalculators();
  RegisterIndicatorCalculator(itBearPower, [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
    return MakeCalculator<TTypedCalc>(nID, itBullPower, data, std::move(list));
  });
  RegisterIndicatorCalculator(itHeikinAshi,
                              [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                return MakeCalculator<TTypedCalc>(nID, itPrice, data, std::move(list));
                              });
  // The creators pass itBullPower and itPrice to the constructor. In the first case the request
  // replaces the type before the calculation. In the second the parameter sets itBullPower for the
  // calculation, and the request is stamped again afterwards. In the third itPrice is kept
  // throughout.
  const TCase cases[] = {
      {itBearPower, {}, itBearPower, itBearPower},
      {itBearPower, {IntParam("itType", Ord(itBullPower))}, itBullPower, itBearPower},
      {itHeikinAshi, {}, itPrice, itPrice},
  };
  for (const TCase& c : cases) {
    s_lstSeen.clear();
    TBarCalcSerie serie({10, 11});
    auto indicator = TCalcIndicatorManager::CreateIndicatorByType(1, &serie, c.itRequested, c.lstParams,
                                                                  TBaseSerieReference::bsrNone);
    EXPECT_THAT(s_lstSeen, ElementsAre(c.itFirst)) << EnumName(c.itRequested);
    EXPECT_EQ(indicator->IndType(), c.itAfter) << EnumName(c.itRequested);
  }
}

TEST(CalcIndicatorData, AParameterErrorIsReportedAndThrown) {
  class TFailingCalc final : public TCalcIndicatorData {
   public:
    TFailingCalc(std::int32_t nID, TCustomCalcSGDB* data, ParamArray params)
        : TCalcIndicatorData(nID, IndicatorType::itRSI, data, std::move(params), 1, 0, false) {}
    void CreateIndicatorValues() override {}
    void LoadParams() override {
      // The base loads its parameters first, so the error comes when the object is already partly
      // set up and has something to undo.
      TCalcIndicatorData::LoadParams();
      throw Exception("bad period");
    }
  };
  ClearIndicatorCalculators();
  RegisterIndicatorCalculator(IndicatorType::itRSI,
                              [](std::int32_t nID, IndicatorType, TCustomCalcSGDB* data, ParamArray list) {
                                return MakeCalculator<TFailingCalc>(nID, data, std::move(list));
                              });
  TLogCapture log;
  TBarCalcSerie serie({10});
  const std::int64_t nLive = TCalcIndicatorData::LiveCount();
  EXPECT_THROW(TCalcIndicatorManager::CreateIndicatorByType(1, &serie, IndicatorType::itRSI, {IntParam("Periodo", 1)},
                                                            TBaseSerieReference::bsrNone),
               Exception);
  // The half-made calculator was destroyed and left no registration on the series, although the
  // caller never received a pointer to it.
  EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLive);
  EXPECT_EQ(serie.GetNotifiableCount(), 0);
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.LoadParams : " + serie.AssetID().ToString() + " Name=RSI ParamsCount=1"))
      << log.Text();
}

// A first calculation that fails is reported, and the calculator is made with what it computed.
TEST(CalcIndicatorData, AFailingFirstCalculationIsReportedAndTheCalculatorStays) {
  TLogCapture log;
  TBarCalcSerie serie({10, 11});
  auto failing = Copy(serie, {IntParam("Throw", 1)});
  ASSERT_NE(failing, nullptr);
  // The failure ends the wait all the same, so later tail changes are not held back.
  EXPECT_FALSE(failing->WaitingForNewData());
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.Create : OnNewData:" + serie.AssetID().ToString() +
                           " Name=Average Error=cannot compute"))
      << log.Text();
  EXPECT_THAT(failing->Values()[0], ElementsAre(10));
}

// A listener of the strategy runtime that fails is reported; the ones before it are not told, and the calculator
// still goes whole.
TEST(CalcIndicatorData, AFailingStrategyListenerStopsTheOthersButNotTheEnd) {
  struct TVM final : IVMNotifiable {
    bool bThrow = false;
    std::int32_t nTold = 0;
    void ReleaseVM(TCalcIndicatorData&) override {
      // Counted before the throw, so a listener that fails still shows that it was told.
      ++nTold;
      if (bThrow) throw Exception("runtime gone");
    }
  };
  TLogCapture log;
  TVM first;
  TVM failing;
  failing.bThrow = true;
  TBarCalcSerie serie({10});
  auto indicator = Copy(serie, {ParamRec{.Name = "StrategyDescription", .Value = 78}});
  const std::int64_t nLive = TCalcIndicatorData::LiveCount();
  // The listeners are told in the reverse order of these calls. The failing one, added last, comes
  // first, and its error ends the round before the other is reached.
  indicator->AddVMNotifiable(&first);
  indicator->AddVMNotifiable(&failing);
  // The error must not leave the destructor, where it would end the program. It is logged, and the
  // rest of the teardown still runs, as the checks below show.
  indicator.reset();
  EXPECT_EQ(failing.nTold, 1);
  EXPECT_EQ(first.nTold, 0);
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.Destroy : ReleaseVM Name=Average Error=runtime gone")) << log.Text();
  EXPECT_TRUE(log.Contains("TCalcIndicatorData.Destroy 78"));
  EXPECT_EQ(TCalcIndicatorData::LiveCount(), nLive - 1);
  EXPECT_EQ(serie.GetNotifiableCount(), 0);
}

}  // namespace
}  // namespace test
}  // namespace velmar
