/*
 * Turns agent records into text, for reading and for naming a series.
 */
#include "model/market/agent_records.h"

#include <fmt/format.h>

#include "model/market/record_dump.h"

namespace velmar {

std::string ByteListToStr(TByteSpan values) { return fmt::format("{}", fmt::join(values, ",")); }

// Builds the text field by field in the order of the calls, with ": " between label and value and
// a line break between fields. The labels are part of the output. nActBuyQtd and nActSellQtd are
// not written, and a field added to the record appears here once it gets its own call.
std::string AgentAssetRecToStr(const AgentAssetRec& agent) {
  TRecordDump line("\r\n", ": ");
  line.Append(fmt::format("Agente ID: {}", agent.nAgentID));
  line("Agente", agent.strAgent);
  line("Qtd", agent.nQtd);
  line("Qtd Compra", agent.nBuyQtd);
  line("Qtd Venda", agent.nSellQtd);
  line("Qtd Agressão Compra", agent.nAgrBuyQtd);
  line("Qtd Agressão Venda", agent.nAgrSellQtd);
  line("Qtd Passivo Compra", agent.nPasBuyQtd);
  line("Qtd Passivo Venda", agent.nPasSellQtd);
  line("Volume", agent.curVol);
  line("Volume Compra", agent.curBuyVol);
  line("Volume Venda", agent.curSellVol);
  line("Volume Agressão Compra", agent.curAgrBuyVol);
  line("Volume Agressão Venda", agent.curAgrSellVol);
  line("Volume Passivo Compra", agent.curPasBuyVol);
  line("Volume Passivo Venda", agent.curPasSellVol);
  line("Qtd Saldo", agent.nSaldoQtd);
  line("Qtd Saldo Anterior", agent.nPreviousSaldoQtd);
  line("Trades Leilão", agent.nAuctionTrades);
  line("Média Padrão", agent.curAverageDefault);
  line("Média Qtd Volume", agent.curAverageVolQtd);
  line("Média VWAP", agent.curAverageVWAP);
  line("LPBruto", agent.curLPBruto);
  return line.Text();
}

// Agent 3 on exchange 'B' gives "3_B"; with exchange 0 the text ends at the underscore, since
// BolsaToStr is then empty.
std::string TPlayerSerieIdentifier::ToString() const { return fmt::format("{}_{}", nAgent, BolsaToStr(nBolsa)); }

}  // namespace velmar
