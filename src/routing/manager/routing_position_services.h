// The routing manager's answers to its positions and their assets (IPositionServices), for the manager that owns
// this object; each one hands the question to the part of the manager that holds it. Connector thread.
#pragma once

#include "routing/positions/position_services.h"

namespace velmar {

class IResultDisplaySettings;
class TRoteamentoManager;

// Holds nothing but two references, so the manager and the loader slot must both outlive this
// object.
class TRoutingPositionServices final : public IPositionServices {
 public:
  // DataLoader is where the start-up publishes the data loader; it outlives the manager.
  TRoutingPositionServices(TRoteamentoManager& Manager, const std::atomic<TBaseDataLoader*>& DataLoader)
      : m_Manager(Manager), m_DataLoader(DataLoader) {}
  // A copy would answer for the same manager, and the reference members could not be rebound by
  // assignment in any case.
  TRoutingPositionServices(const TRoutingPositionServices&) = delete;
  TRoutingPositionServices& operator=(const TRoutingPositionServices&) = delete;

  TRotConfigManager* Settings() const override;
  const IResultDisplaySettings* ResultDisplay() const override;
  // Hands out the atomic itself, not the pointer in it, so a caller that loads it at each use sees
  // a loader published later. The loaded pointer can be null.
  const std::atomic<TBaseDataLoader*>& DataLoaderSlot() const override;
  TDateTime ServerClock(bool bReplay) const override;
  TDateTime ServerToExchangeTime(std::uint8_t nBolsa) const override;
  // This conversion and the next take and return the same type, so the compiler cannot catch a
  // time that is converted twice or in the wrong direction.
  TDateTime ConvertLocalToKrovanTime(TDateTime LocalTime) const override;
  TDateTime ConvertKrovanToLocalTime(TDateTime KrovanTime) const override;
  IAccountBroker* FindBroker(std::int32_t nCorretoraID) const override;
  IAccountBroker* BrokerOfAccount(const TAccountDescription& AccDesc) const override;
  TRoteamentoAccount* AccountOfDescription(const TAccountDescription& AccDesc) const override;
  bool HeavyLoading() const override;
  void AccountDisplayName(const TAccountDescription& AccDesc, std::string& Name) const override;
  double OpenOrdersQuantity(const TAssetIdentifier& AssetID, const TAccountDescription& AccDesc,
                            std::uint8_t Side) const override;
  // The bool is the answer; Message is a writable reference through which a text can come back
  // with it.
  bool ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID, std::int32_t nBrokerID,
                               double dPrice, std::int64_t nQtd) const override;
  bool HasCanceledOrders() const override;
  bool FromCancelThen() const override;
  void SendPendingZero(const TAccountDescription& Desc, const TAssetZeroRequest& Request,
                       std::int32_t nHedgeID) override;
  void AddAssetReference(const TAssetIdentifier& MainAssetID, const TAssetIdentifier& RefAssetID) override;
  // Takes a single identifier, not the pair with which a reference is added.
  void RemoveAssetReference(const TAssetIdentifier& AssetID) override;
  void RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* Notifiable) override;
  void UpdateFinancialResult(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                             TRoteamentoAccountAsset* AccountAsset, TFinancialResultChangeType frcType,
                             bool bUpdateBrokerage) override;
  void SafeAddUpdateFinancialResult(const RotBasicAssetInfo& Info) override;
  void SafeAddBrokerageChanged(const RotBasicAssetInfo& Info) override;
  // Asking is const and leaves the permission as it is; withdrawing it is the separate call below.
  bool CanSendOpenStatistic() const override;
  void ClearCanSendOpenStatistic() override;

 private:
  TRoteamentoManager& m_Manager;  // the owner
  // Refers to the slot and not to a loader, so this object can be built before the loader is
  // published.
  const std::atomic<TBaseDataLoader*>& m_DataLoader;
};

}  // namespace velmar
