// The fields of Krovan frames, for every protocol on the routing connection. Readers and writers are short-lived values
// of the client thread.
//
// Both take a run of fields in wire order, so a layout that goes both ways is written once:
//
//   io.Fields(rec.strAccount, Ansi16(rec.strName), As<std::int32_t>(rec.nWalletID), Reserved{4}, rec.bValid);
//
// A number, flag, enumeration or currency takes the width of its type. A bare text is ANSI behind a one-byte length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "model/market/asset_identifier.h"
#include "platform/encodings.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"
#include "routing/protocol/krovan_inner_types.h"

namespace velmar {

// Where an encoder builds its frame.
using TFrameBuffer = std::span<std::uint8_t>;
inline constexpr std::size_t c_nMaxRequestSize = 4096;

// A request that its frame cannot express.
VELMAR_EXCEPTION(EEncodeOverflow, Exception);
[[noreturn]] void ThrowEncodeOverflow();

template <class T>
concept WireScalar = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, Currency>;

// A text in another form than the usual one. "Wide" texts are Latin-1.
template <class Text>
struct TTextField {
  Text& strText;
  TTextForm Form;
};

template <class Text>
TTextField<Text> InForm(Text& text, TTextForm form) {
  return {text, form};
}

auto Ansi16(auto& text) { return InForm(text, AnsiStr16); }
auto Ansi16BE(auto& text) { return InForm(text, AnsiStr16BE); }
auto Wide(auto& text) { return InForm(text, Str8); }
auto Wide16(auto& text) { return InForm(text, Str16); }
auto Wide16BE(auto& text) { return InForm(text, Str16BE); }

// A value whose slot has another width than its type. The narrower of the two keeps the low bits.
template <class Slot, class Value>
struct TResizedField {
  Value& value;
};

template <class Slot, class Value>
TResizedField<Slot, Value> As(Value& value) {
  return {value};
}

// Written as zeros and skipped when read. A message may end without them.
struct Reserved {
  std::size_t nCount;
};

// A field whose width is known before it is read or written: a run of them takes its room at once.
template <class T>
inline constexpr bool FixedWidth = WireScalar<T> || std::is_same_v<T, Reserved>;
template <class Slot, class Value>
inline constexpr bool FixedWidth<TResizedField<Slot, Value>> = true;

namespace wire_detail {
template <WireScalar T>
constexpr std::size_t Width(const T&) {
  return sizeof(T);
}
inline std::size_t Width(Reserved gap) { return gap.nCount; }
template <class Slot, class Value>
constexpr std::size_t Width(const TResizedField<Slot, Value>&) {
  return sizeof(Slot);
}
}  // namespace wire_detail

// A mandatory field that is not all there is an EReadError.
class TKrovanReader : public TByteReader {
 public:
  explicit TKrovanReader(TByteSpan bytes) : TByteReader(bytes) {}
  // What lies between a frame's length and its end byte.
  static TKrovanReader OfFrame(TByteSpan frame);

  void Fields(auto&&... fields) {
    if constexpr ((FixedWidth<std::remove_cvref_t<decltype(fields)>> && ...)) {
      // A run of numbers and gaps that is all there is read at once; any other goes field by field.
      const std::size_t width = (std::size_t{0} + ... + wire_detail::Width(fields));
      if (Has(width)) {
        const std::uint8_t* at = Rest().data();
        (Get(at, fields), ...);
        Skip(width);
        return;
      }
    }
    (Field(fields), ...);
  }

  // Trailing fields that older servers leave out. One that is absent keeps its value, and so do all after it.
  void OptionalFields(auto&... fields) { ((Holds(LeastSize(fields)) ? Field(fields) : void()), ...); }
  // Whether an optional group of that size follows. If not, the message has ended.
  bool Holds(std::size_t size) {
    if (Has(size)) return true;
    // The stump of a wide field must not pass for a narrower one behind it.
    Seek(Size());
    return false;
  }

  // A 32-bit count of entries that take at least that many bytes each.
  std::size_t Count32(std::size_t leastEntrySize = 1) { return CheckedCount(Int32(), leastEntrySize); }
  // An entry that states its own length, of which the last may lack an unread tail.
  TKrovanReader Entry(std::int64_t length);
  // A ticker and its exchange, as the library knows the asset: a replay asset goes by its translation.
  TAssetIdentifier Asset(TTextForm form);
  // The same, read into `AssetID`, which it replaces whole: a record's own identifier is filled in place, where an
  // assignment of Asset's would move the ticker once more.
  void AssetInto(TAssetIdentifier& AssetID, TTextForm form);

 private:
  template <WireScalar T>
  void Field(T& value) {
    value = Read<T>();
  }
  void Field(bool& value) { value = Boolean(); }
  // A text cut off leaves the field empty.
  void Field(std::string& text) { Field(InForm(text, AnsiStr8)); }
  void Field(TTextField<std::string> field) {
    if (!AsciiByteTextInto(field) && !TextInto(field.strText, field.Form)) field.strText.clear();
  }
  // Most texts are short ASCII behind a byte of length, which every encoding but UTF-16 reads as itself: such a text,
  // all there, is copied as it lies, and an empty one, as many optional texts are, is not looked at. Any other is left
  // to TextInto, which reads the same.
  bool AsciiByteTextInto(TTextField<std::string> field) {
    if (field.Form.prefix != TLengthPrefix::Byte || field.Form.encoding == TTextEncoding::Utf16) return false;
    const TByteSpan rest = Rest();
    if (rest.empty() || rest[0] >= rest.size()) return false;
    const std::string_view chars = AsChars(rest.subspan(1, rest[0]));
    if (!chars.empty() && !IsAscii(chars)) return false;
    field.strText.assign(chars);
    Skip(1 + chars.size());
    return true;
  }
  void Field(Reserved gap) { Skip(std::min(gap.nCount, Remaining())); }
  template <class Slot, class Value>
  void Field(TResizedField<Slot, Value> field) {
    field.value = static_cast<Value>(Read<Slot>());
  }

  // For a run that is all there (Fields).
  template <WireScalar T>
  static void Get(const std::uint8_t*& at, T& value) {
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
  }
  static void Get(const std::uint8_t*& at, bool& value) { value = *at++ != 0; }
  static void Get(const std::uint8_t*& at, Reserved gap) { at += gap.nCount; }
  template <class Slot, class Value>
  static void Get(const std::uint8_t*& at, TResizedField<Slot, Value> field) {
    Slot slot;
    Get(at, slot);
    field.value = static_cast<Value>(slot);
  }

  template <WireScalar T>
  static constexpr std::size_t LeastSize(const T&) {
    return sizeof(T);
  }
  static constexpr std::size_t LeastSize(const std::string&) { return 1; }
};

// Builds one frame in the caller's buffer:
//   0  byte     STX
//   1  byte     outer id
//   2  uint16   length of the whole frame, from the STX to the ETX
//   4           the fields
//      byte     ETX
// A text too long for its length field, or a frame too long for the buffer, is an EEncodeOverflow.
class TKrovanWriter {
 public:
  TKrovanWriter(TFrameBuffer buffer, std::uint8_t outerID);

  TKrovanWriter& Fields(const auto&... fields) {
    try {
      if constexpr ((FixedWidth<std::remove_cvref_t<decltype(fields)>> && ...)) {
        // A run of numbers and gaps takes its room at once: a frame that it overruns is not sent at all.
        std::uint8_t* at = m_Out.Claim((std::size_t{0} + ... + wire_detail::Width(fields)));
        (Put(at, fields), ...);
      } else {
        (Field(fields), ...);
      }
    } catch (const EWriteError&) {
      ThrowEncodeOverflow();
    }
    return *this;
  }

  // A ticker and its exchange, as the server knows the asset (ServerAssetID).
  TKrovanWriter& Asset(const TAssetIdentifier& AssetID);
  // The same for an asset that ServerAssetID has given already.
  TKrovanWriter& ServerAsset(const TAssetIdentifier& ServerID);
  // Ends the frame and gives its whole length.
  std::size_t Finish();

 private:
  template <WireScalar T>
  void Field(T value) {
    m_Out.Write(value);
  }
  void Field(const std::string& text) { m_Out.Text(text, AnsiStr8); }
  template <class Text>
  void Field(TTextField<Text> field) {
    m_Out.Text(field.strText, field.Form);
  }
  void Field(Reserved gap) { m_Out.Zeros(gap.nCount); }
  // Bytes laid out elsewhere, as they stand.
  void Field(TByteSpan bytes) { m_Out.Bytes(bytes); }
  template <class Slot, class Value>
  void Field(TResizedField<Slot, Value> field) {
    m_Out.Write(static_cast<Slot>(field.value));
  }

  // For a run whose room is claimed at once (Fields).
  template <WireScalar T>
  static void Put(std::uint8_t*& at, T value) {
    std::memcpy(at, &value, sizeof value);
    at += sizeof value;
  }
  static void Put(std::uint8_t*& at, Reserved gap) {
    std::memset(at, 0, gap.nCount);
    at += gap.nCount;
  }
  template <class Slot, class Value>
  static void Put(std::uint8_t*& at, TResizedField<Slot, Value> field) {
    Put(at, static_cast<Slot>(field.value));
  }

  TByteWriter m_Out;
};

// A request to a broker:
//    0  byte     STX
//    1  byte     outer id 4
//    2  uint16   length of the whole frame
//    4  uint16   broker id, its low 16 bits
//    6  int64    message id
//   14  byte     inner type, TKrovanBrokerRequest
//   15  int64    the message id again
//   23           the body, and the ETX
class TBrokerRequest : public TKrovanWriter {
 public:
  TBrokerRequest(TFrameBuffer buffer, TKrovanBrokerRequest innerType, std::int64_t nBrokerID, std::int64_t nMessageID);
  TBrokerRequest(TFrameBuffer buffer, TKrovanBrokerRequest innerType, const auto& request)
      : TBrokerRequest(buffer, innerType, request.nBrokerID, request.nMessageID) {}
};

// The asset as the server knows it: one that the library knows by a replay's translation goes by the replay's own,
// and no feed is named.
TAssetIdentifier ServerAssetID(const TAssetIdentifier& AssetID);

// The server takes a blank for "no exchange".
constexpr std::uint8_t ExchangeOrBlank(std::uint8_t nBolsa) { return nBolsa == 0 ? ' ' : nBolsa; }

}  // namespace velmar
