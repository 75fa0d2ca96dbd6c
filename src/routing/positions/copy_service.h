// One instance of the copy-trading service: its name, the brokers through which one may follow or publish signals, the
// currencies and asset groups it admits, and the last copy-service state that the routing server reported for it.
// Lives on the connector thread; the wallet manager owns its instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/security_types.h"
#include "model/routing/account_enums.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/price_currency.h"
#include "model/routing/wallet_enums.h"

namespace velmar {

class TWalletInstance {
 public:
  // The service described it: the instance takes over the record's four lists and is valid.
  explicit TWalletInstance(InstanceCopyRec&& InstanceRec);
  // Asked for by id before the service described it: invalid, no brokers, copy kind "Copy Invest".
  explicit TWalletInstance(std::int64_t nInstanceID);

  // Takes over the record's four lists; the record keeps its texts.
  void UpdateInfo(InstanceCopyRec&& InstanceRec);
  // True when the state is not the one held.
  bool ChangeCopyState(TBrokerConnectionState NewState);
  std::string LogString() const;

  std::int64_t InstanceID() const { return m_nInstanceID; }
  const std::string& Name() const { return m_strInstanceName; }
  const std::vector<InstanceBroker>& AllowedBrokers() const { return m_lstBrokerFollow; }
  const std::vector<InstanceBroker>& AllowedSignalBroker() const { return m_lstBrokerSignal; }
  bool Admin() const { return m_bAdmin; }
  TCopyKind CopyKind() const { return m_apType; }
  TBrokerConnectionState ConnectionState() const { return m_LastCopyServiceState; }
  // Cleared by the wallet manager when the routing connection is lost.
  bool IsValid() const { return m_bIsValid; }
  void SetIsValid(bool Value) { m_bIsValid = Value; }
  const std::vector<TPriceCurrency>& Currencies() const { return m_lstCurrencies; }
  const std::vector<TBrivantoType>& AssetGroups() const { return m_lstAssetGroups; }

 private:
  std::int64_t m_nInstanceID = 0;
  std::string m_strInstanceName;
  std::vector<InstanceBroker> m_lstBrokerFollow;
  std::vector<InstanceBroker> m_lstBrokerSignal;
  bool m_bAdmin = false;
  TCopyKind m_apType = TCopyKind::apCopyInvest;
  TBrokerConnectionState m_LastCopyServiceState = TBrokerConnectionState::hcsDisconnected;
  bool m_bIsValid = false;
  std::vector<TPriceCurrency> m_lstCurrencies;
  std::vector<TBrivantoType> m_lstAssetGroups;
};

}  // namespace velmar
