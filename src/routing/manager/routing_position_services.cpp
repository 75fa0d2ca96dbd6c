#include "routing/manager/routing_position_services.h"

#include "model/routing/order_requests.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/account_display_texts.h"
#include "routing/manager/order_asset_validation.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_account_lookups.h"
#include "routing/positions/asset_zero_request.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

TRotConfigManager* TRoutingPositionServices::Settings() const { return m_Manager.Settings(); }

const IResultDisplaySettings* TRoutingPositionServices::ResultDisplay() const { return m_Manager.Settings(); }

const std::atomic<TBaseDataLoader*>& TRoutingPositionServices::DataLoaderSlot() const { return m_DataLoader; }

TDateTime TRoutingPositionServices::ServerClock(bool bReplay) const { return m_Manager.Clock().ServerClock(bReplay); }

TDateTime TRoutingPositionServices::ServerToExchangeTime(std::uint8_t nBolsa) const {
  return m_Manager.Clock().ServerToExchangeTime(nBolsa);
}

TDateTime TRoutingPositionServices::ConvertLocalToKrovanTime(TDateTime LocalTime) const {
  return m_Manager.Clock().ConvertLocalToKrovanTime(LocalTime);
}

TDateTime TRoutingPositionServices::ConvertKrovanToLocalTime(TDateTime KrovanTime) const {
  return m_Manager.Clock().ConvertKrovanToLocalTime(KrovanTime);
}

IAccountBroker* TRoutingPositionServices::FindBroker(std::int32_t nCorretoraID) const {
  TCorretora* broker = m_Manager.Brokers().FindBroker(nCorretoraID);
  return broker ? &broker->AccountBroker() : nullptr;
}

IAccountBroker* TRoutingPositionServices::BrokerOfAccount(const TAccountDescription& AccDesc) const {
  TCorretora* broker = GetCorretoraOfAccount(m_Manager, AccDesc);
  return broker ? &broker->AccountBroker() : nullptr;
}

TRoteamentoAccount* TRoutingPositionServices::AccountOfDescription(const TAccountDescription& AccDesc) const {
  return GetRoteamentoAccountByDesc(m_Manager, AccDesc);
}

bool TRoutingPositionServices::HeavyLoading() const { return m_Manager.BrokerStates().HeavyLoading(); }

void TRoutingPositionServices::AccountDisplayName(const TAccountDescription& AccDesc, std::string& Name) const {
  GetAccountDisplayName(m_Manager, AccDesc, Name);
}

double TRoutingPositionServices::OpenOrdersQuantity(const TAssetIdentifier& AssetID, const TAccountDescription& AccDesc,
                                                    std::uint8_t Side) const {
  return m_Manager.Queries().GetAssetOrderNumber(AssetID, AccDesc, Side);
}

bool TRoutingPositionServices::ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID,
                                                       std::int32_t nBrokerID, double dPrice, std::int64_t nQtd) const {
  return velmar::ValidateTotalValueOrder(m_Manager, Message, AssetID, nBrokerID, dPrice, nQtd);
}

bool TRoutingPositionServices::HasCanceledOrders() const { return m_Manager.PositionActions().HasCanceledOrders(); }

bool TRoutingPositionServices::FromCancelThen() const { return m_Manager.PositionActions().FromCancelThen(); }

void TRoutingPositionServices::SendPendingZero(const TAccountDescription& Desc, const TAssetZeroRequest& Request,
                                               std::int32_t nHedgeID) {
  TRoteamentoOrder* order = nullptr;
  if (Request.PendingType() == TPendingOrderType::potZeroPosition) {
    m_Manager.PositionActions().ZeroPositionOfSupportedValidity({.AccDesc = Desc,
                                                                 .nHedgeID = nHedgeID,
                                                                 .AssetID = Request.PendingAssetID(),
                                                                 .strPassword = Request.PendingPassword(),
                                                                 .ostOrderSource = Request.PendingSource(),
                                                                 .Strategy = Request.PendingStrategy(),
                                                                 .nParcQtd = Request.PendingZeroQtd(),
                                                                 .ptPositionType = Request.PendingPositionType()},
                                                                order);
  } else if (Request.PendingType() == TPendingOrderType::potReversePosition) {
    ReverseOrderRec reverse{.AccDesc = Desc,
                            .strSenha = Request.PendingPassword(),
                            .AssetID = Request.PendingAssetID(),
                            .ostOrderSource = Request.PendingSource(),
                            .Strategy = Request.PendingStrategy(),
                            .nParcQtd = Request.PendingZeroQtd(),
                            .ptPositionType = Request.PendingPositionType()};
    if (Request.PendingDefinition()) reverse.ClientDefinition = *Request.PendingDefinition();
    m_Manager.PositionActions().ReversePosition(std::move(reverse), order);
  }
}

void TRoutingPositionServices::AddAssetReference(const TAssetIdentifier& MainAssetID,
                                                 const TAssetIdentifier& RefAssetID) {
  m_Manager.PositionActions().AddAssetReference(MainAssetID, RefAssetID);
}

void TRoutingPositionServices::RemoveAssetReference(const TAssetIdentifier& AssetID) {
  m_Manager.PositionActions().RemoveAssetReference(AssetID);
}

void TRoutingPositionServices::RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* Notifiable) {
  m_Manager.PositionActions().RemoveOCOStrategyNotifiable(Notifiable);
}

void TRoutingPositionServices::UpdateFinancialResult(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                                                     TRoteamentoAccountAsset* AccountAsset,
                                                     TFinancialResultChangeType frcType, bool bUpdateBrokerage) {
  m_Manager.FinancialUpdates().UpdateFinancialResult(Corretora, Account, AccountAsset, frcType, bUpdateBrokerage);
}

void TRoutingPositionServices::SafeAddUpdateFinancialResult(const RotBasicAssetInfo& Info) {
  m_Manager.FinancialUpdates().SafeAddUpdateFinancialResult(Info);
}

void TRoutingPositionServices::SafeAddBrokerageChanged(const RotBasicAssetInfo& Info) {
  m_Manager.FinancialUpdates().SafeAddBrokerageChanged(Info);
}

bool TRoutingPositionServices::CanSendOpenStatistic() const {
  return m_Manager.PositionIntake().CanSendOpenStatistic();
}

void TRoutingPositionServices::ClearCanSendOpenStatistic() { m_Manager.PositionIntake().ClearCanSendOpenStatistic(); }

}  // namespace velmar
