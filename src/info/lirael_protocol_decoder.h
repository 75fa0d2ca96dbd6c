// The client of the Lirael data service, reached through the Info connection (Info type 25; 31 for crypto calendars):
// calendars, financial statements, asset icons, the Qvl fundamentals and insider-trading data. It keeps every request
// until its answer or an error ends it, sends only while the service is connected, and throttles the Qvl ARRG and
// ATV-history requests to three in flight each. The Info processor owns it; it runs on the Info client thread only.
//
// What it posts belongs to the receiver:
//
//   to g_CalendarManagerHandle (none in this library, so the results end at the post)
//     WM_ECONCALENDAR_EVENTS           std::vector<EconCalendarEventRec>, std::vector<std::int32_t> (calendar ids)
//     WM_ECONCALENDAR_COUNTRIES_LIST   std::vector<EconCalendarCountryRec>, std::int32_t (calendar id, or 0)
//     WM_CRYPTOCALENDAR_EVENTS         std::vector<CryptoCalendarEventRec>, std::int32_t (calendar id, or -1)
//     WM_CALENDAR_CATEGORIES           std::vector<CalendarCategoryRec>, std::int32_t (0)
//     WM_CRYPTOCALENDAR_CATEGORIES     std::vector<CalendarCategoryRec>, std::int32_t (0)
//     WM_CRYPTOCALENDAR_CRYPTOS_LIST   std::vector<CalendarCryptoRec>, std::int32_t (0)
//   to g_FilesThreadID
//     WM_SERVER_ICON_INFO_RETURN       TServerIconFileData
//     WM_SERVER_ICON_FILE_RETURN       TServerIconProcessData
//     WM_SERVER_ICON_ERROR             TServerIconFileData
//   to g_QvlDataManagerHandle, and the ARRG ones also to g_CalcQvlDataManagerHandle
//     WM_Qvl_ARRG_DATA                 std::string (the ticker), TARRGDataResponse
//     WM_Qvl_ARRG_DATA_ERROR           std::string, TQvlErrorCode (2)
//     WM_Qvl_ATV_DATA                  std::string, TQvlATVSubscriber
//     WM_Qvl_ATV_DATA_ERROR            std::string, TQvlErrorCode (2)
//     WM_Qvl_ATV_HISTORY_DATA          std::string, TQvlATVHistoryDataResponse
//     WM_Qvl_ATV_HISTORY_DATA_ERROR    std::string, TQvlErrorCode (2)
//   to g_InsiderInformationManagerHandle, only while it is set
//     WM_REQUEST_INSIDER_INFORMATION   TInsiderInformationResponse
//     WM_REQUEST_INSIDER_RANKING       TInsiderRankingResponse
//     WM_REQUEST_INSIDER_SCREENING     TInsiderServerScreening
//     WM_REQUEST_INSIDER_ALARM         TInsiderAlarmResponse
//     WM_REQUEST_INSIDER_SUMMARY       TInsiderServerSummary
//     WM_TRIGGER_INSIDER_ALARM         TInsiderAlarmTrigger
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/timer.h"
#include "info/lirael_data_types.h"
#include "model/session/connection_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TCustomClientProcessor;

class TLiraelProtocolDecoder {
 public:
  explicit TLiraelProtocolDecoder(TCustomClientProcessor& parent);
  ~TLiraelProtocolDecoder();
  TLiraelProtocolDecoder(const TLiraelProtocolDecoder&) = delete;
  TLiraelProtocolDecoder& operator=(const TLiraelProtocolDecoder&) = delete;

  // The connection. Disconnect drops every pending request and what was being gathered, gives the Qvl queues their
  // three slots back and stops their timers; the request ids go on.
  void Connected() {}
  void Disconnect();
  // The state of the service, from the Info server's service-state messages. Reaching 5 sends what waits.
  void ConnectionStatusChanged(TServiceConnectionState state);
  void SendAllPendingMessages();
  TServiceConnectionState ServiceState() const { return m_scsLiraelServiceConnection; }

  // A whole frame of Info type 25.
  void ProcessMessage(TByteSpan frame);

  // Calendars. Economic-event requests with the same filters are merged into the pending one.
  void SendCalendarCountriesRequest(CalendarCountriesListRec data);
  void SendCalendarEventsRequest(CalendarEventsRec data);
  void SendCryptoCalendarEventsRequest(CryptoCalendarEventsRec data);
  void SendCalendarCategoriesRequest();
  void SendCryptoCalendarCategoriesRequest();
  // Neither kept nor sent again; its answer ends nothing.
  void SendCalendarCryptoListRequest(const CalendarCryptoListRequestRec& data);

  // Financial statements. The service gives no answer to these, so they stay pending.
  void SendFinancialsBasicDataRequest(TBasicFinancialsDataRec data);
  void SendFinancialsFullDataRequest(TFullFinancialsDataRec data);

  // Server icons, for the files thread. A file comes in pieces under one request.
  void SendServerIconInfoRequest(TServerIconFileData data);
  void SendServerIconFileRequest(TServerIconFileData data);

  // The Qvl fundamentals. ARRG and ATV-history requests queue for one of three slots each.
  void EnqueueQvlARRGRequest(const std::string& a_strTicker);
  void EnqueueQvlATVHistoryRequest(const std::string& a_strTicker);
  void SendQvlATVSubscriberRequest(TQvlATVSubscriberReq data);

  // Insider data. A request equal to a pending history, subscription or ranking request is refused.
  void SendSubsUnsSubscribeInsiderInformation(TSubsInsiderInformation data);
  void SendRequestInsiderInformation(TInsiderInformationRequest data);
  void SendRequestInsiderRanking(TInsiderRankingRequest data);
  void SendInsiderScreeningRequest(TInsiderServerScreening data);
  void SendInsiderAlarmRequest(TInsiderServerAlarm data);
  void SendInsiderSummaryRequest(TInsiderServerSummary data);

  // For tests and logs.
  const std::vector<std::unique_ptr<TLiraelDataRequest>>& PendingRequests() const { return m_lstPendingMessages; }
  std::int32_t LastRequestID() const { return m_nRequestID; }
  std::uint8_t QvlARRGAvailable() const { return m_QvlARRG.nAvailable; }
  std::uint8_t QvlATVHistoryAvailable() const { return m_QvlATVHistory.nAvailable; }
  std::size_t QvlARRGQueueSize() const { return m_QvlARRG.lstQueue.size(); }
  std::size_t QvlATVHistoryQueueSize() const { return m_QvlATVHistory.lstQueue.size(); }

 private:
  // One of the two throttled Qvl queues: ARRG data and ATV history.
  struct TQvlQueue {
    std::string_view strName;            // "QvlARRG" or "QvlATVHistory", for the operations' names in logs
    std::vector<std::int32_t> lstQueue;  // request ids, oldest first; the pending list owns the requests
    std::uint8_t nAvailable = 3;         // free slots, never above 3
    TVelmarTimer tmrTimeout;
  };

  // lirael_protocol_decoder.cpp: the pending list and the shared steps.
  TLiraelDataRequest* AddRequest(TLiraelRequestType type, TLiraelDataRequest::TData data);
  bool CheckAlreadyRequested(TLiraelRequestType type, const TLiraelDataRequest::TData& data) const;
  TLiraelDataRequest* FindRequest(std::int32_t id) const;
  void RequestDone(std::int32_t id);
  // An answer ends only a request of its own kinds: an id that names a pending request of another kind leaves that
  // request, and its Qvl slot, as they are.
  bool IsOfAnotherKind(std::int32_t id, std::initializer_list<TLiraelRequestType> kinds) const;
  void RequestDoneOf(std::int32_t id, std::initializer_list<TLiraelRequestType> kinds);
  std::string RequestToText(const TLiraelDataRequest& request) const;
  bool CanSend() const;
  // Builds and sends the frame of a pending request, when the service is up; logs under the operation's name. A frame
  // too large for its buffer is not built: the request ends with a "TooLarge" line.
  void SendRequest(TLiraelDataRequest& request);
  // The frame of a request, or none when it does not fit its buffer.
  std::optional<TBytes> BuildFrame(const TLiraelDataRequest& request) const;
  void ResendRequest(TLiraelDataRequest& request);
  void ProcessError(TByteReader& in, std::int32_t id);
  void Log(std::string_view text) const;

  // lirael_calendars.cpp
  bool AppendCalendarEventsRequest(CalendarEventsRec& data);
  void ProcessEconomicCalendarMessage(TByteReader& in, std::int32_t id, TLiraelDataRequest& request);
  void ProcessCryptoCalendarEvents(TByteReader& in, std::int32_t id, TLiraelDataRequest* request);
  void ProcessEconomicCalendarCountries(TByteReader& in, std::int32_t id);
  void ProcessCalendarCategories(TByteReader& in, std::int32_t id);
  void ProcessCryptoCalendarCategories(TByteReader& in, std::int32_t id);
  void ProcessCalendarCryptoList(TByteReader& in, std::int32_t id);
  // What an error or the end of an answer hands to the calendar window.
  void PostEconomicEvents(TLiraelDataRequest* request);
  void PostCountries(std::int32_t calendarID);
  void PostCryptoEvents(std::int32_t calendarID);

  // lirael_icons.cpp
  void ProcessIconInfo(TByteReader& in, std::int32_t id);
  void ProcessIconFile(TByteReader& in, std::int32_t id);

  // lirael_qvl.cpp
  void Enqueue(TQvlQueue& queue, TLiraelRequestType type, const std::string& ticker);
  void ProcessQueue(TQvlQueue& queue);
  void SendQueued(TQvlQueue& queue, TLiraelDataRequest& request);
  void TimeoutQueue(TQvlQueue& queue);
  void CompleteQueued(TQvlQueue& queue, bool a_bSuccess, std::int32_t a_nRequestID);
  void ResetQueue(TQvlQueue& queue);
  void ProcessQvlARRGData(TByteReader& in, std::int32_t id);
  void ProcessQvlATVSubscriber(TByteReader& in, std::int32_t id);
  void ProcessQvlATVSubscriberError(TByteReader& in, std::int32_t id);
  void ProcessQvlATVHistoryData(TByteReader& in, std::int32_t id);

  // lirael_insider.cpp
  void ProcessInsiderHistory(TByteReader& in, std::int32_t id);
  void ProcessInsiderRanking(TByteReader& in, std::int32_t id);
  void ProcessInsiderScreening(TByteReader& in, std::int32_t id);
  void ProcessInsiderAlarm(TByteReader& in, std::int32_t id);
  void ProcessInsiderAlarmSummary(TByteReader& in, std::int32_t id);
  void ProcessInsiderAlarmTrigger(TByteReader& in);

  TCustomClientProcessor& m_Parent;
  std::int32_t m_nRequestID = 0;                                          // the last one given
  std::vector<std::unique_ptr<TLiraelDataRequest>> m_lstPendingMessages;  // in creation order
  TServiceConnectionState m_scsLiraelServiceConnection = TServiceConnectionState::scsServiceDisconnected;

  // Answers being gathered over several messages.
  std::vector<EconCalendarEventRec> m_lstEcomomicCalendarEvents;
  std::vector<CryptoCalendarEventRec> m_lstCryptoCalendarEvents;
  std::vector<EconCalendarCountryRec> m_lstEconomicCalendarCountries;
  std::vector<CalendarCategoryRec> m_lstCalendarCategories;
  std::vector<CalendarCategoryRec> m_lstCryptoCalendarCategories;
  std::vector<CalendarCryptoRec> m_lstCryptoCalendarCoinsList;
  std::map<std::int64_t, TARRGDataResponse> m_dctQvlARRGData;
  std::map<std::int64_t, TQvlATVHistoryDataResponse> m_dctQvlATVHistoryData;
  std::vector<TInsiderInformationResponse> m_lstInsiderInformation;
  std::vector<TInsiderRankingResponse> m_lstInsiderRanking;
  std::map<std::int64_t, TInsiderServerScreening> m_dctInsiderScreening;

  TQvlQueue m_QvlARRG;
  TQvlQueue m_QvlATVHistory;
};

}  // namespace velmar
