// The server alarms of the Info server: requests of Info type 26, one on the wire at a time with a time-out, and the
// answers of type 26, matched to their requests. The Info processor owns it and uses it, and its two timers, on the
// Info client thread only, so nothing here takes a lock. Results go to the alarm manager's window (g_AlarmManager),
// which owns what it receives:
//
//   WM_ALARM_GET              std::vector<TAssetAlarmDataRec>, std::uint8_t list flag of the last element
//   WM_ALARM_GET_TIME         std::vector<TTimeAlarmDataRec>, std::uint8_t the same flag
//   WM_ALARM_OPERATION        TAlarmOpResultRec
//   WM_ALARM_TRIGGERED        TAlarmTriggeredRec
//   WM_ALARM_TRIGGERED_TIME   TTimeAlarmTriggeredRec
//   WM_USER_ALARMS            std::vector<TUserAlarmRec>, bool whether the list is the full history
//   WM_ALARM_CHECKSUM         std::uint32_t
//   WM_NO_SERVER_ALARMS       nothing
//   WM_SEND_RESYNC_ALARMS     nothing
//
// Without an alarm manager (the library registers none) results are logged and dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/timer.h"
#include "info/alarm_data_types.h"
#include "model/session/connection_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TCustomClientProcessor;

class TAlarmProtocolDecoder {
 public:
  explicit TAlarmProtocolDecoder(TCustomClientProcessor& processor);
  ~TAlarmProtocolDecoder();

  // A new request (`existing` null; the data passes to the decoder), or a pending one to send again.
  void SendAlarmRequest(TAlarmRequestType type, std::optional<TAlarmRequestData> data,
                        TAlarmRequest* existing = nullptr);
  // A whole frame of Info type 26.
  void ProcessMessage(TByteSpan frame);
  // The state of the alarm service, from the service-state messages.
  void SetConnectedState(TServiceConnectionState state);
  // On the client thread as it ends.
  void ExecuteDestroy();

  // For tests: the queue, whose first request is the one on the wire, and the requests that timed out.
  const std::vector<std::unique_ptr<TAlarmRequest>>& PendingRequests() const { return m_lstPendingMessages; }
  const std::vector<std::unique_ptr<TAlarmRequest>>& TimedOutRequests() const { return m_lstTimeoutedMessages; }

 private:
  TAlarmRequest* FindRequest(std::int32_t nRequestID) const;
  // Null when the request is ignored.
  TAlarmRequest* QueueNewRequest(TAlarmRequestType type, TAlarmRequestData data);
  void SendFirstPending();
  std::vector<std::uint8_t> BuildFrame(const TAlarmRequest& request) const;
  void OnTimerRequestTimeout();
  void OnTimeoutDisconnected();
  void RequestDone(std::int32_t nRequestID);

  void ProcessGetAssetAlarms(TByteReader& in, std::int32_t nRequestID);
  void ProcessGetTimeAlarms(TByteReader& in, std::int32_t nRequestID);
  void HandleLastElem(std::int32_t nRequestID, std::uint8_t flag);
  void ProcessOpResult(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request);
  void ProcessTriggerAssetAlarm(TByteReader& in);
  void ProcessTimeAlarmTriggered(TByteReader& in);
  void ProcessUserAlarms(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request);
  void ProcessAlarmChecksum(TByteReader& in, std::int32_t nRequestID, TAlarmRequest* request);

  TCustomClientProcessor& m_InfoClientProcessor;
  std::vector<std::unique_ptr<TAlarmRequest>> m_lstPendingMessages;    // the first is on the wire
  std::vector<std::unique_ptr<TAlarmRequest>> m_lstTimeoutedMessages;  // a late answer still completes them
  // The alarm lists being received.
  std::optional<std::vector<TAssetAlarmDataRec>> m_lstAssetAlarms;
  std::optional<std::vector<TTimeAlarmDataRec>> m_lstTimeAlarms;
  std::optional<std::vector<TUserAlarmRec>> m_lstUserAlarms;
  TVelmarTimer m_tmrTimeoutTimer;
  TVelmarTimer m_tmrTimeoutDisconnected;
  TServiceConnectionState m_scsConnectedState{255};
};

}  // namespace velmar
