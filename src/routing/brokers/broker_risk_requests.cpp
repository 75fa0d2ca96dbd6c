// The broker's requests of risk limits and rules, and of an asset's position configuration. Each takes a message id
// of its own and goes to the hub at once.
#include "routing/brokers/broker_risk_requests.h"
#include "core/globals.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "model/routing/risk_rules.h"
#include "model/routing/simulator_records.h"
#include "routing/brokers/corretora.h"

namespace velmar {

// The simulator's limits go whatever the state of the connection.
void TBrokerRiskRequests::SendRiskUpdateRequest(const TSimRiskUpdateToKrovan& tRiskUpdate) {
  // The copy lets the broker set its own ids while the limits stay as the caller gave them;
  // whatever the caller put in the fields assigned below is lost.
  TSimRiskUpdateToKrovan request = tRiskUpdate;
  request.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(tRiskUpdate.strAccount, 0);
  // One new id serves as both message id and request id.
  request.nRequestId = request.nMessageID;
  request.nBrokerID = m_Corretora.CorretoraID();
  request.nInstanceID = -1;
  // The log must come before the send: the request is moved into the hub's call, and its strings
  // can't be relied on afterwards.
  AppendLogRoteamento(
      "TCorretora.SendRiskUpdateRequest : BrokerID={} Conta={} MessageID={} ProfileID={} LossRule={} GainRule={} "
      "StopOutRule={} Leverage={} Loss={} Gain={} ContractExposure={} Commissions={} Swap={} FinancialExposure={} "
      "FinancialExposureValue={} Trailing={} RiskEnabled={}",
      m_Corretora.CorretoraID(), request.strAccount, request.nMessageID, request.nProfileID, request.dLossRule,
      request.dGainRule, request.dStopOutRule, request.nLeverage, BoolToLogText(request.bLoss),
      BoolToLogText(request.bGain), BoolToLogText(request.bContractExposure), BoolToLogText(request.bCommissions),
      BoolToLogText(request.bSwap), BoolToLogText(request.bFinancialExposure), request.dFinancialExposure,
      BoolToLogText(request.bTrailing), BoolToLogText(request.bRiskEnabled));
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RequestSimRiskUpdate(std::move(request));
}

// Deleting the rules is for developers only.
void TBrokerRiskRequests::SendVelmarRiskInnerAction(const TAccountDescription& AccDesc, std::uint8_t Action) {
  // Without a connected broker the action is dropped, not queued, and the caller gets no sign of
  // it.
  if (m_Corretora.ServiceState().ConnectionState() != TBrokerConnectionState::hcsBrokerConnected) return;
  // This check and the connection check come before the message id is taken, so a refused action
  // uses none. The byte is later cast without a range check, so the caller must pass a value of
  // TRiskActionKind.
  if (Action == Ord(TRiskActionKind::praDelete) && !IsDeveloperMode()) return;
  TVelmarRiskInnerAction request;
  request.nBrokerID = m_Corretora.CorretoraID();
  request.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(AccDesc.strAccountID, 0);
  request.strAccount = AccDesc.strAccountID;
  request.strSubAccount = AccDesc.strSubAccountID;
  request.nWalletID = AccDesc.nWalletID;
  request.Action = static_cast<TRiskActionKind>(Action);
  // The request is passed without a move, so the log after it can still read every field.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoVelmarRiskInnerAction(request);
  AppendLogRoteamento("TCorretora.SendVelmarRiskInnerAction : {}", request.ToString());
}

// False means that the broker was not connected and nothing was built or sent. True does not wait
// for the server, so it says nothing about whether the rule was accepted.
bool TBrokerRiskRequests::SendVelmarRiskInnerCreate(const TVelmarRiskInner& a_RiskInfo) {
  if (m_Corretora.ServiceState().ConnectionState() != TBrokerConnectionState::hcsBrokerConnected) return false;
  // The rule goes as the caller filled it, except for the broker and message ids, which are
  // replaced here.
  TVelmarRiskInner request = a_RiskInfo;
  request.nBrokerID = m_Corretora.CorretoraID();
  request.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(a_RiskInfo.strAccount, 0);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoVelmarRiskInnerCreate(request);
  AppendLogRoteamento("TCorretora.SendVelmarRiskInnerCreate : {}", request.ToString());
  return true;
}

// Unlike the two rule requests above, this one does not look at the connection state.
void TBrokerRiskRequests::SendAccountPositionConfigRequest(const std::string& AccountID, std::uint8_t nBolsa,
                                                           const std::string& strTicker) {
  // The id is taken outside the hub test because the log line below reports it in either case.
  const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(AccountID, 0);
  const bool bSimulator = m_Corretora.IsSimulator();
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoRequestAccountConfig(m_Corretora.CorretoraID(), AccountID, bSimulator, nMessageID, strTicker,
                                         nBolsa);
  }
  // The exchange byte is logged as a character: ticker ABC with nBolsa 66 appears as ABC_B.
  AppendLogRoteamento(
      "TCorretora.SendAccountPositionConfigRequest: BrokerID={} AccountID={} Asset={}_{} RequestID={} "
      "IsSimulator={}",
      m_Corretora.CorretoraID(), AccountID, strTicker, static_cast<char>(nBolsa), nMessageID,
      BoolToLogText(bSimulator));
}

}  // namespace velmar
