// The stored order record, read at every version that account files hold, and the order checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "platform/exceptions.h"
#include "routing/orders/order_record.h"
#include "routing/orders/roteamento_order.h"
#include "sandbox/wire.h"
#include "support/order_account.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"
#include "tests/routing/orders/order_record_fields.h"

namespace velmar::test {
namespace {

using sandbox::TFields;

using namespace order_record;

// The account of the orders that the records are read into.
class OrderRecordFixture : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TRoutingOwner m_Owner;
  TOrderAccount m_Orders{m_Owner.Manager()};
  TRoteamentoAccount& m_Account = m_Orders.Account();
};
using OrderRecord = OrderRecordFixture;
using OrderChecksum = OrderRecordFixture;

std::unique_ptr<TRoteamentoOrder> ReadOrder(TRoteamentoAccount& Account, const TFields& record) {
  auto order = std::make_unique<TRoteamentoOrder>(Account.OrderServices(), nullptr);
  TByteReader reader(record.Bytes());
  TOrderRecord(*order).FromStream(reader);
  EXPECT_TRUE(reader.AtEnd());
  return order;
}

TBytes Written(TRoteamentoOrder& order) {
  TByteWriter writer;
  TOrderRecord(order).ToStream(writer);
  return writer.Take();
}

void ExpectCommonFields(const TRoteamentoOrder& order) {
  EXPECT_EQ(order.AssetID(), (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_EQ(order.ClOrdID(), "C1");
  EXPECT_EQ(order.Price(), 2.0);
  EXPECT_EQ(order.Qtd(), 100);
  EXPECT_EQ(order.m_Entry.m_Validade, TOrderValidity::btfGoodTillCancel);
  EXPECT_EQ(order.m_Entry.m_TipoOrdem, TOrderType::botLimit);
  EXPECT_EQ(order.m_Entry.m_Side, TOrderSide::bosBuy);
  EXPECT_EQ(order.m_Entry.m_TradeStrategy, TBrokerStrategyType::stDayTrade);
  EXPECT_EQ(order.LeavesQtd(), 40);
  EXPECT_EQ(order.TradedQtd(), 60);
  EXPECT_EQ(order.AvgPrice(), 1.5);
  EXPECT_EQ(order.Status(), TOrderStatus::bstPartiallyFilled);
  EXPECT_EQ(order.m_Details.m_strMessage, "Ação");
  EXPECT_EQ(order.Date(), c_dtCreation);
  EXPECT_EQ(order.LastUpdate(), c_dtUpdate);
  EXPECT_EQ(order.VelmarID(), 77);
  EXPECT_EQ(order.m_Details.m_curBrokerage.nUnits, 12'500);
}

// The bytes written must be those read, which also holds the trade strategy to four bytes with its upper half zero.
TEST_F(OrderRecord, Version15ReadsEveryFieldAndWritesTheSameBytes) {
  const TFields record = Version15Record();
  const auto order = ReadOrder(m_Account, record);

  ExpectCommonFields(*order);
  EXPECT_EQ(order->LastQueueEvent(), 46000.6);
  EXPECT_TRUE(order->QueueChanged());
  EXPECT_EQ(order->TaskID(), 9);
  EXPECT_EQ(order->WalletID(), 3);
  EXPECT_EQ(order->m_Details.m_brrRejectReason, 5);
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoStart);
  EXPECT_EQ(order->StrategyID(), 55);
  EXPECT_EQ(order->HedgeID(), -1);
  EXPECT_EQ(order->LastEventID(), 900);
  EXPECT_EQ(order->m_Details.m_octClosing, TOrderClosingType::octFullClosing);
  EXPECT_EQ(order->CrossID(), "X1");
  EXPECT_EQ(order->SenderName(), "Bob");
  EXPECT_EQ(order->DumbarSource(), TDumbarSourceType::cstPesca);
  EXPECT_EQ(order->m_Details.m_ostFirstOrigin, TOrderOrigin::ostDLL);
  EXPECT_EQ(order->Memo(), "memo");
  ASSERT_NE(order->m_Executions.ExecutionList(), nullptr);
  ASSERT_EQ(order->m_Executions.ExecutionList()->size(), 2U);
  EXPECT_EQ(order->m_Executions.ExecutionList()->at(1).nQtd, 40);
  EXPECT_EQ(order->m_Executions.ExecutionList()->at(1).strExecID, "E2");
  EXPECT_EQ(order->m_Executions.GetLastTradeTime(), c_dtUpdate);

  EXPECT_EQ(Written(*order), record.Bytes());
}

TEST_F(OrderRecord, OlderVersionsLeaveLaterFieldsAtTheirDefaults) {
  const auto order = ReadOrder(m_Account, RecordHead(0).Append(Executions(true)));

  ExpectCommonFields(*order);
  EXPECT_EQ(order->LastQueueEvent(), c_dtCreation);
  EXPECT_FALSE(order->QueueChanged());
  EXPECT_EQ(order->TaskID(), -1);
  EXPECT_EQ(order->WalletID(), 0);
  EXPECT_EQ(order->m_Details.m_brrRejectReason, 200);
  EXPECT_EQ(order->m_OCO.OCOType(), TOCOType::ocoNone);
  EXPECT_EQ(order->StrategyID(), -1);
  EXPECT_EQ(order->HedgeID(), 0);
  EXPECT_EQ(order->LastEventID(), -1);
  EXPECT_EQ(order->m_Details.m_ostFirstOrigin, TOrderOrigin::ostUnknown);
  EXPECT_EQ(order->Memo(), "");
  ASSERT_NE(order->m_Executions.ExecutionList(), nullptr);
  EXPECT_EQ(order->m_Executions.ExecutionList()->at(0).nQtd, 20);
  EXPECT_EQ(order->m_Executions.ExecutionList()->at(1).nQtd, 40);
}

// Version 8 has every field up to the event id and short execution quantities; version 9 has long ones; neither has
// the closing type.
TEST_F(OrderRecord, Versions8And9HaveNoClosingTypeAndDifferInExecutionWidth) {
  for (const std::uint8_t version : {8, 9}) {
    SCOPED_TRACE(version);
    const auto order =
        ReadOrder(m_Account, RecordHead(version).Append(FieldsUpToEventID()).Append(Executions(version == 8)));
    EXPECT_EQ(order->LastEventID(), 900);
    EXPECT_EQ(order->HedgeID(), -1);
    EXPECT_EQ(order->m_Details.m_octClosing, TOrderClosingType::octNotClosing);
    EXPECT_EQ(order->CrossID(), "");
    ASSERT_NE(order->m_Executions.ExecutionList(), nullptr);
    EXPECT_EQ(order->m_Executions.ExecutionList()->at(1).nQtd, 40);
    EXPECT_EQ(order->m_Executions.ExecutionList()->at(1).strExecID, "E2");
  }
}

TEST_F(OrderRecord, ExchangeZeroIsWrittenEmptyAndReadsBackAs48) {
  KrovanOrderRec report{.AssetID = {"PETR4", 0}, .nQtd = 1};
  TRoteamentoOrder fromReport(m_Account.OrderServices(), &report);
  const TBytes bytes = Written(fromReport);
  // Version, then the ticker's length and text, then the exchange's length: 0.
  EXPECT_EQ(bytes[1 + 2 + 5], 0);
  EXPECT_EQ(bytes[1 + 2 + 5 + 1], 0);

  TRoteamentoOrder readBack(m_Account.OrderServices(), nullptr);
  TByteReader reader(bytes);
  TOrderRecord(readBack).FromStream(reader);
  EXPECT_EQ(readBack.AssetID().nBolsa, 48);
}

TEST_F(OrderRecord, TruncatedRecordRaisesTheReadError) {
  TBytes bytes = Version15Record().Bytes();
  bytes.resize(bytes.size() - 3);
  TRoteamentoOrder order(m_Account.OrderServices(), nullptr);
  TByteReader reader(bytes);
  EXPECT_THROW(TOrderRecord(order).FromStream(reader), EReadError);
}

// The block form: one byte to skip, a 16-bit count, and ids of one byte per character.
TEST_F(OrderRecord, BlockFormReadsItsOwnExecutionBlock) {
  const TFields executions =
      ExecutionBlock{.nSkipped = 0xAA, .lstExecutions = {{.nQtd = 40, .dPrice = 1.5, .nType = 1, .strExecID = "\xC9X"}}}
          .Fields();
  const TBytes record = RecordHead(9).Append(FieldsUpToEventID()).Append(executions).Bytes();
  TRoteamentoOrder order(m_Account.OrderServices(), nullptr);
  TOrderRecord(order).FromStream(record.data(), record.size());
  ExpectCommonFields(order);
  ASSERT_NE(order.m_Executions.ExecutionList(), nullptr);
  ASSERT_EQ(order.m_Executions.ExecutionList()->size(), 1U);
  EXPECT_EQ(order.m_Executions.ExecutionList()->at(0).TradeType, TExecutionType::extCancel);
  EXPECT_EQ(order.m_Executions.ExecutionList()->at(0).strExecID, "ÉX");

  const TBytes cut(record.begin(), record.end() - 1);
  TRoteamentoOrder shortOrder(m_Account.OrderServices(), nullptr);
  EXPECT_THROW(TOrderRecord(shortOrder).FromStream(cut.data(), cut.size()), EReadError);
}

TEST_F(OrderRecord, BlockExecutionsAppendAndAnEmptyBlockFreesTheList) {
  const auto order = ReadOrder(m_Account, Version15Record());
  const TBytes one = ExecutionBlock{.lstExecutions = {{.dtDate = 1}}}.Fields().Bytes();
  EXPECT_EQ(order->m_Executions.FromStreamExecution(one.data(), one.size()), one.size());
  EXPECT_EQ(order->m_Executions.ExecutionList()->size(), 3U);

  const TBytes empty = ExecutionBlock{}.Fields().Bytes();
  EXPECT_EQ(order->m_Executions.FromStreamExecution(empty.data(), empty.size()), 3U);
  EXPECT_EQ(order->m_Executions.ExecutionList(), nullptr);
  EXPECT_EQ(order->m_Executions.GetLastTradeTime(), 0);
}

// Worked out by hand: the texts PETR4, C1 and "Ação" give 367, 116 and 634, the exchange 66; the bytes of 2.0, 100,
// 1.5, 60 and 40 give 64, 100, 311, 60 and 40; validity, order type and side 1, 2 and 1; stop type and triggered side
// 200 each; strategy 1002 gives 237; status 1; the dates 46000.5 and 46000.75 give 428 and 436; and the executions
// 428 + 20 + 311 + 118 and 436 + 40 + 311 + 119. Every price survives the round trip of the older protocols.
TEST_F(OrderChecksum, SumsTheOrderAndItsExecutionsUnderBothProtocolsAndKeepsItWhenStored) {
  constexpr std::uint32_t c_nExpected = 5047;
  const auto order = ReadOrder(m_Account, Version15Record());
  for (const std::uint8_t protocol : {2, 3}) {
    SCOPED_TRACE(protocol);
    order->m_Checksum.UpdateProtocolVersion(protocol, true);
    order->m_Checksum.RefreshChecksum();
    EXPECT_EQ(order->m_Checksum.Checksum(), c_nExpected);

    TRoteamentoOrder readBack(m_Account.OrderServices(), nullptr);
    readBack.m_Checksum.UpdateProtocolVersion(protocol, true);
    const TBytes bytes = Written(*order);
    TByteReader reader(bytes);
    TOrderRecord(readBack).FromStream(reader);
    EXPECT_EQ(readBack.m_Checksum.Checksum(), c_nExpected);
  }
}

// The terms taken from an order match it while it stays as it was, and match no longer once any term changes, a text
// by one byte or by its length, nor when they are cut short or followed by more bytes.
TEST_F(OrderChecksum, TermsMatchTheOrderOnlyAsItWasWhenTheyWereTaken) {
  const auto order = ReadOrder(m_Account, Version15Record());
  const std::string terms = order->m_Checksum.ChecksumTerms();
  EXPECT_TRUE(order->m_Checksum.HasChecksumTerms(terms));
  EXPECT_FALSE(order->m_Checksum.HasChecksumTerms(terms.substr(0, terms.size() - 1)));
  EXPECT_FALSE(order->m_Checksum.HasChecksumTerms(terms + '\0'));
  EXPECT_FALSE(order->m_Checksum.HasChecksumTerms({}));

  struct TCase {
    const char* szChange;
    std::function<void(TRoteamentoOrder&)> Change;
  };
  const TCase cases[] = {
      {"a message of the same length", [](TRoteamentoOrder& o) { o.m_Details.m_strMessage = "Açãp"; }},
      {"a shorter message", [](TRoteamentoOrder& o) { o.m_Details.m_strMessage.pop_back(); }},
      {"a longer message", [](TRoteamentoOrder& o) { o.m_Details.m_strMessage += ' '; }},
      {"no message", [](TRoteamentoOrder& o) { o.m_Details.m_strMessage.clear(); }},
      {"the price's last bit", [](TRoteamentoOrder& o) { o.m_Entry.m_dPrice = std::nextafter(2.0, 3.0); }},
      {"the side", [](TRoteamentoOrder& o) { o.m_Entry.m_Side = TOrderSide::bosSell; }},
      {"the strategy", [](TRoteamentoOrder& o) { o.m_Entry.m_TradeStrategy = TBrokerStrategyType::stNormal; }},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.szChange);
    const auto changed = ReadOrder(m_Account, Version15Record());
    ASSERT_TRUE(changed->m_Checksum.HasChecksumTerms(terms));
    test.Change(*changed);
    EXPECT_FALSE(changed->m_Checksum.HasChecksumTerms(terms));
    EXPECT_TRUE(changed->m_Checksum.HasChecksumTerms(changed->m_Checksum.ChecksumTerms()));
  }
}

}  // namespace
}  // namespace velmar::test
