#include "logging/log.h"
#include "routing/accounts/roteamento_basic_account.h"

namespace velmar {

void TRoteamentoBasicAccount::ClearRequests() {
  m_ossSubscribeStatus = TOperationSubscribeStatus::ossNotSubscribed;
  m_nMsgWaitingResult = -1;
  m_dtLastRequestSentTime = 0;
  m_bRestoreOrders = false;
}

TLeverageInfo TRoteamentoBasicAccount::GetLeverage(const TAssetIdentifier& AssetID, std::int32_t nHedgeID) const {
  // Exchange ';' keeps a single leverage per asset, whatever the hedge.
  const TAssetHedgeIdentifier key(AssetID, AssetID.nBolsa == ';' ? 0 : nHedgeID);
  if (const auto stored = m_dctAssetLeverages.find(key); stored != m_dctAssetLeverages.end()) return stored->second;
  TLeverageInfo fallback{.AssetID = AssetID, .dLeverage = 1.0, .nHedgeID = 0};
  if (AssetID.nBolsa == 'S' || AssetID.nBolsa == '-') fallback.AssetID.strTicker.clear();
  return fallback;
}

bool TRoteamentoBasicAccount::PopulateOpenPositionAPI(TOpenPositionRec& /*a_Position*/) const { return false; }

bool TRoteamentoBasicAccount::PopulateDailyPositionAPI(TDailyPositionRec& /*a_Position*/) const { return false; }

}  // namespace velmar
