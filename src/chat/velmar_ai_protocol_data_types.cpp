/*
 * Turns the assistant's requests and responses into text for the log. Most ToString methods start
 * with the line of TVelmarAIProtocolData, which gives message, session and type, and append their
 * own fields. TVelmarAIProtocolMessage wraps the text of the data it holds between the request id
 * and the sent flag. The history types print counts in place of their contents, while an inference
 * response is written out in full over several lines. Nothing here changes an object or keeps
 * state.
 */
#include "chat/velmar_ai_protocol_data_types.h"

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_CRLF = "\r\n";

// Adds the quotes and escapes nothing, so a quote or line break inside the text appears as it is.
// The result is for reading, not for parsing.
std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

// An empty list gives "[]", and an empty text inside a list still shows as a pair of quotes, so
// the number of elements can be seen.
std::string QuotedList(const std::vector<std::string>& texts) {
  std::string result = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) result += ", ";
    result += Quoted(texts[i]);
  }
  return result + "]";
}

// A link becomes a list of four quoted texts in fixed order, empty ones included, so a position
// identifies its field: [["a", "", "", "d"]] has a Link and an Episode.
std::string LinksText(const std::vector<TVelmarAILink>& links) {
  std::string result = "[";
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i > 0) result += ", ";
    const auto& link = links[i];
    result += QuotedList({link.Link, link.Origin, link.Playlist, link.Episode});
  }
  return result + "]";
}

}  // namespace

std::string ProtocolTypeToStr(TVelmarAIProtocolType type) { return BareEnumName(type); }

// The status is passed as a plain byte and becomes the enum here, just to look up its name.
std::string ResponseStatusToStr(std::uint8_t status) { return BareEnumName(TVelmarAIResponseStatus{status}); }

std::string FeedbackTypeToStr(TVelmarAIFeedbackType type) { return BareEnumName(type); }

std::string TVelmarAIProtocolData::ToString() const {
  return fmt::format("MessageID={} | SessionID={} | Type={}", MessageID, SessionID, ProtocolTypeToStr(ProtocolType));
}

std::string TVelmarAIProtocolMessage::ToString() const {
  std::string text = fmt::format("RequestID={}", RequestID);
  // A message without data is allowed and prints only its request id and sent flag.
  if (Data) text += " | " + Data->ToString();
  return text + fmt::format(" | Sent={}", BoolToStr(Sent));
}

std::string TVelmarAIInferenceRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() +
         fmt::format(" | Input={} | AgentType={}", Quoted(Input), AgentTypeToStr(Agent));
}

std::string TVelmarAIFeedbackRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" | Inference={} | FeedbackType={} | FeedbackMessage={}",
                                                         Inference, FeedbackTypeToStr(FeedbackType), FeedbackMessage);
}

std::string TVlemarAINewSessionRequest::ToString() const {
  std::string agents;
  for (std::size_t i = 0; i < AgentType.size(); ++i) {
    if (i > 0) agents += ", ";
    agents += AgentTypeToStr(AgentType[i]);
  }
  return TVelmarAIProtocolData::ToString() + fmt::format(" AgentType=[{}]", agents);
}

// The status is printed as its number, not its name; the output text and contexts are left out.
std::string TVelmarAIHistoricOutputCallbackRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" Status={}", Ord(Status));
}

std::string TVelmarAISummaryRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" Checksum={}", Checksum);
}

std::string TVelmarAIGetSessionsRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" Checksum={}", Checksum);
}

// Prints how many sessions are uploaded, not the messages in them, which keeps the line short
// however large the upload is.
std::string TVelmarAISendLocalSummaryRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" Last={} SessionCount={}", BoolToStr(Last), Summaries.size());
}

std::string TVelmarAISendLocalSessionRequest::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" Last={} MessageCount={}", BoolToStr(Last), Messages.size());
}

std::string TVelmarAIInferenceResponse::ToString() const {
  // A line break follows Timeout, ResponseType, Output and StrippedInput, so the long texts start
  // on lines of their own.
  std::string text =
      TVelmarAIProtocolData::ToString() +
      fmt::format("| Status={}| Timeout={}{}| ResponseType={}{}| Output={}{}| StrippedInput={}{}| Links={}",
                  ResponseStatusToStr(Status), BoolToStr(Timeout), c_CRLF, ResponseTypeToStr(ResponseType), c_CRLF,
                  Quoted(Output), c_CRLF, QuotedList(StrippedInput), c_CRLF, LinksText(Links));
  // Without actions the text ends at the links, with no heading for an empty section.
  if (Actions.empty()) return text;
  text += fmt::format("{}|   ----- Actions -----", c_CRLF);
  for (std::size_t i = 0; i < Actions.size(); ++i) {
    // A line holding a single bar separates two actions; two actions give the heading, the first,
    // the bar and the second. The pointers are followed unchecked, so the list must not hold a
    // null one.
    if (i > 0) text += fmt::format("{}|{}", c_CRLF, c_CRLF);
    text += fmt::format("{}{}", c_CRLF, Actions[i]->ToString());
  }
  return text;
}

// Leaves out the common line, so message and session do not appear in this text.
std::string TVlemarAIFeedbackResponse::ToString() const {
  return fmt::format("Status={} | FeedbackType={}", ResponseStatusToStr(Status), FeedbackTypeToStr(FeedbackType));
}

std::string TVlemarAIInfoErrorResponse::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" ErrorType={} Error={}", ErrorType, Error);
}

std::string TVlemarAIAgentTypeResponse::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" AgentType={}", AgentTypeToStr(AgentType));
}

std::string TVlemarAINewSessionResponse::ToString() const {
  std::string pairs;
  for (const auto& [agent, seconds] : AgentTimeout) {
    // An empty text marks the first pair, which works because a pair adds at least its brackets.
    // Two agents with 30 and 60 seconds end in ", 30), (" and ", 60)".
    if (!pairs.empty()) pairs += ", ";
    pairs += fmt::format("({}, {})", AgentTypeToStr(agent), seconds);
  }
  return TVelmarAIProtocolData::ToString() + fmt::format(" AgentTimeout=[{}]", pairs);
}

std::string TVelmarAISummaryResponse::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" HistoricResponseType={} Last={} SessionCount={}",
                                                         Ord(HistoricResponseType), BoolToStr(Last), Summaries.size());
}

// For an answer that is not an update, Last and the message count show the response's initial
// values, since the decoder stops reading before them.
std::string TVelmarAIGetSessionsResponse::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" HistoricResponseType={} Last={} MessageCount={}",
                                                         Ord(HistoricResponseType), BoolToStr(Last), Messages.size());
}

std::string TVelmarAIDeleteHistoricSessionResponse::ToString() const {
  return TVelmarAIProtocolData::ToString() + fmt::format(" DeleteResult={}", Ord(DeleteResult));
}

}  // namespace velmar
