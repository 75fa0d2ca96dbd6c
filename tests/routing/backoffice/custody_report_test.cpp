/*
 * Builds whole custody documents from hand-made rows and searches the returned text for fragments,
 * since page breaks, totals and hidden blocks can be seen only there. Two table-driven tests skip
 * the document and call the visibility and market predicates directly. The helpers fix the client
 * name, the settings and the time, so that an equities test varies just the rows and the filter.
 * The paging tests pick row counts on either side of a page limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "model/routing/back_office_records.h"
#include "routing/manager/backoffice/custody_report.h"

namespace velmar {
namespace {

// Counts matches that don't overlap, because each search resumes after the previous match. `part`
// must not be empty: the search would then resume at the same position and never end.
std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Each asset starts as an open position of 100 on exchange 'B'. Tests that need a derivative
// overwrite `nBolsa` afterwards.
TCustodyAssetFigures Equity(std::string ticker, std::uint8_t nTypeCode, double dValue = 0) {
  return {.strTicker = std::move(ticker),
          .nBolsa = 'B',
          .nTypeCode = nTypeCode,
          .nQtdOpen = 100,
          .dValue = dValue,
          .bOpenConsolidated = true};
}

constexpr TCustodySettings c_Settings{};
constexpr TDateTime c_Now = 45'000;

// Exhibition type 1 prints as "Sintética" and 0 as "Analitica". `bHasAssets` is passed apart from
// `rows`, so a test must keep the two consistent itself.
std::string Bovespa(const std::vector<TCustodyRow>& rows, std::int32_t nExibitionType = 1, std::int32_t nMarketType = 0,
                    bool bHasAssets = true) {
  return BuildCustodiaBovBmfVosk({}, "Maria",
                                 {.nExchange = 'B', .nExibitionType = nExibitionType, .nMarketType = nMarketType},
                                 c_Settings, bHasAssets, rows, c_Now);
}

TEST(CustodyReportTest, VisibilityFollowsThePositionKindAndTheShowOnlySetting) {
  struct TCase {
    TCustodyAssetFigures asset;
    TCustodySettings settings;
    bool bVisible;
  };
  const TCustodySettings intraday{.ptPosition = TPositionType::ptIntraday};
  const TCustodySettings onlyOpen{.bShowOnlyPositonAsset = true};
  const TCustodySettings onlyOpenIntraday{.ptPosition = TPositionType::ptIntraday, .bShowOnlyPositonAsset = true};
  // Neighbouring cases change one input at a time. `bOpenCustody` is hidden under
  // `onlyOpenIntraday` but shown under `onlyOpen`, and `bOpenIntraday` is hidden under `onlyOpen`
  // but shown with the default settings. A borrowed quantity is enough even under the strictest
  // settings.
  const TCase cases[] = {
      {{}, c_Settings, false},
      {{.nBorrowQtd = 5}, onlyOpenIntraday, true},
      {{.bOpenCustody = true}, onlyOpenIntraday, false},
      {{.bOpenCustody = true}, onlyOpen, true},
      {{.bOpenIntraday = true}, onlyOpen, false},
      {{.bTradedTodayIntraday = true}, intraday, true},
      {{.bTradedTodayDefault = true}, intraday, false},
      {{.bTradedTodayDefault = true}, c_Settings, true},
      {{.bOpenIntraday = true}, c_Settings, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The cases carry no name, so the index is what identifies a failing one.
    EXPECT_EQ(IsCustodyAssetVisible(cases[i].asset, cases[i].settings), cases[i].bVisible) << i;
  }
}

TEST(CustodyReportTest, MarketFilterAndColumn) {
  struct TCase {
    TCustodyAssetFigures asset;
    std::string_view market;
    bool bFilters[5];  // market types 0 to 4
  };
  // Keeps type code 0, so the column still reads "VIS", while exchange 'F' makes every equities
  // filter refuse it, even type 0.
  TCustodyAssetFigures derivative = Equity("WINFUT", 0);
  derivative.nBolsa = 'F';
  // The column and the filter can disagree: PETR4T with code 0 shows "VIS" yet passes both filter
  // 1 and filter 3. Code 5 alone does not make a "TER" asset either, as XPTO has that code and
  // comes out "Unknown", accepted by filter 0 only.
  const TCase cases[] = {{Equity("PETR4", 0), "VIS", {true, true, false, false, false}},
                         {Equity("BOVA11", 13), "VIS", {true, true, false, false, false}},
                         {Equity("PETRA10", 1), "OPC", {true, false, true, false, false}},
                         {Equity("PETR4T", 5), "TER", {true, false, false, true, false}},
                         {Equity("PETR4T", 0), "VIS", {true, true, false, true, false}},
                         {Equity("XPTO", 5), "Unknown", {true, false, false, false, false}},
                         {derivative, "VIS", {false, false, false, false, false}}};
  for (const TCase& c : cases) {
    EXPECT_EQ(MarketTypeOfAsset(c.asset), c.market) << c.asset.strTicker;
    for (int type = 0; type < 5; ++type) {
      EXPECT_EQ(AssetMatchesFilter(c.asset, type), c.bFilters[type]) << c.asset.strTicker << " " << type;
    }
  }
}

TEST(CustodyReportTest, EquitiesRowsTotalsAndWalletColumn) {
  // The second row alone has a wallet number, 7, so the other three print a dash in that column.
  // The value of 1000 on XPTO is large enough to show up in any sum that wrongly includes it:
  // 10.50 + 1.00 + 2.25 gives the expected 13.75.
  const std::vector<TCustodyRow> rows = {
      {Equity("PETR4", 0, 10.5)}, {Equity("PETRA10", 1, 2.25), 7}, {Equity("PETR4T", 5, 1)}, {Equity("XPTO", 5, 1000)}};
  const std::string doc = Bovespa(rows);
  EXPECT_NE(doc.find("Agrupar Posições em: Sintética"), std::string::npos);
  EXPECT_NE(doc.find("Mercado: Todos"), std::string::npos);
  EXPECT_EQ(Count(doc, "<td style=\"text-align: right;\">-</td>"), 3U);
  EXPECT_EQ(Count(doc, "<td style=\"text-align: right;\">7</td>"), 1U);
  EXPECT_NE(doc.find("SubTotais (Mercado a Vista): 10.50"), std::string::npos);
  EXPECT_NE(doc.find("SubTotais (Mercado de Termo): 1.00"), std::string::npos);
  EXPECT_NE(doc.find("SubTotais (Mercado de opções): 2.25"), std::string::npos);
  // The "Unknown" asset is in none of the subtotals.
  EXPECT_NE(doc.find("Totais: 13.75"), std::string::npos);
  // Four rows give two gray ones.
  EXPECT_EQ(Count(doc, "<tr class=\"gray\"><td style=\"text-align: center; vertical-align: middle;\">"), 2U);
}

TEST(CustodyReportTest, ThirtyThreeAssetsBreakAfterThirtyTwo) {
  std::vector<TCustodyRow> rows(33, {Equity("PETR4", 0)});
  const std::string doc = Bovespa(rows);
  const std::size_t page2 = doc.find("<td>Folha 2</td>");
  ASSERT_NE(page2, std::string::npos);
  // Cutting the text at the second page's number lets the rows be counted page by page: 32 before
  // it and the one left over after it.
  EXPECT_EQ(Count(doc.substr(0, page2), ">VIS</td>"), 32U);
  EXPECT_EQ(Count(doc.substr(page2), ">VIS</td>"), 1U);
  EXPECT_EQ(doc.find("<td>Folha 3</td>"), std::string::npos);
}

TEST(CustodyReportTest, EmptyPositionsAndOtherExchanges) {
  // An exchange that is neither 'B' nor 'F' yields the document head and nothing more, which then
  // serves as the expected text for an equities report without assets.
  const std::string head = BuildCustodiaBovBmfVosk({}, "Maria", {.nExchange = 'X'}, c_Settings, true, {}, c_Now);
  EXPECT_TRUE(head.ends_with("</style></head>"));
  EXPECT_EQ(Bovespa({}, 1, 0, false), head);
  // Exhibition type 0 differs from type 1 here: without assets it still prints its heading and a
  // zero total.
  const std::string byWallet = Bovespa({}, 0, 0, false);
  EXPECT_NE(byWallet.find("Agrupar Posições em: Analitica"), std::string::npos);
  EXPECT_NE(byWallet.find("Totais: 0.00"), std::string::npos);

  // Without assets the derivatives report drops the positions heading but keeps the four financial
  // blocks.
  const std::string bmf = BuildCustodiaBovBmfVosk({}, "Maria", {.nExchange = 'F'}, c_Settings, false, {}, c_Now);
  EXPECT_EQ(bmf.find("POSIÇÃO DE CLIENTES"), std::string::npos);
  for (const std::string_view block :
       {"Garantias Financeiras", "Resumo Financeiro", "Margem Requerida", "Margem Chamada"}) {
    EXPECT_NE(bmf.find(block), std::string::npos) << block;
  }
}

TEST(CustodyReportTest, DerivativesShowTheirExchangesAssetsAndDashesForAnEmptyBroker) {
  TCustodyAssetFigures future = Equity("WINFUT", 0);
  future.nBolsa = 'F';
  future.strNiceName = "Mini <Indice>";
  // The PETR4 row is on exchange 'B', so an 'F' report must leave it out. That is why the pair of
  // zero cells below is expected once and not twice.
  const std::vector<TCustodyRow> rows = {{future}, {Equity("PETR4", 0)}};
  const std::string doc = BuildCustodiaBovBmfVosk({}, "Maria", {.nExchange = 'F'}, c_Settings, true, rows, c_Now);
  EXPECT_NE(doc.find("POSIÇÃO DE CLIENTES"), std::string::npos);
  EXPECT_EQ(Count(doc, "<td>0,000</td><td>0,000</td>"), 1U);
  // Names are escaped before they enter the markup, so the angle brackets can't open a tag.
  EXPECT_NE(doc.find("Mini &lt;Indice&gt;"), std::string::npos);
  EXPECT_NE(doc.find("<tr><td><b>-</b></td></tr>"), std::string::npos);
}

// Pages after the first hold 39 rows and close their table inside its cell.
TEST(CustodyReportTest, LaterPagesBreakAfterThirtyNineRows) {
  // 72 is 32 for the first page, 39 for the second and one more to force a third.
  std::vector<TCustodyRow> rows(72, {Equity("PETR4", 0)});
  const std::string doc = Bovespa(rows);
  const std::size_t page2 = doc.find("<td>Folha 2</td>");
  const std::size_t page3 = doc.find("<td>Folha 3</td>");
  ASSERT_NE(page3, std::string::npos);
  EXPECT_EQ(Count(doc.substr(page2, page3 - page2), ">VIS</td>"), 39U);
  EXPECT_EQ(Count(doc.substr(page3), ">VIS</td>"), 1U);
  EXPECT_EQ(Count(doc, "</td> </tr> </table>"), 1U);
  EXPECT_NE(doc.find("<td class=\"bold14\">Custódia da Conta</td>"), std::string::npos);
  EXPECT_EQ(doc.find("<td>Folha 4</td>"), std::string::npos);
}

// The empty row of the guarantees counts on the page of the commodities: the break falls where the 32nd row does,
// under the title of the block that holds it.
TEST(CustodyReportTest, TheDerivativesPageBreaksUnderTheBlockThatFillsIt) {
  TCustodyAssetFigures future = Equity("WINFUT", 0);
  future.nBolsa = 'F';
  // Each call repeats the same future `count` times, so the count alone decides where the page
  // fills up.
  const auto report = [&](std::size_t count) {
    return BuildCustodiaBovBmfVosk({}, "Maria", {.nExchange = 'F'}, c_Settings, true,
                                   std::vector<TCustodyRow>(count, {future}), c_Now);
  };
  const std::string full = report(32);
  EXPECT_NE(full.find("<td>Folha 2</td></tr><tr><td class=\"bold14\">Mercadorias</td>"), std::string::npos);
  // 31 commodities plus the empty row of the guarantees make 32, so the break moves into that
  // block and the commodities title is not repeated.
  const std::string filled = report(31);
  EXPECT_NE(filled.find("<td>Folha 2</td></tr><tr><td class=\"bold14\">Garantias Financeiras</td>"), std::string::npos);
  EXPECT_EQ(filled.find(">Mercadorias<"), std::string::npos);
  // 30 commodities and the guarantees row make 31, and the financial summary supplies the 32nd.
  // With 29 the count stops short of 32 and no second page appears.
  const std::string short_ = report(30);
  EXPECT_NE(short_.find("<td>Folha 2</td></tr><tr><td class=\"bold14\">Resumo Financeiro</td>"), std::string::npos);
  EXPECT_EQ(report(29).find("Folha 2"), std::string::npos);
}

}  // namespace
}  // namespace velmar
