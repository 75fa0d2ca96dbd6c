// The assistant's conversation history: the sessions and summaries that the interface asks for or uploads, the
// messages that it reports, the sessions that it deletes, and the server's answers. None of these answers names a
// request, so no request of them is kept.

#include <fmt/format.h>

#include "chat/velmar_ai_protocol_decoder.h"
#include "chat/velmar_ai_protocol_internal.h"
#include "core/byte_reader.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using namespace velmar_ai;

// Caps the log line: a shown byte takes three characters, so the dump stays at 768 characters plus
// the note on what was left out.
constexpr std::size_t c_nRawBytesShown = 256;

// The body as upper-case hexadecimal byte values, at most the first 256 of them.
std::string RawText(TByteSpan body) {
  std::string text;
  const std::size_t shown = std::min(body.size(), c_nRawBytesShown);
  // Two digits and a space per byte: the bytes 10 and 255 give "0A FF ". A body of 300 bytes shows
  // 256 of them and ends with "... (44 more bytes)".
  for (std::size_t i = 0; i < shown; ++i) text += fmt::format("{:02X} ", body[i]);
  if (body.size() > shown) text += fmt::format("... ({} more bytes)", body.size() - shown);
  return text;
}

// Writes a 16-bit count, then type, text and link of each context. ReadHistoryMessage takes
// contexts in the same field order, so a change here has to be matched there.
void WriteContexts(TByteWriter& out, const std::vector<TVelmarAIHistoryContext>& contexts) {
  WriteCount<std::uint16_t>(out, contexts.size());
  for (const auto& context : contexts) {
    WriteEntry(out, [&] {
      out.Byte(context.ContextType);
      WriteText2(out, context.ContextText);
      WriteText2(out, context.ContextLink);
    });
  }
}

// A message as the client sends it: the assistant's own carry their kind, reaction and question; pending and error
// flags stay behind.
void WriteHistoryMessage(TByteWriter& out, const TVelmarAIHistoryMessage& message) {
  // The ids and the two flags come first because the reader needs AuthorID and MessageFirst to
  // know which of the following fields are present.
  out.Int32(message.HistoricID);
  out.Int32(message.AuthorID);
  out.Boolean(message.MessageFirst);
  out.Boolean(message.MessageLast);
  // A message can be sent in parts. Date, type and agent travel with the first part; a later part
  // goes straight from the flags to its text.
  if (message.MessageFirst) {
    out.Double(message.SentDate);
    out.Byte(message.MessageType);
    out.Byte(message.RequestAgent);
    if (message.AuthorID == c_nAssistantAuthorID) {
      out.Byte(message.ResponseType);
      out.Byte(message.Reaction);
      out.Int32(message.InputHistoricID);
    }
  }
  WriteText2(out, message.InputOutputText);
  WriteCount<std::uint16_t>(out, message.arLinks.size());
  for (const auto& link : message.arLinks) {
    WriteEntry(out, [&] {
      for (const auto* text : {&link.LinkURL, &link.LinkTitle, &link.LinkDescription, &link.LinkSource}) {
        WriteText2(out, *text);
      }
    });
  }
  WriteContexts(out, message.arContexts);
  // Written for any part, whereas the server's layout carries the two selected ids on a first part
  // only. The two layouts are not mirror images, so one cannot be derived from the other.
  out.Int32(message.SelectedContextID);
  WriteCount<std::uint16_t>(out, message.arStrixItems.size());
  // The flag sits between the count of the items and the items themselves; the reader relies on
  // this order.
  out.Boolean(message.StrixContinue);
  for (const auto& item : message.arStrixItems) {
    WriteEntry(out, [&] {
      out.Byte(item.StrixType);
      WriteText2(out, item.StrixText);
    });
  }
  out.Int32(message.SelectedStrixID);
}

// Reads a 16-bit count and calls readEntry that many times through ReadEntry. The callback appends
// its own element; a count of zero leaves the list empty.
template <class Body>
void ReadHistoryEntries(TByteReader& in, Body&& readEntry) {
  const std::uint16_t count = in.Word();
  for (std::uint16_t i = 0; i < count; ++i) ReadEntry(in, readEntry);
}

// A message as the server sends it; links only from version 2 on.
TVelmarAIHistoryMessage ReadHistoryMessage(TByteReader& in, std::uint8_t version) {
  // Fields that the part does not carry keep the defaults of the struct, so a later part comes
  // back without a date, type, agent or selection of its own.
  TVelmarAIHistoryMessage message;
  message.HistoricID = in.Int32();
  message.AuthorID = in.Int32();
  message.MessageFirst = in.Boolean();
  message.MessageLast = in.Boolean();
  if (message.MessageFirst) {
    message.SentDate = in.Double();
    message.MessageType = in.Byte();
    message.RequestAgent = in.Byte();
    // For the assistant's messages the server sends the reaction alone; kind and question, which
    // WriteHistoryMessage adds in this place, are not in this layout.
    if (message.AuthorID == c_nAssistantAuthorID) message.Reaction = in.Byte();
  }
  message.InputOutputText = ReadVelmarAIText(in);
  // A version 1 body has no link count at all. Reading one anyway would take the count of the
  // contexts for it and shift all that follows.
  if (version > 1) {
    ReadHistoryEntries(in, [&] {
      TVelmarAIHistoryLink& link = message.arLinks.emplace_back();
      for (auto* text : {&link.LinkURL, &link.LinkTitle, &link.LinkDescription, &link.LinkSource}) {
        *text = ReadVelmarAIText(in);
      }
    });
  }
  ReadHistoryEntries(in, [&] {
    TVelmarAIHistoryContext& context = message.arContexts.emplace_back();
    context.ContextType = in.Byte();
    context.ContextText = ReadVelmarAIText(in);
    context.ContextLink = ReadVelmarAIText(in);
  });
  if (message.MessageFirst) message.SelectedContextID = in.Int32();
  // ReadHistoryEntries does not fit here, since StrixContinue stands between the count and the
  // first item. The count is therefore read by hand and the loop written out.
  const std::uint16_t items = in.Word();
  message.StrixContinue = in.Boolean();
  for (std::uint16_t i = 0; i < items; ++i) {
    ReadEntry(in, [&] {
      TVelmarAIHistoryStrixItem& item = message.arStrixItems.emplace_back();
      item.StrixType = in.Byte();
      item.StrixText = ReadVelmarAIText(in);
    });
  }
  if (message.MessageFirst) {
    message.SelectedStrixID = in.Int32();
    message.Pending = in.Boolean();
    // The error byte exists only behind a set pending flag. Reading it without that flag would eat
    // the first byte of the next message.
    if (message.Pending) message.Error = in.Boolean();
  }
  return message;
}

std::vector<TVelmarAIHistoryMessage> ReadHistoryMessages(TByteReader& in, std::uint8_t version) {
  // At least the ids, the flags and three empty counts.
  constexpr std::size_t c_nSmallestMessage = 4 + 4 + 2 + 2 + 2 + 2 + 1;
  // The smallest message takes 17 bytes: 8 for the ids, 2 for the flags, 6 for the empty text,
  // contexts and items, 1 for StrixContinue. A claimed count of 1000 thus needs at least 17000
  // bytes. Version 2 adds a link count, but the lower figure has to hold for version 1 too.
  const std::size_t count = in.CheckedCount(in.Int32(), c_nSmallestMessage);
  std::vector<TVelmarAIHistoryMessage> messages;
  for (std::size_t i = 0; i < count; ++i) messages.push_back(ReadHistoryMessage(in, version));
  return messages;
}

// Reads the version of a history answer, which any but 0 passes; the two that carry messages log their bytes first.
bool ReadHistoryVersion(std::string_view handler, TByteReader& in, std::uint8_t& version, bool logRaw) {
  if (logRaw) {
    // Taken before the version byte is read, so the dump begins with that byte and shows the body
    // even when the version is then refused.
    const TByteSpan body = in.Rest();
    AppendLogVelmar("TVelmarAIProtocolDecoder.{} RAW (len={}): {}", handler, body.size(), RawText(body));
  }
  version = in.Byte();
  // On false the three callers return at once: the answer is logged and nothing is posted to the
  // assistant.
  if (version != 0) return true;
  AppendLogVelmar("TVelmarAIProtocolDecoder.{}: version inválida={}", handler, version);
  return false;
}

}  // namespace

void TVelmarAIProtocolDecoder::SendGetSessionsRequest(std::unique_ptr<TVelmarAIGetSessionsRequest> request) {
  // Bound before the pointer is moved into Send. Moving a unique_ptr leaves the object where it
  // is, so the reference stays good for as long as the object lives; the writer must run within
  // that time, and before Send returns, as it captures by reference.
  const auto& sessions = *request;
  Send(
      {.strOperation = "SendGetSessionsRequest", .nVersion = c_nGetSessionsVersion, .bKeep = false}, std::move(request),
      nullptr,
      [&](TByteWriter& out, std::int64_t) {
        WriteSessionText(out, sessions.SessionID);
        out.UInt32(sessions.Checksum);
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendGetSessionsRequest: {}", entry.ToString());
      });
}

void TVelmarAIProtocolDecoder::SendSummaryRequest(std::unique_ptr<TVelmarAISummaryRequest> request) {
  // Copied out before the move, so the writer needs nothing from the request object.
  const std::uint32_t checksum = request->Checksum;
  Send(
      {.strOperation = "SendSummaryRequest", .nVersion = c_nSummaryVersion, .bKeep = false}, std::move(request),
      nullptr, [checksum](TByteWriter& out, std::int64_t) { out.UInt32(checksum); },
      [](const TVelmarAIProtocolMessage& entry, std::size_t) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendSummaryRequest: {}", entry.ToString());
      });
}

// Uploads summaries in one or more messages, with Last telling whether more follow. A summary is
// its session, its own last flag and its messages in the layout of WriteHistoryMessage.
void TVelmarAIProtocolDecoder::SendSendLocalSummaryRequest(std::unique_ptr<TVelmarAISendLocalSummaryRequest> request) {
  const auto& upload = *request;
  Send(
      {.strOperation = "SendSendLocalSummaryRequest",
       .nVersion = c_nSendLocalSummaryVersion,
       .bKeep = false,
       .CanSendLine = TCanSendLine::StateOnly},
      std::move(request), nullptr,
      [&](TByteWriter& out, std::int64_t) {
        out.Boolean(upload.Last);
        WriteCount<std::uint16_t>(out, upload.Summaries.size());
        for (const auto& summary : upload.Summaries) {
          WriteSessionText(out, summary.SessionID);
          out.Boolean(summary.SessionLast);
          // The count is a single byte here, so one summary has room for at most 255 messages.
          // SendSendLocalSessionRequest counts the messages of a whole session in 32 bits.
          WriteCount<std::uint8_t>(out, summary.Messages.size());
          for (const auto& message : summary.Messages) WriteHistoryMessage(out, message);
        }
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t bytes) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendSendLocalSummaryRequest: {} Bytes={}", entry.ToString(), bytes);
      });
}

// Uploads the messages of one session. The session and Last come once, ahead of the count, unlike
// the summary upload, where a session is named per summary.
void TVelmarAIProtocolDecoder::SendSendLocalSessionRequest(std::unique_ptr<TVelmarAISendLocalSessionRequest> request) {
  const auto& upload = *request;
  Send(
      {.strOperation = "SendSendLocalSessionRequest",
       .nVersion = c_nSendLocalSessionVersion,
       .bKeep = false,
       .CanSendLine = TCanSendLine::StateOnly},
      std::move(request), nullptr,
      [&](TByteWriter& out, std::int64_t) {
        WriteSessionText(out, upload.SessionID);
        out.Boolean(upload.Last);
        WriteCount<std::int32_t>(out, upload.Messages.size());
        for (const auto& message : upload.Messages) WriteHistoryMessage(out, message);
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t bytes) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendSendLocalSessionRequest: {} Bytes={}", entry.ToString(), bytes);
      });
}

// Reports a message of the conversation to the server. The status decides the layout: new and
// updated messages carry text, a selection update carries an id and its type, and any other status
// ends after the status itself.
void TVelmarAIProtocolDecoder::SendHistoricOutputCallbackRequest(
    std::unique_ptr<TVelmarAIHistoricOutputCallbackRequest> request) {
  const auto& callback = *request;
  Send(
      {.strOperation = "SendHistoricOutputCallbackRequest",
       .nVersion = c_nHistoricOutputCallbackVersion,
       .bKeep = false},
      std::move(request), nullptr,
      [&](TByteWriter& out, std::int64_t) {
        using enum THistoricOutputCallbackStatus;
        out.Int32(callback.MessageID);
        WriteSessionText(out, callback.SessionID);
        out.Write(callback.Status);
        if (callback.Status == hocsMessageUpdate || callback.Status == hocsNewMessage) {
          out.Boolean(callback.First);
          out.Boolean(callback.Last);
          // The question, the temporary flag and the agent belong to the first part of a new
          // message. An update with First unset therefore writes just First, Last, text and
          // contexts, while a new message with First set writes all eight fields.
          if (callback.Status == hocsNewMessage && callback.First) {
            out.Int32(callback.InputHistoricID);
            out.Boolean(callback.TemporaryMessage);
            out.Write(callback.AgentType);
          }
          // Outside the block above, because the first part of an update carries the type as well.
          if (callback.First) out.Byte(callback.MessageType);
          WriteText2(out, callback.Output);
          WriteContexts(out, callback.Contexts);
        } else if (callback.Status == hocsSelectionUpdate) {
          out.Write(callback.SelectedIDType);
          out.Int32(callback.SelectedID);
        }
      },
      [](const TVelmarAIProtocolMessage& entry, std::size_t bytes) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendHistoricOutputCallbackRequest: {} Bytes={}", entry.ToString(),
                        bytes);
      });
}

void TVelmarAIProtocolDecoder::SendDeleteHistoricSessionRequest(
    std::unique_ptr<TVelmarAIDeleteHistoricSessionRequest> request) {
  // Copied before the request is moved away, since both the writer and the log line use it.
  const std::string session = request->SessionID;
  Send(
      {.strOperation = "SendDeleteHistoricSessionRequest",
       .nVersion = c_nDeleteHistoricSessionVersion,
       .bKeep = false,
       .CanSendLine = TCanSendLine::StateOnly},
      std::move(request), nullptr, [&](TByteWriter& out, std::int64_t) { WriteSessionText(out, session); },
      [&](const TVelmarAIProtocolMessage& entry, std::size_t bytes) {
        AppendLogVelmar("TVelmarAIProtocolDecoder.SendDeleteHistoricSessionRequest: {} SessionID={} Bytes={}",
                        entry.ToString(), session, bytes);
      });
}

void TVelmarAIProtocolDecoder::ProcessGetSessionsResponse(TByteSpan body) {
  TByteReader in(body);
  std::uint8_t version = 0;
  if (!ReadHistoryVersion("ProcessGetSessionsResponse", in, version, true)) return;
  auto response = std::make_unique<TVelmarAIGetSessionsResponse>();
  // A failure while reading is logged and makes the result false; the half-filled response is then
  // dropped, not posted.
  const bool read = GuardedLog("TVelmarAIProtocolDecoder.ProcessGetSessionsResponse parse failed: ", [&] {
    response->SessionID = in.Text(AnsiStr8);
    response->HistoricResponseType = in.Read<THistoricResponseType>();
    AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessGetSessionsResponse: SessionID={} HistoricResponseType={}",
                    response->SessionID, Ord(response->HistoricResponseType));
    // Leaves the lambda, not the method. The reading still counts as successful, so an answer of
    // another kind is posted too, with its type set and no messages.
    if (response->HistoricResponseType != THistoricResponseType::hrtUpdate) return;
    response->Last = in.Boolean();
    const std::int32_t count = in.Int32();
    AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessGetSessionsResponse: Last={} MessageCount={}",
                    BoolToStr(response->Last), count);
    // The count was read early so that it is in the log even if the messages fail to parse.
    // Stepping back its four bytes lets ReadHistoryMessages read it again; without this the first
    // message's id would be taken for the count.
    in.Seek(in.Position() - sizeof count);
    response->Messages = ReadHistoryMessages(in, version);
  });
  if (!read) return;
  // Logged before the post, because the move leaves the pointer empty.
  AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessGetSessionsResponse OK: {}", response->ToString());
  PostToAssistant(WM_VELMAR_AI_GET_SESSIONS_RESPONSE, std::move(response));
}

void TVelmarAIProtocolDecoder::ProcessSummaryResponse(TByteSpan body) {
  TByteReader in(body);
  std::uint8_t version = 0;
  if (!ReadHistoryVersion("ProcessSummaryResponse", in, version, true)) return;
  auto response = std::make_unique<TVelmarAISummaryResponse>();
  const bool read = GuardedLog("TVelmarAIProtocolDecoder.ProcessSummaryResponse parse failed: ", [&] {
    response->HistoricResponseType = in.Read<THistoricResponseType>();
    AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessSummaryResponse: SessionID={} HistoricResponseType={}",
                    response->SessionID, Ord(response->HistoricResponseType));
    if (response->HistoricResponseType != THistoricResponseType::hrtUpdate) return;
    response->Last = in.Boolean();
    const std::uint16_t sessions = in.Word();
    AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessSummaryResponse: Last={} SessionCount={}",
                    BoolToStr(response->Last), sessions);
    // The sessions stand or fall together: if the third one cannot be read, the two before it are
    // dropped with the response.
    for (std::uint16_t i = 0; i < sessions; ++i) {
      TVelmarAIHistorySummaryItem& summary = response->Summaries.emplace_back();
      summary.SessionID = in.Text(AnsiStr8);
      summary.SessionLast = in.Boolean();
      const std::size_t start = in.Position();
      AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessSummaryResponse: Session={} MessageCount={}", summary.SessionID,
                      in.Int32());
      // The log line above consumed the message count, so the reader returns to the saved
      // position, where ReadHistoryMessages expects it.
      in.Seek(start);
      summary.Messages = ReadHistoryMessages(in, version);
    }
  });
  if (!read) return;
  AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessSummaryResponse OK: {}", response->ToString());
  PostToAssistant(WM_VELMAR_AI_SUMMARY_RESPONSE, std::move(response));
}

// Reads the session and the result of its deletion. There is no update type to test and no message
// list, and the version check is asked not to dump the bytes.
void TVelmarAIProtocolDecoder::ProcessDeleteHistoricSessionResponse(TByteSpan body) {
  TByteReader in(body);
  std::uint8_t version = 0;
  if (!ReadHistoryVersion("ProcessDeleteHistoricSessionResponse", in, version, false)) return;
  auto response = std::make_unique<TVelmarAIDeleteHistoricSessionResponse>();
  const bool read = GuardedLog("TVelmarAIProtocolDecoder.ProcessDeleteHistoricSessionResponse parse failed: ", [&] {
    response->SessionID = in.Text(AnsiStr8);
    response->DeleteResult = in.Read<THistoricSessionDeleteResult>();
  });
  if (!read) return;
  AppendLogVelmar("TVelmarAIProtocolDecoder.ProcessDeleteHistoricSessionResponse OK: {}", response->ToString());
  PostToAssistant(WM_VELMAR_AI_DELETE_SESSION_RESPONSE, std::move(response));
}

}  // namespace velmar
