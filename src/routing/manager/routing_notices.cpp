// The routing server's smaller notices: the brokers of the login, order-status refreshes, the risk control that it
// runs for the accounts, text messages, the outside back office's wallets and the results of action messages. All on
// the connector thread, in the window procedure.
#include "routing/manager/routing_notices.h"

#include <fmt/format.h>

#include <vector>

#include "core/array_utils.h"
#include "core/enum_names.h"
#include "core/enum_texts.h"
#include "core/log_text.h"
#include "core/message_handlers.h"
#include "core/messages.h"
#include "logging/log.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/order_records.h"
#include "model/routing/order_requests.h"
#include "model/routing/risk_rules.h"
#include "model/routing/wallet_records.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// The action result whose text the user is to read.
constexpr TMessageResultCode c_ActionResultShown{82};

std::string ResultCodeText(TMessageResultCode code) { return BareEnumNameOr(code, std::to_string(Ord(code))); }

void ReportTextToHost(std::string_view text) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

}  // namespace

TRoutingNotices::TMessageHandler TRoutingNotices::FindNoticeHandler(TMessageID id) {
  static constexpr THandlerEntry<TMessageHandler> c_arHandlers[] = {
      {WM_LOGIN_BROKER_LIST, &TRoutingNotices::ProcessLoginBrokerList},
      {WM_REFRESH_ORDER_STATUS, &TRoutingNotices::ProcessRefreshOrderStatus},
      {WM_KROVAN_RISK_INFO, &TRoutingNotices::ProcessVelmarRiskInnerInfo},
      {WM_KROVAN_RISK_SUMMARY, &TRoutingNotices::ProcessVelmarRiskInnerSummary},
      {WM_KROVAN_TEXT_MESSAGE, &TRoutingNotices::ProcessTextMessage},
      {WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE, &TRoutingNotices::ProcessDisableLanguageRobots},
      {WM_KROVAN_SINACOR_WALLET_LST_RESULT, &TRoutingNotices::ProcessSinacorWalletListResult},
      {WM_ACTION_MESSAGE_RESULT, &TRoutingNotices::ProcessActionMessageResult},
      {WM_KROVAN_GHP_LIST, &TRoutingNotices::ProcessGHPListFull},
      {WM_KROVAN_GHP_UPDATE, &TRoutingNotices::ProcessGHPUpdate},
      {WM_ORDER_MANAGER_NOTIFY_REJECT_NEW, &TRoutingNotices::ProcessNotifyRejectNew},
      {WM_ORDER_MANAGER_NOTIFY_REJECT_CHANGE, &TRoutingNotices::ProcessNotifyRejectChange},
      {WM_ORDER_MANAGER_NOTIFY_REMOVE_CONTROL, &TRoutingNotices::ProcessNotifyRemoveControl},
      {WM_ROT_GRAPHIC_ZERO_CANCEL, &TRoutingNotices::ProcessGraphicZeroCancel},
      {WM_ROT_GRAPHIC_CHANGE, &TRoutingNotices::ProcessGraphicChange},
      {WM_ROT_GRAPHIC_CANCEL, &TRoutingNotices::ProcessGraphicCancel},
  };
  return FindHandler(c_arHandlers, id);
}

// The brokers of the login.

void TRoutingNotices::ProcessLoginBrokerList(TMessage& Message) {
  UpdateBrokersList(Message.Take<std::vector<std::int32_t>>());
  m_Manager.Simulation().RefreshSimulationMode();
}

// The mocked broker and brokers still pending stay whatever the list says. Those to remove are collected first, as
// removing changes the map.
void TRoutingNotices::UpdateBrokersList(std::vector<std::int32_t> lstBrokers) {
  std::vector<std::int32_t> lstRemoved;
  for (const auto& broker : m_Manager.Brokers().CorretoraItems().Values()) {
    if (broker->IsMocked() || broker->IsPending() || TArrayUtils::Contains(broker->CorretoraID(), lstBrokers)) continue;
    lstRemoved.push_back(broker->CorretoraID());
  }
  for (const std::int32_t nBrokerID : lstRemoved) RemoveListedOutBroker(nBrokerID);

  if (!lstBrokers.empty() && AppendLogRotOptional.Enabled()) {
    std::string text = "TRoteamentoManager.UpdateBrokersList : ";
    for (const std::int32_t nBrokerID : lstBrokers) text += fmt::format(" BrokerID={}", nBrokerID);
    text += " , ";
    for (const std::int32_t nBrokerID : lstBrokers) {
      TCorretora* broker = nullptr;
      if (m_Manager.Brokers().TryGetBrokerByID(nBrokerID, broker))
        text += fmt::format(" IsTest={}", BoolToStr(broker->IsTest()));
    }
    AppendLogRotOptional(text);
  }
}

// Its files go with it, and its listeners hear of it while it still exists.
void TRoutingNotices::RemoveListedOutBroker(std::int32_t nBrokerID) {
  TCorretora* broker = nullptr;
  if (!m_Manager.Brokers().TryGetBrokerByID(nBrokerID, broker)) return;
  for (const auto& account : broker->Accounts().AccountItems().Values()) {
    account->Files().SetCanSave(false);
    broker->Files().RemoveAccountFile(account->AccountID());
  }
  broker->Files().RemoveFile();
  broker->SetCanSave(false);
  if (broker->IsSimulator() && m_nCorretoraSimCount > 0) --m_nCorretoraSimCount;
  if (TWalletManager* manager = m_Manager.FindWalletManager()) manager->OnDestroyBroker(nBrokerID);
  m_Manager.Subscribers().NotifyBrokerDeleted(broker);
  // Its accounts leave the recalculation set before the broker frees them.
  m_Manager.Brokers().RemoveBroker(nBrokerID);
}

// An order whose status its account changed outside a report. The order stays the account's.
void TRoutingNotices::ProcessRefreshOrderStatus(TMessage& Message) {
  TRoteamentoOrder* order = Message.Take<TRoteamentoOrder*>();
  if (!order) return;
  TCorretora* broker = m_Manager.Brokers().FindBroker(order->Corretora());
  TRoteamentoAccount* account =
      broker ? broker->Accounts().GetAccountByID(order->Conta(), TAccountLookup::alFind, {}) : nullptr;
  m_Manager.Subscribers().RefreshOrderStatus(broker, account, order);
}

void TRoutingNotices::ProcessTextMessage(TMessage& Message) {
  const auto text = Message.Take<KrovanTextMessageRec>();
  AppendLogRotOptional("TRoteamentoManager.ProcessTextMessage : BrokerID={} MessageType={} Severity={} Message={}",
                       text.nBrokerID, text.nMessageType, text.nSeverity, text.strMessage);
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

// The strategy robots of the language do not run in this library.
void TRoutingNotices::ProcessDisableLanguageRobots(TMessage&) {}

void TRoutingNotices::ProcessSinacorWalletListResult(TMessage& Message) {
  m_lstEnabledWallets = std::make_unique<std::vector<std::int32_t>>(Message.Take<std::vector<std::int32_t>>());
}

// The result of an action: a wallet's names its wallet, any other its broker. The broker forgets the action that the
// result answers.
void TRoutingNotices::ProcessActionMessageResult(TMessage& Message) {
  KrovanMessageResultRec result;
  if (const auto* wallet = Message.Find<WalletResultRec, int>()) {
    const WalletResultRec& record = std::get<0>(*wallet);
    const TAccountDescription AccDesc(record.nBrokerID, record.strAccount, record.strSubAccount, record.nWalletID);
    if (!m_Manager.GetWalletManager()->GetWalletByDescription(AccDesc)) {
      return AppendLogError("TRoteamentoManager.ProcessActionMessageResult WAlletNotFound: nWalletID={}",
                            record.nWalletID);
    }
    result.nBrokerID = record.nBrokerID;
    result.nMessageID = record.nMessageID;
    result.ResultCode = record.ResultCode;
    result.strMessage = record.strMessage;
  } else {
    result = Message.Take<KrovanMessageResultRec>();
  }
  TCorretora* broker = m_Manager.Brokers().FindBroker(result.nBrokerID);
  if (!broker) {
    return AppendLogError("TRoteamentoManager.ProcessActionMessageResult CorretoraNotFound: nBroker={}",
                          result.nBrokerID);
  }
  AppendLogRoteamento("TRoteamentoManager.ProcessActionMessageResult : nBrokerID={} MessageID={} Result={} Message={}",
                      result.nBrokerID, result.nMessageID, ResultCodeText(result.ResultCode), result.strMessage);
  broker->PositionActions().RemoveActionMessage(result.nMessageID);
  if (result.ResultCode == c_ActionResultShown) ReportTextToHost(result.strMessage);
}

// Operators of the broker's accounts: a full list rebuilds the table, an update applies the listed ones.

void TRoutingNotices::ProcessGHPListFull(TMessage& Message) { ProcessOperatorList(Message, true); }

void TRoutingNotices::ProcessGHPUpdate(TMessage& Message) { ProcessOperatorList(Message, false); }

void TRoutingNotices::ProcessOperatorList(TMessage& Message, bool bFull) {
  auto [nBrokerID, operators] = Message.Take<std::int32_t, std::vector<OperatorRec>>();
  const std::string_view name = bFull ? "ProcessGHPListFull" : "ProcessGHPUpdate";
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return AppendLogRoteamento("TRoteamentoManager.{} : NotFind : BrokerID={}", name, nBrokerID);
  AppendLogRoteamento("TRoteamentoManager.{} : BrokerID={} {}={}", name, nBrokerID,
                      bFull ? "OperatorCount" : "AccountCount", operators.size());
  broker->Accounts().UpdateOperator(&operators, bFull);
  m_Manager.Subscribers().NotifyGHPInfoChange(broker);
}

// Requests from a chart, in batches: one password check for all, and the first refused send ends the batch.

template <class Request, class Send>
void TRoutingNotices::SendChartRequests(std::vector<Request>& requests, const std::string& strPassword, Send&& send) {
  if (requests.empty()) return;
  const TCorretora* broker = m_Manager.Brokers().FindBroker(requests.front().AccDesc.nCorretoraID);
  const std::uint8_t feed = broker ? broker->FeedID() : std::uint8_t{255};
  const Request& checked = requests.front();
  if (m_Manager.RoutingPassword().GetSenhaMD5(checked.Sender, checked.AccDesc, false, strPassword, feed) !=
      c_nPasswordReady)
    return;
  for (Request& request : requests) {
    request.strPassword = strPassword;
    if (send(request) == -1) return;
  }
}

// Notices of the special-order manager, each with the client order id of its order as the payload.

void TRoutingNotices::ProcessNotifyRejectNew(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = m_Manager.SpecialOrderManager()) special->NotifyRejectNew(clOrdID);
}

void TRoutingNotices::ProcessNotifyRejectChange(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = m_Manager.SpecialOrderManager()) special->NotifyRejectChange(clOrdID);
}

void TRoutingNotices::ProcessNotifyRemoveControl(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = m_Manager.SpecialOrderManager()) special->NotifyRemoveControl(clOrdID);
}

// The message may come without a record, which asks for nothing.
void TRoutingNotices::ProcessGraphicZeroCancel(TMessage& Message) {
  if (const ZeroOrderRec* zero = Message.Find<ZeroOrderRec>()) {
    TRoteamentoOrder* order = nullptr;
    m_Manager.PositionActions().CancelThenZeroPosition(*zero, order, false);
  }
}

void TRoutingNotices::ProcessGraphicChange(TMessage& Message) {
  auto requests = Message.Take<std::vector<ChangeOrderRec>>();
  const std::string password = requests.empty() ? std::string() : requests.back().strPassword;
  SendChartRequests(requests, password, [this](const ChangeOrderRec& r) {
    return m_Manager.OrderEntry().SendOrderChange(r, {.bIgnoreConfirmation = true});
  });
}

void TRoutingNotices::ProcessGraphicCancel(TMessage& Message) {
  auto requests = Message.Take<std::vector<CancelOrderRec>>();
  const std::string password = requests.empty() ? std::string() : requests.front().strPassword;
  SendChartRequests(requests, password, [this](const CancelOrderRec& r) {
    return m_Manager.OrderEntry().SendCancel(r, {.bIgnoreConfirmation = true});
  });
}

void TRoutingNotices::OnPauseTimer() {
  m_ptPauseCtrl = TPauseType::ptNone1;
  m_tmrPause.SetEnabled(false);
}

// The server's risk control of the accounts: its rules and its summary lines, handed to the brokers and told to the
// listeners.

void TRoutingNotices::ProcessVelmarRiskInnerInfo(TMessage& Message) {
  auto [nBrokerID, rules] = Message.Take<std::int32_t, TVelmarRiskInner>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  broker->ServerRisk().UpdateVelmarRiskInnerInfo(&rules);
  AppendLogRoteamento("TRoteamentoManager.ProcessVelmarRiskInnerInfo : {}", rules.ToString());
  m_Manager.Subscribers().NotifyVelmarRiskInnerInfoChange(broker, rules);
}

void TRoutingNotices::ProcessVelmarRiskInnerSummary(TMessage& Message) {
  auto [nBrokerID, summaries] = Message.Take<std::int32_t, std::vector<TVelmarRiskInnerSummary>>();
  TCorretora* broker = m_Manager.Brokers().FindBroker(nBrokerID);
  if (!broker) return;
  for (const TVelmarRiskInnerSummary& summary : summaries) {
    AppendLogRoteamento("TRoteamentoManager.ProcessVelmarRiskInnerSummary : {}", summary.ToString());
    broker->ServerRisk().UpdateVelmarRiskInnerSummary(&summary);
  }
  m_Manager.Subscribers().NotifyVelmarRiskInnerSummaryChange(broker, nullptr);
}

}  // namespace velmar
