/*
 * Finds framed records among arbitrary bytes and writes new ones, with the length filled in once
 * the payload is known.
 */
#include "assets/record_frames.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/byte_writer.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nStartByte = 0x02;
constexpr std::uint8_t c_nEndByte = 0x03;
// The start byte, four bytes of length and the end byte.
constexpr std::int32_t c_nFramingSize = 6;

}  // namespace

void ScanFramedRecords(TByteSpan bytes, TRecordLengths lengths, const std::function<TRecordVerdict(TByteSpan)>& read) {
  // Keeps the payload size, length - 6, from going below zero.
  const std::int32_t shortest = std::max(lengths.nMin, c_nFramingSize);
  TByteReader in(bytes);
  while (in.Has(c_nFramingSize)) {
    if (in.Byte() != c_nStartByte) continue;
    // A copy reads ahead while `in` stays just behind the start byte, so a failed candidate costs
    // one byte of progress.
    TByteReader record = in;
    const std::int32_t length = record.Int32();
    if (length < shortest || length > lengths.nMax) continue;
    if (!record.Has(length - c_nFramingSize + 1)) return;
    const TByteSpan payload = record.Bytes(length - c_nFramingSize);
    if (record.Byte() != c_nEndByte) continue;

    const TRecordVerdict verdict = read(payload);
    if (verdict == TRecordVerdict::Stop) return;
    if (verdict == TRecordVerdict::Taken) in = record;
  }
}

void WriteFramedRecord(TByteWriter& out, const std::function<void()>& writePayload) {
  const std::size_t start = out.Position();
  out.Byte(c_nStartByte);
  out.Int32(0);
  writePayload();
  out.Byte(c_nEndByte);
  // Counts both marker bytes too: a payload of 10 gives 16.
  out.At(start + 1).Int32(static_cast<std::int32_t>(out.Position() - start));
}

}  // namespace velmar
