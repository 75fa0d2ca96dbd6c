// The order as the account files store it: a versioned record, written at the current version and read at any.
#include "routing/accounts/order_record.h"

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "routing/accounts/roteamento_order.h"

namespace velmar {
namespace {

// The version from which each field is stored; older records leave it at its default.
enum TRecordVersion : std::uint8_t {
  // These numbers are compared with the version byte of stored records, so an existing one must
  // keep its value. No field is tested against 9: for the fields read here a version 9 record is
  // like a version 8 one.
  rvQueueEvent = 1,
  rvTaskID = 2,
  rvWalletID = 3,
  rvRejectReason = 4,
  rvOCOType = 5,
  rvStrategyID = 6,
  rvHedgeID = 7,
  rvEventID = 8,
  rvClosingType = 10,
  rvCrossID = 11,
  rvSenderName = 12,
  rvDumbarSource = 13,
  rvFirstOrigin = 14,
  rvMemo = 15,
};

template <class E>
E ReadEnum(TByteReader& Stream) {
  // The byte is taken as it stands, and a code that the enum does not name is kept. The braces
  // compile only for an enum whose underlying type can hold any byte.
  return E{Stream.Byte()};
}

}  // namespace

// The sequence of writes is the format: nothing in the record names a field, so ReadFields must
// take the same types in the same order. A new field belongs at the end, with a higher current
// version and an entry in TRecordVersion; put elsewhere, it would shift what is read after it.
void TOrderRecord::ToStream(TByteWriter& Stream) const {
  // The version goes first because the reader needs it to know which of the later fields are
  // there.
  Stream.Byte(c_nRecordVersion);
  Stream.Text(m_Identity.m_AssetID.strTicker, AnsiStr16);
  // The exchange is stored as text and turned back by StrToBolsa on reading.
  Stream.Text(BolsaToStr(m_Identity.m_AssetID.nBolsa), AnsiStr16);
  Stream.Byte(Ord(m_Identity.m_AssetID.ftFeed));
  Stream.Text(m_Identity.m_strSubAccountID, AnsiStr16);
  Stream.Text(m_Identity.m_strClOrdID, AnsiStr16);
  Stream.Text(m_Identity.m_strOrderID, AnsiStr16);
  Stream.Text(m_Identity.m_strSecondaryOrderID, AnsiStr16);
  Stream.Double(m_Entry.m_dPrice);
  Stream.Int64(m_Entry.m_nQtd);
  Stream.Byte(Ord(m_Entry.m_Validade));
  Stream.DateTime(m_Entry.m_dtValidityDate);
  Stream.Byte(Ord(m_Entry.m_TipoOrdem));
  Stream.Byte(Ord(m_Entry.m_Side));
  Stream.Byte(Ord(m_Entry.m_TipoStop));
  Stream.Double(m_Entry.m_dStopPrice);
  Stream.Double(m_Entry.m_dStopLossPrice);
  Stream.Double(m_Entry.m_dLossPrice);
  Stream.Double(m_Entry.m_dStopGainPrice);
  Stream.Double(m_Entry.m_dGainPrice);
  Stream.Byte(m_Entry.m_StopTriggeredSide);
  Stream.UInt32(Ord(m_Entry.m_TradeStrategy));  // the 16-bit code in four bytes
  Stream.Int64(m_Fill.m_nLeavesQtd);
  Stream.Int64(m_Fill.m_nTradedQtd);
  Stream.Double(m_Fill.m_sAvgPrice);
  Stream.Byte(Ord(m_Order.Status()));
  Stream.Text(m_Details.m_strMessage, AnsiStr16);
  Stream.DateTime(m_Details.m_dtCreationDate);
  Stream.DateTime(m_Details.m_dtLastUpdate);
  Stream.DateTime(m_Details.m_dtCloseDate);
  Stream.Int64(m_Identity.m_nVelmarID);
  // The brokerage is stored as its whole number of units, so it comes back without rounding.
  Stream.Int64(m_Details.m_curBrokerage.nUnits);
  Stream.Int64(m_Entry.m_nMaxFloor);
  Stream.DateTime(m_Details.m_dtLastQueueEvent);
  Stream.Boolean(m_Details.m_bQueueChanged);
  Stream.Int64(m_Identity.m_nTaskID);
  Stream.Int64(m_Details.m_nWalletID);
  Stream.Byte(m_Details.m_brrRejectReason);
  Stream.Boolean(m_Details.m_bIsFinancial);
  Stream.Byte(Ord(m_Order.OCO().OCOType()));
  Stream.Int64(m_Details.m_nStrategyID);
  // Eight bytes are written for an id that the reader narrows to 32 bits again.
  Stream.Int64(m_Identity.m_nHedgeID);
  Stream.Int64(m_Details.m_nLastEventID);
  Stream.Byte(Ord(m_Details.m_octClosing));
  Stream.Text(m_Details.m_strCrossID, AnsiStr16);
  Stream.Text(m_Details.m_strSenderName, AnsiStr16);
  Stream.Byte(Ord(m_Details.m_cstDumbarSource));
  // The executions stand between the fields of version 13 and those of versions 14 and 15, and
  // have to be read at this very point.
  m_Order.Executions().ToStreamExecution(Stream);
  Stream.Byte(Ord(m_Details.m_ostFirstOrigin));
  Stream.Text(m_Details.m_strMemo, AnsiStr16);
}

void TOrderRecord::FromStream(TByteReader& Stream) {
  // Held until the function returns, so the read and AfterRead form one change, and the list that
  // holds the order does not hear of a half-read order.
  const TRoteamentoOrder::TListChange change(m_Order);
  ReadFields(Stream, false);
  AfterRead();
}

void TOrderRecord::FromStream(const std::uint8_t* Buffer, std::size_t BufferLength) {
  // As in the other form, one change spans the read and the work after it.
  const TRoteamentoOrder::TListChange change(m_Order);
  TByteReader reader(TByteSpan(Buffer, BufferLength));
  ReadFields(reader, true);
  AfterRead();
}

// The two forms differ only in their execution block.
void TOrderRecord::ReadFields(TByteReader& Stream, bool bBlockForm) {
  const std::uint8_t version = Stream.Byte();
  // A record newer than this code passes all these tests: the known fields are read and whatever
  // follows them is left unread.
  const auto atLeast = [version](TRecordVersion first) { return version >= first; };
  // The texts are read into locals first, so that the data lock below covers only the moves and
  // not the reading.
  std::string ticker = Stream.Text(AnsiStr16);
  const std::uint8_t bolsa = StrToBolsa(Stream.Text(AnsiStr16));
  const auto feed = ReadEnum<TFeedType>(Stream);
  std::string subAccount = Stream.Text(AnsiStr16);
  std::string clOrdID = Stream.Text(AnsiStr16);
  std::string orderID = Stream.Text(AnsiStr16);
  std::string secondaryOrderID = Stream.Text(AnsiStr16);
  {
    // The asset and the order's id texts change together under the lock, so another thread that
    // takes it sees either the old set or the new one.
    const TRoteamentoOrder::TDataLock lock;
    m_Identity.m_AssetID = {std::move(ticker), bolsa, feed};
    m_Identity.m_strSubAccountID = std::move(subAccount);
    m_Identity.m_strClOrdID = std::move(clOrdID);
    m_Identity.m_strOrderID = std::move(orderID);
    m_Identity.m_strSecondaryOrderID = std::move(secondaryOrderID);
  }
  m_Entry.m_dPrice = Stream.Double();
  m_Entry.m_nQtd = Stream.Int64();
  m_Entry.m_Validade = ReadEnum<TOrderValidity>(Stream);
  m_Entry.m_dtValidityDate = Stream.DateTime();
  m_Entry.m_TipoOrdem = ReadEnum<TOrderType>(Stream);
  m_Entry.m_Side = ReadEnum<TOrderSide>(Stream);
  m_Entry.m_TipoStop = ReadEnum<TStopType>(Stream);
  m_Entry.m_dStopPrice = Stream.Double();
  m_Entry.m_dStopLossPrice = Stream.Double();
  m_Entry.m_dLossPrice = Stream.Double();
  m_Entry.m_dStopGainPrice = Stream.Double();
  m_Entry.m_dGainPrice = Stream.Double();
  m_Entry.m_StopTriggeredSide = Stream.Byte();
  // Four bytes are consumed although the code has 16 bits, to match what ToStream writes.
  m_Entry.m_TradeStrategy = TBrokerStrategyType{static_cast<std::uint16_t>(Stream.UInt32())};
  m_Fill.m_nLeavesQtd = Stream.Int64();
  m_Fill.m_nTradedQtd = Stream.Int64();
  m_Fill.m_sAvgPrice = Stream.Double();
  m_Order.Events().SetStatus(ReadEnum<TOrderStatus>(Stream), {}, false);
  m_Order.SetMessage(Stream.Text(AnsiStr16));
  m_Details.m_dtCreationDate = Stream.DateTime();
  m_Details.m_dtLastUpdate = Stream.DateTime();
  m_Details.m_dtCloseDate = Stream.DateTime();
  m_Identity.m_nVelmarID = Stream.Int64();
  m_Details.m_curBrokerage = {Stream.Int64()};
  m_Entry.m_nMaxFloor = Stream.Int64();
  // A record without this field takes the creation date, which must therefore have been read
  // already: a version 0 order created at 10:00 gets 10:00 as its last queue event.
  m_Details.m_dtLastQueueEvent = atLeast(rvQueueEvent) ? Stream.DateTime() : m_Details.m_dtCreationDate;
  // The short circuit matters: for an older record the flag is false and no byte is consumed, so
  // the next field still starts in the right place.
  m_Details.m_bQueueChanged = atLeast(rvQueueEvent) && Stream.Boolean();
  // From here to the reject reason an absent field gets a fixed value, even if the order held
  // another one before.
  m_Identity.m_nTaskID = atLeast(rvTaskID) ? Stream.Int64() : -1;
  m_Details.m_nWalletID = atLeast(rvWalletID) ? Stream.Int64() : 0;
  m_Details.m_brrRejectReason = atLeast(rvRejectReason) ? Stream.Byte() : 200;
  m_Details.m_bIsFinancial = atLeast(rvRejectReason) && Stream.Boolean();
  // From here on an absent field is not touched, so the order keeps what it held before the read.
  if (atLeast(rvOCOType)) m_Order.OCO().SetOCOType(ReadEnum<TOCOType>(Stream));
  if (atLeast(rvStrategyID)) m_Details.m_nStrategyID = Stream.Int64();
  if (atLeast(rvHedgeID)) m_Identity.m_nHedgeID = static_cast<std::int32_t>(Stream.Int64());
  if (atLeast(rvEventID)) m_Details.m_nLastEventID = Stream.Int64();
  if (atLeast(rvClosingType)) m_Details.m_octClosing = ReadEnum<TOrderClosingType>(Stream);
  if (atLeast(rvCrossID)) m_Details.m_strCrossID = Stream.Text(AnsiStr16);
  if (atLeast(rvSenderName)) m_Details.m_strSenderName = Stream.Text(AnsiStr16);
  if (atLeast(rvDumbarSource)) m_Details.m_cstDumbarSource = ReadEnum<TDumbarSourceType>(Stream);
  if (bBlockForm) {
    // The block form gets no version, whereas the stream form passes it on because its layout may
    // depend on it. Either must consume exactly its own bytes, or the two fields below are read
    // from the wrong place.
    m_Order.Executions().ReadBlockExecutions(Stream);
  } else {
    m_Order.Executions().ReadExecutions(Stream, version);
  }
  if (atLeast(rvFirstOrigin)) m_Details.m_ostFirstOrigin = ReadEnum<TOrderOrigin>(Stream);
  if (atLeast(rvMemo)) m_Details.m_strMemo = Stream.Text(AnsiStr16);
}

void TOrderRecord::AfterRead() {
  // The record carries prices and quantities but not the order, leave and traded values, so these
  // are worked out once everything has been read.
  m_Order.RecomputeValues();
  // The status was first set in the middle of the read, before the dates and executions were
  // known. The same status is set again now that the order is complete.
  m_Order.Events().SetStatus(m_Order.Events().Status(), {}, false);
  // Comes after the recomputed values and the status, so that the checksum is taken from the final
  // state.
  m_Order.Checksums().RefreshChecksum();
  m_Order.WatchAsset();
}

}  // namespace velmar
