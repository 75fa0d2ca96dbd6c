/*
 * Runs paged series of market items against plain lists of keys that receive the same changes.
 * Items are built from their keys, so a list of keys is enough to check a series byte by byte. A
 * typical test stores items, opens the folder again so that they come from disk, changes the
 * series and calls HoldsAcrossSave, which compares it, saves it, and compares what a new series
 * finds in the folder. Changes reach the disk with the save, so a series reopened earlier does not
 * see them. The fixture supplies the folder and the log and counts the notifications.
 */
#include "model/market/page_data_serie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/files.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using TKeys = std::vector<TQuoteIdentifier>;
using TSerie = std::shared_ptr<TPageDataSerie>;

// The level decides how items are split into files: trades get one file a day and minute bars one
// a year, as the file names expected below show.
const TDataSerieIdentifier Trades = TDataSerieIdentifier::CreateTradeSerie({"PETR4", 'B'});
const TDataSerieIdentifier Minutes{{"PETR4", 'B'}, TSerieLevel::lvMinute, 1};
const TDataSerieIdentifier Days = TDataSerieIdentifier::CreateDailySerie({"PETR4", 'B'});

// Days count from 1 January 2024.
TQuoteIdentifier Key(int day, int second, std::uint32_t number = 1) {
  // 45,291 is 31 December 2023, so zero and negative days reach into earlier years. The number
  // tells items of the same second apart.
  return {IncSecond(45'291 + day, second), number};
}

// Two seconds apart, which leaves room in between.
TKeys KeysOf(int day, int count, std::uint32_t number = 1) {
  TKeys keys;
  // Three items get the seconds 10, 12 and 14.
  for (int i = 0; i < count; ++i) keys.push_back(Key(day, 2 * i + 10, number));
  return keys;
}

TKeys operator+(TKeys a, const TKeys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The bytes after the key follow from it, so that an item that moved in part is noticed.
TBytes ItemFor(const TPageDataSerie& serie, const TQuoteIdentifier& key) {
  TBytes item(serie.ItemSize(), static_cast<std::uint8_t>(SecondOfTheDay(key.dtDate) % 251));
  // The key takes the first 12 bytes, 8 for the date and 4 for the number.
  std::memcpy(item.data(), &key, 12);
  return item;
}

testing::AssertionResult Holds(TPageDataSerie& serie, const TKeys& keys) {
  // Comparing the counts first keeps keys[i] in range.
  if (serie.Count() != std::ssize(keys))
    return testing::AssertionFailure() << serie.Count() << " items, not " << keys.size();
  for (int i = 0; i < serie.Count(); ++i) {
    const TByteSpan item = serie.GetItem(i);
    const TBytes expected = ItemFor(serie, keys[i]);
    if (AsChars(item) != AsChars(expected))
      return testing::AssertionFailure() << "item " << i << " is " << serie.QuoteIDOf(item).ToString();
  }
  return testing::AssertionSuccess();
}

// Hands itself to the series as their listener. The folder is declared before path because path is
// built from it.
class PagedSerie : public testing::Test, public IPageDataSerieNotibiable {
 protected:
  PagedSerie() { ForceDirectories(path); }
  void ResetLastAccessedQuote() override { ++nResets; }

  TSerie Open(const TDataSerieIdentifier& id = Trades) { return std::make_shared<TPageDataSerie>(path, id, this); }

  static TSerie Filled(TSerie serie, const TKeys& keys) {
    for (const TQuoteIdentifier& key : keys) serie->Add(ItemFor(*serie, key));
    return serie;
  }
  // Holds its items without a path or a listener, so it can serve as the source of a batch or a
  // repair.
  static TSerie FromServer(const TKeys& keys, const TDataSerieIdentifier& id = Trades) {
    return Filled(std::make_shared<TPageDataSerie>("", id, nullptr, TPageDataSerieOptions{.bTemporarySerie = true}),
                  keys);
  }
  // Freshly opened, with all but its last frame still on disk.
  TSerie Stored(const TKeys& keys, const TDataSerieIdentifier& id = Trades) {
    Filled(Open(id), keys)->SaveToFile();
    return Open(id);
  }

  // The second comparison uses a fresh series, so an item that is right in memory but was written
  // to the wrong place is noticed.
  testing::AssertionResult HoldsAcrossSave(TPageDataSerie& serie, const TKeys& keys) {
    if (auto result = Holds(serie, keys); !result) return result << " before the save";
    serie.SaveToFile();
    return Holds(*Open(serie.DataSerieID()), keys) << " after the save";
  }

  std::string FileOf(int day) const { return path + GetDataSerieFileName(Trades, Key(day, 0).dtDate); }

  std::vector<std::string> Listing() const {
    std::vector<std::string> files;
    // The size reveals the number of items: 17955 bytes of 45-byte trades are 399.
    for (const TFileInfo& info : ListFiles(path)) files.push_back(info.strName + ' ' + std::to_string(info.nSize));
    return files;
  }

  TTempDataFolder folder;
  TLogCapture log;
  const std::string path = folder.Path("series/");
  int nResets = 0;
};

TEST_F(PagedSerie, TradesSurviveEditsAcrossAFrameBorderASaveAndAScan) {
  TKeys keys = KeysOf(2, 400) + KeysOf(3, 9000) + KeysOf(5, 600);
  const TSerie serie = Filled(Open(), keys);
  // A frame holds 4096 trades and day 3 starts at index 400, so two of these places lie on either
  // side of its first frame border. The new key repeats the date of the item in front of it with
  // number 2, which keeps the order.
  for (const int index : {400 + 4095, 400 + 4097, 401}) {
    const TQuoteIdentifier key{keys[index - 1].dtDate, 2};
    serie->Insert(index, ItemFor(*serie, key));
    keys.insert(keys.begin() + index, key);
  }
  // Day 2 loses one item; day 3 gained three and loses two. That leaves 399 and 9001 trades, as
  // the file sizes below confirm.
  for (const int index : {400 + 4096, 400 + 8191, 0}) {
    serie->Delete(index);
    keys.erase(keys.begin() + index);
  }
  ASSERT_TRUE(HoldsAcrossSave(*serie, keys));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"PETR4_B_0_0_1_1_1_0_20240102.trd 17955",
                                                 "PETR4_B_0_0_1_1_1_0_20240103.trd 405045",
                                                 "PETR4_B_0_0_1_1_1_0_20240105.trd 27000"}));

  const TSerie scanned = Open();
  int position = 0;
  for (int i = scanned->Count() - 1; i >= 0; --i) {
    ASSERT_TRUE(scanned->Find(keys[i], position) && position == i) << i;
    // A search that misses answers the last index before the key, hence i - 1. For a key with
    // number 2 the prior key exists, number 1 of the same second, and is found at that index.
    ASSERT_TRUE(!scanned->Find(keys[i].Prior(), position) || keys[i].nQuoteNumber == 2) << i;
    ASSERT_EQ(position, i - 1);
  }
  // Day 4 has no items, so the answer is the last one of day 3: 399 + 9001 - 1 = 9399. Before the
  // first item, and for NaN, it is -1.
  const std::pair<TQuoteIdentifier, int> misses[] = {
      {Key(1, 0), -1}, {Key(4, 0), 9399}, {Key(9, 0), 9999}, {{NaN, 0}, -1}};
  for (const auto& [key, expected] : misses) {
    EXPECT_FALSE(scanned->Find(key, position));
    EXPECT_EQ(position, expected);
  }

  int count = 0;
  // Day 3 now starts at 399. Its item 8200 lies in the third frame, which starts at 8192, so it is
  // at place 8 in a frame of 9001 - 8192 = 809 items.
  EXPECT_EQ(scanned->GetItemFrame(399 + 8200, position, count).size(), 809U * 45);
  EXPECT_EQ(std::pair(position, count), std::pair(8, 809));
  EXPECT_EQ(scanned->Last<IntraSignal>()->QuoteID(), keys.back());
}

TEST_F(PagedSerie, AgreesWithAVectorThroughRandomChanges) {
  // The fixed seed repeats the same run, so a failing step can be reached again.
  std::mt19937 random(7);
  const auto below = [&](std::size_t limit) { return static_cast<int>(random() % limit); };
  const int years[] = {-700, -300, 5, 800};
  TKeys keys = KeysOf(years[1], 513) + KeysOf(years[2], 2) + KeysOf(years[3], 1024);
  TSerie serie = Stored(keys, Days);

  // The step doubles as the quote number. It starts at 2, past the number 1 of the stored items,
  // so no inserted key equals another.
  for (std::uint32_t step = 2; step < 1500; ++step) {
    const int choice = below(100);
    // Even choices strike anywhere. Odd ones aim at 510 to 517, around the places where one year's
    // items end and the next begin, which are 513 and 515 at the start.
    const int index = choice % 2 == 0 ? below(keys.size()) : std::min<int>(510 + below(8), keys.size() - 1);
    if (choice < 45 || keys.size() < 3) {
      const TQuoteIdentifier key = Key(years[below(4)], below(2100), step);
      const auto place = std::ranges::lower_bound(keys, key);
      serie->Insert(static_cast<int>(place - keys.begin()), ItemFor(*serie, key));
      keys.insert(place, key);
    } else if (choice < 88) {
      serie->Delete(index);
      keys.erase(keys.begin() + index);
    } else if (choice < 94) {
      // The list is left as it is: releasing memory must not cost unsaved changes.
      serie->ReleaseMemory();
    } else if (choice < 99) {
      serie->SaveToFile();
      // Reopening comes right after a save, since the new series would lack anything unsaved.
      if (choice == 98) serie = Open(Days);
    } else {
      // Cuts 1 to 60 items off the end but leaves at least one, so that below(keys.size()) does
      // not divide by zero.
      const std::size_t cut = keys.size() - 1 - below(std::min<std::size_t>(keys.size() - 1, 60));
      serie->DeleteFrom(keys[cut]);
      keys.resize(cut);
    }
    if (step % 150 == 0) {
      ASSERT_TRUE(Holds(*serie, keys)) << step;
    }
  }
  EXPECT_TRUE(HoldsAcrossSave(*serie, keys));
}

TEST_F(PagedSerie, AddRefusesOnlyAnEarlierPeriod) {
  // Within one day the order of arrival stands: second 20 may follow second 50. An earlier day, or
  // a date far out of range, gets -1 and adds nothing.
  const TSerie serie = Filled(Open(), {Key(3, 50), Key(3, 20)});
  EXPECT_EQ(serie->Add(ItemFor(*serie, Key(2, 0))), -1);
  EXPECT_EQ(serie->Add(IntraSignal{.dtDate = 1e9}), -1);
  EXPECT_TRUE(log.Contains("Tentative de adicionar quote no fim da lista com data menor que o último"));
  EXPECT_TRUE(Holds(*serie, {Key(3, 50), Key(3, 20)}));

  // An index past the end gives an empty span and a log line, whereas Insert throws when the day
  // does not fit the neighbours. A temporary series refuses a path.
  EXPECT_TRUE(serie->GetItem(2).empty());
  EXPECT_EQ(log.Count("GetItem: Result= nil nIndex: 2"), 1);
  EXPECT_THROW(serie->Insert(1, ItemFor(*serie, Key(2, 0))), Exception);
  EXPECT_THROW(serie->Insert(0, ItemFor(*serie, Key(4, 0))), Exception);
  EXPECT_THROW(FromServer({})->SetPathToFiles(path), Exception);
}

TEST_F(PagedSerie, PutItemCrossesAFileBorderOnlyAtItsEnds) {
  TKeys keys = KeysOf(2, 2) + KeysOf(4, 4) + KeysOf(6, 1);
  const TSerie serie = Stored(keys);
  // Day 4 holds indexes 2 to 5. Day 9 fits none of these places, and the suffix tells the first
  // item of the file (1), the last (2) and one inside it (3).
  for (const auto& [index, suffix] : {std::pair{2, "(1)"}, {5, "(2)"}, {3, "(3)"}}) {
    try {
      serie->PutItem(index, ItemFor(*serie, Key(9, 0)));
      ADD_FAILURE() << index;
    } catch (const Exception& error) {
      EXPECT_TRUE(error.Message().ends_with(suffix)) << error.Message();
    }
  }
  // At a border an item may change files: 2 moves back into day 2 and 5 on into day 6, while the
  // first and last items go to the new days 1 and 8. The order of the keys holds throughout.
  for (const auto& [index, key] :
       {std::pair{3, Key(4, 13)}, {2, Key(2, 99)}, {5, Key(6, 0)}, {0, Key(1, 0)}, {6, Key(8, 0)}}) {
    serie->PutItem(index, ItemFor(*serie, keys[index] = key));
  }
  EXPECT_TRUE(HoldsAcrossSave(*serie, keys));
}

TEST_F(PagedSerie, WhatWasDeletedLeavesTheDisk) {
  const TSerie serie = Stored(KeysOf(1, 1) + KeysOf(3, 4097) + KeysOf(4, 1) + KeysOf(5, 3) + KeysOf(7, 1));
  // Going from the back keeps the lower indexes valid. Files are emptied at the end, in the middle
  // and at the start.
  serie->Delete(4102);
  serie->Delete(4098);
  serie->Delete(4097);  // the only item of its frame
  serie->Delete(0);
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(3, 4096) + KeysOf(5, 3)));

  // No item has second 15, so the cut starts after it: 10, 12 and 14 stay, and day 5 goes as well.
  serie->DeleteFrom(Key(3, 15));
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(3, 3)));

  for (int i = 0; i < 3; ++i) serie->Delete(0);
  serie->Add(ItemFor(*serie, Key(9, 10)));
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(9, 1)));

  serie->DeleteFrom(Key(9, 10));
  // The cut includes the key itself, but the file stays until the save.
  EXPECT_EQ(Open()->Count(), 1);
  serie->SaveToFile();
  EXPECT_TRUE(Listing().empty());
}

TEST_F(PagedSerie, TheScanTakesOnlyItsOwnWholeItems) {
  Stored(KeysOf(2, 3));
  // Five stray bytes are less than one 45-byte trade and must be left out. The third file carries
  // month 13, which makes no date.
  TFile(FileOf(2), TFileMode::fmAppend).Write("stray");
  ReplaceFile(FileOf(3), "");
  ReplaceFile(path + "PETR4_B_0_0_1_1_1_0_20241345.trd", std::string(45, 'x'));

  // The asterisk has to be a plain character, since as a pattern it would match the PETR4 files.
  // This series leaves all three files alone; the empty one goes when its own series is opened.
  Open(TDataSerieIdentifier::CreateTradeSerie({"PET*", 'B'}))->SaveToFile();
  EXPECT_EQ(Listing().size(), 3U);
  EXPECT_TRUE(Holds(*Open(), KeysOf(2, 3)));
  EXPECT_FALSE(FileExists(FileOf(3)));
}

TEST_F(PagedSerie, AFileThatVanishedIsWrittenWholeOrNotAtAll) {
  const TKeys keys = KeysOf(2, 5002);
  const TSerie serie = Filled(Open(), KeysOf(2, 5000));
  serie->SaveToFile();
  DeleteFile(FileOf(2));
  serie->Add(ItemFor(*serie, keys[5000]));
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(2, 5001)));

  // Once released, the older items exist on disk alone. With the file gone a save could write no
  // more than the tail, so it must throw and leave no partial file.
  serie->ReleaseMemory();
  EXPECT_EQ(nResets, 1);
  DeleteFile(FileOf(2));
  serie->Add(ItemFor(*serie, keys[5001]));
  EXPECT_THROW(serie->SaveToFile(), Exception);
  EXPECT_TRUE(log.Contains("Erro ao tentar abrir arquivo para salvar (10 tentativas)"));
  EXPECT_TRUE(Listing().empty());

  // A failed read gives an empty span, while Delete throws and leaves the count as it was. After
  // many failed reads CanNotifyExcept turns false.
  EXPECT_TRUE(serie->GetItem(7).empty());
  EXPECT_THROW(serie->Delete(7), EReadError);
  EXPECT_EQ(serie->Count(), 5002);
  for (int i = 0; i < 100; ++i) serie->GetItem(7);
  EXPECT_FALSE(serie->CanNotifyExcept());
}

TEST_F(PagedSerie, BatchesAreAppendedInRuns) {
  const TKeys keys = KeysOf(2, 5000) + KeysOf(4, 100);
  const TSerie serie = Stored(KeysOf(2, 10));
  const TSerie history = FromServer(keys);
  // Takes 4500 items from index 10 and leaves the source filled. The moving call below takes the
  // rest from 4510 and empties it.
  serie->AddBatch(*history, 10, 4500);
  ASSERT_TRUE(Holds(*serie, KeysOf(2, 4510)));
  serie->AddBatch(std::move(*history), 4510);
  EXPECT_EQ(history->Count(), 0);

  // Day 3 is slotted in between days 2 and 4, where Add would refuse it; day 1, before the first
  // item, throws.
  serie->AddBatch(*FromServer(KeysOf(3, 2)));
  EXPECT_THROW(serie->AddBatch(*FromServer(KeysOf(1, 1))), Exception);
  EXPECT_TRUE(HoldsAcrossSave(*serie, KeysOf(2, 5000) + KeysOf(3, 2) + KeysOf(4, 100)));
}

TEST_F(PagedSerie, OlderBarsOfTheSameYearJoinItsFile) {
  const TKeys march = KeysOf(65, 4000);
  // Day 65 is 5 March, so both batches share the file of 2024: 4300 bars of 128 bytes make 550400.
  const TSerie serie = Filled(Open(Minutes), march);
  EXPECT_EQ(serie->InsertBeforeFirst(std::move(*FromServer(KeysOf(5, 300), Minutes))), 0);
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(5, 300) + march));
  EXPECT_EQ(Listing(), std::vector<std::string>{"PETR4_B_0_1_1_1_1_0_2024.min 550400"});

  // A file found on disk is dated 1 January, before anything that can be put in front.
  const TSerie reopened = Open(Minutes);
  const TKeys older = KeysOf(-500, 3) + KeysOf(3, 2);
  reopened->InsertBeforeFirst(std::move(*FromServer(older, Minutes)));
  // The first item is now of day -500, and a batch that ends on day 3 reaches past it.
  EXPECT_THROW(reopened->InsertBeforeFirst(std::move(*FromServer(KeysOf(-501, 1) + KeysOf(3, 1), Minutes))), Exception);
  EXPECT_TRUE(HoldsAcrossSave(*reopened, older + KeysOf(5, 300) + march));
  EXPECT_THROW(Open()->InsertBeforeFirst(std::move(*FromServer(KeysOf(3, 1)))), EArgumentOutOfRangeException);
}

TEST_F(PagedSerie, ACloneHasTheSavedAndTheUnsavedItems) {
  const TSerie serie = Stored(KeysOf(1, 5) + KeysOf(2, 9000) + KeysOf(4, 1000));
  TKeys keys = KeysOf(1, 5) + KeysOf(2, 9000) + KeysOf(4, 1000);
  // This change is not saved, so a copy of the files alone would miss it.
  serie->PutItem(9000, ItemFor(*serie, keys[9000] = {keys[9000].dtDate, 5}));

  TDataSerieIdentifier adjusted = Trades;
  adjusted.Adjusted = true;
  std::unique_ptr<TPageDataSerie> clone;
  ASSERT_TRUE(serie->Clone(path, adjusted, clone));
  EXPECT_TRUE(HoldsAcrossSave(*clone, keys));

  ASSERT_TRUE(serie->Clone("", Trades, clone));
  // The first of the three files is not copied yet, so the temporary folder holds two.
  EXPECT_TRUE(clone->FileList().front()->DelayedCopy);
  EXPECT_EQ(ListFiles(folder.Path("database/temp")).size(), 2U);
  EXPECT_TRUE(Holds(*clone, keys));

  ASSERT_TRUE(serie->Clone("", Trades, clone));
  // With the source gone before the delayed file is read, the typed read falls back to a default
  // record.
  DeleteFile(FileOf(1));
  EXPECT_EQ(*clone->GetItem<IntraSignal>(1), IntraSignal{});
}

TEST_F(PagedSerie, ACloneThatCannotCopyEmptiesBothSeries) {
  const TSerie serie = Stored(KeysOf(2, 5));
  const std::string target = folder.Path("other/");
  // A folder that bears the name of the target file makes the copy fail. The source loses its
  // items too, on disk as well.
  ForceDirectories(target + ExtractFileName(FileOf(2)));
  std::unique_ptr<TPageDataSerie> clone;
  EXPECT_FALSE(serie->Clone(target, Trades, clone));
  EXPECT_EQ(serie->Count() + clone->Count(), 0);
  EXPECT_TRUE(Listing().empty());
}

TEST_F(PagedSerie, TheRegistryKeepsTheEarliestFileRead) {
  const TRegistryKey key(DataSerieRegistryKey(Trades));
  const auto recorded = [&] { return key.ReadString(c_strEarliestAccessedFileName).value_or("none"); };
  const TSerie serie = Stored(KeysOf(2, 2) + KeysOf(3, 2));
  // Reading index 0 records nothing; index 2, the first item of day 3, records its file.
  serie->GetItem(0);
  EXPECT_EQ(recorded(), "none");
  serie->GetItem(2);
  EXPECT_EQ(recorded(), ExtractFileName(FileOf(3)));

  key.DeleteTree();
  // This series has already recorded day 3 and does not write it again once the key is erased. Day
  // 2 is earlier and is written, and a new series that reads day 3 does not replace it.
  serie->GetItem(3);
  EXPECT_EQ(recorded(), "none");
  serie->GetItem(1);
  Open()->GetItem(3);
  EXPECT_EQ(recorded(), ExtractFileName(FileOf(2)));
}

TEST_F(PagedSerie, TheEarliestFileReadIsStampedAtMostOnceADay) {
  test::TTestClock clock(EncodeDateTime(2026, 6, 10, 10, 0, 0, 0));
  const TRegistryKey key(DataSerieRegistryKey(Trades));
  const auto stamp = [&] { return key.ReadDouble(c_strEarliestAccessedFileAccessDate).value_or(0); };
  Stored(KeysOf(2, 2) + KeysOf(3, 2))->GetItem(1);
  const TDateTime first = stamp();
  EXPECT_EQ(first, Now());
  clock.Advance(std::chrono::hours(13));  // 23:00
  Open()->GetItem(1);
  EXPECT_EQ(stamp(), first);
  // It is now 1:00 on the 11th. The calendar day counts, not 24 hours, so the stamp is renewed
  // after 15.
  clock.Advance(std::chrono::hours(2));  // the next day
  Open()->GetItem(1);
  EXPECT_EQ(stamp(), Now());
  EXPECT_EQ(key.ReadString(c_strEarliestAccessedFileName).value_or("none"), ExtractFileName(FileOf(2)));
}

TEST_F(PagedSerie, ReplacingADayShiftsWhatFollows) {
  const TSerie serie = Stored(KeysOf(2, 4000) + KeysOf(3, 200) + KeysOf(5, 300) + KeysOf(400, 2), Minutes);
  const auto replace = [&](int day, const TKeys& keys) {
    // Second 77 belongs to no item: the date picks the day, and the whole day is exchanged.
    serie->ChecksumReplaceDay(*FromServer(keys, Minutes), Key(day, 77));
  };

  // 200 bars give way to 4300, so 4502 become 8602 and day 5 starts at 4000 + 4300 = 8300.
  replace(3, KeysOf(3, 4300, 9));
  int position = 0;
  EXPECT_TRUE(serie->Find(Key(5, 10), position));
  EXPECT_EQ(position, 8300);
  EXPECT_TRUE(log.Contains("| Count: 8602 | Deleted 200 Quotes | Inserted 4300 Quotes | Changed 4100 Quotes"));
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(2, 4000) + KeysOf(3, 4300, 9) + KeysOf(5, 300) + KeysOf(400, 2)));

  replace(3, {});
  replace(4, KeysOf(4, 5));
  replace(400, {});
  // The emptied file of 2025 stays listed: a search in it answers the last item of 2024.
  EXPECT_FALSE(serie->Find(Key(400, 10), position));
  // 4000 + 5 + 300 bars remain, so the last index is 4304.
  EXPECT_EQ(position, 4304);
  EXPECT_TRUE(log.Contains("TPageDataSerie.Find: Não achou frame nem arquivo " + Minutes.ToString()));
  // Past the empty file, an item of 2024 still goes to its year's file.
  EXPECT_EQ(serie->Add(ItemFor(*serie, Key(6, 0))), 4305);
  replace(-500, KeysOf(-500, 2));
  replace(-100, KeysOf(-100, 2));
  replace(800, KeysOf(800, 1));
  // One notification for each of the seven replacements.
  EXPECT_EQ(nResets, 7);
  EXPECT_TRUE(HoldsAcrossSave(*serie, KeysOf(-500, 2) + KeysOf(-100, 2) + KeysOf(2, 4000) + KeysOf(4, 5) +
                                          KeysOf(5, 300) + TKeys{Key(6, 0)} + KeysOf(800, 1)));
  // A year in a gap of the list, and one beyond its end (2025 stays, emptied); one before its start is no news.
  EXPECT_TRUE(log.Contains("TPageDataSerie.ReplaceDay: " + Minutes.ToString() + " | pLocalFile = nil | "));
  EXPECT_TRUE(log.Contains("#Silent#TPageDataSerie.ReplaceDay: Index (4/4) " + Minutes.ToString())) << log.Text();
  EXPECT_FALSE(log.Contains("ReplaceDay: Index (-1")) << log.Text();
  EXPECT_FALSE(log.Contains("| Error |")) << log.Text();
}

TEST_F(PagedSerie, AFailedRepairGoesBackToTheDisk) {
  const TSerie serie = Filled(Stored(KeysOf(2, 3) + KeysOf(3, 3)), KeysOf(4, 1));
  DeleteFile(FileOf(2));
  // The repair cannot read the missing file of day 2, so the series returns to what the folder
  // holds, day 3. The unsaved item of day 4 is lost with it.
  serie->ChecksumReplaceDay(*FromServer(KeysOf(2, 5)), Key(2, 0));
  EXPECT_TRUE(log.Contains("    nItensPerFrame    : 4096"));
  EXPECT_TRUE(log.Contains("#Silent#TPageDataSerie.ReplaceDay: "));
  EXPECT_TRUE(Holds(*serie, KeysOf(3, 3)));
}

TEST_F(PagedSerie, ReloadingExchangesWholeFiles) {
  const TSerie serie = Stored(KeysOf(2, 3) + KeysOf(4, 5000) + KeysOf(6, 3) + KeysOf(8, 3));
  // The answer at a position belongs to the date at the same position, and an empty answer removes
  // that day.
  const auto reload = [&](const std::vector<std::pair<int, int>>& counts) {
    std::vector<TSerie> answers;
    TKeys dates;
    for (const auto& [day, count] : counts) {
      answers.push_back(FromServer(KeysOf(day, count, 9)));
      dates.push_back(Key(day, 77));
    }
    return serie->ChecksumReloadFile(answers, dates);
  };

  // The result is the first index that changed: day 2 keeps its three items, so 3. Day 4 is
  // exchanged, day 5 is new, day 8 goes, and day 20 was not there.
  EXPECT_EQ(reload({{4, 7}, {5, 2}, {8, 0}, {20, 0}}), 3);
  EXPECT_EQ(serie->LatestDate(), Key(6, 0).dtDate);
  ASSERT_TRUE(HoldsAcrossSave(*serie, KeysOf(2, 3) + KeysOf(4, 7, 9) + KeysOf(5, 2, 9) + KeysOf(6, 3)));

  // The days need not come in order. Here the change reaches the front, so the result is 0.
  EXPECT_EQ(reload({{2, 0}, {1, 4}}), 0);
  EXPECT_TRUE(HoldsAcrossSave(*serie, KeysOf(1, 4, 9) + KeysOf(4, 7, 9) + KeysOf(5, 2, 9) + KeysOf(6, 3)));
}

}  // namespace
}  // namespace velmar
