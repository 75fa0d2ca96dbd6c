// The byte formats of the files in which an account keeps its trades, and of the older per-account order files that
// are still read. Pure byte work, usable from any thread; the account decides when the files are read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "model/routing/position_records.h"
#include "platform/bytes.h"

namespace velmar {

// The version of the account's section in the broker's accounts file, and of the trade file, as written now.
inline constexpr std::int32_t c_nAccountSectionVersion = 3;
inline constexpr std::int32_t c_nTradeFileVersion = 3;

// Endings of the per-account files.
inline constexpr std::string_view c_strOrderFileV2Ending = "V2.accd";
inline constexpr std::string_view c_strOrderFileV1Ending = ".accd";
inline constexpr std::string_view c_strTradeFileEnding = "v2.tr";
inline constexpr std::string_view c_strTradeFileV1Ending = ".tr";

// Version 2 has no transfer byte; version 1 files hold their records as version 2.
void WriteTradeRecord(TByteWriter& out, const PositionTradeRec& trade, std::int32_t version);
PositionTradeRec ReadTradeRecord(TByteReader& in, std::int32_t version);

// The whole trade file in the current version.
TBytes BuildTradeFile(std::span<const PositionTradeRec> trades);
TBytes BuildTradeFile(std::span<const std::unique_ptr<PositionTradeRec>> trades);

// Reads the count and the records of a trade file that stands behind its version field. What was read before a
// failure stays in `trades`; the failure is thrown.
struct TTradeRecordsRead {
  std::int32_t nTotal = 0;  // as stored
  std::int32_t nRead = 0;
};
TTradeRecordsRead ReadTradeRecords(TByteReader& in, std::int32_t version, std::vector<PositionTradeRec>& trades);

// The oldest order file: blocks of exactly this size, each a run of records framed by 0x02 and 0x03.
inline constexpr std::size_t c_nOrderFileBlockSize = 8192;

// The kinds of record; any other kind is passed over by its length.
inline constexpr std::uint8_t c_nBlockOrder = 0;
inline constexpr std::uint8_t c_nBlockEnd = 1;
inline constexpr std::uint8_t c_nBlockExecution = 3;  // of the last order read

struct TOrderBlockRecord {
  std::uint8_t nKind = 0;
  TByteSpan Payload;
};

// Where the records of block 0 start: behind 4 unused bytes, the holder's length and the holder, one character a
// byte. Throws EReadError when the holder does not fit the block.
struct TOrderFileHeader {
  std::string strTitular;
  std::size_t nRecordsStart = 0;
};
TOrderFileHeader ReadOrderFileHeader(TByteSpan block);

// Calls visit(record) for each record of a block from `start`, up to the first broken record or the end-of-block
// record, which is not passed on.
template <class Visit>
void ScanOrderBlock(TByteSpan block, std::size_t start, Visit&& visit);

// One step of ScanOrderBlock: the record at `position`, or none where the scan stops. `next` is where the following
// record starts.
bool NextOrderBlockRecord(TByteSpan block, std::size_t position, TOrderBlockRecord& record, std::size_t& next);

template <class Visit>
void ScanOrderBlock(TByteSpan block, std::size_t start, Visit&& visit) {
  TOrderBlockRecord record;
  for (std::size_t position = start, next = 0; NextOrderBlockRecord(block, position, record, next); position = next) {
    if (record.nKind == c_nBlockEnd) return;
    visit(record);
  }
}

}  // namespace velmar
