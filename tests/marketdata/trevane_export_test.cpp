/*
 * Feeds an exporter configurations, trades and tiny books, then compares what lies on disk with
 * the expected text. A configuration is a list of lines: the active flag, the folder, then one
 * asset per line. The fixture's clock moves only when a test advances it, so tests that expect
 * output send another item after a two-second step. The last test needs no fixture, as it only
 * turns configurations into text and back.
 */
#include "marketdata/trevane_export.h"

#include <filesystem>

#include "core/translator.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

class TrevaneExport : public testing::Test {
 protected:
  // The language is shared state that decides words such as Bid and the date patterns, so each
  // test starts from EN_US and releases the translator at its end.
  TrevaneExport() { UseLanguage(TVelmarLanguage::EN_US); }
  ~TrevaneExport() override { ReleaseTranslator(); }

  // The exchange says whose assets the lines replace; the lines may still name assets of another
  // one, such as W_F_0.
  static void Configure(TTrevaneExport& exporter, std::vector<std::string> lines, std::uint8_t exchange = 'B') {
    exporter.RefreshConfig(lines, exchange);
  }
  std::string StoredConfig() const { return ReadFileText(m_Folder.Path("trevaneexportdata.dat")); }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtNow};
  // Must stay declared after m_Folder, which its initializer reads. The closing slash lets tests
  // append a file name directly.
  const std::string m_strDir = m_Folder.Path("out/");
};

TEST_F(TrevaneExport, LinesReachTheDiskAfterTwoSecondsAndTheNextRunAppends) {
  const auto path = m_strDir + "PETR4_01_31_2024.csv";
  {
    TTrevaneExport exporter;
    Configure(exporter, {"1", m_strDir, "PETR4_B_0"});
    exporter.AddNewTinyBook({PETR4, 30.2, 100, TBookSide::bsBuy});
    // VALE3 is not configured, so its book must leave no line between the two of PETR4.
    exporter.AddNewTinyBook({VALE3, 60, 100, TBookSide::bsBuy});
    EXPECT_EQ(ReadFileText(path), "");
    m_Clock.Advance(2s);
    // This call comes two seconds after the first line, and both lines must be on disk when it
    // returns.
    exporter.AddNewTinyBook({PETR4, 30.25, 200, TBookSide::bsSell});
    EXPECT_THAT(ReadFileText(path), testing::MatchesRegex("[0-9:]{12};Bid;30.20;100\r\n[0-9:]{12};Ask;30.25;200\r\n"));
  }
  // This exporter gets no configuration and relies on the stored one. The clock does not move
  // again: the temporary is destroyed at the end of the statement, and the line must be there by
  // then.
  TTrevaneExport().AddNewCotation(PETR4, {c_dtNow, 1, 30.25, 100, 3025, 3, 8, TTradeType::ttMid});
  EXPECT_THAT(ReadFileText(path), testing::EndsWith("200\r\n10:00:00:000;Trade;30.25;100;3;8;Mid\r\n"));
}

TEST_F(TrevaneExport, AConfigurationReplacesOnlyTheAssetsOfItsExchange) {
  TTrevaneExport exporter;
  Configure(exporter, {"1", m_strDir, "A_B_0", "C_B_0", "W_F_0"});
  Configure(exporter, {"1", m_strDir, "A_B_0", "B_B_0"});
  // C_B_0 goes because exchange B no longer names it, W_F_0 stays because it belongs to F, and the
  // new B_B_0 goes to the end.
  EXPECT_EQ(StoredConfig(), "1\r\n" + m_strDir + "\r\nA_B_0\r\nW_F_0\r\nB_B_0\r\n");
  Configure(exporter, {"0", m_strDir});
  EXPECT_EQ(StoredConfig(), "0\r\n" + m_strDir + "\r\nW_F_0\r\n");
}

TEST_F(TrevaneExport, AnInactiveExportWritesNothingAndKeepsItsAssets) {
  const auto path = m_strDir + "PETR4_01_31_2024.csv";
  TTrevaneExport exporter;
  Configure(exporter, {"1", m_strDir, "PETR4_B_0"});
  Configure(exporter, {"0", m_strDir, "PETR4_B_0"});
  EXPECT_EQ(StoredConfig(), "0\r\n" + m_strDir + "\r\nPETR4_B_0\r\n");
  exporter.AddNewCotation(PETR4, {c_dtNow, 1, 30.25, 100, 3025, 3, 8, TTradeType::ttMid});
  // Each step is followed by another item, giving a wrongly held line the chance to reach the
  // disk.
  m_Clock.Advance(2s);
  exporter.AddNewTinyBook({PETR4, 30.2, 100, TBookSide::bsBuy});
  m_Clock.Advance(2s);
  exporter.AddNewCotation(PETR4, {c_dtNow, 1, 30.25, 100, 3025, 3, 8, TTradeType::ttMid});
  EXPECT_EQ(ReadFileText(path), "");
}

// The assets of other exchanges stay only while the folder does.
TEST_F(TrevaneExport, ANewFolderKeepsOnlyTheAssetsThatTheConfigurationNames) {
  const auto folder = m_Folder.Path("other/");
  TTrevaneExport exporter;
  Configure(exporter, {"1", m_strDir, "W_F_0"}, 'F');
  // Changing the folder drops W_F_0, although this configuration is for B, and the repeated A_B_0
  // is stored once.
  Configure(exporter, {"1", folder, "A_B_0", "A_B_0"});
  EXPECT_EQ(StoredConfig(), "1\r\n" + folder + "\r\nA_B_0\r\n");
  for (int i = 0; i < 2; ++i, m_Clock.Advance(2s)) {
    exporter.AddNewCotation({"W", 'F'}, {c_dtNow, 1, 2, 1, 2, 3, 8, TTradeType::ttMid});
    exporter.AddNewCotation({"A", 'B'}, {c_dtNow, 1, 2, 1, 2, 3, 8, TTradeType::ttMid});
  }
  EXPECT_EQ(ReadFileText(m_strDir + "W_01_31_2024.csv"), "");
  // Both lines show 10:00 although the clock moved between them: a trade is written with its own
  // time.
  EXPECT_EQ(ReadFileText(folder + "A_01_31_2024.csv"),
            "10:00:00:000;Trade;2.00;1;3;8;Mid\r\n"
            "10:00:00:000;Trade;2.00;1;3;8;Mid\r\n");
}

TEST_F(TrevaneExport, TheDateAndTimePatternsAreTheUsersLanguages) {
  UseLanguage(TVelmarLanguage::ES_ES);
  // Day 15 cannot be a month, so the file name shows the order of the date beyond doubt.
  m_Clock.SetLocal(EncodeDateTime(2024, 3, 15, 14, 5, 9, 7));
  TTrevaneExport exporter;
  Configure(exporter, {"1", m_strDir, "WINJ24_F_0"}, 'F');
  exporter.AddNewTinyBook({{"WINJ24", 'F'}, 130'000, 5, TBookSide::bsSell});
  m_Clock.Advance(2s);
  exporter.AddNewTinyBook({{"WINJ24", 'F'}, 129'995, 1, TBookSide::bsBuy});
  // A tiny book carries no time, so the second line shows the clock two seconds later. Prices keep
  // the point and two decimals in Spanish too.
  EXPECT_EQ(ReadFileText(m_strDir + "WINJ24_15_03_2024.csv"),
            "14: 05: 09: 007;Venta;130000.00;5\r\n14: 05: 11: 007;Compra;129995.00;1\r\n");
}

TEST_F(TrevaneExport, AMissingFolderOpensNothingAndATickerCannotLeaveTheFolder) {
  const auto config = "1\r\n" + m_strDir + "\r\nPETR4_B_0\r\n";
  // Written before the exporter exists, because the constructor is what loads it; Configure would
  // create the folder.
  ReplaceFile(m_Folder.Path("trevaneexportdata.dat"), config);
  TTrevaneExport exporter;
  EXPECT_TRUE(exporter.Active());
  EXPECT_FALSE(DirectoryExists(m_strDir));
  EXPECT_EQ(StoredConfig(), config);

  Configure(exporter, {"1", m_strDir, TAssetIdentifier{"../X", 'B'}.ToFileName()});
  // PETR4 was replaced, so the one file is that of ../X, inside the folder and not in its parent.
  EXPECT_EQ(ListFiles(m_strDir).size(), 1U);
}

// The folder is what the host named, with or without its separator; the files never land beside it, nor, without a
// folder, in the host's working folder.
TEST_F(TrevaneExport, EveryFileStaysInsideTheConfiguredFolder) {
  const auto work = m_Folder.Path("work");
  ForceDirectories(work);
  const auto previous = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back at the end, before the
  // temporary folder goes away.
  std::filesystem::current_path(work);
  {
    TTrevaneExport exporter;
    Configure(exporter, {"1", "", "PETR4_B_0"});
    for (int i = 0; i < 3; ++i, m_Clock.Advance(2s)) {
      exporter.AddNewCotation(PETR4, {c_dtNow, 1, 30.25, 100, 3025, 3, 8, TTradeType::ttMid});
    }
    EXPECT_EQ(StoredConfig(), "1\r\n\r\nPETR4_B_0\r\n");

    const auto folder = m_Folder.Path("out");
    Configure(exporter, {"1", folder, "PETR4_B_0"});
    exporter.AddNewTinyBook({PETR4, 30.2, 100, TBookSide::bsBuy});
    EXPECT_TRUE(FileExists(folder + "/PETR4_01_31_2024.csv"));
    EXPECT_FALSE(FileExists(m_Folder.Path("outPETR4_01_31_2024.csv")));
  }
  // Checked after the exporter's scope has closed, so anything written on destruction counts too.
  EXPECT_THAT(ListFiles(work), testing::IsEmpty());
  std::filesystem::current_path(previous);
}

TEST(TrevaneConfig, ReadsWhatItBuildsAndPassesOverLinesThatNameNoAsset) {
  const TTrevaneConfig config{.bActive = true, .strDir = "/tmp/Exportação/", .lstAssets = {PETR4, VALE3}};
  const auto text = BuildTrevaneConfig(config);
  // The byte order mark is a literal of its own because a hex escape takes every hex digit that
  // follows: \xBF1 would be read as one character.
  EXPECT_TRUE(
      text.starts_with("\xEF\xBB\xBF"
                       "1\r\n/tmp/Exportação/\r\nPETR4_B_0\r\n"));
  // The extra line break adds an empty line, which must not become an asset.
  auto read = ReadTrevaneConfig(AsBytes(text + "\r\n"));
  EXPECT_TRUE(read.bActive);
  EXPECT_EQ(read.strDir, config.strDir);
  EXPECT_EQ(read.lstAssets, config.lstAssets);

  // With the flag alone, the folder and the assets are empty; any missing line is no error.
  read = ReadTrevaneConfig(AsBytes("1"));
  EXPECT_TRUE(read.bActive);
  EXPECT_EQ(read.strDir, "");
  EXPECT_THAT(read.lstAssets, testing::IsEmpty());
  EXPECT_FALSE(ReadTrevaneConfig(AsBytes("yes\r\n/x/\r\n")).bActive);
}

}  // namespace
}  // namespace velmar::test
