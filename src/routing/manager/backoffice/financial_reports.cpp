// The single-page back-office reports: an account's financial balance, its earnings forecast, and the brokerage paid
// per account. Sums are taken in exact ten-thousandths.
#include "routing/manager/backoffice/financial_reports.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "platform/numbers.h"
#include "routing/manager/backoffice/report_html.h"

namespace velmar {
namespace {

// Each builder fills one string from front to back and returns it, holding no state between calls.
// The balance report has its own style sheet and a fixed set of five amount rows. The earnings and
// brokerage reports share a frame: AppendListHead opens the table, the builder adds one row per
// record or a row of dashes, and c_strListTail closes the document. Amounts that are added up go
// through Currency first and return to double only to be written as text.
constexpr std::string_view c_strDocType =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">";

// This text goes into the page as an argument of fmt::format, not as a format string, so its
// braces are single. ListStyle is itself a format string and has to double them.
constexpr std::string_view c_strBalanceStyle =
    "<style type=\"text/css\">@media all {"
    "body{background-color:#FFFFFF;font-family:Arial, Verdana;font-size:11px;width:855px;min-height:955px;}"
    "h1{text-align:center;font-size:20px;font-weight:bold;line-height:100px;}h2{font-size:14px;}"
    "h4,h5{font-size:11px;font-weight:normal;}p{float:left;line-height:17px;}"
    ".center{text-align:center !important;}.right{text-align:right !important;}.left{text-align:left !important;}"
    ".borderRight{border-right:1px solid #000000;}.borderBottom{border-bottom:1px solid #000000;}"
    ".borderNone{border:none !important;}.gray{background-color:#EBEBEB;}.paddingLeft2{margin-left:2%;}"
    ".paddingLeft30{padding-left:30%;}"
    ".pageHeaderBalance{width:100%;}.pageLogoBalance{width:20%;}.pageLogoBalance img{width:220px;}"
    ".pageTitleBalance{width:50%;text-align:right;}.pageData{width:25%;}"
    ".headerBalance{width:85%;}.headerBalance td{border:1px solid #000000;}.headerBalance .principal{width:25%;}"
    ".headerBalance .secundarias{width:50%;padding-left:15px;padding-right:15px;}"
    ".darkGray{background-color:#C0C0C0;}"
    ".headerBalance2{width:85%;}.headerBalance2 td{border:none;}.headerBalance2 .principal{width:15%;}"
    ".headerBalance2 .secundarias{width:25%;}"
    ".tableData{width:723px;border:1px solid #000000;}"
    ".wrapbalance{width:855px;margin-top:20px;margin-bottom:20px;}.wrapbalance td{padding:15px;}"
    "}</style>";

// The braces of the CSS are doubled because fmt would read a single one as a placeholder. The
// rules in extra come in through the last placeholder, so they are written with single braces.
// They stand at the end of the sheet, where they win over earlier rules of equal weight.
std::string ListStyle(std::string_view extra) {
  return fmt::format(
      "<style type=\"text/css\">body{{background-color:#FFFFFF;font-family:Arial, Verdana;font-size:11px;}}"
      ".gray{{background-color:#EBEBEB;}}p{{font-size:12px;}}h2{{font-size:22px;}}"
      "#proceeds-expected-consultation-date{{float:right;}}.header{{margin-top:45px;}}"
      "th{{background-color:#DADADA;font-weight:bold;font-size:12px;}}"
      "th,td{{padding:7px;text-align:center;border:1px solid #A9A9A9;}}"
      ".proceeds-expected-sheet{{width:95%;max-width:855px;margin:0 auto;background-color:#FFFFFF;"
      "padding:25px 25px 55px 25px;}}table{{width:100%;}}{}</style>",
      extra);
}

// The double exists only for the formatting; sums must be finished in Currency before this call.
std::string Money(Currency value) { return MoneyText(value.ToDouble()); }

// The label goes in as it stands, so a caller must pass text that is already valid HTML. The rows
// of BuildFinancialBalance use fixed labels.
void AppendBalanceRow(std::string& out, std::string_view label, Currency value, Currency projection) {
  fmt::format_to(std::back_inserter(out),
                 "<tr><td class=\"principal\">{}</td><td class=\"secundarias right\">{}&nbsp&nbsp&nbsp</td>"
                 "<td class=\"secundarias right\">{}&nbsp&nbsp&nbsp</td></tr>",
                 label, Money(value), Money(projection));
}

// The frame of the earnings and brokerage-volume reports, up to the rows.
void AppendListHead(std::string& out, std::string_view extraStyle, const std::string& strLogo, std::string_view title,
                    std::initializer_list<std::string_view> headings) {
  // An empty extraStyle leaves the shared rules unchanged, as in the earnings report.
  fmt::format_to(std::back_inserter(out), "{}<html><head>{}</head>", c_strDocType, ListStyle(extraStyle));
  fmt::format_to(std::back_inserter(out),
                 "<body><div id=\"proceeds-expected-report\" class=\"proceeds-expected-sheet\">"
                 "<div id=\"proceeds-expected-header\"><img src=\"{}\" />"
                 "<div id=\"proceeds-expected-consultation-date\"><h2>{}</h2></div></div></div><hr>",
                 HtmlText(strLogo), title);
  // The table and its body stay open from here on. The caller must add its rows next and then
  // c_strListTail.
  out += "<div class=\"header\"><table><thead><tr>";
  // The number of headings fixes the number of columns. The data rows and the count given to
  // AppendDashRow must agree with it: seven for earnings, four for brokerage.
  for (const std::string_view heading : headings) fmt::format_to(std::back_inserter(out), "<th>{}</th>", heading);
  out += "</tr></thead><tbody id=\"proceeds-expected-data\">";
}

// Stands in for the data rows when a list is empty, so the table still has a line under its
// headings. It closes its own row.
void AppendDashRow(std::string& out, int cells) {
  out += "<tr>";
  for (int i = 0; i < cells; ++i) out += "<td>-</td>";
  out += "</tr>";
}

// The closing row tag at the front ends the total row of the brokerage report, which is written
// without one.
constexpr std::string_view c_strListTail = "</tr></tbody></table></div></div></body></html>";

}  // namespace

// Works by position alone and checks no check digits. The two forms have room for 11 and 14
// digits: 11122233344 becomes 111.222.333-44, and 11222333444455 becomes 11.222.333/4444-55.
std::string FormatCPFCNPJ(const std::string& strCPF) {
  // A number that already has its separators leaves here unchanged, so formatting a text twice
  // does no harm.
  if (!IsAllDigits(strCPF)) return strCPF;
  // substr throws when its start lies past the end of the text. The test turns that into an empty
  // piece, so a short number still gives a result: 12345 becomes 123.45.-
  const auto part = [&](std::size_t from, std::size_t count) {
    return from < strCPF.size() ? strCPF.substr(from, count) : std::string();
  };
  // Length alone picks the form: 14 digits or more take the one with the slash, and shorter
  // numbers take the one below.
  if (strCPF.size() > 13) {
    return fmt::format("{}.{}.{}/{}-{}", part(0, 2), part(2, 3), part(5, 3), part(8, 4), part(12, 2));
  }
  return fmt::format("{}.{}.{}-{}", part(0, 3), part(3, 3), part(6, 3), part(9, 2));
}

// The first amount column shows the figures of the record, the second the balance they lead to.
std::string BuildFinancialBalance(const KrovanBalanceReturnRec& b) {
  std::string out = fmt::format(
      "{}<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
      "{}</head><body>",
      c_strDocType, c_strBalanceStyle);
  // Each projection adds one day's movement to the balance before it, so the order of these four
  // lines matters. With 1000 available and movements of -200, 50 and 0, the projections are 1000,
  // 800, 850 and 850.
  const Currency p0 = Currency::FromFloat(b.curAvailable);
  const Currency p1 = p0 + Currency::FromFloat(b.curProj_D1);
  const Currency p2 = p1 + Currency::FromFloat(b.curProj_D2);
  const Currency p3 = p2 + Currency::FromFloat(b.curProj_D3);
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"wrapbalance\"><tr><td><table class=\"pageHeaderBalance\"><tr>"
                 "<td class=\"pageLogoBalance\"><img src=\"{}\" /></td><td class=\"pageTitleBalance\">"
                 "<b>SALDO FINANCEIRO</b></td></tr></table><hr width=\"700px\" />",
                 HtmlText(b.strCorretoraLogoURL));
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"headerBalance2\"><tr><td class=\"principal\"><b>{}</b></td></tr><tr><td></td></tr>"
                 "<tr><td class=\"principal\">{} {}</td><td class=\"secundarias\">C.N.P.J. / C.P.F. : {}</td></tr>"
                 "<tr><td class=\"principal\"> Telefone : {}</td><td class=\"secundarias\">Código do cliente : {}</td>"
                 "</tr></table><hr style=\"border:3px solid #000000;\" />",
                 HtmlText(b.strNomeCliente), HtmlText(b.strEndereco), HtmlText(b.strEnderecoComp),
                 HtmlText(FormatCPFCNPJ(b.strCPF)), HtmlText(b.strTelefone), HtmlText(b.strCodCliente));
  out +=
      "<p><b>Saldo</b></p><table class=\"headerBalance\"><tr style=\"background-color:#DADADA;\"><td></td>"
      "<td>Valor (R$)</td><td>Projeções (R$)</td></tr>";
  // Nothing is projected yet for today's balance, so both columns show the same amount. The next
  // three rows pair a day's own movement with the running balance.
  AppendBalanceRow(out, "Saldo Financeiro Disponível", p0, p0);
  AppendBalanceRow(out, "Saldo Financeiro Projeção 1 Dia", Currency::FromFloat(b.curProj_D1), p1);
  AppendBalanceRow(out, "Saldo Financeiro Projeção 2 Dias", Currency::FromFloat(b.curProj_D2), p2);
  AppendBalanceRow(out, "Saldo Financeiro Projeção 3 Dias", Currency::FromFloat(b.curProj_D3), p3);
  // The total is taken from the record and not worked out from p3, so the two may differ.
  const Currency total = Currency::FromFloat(b.curTotal);
  AppendBalanceRow(out, "Saldo Financeiro Total", total, total);
  out += "</table></td></tr></table></body></html>";
  return out;
}

// The amounts of each line are printed as they come; this report adds nothing up and has no total
// row.
std::string BuildPrevisaoProventos(const KrovanProventosReturnRec& p) {
  std::string out;
  AppendListHead(out, {}, p.strBrokerURL, "Previsão de Proventos",
                 {"Ativo", "Quantidade", "Valor provisionado", "Valor IR", "Valor líquido previsto",
                  "Data da liquidação", "Descrição do provento"});
  // With an empty list the loop below does not run, and the dashes are the only row.
  if (p.lstProventos.empty()) AppendDashRow(out, 7);
  std::int64_t position = 0;
  for (const KrovanProventosLineRecord& item : p.lstProventos) {
    // ShadedRow supplies the opening tag of the row, which is why the format starts with a
    // placeholder and yet ends by closing the row. The position counts from 0 and picks the
    // shading.
    fmt::format_to(std::back_inserter(out),
                   "{}<td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
                   ShadedRow(position++), HtmlText(item.strTicker), QuantityText(item.nQtd),
                   AmountText(item.curValueProv), AmountText(item.curValueIR), AmountText(item.curValueLiqPrev),
                   DateText(item.dtDataLiq), HtmlText(item.strDescription));
  }
  out += c_strListTail;
  return out;
}

// The total row is written even when the list is empty, below the row of dashes.
std::string BuildRelatorioCorretagem(const KrovanCorretagemReturnRec& c) {
  std::string out;
  AppendListHead(out, ".lastRow{background-color:#DADADA;font-weight:bold;}", c.strBrokerURL, "Volume de Corretagem",
                 {"Conta", "Titular", "Valor Operações (R$)", "Valor Corretagem (R$)"});
  if (c.lstCorretagem.empty()) AppendDashRow(out, 4);
  // Two separate sums, kept in Currency so that many small amounts add up without the drift of
  // binary fractions.
  Currency sumOp;
  Currency sumBrokerage;
  std::int64_t position = 0;
  for (const KrovanCorretagemLineRecord& item : c.lstCorretagem) {
    fmt::format_to(std::back_inserter(out), "{}<td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
                   ShadedRow(position++), HtmlText(item.strAccount), HtmlText(item.strName),
                   AmountText(item.curValueOp), AmountText(item.curValueBrokerage));
    // Each amount is converted before it is added. Adding the doubles first and converting the
    // result could carry their rounding errors into the total.
    sumOp += Currency::FromFloat(item.curValueOp);
    sumBrokerage += Currency::FromFloat(item.curValueBrokerage);
  }
  // The label spans the account and holder columns, so the two sums fall under their own headings.
  // The row is left open for c_strListTail to close.
  fmt::format_to(std::back_inserter(out), "<tr class=\"lastRow\"><td colspan=\"2\">Total</td><td>{}</td><td>{}</td>",
                 AmountText(sumOp.ToDouble()), AmountText(sumBrokerage.ToDouble()));
  out += c_strListTail;
  return out;
}

}  // namespace velmar
