// What a position and its assets ask of the routing layer above them: the settings and the data loader, the routing
// server's clock, the brokers, the open orders and the actions on positions, and where a changed financial result goes.
// The routing manager makes the one object that answers, and each account hands it to the position it owns, which
// hands it to its assets. On the connector thread, under the engine lock; the position admission also asks on the
// order-entry thread, under the order-entry lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/position_enums.h"
#include "model/routing/position_records.h"
#include "platform/date_time.h"

namespace velmar {

class IAccountBroker;
class IRoteamentoStrategyNotibiable;
class TAssetZeroRequest;
class TBaseDataLoader;
class TCorretora;
class TRoteamentoAccount;
class TRoteamentoAccountAsset;
class TRoteamentoBasicAccount;
class TRotConfigManager;
class IResultDisplaySettings;

class IPositionServices {
 public:
  // The routing settings, which outlive every position; null when the start-up could not make them.
  virtual TRotConfigManager* Settings() const = 0;
  // What the results and values read of those settings; null without them.
  virtual const IResultDisplaySettings* ResultDisplay() const = 0;
  // Where the start-up publishes the data loader, which comes and goes on its own; the place outlives every position,
  // which reads it at each use.
  virtual const std::atomic<TBaseDataLoader*>& DataLoaderSlot() const = 0;

  // The routing server's clock, that of a replay for bReplay, the time on an exchange, and the conversions from and to
  // the local time.
  virtual TDateTime ServerClock(bool bReplay) const = 0;
  virtual TDateTime ServerToExchangeTime(std::uint8_t nBolsa) const = 0;
  virtual TDateTime ConvertLocalToKrovanTime(TDateTime LocalTime) const = 0;
  virtual TDateTime ConvertKrovanToLocalTime(TDateTime KrovanTime) const = 0;

  // What the user's broker of that id, or that of an account (none without routing), answers its accounts; null when
  // there is no such broker.
  virtual IAccountBroker* FindBroker(std::int32_t nCorretoraID) const = 0;
  virtual IAccountBroker* BrokerOfAccount(const TAccountDescription& AccDesc) const = 0;
  // The account that a description names; null when its broker or its account is unknown.
  virtual TRoteamentoAccount* AccountOfDescription(const TAccountDescription& AccDesc) const = 0;
  // Whether a long account list is being taken in.
  virtual bool HeavyLoading() const = 0;
  // The account's name as the risk rules' texts show it.
  virtual void AccountDisplayName(const TAccountDescription& AccDesc, std::string& Name) const = 0;

  // The open quantity of the asset on that side in the described account's orders; 0 without the account.
  virtual double OpenOrdersQuantity(const TAssetIdentifier& AssetID, const TAccountDescription& AccDesc,
                                    std::uint8_t Side) const = 0;
  // Whether an order of that total value may go to the broker; Message tells why not.
  virtual bool ValidateTotalValueOrder(std::string& Message, const TAssetIdentifier& AssetID, std::int32_t nBrokerID,
                                       double dPrice, std::int64_t nQtd) const = 0;

  // A cancel-then-zero has sent a cancel since the last zero, and it is running its own zero.
  virtual bool HasCanceledOrders() const = 0;
  virtual bool FromCancelThen() const = 0;
  // Sends the zero or reverse that Request holds for the position Desc describes, without confirmation.
  virtual void SendPendingZero(const TAccountDescription& Desc, const TAssetZeroRequest& Request,
                               std::int32_t nHedgeID) = 0;
  // The asset through whose quote another one is priced.
  virtual void AddAssetReference(const TAssetIdentifier& MainAssetID, const TAssetIdentifier& RefAssetID) = 0;
  virtual void RemoveAssetReference(const TAssetIdentifier& AssetID) = 0;
  // The OCO previews stop listening to the strategies' results.
  virtual void RemoveOCOStrategyNotifiable(IRoteamentoStrategyNotibiable* Notifiable) = 0;

  // The financial listeners hear that the results of an account changed: of one asset, or of all of them when
  // AccountAsset is null. The SafeAdd ones queue the change from any thread and coalesce it.
  virtual void UpdateFinancialResult(TCorretora* Corretora, TRoteamentoBasicAccount* Account,
                                     TRoteamentoAccountAsset* AccountAsset, TFinancialResultChangeType frcType,
                                     bool bUpdateBrokerage) = 0;
  virtual void SafeAddUpdateFinancialResult(const RotBasicAssetInfo& Info) = 0;
  virtual void SafeAddBrokerageChanged(const RotBasicAssetInfo& Info) = 0;
  // Whether the statistic of an open crypto position without a price may still be sent; it goes once.
  virtual bool CanSendOpenStatistic() const = 0;
  virtual void ClearCanSendOpenStatistic() = 0;

 protected:
  ~IPositionServices() = default;
};

}  // namespace velmar
