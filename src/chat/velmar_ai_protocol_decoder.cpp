// The assistant's connection, its request bookkeeping and the messages of the conversation.

#include "chat/velmar_ai_protocol_decoder.h"

#include <fmt/format.h>

#include <array>

#include "chat/velmar_ai_protocol_internal.h"
#include "core/byte_reader.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/text_utils.h"
#include "hub/info/info_client_processor.h"
#include "hub/info/info_frames.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using namespace velmar_ai;

constexpr std::uint32_t c_nPendingTimerInterval = 1'000;
constexpr std::int64_t c_nRequestTimeout = 20'000'000'000;
constexpr std::int64_t c_nPacketTimeout = 10'000'000'000;  // after each packet, and for an agent of unknown time-out
constexpr std::size_t c_nInferenceChunkUnits = 2'560;

std::string OperationName(std::string_view operation) { return fmt::format("TVelmarAIProtocolDecoder.{}", operation); }

// A Wide-count text: a UInt16 count of UTF-16 units, then one ANSI byte for each, so that each half of a surrogate
// pair is a '?'.
void WriteWideCountText(TByteWriter& out, std::string_view text) {
  std::string characters;
  for (std::size_t position = 0; position < text.size();) {
    const char32_t codePoint = NextCodePoint(text, position);
    if (codePoint > 0xFFFF) {
      characters += "??";
    } else {
      AppendUtf8(characters, codePoint);
    }
  }
  WriteCount<std::uint16_t>(out, Utf16Length(text));
  out.Chars(characters, TTextEncoding::Ansi);
}

// The same text as the session's is written: single-byte characters behind a one-byte count.
std::string ReadSessionText(TByteReader& in) { return in.Text(AnsiStr8); }

TBytes BuildFrame(std::uint8_t type, std::uint8_t version, const std::function<void(TByteWriter&)>& writeBody) {
  std::array<std::uint8_t, c_nMaxFrameBytes> buffer{};
  TByteWriter out(buffer);
  BeginInfoFrame(out, TInfoRequest::VelmarAI);
  out.Byte(type);
  out.Byte(version);
  writeBody(out);
  EndInfoFrame(out);
  const auto written = out.Written();
  return TBytes(written.begin(), written.end());
}

template <class Response>
std::unique_ptr<Response> ResponseOf(std::int32_t nMessageID, std::string strSessionID) {
  auto response = std::make_unique<Response>();
  response->MessageID = nMessageID;
  response->SessionID = std::move(strSessionID);
  return response;
}

// The head of most answers: version, request id, message id and session.
struct TAnswerHead {
  std::int64_t nRequestID = 0;
  std::int32_t nMessageID = 0;
  std::string strSessionID;
};

TAnswerHead ReadAnswerHead(TByteReader& in) {
  TAnswerHead head;
  head.nRequestID = in.Int64();
  head.nMessageID = in.Int32();
  head.strSessionID = ReadSessionText(in);
  return head;
}

template <class ReadEntryAt>
void ReadEntries(TByteReader& in, std::size_t count, ReadEntryAt&& readEntry) {
  for (std::size_t i = 0; i < count; ++i) ReadEntry(in, [&] { readEntry(i); });
}

TAIActionParam ReadParam(TByteReader& in) {
  TAIActionParam param;
  ReadEntry(in, [&] {
    param.pnName = static_cast<TVelmarAIParamName>(in.Word());
    param.Value.Read(in);
  });
  return param;
}

std::vector<TAIActionParam> ReadParams(TByteReader& in) {
  std::vector<TAIActionParam> params;
  const std::uint16_t count = in.Word();
  for (std::uint16_t i = 0; i < count; ++i) params.push_back(ReadParam(in));
  return params;
}

}  // namespace

TVelmarAIProtocolDecoder::TVelmarAIProtocolDecoder(TInfoClientProcessor& a_Parent, TInfoClient& a_Client)
    : m_Parent(a_Parent),
      m_Client(a_Client),
      m_PendingTimer(TVelmarTimer::Disabled("TVelmarAIProtocolDecoder.m_PendingTimer", c_nPendingTimerInterval,
                                            [this] { CheckPendingTimeouts(); })) {}

TVelmarAIProtocolDecoder::~TVelmarAIProtocolDecoder() { m_PendingTimer.SetEnabled(false); }

void TVelmarAIProtocolDecoder::SetConnectionState(TServiceConnectionState state) {
  if (state == m_ConnectionState) return;
  m_ConnectionState = state;
  AppendLogVelmar("TVelmarAIProtocolDecoder.SetConnectionState: ConnectionState={}", ServiceStateToString(state));
  CanSend() ? Connected() : Disconnect();
}

void TVelmarAIProtocolDecoder::Connected() {
  m_ConnectionState = TServiceConnectionState::scsServiceConnected;
  PostToAssistant(WM_VELMAR_AI_CONNECTION_STATE, true);
}

void TVelmarAIProtocolDecoder::Disconnect() { PostToAssistant(WM_VELMAR_AI_CONNECTION_STATE, false); }

bool TVelmarAIProtocolDecoder::CanSend() const {
  return m_Parent.IsSocketConnected() && m_ConnectionState == TServiceConnectionState::scsServiceConnected;
}

std::unique_ptr<TVelmarAIProtocolMessage> TVelmarAIProtocolDecoder::AddPendingRequest(
    std::unique_ptr<TVelmarAIProtocolData> request, bool keep) {
  auto entry = std::make_unique<TVelmarAIProtocolMessage>();
  entry->RequestID = GetNextUniqueID();
  entry->Data = std::move(request);
  entry->Timeout = GetNanoTickCount() + c_nRequestTimeout;
  if (!keep) return entry;
  Keep(std::move(entry));
  return nullptr;
}

void TVelmarAIProtocolDecoder::Keep(std::unique_ptr<TVelmarAIProtocolMessage> entry) {
  const std::int64_t id = entry->RequestID;
  m_dctPendingRequests[id] = std::move(entry);
  UpdateTimer();
}

void TVelmarAIProtocolDecoder::UpdateTimer() { m_PendingTimer.SetEnabled(!m_dctPendingRequests.empty()); }

void TVelmarAIProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  if (const auto found = m_dctPendingRequests.find(nRequestID); found != m_dctPendingRequests.end()) {
    AppendLogVelmar("TVelmarAIProtocolDecoder.RequestDone {}", found->second->ToString());
    m_dctPendingRequests.erase(found);
  } else {
    AppendLogError("TVelmarAIProtocolDecoder.RequestDone RequestID={} not found", nRequestID);
  }
  UpdateTimer();
}

void TVelmarAIProtocolDecoder::ExtendTimeout(std::int64_t nanoseconds, std::int64_t nRequestID) {
  if (const auto found = m_dctPendingRequests.find(nRequestID); found != m_dctPendingRequests.end()) {
    found->second->Timeout = GetNanoTickCount() + nanoseconds;
  }
}

void TVelmarAIProtocolDecoder::CheckPendingTimeouts() {
  const std::int64_t now = GetNanoTickCount();
  std::vector<std::int64_t> expired;
  for (const auto& [id, entry] : m_dctPendingRequests) {
    if (entry->Data && entry->Data->ProtocolType == TVelmarAIProtocolType::vptInference && entry->Timeout < now) {
      expired.push_back(id);
    }
  }
  for (const std::int64_t id : expired) {
    m_hsTimeout.insert(id);
    const auto& request = static_cast<const TVelmarAIInferenceRequest&>(*m_dctPendingRequests.at(id)->Data);
    if (AssistantWindowExists()) {
      auto response = ResponseOf<TVelmarAIInferenceResponse>(request.MessageID, request.SessionID);
      response->Timeout = true;
      response->AgentType = request.Agent;
      const std::uint8_t status = Ord(TVelmarAIResponseStatus::vrsTimeout);
      response->Status = status;
      PostToAssistant(WM_VELMAR_AI_INFERENCE_RESPONSE, std::move(response), status);
    }
    RequestDone(id);
  }
}

void TVelmarAIProtocolDecoder::LogCannotSend(const TSendRules& rules) const {
  const auto operation = OperationName(rules.strOperation);
  const auto state = ServiceStateToString(m_ConnectionState);
  switch (rules.CanSendLine) {
    case TCanSendLine::Long:
      AppendLogVelmar("{}: CanSend=False | SocketConnected: {} | ConnectionState: {}", operation,
                      BoolToStr(m_Parent.IsSocketConnected()), state);
      break;
    case TCanSendLine::Short: AppendLogVelmar("{}: CanSend=False", operation); break;
    case TCanSendLine::StateOnly: AppendLogVelmar("{}: CanSend=False | ConnectionState: {}", operation, state); break;
  }
}

void TVelmarAIProtocolDecoder::PostInferenceFailure(const TVelmarAIInferenceRequest& request,
                                                    std::uint8_t status) const {
  if (!AssistantWindowExists()) return;
  auto response = ResponseOf<TVelmarAIInferenceResponse>(request.MessageID, request.SessionID);
  response->Status = status;
  PostToAssistant(WM_VELMAR_AI_INFERENCE_RESPONSE, std::move(response), status);
}

void TVelmarAIProtocolDecoder::Send(const TSendRules& rules, std::unique_ptr<TVelmarAIProtocolData> request,
                                    const std::function<void()>& onCannotSend, const TWriteBody& writeBody,
                                    const TLogSent& logSent) {
  SendFrames(rules, std::move(request), onCannotSend, {writeBody}, logSent);
}

// The frames are all built before the request is kept or any of them goes, so a request too large for its frame
// ends without a trace on the wire.
void TVelmarAIProtocolDecoder::SendFrames(const TSendRules& rules, std::unique_ptr<TVelmarAIProtocolData> request,
                                          const std::function<void()>& onCannotSend,
                                          const std::vector<TWriteBody>& bodies, const TLogSent& logSent) {
  if (!CanSend()) {
    LogCannotSend(rules);
    if (onCannotSend) onCannotSend();
    return;
  }
  const std::uint8_t type = Ord(request->ProtocolType);
  const std::string requestText = request->ToString();
  auto entry = AddPendingRequest(std::move(request), false);
  const auto run = [&] {
    std::vector<TBytes> frames;
    try {
      for (const auto& body : bodies) {
        frames.push_back(BuildFrame(type, rules.nVersion, [&](TByteWriter& out) { body(out, entry->RequestID); }));
      }
    } catch (const EWriteError&) {
      AppendLogError("{}: TooLarge | {}", OperationName(rules.strOperation), requestText);
      if (onCannotSend) onCannotSend();
      return;
    }
    TVelmarAIProtocolMessage* kept = entry.get();
    if (rules.bKeep) Keep(std::move(entry));
    bool sent = true;
    for (const auto& frame : frames) {
      sent = m_Parent.SendMessageToServer(frame) && sent;
      kept->Sent = sent;
      logSent(*kept, frame.size());
    }
  };
  if (!rules.bGuarded) return run();
  Guarded(run, [&](const std::string& error) {
    TExceptionObject::SilentException(this, fmt::format("{}: Error | {}", OperationName(rules.strOperation), error));
  });
}

void TVelmarAIProtocolDecoder::SendInferenceRequest(std::unique_ptr<TVelmarAIInferenceRequest> request) {
  const auto& inference = *request;
  const std::size_t total = Utf16Length(inference.Input);
  // The input goes in chunks of whole characters, each its own frame under the same request id.
  std::vector<std::string_view> chunks;
  std::vector<std::size_t> ends;
  std::string_view rest = inference.Input;
  std::size_t end = 0;
  while (!rest.empty()) {
    std::size_t bytes = Utf8FitUnits(rest, c_nInferenceChunkUnits);
    if (bytes == 0) bytes = rest.size();  // never: a character takes at most two units
    const auto chunk = rest.substr(0, bytes);
    end += Utf16Length(chunk);
    chunks.push_back(chunk);
    ends.push_back(end);
    rest.remove_prefix(bytes);
  }
  std::vector<TWriteBody> bodies;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const bool last = i + 1 == chunks.size();
    bodies.push_back([&inference, chunk = chunks[i], last](TByteWriter& out, std::int64_t nRequestID) {
      out.Int64(nRequestID);
      out.Int32(inference.MessageID);
      WriteSessionText(out, inference.SessionID);
      out.Boolean(last);
      out.Write(inference.Agent);
      out.Byte(inference.Mode);
      WriteText2(out, chunk);
    });
  }
  std::size_t frame = 0;
  const auto onCannotSend = [&] { PostInferenceFailure(inference, Ord(TVelmarAIResponseStatus::vrsError)); };
  std::unique_ptr<TVelmarAIProtocolData> data = std::move(request);
  SendFrames({.strOperation = "SendInferenceRequest", .nVersion = c_nInferenceVersion}, std::move(data), onCannotSend,
             bodies, [&](const TVelmarAIProtocolMessage& entry, std::size_t) {
               const bool last = frame + 1 == ends.size();
               AppendLogVelmar("TVelmarAIProtocolDecoder.SendInferenceRequest: Progress=({}/{}) Last={} {}",
                               ends[frame], total, BoolToStr(last), entry.ToString());
               ++frame;
             });
}

void TVelmarAIProtocolDecoder::SendFeedbackRequest(std::unique_ptr<TVelmarAIFeedbackRequest> request) {
  const auto& feedback = *request;
  std::unique_ptr<TVelmarAIProtocolData> data = std::move(request);
  Send(
      {.strOperation = "SendFeedbackRequest",
       .nVersion = c_nFeedbackVersion,
       .CanSendLine = TCanSendLine::Short,
       .bGuarded = false},
      std::move(data),
      [] {
        PostToAssistant(WM_VELMAR_AI_FEEDBACK_RESPONSE, std::unique_ptr<TVlemarAIFeedbackResponse>(), std::uint8_t{1});
      },
      [&](TByteWriter& out, std::int64_t nRequestID) {
        out.Int64(nRequestID);
        out.Int32(feedback.MessageID);
        WriteSessionText(out, feedback.SessionID);
        out.Write(feedback.FeedbackType);
        WriteWideCountText(out, feedback.Inference);
        if (feedback.FeedbackType == TVelmarAIFeedbackType::vftMessage) WriteText2(out, feedback.FeedbackMessage);
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendFeedbackRequest: {}", entry.ToString());
      });
}

void TVelmarAIProtocolDecoder::SendNewSessionRequest(std::unique_ptr<TVlemarAINewSessionRequest> request) {
  const auto& session = *request;
  std::unique_ptr<TVelmarAIProtocolData> data = std::move(request);
  Send(
      {.strOperation = "SendNewSessionRequest", .nVersion = c_nNewSessionVersion}, std::move(data), nullptr,
      [&](TByteWriter& out, std::int64_t nRequestID) {
        out.Int64(nRequestID);
        WriteSessionText(out, session.SessionID);
        WriteCount<std::uint8_t>(out, session.AgentType.size());
        for (const auto agent : session.AgentType) out.Write(agent);
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendNewSessionRequest: {}", entry.ToString());
      });
}

// No answer names the request, so it is not kept.
void TVelmarAIProtocolDecoder::SendAgentLimitRequest(std::unique_ptr<TVlemarAIAgentLimitRequest> request) {
  Send(
      {.strOperation = "SendAgentLimitRequest", .nVersion = c_nAgentLimitVersion, .bKeep = false}, std::move(request),
      nullptr, [](TByteWriter&, std::int64_t) {},
      [](const TVelmarAIProtocolMessage& entry, std::size_t) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendAgentLimitRequest: {}", entry.ToString());
      });
}

void TVelmarAIProtocolDecoder::ProcessMessage(TByteSpan frame) {
  const TStopwatch watch;
  std::uint8_t type = 0;
  Guarded(
      [&] {
        if (frame.size() < c_nBodyStart + 1) throw EReadError("A frame without its message type");
        // Offsets are the frame's; the end byte is no part of the body.
        TByteReader in(frame.first(frame.size() - 1));
        in.Seek(4);
        type = in.Byte();
        AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessMessage: ProtocolType={}",
                        ProtocolTypeToStr(TVelmarAIProtocolType{type}));
        Dispatch(type, in, frame.first(frame.size() - 1).subspan(c_nBodyStart));
      },
      [&](const std::string& error) {
        const std::string className = CurrentExceptionClassName();
        AppendLogConnection(
            fmt::format("TVelmarAIProtocolDecoder.ProcessMessage :{} : ERROR={} : {}", type, className, error),
            BrivantoServiceType::nstInfo);
        TExceptionObject::SilentException(
            this, fmt::format("TVelmarAIProtocolDecoder.ProcessMessage : {} : ERROR={} : {}", type, className, error));
      });
  if (const auto elapsed = watch.ElapsedNanos(); elapsed > c_nSlowMessageTime) {
    AppendLogPerformance(fmt::format("TVelmarAIProtocolDecoder.ProcessMessage : {}", type), PerformanceLogType::pltInfo,
                         elapsed);
  }
}

void TVelmarAIProtocolDecoder::Dispatch(std::uint8_t type, TByteReader& in, TByteSpan body) {
  // A message older than its version is dropped without a word.
  const auto versioned = [&](std::uint8_t version, void (TVelmarAIProtocolDecoder::*handler)(TByteReader&)) {
    if (in.Byte() >= version) (this->*handler)(in);
  };
  using enum TVelmarAIProtocolType;
  switch (TVelmarAIProtocolType{type}) {
    case vptInference: return versioned(c_nInferenceVersion, &TVelmarAIProtocolDecoder::ProcessInferenceResponse);
    case vptFeedback: return versioned(c_nFeedbackVersion, &TVelmarAIProtocolDecoder::ProcessFeedbackResponse);
    case vptInfoError: return versioned(c_nInfoErrorVersion, &TVelmarAIProtocolDecoder::ProcessInfoErrorResponse);
    case vptAgentInfo: return versioned(c_nAgentTypeVersion, &TVelmarAIProtocolDecoder::ProcessAgentTypeResponse);
    case vptNewSession: return versioned(c_nNewSessionVersion, &TVelmarAIProtocolDecoder::ProcessNewSessionResponse);
    case vptAgentLimit: return versioned(c_nAgentLimitVersion, &TVelmarAIProtocolDecoder::ProcessAgentLimitResponse);
    case vptSummaryRequest: return ProcessSummaryResponse(body);
    case vptGetSessions: return ProcessGetSessionsResponse(body);
    case vptDeleteHistoricSession: return ProcessDeleteHistoricSessionResponse(body);
    default: return;
  }
}

// Answers arrive in packets whose texts are joined; the details, and with them the kind of the answer, come in one of
// them, and the kind rules how the rest of every packet reads.
void TVelmarAIProtocolDecoder::ProcessInferenceResponse(TByteReader& in) {
  const auto head = ReadAnswerHead(in);
  const auto found = m_dctPendingInference.find(head.nRequestID);
  std::unique_ptr<TVelmarAIInferenceResponse> fresh;
  if (found == m_dctPendingInference.end()) fresh = std::make_unique<TVelmarAIInferenceResponse>();
  TVelmarAIInferenceResponse& response = fresh ? *fresh : *found->second;
  if (m_hsTimeout.contains(head.nRequestID)) response.Timeout = true;
  response.MessageID = head.nMessageID;
  response.SessionID = head.strSessionID;

  const bool details = in.Boolean();
  const bool last = in.Boolean();
  response.Output += ReadVelmarAIText(in);
  if (details) ReadInferenceDetails(in, response);
  using enum TVelmarAIResponseType;
  switch (response.ResponseType) {
    case vrtAction:
    case vrtLLM: ReadActions(in, response); break;
    case vrtStrix: ReadStrixItems(in, response); break;
    default: break;
  }

  if (!last) {
    if (fresh) m_dctPendingInference[head.nRequestID] = std::move(fresh);
    ExtendTimeout(c_nPacketTimeout, head.nRequestID);
    return;
  }
  AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessInferenceReponse: Last=True | {}", response.ToString());
  std::unique_ptr<TVelmarAIInferenceResponse> done = std::move(fresh);
  if (!done) {
    done = std::move(found->second);
    m_dctPendingInference.erase(found);
  }
  RequestDone(head.nRequestID);
  const std::uint8_t status = done->Status;
  PostToAssistant(WM_VELMAR_AI_INFERENCE_RESPONSE, std::move(done), status);
}

void TVelmarAIProtocolDecoder::ReadInferenceDetails(TByteReader& in, TVelmarAIInferenceResponse& response) {
  response.ResponseType = in.Read<TVelmarAIResponseType>();
  response.Error = in.Boolean();
  response.AgentType = in.Read<TVelmarAIAgentType>();
  if (response.ResponseType == TVelmarAIResponseType::vrtAction) {
    const std::uint16_t count = in.Word();
    for (std::uint16_t i = 0; i < count; ++i) response.StrippedInput.push_back(ReadVelmarAIText(in));
  } else if (response.ResponseType == TVelmarAIResponseType::vrtLLM) {
    const std::uint16_t count = in.Word();
    for (std::uint16_t i = 0; i < count; ++i) {
      TVelmarAILink& link = response.Links.emplace_back();
      for (auto* text : {&link.Link, &link.Origin, &link.Playlist, &link.Episode}) *text = ReadVelmarAIText(in);
    }
  }
}

// Each entry starts with its length, so what a newer server adds to an action, a parameter or a confirmation is
// skipped.
void TVelmarAIProtocolDecoder::ReadActions(TByteReader& in, TVelmarAIInferenceResponse& response) {
  constexpr TVelmarAIActionType c_nConnect = 2;
  ReadEntries(in, in.Word(), [&](std::size_t) {
    auto action = std::make_unique<TAIAction>();
    action->ActionName = in.Byte();
    action->ActionType = in.Byte();
    action->ActionValue.Read(in);
    action->nValue = static_cast<std::int32_t>(action->ActionValue.nValue);
    if (action->ActionType == c_nConnect) action->strActionText = in.Text(AnsiStr8);
    action->arParams = ReadParams(in);
    action->arConfirm = ReadParams(in);
    response.Actions.push_back(std::move(action));
  });
}

void TVelmarAIProtocolDecoder::ReadStrixItems(TByteReader& in, TVelmarAIInferenceResponse& response) {
  const std::uint16_t count = in.Word();
  const bool continues = in.Boolean();
  ReadEntries(in, count, [&](std::size_t index) {
    const std::uint8_t itemType = in.Byte();
    const std::string text = ReadVelmarAIText(in);
    if (index == 0 && continues && !response.Strix.empty()) {
      auto& item = *response.Strix.back();
      item.SetItemType(itemType);
      item.AppendRawText(text);
      return;
    }
    auto item = std::make_unique<TVelmarAIStrixItem>(response.SessionID);
    item->SetItemType(itemType);
    item->SetRawText(text);
    response.Strix.push_back(std::move(item));
  });
}

void TVelmarAIProtocolDecoder::ProcessFeedbackResponse(TByteReader& in) {
  const auto head = ReadAnswerHead(in);
  auto response = ResponseOf<TVlemarAIFeedbackResponse>(head.nMessageID, head.strSessionID);
  response->FeedbackType = in.Read<TVelmarAIFeedbackType>();
  RequestDone(head.nRequestID);
  const std::uint8_t status = response->Status;
  PostToAssistant(WM_VELMAR_AI_FEEDBACK_RESPONSE, std::move(response), status);
}

void TVelmarAIProtocolDecoder::ProcessInfoErrorResponse(TByteReader& in) {
  const auto head = ReadAnswerHead(in);
  auto response = ResponseOf<TVlemarAIInfoErrorResponse>(head.nMessageID, head.strSessionID);
  response->ErrorType = in.Byte();
  response->Error = in.Text(AnsiStr16);
  RequestDone(head.nRequestID);
  PostToAssistant(WM_VELMAR_AI_ERROR_RESPONSE, std::move(response));
}

// The server names the agent that answers: the request now waits as long as that agent takes.
void TVelmarAIProtocolDecoder::ProcessAgentTypeResponse(TByteReader& in) {
  const auto head = ReadAnswerHead(in);
  auto response = ResponseOf<TVlemarAIAgentTypeResponse>(head.nMessageID, head.strSessionID);
  response->AgentType = in.Read<TVelmarAIAgentType>();
  const auto known = m_dctTimeouts.find(response->AgentType);
  const std::int64_t timeout = known != m_dctTimeouts.end() ? known->second : c_nPacketTimeout;
  ExtendTimeout(timeout, head.nRequestID);
  AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessAgentTypeResponse: {} Timeout={}", response->ToString(),
                  timeout / NanosPerSecond);
  PostToAssistant(WM_VELMAR_AI_AGENT_TYPE_RESPONSE, std::move(response));
}

void TVelmarAIProtocolDecoder::ProcessNewSessionResponse(TByteReader& in) {
  const std::int64_t requestID = in.Int64();
  auto response = ResponseOf<TVlemarAINewSessionResponse>(-1, ReadSessionText(in));
  ReadEntries(in, in.Byte(), [&](std::size_t) {
    const auto agent = in.Read<TVelmarAIAgentType>();
    const std::int32_t seconds = in.Int32();
    m_dctTimeouts[agent] = std::int64_t{seconds} * NanosPerSecond;
    response->AgentTimeout[agent] = seconds;
  });
  RequestDone(requestID);
  PostToAssistant(WM_VELMAR_AI_NEW_SESSION_RESPONSE, std::move(response));
}

void TVelmarAIProtocolDecoder::ProcessAgentLimitResponse(TByteReader& in) {
  auto response = std::make_unique<TVlemarAIAgentLimitResponse>();
  ReadEntries(in, in.Byte(), [&](std::size_t) {
    TVelmarAIAgentLimit limit;
    limit.AgentType = in.Read<TVelmarAIAgentType>();
    limit.nMaxLimit = in.Int32();
    limit.nCurrentUse = in.Int32();
    response->AgentLimit[limit.AgentType] = limit;
    AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessAgentLimitResponse: Agent={} CurrentUse={} MaxLimit={}",
                    AgentTypeToStr(limit.AgentType), limit.nCurrentUse, limit.nMaxLimit);
  });
  PostToAssistant(WM_VELMAR_AI_AGENT_LIMIT_RESPONSE, std::move(response));
}

}  // namespace velmar
