// The broker's answers to the routing server's questions, and the validation of the routing password. The password is
// the digest that the routing manager passes, and no line here shows it.
#include "routing/brokers/broker_confirmations.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

bool TBrokerConfirmations::SendPasswordValidate(const std::string& strPassword, std::int64_t& nMessageID,
                                                std::string& strMessage) {
  strMessage.clear();
  // This refusal leaves the message empty, since a broker that does not ask for the password is no
  // connection error. Neither refusal touches nMessageID.
  if (!m_Corretora.Definition().AuthenticatePasswd()) return false;
  if (!m_Corretora.ServiceState().CheckConnected(strMessage)) return false;
  // The validation belongs to the broker and not to one account, so its message id is taken with
  // an empty account id.
  nMessageID = m_Corretora.OrderSupport().GetNewMessageID({}, 0);
  if (IRoutingFeed* feed = g_RoutingFeed)
    feed->RoteamentoSendPasswordValidate(m_Corretora.CorretoraID(), nMessageID, strPassword);
  // The flag is raised only after both checks have passed, so a refused validation leaves the
  // session as it was. A broker may have no settings, hence the test.
  if (TRotConfigManager* settings = m_Corretora.Settings()) settings->Session().SetShowLoginMessage(true);
  return true;
}

std::int64_t TBrokerConfirmations::SendOrderConfirmation(const std::string& strAccountID,
                                                         const std::string& strResultID, bool bConfirm,
                                                         std::string& strMessage) {
  strMessage.clear();
  if (!m_Corretora.ServiceState().CheckConnected(strMessage)) return -1;
  // The id is taken after the connection check, so a refused answer uses none up. The log, the
  // feed and the caller all get this same id, which ties them together.
  const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0);
  AppendLogRoteamento(
      "TCorretora.SendOrderConfirmation: BrokerID={} AccountID={} ResultID={} Confirmation={} "
      "MessageID={}",
      m_Corretora.CorretoraID(), strAccountID, strResultID, BoolToLogText(bConfirm), nMessageID);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoSendOrderConfirmation(m_Corretora.CorretoraID(), strAccountID, strResultID, bConfirm, nMessageID);
  }
  return nMessageID;
}

std::int64_t TBrokerConfirmations::SendRLPConfirmation(const std::string& strAccountID, const std::string& strResultID,
                                                       bool bConfirm, std::string& strMessage) {
  strMessage.clear();
  // On refusal the caller gets -1 in place of a message id, and whatever text CheckConnected left
  // in strMessage.
  if (!m_Corretora.ServiceState().CheckConnected(strMessage)) return -1;
  // This follows the same steps as SendOrderConfirmation, but calls another method of the feed and
  // writes no log line of its own.
  const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(strAccountID, 0);
  if (IRoutingFeed* feed = g_RoutingFeed) {
    feed->RoteamentoSendRLPConfirmation(m_Corretora.CorretoraID(), strAccountID, strResultID, bConfirm, nMessageID);
  }
  return nMessageID;
}

}  // namespace velmar
