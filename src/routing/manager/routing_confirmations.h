// The routing server's confirmation and consent questions, for the routing manager that owns this concern: the
// library accepts them without asking anyone and sends the answers back. A question that comes before the login has
// completed, or while another is being answered, is held back and replayed one at a time. Connector thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/message.h"

namespace velmar {

class TRoteamentoManager;

class TRoutingConfirmations {
 public:
  explicit TRoutingConfirmations(TRoteamentoManager& Manager) : m_Manager(Manager) {}
  TRoutingConfirmations(const TRoutingConfirmations&) = delete;
  TRoutingConfirmations& operator=(const TRoutingConfirmations&) = delete;

  // The handler of a question, or of the host's loaded form, or null.
  using TMessageHandler = void (TRoutingConfirmations::*)(TMessage& Message);
  static TMessageHandler FindConfirmationHandler(TMessageID id);

  // The answers to the server's confirmation and consent questions; true when they went out.
  bool SendOrderConfirmation(std::int32_t nCorretora, const std::string& strAccountID, const std::string& strResultID,
                             bool bConfirm);
  bool SendRLPConfirmation(std::int32_t nCorretora, const std::string& strAccountID, const std::string& strResultID,
                           bool bConfirm);
  // The confirmation messages held back are dropped.
  void ClearDelayedMessages();

 private:
  // Replays the oldest held-back confirmation message; an emptied list goes.
  void ReleaseDelayedMessage();
  void ProcessOrderConfirmation(TMessage& Message);
  void ProcessRLPConfirmation(TMessage& Message);
  void ProcessLoadedForm(TMessage& Message);
  // Holds a confirmation message back until the login has completed and no other is being answered.
  bool DelayConfirmation(TMessage& Message);

  TRoteamentoManager& m_Manager;
  // Messages held back while a confirmation is answered or the login has not completed, oldest first.
  std::unique_ptr<std::deque<TMessage>> m_lstMsgFromKrovanPending;
  bool m_bOnShowMsgBox = false;
};

}  // namespace velmar
