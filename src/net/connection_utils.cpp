/*
 * Tells two receivers about a change in a connection: the data manager, by a direct call, and the
 * login manager, by a posted message. Both public forms fill a ConnectionStateRec, one from a live
 * client and the other from a bare service and index, and leave the delivery to Report.
 */
#include "net/connection_utils.h"

#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "model/ports/data_manager.h"
#include "net/connection_log.h"
#include "net/custom_client.h"
#include "net/socket_thread.h"

namespace velmar {
namespace {

void Report(ConnectionStateRec state, std::string_view sender) {
  const TConnectionLog log(state.nstClient, state.nClientIndex);
  // One guard covers all the steps: when the data manager's call throws, the failure is logged and
  // the message to the login manager is not sent.
  log.Guard("TConnectionBusinessRules.SendConnectionState", [&] {
    log("TConnectionBusinessRules.SendConnectionState: State={} Sender={}", ConnectionStateToString(state.csState),
        sender);
    // The pointer is loaded once, so the test and the call see the same value.
    if (auto* dataManager = g_DataManager.load()) dataManager->AddConnectionStateSafe(state);
    // Last, because the state is moved away here.
    SafePostMessage(g_LoginManagerHandle, WM_CONNECTION_STATE, std::move(state));
  });
}

}  // namespace

void TConnectionUtils::SendConnectionState(TConnectionState state, std::string_view sender,
                                           const TCustomClient& client) {
  // A client may have no socket thread, before its start or after its end; the address is then
  // empty.
  const auto* socket = client.SocketThread();
  Report({socket ? socket->GetAddr() : "", state, client.GetServiceType(), client.GetClientIndex(), client.Exchanges()},
         sender);
}

void TConnectionUtils::SendConnectionState(TConnectionState state, BrivantoServiceType service, std::string_view sender,
                                           std::int32_t clientIndex) {
  Report({.csState = state, .nstClient = service, .nClientIndex = clientIndex}, sender);
}

}  // namespace velmar
