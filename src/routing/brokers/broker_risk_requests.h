// The broker's requests of risk limits and rules, and of an asset's position configuration. Each takes a message id
// of its own and goes to the hub at once.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

struct TAccountDescription;
class TCorretora;
struct TSimRiskUpdateToKrovan;
struct TVelmarRiskInner;

class TBrokerRiskRequests {
 public:
  explicit TBrokerRiskRequests(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerRiskRequests(const TBrokerRiskRequests&) = delete;
  TBrokerRiskRequests& operator=(const TBrokerRiskRequests&) = delete;

  void SendRiskUpdateRequest(const TSimRiskUpdateToKrovan& tRiskUpdate);
  void SendVelmarRiskInnerAction(const TAccountDescription& AccDesc, std::uint8_t Action);
  bool SendVelmarRiskInnerCreate(const TVelmarRiskInner& a_RiskInfo);
  void SendAccountPositionConfigRequest(const std::string& AccountID, std::uint8_t nBolsa,
                                        const std::string& strTicker);

 private:
  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
