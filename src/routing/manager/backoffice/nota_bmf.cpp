// The derivatives brokerage note: 42 line slots a page, and the closing grid on every page, with its amounts on the
// last one only.
#include "routing/manager/backoffice/nota_bmf.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "model/routing/brokerage_notes.h"

namespace velmar {
namespace {

// Two layouts of the same note share one paging routine, BuildPages, which receives the layout as
// three functions and the side letters as ready texts. For each page it writes the header, the
// heading of the line table, a fixed number of slots filled with lines or blanks, and the footer
// with the grid of amounts. The header opens the frame of the page and the footer closes it, so
// the two must stay paired. Everything is appended to the caller's string: AppendNotaBMFHead has
// to come first, and the end of the document is left to the caller.
constexpr std::int64_t c_nSlotsPerPage = 42;

// Appended as it is and not passed through fmt as a format string, so the braces of the CSS are
// single. One sheet serves both layouts: the tabelaPrincipal rules are for the standard line
// table, and centralize, PaddingSpace and AlignCenter are used by the Vosk one. The last tag opens
// the body, which stays open for the notes.
constexpr std::string_view c_strHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
    "<style type=\"text/css\">@media all {"
    "body{background-color:#FFFFFF;font-family:Arial, Verdana;font-size:11px;width:855px;}"
    "h1{text-align:center;font-size:20px;font-weight:bold;line-height:100px;}h2{font-size:14px;}"
    "h4,h5{font-size:11px;font-weight:normal;}p{float:left;line-height:17px;}"
    ".center{text-align:center !important;}.right{text-align:right !important;}.left{text-align:left !important;}"
    ".borderRight{border-right:1px solid #000000;}.borderBottom{border-bottom:1px solid #000000;}"
    ".borderNone{border:none !important;}.gray{background-color:#EBEBEB;}.paddingLeft2{margin-left:2%;}"
    ".paddingLeft30{padding-left:30%;}"
    ".pageHeader{width:100%;}.pageLogo{width:25%;}.pageLogo img{width:210px;}.pageTitle{width:50%;text-align:center;}"
    ".pageData{width:25%;}.pageData td{border:1px solid #000000;}"
    ".headerData td{border:1px solid #000000;}.headerData .principal{width:75%;}"
    ".headerData .secundarias{text-align:center;}.darkGray{background-color:#C0C0C0;}"
    ".tabelaPrincipal{margin-top:7px;margin-bottom:7px;}"
    ".tabelaPrincipal table{border-collapse:collapse;width:100%;font-size:11px;}"
    ".tabelaPrincipal th{text-align:left;font-weight:normal;}.tabelaPrincipal td{text-align:right;}"
    "tr.subHeader td{border-top:1px solid #000000;border-left:1px solid #000000;height:5px;}"
    "tr.subFooter td{border-bottom:1px solid #000000;border-left:1px solid #000000;height:5px;}"
    ".centralize{margin:0 auto;}.PaddingSpaceCorner{padding-left:20px;padding-right:20px;}"
    ".PaddingSpace{padding-left:8px;padding-right:8px;}.AlignCenter{text-align:center;}"
    ".dadosDeAnalise{width:100%;border-collapse:collapse;}"
    ".dadosDeAnalise td{border-left:1px solid #000000;border-bottom:1px solid #000000;"
    "border-right:1px solid #000000;}.dadosDeAnalise td.pequena{width:10%;}"
    ".dadosDeAnalise p.campo1{width:84%;border-right:1px solid #000000;}"
    ".dadosDeAnalise p.campo2{width:12%;text-align:center;}"
    ".footer{width:100%;border:1px solid #000000;}.footer .legenda{width:55%;}.footer .legenda img{width:115px;}"
    ".footer .mensagem{font-size:16px;}.footer .assinatura{height:68px;}"
    ".wrap{width:855px;margin-top:40px;margin-bottom:40px;border:1px solid #000000;}"
    "}</style></head><body>";

// One class for each of the nine columns, in the order of the headings. The names match those on
// the cells of AppendVoskDetail, so a column that is added or moved must change in both places.
constexpr std::string_view c_arFillerClasses[] = {
    "CV", "Mercadoria",     "DataVencimento", "Quantidade", "PrecoAjuste", "TipoNegocio", "ValorOperacao",
    "DC", "TaxaOperacional"};

// An empty row that draws the edge of the line table. The class decides which one: subHeader has a
// top border and subFooter a bottom border.
void AppendBracketRow(std::string& out, std::string_view cls) {
  fmt::format_to(std::back_inserter(out), "<tr class=\"{}\">", cls);
  // Nine cells, one under each heading of either layout. The border sits on the cells, so with
  // fewer of them the line would stop short of the table's edge.
  for (int i = 0; i < 9; ++i) out += "<td><span></span></td>";
  out += "</tr>";
}

// Opens the outer table and its single cell and leaves both open; the last tags of
// BuildNotaBMFFooter close them. The page number is expected to count from 1.
void BuildNotaBMFHeader(std::string& out, const KrovanBMFNotaRec& nota, std::int64_t nPage, bool bLast) {
  // Every page but the last asks for a page break after itself when printed. The last one does
  // not, so a note adds no break after its own end.
  fmt::format_to(std::back_inserter(out), "<table class=\"wrap\"{}><tr><td>",
                 bLast ? "" : " style=\"page-break-after:always;\"");
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"pageHeader\"><tr><td class=\"pageLogo\"><img src=\"{}\" /></td>"
                 "<td class=\"pageTitle\"><h1>NOTA DE CORRETAGEM</h1></td><td class=\"pageData\"><table>"
                 "<tr><td>Nr.Nota</td><td>Folha</td><td>Data Pregão</td></tr>"
                 "<tr><td>{}</td><td>{}</td><td>{}</td></tr></table></td></tr></table>",
                 HtmlText(nota.strCorretoraLogoURL), nota.nNotaNumber, nPage, DateText(nota.dtDate));
  // The broker's cell spans three rows: the tax number, the broker's number and a grey spacer. The
  // table stays open for the client's rows that follow.
  fmt::format_to(std::back_inserter(out),
                 "<table class=\"headerData\"><tr><td class=\"principal\" rowspan=\"3\"><h5>Corretora</h5>"
                 "<p><b>{}</b> Fone: {}</p><p>{} {}</p><p>Internet: {} e-mail: {}</p>"
                 "<p>Ouvidoria: Tel. {} e-mail ouvidoria: {}</p></td>"
                 "<td class=\"secundarias\"><h5>C.N.P.J.</h5>{}</td></tr>"
                 "<tr><td class=\"secundarias\"><h5>Número da corretora</h5>{}</td></tr>"
                 "<tr><td class=\"darkGray\"></td></tr>",
                 HtmlText(nota.strCorretoraNome), HtmlText(nota.strCorretoraTelefone),
                 HtmlText(nota.strCorretoraEndereco), HtmlText(nota.strCorretoraEnderecoComp),
                 HtmlText(nota.strCorretoraInternet), HtmlText(nota.strCorretoraEmail),
                 HtmlText(nota.strCorretoraOuvidoria), HtmlText(nota.strCorretoraEmailOuvidoria),
                 HtmlText(nota.strCorretoraCNPJ), HtmlText(nota.strCorretoraNum));
  // These two rows continue the table begun above, with the client's cell spanning both, and then
  // close it.
  fmt::format_to(std::back_inserter(out),
                 "<tr><td class=\"principal\" rowspan=\"2\"><h5>Cliente</h5><p><b>{}</b></p><p>{}</p>"
                 "<p>{}&nbsp;&nbsp;{}</p></td><td class=\"secundarias\"><h5>C.N.P.J. / C.P.F.</h5>{}</td></tr>"
                 "<tr><td class=\"secundarias\"><h5>Código do cliente</h5>{}</td></tr></table>",
                 HtmlText(nota.strNomeCliente), HtmlText(nota.strEndereco), HtmlText(nota.strCEP),
                 HtmlText(nota.strCidade), HtmlText(nota.strCPF), HtmlText(nota.strCodCliente));
}

// Opens a div and a table that BuildPages closes after the slots. Any other heading function must
// leave exactly these two elements open.
void AppendStandardHeading(std::string& out) {
  out +=
      "<div class=\"tabelaPrincipal\"><table><tr><th>C/V</th><th>Mercadoria</th><th>Vencimento</th>"
      "<th>Quantidade</th><th>Preço / ajuste</th><th>Tipo do negócio</th><th>Vlr. de Operação / Ajuste</th>"
      "<th>D/C</th><th>Taxa operacional</th></tr>";
  AppendBracketRow(out, "subHeader");
}

// Opens the same two elements as the standard heading, so the shared closing in BuildPages fits
// both. The spacing is set by a class on each heading instead of by the table's own rules.
void AppendVoskHeading(std::string& out) {
  out +=
      "<div class=\"tabela\"><table class=\"centralize\"><tr><th class=\"PaddingSpaceCorner\">C/V</th>"
      "<th class=\"PaddingSpace\">Mercadoria</th><th class=\"PaddingSpace\">Data Vencimento</th>"
      "<th class=\"PaddingSpace\">Quantidade</th><th class=\"PaddingSpace\">Preço Ajuste</th>"
      "<th class=\"PaddingSpace\">Tipo do Negócio</th><th class=\"PaddingSpace\">Vlr. de Operação / Negócio</th>"
      "<th class=\"PaddingSpace\">D/C</th><th class=\"PaddingSpaceCorner\">Taxa Operacional</th></tr>";
  AppendBracketRow(out, "subHeader");
}

// The operation value is printed without its sign, and the cell after it gets its side from the
// signed value. Amounts of -150 and 150 therefore read the same in one column and are told apart
// in the next. The adjustment price and the operational rate keep their signs.
void AppendStandardLine(std::string& out, const KrovanBMFNotaLineRec& line, std::int64_t slot) {
  // Only the first two cells need an alignment class, because the style sheet aligns the cells of
  // this table to the right.
  fmt::format_to(std::back_inserter(out),
                 "{}<td class=\"center\">{}</td><td class=\"left\">{}</td><td>{}</td><td>{}</td><td>{}</td>"
                 "<td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>",
                 ShadedRow(slot), HtmlChar(line.chCV), HtmlText(line.strMercadoria), DateOrBlank(line.dtVencimento),
                 QuantityText(static_cast<double>(line.nQtd)), AmountText(line.curPrecoAjuste),
                 HtmlText(line.strTipoNegocio), AmountText(std::fabs(line.curValorOperacao)),
                 ValueSideText(line.curValorOperacao), AmountText(line.curTaxaOperacional));
}

// Two cells with the alignment classes of a real line and seven plain ones make up the nine
// columns. The blanks are non-breaking spaces, which give the empty row the height of a line of
// text.
void AppendStandardFiller(std::string& out) {
  out += "<tr><td class=\"center\">&nbsp;</td><td class=\"left\">&nbsp;</td>";
  for (int i = 0; i < 7; ++i) out += "<td>&nbsp;</td>";
  out += "</tr>";
}

// Writes one row for each transaction behind a line. A line without this detail adds nothing,
// which is not an error.
void AppendVoskDetail(std::string& out, const std::optional<TKrovanBMFLineDetailRec>& detail) {
  if (!detail) return;
  // The count starts again for each detail, so the shading begins anew with every block and does
  // not follow the slot on the page.
  std::int64_t n = 0;
  for (const TNotasBMFTransaction& t : detail->lstTransactions) {
    // The signs are treated the other way round from AppendStandardLine: the operation value keeps
    // its sign here, and the operational rate is printed without one.
    fmt::format_to(std::back_inserter(out),
                   "{}<td class=\"AlignCenter CV\">{}</td><td class=\"AlignCenter Mercadoria\">{}</td>"
                   "<td class=\"AlignCenter DataVencimento\">{}</td><td class=\"AlignCenter Quantidade\">{}</td>"
                   "<td class=\"AlignCenter PrecoAjuste\">{}</td><td class=\"AlignCenter TipoNegocio\">{}</td>"
                   "<td class=\"AlignCenter ValorOperacao\">{}</td><td class=\"AlignCenter DC\">{}</td>"
                   "<td class=\"AlignCenter TaxaOperacional\">{}</td></tr>",
                   ShadedRow(n++), HtmlChar(t.chCV), HtmlText(t.strMercadoria), DateOrBlank(t.dtVencimento),
                   QuantityText(static_cast<double>(t.nQtd)), AmountText(t.curPrecoAjuste), HtmlText(t.strTipoNegocio),
                   AmountText(t.curValorOperacao), ValueSideText(t.curValorOperacao),
                   AmountText(std::fabs(t.curTaxaOperacional)));
  }
}

// One slot can give several rows or none, since the credit transactions are written first and the
// debit ones after them. A line with three credits and two debits fills one slot with five rows.
// The slot number is not needed here; the parameter stays because TBMFLayout fixes the signature.
void AppendVoskLine(std::string& out, const KrovanBMFNotaLineRec& line, std::int64_t) {
  AppendVoskDetail(out, line.ldCredit);
  AppendVoskDetail(out, line.ldDebit);
}

// Keeps the column classes on the blank cells, so that rules written for a column reach the filler
// rows too.
void AppendVoskFiller(std::string& out) {
  out += "<tr>";
  for (const std::string_view cls : c_arFillerClasses)
    fmt::format_to(std::back_inserter(out), "<td class=\"{}\">&nbsp;</td>", cls);
  out += "</tr>";
}

// The side letters of the grid's seven amounts whose letter depends on the layout, in the grid's order.
struct TBMFSides {
  // The standard layout fills these fields from the signs of the amounts, the Vosk layout from
  // letters that the record carries. IRRF and the day-trade adjustment have no field here because
  // the footer takes their side from the sign in both layouts.
  std::string strValorNegocios;
  std::string strTaxaBMFEmol;
  std::string strAjustePosicao;
  std::string strTotalDespesas;
  std::string strTotalContaInvestimento;
  std::string strTotalContaNormal;
  std::string strTotalLiquido;
  std::string strTotalLiquidoNota;
};

// One cell of the grid. On a page that is not the last, value and side are blank unless the cell is always shown.
struct TGridCell {
  // Goes into the page unescaped, so a label must be written as HTML, as the ampersand in the BM&F
  // labels is.
  std::string_view strLabel;
  // The finished text of the amount. It is built for every page, and AppendGridRow decides whether
  // it is shown.
  std::string strValue;
  std::optional<std::string> strSide;  // none for an amount without a side letter
  // Set for the other-costs cell alone, which shows an amount on every page.
  bool bAlwaysShown = false;
};

// The grid keeps its labels and shape on every page; only the contents of the cells are blanked.
// nLeadingBlanks puts borderless cells in front of the first amount, as the third row of the
// footer needs.
void AppendGridRow(std::string& out, std::initializer_list<TGridCell> cells, bool bLast, int nLeadingBlanks = 0) {
  out += "<tr>";
  for (int i = 0; i < nLeadingBlanks; ++i) out += "<td class=\"borderNone\"></td>";
  for (const TGridCell& cell : cells) {
    // On the last page every cell is shown. On the others the flag of the cell decides, for its
    // value and its side letter alike.
    const bool bShown = bLast || cell.bAlwaysShown;
    // A cell without a side letter gets the narrow class. What counts is whether strSide is
    // present: a side that is present but empty still gives the wide cell with its second field.
    fmt::format_to(std::back_inserter(out), "<td{}><h5>{}</h5><p class=\"campo1\">{}</p>",
                   cell.strSide ? "" : " class=\"pequena\"", cell.strLabel, bShown ? cell.strValue : "&nbsp;");
    if (cell.strSide) {
      fmt::format_to(std::back_inserter(out), "<p class=\"campo2\">{}</p>", bShown ? *cell.strSide : "&nbsp;");
    }
    out += "</td>";
  }
  out += "</tr>";
}

// For amounts whose sign is told by a side letter next to them; -12.5 and 12.5 give the same text.
std::string Abs(double value) { return AmountText(std::fabs(value)); }

// Writes the grid of amounts, then the legend and signature block, and last closes the frame that
// BuildNotaBMFHeader opened. It must therefore be the final call for a page.
void BuildNotaBMFFooter(std::string& out, const KrovanBMFNotaRec& n, const TBMFSides& sides, bool bLast,
                        const TNotasTexts& texts) {
  out += "<table class=\"dadosDeAnalise\">";
  // An amount given with std::nullopt keeps its own sign, as there is no letter to tell it. The
  // amounts passed through Abs always come with a side.
  AppendGridRow(out,
                {{"Venda disponível", AmountText(n.curVendaDisponivel), std::nullopt},
                 {"Compra disponível", AmountText(n.curCompraDisponivel), std::nullopt},
                 {"Venda opções", AmountText(n.curVendaOpcoes), std::nullopt},
                 {"Compra opções", AmountText(n.curCompraOpcoes), std::nullopt},
                 {"Valor dos negócios", Abs(n.curValorNegocios), sides.strValorNegocios}},
                bLast);
  // The side of IRRF is worked out here from its sign, while the one for the BM&F fees comes from
  // the layout.
  AppendGridRow(out,
                {{"IRRF", Abs(n.curIRRF), ValueSideText(n.curIRRF)},
                 {"IRRF Day Trade ( Projeção )", AmountText(n.curIRRFDayTrade), std::nullopt},
                 {"Taxa operacional", AmountText(n.curTaxaOperacional), std::nullopt},
                 {"Taxa registro BM&amp;F", AmountText(n.curTaxaRegistroBMF), std::nullopt},
                 {"Taxas BM&amp;F ( emol+f.gar)", Abs(n.curTaxaBMFEmol), sides.strTaxaBMFEmol}},
                bLast);
  // On the earlier pages this cell shows curOutros, as the broker's own note always has.
  AppendGridRow(out,
                {{"+ Outros Custos", AmountText(bLast ? n.curOutrosCustos : n.curOutros), std::nullopt, true},
                 {"I.S.S", AmountText(n.curISS), std::nullopt},
                 {"Ajuste de posição", Abs(n.curAjustePosicao), sides.strAjustePosicao},
                 {"Ajuste day trade", Abs(n.curAjusteDayTrade), ValueSideText(n.curAjusteDayTrade)},
                 {"Total das despesas", Abs(n.curTotalDespesas), sides.strTotalDespesas}},
                bLast, 2);
  // The four totals are read from the record and not added up here, so a change to the rows above
  // does not alter them.
  AppendGridRow(out,
                {{"Outros", AmountText(n.curOutros), std::nullopt},
                 {"IRRF Corretagem", AmountText(n.curIRRFCorretagem), std::nullopt},
                 {"Total Conta Investimento", Abs(n.curTotalContaInvestimento), sides.strTotalContaInvestimento},
                 {"Total Conta Normal", Abs(n.curTotalContaNormal), sides.strTotalContaNormal},
                 {"Total líquido (#)", Abs(n.curTotalLiquido), sides.strTotalLiquido},
                 {"Total líquido da nota", Abs(n.curTotalLiquidoNota), sides.strTotalLiquidoNota}},
                bLast);
  out += "</table>";
  // The message cell holds the continuation text on every page but the last, where a blank keeps
  // its place. The last tags end the footer table and then the outer cell, row and table of the
  // page.
  fmt::format_to(
      std::back_inserter(out),
      "<table class=\"footer\"><tr><td class=\"legenda\" rowspan=\"2\"><table>"
      "<tr><td>+</td><td>Custos BM&amp;F, conforme Ofício Circular BM&amp;F 079/2007-DG.</td></tr>"
      "<tr><td>-</td><td>Exercício de opções = EXO</td></tr>"
      "<tr><td>-</td><td>OZ1 = 249,75 grs. / OZ2 = 9,990 grs. / OZ3 = 0,225 grs.</td></tr>"
      "<tr><td>@</td><td>Corretora ou Pessoa Vinculada atuou na Contra Parte</td></tr>"
      "<tr><td>*</td><td>Negócios gerados automaticamente pelo sistema.</td></tr>"
      "<tr><td>**</td><td>Valores pagos conforme previsão do Contrato de Transferência denegócios realizados na BMF "
      "(Repasse / Brokerage), celebrado entreas Corretoras Intermediadoras e a Corretora</td></tr>"
      "<tr><td>***</td><td>Taxa referente à liquidação das operações intermediadas por Terceirose as operações feitas "
      "integralmente pela Corretora</td></tr></table></td>"
      "<td class=\"mensagem right\">{}</td></tr><tr><td class=\"assinatura\">"
      "___________________________________________<br />{}</td></tr>"
      "<tr><td colspan=\"2\">ATUALIZE SEMPRE SEU CADASTRO</td></tr></table></td></tr></table>",
      bLast ? std::string("&nbsp;") : texts.strContinue, HtmlText(n.strCorretoraNome));
}

// What differs between the layouts inside the line table. BuildPages calls all three functions
// without testing them, so each must be set. AppendHeading leaves a div and a table open,
// AppendLine writes the rows of one line, and AppendFiller writes one blank row.
struct TBMFLayout {
  void (*AppendHeading)(std::string&);
  void (*AppendLine)(std::string&, const KrovanBMFNotaLineRec&, std::int64_t);
  void (*AppendFiller)(std::string&);
};

// The side letters are worked out once by the caller and reused on every page of the note.
void BuildPages(std::string& out, const KrovanBMFNotaRec& nota, const TNotasTexts& texts, const TBMFLayout& layout,
                const TBMFSides& sides) {
  const auto nLines = static_cast<std::int64_t>(nota.lstLines.size());
  // Rounds the division up: 42 lines give one page, 43 give two, and 84 still give two. A note
  // without lines gives zero pages, and nothing is appended.
  const std::int64_t nPages = nLines / c_nSlotsPerPage + (nLines % c_nSlotsPerPage != 0 ? 1 : 0);
  for (std::int64_t k = 0; k < nPages; ++k) {
    // Decided before the header is written, because the page break, the amounts of the grid and
    // the continuation text all depend on it.
    const bool bLast = k == nPages - 1;
    BuildNotaBMFHeader(out, nota, k + 1, bLast);
    layout.AppendHeading(out);
    // Slots are numbered through the whole note, not per page. With 50 lines the second page runs
    // from slot 42 to 83: slots 42 to 49 hold lines, and the other 34 are filled with blanks, so
    // each page has the same number of slots.
    for (std::int64_t slot = k * c_nSlotsPerPage; slot < (k + 1) * c_nSlotsPerPage; ++slot) {
      if (slot < nLines) {
        // The index is below nLines here, so the access stays within the list. The slot is passed
        // on for the shading, which thus runs on from one page to the next.
        layout.AppendLine(out, nota.lstLines[static_cast<std::size_t>(slot)], slot);
      } else {
        layout.AppendFiller(out);
      }
    }
    // The lower edge has to be written while the table is still open. The closing tags after it
    // end the table and the div that the heading function opened.
    AppendBracketRow(out, "subFooter");
    out += "</table></div>";
    BuildNotaBMFFooter(out, nota, sides, bLast, texts);
  }
}

}  // namespace

// Meant to be called once for a document, before the first note, as it writes the document type
// and opens the body. Several notes can then be appended one after the other.
void AppendNotaBMFHead(std::string& out) { out += c_strHead; }

// The standard layout: each side letter is derived from the sign of the amount it stands next to.
void BuildNotaBMF(std::string& out, const KrovanBMFNotaRec& n, const TNotasTexts& texts) {
  // The functions are given in the order in which TBMFLayout declares them. The named fields must
  // also follow their declared order, or the code does not compile.
  BuildPages(out, n, texts, {AppendStandardHeading, AppendStandardLine, AppendStandardFiller},
             {.strValorNegocios = ValueSideText(n.curValorNegocios),
              .strTaxaBMFEmol = ValueSideText(n.curTaxaBMFEmol),
              .strAjustePosicao = ValueSideText(n.curAjustePosicao),
              .strTotalDespesas = ValueSideText(n.curTotalDespesas),
              .strTotalContaInvestimento = ValueSideText(n.curTotalContaInvestimento),
              .strTotalContaNormal = ValueSideText(n.curTotalContaNormal),
              .strTotalLiquido = ValueSideText(n.curTotalLiquido),
              .strTotalLiquidoNota = ValueSideText(n.curTotalLiquidoNota)});
}

// The Vosk layout: lines are spread into their transactions, and the side letters come from the
// record itself. The footer still prints these amounts without a sign, so the letter in the record
// alone tells the reader which side an amount is on.
void BuildNotaBMFVosk(std::string& out, const KrovanBMFNotaRec& n, const TNotasTexts& texts) {
  BuildPages(out, n, texts, {AppendVoskHeading, AppendVoskLine, AppendVoskFiller},
             {.strValorNegocios = HtmlChar(n.chValorTotalNegociosSinal),
              .strTaxaBMFEmol = HtmlChar(n.chTaxaBMFEmolumentosSinal),
              .strAjustePosicao = HtmlChar(n.chAjustePosicaoSinal),
              .strTotalDespesas = HtmlChar(n.chTotalDespesasSinal),
              .strTotalContaInvestimento = HtmlChar(n.chTotalContaInvestimentoSinal),
              .strTotalContaNormal = HtmlChar(n.chTotalContaNormalSinal),
              .strTotalLiquido = HtmlChar(n.chTotalLiquidoSinal),
              .strTotalLiquidoNota = HtmlChar(n.chTotalLiquidoNotaSinal)});
}

}  // namespace velmar
