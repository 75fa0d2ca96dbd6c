// What TBackOfficeProtocolDecoder collects between the packets of a reply. For its source files only.
#pragma once

#include <map>

#include "model/routing/back_office_balance.h"
#include "model/routing/back_office_records.h"
#include "model/routing/brokerage_notes.h"
#include "model/routing/position_records.h"
#include "model/routing/treasury_records.h"
#include "routing/subprotocols/back_office_decoder.h"

namespace velmar {

// Each reply exists from the first packet of its account to the one flagged last.
struct TBackOfficeProtocolDecoder::AccountDecodingRec {
  std::string strAccountID;
  std::optional<KrovanAccountPositionReturnRec> ReceivingPosition;
  std::optional<KrovanNotasListReturnRec> ReceivingNotasList;
  std::optional<KrovanNotasReturnRec> ReceivingNotas;
  std::optional<TKrovanExtratoCCReturnRec> ReceivingExtratoCC;
  std::optional<KrovanProventosReturnRec> ReceivingProventos;
  std::optional<BackOfficeAccountLeverage> ReceivingLeverage;
  std::vector<TesouroUserTitleRec> lstTitles;
  std::vector<KrovanTarnisExtrato> lstTarnisExtrato;
};

struct TBackOfficeProtocolDecoder::BrokerDecodingRec {
  std::int32_t nBrokerID = 0;
  std::map<std::string, AccountDecodingRec> dctAccounts;  // exact, case-sensitive ids
  // Brokerage volumes are collected per broker, not per account.
  std::optional<KrovanCorretagemReturnRec> ReceivingCorretagem;
};

}  // namespace velmar
