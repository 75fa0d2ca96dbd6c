// What the routing server says of the risk control that it runs for the broker's accounts: its rules of an account,
// and its summary lines, handed to the accounts' positions. Connector thread.
#pragma once

namespace velmar {

class TCorretora;
struct TVelmarRiskInner;
struct TVelmarRiskInnerSummary;

class TBrokerServerRisk {
 public:
  explicit TBrokerServerRisk(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerServerRisk(const TBrokerServerRisk&) = delete;
  TBrokerServerRisk& operator=(const TBrokerServerRisk&) = delete;

  void UpdateVelmarRiskInnerInfo(const TVelmarRiskInner* a_RiskInfo);
  void UpdateVelmarRiskInnerSummary(const TVelmarRiskInnerSummary* a_RiskSummary);

 private:
  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
