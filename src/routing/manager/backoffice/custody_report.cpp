/*
 * Turns an account's positions into one HTML document in two stages. CustodyRowsOf copies figures
 * out of the live position or wallet objects, then BuildCustodiaBovBmfVosk formats those rows
 * without going back to the account. Hidden or filtered-out assets are still among the rows and
 * are dropped only while printing, so both stages need the same request and settings. A pager
 * counts the printed rows and, when a page fills, closes the table and writes the header of the
 * current block.
 */
#include "routing/manager/backoffice/custody_report.h"

#include <fmt/format.h>

#include <functional>
#include <span>
#include <string>

#include "loaders/asset.h"
#include "model/routing/back_office_records.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/backoffice/extrato_cc.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;

constexpr int c_nRowsOfFirstPage = 32;
constexpr int c_nRowsOfLaterPage = 39;

// StatementHead puts these rules inside its open media block and closes that block itself, so the
// braces here must balance. The flex rules under .tables set the two margin blocks of the
// derivatives report side by side.
constexpr std::string_view c_strCustodyRules =
    ".borderTop2{border-top:2px solid #000000;}"
    ".pageCustodyVosk{width:1200px;}.pageCustodyVosk td{padding-left:5px;padding-right:5px;font-size:12px;"
    "line-height:25px;}.pageCustodyVosk th{font-size:14px;font-weight:bold;}"
    ".tables{display:flex;flex-direction:row;justify-content:center;gap:40px;}"
    ".table-block{display:flex;flex-direction:column;align-items:center;}";

// The spot filter and the VIS label both rest on this test, so a code added here changes the rows
// chosen and the subtotal together.
bool IsSpotType(std::uint8_t nTypeCode) { return nTypeCode == 0 || nTypeCode == 13; }
// The empty test must stay first: back() on an empty string is undefined.
bool EndsWithT(const std::string& strTicker) { return !strTicker.empty() && strTicker.back() == 'T'; }

// Counts the rows of the tables and breaks the page: after 32 rows on the first page, after 39 on the others.
class TCustodyPager {
 public:
  using THeader = std::function<void(std::string&, int nPage)>;

  explicit TCustodyPager(std::string& out) : m_Out(out) {}

  // Replaces the header for later page breaks only; page number, row count and shade run on. The
  // lambdas passed in capture by reference, so the pager must not outlive the builder that set
  // them.
  void SetContinuation(THeader header) { m_Header = std::move(header); }

  // The comma operator flips the flag before it is read, so the first row is gray, the second
  // plain, the third gray. The leading blank lets the result follow "<tr" directly.
  std::string_view NextShade() { return m_bGray = !m_bGray, m_bGray ? " class=\"gray\"" : ""; }

  // To be called after the row's markup is complete, because a full page closes the table at once.
  // The 32nd call ends page 1 and resets the count; 39 calls later, at the 71st, page 2 ends.
  void Row() {
    const int limit = m_nPage == 1 ? c_nRowsOfFirstPage : c_nRowsOfLaterPage;
    if (++m_nRows < limit) return;
    m_Out += m_nPage == 1 ? "</table>" : "</td> </tr> </table>";
    m_nRows = 0;
    ++m_nPage;
    // The page number has already moved on, so the header prints the page it opens. The test is
    // needed because calling an empty std::function throws.
    if (m_Header) m_Header(m_Out, m_nPage);
  }

 private:
  std::string& m_Out;
  THeader m_Header;
  int m_nPage = 1;
  int m_nRows = 0;
  bool m_bGray = false;
};

std::string OrDash(const std::string& text) { return text.empty() ? "-" : HtmlText(text); }

void AppendBrokerBox(std::string& out, const TKrovanBrokerInfoReturnRec& info) {
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageCustodyVosk borderTable\" style=\"page-break-after: always;\">"
                 "<tr><td><b>{}</b></td></tr><tr><td>{}</td><td><b>Ouvidoria</b></td></tr>"
                 "<tr><td>{}</td><td>{}</td></tr><tr><td>Internet: {}</td><td>{}</td></tr>"
                 "<tr><td>Email: {}</td></tr><tr><td>CNPJ: {}</td></tr></table>",
                 OrDash(info.strCorretoraNome), OrDash(info.strCorretoraEndereco), OrDash(info.strCorretoraTelefone),
                 OrDash(info.strCorretoraNum), OrDash(info.strCorretoraInternet),
                 OrDash(info.strCorretoraEmailOuvidoria), OrDash(info.strCorretoraEmail),
                 OrDash(info.strCorretoraCNPJ));
}

// Headings go in as markup, without HtmlText, which lets the summary block pass &nbsp; for a blank
// heading.
void AppendHeadings(std::string& out, std::span<const std::string_view> headings) {
  out += "<tr>";
  for (const std::string_view heading : headings) fmt::format_to(std::back_inserter(out), "<th>{}</th>", heading);
  out += "</tr>";
}

// Twelve columns, matched by position with the cells of AppendBovespaRow: four texts, six
// quantities, two amounts. The colspan in AppendBovespaTotals depends on the same count.
constexpr std::string_view c_lstBovespaHeadings[] = {"Merc",           "Código",     "Empresa",    "Carteira",
                                                     "Qtd. Abertura",  "Compra",     "Venda",      "Qtd. Vda. Aberta",
                                                     "Qtd. Bloqueada", "Qtd. Atual", "F Anterior", "Valor"};
// Eleven columns; the derivatives rows and the total row, with 8 empty cells and 3 zeros, must add
// up to the same number.
constexpr std::string_view c_lstBMFHeadings[] = {
    "Mercadoria",    "Preço Exec.", "Cot. Aju./Base Marg.", "Posição Anterior", "Compra", "Venda", "Posição Atual",
    "Posição Médio", "Ajuste",      "Margem After-Hour",    "Margem Adicional"};
constexpr std::string_view c_lstGuaranteeHeadings[] = {
    "Ativo",      "Descrição",     "Vencimento",      "Ativo", "Título/Instituição Avalista",
    "Quantidade", "Valor Alocado", "Valor Utilizado", "Saldo"};

// A continuation header: "Folha ", the block's title with the day, the holder and the headings.
void AppendPageHeader(std::string& out, int nPage, std::string_view title, const std::string& strTitular, TDateTime now,
                      std::span<const std::string_view> headings) {
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageCustodyVosk\"><tr><td>Folha {}</td></tr><tr><td class=\"bold14\">{}</td>"
                 "<td>Data: {}</td></tr><tr><td class=\"clientInfo\">Cliente {}</td></tr>",
                 nPage, title, DateOrBlank(now), HtmlText(strTitular));
  // The table stays open after the headings, so the rows that follow the break continue in it.
  AppendHeadings(out, headings);
}

struct TSubtotals {
  Currency curVista;
  Currency curTermo;
  Currency curOpcoes;
};

// Prints the row and adds its value to the subtotal of its market in one pass, so a row that is
// not printed is not summed either.
void AppendBovespaRow(std::string& out, const TCustodyRow& row, std::string_view shade, TSubtotals& totals) {
  const TCustodyAssetFigures& a = row.Figures;
  const std::string_view market = MarketTypeOfAsset(a);
  fmt::format_to(std::back_inserter(out),
                 "<tr{}><td style=\"text-align: center; vertical-align: middle;\">{}</td>"
                 "<td style=\"text-align: left;\">{}</td><td style=\"text-align: left;\">{}</td>"
                 "<td style=\"text-align: right;\">{}</td>",
                 shade, market, HtmlText(a.strTicker), HtmlText(a.strNiceName),
                 row.nWalletID == 0 ? std::string("-") : std::to_string(row.nWalletID));
  for (const std::int64_t q : {a.nQtdOpen, a.nBuyDaily, a.nSellDaily, a.nQtdPending, a.nQtdBlocked, a.nQtdOpen}) {
    fmt::format_to(std::back_inserter(out), "<td style=\"text-align: center;\">{}</td>", q);
  }
  fmt::format_to(std::back_inserter(out),
                 "<td style=\"text-align: center;\">{}</td><td style=\"text-align: center;\">{}</td></tr>",
                 AmountText(a.dClose), AmountText(a.dValue));
  // The labels compared are those MarketTypeOfAsset returns and must change together with them. A
  // row marked Unknown is printed but enters none of the three sums, nor the grand total formed
  // from them.
  const Currency value = Currency::FromFloat(a.dValue);
  if (market == "VIS") totals.curVista += value;
  if (market == "TER") totals.curTermo += value;
  if (market == "OPC") totals.curOpcoes += value;
}

void AppendBovespaTotals(std::string& out, const TSubtotals& t) {
  const auto row = [&](std::string_view label, Currency value) {
    fmt::format_to(std::back_inserter(out),
                   "<tr class=\"gray\"><td colspan=\"12\" style=\"text-align: right;\"><b>{}{}</b></td></tr>", label,
                   AmountText(value.ToDouble()));
  };
  out += "<table class=\"pageCustodyVosk\">";
  row("SubTotais (Mercado a Vista): ", t.curVista);
  row("SubTotais (Mercado de Termo): ", t.curTermo);
  row("SubTotais (Mercado de opções): ", t.curOpcoes);
  row("Totais: ", t.curVista + t.curTermo + t.curOpcoes);
  out += "</table>";
}

void BuildCustodiaBovespa(std::string& out, const TKrovanBrokerInfoReturnRec& info, const std::string& strTitular,
                          const TCustodyRequest& request, const TCustodySettings& settings, bool bHasAssets,
                          const std::vector<TCustodyRow>& rows, TDateTime now) {
  // bHasAssets speaks of the account's position, so it can end only the account-wide report, which
  // then consists of the head alone. The report by wallet goes on, since its rows come from the
  // wallets; without rows it still prints headings and totals.
  if (request.nExibitionType != 0 && !bHasAssets) return;
  AppendBrokerBox(out, info);
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageCustodyVosk\"><tr><td>Agrupar Posições em: {}</td><td>Mercado: {}</td>"
                 "<td>Posição da Carteira de Ações em {}</td><td>Folha {}</td></tr>"
                 "<tr><td class=\"clientInfo\">Cliente: {}</td><td></td><td></td><td></td><td></td><td></td><td></td>"
                 "<td></td><td></td><td>Valores em Reais (R$) </td><td></td></tr>",
                 ExhibitionTypeToStr(request.nExibitionType), MarketFilterToStr(request.nMarketType), DateOrBlank(now),
                 1, HtmlText(strTitular));
  AppendHeadings(out, c_lstBovespaHeadings);
  TCustodyPager pager(out);
  // Set before the loop because the row that fills page 1 calls it at once; page 1 itself has the
  // fuller header written above.
  pager.SetContinuation([&](std::string& page, int nPage) {
    AppendPageHeader(page, nPage, "Custódia da Conta", strTitular, now, c_lstBovespaHeadings);
  });
  TSubtotals totals;
  for (const TCustodyRow& row : rows) {
    // Both tests run before NextShade and Row, so a skipped asset neither breaks the alternation
    // of shades nor uses up room on the page.
    if (!IsCustodyAssetVisible(row.Figures, settings) || !AssetMatchesFilter(row.Figures, request.nMarketType)) {
      continue;
    }
    AppendBovespaRow(out, row, pager.NextShade(), totals);
    pager.Row();
  }
  out += "</td></tr></table>";
  AppendBovespaTotals(out, totals);
}

void AppendBlockHeader(std::string& out, std::string_view title, std::string_view tableStyle,
                       std::span<const std::string_view> headings) {
  // Leaves the table and its div open for the caller to fill and close. A tableStyle that is not
  // empty must begin with a blank, as it follows the class attribute directly.
  fmt::format_to(std::back_inserter(out), "<div class=\"table-block\"><h2>{}</h2><table class=\"pageCustodyVosk\"{}>",
                 title, tableStyle);
  AppendHeadings(out, headings);
}

// The amounts are fixed text, not sums. The caller picks nEmptyCells so that cells and headings
// agree in number.
void AppendZeroTotalRow(std::string& out, int nEmptyCells) {
  out += "<tr>";
  for (int i = 0; i < nEmptyCells; ++i) out += "<td></td>";
  for (int i = 0; i < 3; ++i) out += "<td class=\"borderTop2\"><b>0,00</b></td>";
  out += "</tr>";
}

void BuildCustodiaBMF(std::string& out, const TKrovanBrokerInfoReturnRec& info, const std::string& strTitular,
                      const TCustodySettings& settings, bool bHasAssets, const std::vector<TCustodyRow>& rows,
                      TDateTime now) {
  // One pager serves positions, guarantees and summary, and its count is not reset between them.
  // After 31 position rows the blank guarantee row is the 32nd, so it ends page 1 and brings up
  // the guarantee header.
  TCustodyPager pager(out);
  if (bHasAssets) {
    AppendBrokerBox(out, info);
    fmt::format_to(std::back_inserter(out),
                   "<table class=\"pageCustodyVosk\"><tr><td class=\"bold14\">POSIÇÃO DE CLIENTES / GARANTIAS / "
                   "FINANCEIROS / MARGENS: </td><td>Movimento: {}</td></tr><tr><td>Agente de Compensação: 0</td>"
                   "<td>Cliente: {}</td><td>Assessor: 0</td></tr>",
                   DateOrBlank(now), HtmlText(strTitular));
    AppendHeadings(out, c_lstBMFHeadings);
    pager.SetContinuation([&](std::string& page, int nPage) {
      AppendPageHeader(page, nPage, "Mercadorias", strTitular, now, c_lstBMFHeadings);
    });
    for (const TCustodyRow& row : rows) {
      const TCustodyAssetFigures& a = row.Figures;
      // AssetMatchesFilter accepts only exchange 'B', so the exchange is tested directly here, and
      // nMarketType has no effect on this report.
      if (a.nBolsa != 'F' || !IsCustodyAssetVisible(a, settings)) continue;
      fmt::format_to(std::back_inserter(out),
                     "<tr{}><td>{}</td><td>0,000</td><td>0,000</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td>"
                     "<td>{}</td><td>0,00</td><td>0,00</td><td>0,00</td></tr>",
                     pager.NextShade(), HtmlText(a.strNiceName), a.nQtdOpen, a.nBuyDaily, a.nSellDaily, a.nQtdOpen,
                     AmountText(a.dClose));
      pager.Row();
    }
    AppendZeroTotalRow(out, 8);
  }
  out += "</td></tr></table>";
  AppendBlockHeader(out, "Garantias Financeiras", "", c_lstGuaranteeHeadings);
  // Must come before the Row call below: if that row fills the page, the new page has to carry
  // this block's title and headings, not those of the positions.
  pager.SetContinuation([&](std::string& page, int nPage) {
    AppendPageHeader(page, nPage, "Garantias Financeiras", strTitular, now, c_lstGuaranteeHeadings);
  });
  out += "<tr class=\"gray\"><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>";
  pager.Row();
  AppendZeroTotalRow(out, 6);
  out += "</table></div></td></tr></table>";
  static constexpr std::string_view c_lstSummaryHeadings[] = {"&nbsp;", "&nbsp;", "&nbsp;", "Nota",
                                                              "Total Liquido da Nota"};
  AppendBlockHeader(out, "Resumo Financeiro", " style=\"width:520px;\"", c_lstSummaryHeadings);
  pager.SetContinuation([&](std::string& page, int nPage) {
    AppendPageHeader(page, nPage, "Resumo Financeiro", strTitular, now, c_lstSummaryHeadings);
  });
  out += "<tr><td></td><td></td><td></td><td class=\"gray\"></td><td class=\"gray\"></td></tr>";
  pager.Row();
  out += "</table></div></td></tr></table>";
  // The required and called margins: the report has no figures for them and shows zero.
  out += "<div class=\"tables\">";
  for (const std::string_view title : {"Margem Requerida", "Margem Chamada"}) {
    fmt::format_to(std::back_inserter(out),
                   "<div class=\"table-block\"><h2>{}</h2><table class=\"borderTable\" style=\"width:300px;\">"
                   "<tr><th>Valor da Margem</th></tr><tr><td>0,00</td></tr></table></div>",
                   title);
  }
  out += "</div>";
}

// By wallet: the position assets of the wallets kept on this account, each row naming its wallet.
std::vector<TCustodyRow> WalletRowsOf(TRoteamentoAccount& account, const TCustodySettings& settings) {
  std::vector<TCustodyRow> rows;
  for (const auto& [nWalletID, wallet] : account.Services().Wallets().Wallets()) {
    // The collection is not taken to hold only this account's wallets, hence the comparison of
    // account ids.
    if (wallet->AssetCount() == 0 || wallet->Account() != account.AccountID()) continue;
    for (const TAssetHedgeIdentifier& key : wallet->AssetKeys()) {
      // A key without a position asset gives no row. An asset held in two wallets gives two rows,
      // told apart by wallet id.
      if (TRoteamentoWalletAsset* asset = wallet->GetPositionAsset(key.AssetID)) {
        rows.push_back({CustodyFigures(*asset, settings.ptPosition), wallet->WalletID()});
      }
    }
  }
  return rows;
}

}  // namespace

// Takes a snapshot: the daily and open quantities follow ptPosition, while the flags are read for
// fixed kinds, so that IsCustodyAssetVisible can decide later without the live asset. Designated
// initializers must keep the declaration order of the struct; members left out, such as dValue,
// start with their defaults.
TCustodyAssetFigures CustodyFigures(TRoteamentoBasicAsset& asset, TPositionType ptPosition) {
  TCustodyAssetFigures figures{.strTicker = asset.AssetID().strTicker,
                               .nBolsa = asset.AssetID().nBolsa,
                               .nQtdOpen = asset.GetQtdOpenPosition(ptPosition),
                               .nBuyDaily = asset.DayTotals().GetBuyQtdDaily(ptPosition),
                               .nSellDaily = asset.DayTotals().GetSellQtdDaily(ptPosition),
                               .nQtdPending = asset.Custody().QtdPending(),
                               .nQtdBlocked = asset.Custody().QtdBlocked(),
                               .nBorrowQtd = asset.ServerPosition().GetBorrowQtd(),
                               .dClose = asset.GetClose(),
                               .bOpenIntraday = asset.HasOpenPosition(ptIntraday),
                               .bOpenCustody = asset.HasOpenPosition(ptCustody),
                               .bOpenConsolidated = asset.HasOpenPosition(ptConsolidated),
                               .bTradedTodayIntraday = asset.DayTotals().GetBuyQtdDaily(ptIntraday) != 0 ||
                                                       asset.DayTotals().GetSellQtdDaily(ptIntraday) != 0,
                               .bTradedTodayDefault = asset.DayTotals().GetBuyQtdDaily(ptUndefined) != 0 ||
                                                      asset.DayTotals().GetSellQtdDaily(ptUndefined) != 0};
  // Without a description the name stays empty and the type code 0, which IsSpotType accepts, so
  // such an asset counts as spot.
  if (const TAsset* described = asset.Asset()) {
    figures.strNiceName = described->NiceName();
    figures.nTypeCode = static_cast<std::uint8_t>(described->TipoAtivo());
  }
  // The call delivers two values through its arguments; only the first is reported, and valueRS
  // merely receives the second.
  double valueRS = 0;
  asset.GetActualValuePosition(figures.dValue, valueRS, ptPosition, TRoteamentoBasicAsset::c_nWholePosition, "");
  return figures;
}

// A borrowed quantity shows the asset under every setting. Otherwise the settings decide: with
// ptIntraday, an asset bought and sold out today is shown by its trading flag, but hidden once
// bShowOnlyPositonAsset is set, as no open position remains.
bool IsCustodyAssetVisible(const TCustodyAssetFigures& a, const TCustodySettings& settings) {
  const bool bBorrowed = a.nBorrowQtd != 0;
  const bool bIntraday = settings.ptPosition == ptIntraday;
  if (settings.bShowOnlyPositonAsset) {
    return bIntraday ? a.bOpenIntraday || bBorrowed : a.bOpenCustody || a.bOpenConsolidated || bBorrowed;
  }
  if (bIntraday) return a.bOpenIntraday || a.bTradedTodayIntraday || bBorrowed;
  // For the other kinds an open intraday position counts too, which the positions-only branch
  // above leaves out, and today's trades are those of the default kind.
  return a.bOpenIntraday || a.bOpenCustody || a.bOpenConsolidated || a.bTradedTodayDefault || bBorrowed;
}

// An nMarketType outside 0 to 3 matches nothing, so the equities table then has headings but no
// rows.
bool AssetMatchesFilter(const TCustodyAssetFigures& a, std::int32_t nMarketType) {
  if (a.nBolsa != 'B') return false;
  switch (nMarketType) {
    case 0: return true;
    case 1: return IsSpotType(a.nTypeCode);
    case 2: return a.nTypeCode == 1;
    case 3: return EndsWithT(a.strTicker);
    default: return false;
  }
}

// The type code outranks the ticker: a ticker ending in T is VIS with code 0, OPC with code 1 and
// TER with, say, code 5. The forward filter looks at the ticker alone.
std::string_view MarketTypeOfAsset(const TCustodyAssetFigures& a) {
  if (IsSpotType(a.nTypeCode)) return "VIS";
  if (a.nTypeCode == 1) return "OPC";
  return EndsWithT(a.strTicker) ? "TER" : "Unknown";
}

std::string_view ExhibitionTypeToStr(std::int32_t nExibitionType) {
  switch (nExibitionType) {
    case 0: return "Analitica";
    case 1: return "Sintética";
    default: return "Inválido";
  }
}

std::string_view MarketFilterToStr(std::int32_t nMarketType) {
  switch (nMarketType) {
    case 0: return "Todos";
    case 1: return "Vista";
    case 2: return "Opções";
    case 3: return "Termos";
    default: return "Unknown";
  }
}

std::vector<TCustodyRow> CustodyRowsOf(TRoteamentoAccount& account, const TCustodyRequest& request,
                                       const TCustodySettings& settings) {
  std::vector<TCustodyRow> rows;
  // Wallet rows need both conditions; a derivatives request of type 0 falls through to the
  // account's own position.
  if (request.nExchange == 'B' && request.nExibitionType == 0) return WalletRowsOf(account, settings);
  TRoteamentoAccountPosition* position = account.Position();
  if (!position) return rows;
  // nWalletID keeps its default 0, so the wallet column of the equities table shows a dash.
  for (const auto& basic : position->AssetValues()) rows.push_back({CustodyFigures(*basic, settings.ptPosition)});
  return rows;
}

std::string BuildCustodiaBovBmfVosk(const TKrovanBrokerInfoReturnRec& info, const std::string& strTitular,
                                    const TCustodyRequest& request, const TCustodySettings& settings, bool bHasAssets,
                                    const std::vector<TCustodyRow>& rows, TDateTime now) {
  std::string out = StatementHead(c_strCustodyRules);
  // An exchange other than 'B' or 'F' gives the head and nothing more.
  if (request.nExchange == 'B') {
    BuildCustodiaBovespa(out, info, strTitular, request, settings, bHasAssets, rows, now);
  } else if (request.nExchange == 'F') {
    BuildCustodiaBMF(out, info, strTitular, settings, bHasAssets, rows, now);
  }
  return out;
}

}  // namespace velmar
