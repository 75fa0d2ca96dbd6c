/*
 * Writes and reads the binary trade file, and steps through the framed records of an order file
 * block. A trade file holds a version, a count and the records, whose fields carry no marks, so
 * the writer and the reader must keep the same order and widths. ReadTradeRecords starts at the
 * count: its caller has already read the version and passes it in. For an order block,
 * nRecordsStart is the first position for NextOrderBlockRecord, and each next feeds the following
 * call until it returns false.
 */
#include "routing/accounts/account_order_files.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_nRecordStart = 0x02;
constexpr std::uint8_t c_nRecordEnd = 0x03;
// Start byte, length, kind and end byte.
constexpr std::size_t c_nRecordFrame = 5;
// A scan goes on only while this many bytes are left in the block.
constexpr std::size_t c_nMinRecordRoom = 7;

}  // namespace

void WriteTradeRecord(TByteWriter& out, const PositionTradeRec& trade, std::int32_t version) {
  out.Text(trade.strAccID, AnsiStr16);
  out.Text(trade.strClOrdID, AnsiStr16);
  out.Text(trade.AssetID.ToString(), AnsiStr16);
  out.DateTime(trade.dtDate);
  out.Int64(trade.nQtd);
  out.Double(trade.dPrice);
  out.Byte(static_cast<std::uint8_t>(trade.Side));
  out.Int64(trade.nWalletID);
  if (version >= 3) out.Boolean(trade.bIsTransfer);
}

PositionTradeRec ReadTradeRecord(TByteReader& in, std::int32_t version) {
  PositionTradeRec trade;
  trade.strAccID = in.Text(AnsiStr16);
  trade.strClOrdID = in.Text(AnsiStr16);
  trade.AssetID = TAssetIdentifier::FromString2(in.Text(AnsiStr16));
  trade.dtDate = in.DateTime();
  trade.nQtd = in.Int64();
  trade.dPrice = in.Double();
  trade.Side = static_cast<TOrderSide>(in.Byte());
  trade.nWalletID = in.Int64();
  // Records before version 3 end at the wallet; reading a flag there would eat the first byte of
  // the next record.
  if (version >= 3) trade.bIsTransfer = in.Boolean();
  return trade;
}

TBytes BuildTradeFile(std::span<const PositionTradeRec> trades) {
  TByteWriter out;
  out.Int32(c_nTradeFileVersion);
  out.Int32(static_cast<std::int32_t>(trades.size()));
  for (const auto& trade : trades) WriteTradeRecord(out, trade, c_nTradeFileVersion);
  return out.Take();
}

TBytes BuildTradeFile(std::span<const std::unique_ptr<PositionTradeRec>> trades) {
  TByteWriter out;
  out.Int32(c_nTradeFileVersion);
  out.Int32(static_cast<std::int32_t>(trades.size()));
  // Every pointer in the span must be set, as each is dereferenced.
  for (const auto& trade : trades) WriteTradeRecord(out, *trade, c_nTradeFileVersion);
  return out.Take();
}

TTradeRecordsRead ReadTradeRecords(TByteReader& in, std::int32_t version, std::vector<PositionTradeRec>& trades) {
  TTradeRecordsRead counts;
  // The least size of a record is 6 + 33 = 39 bytes; it leaves out the transfer flag, which older
  // versions lack.
  counts.nTotal = in.Int32();
  // Each record holds at least its three text lengths, the date, quantity, price, side and wallet.
  const std::size_t total = in.CheckedCount(counts.nTotal, 3 * 2 + 8 + 8 + 8 + 1 + 8);
  for (std::size_t index = 0; index < total; ++index) {
    trades.push_back(ReadTradeRecord(in, version));
    ++counts.nRead;
  }
  return counts;
}

TOrderFileHeader ReadOrderFileHeader(TByteSpan block) {
  TByteReader in(block);
  // The length sits at bytes 4 to 7 and the text starts at 8, so a text of 10 bytes puts the first
  // record at 18.
  in.Skip(4);
  const std::int32_t length = in.Int32();
  TOrderFileHeader header;
  header.strTitular = in.Chars(in.CheckedCount(length), TTextEncoding::Latin1);
  header.nRecordsStart = in.Position();
  return header;
}

bool NextOrderBlockRecord(TByteSpan block, std::size_t position, TOrderBlockRecord& record, std::size_t& next) {
  const std::size_t size = block.size();
  // The position is compared first, because the unsigned subtraction would wrap for one past the
  // end.
  if (position > size || size - position < c_nMinRecordRoom) return false;
  if (block[position] != c_nRecordStart) return false;
  const std::size_t length = TByteReader(block.subspan(position + 1, 2)).Word();
  if (length == 0 || length > c_nOrderFileBlockSize || length < c_nRecordFrame) return false;
  if (length > size - position || block[position + length - 1] != c_nRecordEnd) return false;
  record.nKind = block[position + 3];
  // The length counts the whole frame. At position 100 with length 12, the kind is at 103, the
  // payload takes the 7 bytes from 104 to 110, the end byte is at 111 and next becomes 112.
  record.Payload = block.subspan(position + 4, length - c_nRecordFrame);
  next = position + length;
  return true;
}

}  // namespace velmar
