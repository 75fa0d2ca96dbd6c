/*
 * Answers an account's leverage query and hands performance and exposure reports on to the members
 * that keep them.
 */
#include <utility>

#include "logging/log.h"
#include "routing/accounts/roteamento_basic_account.h"

namespace velmar {

void TRoteamentoBasicAccount::ClearRequests() {
  m_Performance.ClearSubscription();
  m_bRestoreOrders = false;
}

TLeverageInfo TRoteamentoBasicAccount::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  // Exchange ';' keeps a single leverage per asset, whatever the hedge.
  const TAssetHedgeIdentifier key(AssetID, AssetID.nBolsa == ';' ? 0 : nHedgeID);
  const auto& leverages = m_Leverages.AssetLeverages();
  if (const auto stored = leverages.find(key); stored != leverages.end()) return stored->second;
  // An asset without a stored entry gets a leverage of 1.0 under hedge 0, whatever hedge was asked
  // for.
  TLeverageInfo fallback{.AssetID = AssetID, .dLeverage = 1.0, .nHedgeID = 0};
  // On these two exchanges the fallback carries no ticker, only the rest of the asset's
  // identifier.
  if (AssetID.nBolsa == 'S' || AssetID.nBolsa == '-') fallback.AssetID.strTicker.clear();
  return fallback;
}

void TRoteamentoBasicAccount::HistoryResultReportPerformance(KrovanReportPerformance& History) {
  m_Performance.SubscribeResultReportPerformance(History, false);
  for (OperationPerformance& operation : History.lstOperation)
    m_Performance.UpdateReportPerformance(std::move(operation));
  // The operations were moved from, so the emptied shells are removed and the caller gets its
  // report back without them.
  History.lstOperation.clear();
}

void TRoteamentoBasicAccount::UpdateTarnisExtrato(const std::vector<KrovanTarnisExtrato>* lstTarnisExtrato) {
  m_Exposure.UpdateTarnisExtrato(lstTarnisExtrato);
}

// Nothing is written to the record here, and false tells the caller so.
bool TRoteamentoBasicAccount::PopulateOpenPositionAPI(TOpenPositionRec& /*a_Position*/) const { return false; }

bool TRoteamentoBasicAccount::PopulateDailyPositionAPI(TDailyPositionRec& /*a_Position*/) const { return false; }

}  // namespace velmar
