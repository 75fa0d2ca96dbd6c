// The cursor over the body of one market-data message. It only views the bytes, and one client thread uses it.
//
// A field that is not all there reads as 0 or the empty text, without an exception: that is how handlers accept the
// shorter messages of older servers. Fixed-width fields then leave the cursor where it was.
#pragma once

#include <cstdint>
#include <string>

#include "core/byte_reader.h"
#include "model/market/quote_identifier.h"
#include "platform/date_time.h"

namespace velmar {

class TProtocolFieldDecoder {
 public:
  explicit TProtocolFieldDecoder(TByteSpan body = {}) : m_Reader(body, TShortRead::Stay) {}

  void Reset(TByteSpan body) { m_Reader = TByteReader(body, TShortRead::Stay); }
  // Both may move the cursor past the end, where the remaining size is negative.
  void ResetPos(std::size_t position) { m_Reader.Seek(position); }
  void NextN(std::uint16_t size) { m_Reader.Skip(size); }
  std::int32_t BufferPos() const { return static_cast<std::int32_t>(m_Reader.Position()); }
  std::int32_t RemainingSize() const { return static_cast<std::int32_t>(m_Reader.Size() - m_Reader.Position()); }
  // For a body that includes its frame's end byte: nothing but that byte is left.
  bool AtEndByte() const { return m_Reader.Remaining() <= 1; }
  // The same cursor, for the readers of whole records.
  TByteReader& Reader() { return m_Reader; }

  // Fixed width.
  std::uint8_t GetByteFromBuffer() { return m_Reader.Byte(); }
  bool GetBooleanFromBuffer() { return m_Reader.Boolean(); }
  std::uint16_t GetWordFromBuffer() { return m_Reader.Word(); }
  std::uint16_t GetSimpleWordFromBuffer() { return m_Reader.Word(); }
  // A count of items that take at least nItemSize bytes each. Missing items would read as zeros, so a count that the
  // rest of the body cannot hold is no shorter message but a damaged one: EReadError.
  std::uint16_t GetCountFromBuffer(std::size_t nItemSize);
  std::int32_t GetSimpleIntegerFromBuffer() { return m_Reader.Int32(); }
  std::int64_t GetInt64FromBuffer2() { return m_Reader.Int64(); }
  double GetDoubleFromBuffer() { return m_Reader.Double(); }
  TDateTime GetDateTimeFromBuffer() { return m_Reader.DateTime(); }

  // Variable length.
  std::int32_t GetIntegerFromBuffer() { return m_Reader.VarInt32(); }
  std::int64_t GetInt64FromBuffer() { return m_Reader.VarInt64(); }
  // A price, sent as a count of 10^-nDigits. Negative infinity when the field carries no value.
  double GetFloatFromBuffer(std::int32_t nDigits);
  // A date code, sent as the difference from the message's previous one (0 for the first). The two may be one variable.
  TDateTime GetDateFromBuffer(std::int64_t& nDateAsInt64, std::int64_t nLastDate);
  // A date code that stands alone.
  TDateTime GetDateFromBuffer() { return GetDateFromInt64(GetInt64FromBuffer()); }
  // Such a date, then a number of which the low 32 bits count.
  TQuoteIdentifier GetQuoteIDFromBuffer() {
    return {GetDateFromBuffer(), static_cast<std::uint32_t>(GetInt64FromBuffer())};
  }

  std::string GetStringFromBuffer() { return m_Reader.Text(StrVar); }
  std::string GetString2FromBuffer() { return m_Reader.Text(Str16); }
  std::string GetStringFromBufferUTF8() { return m_Reader.Text(Utf8Str16); }

  // A date code has the decimal digits DDMMYYYYhhmmsszzz. One that names no date is an EConvertError.
  static TDateTime GetDateFromInt64(std::int64_t nValue);
  // The difference that GetDateFromBuffer reads; the whole code when dtLastValue is 0.
  static std::int64_t DateTimeToInt64(TDateTime dtLastValue, TDateTime dtValue);

 private:
  TByteReader m_Reader;
};

}  // namespace velmar
