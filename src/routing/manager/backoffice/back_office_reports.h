// The layouts of the back-office reports: each builder turns one result record into HTML. Pure functions, used by the
// report renderer on the connector thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "routing/manager/backoffice/report_html.h"

namespace velmar {

struct KrovanBalanceReturnRec;
struct KrovanBMFNotaRec;
struct KrovanBovespaNotaRec;
struct KrovanCorretagemReturnRec;
struct KrovanProventosReturnRec;
struct TKrovanExtratoCCReturnRec;

// Equities notes: the head once per document, then the pages of each note.
void AppendNotaBovespaHead(std::string& out);
void BuildNotaBovespa(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts);
void BuildNotaBovespaVosk(std::string& out, const KrovanBovespaNotaRec& nota, const TNotasTexts& texts);
// The number of pages of a note of so many lines.
std::int64_t NotaBovespaPageCount(std::int64_t nLines);

// Derivatives notes, likewise. A note without lines has no page.
void AppendNotaBMFHead(std::string& out);
void BuildNotaBMF(std::string& out, const KrovanBMFNotaRec& nota, const TNotasTexts& texts);
void BuildNotaBMFVosk(std::string& out, const KrovanBMFNotaRec& nota, const TNotasTexts& texts);

// The head of the statement and of the custody report, with rules of the latter's own; the document stays open.
std::string StatementHead(std::string_view extraRules);

// The whole statement document. The disclaimer is for the broker of agent id 39 only; `now` is the server's time.
std::string BuildExtratoCC(const TKrovanExtratoCCReturnRec& extrato, std::int32_t nAgentID, const TNotasTexts& texts,
                           TDateTime now);

std::string BuildFinancialBalance(const KrovanBalanceReturnRec& balance);
std::string BuildPrevisaoProventos(const KrovanProventosReturnRec& proventos);
std::string BuildRelatorioCorretagem(const KrovanCorretagemReturnRec& corretagem);
// A client's document number with the separators of its kind; a text with other than digits stays as it is.
std::string FormatCPFCNPJ(const std::string& strCPF);

}  // namespace velmar
