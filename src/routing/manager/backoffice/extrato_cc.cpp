// The checking-account statement: 32 item rows on the first page and 39 on each later one. Like the broker's own
// statement, the document has no body element and no closing tags.
#include "routing/manager/backoffice/extrato_cc.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>

#include "model/routing/back_office_records.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nDisclaimerAgentID = 39;
constexpr int c_nRowsOfFirstPage = 32;
constexpr int c_nRowsOfLaterPage = 39;

// Opens "@media all {" and leaves it open; StatementHead adds the closing brace after the extra
// rules. The custody report is styled by the same text, with classes such as gray, bold14,
// clientInfo and borderTable, so a change to those shows in both documents.
constexpr std::string_view c_strHeadRules =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" manifest=\"cache.appcache\"><head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /><style type=\"text/css\">@media all {"
    "body{background-color:#FFFFFF;font-family:Arial, Verdana;width:855px;}"
    ".bold14{font-size:14px;font-weight:bold;}.normal12{font-size:12px;font-weight:normal;}"
    ".borderTop{border-top:1px solid #000000;}.borderLeft{border-left:1px solid #000000;}"
    ".borderRight{border-right:1px solid #000000;}.borderBottom{border-bottom:1px solid #000000;}"
    ".greenBold{color:#0088BB;}.redBold{color:#FF000A;}"
    ".pageExtract{width:855px;margin-top:20px;margin-bottom:20px;}"
    ".pageExtract td{vertical-align:top;padding-left:5px;padding-right:5px;}"
    ".borderTable{border:1px solid #000000;}.bottomBorderTable{border-bottom:none;}"
    ".pageExtractVosk{width:955px;}.pageExtractVosk td{padding:5px;font-size:12px;line-height:25px;}"
    ".pageExtractVosk th{font-size:14px;font-weight:bold;}"
    ".smallSize{width:50px;}.mediumSize{width:75px;}.bigSize{width:100px;}"
    ".whiteSpace{padding-right:200px;}.verticalCenter{vertical-align:middle;}"
    ".header{width:100%;margin:10px;}.header td{text-align:center;}"
    ".clientInfo{width:40%;font-size:14px;font-weight:bold;text-align:left;}"
    ".accountsData{width:100%;border-collapse:collapse;}"
    ".extractTable{width:100%;text-align:right;border-collapse:collapse;}"
    ".extractTable th{font-size:14px;font-weight:bold;}.extractTable td{font-size:12px;line-height:25px;}"
    ".gray{background-color:#EBEBEB;}"
    ".pageFooter{text-align:center;font-size:11px;border-top:3px double #000000;}"
    ".totalTable{width:100%;text-align:center;font-size:14px;font-weight:bold;}";

// Both ends carry their year, so a period from November 2023 to February 2024 reads clearly; a
// period within one month prints the same month and year twice.
std::string MonthYearLine(const TKrovanExtratoCCReturnRec& e) {
  return fmt::format("{} de {} até {} de {}", FormatDateTime("mmmm", e.dtDateStart),
                     FormatDateTime("yyyy", e.dtDateStart), FormatDateTime("mmmm", e.dtDateEnd),
                     FormatDateTime("yyyy", e.dtDateEnd));
}

// Both limits belong to the period. The values are compared whole, not cut to the day, so an item
// dated even slightly after dtDateEnd is left out.
bool TakesPart(const TKrovanExtratoCCReturnRec& e, const KrovanExtratoCCLineRec& item) {
  return e.dtDateStart <= item.dtMov && item.dtMov <= e.dtDateEnd;
}

// The shade changes with the movement day, starting with gray.
class TDayShade {
 public:
  // Whether the day changed.
  bool Next(TDateTime dtMov) {
    // Only the item just before is remembered, so items of one day must stand together. Days 3, 3,
    // 4, 3 give true, false, true, true and the shades gray, gray, plain, gray.
    if (dtMov == m_dtPrior) return false;
    m_dtPrior = dtMov;
    m_bGray = !m_bGray;
    return true;
  }
  std::string_view Class() const { return m_bGray ? "gray" : ""; }

 private:
  // 0 stands for no item yet; a first item with dtMov 0 would count as no change and stay plain.
  TDateTime m_dtPrior = 0;
  bool m_bGray = false;
};

// Counts rows and says when a page is full.
class TPageCounter {
 public:
  int Page() const { return m_nPage; }
  // Counts one row; true when it filled the page, which then begins the next.
  bool Row() {
    // The limit is that of the page being filled. Row 32 returns true and moves to page 2; 39 rows
    // later, at row 71, page 2 is full and page 3 begins.
    const int limit = m_nPage == 1 ? c_nRowsOfFirstPage : c_nRowsOfLaterPage;
    if (++m_nRows < limit) return false;
    m_nRows = 0;
    // After a true result Page() already gives the new page, the number its header needs. A caller
    // that wants the page just ended must read Page() before calling Row.
    ++m_nPage;
    return true;
  }

 private:
  int m_nPage = 1;
  int m_nRows = 0;
};

// Shared by the first page and the later ones. Arguments are matched to cells by position, and
// nPage is passed twice, for the Folha cell and the one below it.
void AppendV1HeaderTable(std::string& out, const TKrovanExtratoCCReturnRec& e, int nPage, TDateTime now) {
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"header\"><tr><td rowspan=\"3\"><img src=\"{}\" /></td>"
                 "<td>Ctas Correntes - Aberto em {}</td><td>Sinacor</td><td>CCEXTCLI.QRP</td>"
                 "<td>Folha :</td><td>{}</td></tr><tr><td colspan=\"4\"></td><td>{}</td></tr>"
                 "<tr><td class=\"bold14\">Extrato de Contas Correntes<br />{}<br />Período: {} - {}</td>"
                 "<td colspan=\"3\"></td><td>{}</td><td>{}</td></tr></table>",
                 HtmlText(e.strCorretoraLogoURL), DateText(e.dtDateStart), nPage, nPage, MonthYearLine(e),
                 DateText(e.dtDateStart), DateText(e.dtDateEnd), DateText(now), FormatDateTime("hh:mm", now));
}

// Ends with the table open, as the item rows come next in it. The six columns must match the cells
// written in BuildExtratoV1.
constexpr std::string_view c_strV1Headings =
    "<table class=\"extractTable\"><tr><th style=\"text-align: center;\" width=\"89\">Mov.</th>"
    "<th style=\"text-align: center;\" width=\"63\">Liq.</th><th style=\"text-align: left;\" "
    "width=\"415\">Histórico</th>"
    "<th>Débito</th><th>Crédito</th><th>Saldo</th></tr>";

// Opens the page's outer table and cell and, inside them, the item table. They stay open for the
// rows and are closed by the page break or by BuildExtratoV1Total, so the nesting must be kept in
// step in these places.
void BuildExtratoV1Header(std::string& out, const TKrovanExtratoCCReturnRec& e, TDateTime now) {
  out += "<table class=\"pageExtract\" style=\"page-break-after: always;\"><tr><td>";
  AppendV1HeaderTable(out, e, 1, now);
  fmt::format_to(
      std::back_inserter(out),
      "<table class=\"accountsData\"><tr><td class=\"clientInfo\">Cliente &nbsp; &nbsp; &nbsp;{}</td></tr>"
      "<tr><td>{}</td></tr><tr><td>{}</td></tr><tr><td>Tipo</td><td>Assessor</td><td>Último Extrato</td></tr>"
      "<tr><td></td><td>{}</td><td></td></tr></table>",
      HtmlText(e.strNomeCliente), HtmlText(e.strEndereco), HtmlText(e.strEnderecoComp), HtmlText(e.strAssessor));
  // curInicial is printed as the previous balance and is also where BuildExtratoV1 starts its
  // running balance, so the balance of the first row follows from the figure shown here.
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"accountsData\"><tr><td>CONTA CORRENTE :</td><td>{}</td><td>Saldo Anterior</td></tr>"
                 "<tr><td></td><td></td><td><b>{}</b></td></tr></table>",
                 HtmlText(e.strAccountID), AmountText(e.curInicial));
  out += c_strV1Headings;
}

// Leaves the same tables open as the first header, so that the rows and closing tags fit either
// page. The address and the previous balance are not repeated.
void BuildExtratoV1PageHeader(std::string& out, const TKrovanExtratoCCReturnRec& e, int nPage, TDateTime now) {
  out += "<table class=\"pageExtract\" style=\"\"><tr><td>";
  AppendV1HeaderTable(out, e, nPage, now);
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"accountsData\"><tr><td class=\"clientInfo\">Cliente {}</td>"
                 "</tr></table>",
                 HtmlText(e.strNomeCliente));
  out += c_strV1Headings;
}

// Closes the item table and its cell, then adds the total as further rows of the outer table. A
// balance of exactly 0 takes the credit text.
void BuildExtratoV1Total(std::string& out, double balance, const TNotasTexts& texts) {
  fmt::format_to(std::back_inserter(out),
                 "</table></td></tr><tr><td><table class=\"totalTable\"><tr><td></td><td>Total Cliente: {}{}</td></tr>"
                 "</table></td></tr><tr><td>&nbsp;</td></tr><tr><td class=\"pageFooter\"></td></tr>"
                 "<tr><td>&nbsp;</td></tr></table>",
                 CurrencyText(balance), balance >= 0 ? texts.strAtCredit : texts.strAtDebit);
}

// The balance is formed here from curInicial and the movements. From 100,00, a movement of -30,00
// goes into Débito as 30,00 and leaves 70,00 in green; one of -80,00 then leaves -10,00 in red,
// and the total carries the debit text.
void BuildExtratoV1(std::string& out, const TKrovanExtratoCCReturnRec& e, const TNotasTexts& texts, TDateTime now) {
  double balance = e.curInicial;
  BuildExtratoV1Header(out, e, now);
  TDayShade shade;
  TPageCounter pages;
  for (const KrovanExtratoCCLineRec& item : e.lstItems) {
    // Items outside the period change neither the balance nor the shade nor the page count.
    if (!TakesPart(e, item)) continue;
    const double v = item.curValue;
    // Next changes what Class() returns, and C++ does not fix the order in which call arguments
    // are evaluated, so it has to run ahead of the format call.
    const bool bNewDay = shade.Next(item.dtMov);
    // Added before printing, so the Saldo cell shows the balance after this movement.
    balance += v;
    fmt::format_to(std::back_inserter(out),
                   "<tr class=\"{}\"><td style=\"text-align: center; vertical-align: middle;\">{}</td>"
                   "<td style=\"text-align: center;\">{}</td><td  style=\"text-align: left;\">{}</td>"
                   "<td>{}</td><td>{}</td><td class=\"{}\">{}</td></tr>",
                   shade.Class(), bNewDay ? DateText(item.dtMov) : "&nbsp;",
                   FormatDateTime(texts.strDayMonthFormat, item.dtLiq), HtmlText(item.strHistorico),
                   v < 0 ? AmountText(std::fabs(v)) : "", v >= 0 ? AmountText(v) : "",
                   balance >= 0 ? "greenBold" : "redBold", AmountText(balance));
    // Balance and shade run on over the break. So does the day: when one day spans two pages, its
    // date is not repeated on the second.
    if (pages.Row()) {
      out += "</table></td></tr><tr><td class=\"pageFooter\"></td></tr><tr><td>&nbsp;</td></tr></table>";
      BuildExtratoV1PageHeader(out, e, pages.Page(), now);
    }
  }
  if (e.lstItems.empty()) out += "<tr>&nbsp;</tr>";
  BuildExtratoV1Total(out, balance, texts);
}

// A negative amount is passed on with its sign, unlike in BuildExtratoV1, where the column alone
// tells debit from credit.
std::string SignedOrBlank(double value) { return value == 0 ? "&nbsp;" : AmountText(value); }

// 0 counts as credit and gets C, the same rule as in the total of BuildExtratoV1.
std::string WithSide(double value) { return CurrencyText(value) + (value >= 0 ? "C" : "D"); }

constexpr std::string_view c_strCenterCell = "<td style=\"text-align: center;\">";

void BuildExtratoV2Header(std::string& out, const TKrovanExtratoCCReturnRec& e) {
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageExtractVosk borderTable\" style=\"page-break-after: always;\">"
                 "<tr><td><b>{}</b></td></tr><tr><td>{}</td><td><b>Ouvidoria</b></td></tr>"
                 "<tr><td>{}</td><td>{}</td></tr><tr><td>Internet: {}</td><td>{}</td></tr>"
                 "<tr><td>Email: {}</td></tr><tr><td>CNPJ: {}</td></tr></table>",
                 HtmlText(e.strCorretoraNome), HtmlText(e.strCorretoraEndereco), HtmlText(e.strCorretoraTelefone),
                 HtmlText(e.strCorretoraNum), HtmlText(e.strCorretoraInternet), HtmlText(e.strCorretoraEmailOuvidoria),
                 HtmlText(e.strCorretoraEmail), HtmlText(e.strCorretoraCNPJ));
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageExtractVosk\"><tr><td class=\"bold14\">Extrato de Contas Correntes</td></tr>"
                 "<tr><td>Período: {} - {}</td></tr><tr><td>Cliente: {}</td></tr><tr><td>Endereço: {}</td></tr>"
                 "<tr><td>Cidade: {}</td><td>Estado: {}</td><td>Cep: {}</td></tr></table>",
                 DateOrBlank(e.dtDateStart), DateOrBlank(e.dtDateEnd), HtmlText(e.strNomeCliente),
                 HtmlText(e.strEndereco), HtmlText(e.strCidadeCliente), HtmlText(e.strEstadoCliente),
                 HtmlText(e.strCEPCliente));
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageExtractVosk\"><tr><td>Tipo: {}</td><td>Saldo Anterior: {}</td>"
                 "<td>Folha: {}</td></tr></table>",
                 ExtratoTypeToString(e.nExtratoType), CurrencyText(e.curSaldoAnterior), 1);
  // Liq. comes before Mov. here, the reverse of BuildExtratoV1, and the row cells in
  // BuildExtratoV2 follow this order. The table stays open for them.
  out +=
      "<table class=\"pageExtractVosk\"><tr><th style=\"text-align: center;\" width=\"90\">Liq.</th>"
      "<th style=\"text-align: center;\" width=\"90\">Mov.</th>"
      "<th style=\"text-align: left;\" width=\"415\">Histórico</th><th width=\"120\">Débito</th>"
      "<th width=\"120\">Crédito</th><th style=\"text-align: center;\" width=\"90\">Saldo</th></tr>";
}

// Title, client and headings share one table, which stays open for the rows, whereas page 1 has a
// table for headings and rows alone.
void BuildExtratoV2PageHeader(std::string& out, const TKrovanExtratoCCReturnRec& e, int nPage, TDateTime now) {
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageExtractVosk\"><tr><td>Folha :</td><td>{}</td></tr>"
                 "<tr><td class=\"bold14\">Extrato de Contas Correntes<br />{}<br />Período: {} - {}</td>"
                 "<td>{}</td><td>{}</td></tr><tr><td class=\"clientInfo\">Cliente {}</td></tr>"
                 "<tr><th width=\"63\">Liq.</th><th width=\"89\">Mov.</th><th width=\"415\">Histórico</th>"
                 "<th>Débito</th><th>Crédito</th><th>Saldo</th></tr>",
                 nPage, MonthYearLine(e), DateOrBlank(e.dtDateStart), DateOrBlank(e.dtDateEnd), DateOrBlank(now),
                 FormatDateTime("hh:mm", now), HtmlText(e.strNomeCliente));
}

// finalBalance comes from the items printed; the other two amounts are taken from the record and
// do not depend on the period filter.
void BuildExtratoV2Total(std::string& out, const TKrovanExtratoCCReturnRec& e, double finalBalance) {
  fmt::format_to(std::back_inserter(out),
                 "</td></tr></table><table class=\"pageExtractVosk\"><tr><td class=\"whiteSpace\"></td>"
                 "<td>Disponível: {}</td><td>Total de Lcto. do Cliente: {}</td></tr></table>"
                 "<table class=\"pageExtractVosk\"><tr><td class=\"redBold\"><b>Retiradas feitas no dia só irão gerar "
                 "lançamentos no extrato de conta corrente no dia seguinte.</b></td></tr>"
                 "<tr><td>Retiradas no Dia: {}</td></tr></table>",
                 WithSide(finalBalance), WithSide(e.curTotalLctoCliente), CurrencyText(e.curRetiradasNoDia));
}

// Nothing is added up in this version: each item brings its own balance in curSaldoTotal. The
// order of lstItems therefore decides the final figure.
void BuildExtratoV2(std::string& out, const TKrovanExtratoCCReturnRec& e, TDateTime now) {
  BuildExtratoV2Header(out, e);
  double finalBalance = 0;
  TDayShade shade;
  TPageCounter pages;
  for (const KrovanExtratoCCLineRec& item : e.lstItems) {
    if (!TakesPart(e, item)) continue;
    // The result is not needed, because the date is printed in each row, but the call still has to
    // come before Class() to set the shade.
    shade.Next(item.dtMov);
    fmt::format_to(std::back_inserter(out),
                   "<tr class=\"{}\"><td style=\"text-align: center; vertical-align: middle;\">{}</td>"
                   "<td style=\"text-align: center; vertical-align: middle;\">{}</td>"
                   "<td style=\"text-align: left;\">{}</td>{}{}</td>{}{}</td>{}{}</td></tr>",
                   shade.Class(), DateOrBlank(item.dtLiq), DateOrBlank(item.dtMov), HtmlText(item.strHistorico),
                   c_strCenterCell, SignedOrBlank(item.curValorDebitado), c_strCenterCell,
                   SignedOrBlank(item.curValorCreditado), c_strCenterCell, AmountText(item.curSaldoTotal));
    // Ends as the balance of the last item printed. With no item in the period it stays 0, which
    // the total shows with a C.
    finalBalance = item.curSaldoTotal;
    // Row moves the counter on, so the number of the page being closed must be read first; page 1
    // and the later pages end with different tags.
    const int page = pages.Page();
    if (pages.Row()) {
      out += page == 1 ? "</table>" : "</td> </tr> </table>";
      BuildExtratoV2PageHeader(out, e, pages.Page(), now);
    }
  }
  BuildExtratoV2Total(out, e, finalBalance);
}

void AppendExtratoDisclaimer(std::string& out, std::int32_t nAgentID, const TNotasTexts& texts) {
  if (nAgentID != c_nDisclaimerAgentID) return;
  fmt::format_to(std::back_inserter(out), "<center> <font size=\"-1\"> <p>{}{}</p></font></center>",
                 texts.strDisclaimer1, texts.strDisclaimer2);
}

}  // namespace

std::string StatementHead(std::string_view extraRules) {
  // In the format string "}}" stands for one brace, which closes the media block opened in
  // c_strHeadRules. The extra rules land before it, inside that block; an empty text adds nothing.
  return fmt::format("{}{}}}</style></head>", c_strHeadRules, extraRules);
}

std::string BuildExtratoCC(const TKrovanExtratoCCReturnRec& extrato, std::int32_t nAgentID, const TNotasTexts& texts,
                           TDateTime now) {
  std::string out = StatementHead({});
  // Version 1 works out its balances, version 2 prints those it is given. Another version yields
  // the head alone, followed by the disclaimer if the agent id calls for it.
  if (extrato.nVersion == 1) {
    BuildExtratoV1(out, extrato, texts, now);
  } else if (extrato.nVersion == 2) {
    BuildExtratoV2(out, extrato, now);
  }
  AppendExtratoDisclaimer(out, nAgentID, texts);
  return out;
}

}  // namespace velmar
