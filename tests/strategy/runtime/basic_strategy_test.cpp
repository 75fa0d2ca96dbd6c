// The strategy base: its machine exists only while the program has code, it runs the series when every series it reads
// is consistent, it drops a listener that throws, and it lets go of the machine before the program.
#include <gmock/gmock.h>

#include <stdexcept>

#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/runtime/basic_strategy.h"
#include "support/strix_price_fixture.h"

namespace velmar {
namespace {

using testing::ElementsAre;

struct TStarts final : ILanguageStrategyNotifiable {
  void OnNewData(TBasicStrategy&, std::int32_t nStart) override {
    // Recorded before the throw, so a call that fails is counted as well.
    starts.push_back(nStart);
    if (bThrow) throw std::runtime_error("listener broke");
  }
  std::vector<std::int32_t> starts;
  bool bThrow = false;
};

class BasicStrategy : public test::TStrixPriceTest {
 protected:
  // The program is named "Prog" because the strategy compares the names in change, delete and
  // rename notices with it. The strategy takes over the description.
  std::unique_ptr<TBasicStrategy> Make(std::string_view text, bool bAddNotifiable = false) {
    auto compiled = test::CompileStrix(text, {.strSourceName = "Prog"});
    compiled.Description->SetName("Prog");
    return TBasicStrategy::Create(view.get(), std::move(compiled.Description), bAddNotifiable, 3);
  }
};

TEST_F(BasicStrategy, AProgramWithoutCodeHasNoMachineAndOnlyNotifies) {
  Bars(4);
  auto strategy = TBasicStrategy::Create(view.get(), test::HandMadeProgram({}, 0), false, 1);
  EXPECT_EQ(strategy->VirtualMachine(), nullptr);
  TStarts listener;
  strategy->AddNotifiable(&listener);
  // With no machine there is nothing to run, yet the listener hears the start index and the
  // furthest index stays 0.
  strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_THAT(listener.starts, ElementsAre(0));
  EXPECT_EQ(strategy->FurtherIndex(), 0);
}

TEST_F(BasicStrategy, ARunGoesOverEveryBarAndRaisesTheFurthestIndex) {
  Bars(5);
  auto strategy = Make("BEGIN Plot(Close); END");
  ASSERT_NE(strategy->VirtualMachine(), nullptr);
  EXPECT_EQ(strategy->VirtualMachine()->TradeStrategy(), nullptr);
  // Starting at bar 2 of five, the run ends on the last bar, so both the furthest index and the
  // machine's position are 4.
  strategy->OnNewData(nullptr, 2, TBasicStrategy::c_atOwnRun);
  EXPECT_EQ(strategy->FurtherIndex(), 4);
  EXPECT_EQ(strategy->VirtualMachine()->CurrentPos(), 4);
}

TEST_F(BasicStrategy, AThrowingListenerIsDroppedAndTheOthersAreStillTold) {
  Bars(2);
  auto strategy = Make("BEGIN END");
  TStarts first, second;
  strategy->AddNotifiable(&first);
  strategy->AddNotifiable(&second);
  strategy->AddNotifiable(&second);  // refused
  second.bThrow = true;
  // The listener that throws is told first, so this run also shows that removing it in the middle
  // of the round does not keep the first one from being told. The second run finds only the first
  // listener left.
  strategy->OnNewData(nullptr, 1, TBasicStrategy::c_atOwnRun);
  strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  // The last added is told first, and once.
  EXPECT_THAT(second.starts, ElementsAre(1));
  EXPECT_THAT(first.starts, ElementsAre(1, 0));
  EXPECT_EQ(log.Count("TBasicStrategy.NotifyNewData: "), 1) << log.Text();
  EXPECT_TRUE(log.Contains(" | ERROR=listener broke")) << log.Text();
}

TEST_F(BasicStrategy, NothingRunsUntilEverySeriesThatTheProgramReadsIsConsistent) {
  Bars(3);
  auto strategy = Make("BEGIN END");
  TStarts listener;
  strategy->AddNotifiable(&listener);
  TCustomPriceSGDB other(&data, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  // Registered as not yet consistent, this one series is enough to hold back the run below, and
  // the listeners with it.
  strategy->AddConsistency(&other, false);
  strategy->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_TRUE(listener.starts.empty());
  // The view turns consistent: the whole series runs.
  strategy->OnDataConsistent(other, true);
  EXPECT_THAT(listener.starts, ElementsAre(0));
  EXPECT_TRUE(strategy->RefConsistent());
  // The state follows the series both ways: losing consistency blocks the strategy again.
  strategy->OnDataConsistent(other, false);
  EXPECT_FALSE(strategy->RefConsistent());
}

TEST_F(BasicStrategy, ProgramChangesOfOtherNamesDoNothing) {
  Bars(3);
  auto strategy = Make("BEGIN END");
  TStarts listener;
  strategy->AddNotifiable(&listener);
  // Kept to compare addresses: a notice about another program must not even rebuild the machine.
  const TLanguageVirtualMachine* vm = strategy->VirtualMachine();
  strategy->OnChangeFunction("Other", {});
  strategy->OnDeleteFunction("Other");
  strategy->OnRenameFunction("Other", "New");
  EXPECT_EQ(strategy->VirtualMachine(), vm);
  EXPECT_EQ(strategy->Name(), "Prog");
  EXPECT_TRUE(listener.starts.empty());

  // The rename reaches the description itself, so from here on the strategy answers to "Renamed",
  // and a change under that name runs the series from bar 0.
  strategy->OnRenameFunction("Prog", "Renamed");
  EXPECT_EQ(strategy->FunctionDescription()->Name(), "Renamed");
  strategy->OnChangeFunction("Renamed", {});
  EXPECT_THAT(listener.starts, ElementsAre(0));
}

// The machine runs the program: it must not outlive it.
TEST_F(BasicStrategy, DeletingOrReplacingTheProgramReplacesTheMachineToo) {
  Bars(3);
  auto strategy = Make("BEGIN Plot(Close); END");
  // Description and machine go together, and the name, which is read from the description, becomes
  // empty.
  strategy->OnDeleteFunction("Prog");
  EXPECT_EQ(strategy->VirtualMachine(), nullptr);
  EXPECT_EQ(strategy->FunctionDescription(), nullptr);
  EXPECT_TRUE(strategy->Name().empty());

  auto compiled = test::CompileStrix("BEGIN Plot(Open); END");
  compiled.Description->SetName("Next");
  // Taken before the move, to check that the new machine runs this very object and not a copy.
  TLanguageFunctionDescription* next = compiled.Description.get();
  strategy->SetDescription(std::move(compiled.Description));
  ASSERT_NE(strategy->VirtualMachine(), nullptr);
  EXPECT_EQ(strategy->VirtualMachine()->Description(), next);
  EXPECT_EQ(strategy->Name(), "Next");
  // No OnNewData was called: SetDescription ran the three bars itself, up to index 2.
  EXPECT_EQ(strategy->FurtherIndex(), 2);
}

TEST_F(BasicStrategy, ItFollowsItsSeriesWhenAsked) {
  Bars(3);
  // Counted first because the view may already have listeners; only the difference matters.
  const std::int32_t before = view->NotifiableCount();
  {
    // The strategy dies at the end of this block and has to take itself off the view's list, or
    // the view would go on notifying a destroyed object.
    auto strategy = Make("BEGIN END", true);
    EXPECT_EQ(view->NotifiableCount(), before + 1);
  }
  EXPECT_EQ(view->NotifiableCount(), before);
}

}  // namespace
}  // namespace velmar
