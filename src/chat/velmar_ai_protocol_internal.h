// What the sources of the assistant decoder share: the wire's constants, its text forms and the post to the window.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "platform/exceptions.h"

namespace velmar::velmar_ai {

// Frames are built whole and must fit the Info connection's frame.
inline constexpr std::size_t c_nMaxFrameBytes = 8192;
inline constexpr std::size_t c_nBodyStart = 5;  // the version byte
inline constexpr std::int64_t c_nSlowMessageTime = 500'000'000;

// The version of each message, sent in requests and required of what arrives.
inline constexpr std::uint8_t c_nInferenceVersion = 7;
inline constexpr std::uint8_t c_nFeedbackVersion = 4;
inline constexpr std::uint8_t c_nInfoErrorVersion = 1;
inline constexpr std::uint8_t c_nAgentTypeVersion = 1;
inline constexpr std::uint8_t c_nNewSessionVersion = 1;
inline constexpr std::uint8_t c_nAgentLimitVersion = 1;
inline constexpr std::uint8_t c_nHistoricOutputCallbackVersion = 2;
inline constexpr std::uint8_t c_nSummaryVersion = 2;
inline constexpr std::uint8_t c_nGetSessionsVersion = 2;
inline constexpr std::uint8_t c_nSendLocalSummaryVersion = 2;
inline constexpr std::uint8_t c_nSendLocalSessionVersion = 2;
inline constexpr std::uint8_t c_nDeleteHistoricSessionVersion = 1;

// A request that does not fit its frame or the width of one of its counts.
VELMAR_EXCEPTION(ETooLarge, EWriteError);

inline void WriteSessionText(TByteWriter& out, std::string_view session) { out.Text(session, AnsiStr8); }
inline void WriteText2(TByteWriter& out, std::string_view text) { out.Text(text, Utf8Str16); }

template <class Count>
void WriteCount(TByteWriter& out, std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<Count>::max())) {
    throw ETooLarge("A count beyond its field");
  }
  out.Write(static_cast<Count>(count));
}

// Writes an entry behind a UInt16 length that counts the entry from its first byte.
template <class Body>
void WriteEntry(TByteWriter& out, Body&& writeEntry) {
  const std::size_t start = out.Position();
  out.Word(0);
  writeEntry();
  const std::size_t length = out.Position() - start;
  if (length > std::numeric_limits<std::uint16_t>::max()) throw ETooLarge("An entry beyond its length field");
  out.At(start).Word(static_cast<std::uint16_t>(length));
}

// Reads an entry behind its UInt16 length, which counts the entry from its first byte, and goes to its end, past what
// a newer server adds. A length that does not cover what was read of the entry would send the reader back over bytes
// it has read, so that a few bytes could stand for any number of entries: the frame is refused.
template <class Body>
void ReadEntry(TByteReader& in, Body&& readEntry) {
  const std::size_t start = in.Position();
  const std::uint16_t length = in.Word();
  readEntry();
  if (start + length < in.Position()) throw EReadError("An entry longer than the size it gives");
  in.Seek(start + length);
}

// The window gets the response, which it then owns; without a window nothing is posted and the response is freed.
template <class... Values>
void PostToAssistant(std::int32_t nMessageID, Values&&... values) {
  const TWindowHandle window = g_AssistantWindowHandle;
  if (window != NoWindow) SafePostMessage(window, nMessageID, std::forward<Values>(values)...);
}

inline bool AssistantWindowExists() { return g_AssistantWindowHandle != NoWindow; }

}  // namespace velmar::velmar_ai
