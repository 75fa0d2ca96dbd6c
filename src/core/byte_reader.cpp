/*
 * Reads texts from the cursor and applies the reader's policy for short reads. A text read checks
 * that all its bytes are there, takes them as a view, then copies plain ASCII or converts the rest
 * to UTF-8.
 */
#include "core/byte_reader.h"

#include "platform/encodings.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

std::string Decode(TByteSpan bytes, TTextEncoding encoding) {
  switch (encoding) {
    case TTextEncoding::Latin1:
    case TTextEncoding::LowByte: return Latin1ToUtf8(AsChars(bytes));
    case TTextEncoding::Ansi: return AnsiToUtf8(AsChars(bytes));
    case TTextEncoding::Utf8: return SanitizeUtf8(AsChars(bytes));
    case TTextEncoding::Utf16: break;
  }
  std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
  // Fits exactly because `CharsInto` passes an even number of bytes here; the test keeps a null
  // source away from memcpy.
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), bytes.size());
  return Utf16ToUtf8(units);
}

}  // namespace

std::string TByteReader::Chars(std::size_t count, TTextEncoding encoding) {
  std::string text;
  CharsInto(text, count, encoding);
  return text;
}

bool TByteReader::CharsInto(std::string& text, std::size_t count, TTextEncoding encoding) {
  const std::size_t width = encoding == TTextEncoding::Utf16 ? sizeof(char16_t) : 1;
  // Dividing avoids overflow in `count * width`. With 7 bytes left, UTF-16 has room for 7 / 2 = 3
  // units, so a count of 4 is short.
  if (count > Remaining() / width) {
    FallShort();
    return false;
  }
  const TByteSpan bytes = Bytes(count * width);
  // Every encoding but UTF-16 reads ASCII as itself: such a text goes into `text` as it stands, in its own room.
  if (encoding != TTextEncoding::Utf16 && IsAscii(AsChars(bytes))) {
    text.assign(AsChars(bytes));
  } else {
    text = Decode(bytes, encoding);
  }
  return true;
}

void TByteReader::FallShort() {
  // Set before any throw, so `Overran` also holds after a caught exception.
  m_bOverran = true;
  if (m_OnShort == TShortRead::Throw) throw EReadError("Stream read error");
  if (m_OnShort == TShortRead::ThrowPastEnd) throw EReadError("Attempt to read past end of stream");
  if (m_OnShort == TShortRead::SkipToEnd) m_nPosition = Size();
}

}  // namespace velmar
