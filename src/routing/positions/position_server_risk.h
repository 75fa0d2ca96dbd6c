// The risk control that the routing server runs itself for a holder's position: its summary line of the holder, its
// copy of the rules and how that copy is merged with the local rules, and what the holder sends it. Lives on the
// connector thread; the position owns it.
#pragma once

#include <string>

#include "model/routing/risk_rules.h"

namespace velmar {

class TRoteamentoBasicPosition;

class TPositionServerRisk {
 public:
  explicit TPositionServerRisk(TRoteamentoBasicPosition& Position) : m_Position(Position) {}
  TPositionServerRisk(const TPositionServerRisk&) = delete;
  TPositionServerRisk& operator=(const TPositionServerRisk&) = delete;

  bool ServerRiskActive() const { return GetServerRiskActive(); }
  bool ServerRiskConfig() const { return GetServerRiskConfig(); }
  std::string ServerRiskMessage() const { return GetServerRiskMessage(); }
  bool GetServerRiskActive() const;
  bool GetServerRiskConfig() const;
  std::string GetServerRiskMessage() const;
  TRiskState RiskSummaryState() const { return m_RiskSummaryState; }
  const TVelmarRiskInnerSummaryItem& RiskSummary() const { return m_RiskSummary; }
  // The server's copy of the rules, as it last sent them.
  const TControlRisk& RemoteRiskConfig() const { return m_crRemoteRiskCfg; }
  bool HasRiskInnerInfo() const { return m_bHasRiskInnerInfo; }
  bool IsMerging() const { return m_bIsMerging; }
  // Null changes nothing.
  void UpdateVelmarRiskInnerSummary(const TVelmarRiskInnerSummaryItem* a_Summary);
  void UpdateVelmarRiskInnerInfo(const TVelmarRiskInner* a_Risk);
  void SendServerRiskCreate();
  void SendServerRiskAction(TRiskActionKind kind);
  // The server keeps the local dtControlTime, warned flags and dtLastUpdate out of its record.
  static void ServerRiskToControlRisk(const TVelmarRiskInner& Server, TControlRisk& Rules);
  TVelmarRiskInner ControlRiskToServerRisk(const TControlRisk& Rules) const;

 private:
  TRoteamentoBasicPosition& m_Position;  // the owner
  TControlRisk m_crRemoteRiskCfg;
  bool m_bHasRiskInnerInfo = false;
  bool m_bIsMerging = false;
  TRiskState m_RiskSummaryState = TRiskState::rsUnknown;
  TVelmarRiskInnerSummaryItem m_RiskSummary;
};

}  // namespace velmar
