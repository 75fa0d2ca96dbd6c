// The routing log and the structured log of one order's life, as they stood before their writers took over the
// formatting: the lines of a send, its acceptance, a change, a fill and a cancel, byte for byte and in their order.
#include "core/translator.h"
#include "krovan_fixture.h"
#include "support/routing_log_lines.h"

namespace velmar::test {
namespace {

// The send and the change share this builder, so they differ in message id, price and quantity
// alone. The memo holds characters outside ASCII.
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

// Filled by position in the test below, so the order of the members is part of its contract.
// dtClose stays 0 while the order is open.
struct TState {
  TOrderStatus Status;
  double dPrice;
  std::int64_t nQtd, nCumQtd, nLeavesQtd;
  TDateTime dtUpdate, dtClose;
  bool bHasTrades;
};

// A report at protocol version 3.
TBytes Report(const TState& state) {
  // An average price goes with a filled quantity: 0 while nCumQtd is 0, then 10.25, the changed
  // price. The cancel report keeps it, since its 40 filled units remain.
  return OrderReport{.strOrderID = "O1",
                     .strSecondaryOrderID = "X1",
                     .dPrice = state.dPrice,
                     .nQuantity = state.nQtd,
                     .nStatus = static_cast<std::uint8_t>(state.Status),
                     .dAveragePrice = state.nCumQtd ? 10.25 : 0,
                     .nCumQuantity = state.nCumQtd,
                     .nLeavesQuantity = state.nLeavesQtd,
                     .dtCreation = 45'000.375,
                     .dtUpdate = state.dtUpdate,
                     .dtClose = state.dtClose,
                     .strMessage = "ok",
                     .bHasExecutions = state.bHasTrades}
      .Bytes();
}

TBytes Result(std::int64_t messageID, TMessageResultCode code, std::string_view text) {
  return MessageResult{.nMessageID = messageID, .nCode = static_cast<std::uint8_t>(code), .strText = std::string(text)}
      .Bytes();
}

class OrderLogTexts : public TKrovanFixture {
 protected:
  OrderLogTexts() { UseLanguage(TVelmarLanguage::EN_US); }

  // Hides the fixture's method to settle the client's thread after the frame, so that what the
  // frame sets off is done before the test moves the clock again.
  void Receive(const TBytes& frame) {
    TKrovanFixture::Receive(frame);
    Settle(m_Client->ThreadID());
  }

  const std::int64_t m_nStart = GetNanoTickCount();  // the clock stands still from the fixture's start
};

TEST_F(OrderLogTexts, AnOrderItsChangeFillAndCancelAreLoggedAsBefore) {
  auto peer = LogIn();
  TKrovanFixture::Receive(BrokerState(TServiceState::BrokerConnected, 3));
  m_Log.Take();
  // The lines logged by the login and the broker state have just been taken out, so they stay out
  // of the comparison. From here the clock gives each stage its own time: send at 250 ms, change
  // at 375, fill at 500 and cancel at 625.
  m_Clock.Advance(std::chrono::milliseconds(250));

  RoteamentoSendOrder(NewOrder(7, 10.5, 100));
  Settle(m_Client->ThreadID());
  Receive(Result(7, TMessageResultCode::mrcSentToKrovan, "sent"));
  Receive(Report({TOrderStatus::bstNew, 10.5, 100, 0, 100, 45'000.4, 0, false}));
  m_Clock.Advance(std::chrono::milliseconds(125));

  RoteamentoSendOrderChange(NewOrder(8, 10.25, 100));
  Settle(m_Client->ThreadID());
  Receive(Report({TOrderStatus::bstReplaced, 10.25, 100, 0, 100, 45'000.41, 0, false}));
  m_Clock.Advance(std::chrono::milliseconds(125));

  // The report announces executions and the next frame brings the one of 40 units, so the two must
  // stay in this order. 40 filled and 60 left make up the 100.
  Receive(Report({TOrderStatus::bstPartiallyFilled, 10.25, 100, 40, 60, 45'000.42, 0, true}));
  Receive(Execution{.nQuantity = 40}.Bytes());
  m_Clock.Advance(std::chrono::milliseconds(125));

  RoteamentoSendOrderCancel({9, c_nBroker, "A", "C1", "pw", "op", TOrderOrigin::ostDLL});
  Settle(m_Client->ThreadID());
  Receive(Result(9, TMessageResultCode::mrcSentToKrovan, "cancel sent"));
  // Nothing is left open after the cancel, though 40 stay filled, and the closing time equals the
  // update time.
  Receive(Report({TOrderStatus::bstCanceled, 10.25, 100, 40, 0, 45'000.43, 45'000.43, false}));

  EXPECT_EQ(RoutingLogLines(m_Log.Lines(), m_nStart), FileText(VELMAR_EXPECTED_ORDER_LOGS));
}

}  // namespace
}  // namespace velmar::test
