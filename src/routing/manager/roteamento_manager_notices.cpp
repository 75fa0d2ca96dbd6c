// The routing server's smaller notices: the brokers of the login, order-status refreshes, text messages, the outside
// back office's wallets and the results of action messages. All on the connector thread, in the window procedure.
#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "core/array_utils.h"
#include "core/enum_names.h"
#include "core/enum_texts.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "logging/log.h"
#include "model/ports/connector_callbacks.h"
#include "model/routing/order_records.h"
#include "model/routing/order_requests.h"
#include "model/routing/wallet_records.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/positions/wallet_manager.h"

namespace velmar {
namespace {

// The action result whose text the user is to read.
constexpr TMessageResultCode c_ActionResultShown{82};

std::string ResultCodeText(TMessageResultCode code) { return BareEnumNameOr(code, std::to_string(Ord(code))); }

void ReportTextToHost(std::string_view text) {
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

}  // namespace

TRoteamentoManager::TMessageHandler TRoteamentoManager::FindNoticeHandler(TMessageID id) {
  struct TEntry {
    TMessageID nID;
    TMessageHandler Handler;
  };
  static constexpr TEntry c_arHandlers[] = {
      {WM_LOGIN_BROKER_LIST, &TRoteamentoManager::ProcessLoginBrokerList},
      {WM_REFRESH_ORDER_STATUS, &TRoteamentoManager::ProcessRefreshOrderStatus},
      {WM_KROVAN_TEXT_MESSAGE, &TRoteamentoManager::ProcessTextMessage},
      {WM_KROVAN_DISABLE_LANG_ROBOTS_MESSAGE, &TRoteamentoManager::ProcessDisableLanguageRobots},
      {WM_KROVAN_SINACOR_WALLET_LST_RESULT, &TRoteamentoManager::ProcessSinacorWalletListResult},
      {WM_ACTION_MESSAGE_RESULT, &TRoteamentoManager::ProcessActionMessageResult},
      {WM_KROVAN_GHP_LIST, &TRoteamentoManager::ProcessGHPListFull},
      {WM_KROVAN_GHP_UPDATE, &TRoteamentoManager::ProcessGHPUpdate},
      {WM_ORDER_MANAGER_NOTIFY_REJECT_NEW, &TRoteamentoManager::ProcessNotifyRejectNew},
      {WM_ORDER_MANAGER_NOTIFY_REJECT_CHANGE, &TRoteamentoManager::ProcessNotifyRejectChange},
      {WM_ORDER_MANAGER_NOTIFY_REMOVE_CONTROL, &TRoteamentoManager::ProcessNotifyRemoveControl},
      {WM_ROT_GRAPHIC_ZERO_CANCEL, &TRoteamentoManager::ProcessGraphicZeroCancel},
      {WM_ROT_GRAPHIC_CHANGE, &TRoteamentoManager::ProcessGraphicChange},
      {WM_ROT_GRAPHIC_CANCEL, &TRoteamentoManager::ProcessGraphicCancel},
  };
  const auto found = std::ranges::find(c_arHandlers, id, &TEntry::nID);
  return found == std::end(c_arHandlers) ? nullptr : found->Handler;
}

// The brokers of the login.

void TRoteamentoManager::ProcessLoginBrokerList(TMessage& Message) {
  UpdateBrokersList(Message.Take<std::vector<std::int32_t>>());
  RefreshSimulationMode();
}

// The mocked broker and brokers still pending stay whatever the list says. Those to remove are collected first, as
// removing changes the map.
void TRoteamentoManager::UpdateBrokersList(std::vector<std::int32_t> lstBrokers) {
  std::vector<std::int32_t> lstRemoved;
  for (const auto& broker : m_dctCorretora.Values()) {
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
      if (TryGetBrokerByID(nBrokerID, broker)) text += fmt::format(" IsTest={}", BoolToStr(broker->IsTest()));
    }
    AppendLogRotOptional(text);
  }
}

// Its files go with it, and its listeners hear of it while it still exists.
void TRoteamentoManager::RemoveListedOutBroker(std::int32_t nBrokerID) {
  TCorretora* broker = nullptr;
  if (!TryGetBrokerByID(nBrokerID, broker)) return;
  for (const auto& account : broker->AccountItems().Values()) {
    account->SetCanSave(false);
    broker->RemoveAccountFile(account->AccountID());
  }
  broker->RemoveFile();
  broker->SetCanSave(false);
  if (broker->IsSimulator() && m_nCorretoraSimCount > 0) --m_nCorretoraSimCount;
  if (m_WalletManager) m_WalletManager->OnDestroyBroker(nBrokerID);
  m_Subscribers.NotifyBrokerDeleted(broker);
  // Its accounts leave the recalculation set before the broker frees them.
  RemoveBroker(nBrokerID);
}

// An order whose status its account changed outside a report. The order stays the account's.
void TRoteamentoManager::ProcessRefreshOrderStatus(TMessage& Message) {
  TRoteamentoOrder* order = Message.Take<TRoteamentoOrder*>();
  if (!order) return;
  TCorretora* broker = FindBroker(order->Corretora());
  TRoteamentoAccount* account = broker ? broker->GetAccountByID(order->Conta(), false, {}) : nullptr;
  RefreshOrderStatus(broker, account, order);
}

void TRoteamentoManager::ProcessTextMessage(TMessage& Message) {
  const auto text = Message.Take<KrovanTextMessageRec>();
  AppendLogRotOptional("TRoteamentoManager.ProcessTextMessage : BrokerID={} MessageType={} Severity={} Message={}",
                       text.nBrokerID, text.nMessageType, text.nSeverity, text.strMessage);
  if (IConnectorCallbacks* host = g_ConnectorCallbacks) host->InvokeKrovanResultCallback(text);
}

// The strategy robots of the language do not run in this library.
void TRoteamentoManager::ProcessDisableLanguageRobots(TMessage&) {}

void TRoteamentoManager::ProcessSinacorWalletListResult(TMessage& Message) {
  m_lstEnabledWallets = std::make_unique<std::vector<std::int32_t>>(Message.Take<std::vector<std::int32_t>>());
}

// The result of an action: a wallet's names its wallet, any other its broker. The broker forgets the action that the
// result answers.
void TRoteamentoManager::ProcessActionMessageResult(TMessage& Message) {
  KrovanMessageResultRec result;
  if (const auto* wallet = Message.Find<WalletResultRec, int>()) {
    const WalletResultRec& record = std::get<0>(*wallet);
    const TAccountDescription AccDesc(record.nBrokerID, record.strAccount, record.strSubAccount, record.nWalletID);
    if (!GetWalletManager()->GetWalletByDescription(AccDesc)) {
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
  TCorretora* broker = FindBroker(result.nBrokerID);
  if (!broker) {
    return AppendLogError("TRoteamentoManager.ProcessActionMessageResult CorretoraNotFound: nBroker={}",
                          result.nBrokerID);
  }
  AppendLogRoteamento("TRoteamentoManager.ProcessActionMessageResult : nBrokerID={} MessageID={} Result={} Message={}",
                      result.nBrokerID, result.nMessageID, ResultCodeText(result.ResultCode), result.strMessage);
  broker->RemoveActionMessage(result.nMessageID);
  if (result.ResultCode == c_ActionResultShown) ReportTextToHost(result.strMessage);
}

// Operators of the broker's accounts: a full list rebuilds the table, an update applies the listed ones.

void TRoteamentoManager::ProcessGHPListFull(TMessage& Message) { ProcessOperatorList(Message, true); }

void TRoteamentoManager::ProcessGHPUpdate(TMessage& Message) { ProcessOperatorList(Message, false); }

void TRoteamentoManager::ProcessOperatorList(TMessage& Message, bool bFull) {
  auto [nBrokerID, operators] = Message.Take<std::int32_t, std::vector<OperatorRec>>();
  const std::string_view name = bFull ? "ProcessGHPListFull" : "ProcessGHPUpdate";
  TCorretora* broker = FindBroker(nBrokerID);
  if (!broker) return AppendLogRoteamento("TRoteamentoManager.{} : NotFind : BrokerID={}", name, nBrokerID);
  AppendLogRoteamento("TRoteamentoManager.{} : BrokerID={} {}={}", name, nBrokerID,
                      bFull ? "OperatorCount" : "AccountCount", operators.size());
  broker->UpdateOperator(&operators, bFull);
  m_Subscribers.NotifyGHPInfoChange(broker);
}

// Requests from a chart, in batches: one password check for all, and the first refused send ends the batch.

template <class Request, class Send>
void TRoteamentoManager::SendChartRequests(std::vector<Request>& requests, const std::string& strPassword,
                                           Send&& send) {
  if (requests.empty()) return;
  const TCorretora* broker = FindBroker(requests.front().AccDesc.nCorretoraID);
  const std::uint8_t feed = broker ? broker->FeedID() : std::uint8_t{255};
  const Request& checked = requests.front();
  if (GetSenhaMD5(checked.Sender, checked.AccDesc, false, strPassword, feed) != c_nPasswordReady) return;
  for (Request& request : requests) {
    request.strPassword = strPassword;
    if (send(request) == -1) return;
  }
}

// Notices of the special-order manager, each with the client order id of its order as the payload.

void TRoteamentoManager::ProcessNotifyRejectNew(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = SpecialOrderManager()) special->NotifyRejectNew(clOrdID);
}

void TRoteamentoManager::ProcessNotifyRejectChange(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = SpecialOrderManager()) special->NotifyRejectChange(clOrdID);
}

void TRoteamentoManager::ProcessNotifyRemoveControl(TMessage& Message) {
  const auto clOrdID = Message.Take<std::string>();
  if (const TSpecialOrderManager* special = SpecialOrderManager()) special->NotifyRemoveControl(clOrdID);
}

// The message may come without a record, which asks for nothing.
void TRoteamentoManager::ProcessGraphicZeroCancel(TMessage& Message) {
  if (const ZeroOrderRec* zero = Message.Find<ZeroOrderRec>()) {
    TRoteamentoOrder* order = nullptr;
    CancelThenZeroPosition(*zero, order, false);
  }
}

void TRoteamentoManager::ProcessGraphicChange(TMessage& Message) {
  auto requests = Message.Take<std::vector<ChangeOrderRec>>();
  const std::string password = requests.empty() ? std::string() : requests.back().strPassword;
  SendChartRequests(requests, password,
                    [this](const ChangeOrderRec& r) { return SendOrderChange(r, {.bIgnoreConfirmation = true}); });
}

void TRoteamentoManager::ProcessGraphicCancel(TMessage& Message) {
  auto requests = Message.Take<std::vector<CancelOrderRec>>();
  const std::string password = requests.empty() ? std::string() : requests.front().strPassword;
  SendChartRequests(requests, password,
                    [this](const CancelOrderRec& r) { return SendCancel(r, {.bIgnoreConfirmation = true}); });
}

void TRoteamentoManager::OnPauseTimer() {
  m_ptPauseCtrl = TPauseType::ptNone1;
  m_tmrPause.SetEnabled(false);
}

}  // namespace velmar
