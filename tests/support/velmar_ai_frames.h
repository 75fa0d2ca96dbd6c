// The frames of the assistant's service by name: the requests that the client sends in Info frames of type 45 and the
// answers that the service sends in frames of type 46. Each message is a record with named fields; Bytes() gives its
// whole frame. The numbers are written here from the protocol, not taken from the library, so that a wrong one there
// shows as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat/velmar_ai_data_types.h"
#include "chat/velmar_ai_protocol_data_types.h"
#include "sandbox/wire.h"
#include "support/info_ids.h"
#include "support/sized_fields.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// Byte 4 of a request or an answer.
enum class TVelmarAIMessage : std::uint8_t {
  Inference = 0,
  Feedback = 1,
  InfoError = 2,
  AgentInfo = 3,
  NewSession = 4,
  AgentLimit = 6,
  HistoricOutputCallback = 7,
  Summary = 8,
  GetSessions = 9,
  SendLocalSession = 11,
  DeleteHistoricSession = 12,
};

// The agents, as their byte names them.
enum class TVelmarAIAgent : std::uint8_t {
  Auto = 0,
  Tools = 1,
  Question = 2,
  Support = 3,
  News = 4,
  Strix = 5,
  Chart = 6
};

// The kind of an answer, which its details name and which rules how its packets read.
enum class TVelmarAIAnswerKind : std::uint8_t { Action = 0, FAQ = 1, LLM = 2, Strix = 3 };

// The author id of the assistant's own messages in a history.
inline constexpr std::int32_t c_nVelmarAIAssistant = -2;

inline TBytes VelmarAIAnswer(TVelmarAIMessage type, const TFields& body) {
  return FromServer(TInfoFromServer::VelmarAIAnswer, TFields().U8(static_cast<std::uint8_t>(type)).Append(body));
}

// A request: its type and version, then its body.
inline TBytes VelmarAIRequest(TVelmarAIMessage type, std::uint8_t version, const TFields& body = {}) {
  return ToServer(TInfoToServer::VelmarAIRequest,
                  TFields().U8(static_cast<std::uint8_t>(type)).U8(version).Append(body));
}

// --- The values of actions and their parameters: a type byte, then the value ----------------------------------------

inline TFields VelmarAIInt64Value(std::int64_t nValue) { return TFields().U8(0).I64(nValue); }
inline TFields VelmarAITextValue(std::string_view strValue) { return TFields().U8(1).Text16(strValue); }
inline TFields VelmarAIBooleanValue(bool bValue) { return TFields().U8(2).U8(bValue); }
inline TFields VelmarAIDoubleValue(double dValue) { return TFields().U8(3).Double(dValue); }
inline TFields VelmarAIAssetValue(std::string_view strTicker, char cExchange) {
  return TFields().U8(4).Text8(strTicker).U8(static_cast<std::uint8_t>(cExchange));
}

// A list counts its elements in two bytes.
inline TFields VelmarAIInt64ListValue(const std::vector<std::int64_t>& lstValues) {
  TFields fields;
  fields.U8(5).U16(static_cast<std::uint16_t>(lstValues.size()));
  for (const std::int64_t value : lstValues) fields.I64(value);
  return fields;
}

inline TFields VelmarAITextListValue(const std::vector<std::string>& lstValues) {
  TFields fields;
  fields.U8(6).U16(static_cast<std::uint16_t>(lstValues.size()));
  for (const std::string& value : lstValues) fields.Text16(value);
  return fields;
}

inline TFields VelmarAIBooleanListValue(const std::vector<bool>& lstValues) {
  TFields fields;
  fields.U8(7).U16(static_cast<std::uint16_t>(lstValues.size()));
  for (const bool value : lstValues) fields.U8(value);
  return fields;
}

// The texts of JSON that an order share, a screening filter and a word filter carry.
inline TFields VelmarAIOrderShareValue(std::string_view strJson) { return TFields().U8(10).Text16(strJson); }
inline TFields VelmarAIScreeningFilterValue(std::string_view strJson) { return TFields().U8(11).Text16(strJson); }
inline TFields VelmarAIWordFilterValue(std::string_view strJson) { return TFields().U8(12).Text16(strJson); }

// An interval of a chart: its level byte, its offset and its factor.
struct VelmarAIInterval {
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 0;
  std::int32_t nFactor = 0;

  TFields Fields() const { return TFields().U8(nLevel).I32(nOffset).I32(nFactor); }
};

inline TFields VelmarAIIntervalValue(const VelmarAIInterval& interval) {
  return TFields().U8(13).Append(interval.Fields());
}

inline TFields VelmarAIIntervalListValue(const std::vector<VelmarAIInterval>& lstIntervals) {
  TFields fields;
  fields.U8(14).U16(static_cast<std::uint16_t>(lstIntervals.size()));
  for (const VelmarAIInterval& interval : lstIntervals) fields.Append(interval.Fields());
  return fields;
}

// A type that carries nothing.
inline TFields VelmarAINoValue() { return TFields().U8(255); }

struct VelmarAIParam {
  std::uint16_t nName = 0;
  TFields value;
  std::size_t nNewerBytes = 0;

  TFields Fields() const { return Sized(TFields().U16(nName).Append(value), nNewerBytes); }
};

// An action of an answer; only a connect action (type 2) carries a text.
struct VelmarAIAction {
  static constexpr std::uint8_t c_nConnect = 2;
  std::uint8_t nName = 0;
  std::uint8_t nType = 0;
  TFields value = VelmarAINoValue();
  std::string strText;
  std::vector<VelmarAIParam> lstParams;
  std::vector<VelmarAIParam> lstConfirms;
  std::size_t nNewerBytes = 0;
  // A size that does not cover the action, for a server that lies.
  std::optional<std::uint16_t> nLyingSize;

  TFields Fields() const {
    TFields fields;
    fields.U8(nName).U8(nType).Append(value);
    if (nType == c_nConnect) fields.Text8(strText);
    for (const auto* params : {&lstParams, &lstConfirms}) {
      fields.U16(static_cast<std::uint16_t>(params->size()));
      for (const VelmarAIParam& param : *params) fields.Append(param.Fields());
    }
    return nLyingSize ? TFields().U16(*nLyingSize).Append(fields) : Sized(fields, nNewerBytes);
  }
};

struct VelmarAICodeItem {
  std::uint8_t nType = 0;
  std::string strText;
  std::size_t nNewerBytes = 0;
};

// The code items of a packet of a code answer; the first may continue the last one of the packet before.
struct VelmarAICodeItems {
  bool bContinues = false;
  std::vector<VelmarAICodeItem> lstItems;

  TFields Fields() const {
    TFields fields;
    fields.U16(static_cast<std::uint16_t>(lstItems.size())).U8(bContinues);
    for (const VelmarAICodeItem& item : lstItems) {
      fields.Append(Sized(TFields().U8(item.nType).Text16(item.strText), item.nNewerBytes));
    }
    return fields;
  }
};

// What one packet of an answer says of the whole: its kind, whether it failed, its agent, and for an action the
// inputs stripped of what the action took, for a model's answer its links.
struct VelmarAIDetails {
  TVelmarAIAnswerKind kind = TVelmarAIAnswerKind::FAQ;
  bool bError = false;
  TVelmarAIAgent agent = TVelmarAIAgent::Tools;
  std::vector<std::string> lstStrippedInput;
  std::vector<TVelmarAILink> lstLinks;

  TFields Fields() const {
    TFields fields;
    fields.U8(static_cast<std::uint8_t>(kind)).U8(bError).U8(static_cast<std::uint8_t>(agent));
    if (kind == TVelmarAIAnswerKind::Action) {
      fields.U16(static_cast<std::uint16_t>(lstStrippedInput.size()));
      for (const std::string& input : lstStrippedInput) fields.Text16(input);
    } else if (kind == TVelmarAIAnswerKind::LLM) {
      fields.U16(static_cast<std::uint16_t>(lstLinks.size()));
      for (const TVelmarAILink& link : lstLinks) {
        fields.Text16(link.Link).Text16(link.Origin).Text16(link.Playlist).Text16(link.Episode);
      }
    }
    return fields;
  }
};

// A packet of the answer to an inference request. After the details, a packet of an action answer carries its
// actions and one of a code answer its code items, by the kind that this packet or an earlier one named.
struct VelmarAIInferencePacket {
  static constexpr std::uint8_t c_nVersion = 7;
  std::uint8_t nVersion = c_nVersion;
  std::int64_t nRequestID = 0;
  std::int32_t nMessageID = 0;
  std::string strSessionID;
  bool bLast = true;
  std::string strOutput;
  std::optional<VelmarAIDetails> details;
  std::optional<std::vector<VelmarAIAction>> actions;
  std::optional<VelmarAICodeItems> codeItems;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).I64(nRequestID).I32(nMessageID).Text8(strSessionID);
    body.U8(details.has_value()).U8(bLast).Text16(strOutput);
    if (details) body.Append(details->Fields());
    if (actions) {
      body.U16(static_cast<std::uint16_t>(actions->size()));
      for (const VelmarAIAction& action : *actions) body.Append(action.Fields());
    }
    if (codeItems) body.Append(codeItems->Fields());
    return VelmarAIAnswer(TVelmarAIMessage::Inference, body);
  }
};

// The head of the answers that name their request: version, request id, message id and session.
struct VelmarAIAnswerHead {
  std::uint8_t nVersion = 1;
  std::int64_t nRequestID = 0;
  std::int32_t nMessageID = 0;
  std::string strSessionID;

  TFields Fields() const { return TFields().U8(nVersion).I64(nRequestID).I32(nMessageID).Text8(strSessionID); }
};

inline TBytes VelmarAIFeedbackAnswer(const VelmarAIAnswerHead& head, std::uint8_t nFeedbackType) {
  return VelmarAIAnswer(TVelmarAIMessage::Feedback, head.Fields().U8(nFeedbackType));
}

inline TBytes VelmarAIInfoError(const VelmarAIAnswerHead& head, std::uint8_t nErrorType, std::string_view strError) {
  return VelmarAIAnswer(TVelmarAIMessage::InfoError, head.Fields().U8(nErrorType).Text16(strError));
}

// The agent that answers a request.
inline TBytes VelmarAIAgentInfo(const VelmarAIAnswerHead& head, TVelmarAIAgent agent) {
  return VelmarAIAnswer(TVelmarAIMessage::AgentInfo, head.Fields().U8(static_cast<std::uint8_t>(agent)));
}

struct VelmarAIAgentTimeout {
  TVelmarAIAgent agent = TVelmarAIAgent::Tools;
  std::int32_t nSeconds = 0;
};

// A session made, with how long each of its agents may take.
struct VelmarAINewSessionAnswer {
  std::uint8_t nVersion = 1;
  std::int64_t nRequestID = 0;
  std::string strSessionID;
  std::vector<VelmarAIAgentTimeout> lstTimeouts;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).I64(nRequestID).Text8(strSessionID).U8(static_cast<std::uint8_t>(lstTimeouts.size()));
    for (const VelmarAIAgentTimeout& timeout : lstTimeouts) {
      body.Append(Sized(TFields().U8(static_cast<std::uint8_t>(timeout.agent)).I32(timeout.nSeconds)));
    }
    return VelmarAIAnswer(TVelmarAIMessage::NewSession, body);
  }
};

struct VelmarAIAgentLimit {
  TVelmarAIAgent agent = TVelmarAIAgent::Tools;
  std::int32_t nMaxLimit = 0;
  std::int32_t nCurrentUse = 0;
  std::size_t nNewerBytes = 0;
};

struct VelmarAIAgentLimitAnswer {
  std::uint8_t nVersion = 1;
  std::vector<VelmarAIAgentLimit> lstLimits;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).U8(static_cast<std::uint8_t>(lstLimits.size()));
    for (const VelmarAIAgentLimit& limit : lstLimits) {
      body.Append(
          Sized(TFields().U8(static_cast<std::uint8_t>(limit.agent)).I32(limit.nMaxLimit).I32(limit.nCurrentUse),
                limit.nNewerBytes));
    }
    return VelmarAIAnswer(TVelmarAIMessage::AgentLimit, body);
  }
};

// --- The requests of a conversation --------------------------------------------------------------------------------

// A frame of an inference request: an input too long for one frame goes in several under one request id, and only
// the last is flagged.
struct VelmarAIInferenceRequest {
  static constexpr std::uint8_t c_nVersion = 7;
  std::int64_t nRequestID = 0;
  std::int32_t nMessageID = 0;
  std::string strSessionID;
  bool bLast = true;
  TVelmarAIAgent agent = TVelmarAIAgent::Tools;
  std::uint8_t nMode = 0;
  std::string strInput;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).I32(nMessageID).Text8(strSessionID).U8(bLast).U8(static_cast<std::uint8_t>(agent));
    return VelmarAIRequest(TVelmarAIMessage::Inference, c_nVersion, body.U8(nMode).Text16(strInput));
  }
};

// A rating of an answer; only a rating of the message kind carries its message.
struct VelmarAIFeedbackRequest {
  static constexpr std::uint8_t c_nVersion = 4;
  std::int64_t nRequestID = 0;
  std::int32_t nMessageID = 0;
  std::string strSessionID;
  std::uint8_t nFeedbackType = 0;
  std::string strInference;
  std::optional<std::string> strMessage;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).I32(nMessageID).Text8(strSessionID).U8(nFeedbackType).Text16(strInference);
    if (strMessage) body.Text16(*strMessage);
    return VelmarAIRequest(TVelmarAIMessage::Feedback, c_nVersion, body);
  }
};

// A new session, and the agents it is to talk to.
struct VelmarAINewSessionRequest {
  std::uint8_t nVersion = 1;
  std::int64_t nRequestID = 0;
  std::string strSessionID;
  std::vector<TVelmarAIAgent> lstAgents;

  TBytes Bytes() const {
    TFields body;
    body.I64(nRequestID).Text8(strSessionID).U8(static_cast<std::uint8_t>(lstAgents.size()));
    for (const TVelmarAIAgent agent : lstAgents) body.U8(static_cast<std::uint8_t>(agent));
    return VelmarAIRequest(TVelmarAIMessage::NewSession, nVersion, body);
  }
};

// --- The history -----------------------------------------------------------------------------------------------------

inline constexpr std::uint8_t c_nVelmarAIHistoryVersion = 2;

// Whether a history answer carries messages.
enum class TVelmarAIHistoryAnswer : std::uint8_t { NoUpdate = 0, Update = 1 };

inline TFields VelmarAIContexts(const std::vector<TVelmarAIHistoryContext>& contexts, std::size_t nNewerBytes = 0) {
  TFields fields;
  fields.U16(static_cast<std::uint16_t>(contexts.size()));
  for (const TVelmarAIHistoryContext& context : contexts) {
    fields.Append(
        Sized(TFields().U8(context.ContextType).Text16(context.ContextText).Text16(context.ContextLink), nNewerBytes));
  }
  return fields;
}

inline TFields VelmarAILinks(const std::vector<TVelmarAIHistoryLink>& links) {
  TFields fields;
  fields.U16(static_cast<std::uint16_t>(links.size()));
  for (const TVelmarAIHistoryLink& link : links) {
    fields.Append(Sized(
        TFields().Text16(link.LinkURL).Text16(link.LinkTitle).Text16(link.LinkDescription).Text16(link.LinkSource)));
  }
  return fields;
}

inline TFields VelmarAICodeHistory(const TVelmarAIHistoryMessage& message) {
  TFields fields;
  fields.U16(static_cast<std::uint16_t>(message.arStrixItems.size())).U8(message.StrixContinue);
  for (const TVelmarAIHistoryStrixItem& item : message.arStrixItems) {
    fields.Append(Sized(TFields().U8(item.StrixType).Text16(item.StrixText)));
  }
  return fields;
}

// A message of a history as the server sends it: only a first packet carries the header fields, and only the
// assistant's its reaction; links come from version 2. nNewerContextBytes are what a newer server adds to each
// context.
inline TFields VelmarAIHistoryAnswerMessage(const TVelmarAIHistoryMessage& message, std::uint8_t version,
                                            std::size_t nNewerContextBytes = 0) {
  TFields fields;
  fields.I32(message.HistoricID).I32(message.AuthorID).U8(message.MessageFirst).U8(message.MessageLast);
  if (message.MessageFirst) {
    fields.Double(message.SentDate).U8(message.MessageType).U8(message.RequestAgent);
    if (message.AuthorID == c_nVelmarAIAssistant) fields.U8(message.Reaction);
  }
  fields.Text16(message.InputOutputText);
  if (version > 1) fields.Append(VelmarAILinks(message.arLinks));
  fields.Append(VelmarAIContexts(message.arContexts, nNewerContextBytes));
  if (message.MessageFirst) fields.I32(message.SelectedContextID);
  fields.Append(VelmarAICodeHistory(message));
  if (message.MessageFirst) {
    fields.I32(message.SelectedStrixID).U8(message.Pending);
    if (message.Pending) fields.U8(message.Error);
  }
  return fields;
}

// A message of a history as the client sends it: the assistant's carry their kind, reaction and question; the
// pending and error flags stay behind.
inline TFields VelmarAIHistorySentMessage(const TVelmarAIHistoryMessage& message) {
  TFields fields;
  fields.I32(message.HistoricID).I32(message.AuthorID).U8(message.MessageFirst).U8(message.MessageLast);
  if (message.MessageFirst) {
    fields.Double(message.SentDate).U8(message.MessageType).U8(message.RequestAgent);
    if (message.AuthorID == c_nVelmarAIAssistant) {
      fields.U8(message.ResponseType).U8(message.Reaction).I32(message.InputHistoricID);
    }
  }
  fields.Text16(message.InputOutputText).Append(VelmarAILinks(message.arLinks));
  fields.Append(VelmarAIContexts(message.arContexts)).I32(message.SelectedContextID);
  return fields.Append(VelmarAICodeHistory(message)).I32(message.SelectedStrixID);
}

// The messages of a session, as answered: each one already written, with the fields of the answer's version.
struct VelmarAISessionsAnswer {
  std::uint8_t nVersion = c_nVelmarAIHistoryVersion;
  std::string strSessionID;
  TVelmarAIHistoryAnswer answer = TVelmarAIHistoryAnswer::Update;
  bool bLast = true;
  std::vector<TFields> lstMessages;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).Text8(strSessionID).U8(static_cast<std::uint8_t>(answer)).U8(bLast);
    body.I32(static_cast<std::int32_t>(lstMessages.size()));
    for (const TFields& message : lstMessages) body.Append(message);
    return VelmarAIAnswer(TVelmarAIMessage::GetSessions, body);
  }
};

struct VelmarAISessionSummary {
  std::string strSessionID;
  bool bLast = false;
  std::vector<TFields> lstMessages;
};

// The sessions' summaries; one that is no update carries nothing after it.
struct VelmarAISummaryAnswer {
  std::uint8_t nVersion = c_nVelmarAIHistoryVersion;
  TVelmarAIHistoryAnswer answer = TVelmarAIHistoryAnswer::Update;
  bool bLast = true;
  std::vector<VelmarAISessionSummary> lstSessions;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).U8(static_cast<std::uint8_t>(answer));
    if (answer == TVelmarAIHistoryAnswer::Update) {
      body.U8(bLast).U16(static_cast<std::uint16_t>(lstSessions.size()));
      for (const VelmarAISessionSummary& session : lstSessions) {
        body.Text8(session.strSessionID).U8(session.bLast).I32(static_cast<std::int32_t>(session.lstMessages.size()));
        for (const TFields& message : session.lstMessages) body.Append(message);
      }
    }
    return VelmarAIAnswer(TVelmarAIMessage::Summary, body);
  }
};

// The result of a session's deletion: 0 deleted, 1 failed.
inline TBytes VelmarAIDeleteSessionAnswer(std::string_view strSessionID, std::uint8_t nResult,
                                          std::uint8_t nVersion = 1) {
  return VelmarAIAnswer(TVelmarAIMessage::DeleteHistoricSession,
                        TFields().U8(nVersion).Text8(strSessionID).U8(nResult));
}

// --- The history's requests ------------------------------------------------------------------------------------------

inline TBytes VelmarAISummaryRequest(std::uint32_t nChecksum) {
  return VelmarAIRequest(TVelmarAIMessage::Summary, c_nVelmarAIHistoryVersion, TFields().U32(nChecksum));
}

inline TBytes VelmarAIGetSessionsRequest(std::string_view strSessionID, std::uint32_t nChecksum) {
  return VelmarAIRequest(TVelmarAIMessage::GetSessions, c_nVelmarAIHistoryVersion,
                         TFields().Text8(strSessionID).U32(nChecksum));
}

inline TBytes VelmarAIDeleteSessionRequest(std::string_view strSessionID) {
  return VelmarAIRequest(TVelmarAIMessage::DeleteHistoricSession, 1, TFields().Text8(strSessionID));
}

// A session kept by the client, sent whole.
struct VelmarAILocalSession {
  std::string strSessionID;
  bool bLast = true;
  std::vector<TVelmarAIHistoryMessage> lstMessages;

  TBytes Bytes() const {
    TFields body;
    body.Text8(strSessionID).U8(bLast).I32(static_cast<std::int32_t>(lstMessages.size()));
    for (const TVelmarAIHistoryMessage& message : lstMessages) body.Append(VelmarAIHistorySentMessage(message));
    return VelmarAIRequest(TVelmarAIMessage::SendLocalSession, c_nVelmarAIHistoryVersion, body);
  }
};

// What the window did with an answer's output: a new message or an update carries the output, a new message's first
// packet its question and agent too; a selection names what was selected; a delete carries nothing more.
struct VelmarAIOutputCallback {
  std::int32_t nMessageID = 0;
  std::string strSessionID;
  THistoricOutputCallbackStatus status = THistoricOutputCallbackStatus::hocsOk;
  bool bFirst = false;
  bool bLast = false;
  std::int32_t nInputHistoricID = 0;
  bool bTemporaryMessage = false;
  TVelmarAIAgent agent = TVelmarAIAgent::Auto;
  std::uint8_t nMessageType = 0;
  std::string strOutput;
  std::vector<TVelmarAIHistoryContext> lstContexts;
  std::uint8_t nSelectedType = 0;
  std::int32_t nSelectedID = 0;

  TBytes Bytes() const {
    using enum THistoricOutputCallbackStatus;
    TFields body;
    body.I32(nMessageID).Text8(strSessionID).U8(static_cast<std::uint8_t>(status));
    if (status == hocsMessageUpdate || status == hocsNewMessage) {
      body.U8(bFirst).U8(bLast);
      if (status == hocsNewMessage && bFirst) {
        body.I32(nInputHistoricID).U8(bTemporaryMessage).U8(static_cast<std::uint8_t>(agent));
      }
      if (bFirst) body.U8(nMessageType);
      body.Text16(strOutput).Append(VelmarAIContexts(lstContexts));
    } else if (status == hocsSelectionUpdate) {
      body.U8(nSelectedType).I32(nSelectedID);
    }
    return VelmarAIRequest(TVelmarAIMessage::HistoricOutputCallback, c_nVelmarAIHistoryVersion, body);
  }
};

}  // namespace velmar::test::info
