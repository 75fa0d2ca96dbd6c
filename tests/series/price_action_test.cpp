// The price-action series: its files, its one-price items, and how a history answer joins what it stores.
#include "series_test_support.h"

#include "platform/files.h"
#include "series/price_action_data_serie.h"

namespace velmar::test {
namespace {

// Builds an item of 10 June at 10:00 plus the minute. The volume follows the price, while the
// other sums are the same in every item, so price and minute are enough to tell two items apart.
PriceActionRec Item(int minute, double price) {
  PriceActionRec item;
  item.dtDate = InJune(10, 10, minute);
  item.dPrice = price;
  item.sVolume = price * 100;
  item.nQtd = 100;
  item.nNegocios = 3;
  item.sAgrVolBuy = 600;
  item.sAgrVolSell = 400;
  item.nAgrQtdBuy = 60;
  item.nAgrQtdSell = 40;
  item.nAgrNegBuy = 2;
  item.nAgrNegSell = 1;
  return item;
}

std::vector<PriceActionRec> Items(const std::vector<std::pair<int, double>>& items) {
  std::vector<PriceActionRec> result;
  for (const auto& [minute, price] : items) result.push_back(Item(minute, price));
  return result;
}

class TPriceActionTest : public TSerieTest {
 protected:
  std::unique_ptr<TPriceActionDataSerie> Make() {
    return m_Fixture.Create<TPriceActionDataSerie>(nullptr, 1, 1, TFrequencySerieUpdate::fsuRealTime);
  }
  // The request is taken by value: its series id and candle count are filled in here, so a caller
  // sets just the flags it cares about, such as bPartial. An empty item list still goes through
  // AddHistory as an answer without history.
  static void Answer(TPriceActionDataSerie& serie, const std::vector<PriceActionRec>& items,
                     DataSerieRequest request = {}) {
    request.DataSerieID = serie.DataSerieID();
    request.nCandles = 10'000;
    serie.AddHistory(TSerieFixture::Batch<PriceActionRec>(serie.DataSerieID(), items), request);
  }
  // Minute and price of every stored item.
  static std::vector<std::pair<int, double>> Stored(TPriceActionDataSerie& serie) {
    std::vector<std::pair<int, double>> result;
    for (std::int32_t i = 0; i < serie.Count(); ++i) {
      // The fraction of the day times 1440 gives minutes since midnight, and 600 of them lie
      // before 10:00: an item of 10:05 gives 605, then 5. Round is needed because a fraction such
      // as 605/1440 has no exact double, and the cast alone could cut it to the minute before.
      result.emplace_back(static_cast<int>(Round(Frac(serie.GetDate(i)) * 1440)) - 600, serie.GetCloseRaw(i));
    }
    return result;
  }
  // The space after the way is part of the match, so "2" does not also accept a longer way that
  // begins with 2.
  bool LoggedWay(std::string_view way) const { return m_Log.Contains(fmt::format("| Way={} ", way)); }
};

TEST_F(TPriceActionTest, ANewSeriesDeletesItsPageFilesOfBothExtensions) {
  const TDataSerieIdentifier id(m_Fixture.AssetID(), TSerieLevel::lvPriceAction, 1, 1);
  const std::string folder = TCustomDataSerie::GetFilePath();
  ForceDirectories(folder);
  // The names share one key and differ in year and extension. Both years go and the .min file
  // stays, so the extension decides, not the key or the year.
  const std::vector<std::string> names{id.ToKeyText() + "_2026.prc", id.ToKeyText() + "_2025.pac",
                                       id.ToKeyText() + "_2026.min"};
  for (const std::string& name : names) ReplaceFile(folder + name, std::string_view("1"));
  // The files must be on disk before this line, since creating the series is what deletes them.
  auto serie = Make();
  EXPECT_FALSE(FileExists(folder + names[0]));
  EXPECT_FALSE(FileExists(folder + names[1]));
  EXPECT_TRUE(FileExists(folder + names[2]));
}

TEST_F(TPriceActionTest, AnItemHasOnePriceAndNoBookTradeTypeOrSettlement) {
  auto serie = Make();
  // Nothing is stored yet, so index 0 is out of range: the price reads as 0 and the id as a
  // default one.
  EXPECT_EQ(serie->GetClose(0), 0);
  EXPECT_EQ(serie->GetQuoteID(0), TQuoteIdentifier{});
  Answer(*serie, Items({{0, 10.5}}));
  for (const double price : {serie->GetOpen(0), serie->GetMax(0), serie->GetMin(0), serie->GetClose(0)}) {
    EXPECT_EQ(price, 10.5);
  }
  EXPECT_EQ(serie->GetCloseRaw(0), 10.5);
  EXPECT_EQ(serie->GetQuoteID(0), (TQuoteIdentifier{InJune(10, 10, 0), 0}));
  // 10.5 * 100, from Item; the aggressor volumes below stay at 600 and 400 whatever the price.
  EXPECT_EQ(serie->GetVolume(0), 1050);
  EXPECT_EQ(serie->GetQuantidade(0), 100);
  EXPECT_EQ(serie->GetQuantidadeExtended(0), 100);
  EXPECT_EQ(serie->GetNegocios(0), 3u);
  EXPECT_EQ(serie->GetVolBuy(0), 600);
  EXPECT_EQ(serie->GetVolSell(0), 400);
  EXPECT_EQ(serie->GetQtdBuy(0), 60);
  EXPECT_EQ(serie->GetQtdSell(0), 40);
  EXPECT_EQ(serie->GetNegBuy(0), 2);
  EXPECT_EQ(serie->GetNegSell(0), 1);
  EXPECT_EQ(serie->GetAjuste(0), 0);
  EXPECT_EQ(serie->GetContratosOpen(0), 0);
  EXPECT_EQ(serie->GetTradeType(0), TTradeType::ttNone);
  // Null even though one item is stored, so callers cannot rely on a last quote at this level.
  EXPECT_EQ(serie->GetLastQuote(), nullptr);
  EXPECT_EQ(serie->GetBookMapCote(0), nullptr);
}

struct TMergeCase {
  const char* name;
  std::vector<std::pair<int, double>> stored;
  std::vector<std::pair<int, double>> answer;
  bool bPartial;
  int nConsistentMinute;  // -1: no consistent point
  const char* way;
  std::vector<std::pair<int, double>> result;
};

TEST_F(TPriceActionTest, AHistoryAnswerJoinsTheStoredItemsByWhereItFalls) {
  // Without a consistent point, a whole answer for minutes 2 and 3 drops the stored 0 and 1 before
  // it but keeps 4 after it; with the point at minute 1, 0 and 1 stay as well. A partial answer
  // does the reverse: it keeps what lies before it and drops the stored items after it, as minute
  // 3 goes when just minute 2 is answered.
  const std::vector<TMergeCase> cases{
      {"into an empty storage", {}, {{0, 1}, {1, 2}}, false, -1, "Empty Serie", {{0, 1}, {1, 2}}},
      {"an empty answer", {{5, 1}}, {}, false, -1, "No History", {{5, 1}}},
      {"before, shorter than the stored",
       {{5, 5}, {6, 6}},
       {{1, 1}},
       false,
       -1,
       "Insert - InsertBeforeFirst",
       {{1, 1}, {5, 5}, {6, 6}}},
      {"before, longer than the stored",
       {{5, 5}},
       {{1, 1}, {2, 2}},
       false,
       -1,
       "Insert - AddBatch",
       {{1, 1}, {2, 2}, {5, 5}}},
      {"ending on the first stored, which it overwrites",
       {{5, 5}, {6, 6}},
       {{1, 1}, {5, 50}},
       false,
       -1,
       "Insert - InsertBeforeFirst",
       {{1, 1}, {5, 50}, {6, 6}}},
      {"overlapping the start",
       {{5, 5}, {6, 6}, {7, 7}},
       {{1, 1}, {6, 60}},
       false,
       -1,
       "Insert with Overlap",
       {{1, 1}, {6, 60}, {7, 7}}},
      {"inside, right after the consistent point",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
       {{2, 20}, {3, 30}},
       false,
       1,
       "2",
       {{0, 0}, {1, 1}, {2, 20}, {3, 30}, {4, 4}}},
      {"inside, without a consistent point",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
       {{2, 20}, {3, 30}},
       false,
       -1,
       "2",
       {{2, 20}, {3, 30}, {4, 4}}},
      {"partial, from the first stored on", {{2, 2}, {3, 3}}, {{2, 20}}, true, -1, "Null Serie", {{2, 20}}},
      {"partial, over the stored tail",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
       {{2, 20}, {3, 30}},
       true,
       -1,
       "2",
       {{2, 20}, {3, 30}}},
  };
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto serie = Make();
    // The starting items arrive through a history answer too, so a case without any skips the call
    // and leaves the storage untouched.
    if (!c.stored.empty()) Answer(*serie, Items(c.stored));
    // Set after the items are stored, with quote number 0 to match the ids that Item produces.
    if (c.nConsistentMinute >= 0) serie->UpdateLastConsistent("test", {InJune(10, 10, c.nConsistentMinute), 0});
    // The answer that stored the starting items logged a way as well; taking the lines out keeps
    // it from satisfying the check below.
    m_Log.Take();
    DataSerieRequest request;
    request.bPartial = c.bPartial;
    Answer(*serie, Items(c.answer), request);
    EXPECT_TRUE(LoggedWay(c.way)) << testing::PrintToString(m_Log.Lines());
    EXPECT_EQ(Stored(*serie), c.result);
  }
}

// Items later than the batch were stored while it was on the way; the ones the batch already reaches stay out.
TEST_F(TPriceActionTest, SetAsideItemsComeBackOnlyAfterTheBatchEnd) {
  auto serie = Make();
  Answer(*serie, Items({{0, 0}, {1, 1}, {4, 4}, {6, 6}}));
  serie->UpdateLastConsistent("test", {InJune(10, 10, 0), 0});
  // The batch covers minutes 1 to 5. Minute 1 is replaced, and 4 is lost although the batch has no
  // item for it, because it lies before the batch end; 6 lies after the end and comes back. Minute
  // 0 is kept by the consistent point.
  Answer(*serie, Items({{1, 10}, {5, 50}}));
  EXPECT_EQ(Stored(*serie), (std::vector<std::pair<int, double>>{{0, 0}, {1, 10}, {5, 50}, {6, 6}}));
}

TEST_F(TPriceActionTest, ViewsHearOfAFullChangeFromTheFirstChangedItem) {
  auto serie = Make();
  Answer(*serie, Items({{0, 0}, {1, 1}, {2, 2}}));
  serie->UpdateLastConsistent("test", {InJune(10, 10, 0), 0});
  TRecordingView view;
  serie->AddSGDB(&view);
  // Drops whatever registering the view made it record, so the next Take holds the calls of the
  // answer alone.
  view.Take();
  Answer(*serie, Items({{1, 10}, {2, 20}}));
  // Minute 0 is consistent and stays, so the change starts at index 1.
  EXPECT_THAT(view.Take(), testing::Contains("index 1 Full"));
  // An empty answer adds nothing, yet the views are told of a full change from index 0.
  Answer(*serie, {});
  EXPECT_THAT(view.Take(), testing::Contains("index 0 Full"));
  // The view is destroyed before the series, being declared later, so it must be unregistered
  // first.
  serie->RemoveSGDB(&view);
}

}  // namespace
}  // namespace velmar::test
