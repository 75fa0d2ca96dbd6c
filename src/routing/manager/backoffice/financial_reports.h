// The layouts of the single-page back-office reports: an account's financial balance, its earnings forecast, and the
// brokerage paid per account. Each turns one result record into HTML. Pure functions, used by the report renderer on
// the connector thread.
#pragma once

#include <string>

namespace velmar {

struct KrovanBalanceReturnRec;
struct KrovanCorretagemReturnRec;
struct KrovanProventosReturnRec;

std::string BuildFinancialBalance(const KrovanBalanceReturnRec& balance);
std::string BuildPrevisaoProventos(const KrovanProventosReturnRec& proventos);
std::string BuildRelatorioCorretagem(const KrovanCorretagemReturnRec& corretagem);
// A client's document number with the separators of its kind; a text with other than digits stays as it is.
std::string FormatCPFCNPJ(const std::string& strCPF);

}  // namespace velmar
