#include "marketdata/trevane_export.h"

#include "core/translator.h"
#include "zephel_fixture.h"

namespace velmar::test {
namespace {

class TrevaneExport : public testing::Test {
 protected:
  TrevaneExport() { UseLanguage(TVelmarLanguage::EN_US); }
  ~TrevaneExport() override { ReleaseTranslator(); }

  static void Configure(TTrevaneExport& exporter, std::vector<std::string> lines, std::uint8_t exchange = 'B') {
    exporter.RefreshConfig(lines, exchange);
  }
  std::string StoredConfig() const { return ReadFileText(m_Folder.Path("trevaneexportdata.dat")); }

  TTempDataFolder m_Folder;
  TTestClock m_Clock{c_dtNow};
  const std::string m_strDir = m_Folder.Path("out/");
};

TEST_F(TrevaneExport, LinesReachTheDiskAfterTwoSecondsAndTheNextRunAppends) {
  const auto path = m_strDir + "PETR4_01_31_2024.csv";
  {
    TTrevaneExport exporter;
    Configure(exporter, {"1", m_strDir, "PETR4_B_0"});
    exporter.AddNewTinyBook({PETR4, 30.2, 100, TBookSide::bsBuy});
    exporter.AddNewTinyBook({VALE3, 60, 100, TBookSide::bsBuy});
    EXPECT_EQ(ReadFileText(path), "");
    m_Clock.Advance(2s);
    exporter.AddNewTinyBook({PETR4, 30.25, 200, TBookSide::bsSell});
    EXPECT_THAT(ReadFileText(path), testing::MatchesRegex("[0-9:]{12};Bid;30.20;100\r\n[0-9:]{12};Ask;30.25;200\r\n"));
  }
  TTrevaneExport().AddNewCotation(PETR4, {c_dtNow, 1, 30.25, 100, 3025, 3, 8, TTradeType::ttMid});
  EXPECT_THAT(ReadFileText(path), testing::EndsWith("200\r\n10:00:00:000;Trade;30.25;100;3;8;Mid\r\n"));
}

TEST_F(TrevaneExport, AConfigurationReplacesOnlyTheAssetsOfItsExchange) {
  TTrevaneExport exporter;
  Configure(exporter, {"1", m_strDir, "A_B_0", "C_B_0", "W_F_0"});
  Configure(exporter, {"1", m_strDir, "A_B_0", "B_B_0"});
  EXPECT_EQ(StoredConfig(), "1\r\n" + m_strDir + "\r\nA_B_0\r\nW_F_0\r\nB_B_0\r\n");
  Configure(exporter, {"0", m_strDir});
  EXPECT_EQ(StoredConfig(), "0\r\n" + m_strDir + "\r\nW_F_0\r\n");
}

TEST_F(TrevaneExport, AMissingFolderOpensNothingAndATickerCannotLeaveTheFolder) {
  const auto config = "1\r\n" + m_strDir + "\r\nPETR4_B_0\r\n";
  ReplaceFile(m_Folder.Path("trevaneexportdata.dat"), config);
  TTrevaneExport exporter;
  EXPECT_TRUE(exporter.Active());
  EXPECT_FALSE(DirectoryExists(m_strDir));
  EXPECT_EQ(StoredConfig(), config);

  Configure(exporter, {"1", m_strDir, TAssetIdentifier{"../X", 'B'}.ToFileName()});
  EXPECT_EQ(ListFiles(m_strDir).size(), 1U);
}

}  // namespace
}  // namespace velmar::test
