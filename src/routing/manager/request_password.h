// The password step that the routing manager's requests to a broker share. Runs where the request runs: on the
// connector thread, or in an export under the engine lock.
#pragma once

#include <cstdint>
#include <string>

#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar {

// Asks for the routing password of the account and, when it is ready, sends the request; a password that the request
// carried is kept for the next one unless the user cancelled. Answers the password state.
template <class Send>
std::uint8_t SendWithPassword(TRoteamentoManager& Manager, const TCorretora& Broker, const IRequestSender* Sender,
                              const TAccountDescription& AccDesc, const std::string& strPassword, Send&& send) {
  const std::uint8_t state =
      Manager.RoutingPassword().GetSenhaMD5(Sender, AccDesc, false, strPassword, Broker.FeedID());
  if (state == c_nPasswordReady) send();
  if (state != c_nPasswordCancelled && !strPassword.empty()) Manager.RoutingPassword().SetPassword(strPassword);
  return state;
}

}  // namespace velmar
