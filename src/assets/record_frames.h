// The framing of the records in the cache files: 0x02, the length of the whole record in 32 bits, the payload, 0x03.
// Any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/bytes.h"

namespace velmar {

class TByteWriter;

enum class TRecordVerdict : std::uint8_t {
  Taken,
  NotARecord,  // it only looked like one: the search goes on at its second byte
  Stop,
};

struct TRecordLengths {
  std::int32_t nMin = 1;
  std::int32_t nMax = 0;
};

// Hands each payload to `read`. Bytes that start no record are skipped, and a record that is cut short ends the scan.
void ScanFramedRecords(TByteSpan bytes, TRecordLengths lengths, const std::function<TRecordVerdict(TByteSpan)>& read);

// Frames what `writePayload` adds to `out`.
void WriteFramedRecord(TByteWriter& out, const std::function<void()>& writePayload);

}  // namespace velmar
