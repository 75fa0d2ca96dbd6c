// The objects that carry one assistant request from the hub to the protocol decoder, and one decoded answer from the
// decoder to the assistant window, with the pending-request wrapper and the records of the conversation history.
// A request belongs to the decoder once handed over; a response belongs to the window it is posted to, and with it
// its actions and code items. Each has a one-line text for the decoder's log lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chat/velmar_ai_data_types.h"
#include "chat/velmar_ai_strix_item.h"
#include "core/enum_names.h"
#include "platform/date_time.h"

namespace velmar {

// The words after the prefix are the texts; 5 is not used.
VELMAR_ENUM(TVelmarAIProtocolType, std::uint8_t, vptInference, vptFeedback, vptInfoError, vptAgentInfo, vptNewSession,
            vptAgentLimit = 6, vptHistoricOutputCallback, vptSummaryRequest, vptGetSessions, vptSendLocalSummary,
            vptSendLocalSession, vptDeleteHistoricSession);
VELMAR_ENUM(TVelmarAIResponseStatus, std::uint8_t, vrsSuccess, vrsError, vrsTimeout = 254);
VELMAR_ENUM(TVelmarAIFeedbackType, std::uint8_t, vftNegative, vftPositive, vftMessage);
VELMAR_ENUM(THistoricOutputCallbackStatus, std::uint8_t, hocsOk, hocsMessageUpdate, hocsSelectionUpdate, hocsDelete,
            hocsNewMessage);
VELMAR_ENUM(THistoricSessionDeleteResult, std::uint8_t, hsdrOk, hsdrFail);
VELMAR_ENUM(TVelmarAISelectedType, std::uint8_t, pstContext, pstStrix);
VELMAR_ENUM(THistoricResponseType, std::uint8_t, hrtNoUpdate, hrtUpdate, hrtSendLocalCache);

std::string ProtocolTypeToStr(TVelmarAIProtocolType type);
std::string ResponseStatusToStr(std::uint8_t status);
std::string FeedbackTypeToStr(TVelmarAIFeedbackType type);

// The history of a conversation, as the server and the interface exchange it.

struct TVelmarAIHistoryLink {
  std::string LinkURL;
  std::string LinkTitle;
  std::string LinkDescription;
  std::string LinkSource;
};

struct TVelmarAIHistoryContext {
  std::uint8_t ContextType = 0;
  std::string ContextText;
  std::string ContextLink;
};

struct TVelmarAIHistoryStrixItem {
  std::uint8_t StrixType = 0;
  std::string StrixText;
};

inline constexpr std::int32_t c_nAssistantAuthorID = -2;

struct TVelmarAIHistoryMessage {
  std::int32_t HistoricID = 0;
  std::int32_t AuthorID = 0;  // c_nAssistantAuthorID for the assistant's own
  bool MessageFirst = false;  // the first packet carries the header fields
  bool MessageLast = false;
  TDateTime SentDate = 0;
  std::uint8_t MessageType = 0;
  std::uint8_t RequestAgent = 0;
  std::uint8_t ResponseType = 0;
  std::uint8_t Reaction = 0;
  std::int32_t InputHistoricID = 0;  // an answer's question
  std::string InputOutputText;
  std::vector<TVelmarAIHistoryLink> arLinks;
  std::vector<TVelmarAIHistoryContext> arContexts;
  std::int32_t SelectedContextID = 0;
  std::vector<TVelmarAIHistoryStrixItem> arStrixItems;
  bool StrixContinue = false;  // the first item continues the previous packet's last one
  std::int32_t SelectedStrixID = 0;
  bool Pending = false;
  bool Error = false;
};

struct TVelmarAIHistorySummaryItem {
  std::string SessionID;
  bool SessionLast = false;
  std::vector<TVelmarAIHistoryMessage> Messages;
};

class TVelmarAIProtocolData {
 public:
  explicit TVelmarAIProtocolData(TVelmarAIProtocolType type) : ProtocolType(type) {}
  virtual ~TVelmarAIProtocolData() = default;

  virtual std::string ToString() const;

  TVelmarAIProtocolType ProtocolType;
  std::string SessionID;
  std::int32_t MessageID = -1;
};

// A request that awaits its answer; it owns the request.
struct TVelmarAIProtocolMessage {
  std::int64_t RequestID = -1;
  std::unique_ptr<TVelmarAIProtocolData> Data;
  bool Sent = false;
  std::int64_t Timeout = 0;  // on GetNanoTickCount's clock

  std::string ToString() const;
};

// Requests.

class TVelmarAIInferenceRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAIInferenceRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptInference) {}
  std::string ToString() const override;

  std::string Input;
  TVelmarAIAgentType Agent = TVelmarAIAgentType::vatAuto;
  std::uint8_t Mode = 0;
};

class TVelmarAIFeedbackRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAIFeedbackRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptFeedback) {}
  std::string ToString() const override;

  std::string Inference;  // the answer being rated
  TVelmarAIFeedbackType FeedbackType = TVelmarAIFeedbackType::vftNegative;
  std::string FeedbackMessage;
};

class TVlemarAINewSessionRequest final : public TVelmarAIProtocolData {
 public:
  TVlemarAINewSessionRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptNewSession) {}
  std::string ToString() const override;

  std::vector<TVelmarAIAgentType> AgentType;
};

class TVlemarAIAgentLimitRequest final : public TVelmarAIProtocolData {
 public:
  TVlemarAIAgentLimitRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptAgentLimit) {}
};

class TVelmarAIHistoricOutputCallbackRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAIHistoricOutputCallbackRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptHistoricOutputCallback) {}
  std::string ToString() const override;

  THistoricOutputCallbackStatus Status = THistoricOutputCallbackStatus::hocsOk;
  bool First = false;
  bool Last = false;
  std::int32_t InputHistoricID = 0;
  bool TemporaryMessage = false;
  TVelmarAIAgentType AgentType = TVelmarAIAgentType::vatAuto;
  std::uint8_t MessageType = 0;
  std::string Output;
  std::vector<TVelmarAIHistoryContext> Contexts;
  TVelmarAISelectedType SelectedIDType = TVelmarAISelectedType::pstContext;
  std::int32_t SelectedID = 0;
};

class TVelmarAISummaryRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAISummaryRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptSummaryRequest) {}
  std::string ToString() const override;

  std::uint32_t Checksum = 0;  // of what the interface already holds
};

class TVelmarAIGetSessionsRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAIGetSessionsRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptGetSessions) {}
  std::string ToString() const override;

  std::uint32_t Checksum = 0;
};

class TVelmarAISendLocalSummaryRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAISendLocalSummaryRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptSendLocalSummary) {}
  std::string ToString() const override;

  bool Last = false;
  std::vector<TVelmarAIHistorySummaryItem> Summaries;
};

class TVelmarAISendLocalSessionRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAISendLocalSessionRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptSendLocalSession) {}
  std::string ToString() const override;

  bool Last = false;
  std::vector<TVelmarAIHistoryMessage> Messages;
};

class TVelmarAIDeleteHistoricSessionRequest final : public TVelmarAIProtocolData {
 public:
  TVelmarAIDeleteHistoricSessionRequest() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptDeleteHistoricSession) {}
};

// Responses.

class TVelmarAIInferenceResponse final : public TVelmarAIProtocolData {
 public:
  TVelmarAIInferenceResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptInference) {}
  std::string ToString() const override;

  std::uint8_t Status = 0;  // a TVelmarAIResponseStatus
  bool Timeout = false;
  TVelmarAIAgentType AgentType = TVelmarAIAgentType::vatAuto;
  TVelmarAIResponseType ResponseType = TVelmarAIResponseType::vrtNone;
  bool Error = false;
  std::string Output;  // the packets' texts, joined
  std::vector<std::unique_ptr<TVelmarAIStrixItem>> Strix;
  std::vector<std::string> StrippedInput;
  std::vector<std::unique_ptr<TAIAction>> Actions;
  std::vector<TVelmarAILink> Links;
};

class TVlemarAIFeedbackResponse final : public TVelmarAIProtocolData {
 public:
  TVlemarAIFeedbackResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptFeedback) {}
  std::string ToString() const override;

  std::uint8_t Status = 255;
  TVelmarAIFeedbackType FeedbackType{255};
};

class TVlemarAIInfoErrorResponse final : public TVelmarAIProtocolData {
 public:
  TVlemarAIInfoErrorResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptInfoError) {}
  std::string ToString() const override;

  std::uint8_t ErrorType = 0;
  std::string Error;
};

class TVlemarAIAgentTypeResponse final : public TVelmarAIProtocolData {
 public:
  TVlemarAIAgentTypeResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptAgentInfo) {}
  std::string ToString() const override;

  TVelmarAIAgentType AgentType = TVelmarAIAgentType::vatNone;
};

class TVlemarAINewSessionResponse final : public TVelmarAIProtocolData {
 public:
  TVlemarAINewSessionResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptNewSession) {}
  std::string ToString() const override;

  std::map<TVelmarAIAgentType, std::int32_t> AgentTimeout;  // seconds
};

class TVlemarAIAgentLimitResponse final : public TVelmarAIProtocolData {
 public:
  TVlemarAIAgentLimitResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptAgentLimit) {}

  std::map<TVelmarAIAgentType, TVelmarAIAgentLimit> AgentLimit;
};

class TVelmarAISummaryResponse final : public TVelmarAIProtocolData {
 public:
  TVelmarAISummaryResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptSummaryRequest) {}
  std::string ToString() const override;

  THistoricResponseType HistoricResponseType = THistoricResponseType::hrtNoUpdate;
  bool Last = false;
  std::vector<TVelmarAIHistorySummaryItem> Summaries;
};

class TVelmarAIGetSessionsResponse final : public TVelmarAIProtocolData {
 public:
  TVelmarAIGetSessionsResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptGetSessions) {}
  std::string ToString() const override;

  THistoricResponseType HistoricResponseType = THistoricResponseType::hrtNoUpdate;
  bool Last = false;
  std::vector<TVelmarAIHistoryMessage> Messages;
};

class TVelmarAIDeleteHistoricSessionResponse final : public TVelmarAIProtocolData {
 public:
  TVelmarAIDeleteHistoricSessionResponse() : TVelmarAIProtocolData(TVelmarAIProtocolType::vptDeleteHistoricSession) {}
  std::string ToString() const override;

  THistoricSessionDeleteResult DeleteResult = THistoricSessionDeleteResult::hsdrOk;
};

}  // namespace velmar
