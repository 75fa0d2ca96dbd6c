/*
 * Checks how the strategy virtual machine obtains the price series of other assets, by calling
 * CreateAssetSerie directly and by running small hand-made programs. Two machine subclasses
 * replace that factory: one records each request and returns a view without data, the other hands
 * over a view prepared by the test. Programs are lists of VMCode in which AddText builds the asset
 * names. Each test sets the data series before adding a program; some then call Run, while the
 * start-up block tests expect their effects from AddProgram alone. Results are read from the
 * control stack, the machine's asset dictionary, the log and the calls recorded by the trade
 * strategy.
 */
#include <gtest/gtest.h>

#include "indicators/framework/custom_price_sgdb.h"
#include "strategy/vm/language_virtual_machine.h"
#include "support/strix_price_fixture.h"

namespace velmar {
namespace {

using IT = InstructionType;

class StrixMachineAssets : public test::TStrixPriceTest {};

TEST_F(StrixMachineAssets, ThePriceSeriesOfAnotherAssetComesFromTheLoader) {
  Bars(3);
  test::TRecordingMachine vm;
  vm.SetDataSerie(view.get());
  market.AddStock("VALE3");
  std::string error;
  // Level 255 with factor and offset of -1 yields a daily series of period 1, as the checks below
  // show.
  const auto other = vm.CreateAssetSerie("VALE3_B", 255, error, -1, -1);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_EQ(other->GetAssetID(), (TAssetIdentifier{"VALE3", 'B'}));
  EXPECT_EQ(other->GetInterval(), TSerieLevel::lvDay);
  EXPECT_EQ(other->Period(), 1);

  // The reserved name resolves to the asset of the machine's own series. Here level 1 and the last
  // argument, 5, give a five-minute series.
  const auto current = vm.CreateAssetSerie("@CURRENTASSET", 1, error, -1, 5);
  ASSERT_NE(current, nullptr) << error;
  EXPECT_EQ(current->GetAssetID(), asset.AssetID());
  EXPECT_EQ(current->GetInterval(), TSerieLevel::lvMinute);
  EXPECT_EQ(current->Period(), 5);

  // Without the "_B" part the name is refused even though VALE3 is in the market; the caller gets
  // null and the reason in error.
  EXPECT_EQ(vm.CreateAssetSerie("VALE3", 255, error, -1, -1), nullptr);
  EXPECT_EQ(error, "Asset format incorrect: (VALE3)");
}

TEST_F(StrixMachineAssets, AProgramReadsItsOwnBars) {
  Bars(5);
  test::TRecordingMachine vm;
  vm.SetDataSerie(view.get());
  const auto program = test::HandMadeProgram(
      {test::CopCtOf(0, std::int64_t{1}), {.Instruction = IT::CopFrDtSr, .ResultOp = 1, .Op1 = 0, .Op2 = 0}}, 2);
  vm.AddProgram(program.get());
  vm.SetCurrentPos(4);
  EXPECT_TRUE(vm.Run());
  // After a run, slot k is found at StackTop() + k, so this is slot 1, the ResultOp of the read.
  // Cells hold raw bits, hence the bit_cast to double.
  EXPECT_EQ(std::bit_cast<double>(vm.ControlStack()[static_cast<std::size_t>(vm.StackTop() + 1)]), 13);
}

// A machine whose other assets are views without data.
class TEmptyAssetMachine final : public TLanguageVirtualMachine {
 public:
  // The view is daily whatever was asked for, so tests must check the requested shape through
  // shapes, not through the returned series. Both vectors grow together, one entry per call.
  std::unique_ptr<TCustomPriceSGDB> CreateAssetSerie(const std::string& strText, std::uint8_t nLevel, std::string&,
                                                     std::int32_t nFactor, std::int32_t nOffset) override {
    requested.push_back(strText);
    shapes.push_back({nLevel, nFactor, nOffset});
    return std::make_unique<TCustomPriceSGDB>(nullptr, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  }
  struct TShape {
    std::int32_t nLevel, nFactor, nOffset;
    bool operator==(const TShape&) const = default;
  };
  std::vector<std::string> requested;
  std::vector<TShape> shapes;
};

// A string constant of at most eight bytes into slot 0.
void AddText(std::vector<VMCode>& code, std::string_view text) {
  // Characters are packed four to a word, lowest byte first: for "A30_B_X", "A30_" fills halves[0]
  // and "B_X" the low three bytes of halves[1]. A ninth character would index past the array.
  std::uint32_t halves[2] = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i)
    halves[i / 4] |= std::uint32_t{static_cast<std::uint8_t>(text[i])} << (8 * (i % 4));
  // A string takes two consecutive instructions: the first carries the length, the second the
  // packed bytes. Both name the same result slot.
  code.push_back({.Instruction = IT::CopStr, .ResultOp = 0, .Op1 = static_cast<std::int32_t>(text.size())});
  code.push_back({.Instruction = IT::CopStr,
                  .ResultOp = 0,
                  .Op1 = static_cast<std::int32_t>(halves[0]),
                  .Op2 = static_cast<std::int32_t>(halves[1])});
}

// The limit message is logged once, yet the 31st asset is still created and Run still returns
// true. The bad name and the unknown asset are likewise only logged.
TEST_F(StrixMachineAssets, TheThirtyFirstAssetIsMadeAndFlagged) {
  std::vector<VMCode> code;
  for (int i = 0; i < 31; ++i) {
    AddText(code, "A" + std::to_string(i) + "_B_X");
    code.push_back({.Instruction = IT::CrtAsset, .Op1 = 0});
  }
  AddText(code, "A3_B_X");
  code.push_back({.Instruction = IT::CrtAsset, .Op1 = 0});  // known: nothing
  // With no underscore the name is rejected before the factory is called, which is why requested
  // stays at 31.
  AddText(code, "PETR4");
  code.push_back({.Instruction = IT::CrtAsset, .Op1 = 0});
  AddText(code, "Z_B");
  code.push_back({.Instruction = IT::SetAsset, .Op1 = 0});
  const auto program = test::HandMadeProgram(code, 1);
  // Declared outside the block so that it outlives the machine, whose destruction still calls it.
  test::TRecordingTradeStrategy trade;
  {
    test::TStrixSerie bars({10, 11});
    TEmptyAssetMachine vm;
    vm.SetTradeStrategy(&trade);
    vm.SetDataSerie(&bars);
    vm.AddProgram(program.get());
    EXPECT_TRUE(vm.Run());
    EXPECT_EQ(vm.AssetDict().size(), 31u);
    // The factory receives only the first two parts, while the dictionary is searched by the full
    // text, such as "A30_B_X".
    EXPECT_EQ(vm.requested.front(), "A0_B");
    EXPECT_EQ(vm.requested.size(), 31u);
    EXPECT_NE(vm.FindAssetSerie("A30_B_X"), nullptr);
    EXPECT_TRUE(vm.FindAssetSerie("A30_B_X")->GetCustom() == false);
    EXPECT_TRUE(vm.SendMaxAssetError());
    EXPECT_EQ(log.Count("Max limit of 30 multiple assets exceeded"), 1) << log.Text();
    EXPECT_TRUE(log.Contains("Asset format incorrect: (PETR4)")) << log.Text();
    EXPECT_TRUE(log.Contains("Internal Error. SetAsset (Z_B)")) << log.Text();
    EXPECT_EQ(std::ranges::count(trade.calls, std::string("OnAddIndicator 99999999")), 31);
  }
  // Let go with the machine, each told.
  EXPECT_EQ(std::ranges::count(trade.calls, std::string("OnDelIndicator")), 31);
}

// A machine whose other asset is a view that the test made before its bars arrived.
class TPreparedAssetMachine final : public TLanguageVirtualMachine {
 public:
  std::unique_ptr<TCustomPriceSGDB> CreateAssetSerie(const std::string&, std::uint8_t, std::string&, std::int32_t,
                                                     std::int32_t) override {
    // Ownership passes to the machine, so a second call would return null.
    return std::move(prepared);
  }
  std::unique_ptr<TCustomPriceSGDB> prepared;
};

// The other asset's bars begin two days earlier, so that its close at a date is two more than the main series'.
TEST_F(StrixMachineAssets, AnotherAssetIsReadAtTheDateOfTheCurrentBar) {
  Bars(5);
  TAsset& vale = market.AddStock("VALE3");
  TData& valeData = *market->GetData(vale.AssetID(), true);
  TPreparedAssetMachine vm;
  vm.prepared =
      std::make_unique<TCustomPriceSGDB>(&valeData, TSerieLevel::lvDay, 1, 1, 5, TFrequencySerieUpdate::fsuUnknown);
  const auto id = TDataSerieIdentifier::CreateDailySerie(vale.AssetID());
  // Seven days starting at -2 end on the same day as the five main bars, so position 4 there
  // corresponds to position 6 here. Matching by position instead of date would miss the expected
  // 15.
  const auto bars = Days(7, -2);
  valeData.AddQuoteSerie({.DataSerieID = id,
                          .Serie = test::TSerieFixture::Batch(id, std::span<const DailyQuoteRec>(bars)),
                          .dtDelay = GetNanoTickCount()},
                         false);
  std::vector<VMCode> code;
  AddText(code, "VALE3_B");
  code.push_back({.Instruction = IT::CrtAsset, .Op1 = 0});
  // Redirects the following reads to the asset named in slot 0, until the SetAsset with
  // c_nNoOperand returns them to the main series. The two reads differ only in their result slot.
  code.push_back({.Instruction = IT::SetAsset, .Op1 = 0});
  code.push_back(test::CopCtOf(1, std::int64_t{1}));
  code.push_back({.Instruction = IT::CopFrDtSr, .ResultOp = 2, .Op1 = 0, .Op2 = 1});
  code.push_back({.Instruction = IT::SetAsset, .Op1 = c_nNoOperand});
  code.push_back({.Instruction = IT::CopFrDtSr, .ResultOp = 3, .Op1 = 0, .Op2 = 1});
  const auto program = test::HandMadeProgram(code, 4);
  vm.SetDataSerie(view.get());
  vm.AddProgram(program.get());
  vm.SetCurrentPos(4);
  ASSERT_TRUE(vm.Run());
  const auto slot = [&](int k) {
    return std::bit_cast<double>(vm.ControlStack()[static_cast<std::size_t>(vm.StackTop() + k)]);
  };
  EXPECT_EQ(slot(2), 15);
  EXPECT_EQ(slot(3), 13);
}

// The start-up block: key and asset text "PETR4_B", then the asset's level, offset and factor pushed, then the request.
std::vector<VMCode> CustomAssetStartUp() {
  std::vector<VMCode> code;
  AddText(code, "PETR4_B");
  AddText(code, "PETR4_B");
  // AddText writes to slot 0, so both instructions of the second string are redirected to slot 1.
  // Changing just one would split the string's length and bytes between slots.
  code.back().ResultOp = code[code.size() - 2].ResultOp = 1;
  code.push_back({.Instruction = IT::Push, .Op1 = 1});
  code.push_back(test::CopCtOf(2, std::int64_t{255}));
  code.push_back({.Instruction = IT::Push, .Op1 = 2});
  code.push_back(test::CopCtOf(3, std::int64_t{-1}));
  code.push_back({.Instruction = IT::Push, .Op1 = 3});
  // Slot 3 is pushed twice because offset and factor are both -1.
  code.push_back({.Instruction = IT::Push, .Op1 = 3});
  code.push_back({.Instruction = IT::CrtAssetCustom, .Op1 = 0, .Op2 = 1});
  // The tests using this block never call Run; they expect its effects once AddProgram returns.
  for (VMCode& instruction : code) instruction.nDebugLine = -1;
  return code;
}

TEST_F(StrixMachineAssets, AnAssetInputGivesTheAssetItsSeriesShape) {
  const auto program = test::HandMadeProgram(CustomAssetStartUp(), 4);
  // The parameter must be added before AddProgram, which already uses its value in place of
  // "PETR4_B".
  program->AddParameter(
      {.Name = "A", .ParamType = TLanguageDataType::dtAsset, .DefaultStr = "PETR4_B", .ValueStr = "VALE3_B_1_5_2"});
  test::TStrixSerie bars({10});
  TEmptyAssetMachine vm;
  vm.SetDataSerie(&bars);
  vm.AddProgram(program.get());
  EXPECT_FALSE(vm.ForceStoped());
  ASSERT_EQ(vm.requested, (std::vector<std::string>{"VALE3_B"}));
  // The text gives level 1, offset 5, factor 2, but TShape lists factor before offset, hence {1,
  // 2, 5}.
  EXPECT_EQ(vm.shapes[0], (TEmptyAssetMachine::TShape{1, 2, 5}));
  ASSERT_NE(vm.FindAssetSerie("VALE3_B_1_5_2"), nullptr);
  EXPECT_TRUE(vm.FindAssetSerie("VALE3_B_1_5_2")->GetCustom());
}

TEST_F(StrixMachineAssets, AnAssetInputOfThreePartsStopsTheMachine) {
  const auto program = test::HandMadeProgram(CustomAssetStartUp(), 4);
  // A level without offset and factor is refused here, and the factory is never asked. CrtAsset,
  // by contrast, accepts three-part names such as "A0_B_X" above.
  program->AddParameter(
      {.Name = "A", .ParamType = TLanguageDataType::dtAsset, .DefaultStr = "PETR4_B", .ValueStr = "VALE3_B_1"});
  test::TStrixSerie bars({10});
  TEmptyAssetMachine vm;
  vm.SetDataSerie(&bars);
  vm.AddProgram(program.get());
  EXPECT_TRUE(vm.ForceStoped());
  EXPECT_TRUE(vm.requested.empty());
  EXPECT_TRUE(
      log.Contains("TLanguageVirtualMachine.ExecuteInitialInstructions: Message: Asset format incorrect: "
                   "(VALE3_B_1) Recoverable: False"))
      << log.Text();
}

// Uses plain TEST, so no market fixture is set up. The name is well formed, so the error is "not
// found" rather than a format error.
TEST(StrixMachineWithoutLoader, HasNoOtherAssets) {
  test::TEnglishLanguage english;
  test::TStrixSerie bars({10});
  test::TRecordingMachine vm;
  vm.SetDataSerie(&bars);
  std::string error;
  EXPECT_EQ(vm.CreateAssetSerie("VALE3_B", 255, error, -1, -1), nullptr);
  EXPECT_EQ(error, "Asset (VALE3_B) not found");
}

}  // namespace
}  // namespace velmar
