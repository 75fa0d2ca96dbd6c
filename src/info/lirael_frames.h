// How each kind of Lirael request is framed and named in logs. Internal to the decoder's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "info/lirael_data_types.h"

namespace velmar {

class TByteWriter;

namespace lirael {

inline constexpr std::uint8_t c_nInfoTypeLirael = 25;
inline constexpr std::uint8_t c_nInfoTypeCrypto = 31;  // the crypto-calendar requests
inline constexpr std::size_t c_nFrameBuffer = 3072;
inline constexpr std::size_t c_nInsiderFrameBuffer = 3071;  // screenings and alarms

// The fields of a request frame from offset 8, the message type, on.
using TWriteBody = void (*)(TByteWriter& out, const TLiraelDataRequest& request);

struct TRequestKind {
  TLiraelRequestType artType;
  std::string_view strOperation;  // the sending operation, which names its log lines
  std::uint8_t nInfoType;
  std::size_t nBufferSize;
  TWriteBody writeBody;
};

// Null for a type that is never sent.
const TRequestKind* FindRequestKind(TLiraelRequestType type);

// The frame writers of each family.
void WriteCalendarEvents(TByteWriter& out, const TLiraelDataRequest& request);
void WriteCryptoCalendarEvents(TByteWriter& out, const TLiraelDataRequest& request);
void WriteCalendarCountries(TByteWriter& out, const TLiraelDataRequest& request);
void WriteCalendarCategories(TByteWriter& out, const TLiraelDataRequest& request);
void WriteCryptoCalendarCategories(TByteWriter& out, const TLiraelDataRequest& request);
void WriteFinancialsBasic(TByteWriter& out, const TLiraelDataRequest& request);
void WriteFinancialsFull(TByteWriter& out, const TLiraelDataRequest& request);
void WriteServerIconInfo(TByteWriter& out, const TLiraelDataRequest& request);
void WriteServerIconFile(TByteWriter& out, const TLiraelDataRequest& request);
void WriteQvlARRG(TByteWriter& out, const TLiraelDataRequest& request);
void WriteQvlATVSubscriber(TByteWriter& out, const TLiraelDataRequest& request);
void WriteQvlATVHistory(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderHistory(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderSubscribe(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderRanking(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderAlarm(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderSummary(TByteWriter& out, const TLiraelDataRequest& request);
void WriteInsiderScreening(TByteWriter& out, const TLiraelDataRequest& request);

// A UTF-8 text with a two-byte count, cut before the first character that would leave less than `reserve` bytes of
// the buffer after it.
void WriteCutUtf8(TByteWriter& out, std::string_view text, std::size_t bufferSize, std::size_t reserve);

}  // namespace lirael
}  // namespace velmar
