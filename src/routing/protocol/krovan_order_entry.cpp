#include "routing/protocol/krovan_order_entry.h"

#include <string_view>
#include <utility>

#include "core/order_send_gate.h"
#include "model/market/asset_log_name.h"
#include "model/routing/treasury_records.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/order_encoders.h"

namespace velmar {
namespace {

using enum TMessageResultCode;

// Cancels, changes and actions have a byte less than other requests.
constexpr std::size_t c_nMaxAmendmentSize = c_nMaxRequestSize - 1;

// Once the end of the library has reported the unanswered requests as not sent, none of them may go.
template <class TSend>
void PassOrderGate(std::string_view method, std::int64_t nMessageID, std::int64_t nVelmarID, TSend&& send) {
  if (g_OrderSendGate.PassIfOpen(std::forward<TSend>(send))) return;
  AppendLogRoteamento("{} : NotSent LibraryFinalizing MessageID={} VelmarID={}", method, nMessageID, nVelmarID);
}

}  // namespace

// The result is handed over before the request joins those that wait for an answer, which only this thread reads.
bool TKrovanOrderEntry::TrackOrder(TSendOutcome&& outcome, const auto& request, std::int64_t nVelmarID,
                                   TKeptText& sentText) {
  const bool bSent = outcome.IsSent();
  TLentOrderResult result;
  result->nBrokerID = request.nBrokerID;
  result->nMessageID = request.nMessageID;
  result->ResultCode = outcome.ResultCode;
  if (bSent) {
    result->strMessage = sentText.Get();
  } else {
    result->strMessage = std::move(outcome.strText);
  }
  result->nVelmarID = nVelmarID;
  result.HandOver();
  m_Processor.Track(outcome, request.nBrokerID, request.nMessageID);  // its text may be gone; its code stays
  return bSent;
}

void TKrovanOrderEntry::KrovanNewOrder(const KrovanNewOrderRec& order) {
  PassOrderGate("TKrovanClientProcessor.KrovanNewOrder", order.nMessageID, order.nVelmarID, [&] {
    // The frame and the line name the asset as the server knows it, translated once.
    const TAssetIdentifier server = ServerAssetID(order.AssetID);
    TSendOutcome outcome = m_Processor.TrySendRequest(BuildNewOrderPacket, order,
                                                      m_Processor.KrovanDecoder().ProtocolVersion(order.nBrokerID),
                                                      server, m_Processor.ClockReading());
    if (!TrackOrder(std::move(outcome), order, order.nVelmarID, OrderSentText())) return;
    std::string cut;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanNewOrder : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} Ticker={}{} "
        "CallID={}",
        order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
        TickerShown(server, cut), TAssetNameTail(server), order.nCallID);
  });
}

void TKrovanOrderEntry::KrovanBoletaDireta(const TSendBoletaDireta& ticket) {
  PassOrderGate("TKrovanClientProcessor.KrovanBoletaDireta", ticket.nMessageID, ticket.nVelmarID, [&] {
    if (!TrackOrder(m_Processor.TrySendRequest(BuildBoletaDireta, ticket), ticket, ticket.nVelmarID, OrderSentText()))
      return;
    AppendLogRoteamento("TKrovanClientProcessor.KrovanBoletaDireta : BrokerID={} MessageID={} VelmarID={} Ticker={}",
                        ticket.nBrokerID, ticket.nMessageID, ticket.nVelmarID, ticket.AssetID.ToString());
  });
}

void TKrovanOrderEntry::KrovanOrderStrategy(const KrovanNewOrderRec& order,
                                            const std::optional<StrategyDefinitionRec>& definition) {
  PassOrderGate("TKrovanClientProcessor.KrovanOrderStrategy", order.nMessageID, order.nVelmarID, [&] {
    TSendOutcome outcome = m_Processor.TrySendRequest(BuildOrderStrategyPacket, order, definition);
    if (!TrackOrder(std::move(outcome), order, order.nVelmarID, OrderSentText())) return;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanOrderStrategy : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
        "OCODefinition={} Ticker={}",
        order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
        definition ? definition->strName : "", ServerAssetID(order.AssetID).ToString());
  });
}

// The routing manager hears of every attempt as an order of the user's.
void TKrovanOrderEntry::KrovanNewTesouroOrder(const TransactionTitleRec& order) {
  TSendOutcome outcome = m_Processor.TrySendRequest(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket, order);
  if (m_Processor.Track(outcome, order.nBrokerID, order.nMessageID)) outcome.strText = OrderSentText().Get();
  SafePostMessage(m_Processor.RoutingManagerHandle(), WM_TESOURO_USERORDER,
                  TesouroUserOrderRec{.nBrokerID = order.nBrokerID,
                                      .strAccountID = order.strAccountID,
                                      .nTituloCode = order.nTituloCode,
                                      .sQtdOrdem = order.sTituloQnt,
                                      .nResultCode = static_cast<std::uint8_t>(outcome.ResultCode),
                                      .strResult = std::move(outcome.strText),
                                      .ttsSide = order.ttsSide,
                                      .nMsgID = order.nMessageID,
                                      .nVelmarID = order.nVelmarID,
                                      .dtCreation = Now()});
  AppendLogRotOptional(
      "TKrovanClientProcessor.KrovanNewTesouroOrder : BrokerID={} Conta={} ClOrdID= MessageID={} "
      "VelmarID={}",
      order.nBrokerID, order.strAccountID, order.nMessageID, order.nVelmarID);
}

// A cancel or change that the end of the library has reported as not sent has undone itself: it may not go either.
void TKrovanOrderEntry::KrovanOrderCancel(const KrovanOrderCancelRec& cancel) {
  PassOrderGate("TKrovanClientProcessor.KrovanOrderCancel", cancel.nMessageID, 0, [&] {
    TSendOutcome outcome =
        m_Processor.TrySendRequest<c_nMaxAmendmentSize>(BuildOrderCancelPacket, cancel, m_Processor.ClockReading());
    if (!TrackOrder(std::move(outcome), cancel, 0, CancelSentText())) return;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanOrderCancel : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID=",
        cancel.nBrokerID, cancel.strAccountID, cancel.strClOrdID, cancel.nMessageID);
  });
}

void TKrovanOrderEntry::KrovanOrderChange(const KrovanNewOrderRec& order) {
  PassOrderGate("TKrovanClientProcessor.KrovanOrderChange", order.nMessageID, order.nVelmarID, [&] {
    TSendOutcome outcome = m_Processor.TrySendRequest<c_nMaxAmendmentSize>(
        BuildOrderChangePacket, order, m_Processor.KrovanDecoder().ProtocolVersion(order.nBrokerID),
        m_Processor.ClockReading());
    if (!TrackOrder(std::move(outcome), order, order.nVelmarID, ModificationSentText())) return;
    const TAssetIdentifier server = ServerAssetID(order.AssetID);
    std::string cut;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanOrderChange : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
        "Ticker={}{}",
        order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
        TickerShown(server, cut), TAssetNameTail(server));
  });
}

void TKrovanOrderEntry::KrovanPositionStrategy(const StrategyPositionRec& request, TOrderValidity validity) {
  if (!m_Processor.Track(m_Processor.TrySendRequest(BuildPositionStrategyPacket, request, validity), request.nBrokerID,
                         request.nMessageID))
    return;
  AppendLogRoteamento("TKrovanClientProcessor.KrovanPosition : BrokerID={} Conta={} MessageID={} Ticker={} Hedge={}",
                      request.nBrokerID, request.strAccountID, request.nMessageID,
                      ServerAssetID(request.AssetID).ToString(), request.nHedgeID);
}

void TKrovanOrderEntry::KrovanOCOStrategyChange(const StrategyModifyRec& change) {
  if (!m_Processor.Track(m_Processor.TrySendRequest(BuildOCOStrategyChange, change), change.nBrokerID,
                         change.nMessageID))
    return;
  AppendLogRoteamento("TKrovanClientProcessor.KrovanOCOStrategyChange : StrategyID={} bIntraday={}",
                      change.Strategy.nStrategyID, BoolToStr(change.Strategy.bIntraday));
}

void TKrovanOrderEntry::RequestOCOStrategies(const KrovanOrderHistoryRec& request) {
  m_Processor.Track(m_Processor.TrySendRequest(BuildRequestOCOStrategiesPacket, request), request.nBrokerID,
                    request.nMessageID);
}

void TKrovanOrderEntry::KrovanAction(const KrovanActionRec& action) {
  m_Processor.TrackAction("KrovanAction",
                          m_Processor.TrySendRequest<c_nMaxAmendmentSize>(BuildOrderActionPacket, action), action);
}

}  // namespace velmar
