// The order as the account files store it: a versioned record, written at the current version and read at any.
#include "routing/orders/order_record.h"

#include <initializer_list>
#include <string>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "routing/orders/order_reports.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// The version from which each field is stored; older records leave it at its default.
enum TRecordVersion : std::uint8_t {
  // Versions are compared with >=, so numbers may be skipped: 9 has no entry, and a record of
  // version 9 gets the same fields here as one of version 8.
  rvQueueEvent = 1,
  rvTaskID = 2,
  rvWalletID = 3,
  // This version brought two fields: ReadFields tests it for the reject reason and again for the
  // financial flag behind it.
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

// Consumes exactly one byte. The brace form rejects a narrowing conversion at compile time, so it
// serves only enums whose underlying type holds whatever Byte returns; the 16-bit strategy code is
// read by other means.
template <class E>
E ReadEnum(TByteReader& Stream) {
  return E{Stream.Byte()};
}

constexpr std::size_t c_nCacheLine = 64;

template <class T>
void PrefetchLines(const T& object) {
  // One hint goes out per 64 bytes: an object of 150 bytes gives offsets 0, 64 and 128. A prefetch
  // is only a hint and alters no state, so a wrong line size would cost time and not correctness.
  const auto* const start = reinterpret_cast<const char*>(&object);
  for (std::size_t offset = 0; offset < sizeof object; offset += c_nCacheLine) __builtin_prefetch(start + offset);
}

// Finding a text's characters means reading the string object itself, so the part that holds the
// string should be in the cache already. That is why the texts wait for step 1, after step 0 has
// asked for the parts.
void PrefetchTexts(std::initializer_list<const std::string*> texts) {
  for (const std::string* text : texts) __builtin_prefetch(text->data());
}

}  // namespace

void TOrderRecord::Prefetch(const TRoteamentoOrder& Order, int Step) {
  const auto* executions = Order.m_Executions.ExecutionList();
  switch (Step) {
    case 0:
      PrefetchLines(Order.m_Identity);
      PrefetchLines(Order.m_Entry);
      PrefetchLines(Order.m_Fill);
      PrefetchLines(Order.m_Details);
      PrefetchLines(Order.m_Executions);
      break;
    case 1: {
      const TOrderIdentity& identity = Order.m_Identity;
      const TOrderReportDetails& details = Order.m_Details;
      PrefetchTexts({&identity.m_AssetID.strTicker, &identity.m_strSubAccountID, &identity.m_strClOrdID,
                     &identity.m_strOrderID, &identity.m_strSecondaryOrderID, &details.m_strMessage,
                     &details.m_strCrossID, &details.m_strSenderName, &details.m_strMemo});
      // Asks only for the start of the list object, which the next step needs in order to find the
      // records.
      if (executions) __builtin_prefetch(executions);
      break;
    }
    default:
      // Step 2, like any value other than 0 and 1, lands here. A null list means that there are no
      // executions to fetch.
      if (!executions) break;
      for (const BrokerOrderTradeRec& execution : *executions) {
        PrefetchLines(execution);
        __builtin_prefetch(execution.strExecID.data());
      }
  }
}

// The record has no field tags: a field is known only by its place and width. Each line here
// therefore has its counterpart at the same place in ReadFields, and a field added, moved or
// widened on one side alone would shift everything after it. A new field needs a new version
// number and a test for it in ReadFields.
void TOrderRecord::ToStream(TByteWriter& Stream) const {
  const TOrderIdentity& identity = m_Order.m_Identity;
  const TOrderEntry& entry = m_Order.m_Entry;
  const TOrderFill& fill = m_Order.m_Fill;
  const TOrderReportDetails& details = m_Order.m_Details;
  Stream.Byte(c_nRecordVersion);
  Stream.Text(identity.m_AssetID.strTicker, AnsiStr16);
  // The exchange is stored as text and not as its byte; ReadFields turns it back with StrToBolsa.
  Stream.Text(BolsaToStr(identity.m_AssetID.nBolsa), AnsiStr16);
  Stream.Byte(Ord(identity.m_AssetID.ftFeed));
  Stream.Text(identity.m_strSubAccountID, AnsiStr16);
  Stream.Text(identity.m_strClOrdID, AnsiStr16);
  Stream.Text(identity.m_strOrderID, AnsiStr16);
  Stream.Text(identity.m_strSecondaryOrderID, AnsiStr16);
  Stream.Double(entry.m_dPrice);
  Stream.Int64(entry.m_nQtd);
  Stream.Byte(Ord(entry.m_Validade));
  Stream.DateTime(entry.m_dtValidityDate);
  Stream.Byte(Ord(entry.m_TipoOrdem));
  Stream.Byte(Ord(entry.m_Side));
  Stream.Byte(Ord(entry.m_TipoStop));
  Stream.Double(entry.m_dStopPrice);
  Stream.Double(entry.m_dStopLossPrice);
  Stream.Double(entry.m_dLossPrice);
  Stream.Double(entry.m_dStopGainPrice);
  Stream.Double(entry.m_dGainPrice);
  Stream.Byte(entry.m_StopTriggeredSide);
  Stream.UInt32(Ord(entry.m_TradeStrategy));  // the 16-bit code in four bytes
  Stream.Int64(fill.m_nLeavesQtd);
  Stream.Int64(fill.m_nTradedQtd);
  Stream.Double(fill.m_sAvgPrice);
  Stream.Byte(Ord(m_Order.Status()));
  Stream.Text(details.m_strMessage, AnsiStr16);
  Stream.DateTime(details.m_dtCreationDate);
  Stream.DateTime(details.m_dtLastUpdate);
  Stream.DateTime(details.m_dtCloseDate);
  Stream.Int64(identity.m_nVelmarID);
  Stream.Int64(details.m_curBrokerage.nUnits);
  Stream.Int64(entry.m_nMaxFloor);
  Stream.DateTime(details.m_dtLastQueueEvent);
  Stream.Boolean(details.m_bQueueChanged);
  Stream.Int64(identity.m_nTaskID);
  Stream.Int64(details.m_nWalletID);
  Stream.Byte(details.m_brrRejectReason);
  Stream.Boolean(details.m_bIsFinancial);
  Stream.Byte(Ord(m_Order.m_OCO.OCOType()));
  Stream.Int64(details.m_nStrategyID);
  Stream.Int64(identity.m_nHedgeID);
  Stream.Int64(details.m_nLastEventID);
  Stream.Byte(Ord(details.m_octClosing));
  Stream.Text(details.m_strCrossID, AnsiStr16);
  Stream.Text(details.m_strSenderName, AnsiStr16);
  Stream.Byte(Ord(details.m_cstDumbarSource));
  // The executions sit in the middle of the record: the fields of versions 14 and 15 come after
  // them, so the execution block must be consumed exactly before those can be read.
  m_Order.m_Executions.ToStreamExecution(Stream);
  Stream.Byte(Ord(details.m_ostFirstOrigin));
  Stream.Text(details.m_strMemo, AnsiStr16);
}

void TOrderRecord::FromStream(TByteReader& Stream) {
  // Spans both the reading and AfterRead, so the list that holds the order gets one notice before
  // the first field changes and one after the last. If a read throws, AfterRead is skipped, but
  // the closing notice still goes out as the exception passes.
  const TRoteamentoOrder::TListChange change(m_Order);
  ReadFields(Stream, false);
  AfterRead();
}

void TOrderRecord::FromStream(const std::uint8_t* Buffer, std::size_t BufferLength) {
  const TRoteamentoOrder::TListChange change(m_Order);
  TByteReader reader(TByteSpan(Buffer, BufferLength));
  ReadFields(reader, true);
  AfterRead();
}

// The two forms differ only in their execution block.
void TOrderRecord::ReadFields(TByteReader& Stream, bool bBlockForm) {
  TOrderIdentity& identity = m_Order.m_Identity;
  TOrderEntry& entry = m_Order.m_Entry;
  TOrderFill& fill = m_Order.m_Fill;
  TOrderReportDetails& details = m_Order.m_Details;
  const std::uint8_t version = Stream.Byte();
  const auto atLeast = [version](TRecordVersion first) { return version >= first; };
  // The texts go into locals first: the lock below is then held only for the moves, and a read
  // that throws among them leaves the order's ids as they were. Separate statements also fix the
  // order in which the stream is consumed.
  std::string ticker = Stream.Text(AnsiStr16);
  const std::uint8_t bolsa = StrToBolsa(Stream.Text(AnsiStr16));
  const auto feed = ReadEnum<TFeedType>(Stream);
  std::string subAccount = Stream.Text(AnsiStr16);
  std::string clOrdID = Stream.Text(AnsiStr16);
  std::string orderID = Stream.Text(AnsiStr16);
  std::string secondaryOrderID = Stream.Text(AnsiStr16);
  {
    // Threads of the host read the order's texts under this lock. The scope closes before the
    // reading goes on; SetMessage further down takes the lock for itself.
    const TRoteamentoOrder::TDataLock lock;
    identity.m_AssetID = {std::move(ticker), bolsa, feed};
    identity.m_strSubAccountID = std::move(subAccount);
    identity.m_strClOrdID = std::move(clOrdID);
    identity.m_strOrderID = std::move(orderID);
    identity.m_strSecondaryOrderID = std::move(secondaryOrderID);
  }
  entry.m_dPrice = Stream.Double();
  entry.m_nQtd = Stream.Int64();
  entry.m_Validade = ReadEnum<TOrderValidity>(Stream);
  entry.m_dtValidityDate = Stream.DateTime();
  entry.m_TipoOrdem = ReadEnum<TOrderType>(Stream);
  entry.m_Side = ReadEnum<TOrderSide>(Stream);
  entry.m_TipoStop = ReadEnum<TStopType>(Stream);
  entry.m_dStopPrice = Stream.Double();
  entry.m_dStopLossPrice = Stream.Double();
  entry.m_dLossPrice = Stream.Double();
  entry.m_dStopGainPrice = Stream.Double();
  entry.m_dGainPrice = Stream.Double();
  entry.m_StopTriggeredSide = Stream.Byte();
  // Four bytes must be consumed, though only the low 16 bits are kept: 0x00000005 gives 5. Reading
  // two bytes would misplace all the fields that follow.
  entry.m_TradeStrategy = TBrokerStrategyType{static_cast<std::uint16_t>(Stream.UInt32())};
  fill.m_nLeavesQtd = Stream.Int64();
  fill.m_nTradedQtd = Stream.Int64();
  fill.m_sAvgPrice = Stream.Double();
  // The status belongs to the order's events, so it is restored through an event and not assigned
  // like the fields around it.
  m_Order.m_Events.Apply(TOrderEvent::Restored(ReadEnum<TOrderStatus>(Stream)));
  TOrderReports(m_Order).SetMessage(Stream.Text(AnsiStr16));
  details.m_dtCreationDate = Stream.DateTime();
  details.m_dtLastUpdate = Stream.DateTime();
  details.m_dtCloseDate = Stream.DateTime();
  identity.m_nVelmarID = Stream.Int64();
  details.m_curBrokerage = {Stream.Int64()};
  entry.m_nMaxFloor = Stream.Int64();
  // A record of version 0 has no queue time and takes the creation date, which must therefore have
  // been read already.
  details.m_dtLastQueueEvent = atLeast(rvQueueEvent) ? Stream.DateTime() : details.m_dtCreationDate;
  // The && stops before Stream.Boolean() for an older record, so no byte is consumed for a field
  // that was not written. The financial flag below relies on the same thing.
  details.m_bQueueChanged = atLeast(rvQueueEvent) && Stream.Boolean();
  // Here and for the next fields an older record writes a fixed value: -1 for the task, 0 for the
  // wallet, 200 for the reject reason. From the OCO type on, an older record leaves what the order
  // already holds.
  identity.m_nTaskID = atLeast(rvTaskID) ? Stream.Int64() : -1;
  details.m_nWalletID = atLeast(rvWalletID) ? Stream.Int64() : 0;
  details.m_brrRejectReason = atLeast(rvRejectReason) ? Stream.Byte() : 200;
  details.m_bIsFinancial = atLeast(rvRejectReason) && Stream.Boolean();
  if (atLeast(rvOCOType)) m_Order.m_OCO.SetOCOType(ReadEnum<TOCOType>(Stream));
  if (atLeast(rvStrategyID)) details.m_nStrategyID = Stream.Int64();
  if (atLeast(rvHedgeID)) identity.m_nHedgeID = static_cast<std::int32_t>(Stream.Int64());
  if (atLeast(rvEventID)) details.m_nLastEventID = Stream.Int64();
  if (atLeast(rvClosingType)) details.m_octClosing = ReadEnum<TOrderClosingType>(Stream);
  if (atLeast(rvCrossID)) details.m_strCrossID = Stream.Text(AnsiStr16);
  if (atLeast(rvSenderName)) details.m_strSenderName = Stream.Text(AnsiStr16);
  if (atLeast(rvDumbarSource)) details.m_cstDumbarSource = ReadEnum<TDumbarSourceType>(Stream);
  // The stream form passes the record's version on to the execution reader; the block form is read
  // without it.
  if (bBlockForm) {
    m_Order.m_Executions.ReadBlockExecutions(Stream);
  } else {
    m_Order.m_Executions.ReadExecutions(Stream, version);
  }
  if (atLeast(rvFirstOrigin)) details.m_ostFirstOrigin = ReadEnum<TOrderOrigin>(Stream);
  if (atLeast(rvMemo)) details.m_strMemo = Stream.Text(AnsiStr16);
}

void TOrderRecord::AfterRead() {
  // The record carries none of the order's total values, so this step follows once price,
  // quantities and asset are in place.
  m_Order.m_AssetValues.RecomputeValues();
  // Applies the status that the order already has. The first time, inside ReadFields, the fields
  // stored after the status had not been read yet.
  m_Order.m_Events.Apply(TOrderEvent::Restored(m_Order.m_Events.Status()));
  m_Order.m_Checksum.RefreshChecksum();
  m_Order.m_AssetValues.WatchAsset();
}

}  // namespace velmar
