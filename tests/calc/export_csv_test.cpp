// The CSV export of an asset's bars and trades, over the real calculation data of the calculation thread.
#include "calc/export_csv.h"

#include "calc/calc_asset.h"
#include "calc/calc_data.h"
#include "core/translator.h"
#include "core/user_folder.h"
#include "engine.h"
#include "platform/files.h"
#include "platform/text.h"
#include "series/custom_calc_price_sgdb.h"
#include "support/serie_fixture.h"

namespace velmar::test {
namespace {

using enum TFrequencySerieUpdate;

QuoteRec Bar(TDateTime date, double close, std::int64_t quantity) {
  QuoteRec bar = TSerieFixture::Bar(date, close - 0.5, close + 1, close - 1, close, 1'234.5);
  bar.nQtd = quantity;
  return bar;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadFileText(path);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class ExportCSV : public TEngineTest {
 protected:
  ExportCSV() {
    UseLanguage(TVelmarLanguage::EN_US);
    AddStock(c_Petr);
    OnCalc([] { Loader().CreateData(*Loader().GetAsset(c_Petr)); });
    Flush();
  }
  ~ExportCSV() override {
    OnCalc([&] {
      m_Export.reset();
      m_Held.reset();
    });
    ReleaseTranslator();
  }

  // Bars of five minutes that the calculation data holds before the export starts.
  void HoldFiveMinuteBars(const std::vector<QuoteRec>& bars) {
    OnCalc([&] {
      m_Held = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false, fsuRealTime,
                                                      nullptr, 1, 5, TSerieLevel::lvMinute);
      TSerieFixture::Load<QuoteRec>(*m_Held->DataSerie(), bars);
      m_Held->RefreshData();
    });
  }
  TConfigExportCSV FiveMinutes(TDateTime dtInitial, TDateTime dtFinal, bool bFormat = false) const {
    return {.strFolder = "  " + m_Folder.Path("out") + " ",
            .itLevel = TSerieLevel::lvMinute,
            .bFormatData = bFormat,
            .nOffset = 5,
            .dtInitialDate = dtInitial,
            .dtFinalDate = dtFinal,
            .lstAssets = {c_Petr}};
  }
  std::string Stem() const { return m_Folder.Path("out") + "/" + c_Petr.ToFileName(); }
  // Starts one exporter on the calculation thread and returns its outcome once it is written.
  std::string Export(const TConfigExportCSV& config) {
    std::string message;
    OnCalc([&] {
      m_Export = std::make_unique<TExportCSV>(c_Petr, config, Stem());
      m_Export->RequestExport2Csv();
      message = m_Export->Progress().strMessage;
    });
    return message;
  }

  TCalcDataRefusalLifted m_Lifted;
  std::unique_ptr<TCustomCalcPriceSGDB> m_Held;
  std::unique_ptr<TExportCSV> m_Export;
};

const std::vector<QuoteRec> c_Bars = {Bar(June(9, 17, 55), 9.75, 300), Bar(June(10, 11, 0), 10, 100),
                                      Bar(June(10, 11, 5), 10.25, 200), Bar(June(10, 11, 10), 1'234.5, 50),
                                      Bar(June(11, 11, 0), 11, 400)};

TEST_F(ExportCSV, ListsTheNewestBarOfTheRangeFirst) {
  HoldFiveMinuteBars(c_Bars);
  ForceDirectories(m_Folder.Path("out"));
  // The first bar held is before the start, so the range is there: the file is written at once.
  EXPECT_EQ(Export(FiveMinutes(June(10, 11), June(10))), "PETR4...OK");
  EXPECT_THAT(Lines(Stem() + "_5min.csv"), ElementsAre("PETR4;06/10/2026;11:10:00;1234.00;1235.50;1233.50;1234.50;"
                                                       "1234.50;50",
                                                       "PETR4;06/10/2026;11:05:00;9.75;11.25;9.25;10.25;1234.50;200",
                                                       "PETR4;06/10/2026;11:00:00;9.50;11.00;9.00;10.00;1234.50;100"));
}

TEST_F(ExportCSV, FormatsWithTheAssetsDigitsUnderAHeader) {
  HoldFiveMinuteBars(c_Bars);
  ForceDirectories(m_Folder.Path("out"));
  // The range reaches beyond the last bar, so the message names the range that was written.
  EXPECT_EQ(Export(FiveMinutes(June(10, 11), June(12), true)),
            "PETR4...OK (06/10/2026 11:00:00 -> 06/11/2026 11:00:00)");
  const std::vector<std::string> lines = Lines(Stem() + "_5min.csv");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Asset;Date;Time;Open;High;Low;Close;Volume;Quantity");
  EXPECT_EQ(lines[1], "PETR4;06/11/2026;11:00:00;10.50;12.00;10.00;11.00;1,234.50;400");
  EXPECT_EQ(lines[2], "PETR4;06/10/2026;11:10:00;1,234.00;1,235.50;1,233.50;1,234.50;1,234.50;50");
}

TEST_F(ExportCSV, TellsWhatKeptTheFileFromBeingWritten) {
  HoldFiveMinuteBars(c_Bars);
  // After the last bar held: no file.
  EXPECT_EQ(Export(FiveMinutes(June(12, 11), June(12))),
            "PETR4...There are no Intraday data in the Database for this date.");
  EXPECT_FALSE(FileExists(Stem() + "_5min.csv"));
  // A folder in the file's place cannot be written.
  ForceDirectories(Stem() + "_5min.csv");
  EXPECT_EQ(Export(FiveMinutes(June(10, 11), June(10))),
            "PETR4...Access to file denied! Make sure that the file is closed and has write permission.");
}

TEST_F(ExportCSV, WaitsForHistoryAtMostThirtySecondsForBars) {
  HoldFiveMinuteBars(c_Bars);
  ForceDirectories(m_Folder.Path("out"));
  // The range starts before the first bar held: the export asks for history and waits.
  EXPECT_EQ(Export(FiveMinutes(June(8), June(9))), "");
  // Each flush moves the clock on by 300 ms.
  m_Clock.RunFor(std::chrono::milliseconds(29'000), std::chrono::milliseconds(100));
  Flush();
  OnCalc([&] { EXPECT_FALSE(m_Export->Written()); });
  m_Clock.RunFor(std::chrono::milliseconds(800), std::chrono::milliseconds(100));
  Flush();
  OnCalc([&] {
    EXPECT_TRUE(m_Export->Written());
    EXPECT_EQ(m_Export->Progress().strMessage, "PETR4...OK (06/09/2026 17:55:00 -> 06/09/2026 17:55:00)");
  });
  EXPECT_THAT(Lines(Stem() + "_5min.csv"), ElementsAre("PETR4;06/09/2026;17:55:00;9.25;10.75;8.75;9.75;1234.50;300"));
  // The time-out names the series and the first bar held; the performance line counts every bar of the view, not
  // only those written.
  std::string strSerie;
  OnCalc([&] { strSerie = m_Held->GetDataSerieID().ToString(); });
  EXPECT_TRUE(m_Log.Contains("TExportCSV.OnTimeout: " + strSerie + " | m_pdbData.Date=06/09/2026 17:55:00"))
      << m_Log.Text();
  EXPECT_TRUE(m_Log.Contains("TExportCSV.ExportCSV: " + strSerie + " Lines: 5")) << m_Log.Text();
}

// Trades that begin a day after the start day, and after the day that trades are kept from: neither an answer to the
// history request nor the trades held make the range ready, so only the time-out ends the wait.
TEST_F(ExportCSV, WaitsForHistoryAtMostFiveMinutesForTrades) {
  OnCalc([&] {
    m_Held = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false, fsuRealTime, nullptr,
                                                    1, 1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Held->DataSerie(), std::vector{TSerieFixture::Trade(June(11, 10, 30), 1, 10)});
    m_Held->RefreshData();
  });
  ForceDirectories(m_Folder.Path("out"));
  const TConfigExportCSV config{.strFolder = m_Folder.Path("out"),
                                .itLevel = TSerieLevel::lvTrade,
                                .dtInitialDate = June(10, 10),
                                .dtFinalDate = June(11)};
  EXPECT_EQ(Export(config), "");
  m_Clock.RunFor(std::chrono::milliseconds(290'000), std::chrono::milliseconds(1'000));
  Flush();
  OnCalc([&] { EXPECT_FALSE(m_Export->Written()); });
  m_Clock.RunFor(std::chrono::milliseconds(11'000), std::chrono::milliseconds(1'000));
  Flush();
  OnCalc([&] {
    EXPECT_TRUE(m_Export->Written());
    EXPECT_EQ(m_Export->Progress().strMessage, "PETR4...OK");
  });
  EXPECT_THAT(Lines(Stem() + "_Trade_06-11-2026.csv"), ElementsAre("PETR4;06/11/2026;10:30:00;-;10.00;100;-"));
}

// Trades are named by the last day of the range. Without an agent table, the agent columns hold "-".
TEST_F(ExportCSV, WritesTradesWithTheirAgentsAndTypes) {
  OnCalc([&] {
    m_Held = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false, fsuRealTime, nullptr,
                                                    1, 1, TSerieLevel::lvTrade);
    IntraSignal first = TSerieFixture::Trade(June(10, 10, 30), 1, 10.5, 300, TTradeType::ttBuyer);
    first.nBuyAgent = 3;
    first.nSellAgent = 8;
    IntraSignal second = TSerieFixture::Trade(June(10, 11, 15), 2, 10.75, 100, TTradeType::ttSeller);
    TSerieFixture::Load<IntraSignal>(*m_Held->DataSerie(), std::vector{first, second});
    m_Held->RefreshData();
  });
  ForceDirectories(m_Folder.Path("out"));
  TConfigExportCSV config{.strFolder = m_Folder.Path("out"),
                          .itLevel = TSerieLevel::lvTrade,
                          .bFormatData = true,
                          .bIsProCorp = true,
                          .dtInitialDate = June(10, 11),
                          .dtFinalDate = June(10)};
  EXPECT_EQ(Export(config), "PETR4...OK");
  EXPECT_THAT(Lines(Stem() + "_Trade_06-10-2026.csv"), ElementsAre("Asset;Date;Time;Buyer;Price;Quantity;Seller;Type",
                                                                   "PETR4;06/10/2026;11:15:00;-;10.75;100;-;Seller",
                                                                   "PETR4;06/10/2026;10:30:00;-;10.50;300;-;Buyer"));
}

// Both agents known: "id - name" each; one unknown: "-" in both id places, and the name of the one that is known.
TEST_F(ExportCSV, NamesTheAgentsOfATradeOnlyWhenBothAreKnown) {
  ReplaceFile(JoinPath(GetUserDirPath(), "agents.dat"), "//8\n3:unused:Third:3rd\n8:unused:Eighth:8th");
  OnCalc([&] {
    m_Held = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false, fsuRealTime, nullptr,
                                                    1, 1, TSerieLevel::lvTrade);
    IntraSignal known = TSerieFixture::Trade(June(10, 10, 30), 1, 10.5, 300, TTradeType::ttBuyer);
    known.nBuyAgent = 3;
    known.nSellAgent = 8;
    IntraSignal half = TSerieFixture::Trade(June(10, 11, 15), 2, 10.75, 100, TTradeType::ttSeller);
    half.nBuyAgent = 5;
    half.nSellAgent = 8;
    TSerieFixture::Load<IntraSignal>(*m_Held->DataSerie(), std::vector{known, half});
    m_Held->RefreshData();
  });
  ForceDirectories(m_Folder.Path("out"));
  const TConfigExportCSV config{.strFolder = m_Folder.Path("out"),
                                .itLevel = TSerieLevel::lvTrade,
                                .dtInitialDate = June(10, 11),
                                .dtFinalDate = June(10)};
  EXPECT_EQ(Export(config), "PETR4...OK");
  EXPECT_THAT(Lines(Stem() + "_Trade_06-10-2026.csv"),
              ElementsAre("PETR4;06/10/2026;11:15:00;-;10.75;100;- - Eighth",
                          "PETR4;06/10/2026;10:30:00;3 - Third;10.50;300;8 - Eighth"));
}

// A history request of the trades that brings nothing new still ends the wait.
TEST_F(ExportCSV, AnEmptyHistoryAnswerEndsTheWaitForTrades) {
  OnCalc([&] {
    m_Held = std::make_unique<TCustomCalcPriceSGDB>(*Loader().GetAsset(c_Petr)->CalcData(), false, fsuRealTime, nullptr,
                                                    1, 1, TSerieLevel::lvTrade);
    TSerieFixture::Load<IntraSignal>(*m_Held->DataSerie(), std::vector{TSerieFixture::Trade(June(10, 10, 30), 1, 10)});
    m_Held->RefreshData();
  });
  ForceDirectories(m_Folder.Path("out"));
  const TConfigExportCSV config{.strFolder = m_Folder.Path("out"),
                                .itLevel = TSerieLevel::lvTrade,
                                .dtInitialDate = June(10, 10),
                                .dtFinalDate = June(10)};
  EXPECT_EQ(Export(config), "");
  OnCalc([&] {
    EXPECT_FALSE(m_Export->Written());
    m_Held->DataSerie()->NotificaNewData(-2, TDataChangeAction::caFull);
    EXPECT_TRUE(m_Export->Written());
    EXPECT_EQ(m_Export->Progress().strMessage, "PETR4...OK");
  });
  EXPECT_THAT(Lines(Stem() + "_Trade_06-10-2026.csv"), ElementsAre("PETR4;06/10/2026;10:30:00;-;10.00;100;-"));
}

// The request goes through the calculation thread, which names each file by its folder and asset.
TEST_F(ExportCSV, TheCalculationThreadExportsEveryAssetOfARequest) {
  HoldFiveMinuteBars(c_Bars);
  ForceDirectories(m_Folder.Path("out"));
  Daemon().Post(WM_EXPORT_CSV, FiveMinutes(June(10, 11), June(10)));
  Flush();
  EXPECT_EQ(Lines(Stem() + "_5min.csv").size(), 3u);
  Daemon().Post(WM_EXPORT_CSV_FINISHED);
  Flush();
}

// In the shipped library no asset's data can be had: each asset fails once, and the request ends.
TEST_F(TEngineTest, AnExportThatCannotStartIsNotPostedAgainForTheSameAsset) {
  AddStock(c_Petr);
  AddStock(c_Vale);
  Daemon().Post(WM_EXPORT_CSV, TConfigExportCSV{.strFolder = m_Folder.Path("out"),
                                                .itLevel = TSerieLevel::lvDay,
                                                .dtInitialDate = June(1),
                                                .dtFinalDate = June(5),
                                                .lstAssets = {c_Petr, c_Vale, {"ITUB4", 'B'}}});
  Flush();
  EXPECT_EQ(m_Log.Count("ProcessMessage : WM_EXPORT_CSV AssetData is not supposed to be created"), 3) << m_Log.Text();
}

}  // namespace
}  // namespace velmar::test
