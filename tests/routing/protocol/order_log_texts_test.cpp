// The routing log and the structured log of one order's life, as they stood before their writers took over the
// formatting: the lines of a send, its acceptance, a change, a fill and a cancel, byte for byte and in their order.
#include "core/translator.h"
#include "krovan_fixture.h"
#include "support/routing_log_lines.h"

namespace velmar::test {
namespace {

KrovanNewOrderRec NewOrder(std::int64_t id, double price, std::int64_t quantity) {
  return {.nMessageID = id,
          .nVelmarID = 77,
          .nBrokerID = c_nBroker,
          .strAccountID = "A",
          .strSubAccountID = "S",
          .AssetID = {"PETR4", 'B'},
          .dPrice = price,
          .nQtd = quantity,
          .TipoOrdem = TOrderType::botLimit,
          .Side = TOrderSide::bosBuy,
          .strSenha = "pw",
          .TipoStop = TStopType::sttUnknown,
          .dStopPrice = 0,
          .TradeStrategy = TBrokerStrategyType::stDayTrade,
          .ostOrigin = TOrderOrigin::ostDLL,
          .strMEMO = "ç€",
          .nCallID = -1};
}

struct TState {
  TOrderStatus Status;
  double dPrice;
  std::int64_t nQtd, nCumQtd, nLeavesQtd;
  TDateTime dtUpdate, dtClose;
  bool bHasTrades;
};

// A report at protocol version 3.
TFields Report(const TState& state) {
  return TFields()
      .Text8("A")
      .Text8("PETR4")
      .U8('B')
      .Text8("C1")
      .Text8("O1")
      .Text8("X1")
      .Double(state.dPrice)
      .I64(state.nQtd)
      .U8(0)
      .Double(0)
      .U8(2)
      .U8(1)
      .U8(Ord(state.Status))
      .Double(state.nCumQtd ? 10.25 : 0)
      .I64(state.nCumQtd)
      .I64(state.nLeavesQtd)
      .Double(45'000.375)
      .Double(state.dtUpdate)
      .Double(state.dtClose)
      .U8(200)
      .Zeros(41)
      .I32(1002)
      .Text16("S")
      .Text16("ok")
      .I64(0)
      .I64(9)
      .U8(0)
      .U8(state.bHasTrades)
      .U8(0);
}

TFields Execution(std::string_view id, std::int64_t quantity, bool bLast) {
  return TFields().Text8("A").Text8("C1").U8(bLast).Double(45'000.4).I64(quantity).Double(10.25).U8(0).Text8(id).Double(
      0.5);
}

TFields Result(std::int64_t messageID, TMessageResultCode code, std::string_view text) {
  return TFields().I64(messageID).U8(Ord(code)).Text8("C1").Text8(text);
}

class OrderLogTexts : public TKrovanFixture {
 protected:
  OrderLogTexts() { UseLanguage(TVelmarLanguage::EN_US); }

  void Receive(std::uint8_t innerType, const TFields& body) {
    TKrovanFixture::Receive(BrokerMessage(innerType, body));
    Settle(m_Client->ThreadID());
  }

  const std::int64_t m_nStart = GetNanoTickCount();  // the clock stands still from the fixture's start
};

TEST_F(OrderLogTexts, AnOrderItsChangeFillAndCancelAreLoggedAsBefore) {
  auto peer = LogIn();
  TKrovanFixture::Receive(BrokerState(5, 3));
  m_Log.Take();
  m_Clock.Advance(std::chrono::milliseconds(250));

  RoteamentoSendOrder(NewOrder(7, 10.5, 100));
  Settle(m_Client->ThreadID());
  Receive(2, Result(7, TMessageResultCode::mrcSentToKrovan, "sent"));
  Receive(3, Report({TOrderStatus::bstNew, 10.5, 100, 0, 100, 45'000.4, 0, false}));
  m_Clock.Advance(std::chrono::milliseconds(125));

  RoteamentoSendOrderChange(NewOrder(8, 10.25, 100));
  Settle(m_Client->ThreadID());
  Receive(3, Report({TOrderStatus::bstReplaced, 10.25, 100, 0, 100, 45'000.41, 0, false}));
  m_Clock.Advance(std::chrono::milliseconds(125));

  Receive(3, Report({TOrderStatus::bstPartiallyFilled, 10.25, 100, 40, 60, 45'000.42, 0, true}));
  Receive(5, Execution("E1", 40, true));
  m_Clock.Advance(std::chrono::milliseconds(125));

  RoteamentoSendOrderCancel({9, c_nBroker, "A", "C1", "pw", "op", TOrderOrigin::ostDLL});
  Settle(m_Client->ThreadID());
  Receive(2, Result(9, TMessageResultCode::mrcSentToKrovan, "cancel sent"));
  Receive(3, Report({TOrderStatus::bstCanceled, 10.25, 100, 40, 0, 45'000.43, 45'000.43, false}));

  EXPECT_EQ(RoutingLogLines(m_Log.Lines(), m_nStart), FileText(VELMAR_EXPECTED_ORDER_LOGS));
}

}  // namespace
}  // namespace velmar::test
