// What the sources of the trading-room decoder share: the frame limit and the writers of its fields. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_writer.h"
#include "hub/info/info_frames.h"
#include "platform/bytes.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"

namespace velmar {

// No request frame is longer: the server reads them into a buffer of this size.
inline constexpr std::size_t c_nTradingRoomFrameLimit = 3072;

// The sub-type and version bytes that open every request.
inline void WriteRequestHead(TByteWriter& out, std::uint8_t subType, std::uint8_t version = 0) {
  out.Byte(subType);
  out.Byte(version);
}

// A text as the server reads it: its UTF-8 byte count in two bytes, then the bytes.
inline void WriteText(TByteWriter& out, std::string_view text) {
  if (text.size() > UINT16_MAX) throw EWriteError("Text too long");
  out.Word(static_cast<std::uint16_t>(text.size()));
  out.Bytes(AsBytes(text));
}

// The longest head of a UTF-8 text that holds at most `units` UTF-16 units: a character, or a surrogate pair, that
// does not fit whole is left out with all that follows.
inline std::string_view CutToUnits(std::string_view text, std::size_t units) {
  std::size_t position = 0;
  std::size_t counted = 0;
  while (position < text.size()) {
    std::size_t next = position;
    const char32_t c = NextCodePoint(text, next);
    const std::size_t width = c < 0x10000 ? 1 : 2;
    if (counted + width > units) break;
    counted += width;
    position = next;
  }
  return text.substr(0, position);
}

// The longest head of UTF-8 bytes that holds at most `limit` bytes without cutting a character.
inline std::size_t CutToBytes(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace velmar
