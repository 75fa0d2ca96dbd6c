#include "routing/positions/roteamento_basic_position.h"

#include <fmt/format.h>

#include <algorithm>

#include "logging/log.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

TRoteamentoBasicPosition::TRoteamentoBasicPosition(TRoteamentoManager& Roteamento)
    : m_Roteamento(Roteamento), m_Settings(Roteamento.Settings()) {}

TRoteamentoBasicPosition::~TRoteamentoBasicPosition() { ClearData(); }

TBaseDataLoader* TRoteamentoBasicPosition::DataLoader() const { return m_Roteamento.DataLoader(); }

void TRoteamentoBasicPosition::ClearData() { m_dctAssets.Clear(); }

TAssetIdentifier TRoteamentoBasicPosition::MapBasicAssetID(const TAssetIdentifier& AssetID) const {
  TAssetIdentifier positionID;
  GetPositionAssetID(DataLoader(), AssetID, positionID);
  TAssetIdentifier saldoID;
  GetAssetIDSaldo(DataLoader(), Settings(), positionID, false, saldoID);
  return saldoID;
}

// The slots as a holder without a broker answers them.

bool TRoteamentoBasicPosition::GetBrokerIsTest() const { return false; }

TAccountDescription TRoteamentoBasicPosition::GetAccDesc() const {
  TAccountDescription desc;
  desc.nCorretoraID = -1;
  return desc;
}

bool TRoteamentoBasicPosition::HasDayTrade(std::uint8_t /*a_Exchange*/) const { return false; }

bool TRoteamentoBasicPosition::IsDayTrade() const { return false; }

TDateTime TRoteamentoBasicPosition::GetLastOrderTraded() const { return 0; }

bool TRoteamentoBasicPosition::CanZeroPosition(const TAssetIdentifier& /*AssetID*/, std::int32_t /*nHedgeID*/,
                                               std::string& /*strMessage*/, TPositionType /*ptPositionType*/) {
  return true;
}

void TRoteamentoBasicPosition::AddZeroPositionOrder(TRoteamentoOrder* /*Order*/) {}

TRoteamentoBasicAsset* TRoteamentoBasicPosition::GetBasicAsset(const TAssetIdentifier& AssetID,
                                                               std::int32_t nHedgeID) const {
  const auto* found = m_dctAssets.Find(TAssetHedgeIdentifier(MapBasicAssetID(AssetID), nHedgeID));
  return found ? found->get() : nullptr;
}

bool TRoteamentoBasicPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  dResult = dResultRS = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt,
                                                double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetCustodyResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                                double& /*dResultRS*/, double& /*dResultPt*/) {
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                             double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                             double& /*dResultRS*/, double& /*dResultRSGross*/, double& /*dResultPt*/) {
  return false;
}

bool TRoteamentoBasicPosition::GetOpenResult(const TAssetIdentifier& /*a_AssetID*/, double& dResult, double& dResultRS,
                                             double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                             double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                              double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(const TAssetIdentifier& /*AssetID*/, double& /*dResult*/,
                                              double& /*dResultRS*/, double& /*dResultRSGross*/,
                                              double& /*dResultPt*/) {
  return false;
}

bool TRoteamentoBasicPosition::GetDailyResult(const TAssetIdentifier& /*a_AssetID*/, double& dResult, double& dResultRS,
                                              double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                              double& dResultPip) {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

bool TRoteamentoBasicPosition::GetDailyRiskResult(const TWaitingPositionEvent& /*a_WaitingPosition*/, double& dResult,
                                                  double& dResultRS, double& dResultPt, double& dResultPerc,
                                                  double& dResultPip, TPositionType /*ptPositionType*/) {
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  return false;
}

TRotResultType TRoteamentoBasicPosition::UpdateDailyPosition(const AccountTotalPositionRec& /*PPosition*/) {
  return TRotResultType::rrFail;
}

TRotResultType TRoteamentoBasicPosition::UpdateOpenPosition(const AccountOpenPositionRec& /*PPosition*/) {
  return TRotResultType::rrFail;
}

void TRoteamentoBasicPosition::RefreshRiskConfig() {}

void TRoteamentoBasicPosition::CalculateTickerPosition() {}

std::string TRoteamentoBasicPosition::GetPathControlRisk(bool /*a_bFromLoad*/) const { return {}; }

TDateTime TRoteamentoBasicPosition::GetLimitMarketTime() const { return 0; }

// Assets.

void TRoteamentoBasicPosition::DeleteOrder(TRoteamentoOrder* Order, bool bRemoveZeroOrder) {
  if (!Order) return;
  if (TRoteamentoBasicAsset* asset = GetBasicAsset(Order->AssetID(), 0)) asset->DeleteOrder(*Order, bRemoveZeroOrder);
}

void TRoteamentoBasicPosition::VerifyHasAnyOpenPosition() {
  m_bHasAnyOpenPosition = false;
  for (const auto& asset : m_dctAssets.Values()) {
    if (!asset) continue;
    if (asset->DayTotals().GetBuyQtdDaily(TPositionType::ptUndefined) !=
        asset->DayTotals().GetSellQtdDaily(TPositionType::ptUndefined)) {
      m_bHasAnyOpenPosition = true;
      return;
    }
  }
}

void TRoteamentoBasicPosition::DateChanged() {
  const TAccountDescription desc = GetAccDesc();
  AppendLogRotOptional("TRoteamentoBasicPosition.DateChanged: BrokerID={} AccountID={} SubAccountID={} WalletID={}",
                       desc.nCorretoraID, desc.strAccountID, desc.strSubAccountID, desc.nWalletID);
  m_dMaxTotal = 0;
  m_nCurrentConsecutiveGain = 0;
  m_nCurrentConsecutiveLoss = 0;
  m_nTotalNumberTrades = 0;
  m_RiskRules.DateChanged();
  VerifyHasAnyOpenPosition();
}

void TRoteamentoBasicPosition::UpdateMaxPositionValue() {
  double result = 0, resultRS = 0, points = 0, percent = 0, pips = 0;
  const TWaitingPositionEvent waiting = [this](TRoteamentoBasicAsset* Sender) {
    UpdateMaxPositionValueCallBack(Sender);
  };
  if (HasSomethingEnableInRisk() &&
      GetDailyRiskResult(waiting, result, resultRS, points, percent, pips, TPositionType::ptUndefined)) {
    m_bMaxTotalIsValid = true;
    m_dMaxTotal = std::max(m_dMaxTotal, resultRS);
  } else {
    m_bMaxTotalIsValid = false;
  }
}

void TRoteamentoBasicPosition::UpdateMaxPositionValueCallBack(TRoteamentoBasicAsset* Sender) {
  UpdateMaxPositionValue();
  if (!Sender) {
    AppendLogVelmar("TRoteamentoBasicPosition.UpdateMaxPositionValueCallBack : Sender Is Not RoteamentoBasicAssetU");
    return;
  }
  AppendLogVelmar("TRoteamentoBasicPosition.UpdateMaxPositionValueCallBack : AssetID={} AccountDesc={}",
                  Sender->AssetID().ToFileName(), GetAccDesc().ToString());
}

}  // namespace velmar
