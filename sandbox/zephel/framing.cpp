#include "sandbox/zephel/framing.h"

#include <fmt/format.h>

#include <algorithm>

namespace velmar::sandbox {
namespace {

enum class TLengthField { lfNone, lfByte, lfBigEndian, lfLittleEndian };
using enum TLengthField;

struct TLayout {
  TLengthField Field;
  std::size_t nFixedLength;  // of frames without a length field
  std::vector<std::uint8_t> Ids;

  std::size_t HeaderSize() const { return Field == lfNone ? 2 : Field == lfByte ? 3 : 4; }
};

const TLayout& Find(std::span<const TLayout> layouts, TByteSpan frame) {
  for (const TLayout& layout : layouts) {
    if (frame.size() > 1 && std::ranges::count(layout.Ids, frame[1]) > 0) return layout;
  }
  throw EWireError("Unknown message id in " + ToHex(frame));
}

const TLayout& RequestLayout(TByteSpan frame) {
  static const TLayout kLayouts[] = {
      {lfNone, 4, {27, 33, 36, 89}},
      {lfNone, 6, {25, 37, 38}},
      {lfNone, 11, {31}},
      {lfNone, 20, {26}},
      {lfNone, 22, {24}},
      {lfByte, 0, {18, 34, 40, 48, 49, 52, 53, 58, 64, 65, 84}},
      {lfBigEndian, 0, {59, 69, 70, 71, 74, 75, 76, 77, 78, 79, 80, 83, 88, 91, 92, 97, 98, 100, 106, 107}},
      {lfLittleEndian, 0, {66, 94, 95, 96, 108, 109, 111}},
  };
  return Find(kLayouts, frame);
}

const TLayout& ReplyLayout(TByteSpan frame) {
  static const TLayout kLayouts[] = {
      {lfNone, 3, {4, 5}},
      {lfNone, 4, {6}},
      {lfNone, 11, {3}},
      {lfByte, 0, {0,  1,  2,  7,  10, 11, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27,
                   29, 30, 35, 36, 37, 38, 39, 41, 42, 43, 46, 53, 55, 65, 97}},
      {lfBigEndian, 0, {8,  9,  12, 13, 14, 15, 23,  24,  28,  31,  32,  33,  34,  40,  44,  45,  47,  48, 50, 51,
                        52, 54, 56, 58, 59, 64, 66,  67,  70,  71,  72,  73,  74,  78,  79,  81,  82,  83, 84, 85,
                        89, 90, 91, 95, 96, 99, 102, 103, 104, 105, 106, 107, 108, 109, 110, 112, 113, 114}},
      {lfLittleEndian, 0, {116, 117, 119}},
  };
  return Find(kLayouts, frame);
}

std::optional<std::size_t> LengthOf(const TLayout& layout, TByteSpan bytes) {
  if (bytes.size() < layout.HeaderSize()) return std::nullopt;
  switch (layout.Field) {
    case lfNone: return layout.nFixedLength;
    case lfByte: return bytes[2];
    case lfBigEndian: return bytes[2] << 8 | bytes[3];
    default: return LengthPrefixed(bytes);
  }
}

TBytes Build(const TLayout& layout, std::uint8_t id, const TFields& body) {
  const std::size_t length = layout.HeaderSize() + body.Size() + 1;
  TFields field;
  if (layout.Field == lfByte) field.U8(length);
  if (layout.Field == lfBigEndian) field.U16BigEndian(length);
  if (layout.Field == lfLittleEndian) field.U16(length);
  TBytes frame = BareFrame(id, field.Append(body));
  if (LengthOf(layout, frame) != length)
    throw EWireError(fmt::format("Message {} cannot be {} bytes long", id, length));
  return frame;
}

}  // namespace

std::optional<std::size_t> ZephelRequestLength(TByteSpan bytes) { return LengthOf(RequestLayout(bytes), bytes); }

std::optional<std::size_t> ZephelReplyLength(TByteSpan bytes) { return LengthOf(ReplyLayout(bytes), bytes); }

TBytes ZephelRequest(std::uint8_t id, const TFields& body) { return Build(RequestLayout(BareFrame(id)), id, body); }

TBytes ZephelReply(std::uint8_t id, const TFields& body) { return Build(ReplyLayout(BareFrame(id)), id, body); }

TFieldReader ReadZephelRequest(TByteSpan frame) { return ReadBody(frame, RequestLayout(frame).HeaderSize()); }

TFieldReader ReadZephelReply(TByteSpan frame) { return ReadBody(frame, ReplyLayout(frame).HeaderSize()); }

}  // namespace velmar::sandbox
