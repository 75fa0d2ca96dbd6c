// The equities brokerage note: 74 line slots a page, and room for the closing block on the last page.
#include "routing/manager/backoffice/nota_bovespa.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>

#include "model/routing/brokerage_notes.h"

namespace velmar {
namespace {

// Slots are counted over the whole note: page k, from 0, starts at slot k * 74.
// NotaBovespaPageCount and BuildPages both rest on this number, so a change here moves the page
// breaks and the page count together.
constexpr std::int64_t c_nSlotsPerPage = 74;
// The last page ends its table after 38 slots, which leaves the height of 36 slots for the footer.
// It must not exceed c_nSlotsPerPage, or the last page would be longer than a full one.
constexpr std::int64_t c_nSlotsOfLastPage = 38;

// Appended as it stands and not used as a format string, since fmt would read the CSS braces as
// replacement fields. It leaves html and body open: the caller closes them after the last note.
// The class names here must match those written by the functions below, or the cells lose their
// borders and alignment.
constexpr std::string_view c_strHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
    "<style type=\"text/css\">@media all {"
    "body{background-color:#FFFFFF;font-family:Arial, Verdana;font-size:11px;min-width:855px;}"
    "h1{text-align:center;font-size:20px;font-weight:bold;line-height:30px;}"
    "h2{font-size:14px;font-weight:normal;}"
    "h4{font-size:10px;font-weight:normal;margin-left:1%;}"
    "p{float:left;line-height:17px;}"
    ".center{text-align:center !important;}.right{text-align:right !important;}.left{text-align:left !important;}"
    ".borderRight{border-right:1px solid #000000;}.borderBottom{border-bottom:1px solid #000000;}"
    ".gray{background-color:#EBEBEB;}"
    ".headerInfo{float:right;width:24.5%;border:1px solid #000000;}"
    ".headerInfo .nrNota{width:35%;}.headerInfo .folha{width:25%;}.headerInfo .dataPregao{width:38%;}"
    ".corretoraInfo{width:100%;min-height:100px;border:1px solid #000000;}"
    ".corretoraInfo .logo{width:25%;text-align:center;}"
    ".clienteDados{float:left;width:75%;border:1px solid #000000;}"
    ".CPFCliente,.codCliAssessor{float:right;width:24.5%;border:1px solid #000000;}"
    ".codCliAssessor .codigoCliente{width:59%;}.codCliAssessor .assessorCliente{width:40%;}"
    ".extAgenteCompensacao,.extCliente,.extValor,.extCustCI,.extContaDados,.extAcionista,.extAdministrador,"
    ".extComplementoNomePvinc{float:left;border:1px solid #000000;}"
    ".extCustodiante,.extCI,.extBanco,.extAgencia,.extConta,.extComplementoNome,.extPvinc{float:left;}"
    ".tabela table{border-collapse:collapse;width:100%;font-size:11px;}"
    ".tabela th{text-align:center;}.tabela td{text-align:left;}"
    ".tabela td.prazo,.tabela td.cv,.tabela td.dc{text-align:center;}"
    ".tabela td.quantidade,.tabela td.precoAjuste,.tabela td.valorOperacaoAjuste{text-align:right;}"
    ".tabela tr.subHeader td{border-top:1px solid #000000;border-left:1px solid #000000;height:5px;}"
    ".tabela tr.subFooter td{border-bottom:1px solid #000000;border-left:1px solid #000000;height:5px;}"
    ".tabela td.subTotal{font-weight:bold;}"
    ".footerLeft{float:left;width:49.5%;}.footerRight{float:right;width:49.5%;}"
    ".resumoNegocios,.especificacoesDiversas,.observacoes,.resumoFinanceiro,.bovespaSoma,.depositaria,"
    ".corretagemDespesas,.liquidoPara{width:100%;border:1px solid #000000;}"
    "tr.total td{font-weight:bold;background-color:#EBEBEB;}"
    ".footer{width:100%;border-top:1px solid #000000;}"
    ".wrap{width:855px;margin-bottom:40px;}"
    "}</style></head><body>";

// The Vosk layout's columns, as the filler rows name them.
constexpr std::string_view c_arVoskFillerClasses[] = {"praca",        "cv",  "tipoMercado", "especTitulo1",
                                                      "especTitulo2", "obs", "quantidade",  "precoLiquidacao",
                                                      "compraVenda",  "dc"};
// One class for each of the 12 columns, in column order. AppendStandardLine pairs its cells with
// this list by index, so the two must keep the same length and order. Filler rows use it too,
// which gives them the same cell styles as real lines.
constexpr std::string_view c_arStandardClasses[] = {
    "q",   "negociacao", "cv",          "tipoMercado",         "prazo", "especTitulo1", "especTitulo2",
    "obs", "quantidade", "precoAjuste", "valorOperacaoAjuste", "dc"};

// The content goes in as markup, which is what lets callers pass "&nbsp;". Text from a note
// therefore has to go through HtmlText or HtmlChar before it gets here.
void AppendCell(std::string& out, std::string_view cls, std::string_view content) {
  fmt::format_to(std::back_inserter(out), "<td class=\"{}\">{}</td>", cls, content);
}

// Writes cells without a class, for the columns that a subtotal or spacer row leaves blank. A
// count of 0 writes nothing.
void AppendEmptyCells(std::string& out, int count) {
  for (int i = 0; i < count; ++i) out += "<td></td>";
}

// N is deduced from the array, so one template serves the 10 Vosk columns and the 12 standard
// ones, and a row cannot get a different number of cells than its class list has. The non-breaking
// space keeps an empty cell at text height, so a page keeps its length when it has few lines.
template <std::size_t N>
void AppendFillerRow(std::string& out, const std::string_view (&classes)[N]) {
  out += "<tr>";
  for (const std::string_view cls : classes) AppendCell(out, cls, "&nbsp;");
  out += "</tr>";
}

// Draws the thin row that opens or closes the table body: the CSS gives subHeader a top border and
// subFooter a bottom border, both 5px high. The count has to equal the number of columns, or the
// border stops short of the table's edge.
void AppendBracketRow(std::string& out, std::string_view cls, int count) {
  fmt::format_to(std::back_inserter(out), "<tr class=\"{}\">", cls);
  for (int i = 0; i < count; ++i) out += "<td><span></span></td>";
  out += "</tr>";
}

// Takes the city from the second address line as the text before the first dash: "São Paulo-SP"
// gives "São Paulo", and "São Paulo - SP" keeps the space before the dash. Without a dash the
// result is empty and the ISS label has empty brackets.
std::string IssCity(const std::string& strEnderecoComp) {
  const std::size_t dash = strEnderecoComp.find('-');
  return dash == std::string::npos ? std::string() : strEnderecoComp.substr(0, dash);
}

// Opens the page's outer table, row and cell and leaves them open, because the trades table and
// the footer go inside. BuildPages must therefore follow each header with a close: its own on
// earlier pages, the footer's on the last. The texts serve only for the two yes/no fields.
void BuildNotaBovespaHeader(std::string& out, const KrovanBovespaNotaRec& nota, std::int64_t nPage, bool bLast,
                            const TNotasTexts& texts) {
  // A page other than the last asks the printer for a new sheet after it. The last page carries no
  // such style, so it adds no blank sheet at the end of the document.
  fmt::format_to(std::back_inserter(out), "<table class=\"wrap\"{}><tr><td>",
                 bLast ? "" : " style=\"page-break-after:always;\"");
  out += "<h1>NOTA DE CORRETAGEM</h1>";
  // The sheet number comes in counted from 1, while BuildPages counts its pages from 0.
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"headerInfo\"><table><tr><th class=\"nrNota\">Nr.Nota</th><th class=\"folha\">Folha</th>"
                 "<th class=\"dataPregao\">Data do Pregão</th></tr><tr><td class=\"nrNota\">{}</td>"
                 "<td class=\"folha\">{}</td><td class=\"dataPregao\">{}</td></tr></table></div>",
                 nota.nNotaNumber, nPage, DateText(nota.dtDate));
  fmt::format_to(
      std::back_inserter(out),
      "<div class=\"corretoraInfo\"><table><tr><td class=\"logo\" rowspan=\"6\"><img src=\"{}\" /></td>"
      "<td><b>{}</b></td></tr><tr><td>{} <span class=\"center\">{}</span></td></tr><tr><td>{}</td></tr>"
      "<tr><td>Internet : {} e-mail : {}</td></tr><tr><td>C.N.P.J.: {} Carta Patente: {}</td></tr>"
      "<tr><td>Ouvidoria : Tel. {} e-mail ouvidoria: {}</td></tr></table></div>",
      HtmlText(nota.strCorretoraLogoURL), HtmlText(nota.strCorretoraNome), HtmlText(nota.strCorretoraEndereco),
      HtmlText(nota.strCorretoraEnderecoComp), HtmlText(nota.strCorretoraTelefone), HtmlText(nota.strCorretoraInternet),
      HtmlText(nota.strCorretoraEmail), HtmlText(nota.strCorretoraCNPJ), HtmlText(nota.strCorretoraCartaPatente),
      HtmlText(nota.strCorretoraOuvidoria), HtmlText(nota.strCorretoraEmailOuvidoria));
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"clienteDados\"><h4>Cliente</h4><table><tr><td rowspan=\"3\">{}</td><td><b>{}</b></td>"
                 "<td rowspan=\"3\">{}</td></tr><tr><td>{}</td></tr><tr><td>{}</td></tr></table></div>",
                 HtmlText(nota.strCodCliente), HtmlText(nota.strNomeCliente), HtmlText(nota.strTelefone),
                 HtmlText(nota.strEndereco), HtmlText(nota.strEnderecoComp));
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"CPFCliente\"><h4>C.P.F./C.N.P.J./C.V.M./C.O.B.</h4><p>{}</p></div>"
                 "<div class=\"codCliAssessor\"><div class=\"codigoCliente\"><h4>Código cliente</h4><p>{}</p></div>"
                 "<div class=\"assessorCliente\"><h4>Assessor</h4><p>{}</p></div></div>",
                 HtmlText(nota.strCPF), HtmlText(nota.strCodCliente), HtmlText(nota.strAssessor));
  // These boxes belong to the form but take nothing from the note: the agent and client stay
  // blank, and the value is a constant zero with the side that ValueSideText gives for zero.
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"extAgenteCompensacao\"><h4>Agente de Compensação</h4><p>&nbsp;</p></div>"
                 "<div class=\"extCliente\"><h4>Cliente</h4><p>&nbsp;</p></div>"
                 "<div class=\"extValor\"><h4>Valor</h4><p>{} | {}</p></div>",
                 AmountText(0), ValueSideText(0));
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"extCustCI\"><div class=\"extCustodiante\"><h4>Custodiante</h4><p>&nbsp;</p></div>"
                 "<div class=\"extCI\"><h4>C.I.</h4><p>{}</p></div></div>",
                 BoolToSN(texts, nota.bContaInvestimento));
  // Of these boxes only the last, P. Vinc, is filled from the note. The bank, branch, account and
  // other boxes print a space so that the form keeps its shape.
  fmt::format_to(std::back_inserter(out),
                 "<div class=\"extContaDados\"><div class=\"extBanco\"><h4>Banco</h4><p>&nbsp;</p></div>"
                 "<div class=\"extAgencia\"><h4>Agência</h4><p>&nbsp;</p></div>"
                 "<div class=\"extConta\"><h4>Conta</h4><p>&nbsp;</p></div></div>"
                 "<div class=\"extAcionista\"><h4>Acionista</h4><p>&nbsp;</p></div>"
                 "<div class=\"extAdministrador\"><h4>Administrador</h4><p>&nbsp;</p></div>"
                 "<div class=\"extComplementoNomePvinc\"><div class=\"extComplementoNome\"><h4>Complemento nome</h4>"
                 "<p>&nbsp;</p></div><div class=\"extPvinc\"><h4>P. Vinc</h4><p>{}</p></div></div>",
                 BoolToSN(texts, nota.bPessoaVinculada));
}

// The amounts of the financial summary that differ between the layouts.
struct TBovespaFooterValues {
  // The standard layout fills this from curCBLCValorLiqOperacoes, but Vosk fills it from the
  // note's curLiquido. A Vosk note's curLiquido is thus the operations row and not the closing
  // amount.
  double curValorLiqOperacoes;
  double curTaxaLiq;
  double curTotalCBLC;
  double curTaxaOpcoesFuturo;
  double curEmolumentos;
  // Printed in the highlighted row that ends the Bovespa / Soma block. It is taken from the note
  // as it is: the footer adds up nothing itself, here or in the other totals.
  double curTotalSoma;
  double curTaxaTransfAtivos;
  // The closing amount, printed beside the settlement date. It comes from curLiquido in the
  // standard layout and from curLiquidoParaData in Vosk.
  double curLiquido;
};

// Two cells, with the value passed on with its sign, as this table has no D/C column.
// AppendSideRow is the counterpart for tables that have one.
void AppendSignedRow(std::string& out, std::string_view label, double value) {
  fmt::format_to(std::back_inserter(out), "<tr><td>{}</td><td class=\"right\">{}</td></tr>", label, AmountText(value));
}

// Splits a signed value over two cells: the amount without its sign, then the side. For -12.5 the
// amount cell gets 12.5, and ValueSideText gets -12.5, so the sign must not be dropped before the
// call. The label is written as markup, which lets the total use bold tags, so text from the note
// must be escaped by the caller.
void AppendSideRow(std::string& out, std::string_view label, double value, std::string_view rowClass = {}) {
  fmt::format_to(std::back_inserter(out),
                 "<tr{}><td>{}</td><td class=\"right\">{}</td><td class=\"center\">{}</td></tr>",
                 rowClass.empty() ? "" : fmt::format(" class=\"{}\"", rowClass), label, AmountText(std::fabs(value)),
                 ValueSideText(value));
}

// Writes the closing block in two halves, left and right, then closes the outer table that
// BuildNotaBovespaHeader opened. Rows that both layouts fill alike read the note directly; those
// whose source differs read the values argument. A new row that differs between layouts belongs in
// TBovespaFooterValues, so that this function needs no layout test.
void BuildNotaBovespaFooter(std::string& out, const KrovanBovespaNotaRec& nota, const TBovespaFooterValues& values) {
  out +=
      "<div class=\"footerLeft\"><table class=\"resumoNegocios\"><tr><th colspan=\"2\">Resumo dos Negócios</th></tr>";
  AppendSignedRow(out, "Vendas à Vista", nota.curVendaVista);
  AppendSignedRow(out, "Compras à Vista", nota.curCompraVista);
  AppendSignedRow(out, "Opções - compras", nota.curOpcoesCompras);
  AppendSignedRow(out, "Opções - vendas", nota.curOpcoesVendas);
  AppendSignedRow(out, "Compras à futuro", nota.curComprasFuturo);
  AppendSignedRow(out, "Vendas à futuro", nota.curVendasFuturo);
  AppendSignedRow(out, "Ajuste do dia", nota.curAjusteDia);
  AppendSignedRow(out, "Ajuste da posição", nota.curAjustePosicao);
  AppendSignedRow(out, "Ajuste de day-trade", nota.curAjusteDayTrade);
  AppendSignedRow(out, "Valor das operações", nota.curValorOperacoes);
  out += "</table>";
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"especificacoesDiversas\"><tr><th>Especificações diversas</th></tr>"
                 "<tr><td>&nbsp;</td></tr><tr><td>&nbsp;</td></tr>"
                 "<tr><td>A coluna Q indica liquidação no Agente do Qualificado.</td></tr><tr><td>&nbsp;</td></tr>"
                 "<tr><td>IRRF Day-Trade: Base R$ {} Projeção R$ {}</td></tr><tr><td>&nbsp;</td></tr></table>",
                 AmountText(nota.curIRRFDayTradeBase), AmountText(nota.curIRRFDayTradeProjecao));
  out +=
      "<table class=\"observacoes\"><tr><th colspan=\"2\">(*) - Observações:</th></tr>"
      "<tr><td>H - Home Broker</td><td>2 - Corretora ou pessoa vinculada atuou na contra parte.</td></tr>"
      "<tr><td>X - Box</td><td># - Negócio direto</td></tr>"
      "<tr><td>Y - Desmanche de Box</td><td>8 - Liquidação Institucional.</td></tr>"
      "<tr><td>T - Liquidação pelo Bruto</td><td>D - Day-Trade</td></tr>"
      "<tr><td>@ - Taxa de Transferência de Ativo</td><td>C - Clubes e Fundos de Ações</td></tr>"
      "<tr><td>P - Carteira Própria</td><td>&nbsp;</td></tr></table></div>";

  // The right half starts here. Its tables have three columns, label, amount and side, so their
  // headings and spacer rows span three.
  out +=
      "<div class=\"footerRight\"><table class=\"resumoFinanceiro\"><tr><th>Resumo Financeiro</th><th></th>"
      "<th>D/C</th></tr><tr><td colspan=\"3\"><b>CBLC</b></td></tr>";
  AppendSideRow(out, "Valor líquido das operações", values.curValorLiqOperacoes);
  AppendSideRow(out, "Taxa de liquidação/CCP", values.curTaxaLiq);
  AppendSideRow(out, "Taxa de Registro", nota.curCBLCTaxaRegistro);
  AppendSideRow(out, "Total", values.curTotalCBLC, "total");
  out += "</table><table class=\"bovespaSoma\"><tr><th colspan=\"3\">Bovespa / Soma</th></tr>";
  AppendSideRow(out, "Taxa de opções/futuro", values.curTaxaOpcoesFuturo);
  AppendSideRow(out, "Emolumentos", values.curEmolumentos);
  AppendSideRow(out, "Taxa de opções/futuro", values.curTotalSoma, "total");
  out +=
      "</table><table class=\"depositaria\"><tr><th colspan=\"3\">Depositária</th></tr>"
      "<tr><td colspan=\"3\">&nbsp;</td></tr>";
  AppendSideRow(out, "Taxa de transferência de ativos", values.curTaxaTransfAtivos);
  out +=
      "</table><table class=\"corretagemDespesas\"><tr><th colspan=\"3\">Corretagem / Despesas</th></tr>"
      "<tr><td colspan=\"3\">&nbsp;</td></tr>";
  AppendSideRow(out, "Corretagem", nota.curCorretagem);
  // The label is built from the broker's address, so the city is escaped here: AppendSideRow does
  // not do it.
  AppendSideRow(out, fmt::format("ISS ( {} )", HtmlText(IssCity(nota.strCorretoraEnderecoComp))), nota.curISS);
  out += "<tr><td colspan=\"3\">&nbsp;</td></tr>";
  AppendSideRow(out, "Tx De Cadastro", 0);
  // A base of exactly zero is shown as a dash. Any other base is shown without its sign, since the
  // label has no place for a side.
  const std::string strBase = nota.curValorIRRFBase == 0 ? "-" : AmountText(std::fabs(nota.curValorIRRFBase));
  AppendSideRow(out, fmt::format("I. R. R. F. s/ operações, base {}", strBase), nota.curValorIRRF);
  AppendSideRow(out, "Outras", nota.curOutras);
  AppendSideRow(out, "<b>Total</b>", nota.curTotalCorretagem, "gray");
  fmt::format_to(std::back_inserter(out),
                 "</table><table class=\"liquidoPara\"><tr class=\"gray\"><th>Líquido para {}</th>"
                 "<th class=\"right\">{}</th><th class=\"center\">{}</th></tr></table>",
                 DateText(nota.dtLiquidacao), AmountText(std::fabs(values.curLiquido)),
                 ValueSideText(values.curLiquido));
  fmt::format_to(std::back_inserter(out),
                 "<p>Observação: (1) As operações a futuro não são computadas no líquido da fatura</p>"
                 "<p>&nbsp;</p><p>&nbsp;</p><p>&nbsp;</p>"
                 "<p class=\"center\">_________________________________________<br />{}</p></div>",
                 HtmlText(nota.strCorretoraNome));
  // Ends the cell, row and table opened by the header. Markup added after this point would fall
  // outside the page.
  fmt::format_to(std::back_inserter(out), "<div class=\"footer\">OUVIDORIA {}</div></td></tr></table>",
                 HtmlText(nota.strCorretoraTelefone));
}

// Opens the trades block and its table, which BuildPages closes after the last slot. The 11
// headings cover 12 columns, as the title heading spans two, and the bracket row must use that
// same 12.
void AppendStandardHeading(std::string& out) {
  out +=
      "<div class=\"tabela\"><table><tr><td colspan=\"12\"><h2>Negócios realizados</h2></td></tr>"
      "<tr><th>Q</th><th>Negociação</th><th>C/V</th><th>Tipo mercado</th><th>Prazo</th>"
      "<th colspan=\"2\">Especificação do título</th><th>Obs. (*)</th><th>Quantidade</th><th>Preço / Ajuste</th>"
      "<th>Valor Operação / Ajuste</th><th>D/C</th></tr>";
  AppendBracketRow(out, "subHeader", 12);
}

// The 10-column counterpart of AppendStandardHeading: 9 headings, with the title heading over two
// columns. It leaves the same two elements, div and table, open for BuildPages to close.
void AppendVoskHeading(std::string& out) {
  out +=
      "<div class=\"tabela\"><table><tr><td colspan=\"10\"><h2>Negócios realizados</h2></td></tr>"
      "<tr><th>Praça</th><th>C/V</th><th>Tipo mercado</th><th colspan=\"2\">Especificação do título</th>"
      "<th>Obs. (*)</th><th>Quantidade</th><th>Preço Liquidação(R$)</th><th>Compra/Venda (R$)</th><th>D/C</th></tr>";
  AppendBracketRow(out, "subHeader", 10);
}

// Writes one row for one note line. The slot is the line's index in the whole note, so what
// ShadedRow makes of it carries on from page to page instead of starting again.
void AppendStandardLine(std::string& out, const KrovanBovespaNotaLineRec& line, std::int64_t slot) {
  out += ShadedRow(slot);
  // The order must follow c_arStandardClasses. The whole title goes in the first of its two
  // columns and the second gets a space, to keep the row at 12 cells. The operation value loses
  // its sign here because the last cell gives its side.
  const std::string cells[] = {HtmlChar(line.chQ),
                               HtmlText(line.strNegociacao),
                               HtmlChar(line.chCV),
                               HtmlText(line.strTipoMercado),
                               HtmlText(line.strPrazo),
                               HtmlText(line.strTitulo),
                               "&nbsp;",
                               HtmlText(line.strObs),
                               QuantityText(static_cast<double>(line.nQtd)),
                               AmountText(line.curPreco),
                               AmountText(std::fabs(line.curValorOp)),
                               ValueSideText(line.curValorOp)};
  // The bound is the number of cells, not of classes, so a cell added without a class would read
  // past the end of c_arStandardClasses.
  for (std::size_t i = 0; i < std::size(cells); ++i) AppendCell(out, c_arStandardClasses[i], cells[i]);
  out += "</tr>";
}

// Writes one side of a Vosk line: a row for each transaction, a subtotal row and an empty row.
// Three transactions make five rows, and a detail with no transactions still makes two. An absent
// detail writes nothing.
void AppendVoskDetail(std::string& out, const std::optional<KrovanBovespaLineDetailRec>& detail, std::int64_t slot) {
  if (!detail) return;
  // The opening tag is made once from the slot and reused, so that all rows of the group look
  // alike however many there are.
  const std::string row = ShadedRow(slot);
  for (const TNotasBovespaTransaction& t : detail->lstTransactions) {
    out += row;
    AppendCell(out, "Praça", HtmlText(t.strPraca));
    AppendCell(out, "CV", HtmlText(t.strOperacao));
    AppendCell(out, "TipoMercado", HtmlText(t.strMercado));
    AppendCell(out, "EspecificacaoDoTitulo1", HtmlText(t.strPapel));
    AppendCell(out, "EspecificacaoDoTitulo2", HtmlText(t.strTipo));
    AppendCell(out, "Obs", HtmlText(t.strObs));
    AppendCell(out, "Quantidade", QuantityText(static_cast<double>(t.nQuantidade)));
    AppendCell(out, "PrecoLiquidacao", AmountText(std::fabs(t.curPreco)));
    AppendCell(out, "CompraVenda", AmountText(std::fabs(t.curValor)));
    AppendCell(out, "DC", ValueSideText(t.curValor));
    out += "</tr>";
  }
  // The cells add up to the 10 columns: four empty, the label, one empty, three subtotals and one
  // empty. The subtotals thus stand under quantity, price and value.
  out += row;
  AppendEmptyCells(out, 4);
  out += "<td class=\"subTotal\">Subtotal :</td><td></td>";
  AppendCell(out, "subTotal SubTotalFinanceiro", QuantityText(detail->curSubTotalQuantitativo));
  AppendCell(out, "subTotal SubTotalQuantitativo", AmountText(detail->curSubTotalOperacao));
  AppendCell(out, "subTotal curSubTotalOperacao", AmountText(detail->curSubTotalFinanceiro));
  out += "<td></td></tr>";
  // A spacer row, which separates this group from the next one.
  out += row;
  AppendEmptyCells(out, 10);
  out += "</tr>";
}

// The credit side comes before the debit side. With 3 credit and 2 debit transactions the line
// takes 5 + 4 = 9 table rows, yet it counts as one slot in BuildPages. A line with neither detail
// adds no row.
void AppendVoskLine(std::string& out, const KrovanBovespaNotaLineRec& line, std::int64_t slot) {
  AppendVoskDetail(out, line.ldCredit, slot);
  AppendVoskDetail(out, line.ldDebit, slot);
}

// What BuildPages needs to know of a layout, so that the paging is written once for both.
struct TBovespaLayout {
  // Must leave the div and table open, since BuildPages adds the rows and closes them.
  void (*AppendHeading)(std::string&);
  void (*AppendLine)(std::string&, const KrovanBovespaNotaLineRec&, std::int64_t);
  // The width of the closing bracket row. It must agree with the columns that AppendHeading sets
  // up.
  int nColumns;
  // Chooses only the class list of the filler rows; the other differences lie in the two functions
  // and the footer values.
  bool bVosk;
};

// Lays out a note page by page: header, heading, the page's slots, the closing bracket, then the
// footer on the last page alone. A note with 50 lines gives two pages: slots 0 to 73 hold the
// lines and 24 fillers, and slots 74 to 111 are fillers above the footer.
void BuildPages(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts,
                const TBovespaLayout& layout, const TBovespaFooterValues& values) {
  const auto nLines = static_cast<std::int64_t>(nota.lstLines.size());
  const std::int64_t nPages = NotaBovespaPageCount(nLines);
  for (std::int64_t k = 0; k < nPages; ++k) {
    const bool bLast = k == nPages - 1;
    BuildNotaBovespaHeader(out, nota, k + 1, bLast, texts);
    layout.AppendHeading(out);
    const std::int64_t first = k * c_nSlotsPerPage;
    // The page count ensures that this end reaches nLines on the last page. With 112 lines there
    // are two pages, and the last one covers slots 74 to 111, exactly the remaining 38.
    const std::int64_t end = first + (bLast ? c_nSlotsOfLastPage : c_nSlotsPerPage);
    for (std::int64_t slot = first; slot < end; ++slot) {
      // Slots past the last line become filler rows, which keep the table at its fixed number of
      // slots. The test also guards the index into lstLines.
      if (slot < nLines) {
        layout.AppendLine(out, nota.lstLines[static_cast<std::size_t>(slot)], slot);
      } else if (layout.bVosk) {
        AppendFillerRow(out, c_arVoskFillerClasses);
      } else {
        AppendFillerRow(out, c_arStandardClasses);
      }
    }
    AppendBracketRow(out, "subFooter", layout.nColumns);
    out += "</table></div>";
    // The footer closes the page itself, so only the earlier pages need a close here.
    if (bLast) {
      BuildNotaBovespaFooter(out, nota, values);
    } else {
      out += "</table>";
    }
  }
}

}  // namespace

// Full pages, plus a last page for the footer, plus one more when the remainder exceeds 38 slots.
// So 0 and 38 lines give 1 page, 39 give 2, 74 give 2, 112 give 2 and 113 give 3. The result is at
// least 1, so a note without lines still gets a page with its header and footer.
std::int64_t NotaBovespaPageCount(std::int64_t nLines) {
  return nLines / c_nSlotsPerPage + 1 + (nLines % c_nSlotsPerPage > c_nSlotsOfLastPage ? 1 : 0);
}

void AppendNotaBovespaHead(std::string& out) { out += c_strHead; }

// The fee rows of this layout look mislabelled, but are shown as the broker's system has always shown them.
void BuildNotaBovespa(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts) {
  // The layout is filled by position: heading, line, columns, Vosk flag. The footer values are
  // named, and C++ requires the names in the order in which TBovespaFooterValues declares them.
  BuildPages(out, nota, texts, {AppendStandardHeading, AppendStandardLine, 12, false},
             {.curValorLiqOperacoes = nota.curCBLCValorLiqOperacoes,
              .curTaxaLiq = nota.curCBLCTaxaLiq,
              .curTotalCBLC = nota.curCBLCTotal,
              .curTaxaOpcoesFuturo = nota.curSOMATaxaOpcoesFuturo,
              .curEmolumentos = nota.curSOMATaxaANA,
              .curTotalSoma = nota.curSOMAEmolumentos,
              .curTaxaTransfAtivos = nota.curSOMATotal,
              .curLiquido = nota.curLiquido});
}

// Uses the same paging and footer as BuildNotaBovespa, with other columns and other note fields
// behind the footer rows. Fields such as curLiquido and curSOMAEmolumentos feed different rows in
// the two layouts, so a mapping cannot be copied from one to the other.
void BuildNotaBovespaVosk(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts) {
  BuildPages(out, nota, texts, {AppendVoskHeading, AppendVoskLine, 10, true},
             {.curValorLiqOperacoes = nota.curLiquido,
              .curTaxaLiq = nota.curTaxaLiquidacaoCCP,
              .curTotalCBLC = nota.curTotalA,
              .curTaxaOpcoesFuturo = nota.curTaxaTermoOpcoesFuturo,
              .curEmolumentos = nota.curSOMAEmolumentos,
              .curTotalSoma = nota.curTotalB,
              .curTaxaTransfAtivos = nota.curSOMATaxaTransfAtivos,
              .curLiquido = nota.curLiquidoParaData});
}

}  // namespace velmar
