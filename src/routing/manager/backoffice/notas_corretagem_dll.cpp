/*
 * Turns back-office results into HTML documents and passes each one, with its message ID, to a
 * single report sink shared by the process. The object subscribes to the listeners when it is
 * built and unsubscribes when it is destroyed; in between, each result handler builds a document
 * and calls Deliver. Most handlers skip results whose ID is not positive. The sink has to be set
 * before results arrive, because Deliver drops a document when there is none. The create and
 * destroy functions at the end manage the one global instance.
 */
#include "routing/manager/backoffice/notas_corretagem_dll.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <utility>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/asset_identifier.h"
#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/brokerage_notes.h"
#include "platform/date_time.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/backoffice/extrato_cc.h"
#include "routing/manager/backoffice/financial_reports.h"
#include "routing/manager/backoffice/nota_bmf.h"
#include "routing/manager/backoffice/nota_bovespa.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Leaves html and body open, so each user must add the closing tags.
constexpr std::string_view c_strPlainHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" /></head>"
    "<body style=\"text-align:center;\">";

// A static inside the function is built at first use, so the sink can be set during start-up
// whatever the order in which globals are initialised. It starts empty.
TBackOfficeReportSink& ReportSink() {
  static TBackOfficeReportSink sink;
  return sink;
}

// Without a sink the document is dropped silently. The text is a view of a string that the caller
// frees soon after, so a sink that keeps the document must copy it.
void Deliver(std::string_view strHTML, std::int64_t nMessageID) {
  if (const TBackOfficeReportSink& sink = ReportSink()) sink(strHTML, nMessageID);
}

// What a brokerage-note result gave, for its log line.
struct TNotasSummary {
  // Tells whether a document was made, which needs a positive message ID. It is also true for an
  // unknown exchange, where the document holds only a notice.
  bool bBuilt = false;
  std::uint8_t nBolsa = ' ';
  // The count stays -1 unless the result was for this exchange, so the log can tell "not asked"
  // from 0, an empty list.
  std::int64_t nCountBMF = -1;
  std::int64_t nCountBov = -1;
  std::int64_t nLines = 0;
  std::int64_t nMessageID = -1;
};

// A note of the first layout comes with its line list, however short; one of the second layout gets its list with
// its first line, so without lines it has none, and a note without a line list has no pages.
template <class Nota>
bool HasLineList(const Nota& nota) {
  return !nota.bNewVOSKVersion || !nota.lstLines.empty();
}

// Builds the notes one after another into the same document. Lines are added up only for notes
// that are laid out, while the caller counts the whole list: two Vosk notes with 5 and 0 lines are
// logged as 2 notes and 5 lines.
template <class Nota, class Build>
void AppendNotas(std::string& out, const std::vector<Nota>& notas, const TNotasTexts& texts, Build&& build,
                 TNotasSummary& summary) {
  for (const Nota& nota : notas) {
    if (!HasLineList(nota)) continue;
    build(out, nota, texts);
    summary.nLines += static_cast<std::int64_t>(nota.lstLines.size());
  }
}

}  // namespace

// Owns the object although it is a raw pointer: CreateNotasCorretagemDLL sets it and
// DestroyNotasCorretagemDLL frees it. It is null outside that span.
TNotasCorretagemDLL* g_NotasDLL = nullptr;

void SetBackOfficeReportSink(TBackOfficeReportSink sink) { ReportSink() = std::move(sink); }

// Both pointers are kept but not owned, and either may be null. Without listeners the object
// subscribes to nothing, and its methods can still be called directly.
TNotasCorretagemDLL::TNotasCorretagemDLL(IBackOfficeListeners* Listeners, const TRotConfigManager* Settings)
    : m_Listeners(Listeners), m_Settings(Settings), m_Texts(TNotasTexts::FromTranslator()) {
  if (m_Listeners) {
    m_Listeners->AddBackOfficeSubscriber(this);
    m_Listeners->AddBackOfficeBrokerInfoSubscriber(this);
    m_bRegistered = true;
  }
}

// Both subscriptions must go, or the listeners would keep a pointer to a destroyed object. This
// also means that the listeners have to outlive it.
TNotasCorretagemDLL::~TNotasCorretagemDLL() {
  if (!m_bRegistered || !m_Listeners) return;
  m_Listeners->RemoveBackOfficeSubscriber(this);
  m_Listeners->RemoveBackOfficeBrokerInfoSubscriber(this);
}

// There is no test of the message ID here: the message is delivered whatever its ID.
void TNotasCorretagemDLL::BackOfficeMsgResult(TCorretora*, TRoteamentoAccount*,
                                              const KrovanBackOfficeMsgResultRec& MessageResult) {
  Deliver(fmt::format("{}{}</body></html>", c_strPlainHead, HtmlText(MessageResult.strMessage)),
          MessageResult.nMessageID);
}

void TNotasCorretagemDLL::AccountInfoChange(TCorretora*, TRoteamentoBasicAccount*) {}

void TNotasCorretagemDLL::PositionChange(TCorretora*, TRoteamentoBasicAccount*, const TAssetIdentifier*) {}

// The exchange byte selects the head and the note list, and each note's own bNewVOSKVersion
// selects its layout, so one document can mix both layouts. The log line is written in every case,
// also when no document is made.
void TNotasCorretagemDLL::NotaCorretagem(TCorretora*, TRoteamentoAccount*, const KrovanNotasReturnRec& Notas) {
  TNotasSummary summary;
  if (Notas.nMessageID > 0) {
    std::string out;
    summary = {.bBuilt = true, .nBolsa = Notas.nBolsa, .nMessageID = Notas.nMessageID};
    // The note lists are values here, so a result always has both; the exchange byte alone chooses.
    if (Notas.nBolsa == 'B') {
      AppendNotaBovespaHead(out);
      summary.nCountBov = static_cast<std::int64_t>(Notas.lstBovespaNotas.size());
      AppendNotas(
          out, Notas.lstBovespaNotas, m_Texts,
          [](std::string& page, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts) {
            nota.bNewVOSKVersion ? BuildNotaBovespaVosk(page, nota, texts) : BuildNotaBovespa(page, nota, texts);
          },
          summary);
    } else if (Notas.nBolsa == 'F') {
      AppendNotaBMFHead(out);
      summary.nCountBMF = static_cast<std::int64_t>(Notas.lstBMFNotas.size());
      AppendNotas(
          out, Notas.lstBMFNotas, m_Texts,
          [](std::string& page, const KrovanBMFNotaRec& nota, const TNotasTexts& texts) {
            nota.bNewVOSKVersion ? BuildNotaBMFVosk(page, nota, texts) : BuildNotaBMF(page, nota, texts);
          },
          summary);
    } else {
      // This branch opens its own html and body, because the closing tags below are shared by all
      // three branches.
      out += "<html><body style=\"text-align:center;\">";
      out += m_Texts.strDataNotAvailable;
    }
    out += "</body></html>";
    Deliver(out, Notas.nMessageID);
  }
  // When nothing was built the summary still has its defaults, so the log shows an empty date,
  // counts of -1 and message ID -1 instead of the ID received.
  AppendLogApi(
      "TNotasCorretagemForm.NotaCorretagem: Notas={} NotasDate={} Bolsa={} CountBMF={} CountBov={} Lines={} "
      "MessageID={}",
      BoolToLogText(summary.bBuilt),
      summary.bBuilt ? FormatDateTime(m_Texts.strFullDateFormat, Notas.dtDate) : std::string(),
      BolsaToStr(summary.nBolsa), summary.nCountBMF, summary.nCountBov, summary.nLines, summary.nMessageID);
}

// Delivers a page with an empty body: of the list, only the message ID is used.
void TNotasCorretagemDLL::NotasList(TCorretora*, TRoteamentoAccount*, const KrovanNotasListReturnRec& NotasLista) {
  Deliver(fmt::format("{}</body></html>", c_strPlainHead), NotasLista.nMessageID);
}

void TNotasCorretagemDLL::ExtratoCC(TCorretora* Corretora, TRoteamentoAccount*,
                                    const TKrovanExtratoCCReturnRec& Extrato) {
  if (Extrato.nMessageID > 0) {
    // The broker may be missing; the statement is then built with agent ID -1.
    const std::int32_t nAgentID = Corretora ? Corretora->AgentID() : -1;
    Deliver(BuildExtratoCC(Extrato, nAgentID, m_Texts, GetServerDateTime()), Extrato.nMessageID);
  }
  AppendLogApi("TNotasCorretagemForm.ExtratoCC: Extrato=True NotasDate={} MesasgeID={}",
               FormatDateTime("mm/yyyy", Extrato.dtDateStart), Extrato.nMessageID);
}

// An ID of zero or below builds nothing. The next two handlers keep the same rule, and none of the
// three writes a log line.
void TNotasCorretagemDLL::FinancialBalance(TCorretora*, TRoteamentoAccount*, const KrovanBalanceReturnRec& Balance) {
  if (Balance.nMessageID > 0) Deliver(BuildFinancialBalance(Balance), Balance.nMessageID);
}

void TNotasCorretagemDLL::PrevisaoProventos(TCorretora*, TRoteamentoAccount*,
                                            const KrovanProventosReturnRec& Provento) {
  if (Provento.nMessageID > 0) Deliver(BuildPrevisaoProventos(Provento), Provento.nMessageID);
}

void TNotasCorretagemDLL::RelatorioCorretagem(TCorretora*, const KrovanCorretagemReturnRec& Corretagem) {
  if (Corretagem.nMessageID > 0) Deliver(BuildRelatorioCorretagem(Corretagem), Corretagem.nMessageID);
}

void TNotasCorretagemDLL::BrokerInfo(TCorretora*, const TKrovanBrokerInfoReturnRec&) {}

// Called with the account and request at hand, and it delivers whatever the message ID is. Without
// a configuration the settings keep their defaults.
void TNotasCorretagemDLL::CustodiaBovBmfVosk(const TKrovanBrokerInfoReturnRec& BrokerInfo, TRoteamentoAccount& Account,
                                             const TCustodyRequest& Request) {
  TCustodySettings settings;
  if (const TRotConfigManager* config = m_Settings) {
    settings = {.ptPosition = config->Results().PositionType(),
                .bShowOnlyPositonAsset = config->Results().ShowOnlyPositonAsset()};
  }
  // An account can lack a position, which counts as having no assets.
  const TRoteamentoAccountPosition* position = Account.Position();
  const bool bHasAssets = position && position->AssetCount() > 0;
  // Read once, so that the document and the log line carry the same moment.
  const TDateTime now = GetServerDateTime();
  Deliver(BuildCustodiaBovBmfVosk(BrokerInfo, Account.NomeTitular(), Request, settings, bHasAssets,
                                  CustodyRowsOf(Account, Request, settings), now),
          BrokerInfo.nMessageID);
  AppendLogApi(
      "TNotasCorretagemDLL.CustodiaBovBmfVosk: Exchange={} MarketType={} ExtractType={} RequestDate={} "
      "MessageID={}",
      Request.nExchange, Request.nMarketType, Request.nExibitionType, DateToStr(now), BrokerInfo.nMessageID);
}

// A second call while the object exists does nothing, and its arguments are ignored.
void CreateNotasCorretagemDLL(IBackOfficeListeners& Listeners, const TRotConfigManager* Settings) {
  if (g_NotasDLL) return;
  // The pointer is assigned only after the constructor has finished. If that throws, the error is
  // logged, the pointer is null and a later call can try again.
  Guarded([&] { g_NotasDLL = std::make_unique<TNotasCorretagemDLL>(&Listeners, Settings).release(); },
          [](const std::string& error) {
            g_NotasDLL = nullptr;
            TExceptionObject::SilentException(nullptr, "CreateNotasCorretagemDLL : Create : Error=" + error);
          });
}

void DestroyNotasCorretagemDLL() {
  // The global is cleared before the destructor runs, so code reached while unsubscribing already
  // sees null. A call without an object does nothing.
  const std::unique_ptr<TNotasCorretagemDLL> notas(std::exchange(g_NotasDLL, nullptr));
}

}  // namespace velmar
