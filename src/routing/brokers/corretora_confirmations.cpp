// The broker's answers to the routing server's questions, and the validation of the routing password. The password is
// the digest that the routing manager passes, and no line here shows it.
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/rot_config_manager.h"

namespace velmar {

// Passes the routing password, and the confirmation or refusal of a given result, to the routing
// server through the global feed. The three methods share one path: clear the caller's message,
// check the connection, draw a message ID, then hand the broker ID and that message ID to the
// feed. A successful return tells only that the checks passed; the server's answer is not awaited
// here.
bool TCorretora::SendPasswordValidate(const std::string& strPassword, std::int64_t& nMessageID,
                                      std::string& strMessage) {
  strMessage.clear();
  // Leaves with strMessage empty and nMessageID untouched, so this false carries no error text.
  if (!m_bAuthenticatePasswd) return false;
  if (!CheckConnected(strMessage)) return false;
  nMessageID = GetNewMessageID({}, 0);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendPasswordValidate(m_nCorretoraID, nMessageID, strPassword);
  if (TRotConfigManager* settings = Settings()) settings->Session().SetShowLoginMessage(true);
  return true;
}

std::int64_t TCorretora::SendOrderConfirmation(const std::string& strAccountID, const std::string& strResultID,
                                               bool bConfirm, std::string& strMessage) {
  strMessage.clear();
  // The check comes before an ID is drawn, so no ID is used up for a confirmation that is not
  // sent; -1 tells the caller so.
  if (!CheckConnected(strMessage)) return -1;
  const std::int64_t nMessageID = GetNewMessageID(strAccountID, 0);
  AppendLogRoteamento(
      "TCorretora.SendOrderConfirmation: BrokerID={} AccountID={} ResultID={} Confirmation={} "
      "MessageID={}",
      m_nCorretoraID, strAccountID, strResultID, BoolToLogText(bConfirm), nMessageID);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoSendOrderConfirmation(m_nCorretoraID, strAccountID, strResultID, bConfirm, nMessageID);
  }
  return nMessageID;
}

std::int64_t TCorretora::SendRLPConfirmation(const std::string& strAccountID, const std::string& strResultID,
                                             bool bConfirm, std::string& strMessage) {
  strMessage.clear();
  if (!CheckConnected(strMessage)) return -1;
  const std::int64_t nMessageID = GetNewMessageID(strAccountID, 0);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoSendRLPConfirmation(m_nCorretoraID, strAccountID, strResultID, bConfirm, nMessageID);
  }
  return nMessageID;
}

}  // namespace velmar
