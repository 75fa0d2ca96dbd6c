// The server alarms' requests, passed on to the Info client.

#include "hub/data_feed_manager.h"
#include "hub/info/info_client.h"

namespace velmar {

void TDataFeedManager::AlarmRequest(TAlarmRequestType type, TAlarmRequestData data) {
  m_InfoClient->AlarmRequest(type, std::move(data));
}

}  // namespace velmar
