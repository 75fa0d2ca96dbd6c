// The server alarms' requests, handed from any thread to the alarm decoder on the Info client thread.

#include "core/messages.h"
#include "hub/info/info_client.h"
#include "hub/info/info_client_processor.h"

namespace velmar {

void TInfoClient::AlarmRequest(TAlarmRequestType type, TAlarmRequestData data) {
  PostToClient(WM_ALARM_OPERATION, std::move(data), type);
}

bool TInfoClient::DispatchAlarmRequest(TMessage& message) {
  if (message.ID() != WM_ALARM_GET && message.ID() != WM_ALARM_OPERATION) return false;
  auto [data, type] = message.Take<TAlarmRequestData, TAlarmRequestType>();
  if (type == TAlarmRequestType::alrtResyncAlarms) {
    m_Log("TInfoClient.HandleAlarmRequest: ignoring ResyncAlarms");
    return true;
  }
  InfoProcessor().AlarmDecoder().SendAlarmRequest(type, std::move(data));
  return true;
}

}  // namespace velmar
