// The text strategy: one text record per bar, kept from run to run, and its listeners told only when a text changed.
#include <gmock/gmock.h>

#include "strategy/runtime/language_text_strategy.h"
#include "trade_strategy_fixture.h"

namespace velmar {
namespace {

using testing::ElementsAre;

struct TStarts final : ILanguageStrategyNotifiable {
  void OnNewData(TBasicStrategy&, std::int32_t nStart) override { starts.push_back(nStart); }
  std::vector<std::int32_t> starts;
};

class TextStrategy : public test::TTradeStrategyTest {
 protected:
  // Every bar has the same prices, so differences between texts come from the program alone. The
  // fixture's strategy owns the object; texts is a plain pointer to it, valid until the next call
  // replaces it.
  TLanguageTextStrategy& Texts(std::string_view text, int nBars = 6) {
    Dailies(std::vector<test::TOHLC>(static_cast<std::size_t>(nBars), test::TOHLC{10, 11, 9, 10}));
    strategy.reset();
    auto compiled = test::CompileStrix(text);
    auto created =
        TLanguageTextStrategy::Create(view.get(), std::move(compiled.Description), false, 1, routingSettings);
    texts = created.get();
    strategy = std::move(created);
    texts->AddNotifiable(&listener);
    return *texts;
  }
  std::vector<std::string> Contents() const {
    std::vector<std::string> result;
    for (const TextStgRec& record : texts->Texts()) result.push_back(record.strContent);
    return result;
  }

  TLanguageTextStrategy* texts = nullptr;
  TStarts listener;
};

TEST_F(TextStrategy, ATextOnABarBeyondTheListGrowsItWithEmptyRecords) {
  Texts("BEGIN END", 8);
  // The position is set by hand because AddText writes to the machine's current bar. The list
  // grows only to that bar, six records, not to the eight bars of the series.
  texts->VirtualMachine()->SetCurrentPos(5);
  texts->AddText(0, 255, "five", 3, 8, 12.5);
  EXPECT_THAT(Contents(), ElementsAre("", "", "", "", "", "five"));
  TextStgRec record;
  EXPECT_TRUE(texts->GetText(5, record));
  EXPECT_EQ(record.dPrice, 12.5);
  // Record 4 exists but is empty, and -1 and 6 lie outside the list. All three answer false and
  // clear the record, which still held "five" from the call above.
  for (const std::int32_t position : {4, -1, 6}) {
    EXPECT_FALSE(texts->GetText(position, record)) << position;
    EXPECT_TRUE(record == TextStgRec{}) << position;
  }
}

TEST_F(TextStrategy, ARecalculationTellsTheListenersOnlyWhenATextChanged) {
  Texts("BEGIN IF CurrentBar = 2 THEN PlotText(\"up\", 255); END");
  texts->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_THAT(Contents(), ElementsAre("", "", "up", "", "", ""));
  EXPECT_THAT(listener.starts, ElementsAre(0));
  // The second run produces equal records, so the list of starts still holds just the first 0.
  texts->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_THAT(listener.starts, ElementsAre(0)) << "the same texts";
}

TEST_F(TextStrategy, AStrategyWithoutAProgramEmptiesItsTextsAndTellsOnce) {
  Texts("BEGIN PlotText(\"t\", 1); END");
  texts->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  ASSERT_EQ(texts->Texts().size(), 6U);
  texts->SetDescription(nullptr);
  // Forgets the notice of the first run and of SetDescription, so that only the two runs below are
  // judged.
  listener.starts.clear();
  texts->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  texts->OnNewData(nullptr, 0, TBasicStrategy::c_atOwnRun);
  EXPECT_TRUE(texts->Texts().empty());
  EXPECT_TRUE(listener.starts.empty()) << "SetDescription's own run emptied them already";
}

TEST_F(TextStrategy, ItsSettingsStreamAfterTheBytesGiven) {
  Texts("BEGIN END");
  texts->SetDescription(nullptr);
  TBytes stream(10, 7);
  // Goes in as the place to write and comes back behind the last byte written: two bytes are
  // added, 10 becomes 12.
  std::int32_t nStart = 10;
  texts->ToStream(stream, nStart);
  ASSERT_EQ(stream.size(), 12U);
  EXPECT_EQ(stream[10], 1);
  EXPECT_EQ(stream[11], 0);
  EXPECT_EQ(nStart, 12);
}

}  // namespace
}  // namespace velmar
