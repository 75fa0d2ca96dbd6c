/*
 * Exercises the table of exchanges: saving and loading it, telling listeners of changes, and
 * answering questions about an exchange byte. Ordinary and replay exchanges are held apart, and
 * many answers for a replay come from the exchange that it replays. Each test has its own table,
 * log capture and data folder. Two tests use further threads, because the table is read and
 * changed while listeners run and while files load.
 */
#include "model/market/exchange_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/translator.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

struct TListener : IExchangeInfoNotifiable {
  explicit TListener(std::function<void()> action) : Action(std::move(action)) {}
  void UpdateExchangeInfo(const ExchangeInfoRec&) override { Action(); }

  std::function<void()> Action;
};

class ExchangeManager : public testing::Test {
 protected:
  std::string SavedText() const { return ReadFileText(m_Folder.Path("exchangeinfo2.dat")); }

  // Members are destroyed in reverse order, so the folder and the log capture outlive the table.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TExchangeManager m_Table;
};

TEST_F(ExchangeManager, AReplayExchangeSurvivesSaveAndLoad) {
  m_Table.AddExchangeInfo(
      {.strName = "Replay", .nExchange = '1', .bReplay = true, .nReplayOriginalExchange = 'B', .bIsDeferred = true});
  m_Table.AddExchangeInfo({.strName = "Câmbio: spot", .nExchange = ':', .bIsDeferred = true, .nDeferringSeconds = 900});
  m_Table.SaveToFile();
  // The colon separates fields, so the one in the name is saved as a space, leaving two. The
  // exchange ':' is written as its number 58 for the same reason, and the accented letter as the
  // single byte 0xE2. The ordinary exchange comes first although it was added second.
  EXPECT_EQ(SavedText(), "C\xE2mbio  spot:58:False:0:False:True:900\r\nReplay:1:True:66:False:True:0\r\n");

  // The global manager fills itself from the file just saved, so this has to come after the save.
  CreateExchangeManager();
  const TExchangeManager& loaded = *g_ExchangeManager;
  EXPECT_TRUE(loaded.IsBovespa('1'));
  EXPECT_EQ(loaded.GetReplayExchange('B'), '1');
  EXPECT_EQ(loaded.GetReplayOrigAssetID({"PETR4", '1'}), TAssetIdentifier("PETR4", 'B'));
  // The deferred flag was saved as True, but a replay exchange is not reported as deferred.
  EXPECT_FALSE(loaded.IsDeferred('1', false));
  // Only ordinary exchanges count here; a replay byte is not found even though its record is
  // loaded.
  EXPECT_FALSE(loaded.HasExchange('1'));
  std::int32_t seconds = 0;
  EXPECT_TRUE(loaded.IsDeferred(':', seconds));
  EXPECT_EQ(seconds, 900);
  EXPECT_EQ(loaded.GetExchangeDisplayName(':'), "Câmbio  spot");
  DestroyExchangeManager();
  EXPECT_EQ(g_ExchangeManager, nullptr);
}

TEST_F(ExchangeManager, SavesOnlyNewRecordsOnceThereIsOne) {
  m_Table.AddExchangeInfo({.strName = "Old", .nExchange = 'B'});
  // One record marked as new is enough to keep the others out of the file.
  m_Table.AddExchangeInfo({.strName = "Fresh", .nExchange = 'F', .bNew = true});
  m_Table.SaveToFile();
  EXPECT_EQ(SavedText(), "Fresh:F:False:0:False:False:0\r\n");
}

TEST_F(ExchangeManager, ReadsTheOldFormatAndSkipsBadLines) {
  m_Table.AddExchangeInfo({.strName = "Gone", .nExchange = 'Z'});
  // The first line would make a valid record if the byte order mark hid its comment sign. The next
  // lines have too few fields or a flag that is neither True nor False. Spaces around fields are
  // trimmed.
  ReplaceFile(m_Folder.Path("exchangeinfo.dat"),
              "\xEF\xBB\xBF//Note:N:False:0\n\nShort:S:False\nBad:X:Maybe:0\n Ação : B :False:\nR:2:True:F:True\n");
  m_Table.LoadFromFile();

  // Loading replaces the old contents, so Gone has vanished. The empty last field becomes the
  // character '0', not the byte 0.
  EXPECT_EQ(m_Table.Exchanges(), (std::vector<ExchangeInfoRec>{{"Ação", 'B', false, '0'}}));
  EXPECT_EQ(m_Table.ReplayExchanges(), (std::vector<ExchangeInfoRec>{{"R", '2', true, 'F'}}));
  EXPECT_EQ(m_Log.Count("TExchangeManager.LoadFromFileExchange : nVersion=1 Error="), 1) << m_Log.Text();
}

TEST_F(ExchangeManager, TellsListenersOfChangesByPriority) {
  std::string calls;
  TListener low([&] { calls += 'l'; });
  TListener high([&] { calls += 'h'; });
  TListener failing([] { throw Exception("boom"); });
  m_Table.AddInfoSubscriber('B', &failing, false);
  m_Table.AddInfoSubscriber('B', &low, false);
  // Added last but called first, because the priority flag outranks the order of subscription.
  m_Table.AddInfoSubscriber('B', &high, true);

  // A record without an exchange byte is refused. The result is true only when a record is added,
  // so a replacement gives false as well, whether or not it changed something.
  EXPECT_FALSE(m_Table.AddExchangeInfo({.strName = "None"}));
  EXPECT_TRUE(m_Table.AddExchangeInfo({.strName = "B3", .nExchange = 'B'}));
  // The new mark alone is no change worth telling: the record takes it, as the lines below show,
  // but the listeners stay silent.
  EXPECT_FALSE(m_Table.AddExchangeInfo({.strName = "B3", .nExchange = 'B', .bNew = true}));
  EXPECT_EQ(calls, "hl");
  EXPECT_TRUE(m_Table.FindExchange('B')->bNew);
  EXPECT_TRUE(m_Log.Contains("AddExchangeInfo: Add     Deferred=False IsReplay=False Bolsa=B3 B"));
  EXPECT_TRUE(m_Log.Contains("AddExchangeInfo: Replace Deferred=False IsReplay=False Changed=False Bolsa=B3 B"));

  m_Table.RemoveInfoSubscriberAll(&high);
  EXPECT_FALSE(m_Table.AddExchangeInfo({.strName = "B3", .nExchange = 'B', .bIsDeferred = true}));
  EXPECT_EQ(calls, "hll");
  // A listener that throws does not keep the next one from being called.
  EXPECT_EQ(m_Log.Count(R"(Exchange=66 Exception="boom")"), 1) << m_Log.Text();
}

TEST_F(ExchangeManager, HoldsNoLockWhileAListenerRuns) {
  int calls = 0;
  TListener listener([&] {
    ++calls;
    // The unnamed thread is joined at the end of this statement, while the notification is still
    // running. If the table held its lock during the call, the thread would wait for the lock and
    // the listener for the thread, for ever.
    std::jthread([&] {
      EXPECT_TRUE(m_Table.HasExchange('B'));
      // Unsubscribing comes before the rename; otherwise the rename would call this listener
      // again, and again from there.
      m_Table.RemoveInfoSubscriber('B', &listener);
      m_Table.AddExchangeInfo({.strName = "Renamed", .nExchange = 'B'});
    });
  });
  m_Table.AddInfoSubscriber('B', &listener, true);
  m_Table.AddExchangeInfo({.strName = "B3", .nExchange = 'B'});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m_Table.FindExchange('B')->strName, "Renamed");
}

TEST_F(ExchangeManager, ReadersNeverSeeAHalfLoadedTable) {
  ReplaceFile(m_Folder.Path("exchangeinfo2.dat"), "Named:Q:False:0\r\nReplay:1:True:66\r\n");
  // The first load has to finish before the reader starts, or its checks would fail on an empty
  // table.
  m_Table.LoadFromFile();
  // Declared last, the thread is told to stop and joined before the test ends, so it never reads a
  // destroyed table.
  std::jthread reader([&](std::stop_token stop) {
    while (!stop.stop_requested()) {
      ASSERT_TRUE(m_Table.IsBovespa('1'));
      ASSERT_EQ(m_Table.GetExchangeDisplayName('Q'), "Named");
    }
  });
  for (int round = 0; round < 200; ++round) {
    m_Table.LoadFromFile();
    // Adds a second kind of change between loads, on a byte that the reader does not ask about.
    m_Table.AddExchangeInfo({.nExchange = 'Z'});
    m_Table.Remove('Z');
  }
}

TEST_F(ExchangeManager, KnowsContractSizes) {
  m_Table.AddExchangeInfo({.nExchange = '2', .bReplay = true, .nReplayOriginalExchange = 'F'});
  // Prefix, length and exchange all matter: WINZ245 is one character too long and gets 1, and
  // BITF24 has its small size on 'F' but not on '#'. The replay byte '2' takes the size from 'F'.
  const std::pair<TAssetIdentifier, double> cases[] = {
      {{"WINZ24", 'F'}, 0.2}, {{"WINZ24", '2'}, 0.2}, {{"WINZ24", 'B'}, 1},    {{"WINZ245", 'F'}, 1},
      {{"DOLPRO", '#'}, 10},  {{"DOLZ24", 'F'}, 50},  {{"BITF24", 'F'}, 0.01}, {{"BITF24", '#'}, 1}};
  for (const auto& [asset, multiplier] : cases) {
    EXPECT_EQ(m_Table.GetDefaultContractMultiplier(asset), multiplier) << asset.ToString();
  }
  m_Table.Remove('2');
  // With its record gone, byte '2' no longer leads to 'F', so the same ticker stops being a mini
  // contract.
  EXPECT_FALSE(m_Table.IsMiniContract({"WINZ24", '2'}));
}

// A replay exchange answers for the exchange that it replays, except where only the byte itself counts.
TEST_F(ExchangeManager, ClassifiesAReplayExchangeAsTheOneThatItReplays) {
  for (const auto& [replay, original] : {std::pair<std::uint8_t, std::uint8_t>{2, '`'}, {3, 'U'}, {4, 'l'}, {5, 'O'}}) {
    m_Table.AddExchangeInfo({.nExchange = replay, .bReplay = true, .nReplayOriginalExchange = original});
  }
  using TPredicate = bool (TExchangeManager::*)(std::uint8_t) const;
  // Bytes 2 to 5 mean nothing by themselves; their answers follow from the records added above.
  // The rows with 'B' and 'Q' show that the questions are not simply answered with yes.
  const std::tuple<const char*, TPredicate, std::uint8_t, bool> cases[] = {
      {"Kestova", &TExchangeManager::IsKestova, '`', true},
      {"Kestova", &TExchangeManager::IsKestova, 2, true},
      {"Kestova", &TExchangeManager::IsKestova, 'B', false},
      {"CriptoFuture", &TExchangeManager::IsCriptoFuture, 3, true},
      {"CriptoFuture", &TExchangeManager::IsCriptoFuture, 'Q', false},
      {"CMEGroup", &TExchangeManager::IsCMEGroup, 4, true},
      {"CMEGroup", &TExchangeManager::IsCMEGroup, 'B', false},
      {"HasNewInfoData", &TExchangeManager::HasNewInfoData, 2, true},
      {"HasNewInfoData", &TExchangeManager::HasNewInfoData, 5, true},
      {"HasNewInfoData", &TExchangeManager::HasNewInfoData, 'B', false},
      {"International", &TExchangeManager::IsInternational, 3, true},
      {"International", &TExchangeManager::IsInternational, 'N', true},
      {"International", &TExchangeManager::IsInternational, 'B', false},
  };
  for (const auto& [name, predicate, exchange, expected] : cases) {
    EXPECT_EQ((m_Table.*predicate)(exchange), expected) << name << " " << int{exchange};
  }
  EXPECT_TRUE(TExchangeManager::MustNotify('O'));
  EXPECT_TRUE(TExchangeManager::MustNotify('Q'));
  // This question is static and sees no table, so it cannot follow a replay to its original.
  EXPECT_FALSE(TExchangeManager::MustNotify(5)) << "a replay of 'O'";
  EXPECT_FALSE(m_Table.IsCripto('K', true));
  EXPECT_TRUE(m_Table.IsCripto('K', false));
  EXPECT_EQ(TExchangeManager::GetDefaultQtdIncrement({"AAPL", 'b'}), 1e-8);
  EXPECT_EQ(TExchangeManager::GetDefaultQtdIncrement({"PETR4", 'B'}), 1);
}

TEST_F(ExchangeManager, NamesExchangesByRuleThenRecordThenFallback) {
  UseLanguage(TVelmarLanguage::EN_US);
  m_Table.AddExchangeInfo({.strName = "Ignored", .nExchange = 'M'});
  m_Table.AddExchangeInfo({.strName = "Sent", .nExchange = 'b'});
  m_Table.AddExchangeInfo({.nExchange = 1, .bReplay = true, .nReplayOriginalExchange = '`'});
  m_Table.AddExchangeInfo({.nExchange = 2, .bReplay = true, .nReplayOriginalExchange = 'M'});
  // A fixed rule beats the record for 'M', the record gives the name for 'b', and 'd' is named
  // with no record at all. A replay can take name and icon from different places: 2 is called
  // Replay but has the icon of 'M'. Byte 200 falls through to both defaults.
  const std::tuple<std::uint8_t, std::string, std::string> cases[] = {
      {'M', "CME", "PngStockCme"},         {2, "Replay", "PngStockCme"},       {1, "Kestova", "PngExchangeKestova"},
      {'b', "Sent", "PngExchangeBrackel"}, {'d', "LBR", "PngExchangeLumbrel"}, {'+', "Other", "PngExchangeHarrowen"},
      {200, "Other", "PngIconDefault"}};
  for (const auto& [exchange, name, icon] : cases) {
    EXPECT_EQ(m_Table.GetExchangeDisplayName(exchange), name);
    EXPECT_EQ(m_Table.ExchangeIconName(exchange), icon);
  }
  // Windows labels show a doubled ampersand as a single one.
  EXPECT_EQ(m_Table.GetExchangeDisplayName('#', TBMFSpelling::bsBM2F), "BM&&F");
}

TEST_F(ExchangeManager, ListsPreferredReferenceExchangesFirst) {
  for (const std::uint8_t exchange : {'$', 'Z', 'Q', 'U'}) m_Table.AddExchangeInfo({.nExchange = exchange});
  // The order is neither that of adding nor that of the byte values, and 'U' is left out.
  EXPECT_EQ(m_Table.GetlstExchangesPrior(), (std::vector<std::uint8_t>{'Q', 'Z', '$'}));
  EXPECT_EQ(m_Table.AllPriorityReferenceLst(),
            (std::vector<std::uint8_t>{'Q', 'Z', '$', 13,  16,  '!', '&', '\'', '+', '-', '1',
                                       '6', '7', '8', '9', '=', 'J', 'L', 'S',  'T', '[', 255}));
}

}  // namespace
}  // namespace velmar
