// The user's risk rules of a holder's position: where they are kept in the registry and how they are read back and
// repaired, the edit lock that starts when a limit is reached, and the warnings that a limit is near. Lives on the
// connector thread; the position owns it.
#pragma once

#include <string>

#include "model/routing/risk_rules.h"
#include "platform/date_time.h"

namespace velmar {

class TRegistryKey;
class TRoteamentoBasicAsset;
class TRoteamentoBasicPosition;

class TPositionRiskRules {
 public:
  explicit TPositionRiskRules(TRoteamentoBasicPosition& Position) : m_Position(Position) {}
  TPositionRiskRules(const TPositionRiskRules&) = delete;
  TPositionRiskRules& operator=(const TPositionRiskRules&) = delete;

  // The local rules; the server's rules are merged into them.
  const TControlRisk& ControlRisk() const { return m_crLocalRiskCfg; }
  TControlRisk& LocalRiskConfig() { return m_crLocalRiskCfg; }
  bool HasWarnRisk() const { return m_HasWarnRisk; }
  void SetHasWarnRisk(bool Value) { m_HasWarnRisk = Value; }

  // Storage.
  void LoadControlRisk();
  void SaveControlRisk();
  bool HasControlRiskInRegister() const;
  void CheckControlRiskDateLimit();

  // The edit lock that a reached limit starts; a new day ends it.
  void UpdateControlRisk();
  void UpdateControlRiskCallBack(TRoteamentoBasicAsset* Sender);
  void UpdateControlRiskUnblock(bool a_bDateChanged);
  bool IsBlockedCountdown(bool a_bEditor) const;
  void DateChanged();

  // Proximity warnings: they run only while the server does not keep the rules and a lock time is set or warnings
  // are on. Each rule warns once a day.
  bool CanEvaluateProximity() const;
  void EvaluateControlRiskProximit();
  void EvaluateControlRiskProximitTime();
  bool FunctionEvaluateControlRiskProximit(std::string& strMessage, TControlRisk& aControlRisk);
  bool FunctionEvaluateControlRiskProximitTime(std::string& a_strMessage, const TControlRisk& a_ControlRisk) const;
  void EvaluateControlRiskProximitCallBack(TRoteamentoBasicAsset* Sender);

 private:
  void ReadControlRiskValues(const TRegistryKey& Legacy, const TRegistryKey& Account);
  void WriteLockState(TDateTime dtControlTime, bool bHasWarnRisk, bool bDeleteBlockedBy) const;

  TRoteamentoBasicPosition& m_Position;  // the owner
  TControlRisk m_crLocalRiskCfg;
  bool m_HasWarnRisk = false;  // the end of the running edit lock has been noticed
};

}  // namespace velmar
