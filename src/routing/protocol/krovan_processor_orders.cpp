// The send path, the requests of the order road, and the watch over those that the server has not answered.
#include <functional>
#include <string_view>

#include "core/order_send_gate.h"
#include "logging/silent_error.h"
#include "model/routing/treasury_records.h"
#include "net/custom_client.h"
#include "platform/text.h"
#include "routing/protocol/decoder_support.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

using enum TMessageResultCode;

// Cancels, changes and actions have a byte less than other requests.
constexpr std::size_t c_nMaxAmendmentSize = c_nMaxRequestSize - 1;
constexpr std::size_t c_nMaxIDListLength = 500;

// Once the end of the library has reported the unanswered orders as not sent, none of them may go.
void PassOrderGate(std::string_view method, std::int64_t nMessageID, std::int64_t nVelmarID,
                   const std::function<void()>& send) {
  // The callers' lambdas hold their order by reference, so send must run before this returns and
  // must not be kept. The order's result and its pending entry are made inside send; an order that
  // is turned away therefore leaves just the log line below.
  if (g_OrderSendGate.PassIfOpen(send)) return;
  AppendLogRoteamento("{} : NotSent LibraryFinalizing MessageID={} VelmarID={}", method, nMessageID, nVelmarID);
}

}  // namespace

const std::string& TKrovanClientProcessor::CannotSendText() const {
  return KrovanText(IsSocketConnected() ? "NotLoggedOnServer" : "NotConnectedToServer");
}

TSendOutcome TKrovanClientProcessor::NotSent(std::string text) { return {mrcNotConnectedServer, std::move(text)}; }

TSendOutcome TKrovanClientProcessor::SendFrame(TByteSpan frame) {
  if (frame.empty()) return {};
  if (!SendMessageToServer(frame)) return NotSent(KrovanText("NotConnectedToServer"));
  return {.ResultCode = mrcSentToKrovanProxy};
}

TSendOutcome TKrovanClientProcessor::EncodingFailed(const std::exception& error) const {
  TExceptionObject::SilentException(this, "TKrovanClientProcessor.SendRequest : ERROR=" + DescribeException(error));
  return NotSent(error.what());
}

// Both give whether the request was sent.
bool TKrovanClientProcessor::Track(const TSendOutcome& outcome, std::int32_t nBrokerID, std::int64_t nMessageID) {
  // Entered without an account and as pkRouting, the one kind that OnMsgEventsProc reports to the
  // routing manager when the answer stays out.
  if (outcome.IsSent()) AddPendingMessage(nBrokerID, {}, TPendingKind::pkRouting, nMessageID);
  return outcome.IsSent();
}

// Hands the routing manager a result for sent and unsent requests alike, so callers need not
// report a failure again. It works for any record that has nBrokerID and nMessageID. The outcome
// is taken by value because its text is changed and then moved into the result.
bool TKrovanClientProcessor::TrackOrder(TSendOutcome outcome, const auto& request, std::int64_t nVelmarID,
                                        std::string_view sentKey) {
  const bool bSent = Track(outcome, request.nBrokerID, request.nMessageID);
  // SendFrame leaves the text of a sent request empty, so it is filled in here. An unsent one
  // keeps its reason.
  if (bSent) outcome.strText = KrovanText(sentKey);
  HandOver(&IRoteamentoManager::SafeAddOrderResult, KrovanMessageResultRec{.nBrokerID = request.nBrokerID,
                                                                           .nMessageID = request.nMessageID,
                                                                           .ResultCode = outcome.ResultCode,
                                                                           .strMessage = std::move(outcome.strText),
                                                                           .nVelmarID = nVelmarID});
  return bSent;
}

void TKrovanClientProcessor::KrovanNewOrder(const KrovanNewOrderRec& order) {
  PassOrderGate("TKrovanClientProcessor.KrovanNewOrder", order.nMessageID, order.nVelmarID, [&] {
    // TrySendRequest and not SendRequest: an exception from the encoder must become a result for
    // the order, and not leave through the gate.
    TSendOutcome outcome = TrySendRequest(BuildNewOrderPacket, order, m_KrovanDecoder.ProtocolVersion(order.nBrokerID));
    // This return leaves the lambda alone. TrackOrder has by then handed over the failure, so what
    // is skipped is the log line of a sent order.
    if (!TrackOrder(std::move(outcome), order, order.nVelmarID, "OrderSentToKrovanProxy")) return;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanNewOrder : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} Ticker={} "
        "CallID={}",
        order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
        ServerAssetID(order.AssetID).ToString(), order.nCallID);
  });
}

void TKrovanClientProcessor::KrovanBoletaDireta(const TSendBoletaDireta& ticket) {
  // The gate surrounds both the send and its tracking, so a ticket that passed has its pending
  // entry and its result before the gate's call ends.
  PassOrderGate("TKrovanClientProcessor.KrovanBoletaDireta", ticket.nMessageID, ticket.nVelmarID, [&] {
    if (!TrackOrder(TrySendRequest(BuildBoletaDireta, ticket), ticket, ticket.nVelmarID, "OrderSentToKrovanProxy"))
      return;
    AppendLogRoteamento("TKrovanClientProcessor.KrovanBoletaDireta : BrokerID={} MessageID={} VelmarID={} Ticker={}",
                        ticket.nBrokerID, ticket.nMessageID, ticket.nVelmarID, ticket.AssetID.ToString());
  });
}

void TKrovanClientProcessor::KrovanOrderStrategy(const KrovanNewOrderRec& order,
                                                 const std::optional<StrategyDefinitionRec>& definition) {
  PassOrderGate("TKrovanClientProcessor.KrovanOrderStrategy", order.nMessageID, order.nVelmarID, [&] {
    // The definition is optional and goes to the encoder as it came. Without one, the log line
    // shows an empty OCODefinition.
    TSendOutcome outcome = TrySendRequest(BuildOrderStrategyPacket, order, definition);
    if (!TrackOrder(std::move(outcome), order, order.nVelmarID, "OrderSentToKrovanProxy")) return;
    AppendLogRoteamento(
        "TKrovanClientProcessor.KrovanOrderStrategy : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
        "OCODefinition={} Ticker={}",
        order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
        definition ? definition->strName : "", ServerAssetID(order.AssetID).ToString());
  });
}

// The routing manager hears of every attempt as an order of the user's.
void TKrovanClientProcessor::KrovanNewTesouroOrder(const TransactionTitleRec& order) {
  // Track is used here and not TrackOrder, because the result travels in a window message with the
  // title, quantity and side, and not as an ordinary order result.
  TSendOutcome outcome = TrySendRequest(TTesouroProtocolDecoder::BuildNewTesouroOrderPacket, order);
  if (Track(outcome, order.nBrokerID, order.nMessageID)) outcome.strText = KrovanText("OrderSentToKrovanProxy");
  SafePostMessage(RoutingManagerHandle(), WM_TESOURO_USERORDER,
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
  // Unlike the lines of the orders above, this one is written whether or not the order was sent.
  AppendLogRotOptional(
      "TKrovanClientProcessor.KrovanNewTesouroOrder : BrokerID={} Conta={} ClOrdID= MessageID={} "
      "VelmarID={}",
      order.nBrokerID, order.strAccountID, order.nMessageID, order.nVelmarID);
}

void TKrovanClientProcessor::KrovanOrderCancel(const KrovanOrderCancelRec& cancel) {
  TSendOutcome outcome = TrySendRequest<c_nMaxAmendmentSize>(BuildOrderCancelPacket, cancel);
  // The result carries 0 as VelmarID, since a cancel is handed over without one. The log line
  // keeps the field's name and leaves it blank.
  if (!TrackOrder(std::move(outcome), cancel, 0, "CancelSentToKrovanProxy")) return;
  AppendLogRoteamento(
      "TKrovanClientProcessor.KrovanOrderCancel : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID=",
      cancel.nBrokerID, cancel.strAccountID, cancel.strClOrdID, cancel.nMessageID);
}

void TKrovanClientProcessor::KrovanOrderChange(const KrovanNewOrderRec& order) {
  // A change travels in the record of a new order and needs the broker's protocol version just as
  // KrovanNewOrder does, but is built in the smaller buffer.
  TSendOutcome outcome = TrySendRequest<c_nMaxAmendmentSize>(BuildOrderChangePacket, order,
                                                             m_KrovanDecoder.ProtocolVersion(order.nBrokerID));
  if (!TrackOrder(std::move(outcome), order, order.nVelmarID, "ModificationSentToKrovanProxy")) return;
  AppendLogRoteamento(
      "TKrovanClientProcessor.KrovanOrderChange : BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} Ticker={}",
      order.nBrokerID, order.strAccountID, order.strClOrdID, order.nMessageID, order.nVelmarID,
      ServerAssetID(order.AssetID).ToString());
}

void TKrovanClientProcessor::KrovanPositionStrategy(const StrategyPositionRec& request, TOrderValidity validity) {
  // The routing manager gets no result here, sent or not. If the request goes out and stays
  // unanswered, the timeout reports it like an order.
  if (!Track(TrySendRequest(BuildPositionStrategyPacket, request, validity), request.nBrokerID, request.nMessageID))
    return;
  AppendLogRoteamento("TKrovanClientProcessor.KrovanPosition : BrokerID={} Conta={} MessageID={} Ticker={} Hedge={}",
                      request.nBrokerID, request.strAccountID, request.nMessageID,
                      ServerAssetID(request.AssetID).ToString(), request.nHedgeID);
}

void TKrovanClientProcessor::KrovanOCOStrategyChange(const StrategyModifyRec& change) {
  // As with a position strategy, a change that was not sent ends here, without a log line or a
  // result.
  if (!Track(TrySendRequest(BuildOCOStrategyChange, change), change.nBrokerID, change.nMessageID)) return;
  AppendLogRoteamento("TKrovanClientProcessor.KrovanOCOStrategyChange : StrategyID={} bIntraday={}",
                      change.Strategy.nStrategyID, BoolToStr(change.Strategy.bIntraday));
}

void TKrovanClientProcessor::RequestOCOStrategies(const KrovanOrderHistoryRec& request) {
  // Even this plain query is entered as pending, so a missing answer to it can end the connection
  // by timeout.
  Track(TrySendRequest(BuildRequestOCOStrategiesPacket, request), request.nBrokerID, request.nMessageID);
}

void TKrovanClientProcessor::KrovanAction(const KrovanActionRec& action) {
  const TBasicAccDesc& account = action.AccDesc;
  const TSendOutcome outcome = TrySendRequest<c_nMaxAmendmentSize>(BuildOrderActionPacket, action);
  // Tracked first, because the result decides the text of the log line, which is written for
  // unsent actions as well with their reason.
  const bool bSent = Track(outcome, account.nBrokerID, action.nMessageID);
  AppendLogRoteamento(
      "TKrovanClientProcessor.KrovanAction : BrokerID={} Conta={} WalletID={} MessageID={} VelmarID={} Ticker={} "
      "Text={}",
      account.nBrokerID, account.strAccountID, account.nWalletID, action.nMessageID, action.nVelmarID,
      ServerAssetID(action.AssetID).ToString(), bSent ? KrovanText("ModificationSentToKrovanProxy") : outcome.strText);
}

// Pending requests.

void TKrovanClientProcessor::AddPendingMessage(std::int32_t nBrokerID, std::string strAccount, TPendingKind kind,
                                               std::int64_t nMessageID) {
  // The entry's time is that of the send; a partial answer renews it later.
  m_PendingMsgIDList.Add({nMessageID, nBrokerID, std::move(strAccount), kind, GetNanoTickCount()});
  // The total keeps growing, while the pending count falls again with each answer that finds its
  // request. The timeout's log line shows both.
  ++m_nMsgsTotal;
  ++m_nMsgsPending;
  // The wait starts anew with each request sent. With a limit of 60 s, one request at 0 s and
  // another at 50 s, both unanswered, run out at 110 s and not at 60 s.
  m_tmrMsgEvents.Restart();
}

void TKrovanClientProcessor::PendingMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                                  std::int64_t nMessageID) {
  // An id of -1 matches no request. The count falls only when Remove found an entry, so a second
  // answer to the same request does not lower it twice.
  if (nMessageID != -1 && m_PendingMsgIDList.Remove(nBrokerID, strAccount, kind, nMessageID)) --m_nMsgsPending;
  // Reached even if nothing was removed: while requests are still pending, an answer that matches
  // none of them also starts the wait anew. With an empty list the timer has nothing to watch and
  // is switched off.
  if (m_PendingMsgIDList.IsEmpty()) {
    m_tmrMsgEvents.SetEnabled(false);
  } else {
    m_tmrMsgEvents.Restart();
  }
}

void TKrovanClientProcessor::ParcialMsgIDReceived(std::int32_t nBrokerID, std::string_view strAccount, TAnswerKind kind,
                                                  std::int64_t nMessageID) {
  // A partial answer leaves its request pending and the pending count as it was. With -1 or an
  // unknown id nothing happens, not even a restart of the timer, unlike in PendingMsgIDReceived.
  TPendingMessage* request =
      nMessageID == -1 ? nullptr : m_PendingMsgIDList.Find(nBrokerID, strAccount, kind, nMessageID);
  if (!request) return;
  // Written through the pointer into the list's own entry, so the request now counts from this
  // part of its answer.
  request->nTimeStamp = GetNanoTickCount();
  m_tmrMsgEvents.Restart();
}

void TKrovanClientProcessor::OnMsgEventsProc() {
  // Switched off first, so that one timeout is handled once. The next request sent starts the
  // timer again.
  m_tmrMsgEvents.SetEnabled(false);
  if (m_PendingMsgIDList.IsEmpty()) return;
  // The loop runs over a separate vector, so it does not depend on the list staying as it is while
  // results are handed over.
  const std::vector<TPendingMessage> unanswered = m_PendingMsgIDList.OldestFirst();
  std::string ids;
  for (const TPendingMessage& request : unanswered) {
    // An id 71 whose kind has the value 2 adds " 71(2)". Every kind is listed here, while those
    // other than pkRouting get no result below.
    ids += fmt::format(" {}({})", request.nMsgID, static_cast<int>(request.mtType));
    if (request.mtType != TPendingKind::pkRouting) continue;
    // The order may be live, so its code must not be one that rejects it.
    HandOver(&IRoteamentoManager::SafeAddOrderResult,
             KrovanMessageResultRec{.nBrokerID = request.nBrokerID,
                                    .nMessageID = request.nMsgID,
                                    .ResultCode = mrcSentToKrovanProxy,
                                    .strMessage = KrovanText("NotConnectedToServer")});
  }
  m_Log("TKrovanClientProcessor.OnMsgEventsProc : TRIGGERED BY TIMER : nPendingCount={}", unanswered.size());
  // The list is logged in full before it is shortened for the server.
  m_Log("TKrovanClientProcessor.OnMsgEventsProc : Disconnected by timeout - Pending/Total={}/{} - MsgIDs ={}",
        m_nMsgsPending, m_nMsgsTotal, ids);
  // The three dots count towards the limit: a list of 620 characters keeps its first 497 and ends
  // at 500, and one of exactly 500 stays whole. The cut may fall in the middle of an id.
  if (ids.size() > c_nMaxIDListLength) ids.replace(c_nMaxIDListLength - 3, ids.npos, "...");
  // Sent before the reconnect, because the reason has to go out over the connection that is about
  // to be closed.
  SendCloseReason(TCloseReasonType::crOrderTimeout, "MessageIDs = " + ids);
  m_Parent.Reconnect();
}

}  // namespace velmar
