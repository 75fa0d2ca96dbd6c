// What the routing server's definitions of a broker say it offers: order support and modes from the broker
// definition, the reports of the back-office definition, and the broker's risk groups and simulator asset groups. The
// broker's identity (name, agent, access type) stays with the broker. Connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/routing/account_enums.h"
#include "model/routing/broker_records.h"
#include "model/routing/risk_records.h"

namespace velmar {

class TCorretora;
struct TKrovanSimAssetGroupsResponse;

// Holds a broker's offer from two sources: the setters restore it from the broker file, and the
// Take and Update methods apply what the server sends. Copying is barred because an object may
// stand for one in the process-wide count.
class TBrokerDefinition {
 public:
  // Reads the broker's id at once to choose the first margin type, so the owner must already have
  // its id.
  explicit TBrokerDefinition(TCorretora& Broker);
  // Leaves the process-wide count if the thermometer is on.
  ~TBrokerDefinition();
  TBrokerDefinition(const TBrokerDefinition&) = delete;
  TBrokerDefinition& operator=(const TBrokerDefinition&) = delete;

  // Process-wide: brokers with the risk thermometer on.
  static std::int64_t RiskThermometerCount();

  // The order support and modes of a full broker definition.
  void TakeDefinition(const BrokerDesc& Broker);
  // A mode that the record marks as not given keeps its stored value, unlike the plain setters
  // below.
  void TakeMarginAndPositionModes(const BrokerDesc& Broker);
  // The way to change this flag, also when the broker file is read. It has no plain setter,
  // because the process-wide count must move with it.
  void TakeRiskThermometer(bool bEnabled);
  // True if a value changed, in which case the back office subscription has also been tried.
  bool UpdateBackOfficeDefinition(const BackOfficeDesc& BackOffice);
  // True if a group was added, updated or erased. Erasing unnamed groups is allowed for one list
  // at a time.
  bool UpdateRiskGroupsList(const std::vector<KrovanRiskGroupRec>& lstGroups);
  // Merges into the stored names unless the response is marked as full.
  void UpdateAssetGroups(const TKrovanSimAssetGroupsResponse& pAssetGroups);
  // The next risk group list may erase the groups that it no longer names.
  void SetCanEraseRisk(bool Value) { m_bCanEraseRisk = Value; }

  // OCO support as defined, and while the Brenic service is connected.
  bool OCOSupport() const { return m_bHasOCOSupport; }
  // Can change without a new definition, as it follows the service state. Use it before sending,
  // and OCOSupport for what is to be stored.
  bool HasOCOSupport() const;
  // Stores the flag and asks for no strategies.
  void SetHasOCOSupport(bool Value) { m_bHasOCOSupport = Value; }
  bool AssumeOCOControl() const { return m_bAssumeControl; }
  void SetAssumeOCOControl(bool Value) { m_bAssumeControl = Value; }
  bool ServerHalvard() const { return m_bServerHalvard; }
  void SetServerHalvard(bool Value) { m_bServerHalvard = Value; }
  bool HasSwing() const { return m_bHasSwing; }
  void SetHasSwing(bool Value) { m_bHasSwing = Value; }
  bool ScheduleEnabled() const { return m_bScheduleEnabled; }
  void SetScheduleEnabled(bool Value) { m_bScheduleEnabled = Value; }
  bool RiskThermometerEnabled() const { return m_bRiskThermometerEnabled; }
  bool AuthenticatePasswd() const { return m_bAuthenticatePasswd; }
  void SetAuthenticatePasswd(bool Value) { m_bAuthenticatePasswd = Value; }
  bool HasRealTimeBalance() const { return m_bHasRealTimeBalance; }
  void SetHasRealTimeBalance(bool Value) { m_bHasRealTimeBalance = Value; }
  bool HasRealTimeMargin() const { return m_bHasRealTimeMargin; }
  void SetHasRealTimeMargin(bool Value) { m_bHasRealTimeMargin = Value; }
  bool HasLocate() const { return m_bHasLocate; }
  void SetHasLocate(bool Value) { m_bHasLocate = Value; }
  bool HasRoutes() const { return m_bHasRoutes; }
  void SetHasRoutes(bool Value) { m_bHasRoutes = Value; }
  bool HasActionMessage() const { return m_bHasActionMessage; }
  void SetHasActionMessage(bool Value) { m_bHasActionMessage = Value; }
  bool HasBuyingPower() const { return m_bHasBuyingPower; }
  void SetHasBuyingPower(bool Value) { m_bHasBuyingPower = Value; }
  TMarginType MarginAllowed() const { return m_mtMarginAllowed; }
  // Stores even mtNone, which a broker file older than version 8 yields.
  void SetMarginAllowed(TMarginType Value) { m_mtMarginAllowed = Value; }
  TPositionMode PositionAllowed() const { return m_pmPositionAllowed; }
  // Stores even 255, the value of a broker file older than version 8. TakeMarginAndPositionModes
  // would pass over it.
  void SetPositionAllowed(TPositionMode Value) { m_pmPositionAllowed = Value; }
  TBrokerType BrokerType() const { return m_btBrokerType; }
  void SetBrokerType(TBrokerType Value) { m_btBrokerType = Value; }
  const std::unordered_set<std::string>* LstRoutes() const { return m_hsRoutes.get(); }
  void SetHasAlgo(bool Value) { m_bHasAlgoritmos = Value; }

  // The back-office definition.
  bool HasBackOffice() const { return m_bHasBackOffice; }
  // Does not subscribe, unlike UpdateBackOfficeDefinition, so reading the broker file sends
  // nothing.
  void SetHasBackOffice(bool Value) { m_bHasBackOffice = Value; }
  bool HasNotas() const { return m_bHasNotas; }
  void SetHasNotas(bool Value) { m_bHasNotas = Value; }
  bool HasExtratoCC() const { return m_bHasExtratoCC; }
  void SetHasExtratoCC(bool Value) { m_bHasExtratoCC = Value; }
  bool HasBalance() const { return m_bHasBalance; }
  void SetHasBalance(bool Value) { m_bHasBalance = Value; }
  bool HasProventos() const { return m_bHasProventos; }
  void SetHasProventos(bool Value) { m_bHasProventos = Value; }
  bool HasRelCorretagem() const { return m_bHasRelCorretagem; }
  void SetHasRelCorretagem(bool Value) { m_bHasRelCorretagem = Value; }
  bool IsTestBroker() const { return m_bTestBroker; }
  void SetIsTestBroker(bool Value) { m_bTestBroker = Value; }
  const std::string& LogoUrl() const { return m_strLogoURL; }
  void SetLogoUrl(const std::string& Value) { m_strLogoURL = Value; }
  bool HasRendaFixa() const { return m_bHasRendaFixa; }
  void SetHasRendaFixa(bool Value) { m_bHasRendaFixa = Value; }

  // Risk groups and the simulator's asset groups.
  const std::vector<RiskGroupDesc>* RiskGroups() const { return m_lstRiskGroups.get(); }
  // Null until the first response. After a full response without groups it is an empty map and not
  // null, so callers have to handle both. This object keeps ownership.
  const std::unordered_map<std::uint8_t, std::string>* AssetGroups() const { return m_dctAssetGroups.get(); }

 private:
  TCorretora& m_Corretora;  // the owner

  // Broker definition.
  bool m_bHasOCOSupport = false;
  bool m_bAssumeControl = false;
  bool m_bHasSwing = false;
  bool m_bScheduleEnabled = false;
  bool m_bRiskThermometerEnabled = false;
  bool m_bServerHalvard = false;
  // The constructor replaces this default with the margin type that follows from the broker id.
  TMarginType m_mtMarginAllowed = TMarginType::mtIsolated;
  TPositionMode m_pmPositionAllowed = TPositionMode::pmOneWay;
  // On until a definition says otherwise, as for broker files older than version 9.
  bool m_bAuthenticatePasswd = true;
  bool m_bHasRealTimeBalance = false;
  bool m_bHasRealTimeMargin = false;
  bool m_bHasLocate = false;
  bool m_bHasRoutes = false;
  bool m_bHasActionMessage = false;
  bool m_bHasBuyingPower = false;
  // 255 until a type is known, the same value that broker files older than version 21 give.
  TBrokerType m_btBrokerType{255};
  std::unique_ptr<std::unordered_set<std::string>> m_hsRoutes;
  bool m_bHasAlgoritmos = false;

  // Back-office definition.
  bool m_bHasBackOffice = false;
  bool m_bHasNotas = false;
  bool m_bHasExtratoCC = false;
  bool m_bHasBalance = false;
  bool m_bHasProventos = false;
  bool m_bHasRelCorretagem = false;
  bool m_bTestBroker = false;
  std::string m_strLogoURL;
  bool m_bHasRendaFixa = false;

  // Groups.
  bool m_bCanEraseRisk = true;
  std::unique_ptr<std::vector<RiskGroupDesc>> m_lstRiskGroups;  // never kept empty
  // Created by the first response and kept from then on.
  std::unique_ptr<std::unordered_map<std::uint8_t, std::string>> m_dctAssetGroups;
};

}  // namespace velmar
