// The client of the assistant service on the Info connection: requests go out as Info type 45, the service's messages
// arrive as Info type 46. It keeps the requests that await an answer with their time-outs, joins answers that arrive
// in several packets, and posts every result to the assistant window (g_AssistantWindowHandle), which owns what it
// receives; while there is no such window nothing is posted and the results are freed. The Info processor owns the
// decoder and uses it on the Info client thread only, so nothing here takes a lock.
//
// Posted to the assistant window (the response first, then the status where there is one):
//
//   WM_VELMAR_AI_CONNECTION_STATE      bool: connected
//   WM_VELMAR_AI_INFERENCE_RESPONSE    std::unique_ptr<TVelmarAIInferenceResponse>, std::uint8_t status
//                                      (0 success, 1 not sent, 254 timed out)
//   WM_VELMAR_AI_FEEDBACK_RESPONSE     std::unique_ptr<TVlemarAIFeedbackResponse>, std::uint8_t status
//                                      (as received; 1 with no response when it could not be sent)
//   WM_VELMAR_AI_AGENT_TYPE_RESPONSE   std::unique_ptr<TVlemarAIAgentTypeResponse>
//   WM_VELMAR_AI_ERROR_RESPONSE        std::unique_ptr<TVlemarAIInfoErrorResponse>
//   WM_VELMAR_AI_NEW_SESSION_RESPONSE  std::unique_ptr<TVlemarAINewSessionResponse>
//   WM_VELMAR_AI_AGENT_LIMIT_RESPONSE  std::unique_ptr<TVlemarAIAgentLimitResponse>
//   WM_VELMAR_AI_GET_SESSIONS_RESPONSE std::unique_ptr<TVelmarAIGetSessionsResponse>
//   WM_VELMAR_AI_SUMMARY_RESPONSE      std::unique_ptr<TVelmarAISummaryResponse>
//   WM_VELMAR_AI_DELETE_SESSION_RESPONSE std::unique_ptr<TVelmarAIDeleteHistoricSessionResponse>
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chat/velmar_ai_protocol_data_types.h"
#include "core/timer.h"
#include "model/session/connection_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TInfoClient;
class TInfoClientProcessor;

class TVelmarAIProtocolDecoder {
 public:
  TVelmarAIProtocolDecoder(TInfoClientProcessor& a_Parent, TInfoClient& a_Client);
  ~TVelmarAIProtocolDecoder();
  TVelmarAIProtocolDecoder(const TVelmarAIProtocolDecoder&) = delete;
  TVelmarAIProtocolDecoder& operator=(const TVelmarAIProtocolDecoder&) = delete;

  // The state of the assistant service, as the Info server reports it.
  void SetConnectionState(TServiceConnectionState state);
  // After each successful Info login, and when the service comes up: the window hears that the assistant is there.
  void Connected();
  void Disconnect();
  bool CanSend() const;
  TServiceConnectionState ConnectionState() const { return m_ConnectionState; }

  // A whole frame of Info type 46.
  void ProcessMessage(TByteSpan frame);

  // Each takes the request over.
  void SendInferenceRequest(std::unique_ptr<TVelmarAIInferenceRequest> request);
  void SendFeedbackRequest(std::unique_ptr<TVelmarAIFeedbackRequest> request);
  void SendNewSessionRequest(std::unique_ptr<TVlemarAINewSessionRequest> request);
  void SendAgentLimitRequest(std::unique_ptr<TVlemarAIAgentLimitRequest> request);
  // velmar_ai_history.cpp
  void SendGetSessionsRequest(std::unique_ptr<TVelmarAIGetSessionsRequest> request);
  void SendSummaryRequest(std::unique_ptr<TVelmarAISummaryRequest> request);
  void SendSendLocalSummaryRequest(std::unique_ptr<TVelmarAISendLocalSummaryRequest> request);
  void SendSendLocalSessionRequest(std::unique_ptr<TVelmarAISendLocalSessionRequest> request);
  void SendHistoricOutputCallbackRequest(std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> request);
  void SendDeleteHistoricSessionRequest(std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> request);

  void RequestDone(std::int64_t nRequestID);
  // The pending request answers by now + nanoseconds.
  void ExtendTimeout(std::int64_t nanoseconds, std::int64_t nRequestID);
  // Answers every inference request whose time is up with a time-out.
  void CheckPendingTimeouts();

  std::size_t PendingCount() const { return m_dctPendingRequests.size(); }
  bool TimerEnabled() const { return m_PendingTimer.Enabled(); }

 private:
  // How a request that cannot go is told, and how its lines read.
  enum class TCanSendLine : std::uint8_t { Long, Short, StateOnly };

  struct TSendRules {
    std::string_view strOperation;
    std::uint8_t nVersion = 0;
    bool bKeep = true;
    TCanSendLine CanSendLine = TCanSendLine::Long;
    bool bGuarded = true;  // an error while building or sending is reported here
  };

  using TWriteBody = std::function<void(TByteWriter&, std::int64_t nRequestID)>;
  // Logs what was sent, once the frame has gone.
  using TLogSent = std::function<void(const TVelmarAIProtocolMessage& entry, std::size_t nFrameBytes)>;

  std::unique_ptr<TVelmarAIProtocolMessage> AddPendingRequest(std::unique_ptr<TVelmarAIProtocolData> request,
                                                              bool keep);
  void Keep(std::unique_ptr<TVelmarAIProtocolMessage> entry);
  void UpdateTimer();
  // A request that cannot go, or is too large to, is logged and dropped; one that is not kept is freed once sent.
  void Send(const TSendRules& rules, std::unique_ptr<TVelmarAIProtocolData> request,
            const std::function<void()>& onCannotSend, const TWriteBody& writeBody, const TLogSent& logSent);
  void SendFrames(const TSendRules& rules, std::unique_ptr<TVelmarAIProtocolData> request,
                  const std::function<void()>& onCannotSend, const std::vector<TWriteBody>& bodies,
                  const TLogSent& logSent);
  void LogCannotSend(const TSendRules& rules) const;
  void PostInferenceFailure(const TVelmarAIInferenceRequest& request, std::uint8_t status) const;

  void Dispatch(std::uint8_t type, TByteReader& in, TByteSpan frame);
  void ProcessInferenceResponse(TByteReader& in);
  void ReadInferenceDetails(TByteReader& in, TVelmarAIInferenceResponse& response);
  void ReadActions(TByteReader& in, TVelmarAIInferenceResponse& response);
  void ReadStrixItems(TByteReader& in, TVelmarAIInferenceResponse& response);
  void ProcessFeedbackResponse(TByteReader& in);
  void ProcessInfoErrorResponse(TByteReader& in);
  void ProcessAgentTypeResponse(TByteReader& in);
  void ProcessNewSessionResponse(TByteReader& in);
  void ProcessAgentLimitResponse(TByteReader& in);
  // velmar_ai_history.cpp
  void ProcessGetSessionsResponse(TByteSpan body);
  void ProcessSummaryResponse(TByteSpan body);
  void ProcessDeleteHistoricSessionResponse(TByteSpan body);

  TInfoClientProcessor& m_Parent;
  TInfoClient& m_Client;
  TServiceConnectionState m_ConnectionState{255};
  std::map<std::int64_t, std::unique_ptr<TVelmarAIProtocolMessage>> m_dctPendingRequests;
  std::map<std::int64_t, std::unique_ptr<TVelmarAIInferenceResponse>> m_dctPendingInference;
  TVelmarTimer m_PendingTimer;
  std::set<std::int64_t> m_hsTimeout;
  std::map<TVelmarAIAgentType, std::int64_t> m_dctTimeouts;  // nanoseconds
};

}  // namespace velmar
