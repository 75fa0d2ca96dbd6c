// What the host hears of orders: their changes, the answers of order-history requests and the results of trading
// messages. The first-generation callbacks share one set of arguments, which is built from an order of an account or
// from a report of the server, with every text converted once.
#include "api/connector_callback_manager.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "api/kept_wide_texts.h"
#include "api/marshalling.h"
#include "api/order_callback_args.h"
#include "api/routing_globals.h"
#include "core/enum_names.h"
#include "model/routing/history_records.h"
#include "model/routing/order_records.h"
#include "platform/encodings.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"

namespace velmar {
namespace {

// Carries order events to the host, in a form with all the fields and in one that only identifies
// the order. For the full form, TOrderCallbackArgs is built from a live order or a server report,
// and DeliverBothGenerations shows that one object to the older callback and then the newer. The
// Deliver methods load their callback again just before the call, so one cleared meanwhile is
// skipped. Order history goes out either as one account-level notice or order by order. Texts that
// live under the orders' data lock are copied out before the host is called.
TConnectorDateText DateText(TDateTime value) { return ConnectorDateText(value); }

// The UTF-16 text of an enumerator's name as ToString gives it, kept: every order callback names its order's type and
// status.
template <class E>
const std::u16string& WideName(E value) {
  // The key is one byte wide, so a larger enumeration would have values cut to the same key and
  // share a wrong text. This stops such a build.
  static_assert(sizeof(E) == 1);
  // The enumeration type is part of the lookup, so equal numbers of two enumerations do not meet.
  // The arguments keep only a pointer to the result, so the kept text must outlive them.
  return KeptWideText<E>(static_cast<std::uint8_t>(value), [value] { return Utf8ToUtf16(ToString(value)); });
}

// Both generations of one event get one set of arguments, made when either callback is set, with the dates that only
// the second shows when it is set then. A second-generation callback that the first one's call sets gets arguments
// made for it.
template <class Args, class Source, class SecondSet, class DeliverFirst, class DeliverSecond>
void DeliverBothGenerations(const Source& source, bool bFirstSet, SecondSet secondSet, DeliverFirst deliverFirst,
                            DeliverSecond deliverSecond) {
  // Asked as a function and not taken as a flag, because the answer is needed again after the
  // first callback has run.
  const bool bSecondSet = secondSet();
  if (!bFirstSet && !bSecondSet) return;
  // The three later dates are converted only if the second callback is set at this point. With the
  // first alone, the arguments carry the creation date and the rest stay unfilled.
  const Args args(source, bSecondSet ? Args::TDates::dtAll : Args::TDates::dtCreation);
  // Called even if only the second callback is set; the Deliver method then finds its own callback
  // null and returns.
  deliverFirst(args);
  if (bSecondSet) return deliverSecond(args);
  // Reached only when the second callback was not set at the start. If the first call has set it
  // since, the existing arguments lack the later dates, so a new set is built instead of passing
  // those on.
  if (secondSet()) deliverSecond(Args(source));
}

using TWideText = std::shared_ptr<const std::u16string>;

// Makes a text of its own where no shared one exists, so that arguments can hold either kind
// alike. The text is const and may be shared without copying.
TWideText WideText(std::string_view text) { return std::make_shared<const std::u16string>(Utf8ToUtf16(text)); }

// The texts of TRoteamentoOrder::Titular: the account's own where the order's holder is the account's.
TWideText WideTitularOf(const TRoteamentoOrder& order) {
  // When the account has a holder, its already converted text is shared and nothing is converted
  // for the order. Only when the account's is empty is the order's own holder converted.
  const IOrderServices& account = order.Services();
  return account.Titular().empty() ? WideText(order.Titular()) : account.WideTitular();
}

// The holder of an account that the routing manager knows, else empty.
TWideText WideHolderOf(std::int32_t nBrokerID, const std::string& strAccountID) {
  TCorretora* broker = nullptr;
  // Read into a local once, so that the test and the use below see the same pointer.
  const TRoteamentoManager* routing = g_Roteamento;
  // The result is a non-null empty text when there is no manager or no such broker, because the
  // Deliver methods dereference the holder without a test.
  if (!routing || !routing->Brokers().TryGetBrokerByID(nBrokerID, broker)) return WideText({});
  const TRoteamentoBasicAccount* account = broker->Accounts().GetBasicAccountByID(strAccountID, {});
  // An account that the broker does not know also gives an empty text. A known one shares the text
  // held by its identity.
  return account ? account->Identity().WideTitular() : WideText({});
}

}  // namespace

// The client order id and the message text are written under the orders' data lock, and read here under it once.
TConnectorCallbackManager::TOrderCallbackArgs::TOrderCallbackArgs(const TRoteamentoOrder& order, TDates dates)
    : Asset(order.AssetID()),
      nCorretora(order.Corretora()),
      nQtd(SaturatedInt32(order.Qtd())),
      nTradedQtd(SaturatedInt32(order.TradedQtd())),
      nLeavesQtd(SaturatedInt32(order.LeavesQtd())),
      nSide(Ord(order.m_Entry.m_Side)),
      nValidity(Ord(order.m_Entry.m_Validade)),
      sPrice(order.Price()),
      sStopPrice(order.StopPrice()),
      sAvgPrice(order.AvgPrice()),
      nVelmarID(order.VelmarID()),
      TipoOrdem(&WideName(order.m_Entry.m_TipoOrdem)),
      Conta(order.Services().WideAccountID()),
      Titular(WideTitularOf(order)),
      Status(&WideName(order.Status())),
      Date(DateText(order.Date())) {
  // Filled only for dtAll. The second-generation callbacks are the only ones to read these three,
  // so arguments made with dtCreation must not be handed to them.
  if (dates == TDates::dtAll) {
    LastUpdate = DateText(order.LastUpdate());
    CloseDate = DateText(order.CloseDate());
    ValidityDate = DateText(order.ValidityDate());
  }
  // The message as TRoteamentoOrder::TextMessage gives it, without its copy: the library's own text when it has one,
  // else the server's.
  const TRoteamentoOrder::TDataLock lock;
  // This is a reference to a text that may change once the lock is released, so it is copied into
  // TextMessage while the lock is held. The lock lasts to the end of the constructor and so covers
  // ClOrdID as well.
  const std::string& custom = order.CustomTextMessage();
  TextMessage.Assign(custom.empty() ? order.m_Details.m_strMessage : custom);
  ClOrdID.Assign(order.ClOrdID());
}

// Builds the same arguments from a server report, where no order object is at hand. The account
// text is converted anew and the holder is looked up through the routing manager. TextMessage is
// not filled, and the history callbacks that use these arguments do not pass it.
TConnectorCallbackManager::TOrderCallbackArgs::TOrderCallbackArgs(const KrovanOrderRec& report, TDates dates)
    : Asset(report.AssetID),
      nCorretora(report.nBrokerID),
      nQtd(SaturatedInt32(report.nQtd)),
      nTradedQtd(SaturatedInt32(report.nCumQtd)),
      nLeavesQtd(SaturatedInt32(report.nLeavesQtd)),
      nSide(Ord(report.Side)),
      nValidity(Ord(report.Validade)),
      sPrice(report.dPrice),
      sStopPrice(report.sStopPrice),
      sAvgPrice(report.sAvgPrice),
      nVelmarID(report.nVelmarID),
      TipoOrdem(&WideName(report.TipoOrdem)),
      Conta(WideText(report.strAccountID)),
      Titular(WideHolderOf(report.nBrokerID, report.strAccountID)),
      Status(&WideName(report.Status)),
      Date(DateText(report.dtCreationDate)) {
  ClOrdID.Assign(report.strClOrdID);
  // The same rule as for a live order: without dtAll the later dates stay unfilled and only the
  // first generation may see the arguments.
  if (dates == TDates::dtAll) {
    LastUpdate = DateText(report.dtLastUpdate);
    CloseDate = DateText(report.dtCloseDate);
    ValidityDate = DateText(report.dtValidityDate);
  }
}

void TConnectorCallbackManager::OnOrderChange(TCorretora* /*Corretora*/, TRoteamentoAccount* /*Account*/,
                                              TOrderUpdateType /*outType*/, TRoteamentoOrder* Order) {
  // A notification may come without an order, and there is then nothing to report. Otherwise the
  // full-argument callbacks run first and the identifying one after them.
  if (!Order) return;
  InvokeOrderChangeCallbacks(*Order);
  InvokeOrderCallback(*Order);
}

void TConnectorCallbackManager::InvokeTradingMessageResultCallback(const KrovanMessageResultRec& a_Result) {
  const auto callback = m_Callbacks.m_TradingMessageResultCallback.load();
  if (!callback) return;
  const std::u16string clOrdID = Utf8ToUtf16(a_Result.strClOrdID);
  const std::u16string message = Utf8ToUtf16(a_Result.strMessage);
  // The structure borrows its text pointers from the two strings above, which therefore have to
  // outlive the call. A host that wants the texts later must copy them.
  const TConnectorTradingMessageResult result{
      .Version = 0,
      .BrokerID = a_Result.nBrokerID,
      .OrderID = {.Version = 0, .LocalOrderID = a_Result.nVelmarID, .ClOrderID = clOrdID.c_str()},
      .MessageID = a_Result.nMessageID,
      .ResultCode = static_cast<std::uint8_t>(a_Result.ResultCode),
      .Message = message.c_str(),
      .MessageLength = static_cast<std::int32_t>(message.size())};
  CallHost("TConnectorCallbackManager.InvokeTradingMessageResultCallback", [&] { callback(&result); });
}

// The order-history callback, when set, stands for all the per-order callbacks: the host then enumerates.
void TConnectorCallbackManager::DoOrderHistory(const KrovanOrderHistoryListRec& a_OrderHistory) {
  // The history callback receives the account alone and no orders, and the lists are then not
  // walked at all, even if per-order callbacks are also set.
  if (m_Callbacks.m_OrderHistoryCallback.load()) return InvokeOrderHistoryCallback(a_OrderHistory);
  // Avoids walking what may be long lists when none of the three per-order callbacks would hear of
  // them. The methods called in the loop still test their own callback for each order.
  if (!m_Callbacks.m_HistoryCallback.load() && !m_Callbacks.m_HistoryCallbackV2.load() &&
      !m_Callbacks.m_OrderCallback.load())
    return;
  // Today's orders go first, then the historical ones, then those of replay, each list in its own
  // order. Pointers are listed so that the lists are not copied.
  for (const auto* list :
       {&a_OrderHistory.lstOrderToday, &a_OrderHistory.lstOrderHistory, &a_OrderHistory.lstOrderReplay}) {
    for (const KrovanOrderRec& order : *list) {
      InvokeHistoryCallbacks(order);
      InvokeOrderCallback(order);
    }
  }
}

// Announces the change with the full arguments only. Unlike OnOrderChange, it does not call the
// identifying order callback.
void TConnectorCallbackManager::DoOrderChangedByHistory(const TRoteamentoOrder& a_Order) {
  InvokeOrderChangeCallbacks(a_Order);
}

void TConnectorCallbackManager::InvokeOrderHistoryCallback(const KrovanOrderHistoryListRec& a_OrderHistory) {
  const auto callback = m_Callbacks.m_OrderHistoryCallback.load();
  // Tested again although DoOrderHistory has just found it set, since the host may clear it
  // between the two loads.
  if (!callback) return;
  const std::u16string accountID = Utf8ToUtf16(a_OrderHistory.strAccountID);
  const std::u16string subAccountID = Utf8ToUtf16(a_OrderHistory.strSubAccountID);
  const TConnectorAccountIdentifier identifier{.Version = 0,
                                               .BrokerID = a_OrderHistory.nBrokerID,
                                               .AccountID = accountID.c_str(),
                                               .SubAccountID = subAccountID.c_str(),
                                               .Reserved = 0};
  CallHost("TConnectorCallbackManager.InvokeOrderHistoryCallback", [&] { callback(&identifier); });
}

// The arguments are built only when a callback is set, and the first generation's alone without the dates that only
// the second shows.

void TConnectorCallbackManager::InvokeOrderChangeCallbacks(const TRoteamentoOrder& a_Order) {
  // The flag for the first callback is taken now, while the one for the second is a function that
  // can be asked again after the first has been called.
  DeliverBothGenerations<TOrderCallbackArgs>(
      a_Order, m_Callbacks.m_OrderChangeCallback.load() != nullptr,
      [this] { return m_Callbacks.m_OrderChangeCallbackV2.load() != nullptr; },
      [this](const TOrderCallbackArgs& args) { DeliverOrderChange(args); },
      [this](const TOrderCallbackArgs& args) { DeliverOrderChangeV2(args); });
}

// The history twin of InvokeOrderChangeCallbacks. Its source is a server report, so the other
// constructor of TOrderCallbackArgs is used.
void TConnectorCallbackManager::InvokeHistoryCallbacks(const KrovanOrderRec& a_Order) {
  DeliverBothGenerations<TOrderCallbackArgs>(
      a_Order, m_Callbacks.m_HistoryCallback.load() != nullptr,
      [this] { return m_Callbacks.m_HistoryCallbackV2.load() != nullptr; },
      [this](const TOrderCallbackArgs& args) { DeliverHistory(args); },
      [this](const TOrderCallbackArgs& args) { DeliverHistoryV2(args); });
}

void TConnectorCallbackManager::InvokeOrderCallback(const TRoteamentoOrder& a_Order) {
  const auto callback = m_Callbacks.m_OrderCallback.load();
  if (!callback) return;
  std::u16string clOrdID;
  {
    // The inner block releases the lock before the host is called. Otherwise the host's code would
    // run with the orders' data locked, for as long as it took.
    const TRoteamentoOrder::TDataLock lock;
    clOrdID = Utf8ToUtf16(a_Order.ClOrdID());
  }
  const TConnectorOrderIdentifier identifier{
      .Version = 0, .LocalOrderID = a_Order.VelmarID(), .ClOrderID = clOrdID.c_str()};
  CallHost("TConnectorCallbackManager.InvokeOrderCallback", [&] { callback(&identifier); });
}

// The same notice for an order known only from a report. The id text comes from the record itself,
// and no orders' data lock is taken.
void TConnectorCallbackManager::InvokeOrderCallback(const KrovanOrderRec& a_Order) {
  const auto callback = m_Callbacks.m_OrderCallback.load();
  if (!callback) return;
  const std::u16string clOrdID = Utf8ToUtf16(a_Order.strClOrdID);
  const TConnectorOrderIdentifier identifier{
      .Version = 0, .LocalOrderID = a_Order.nVelmarID, .ClOrderID = clOrdID.c_str()};
  CallHost("TConnectorCallbackManager.InvokeOrderCallback", [&] { callback(&identifier); });
}

// The first generation has no place for the validity or the three later dates, so it accepts
// arguments made with either choice of dates.
void TConnectorCallbackManager::DeliverHistory(const TOrderCallbackArgs& a) {
  const auto callback = m_Callbacks.m_HistoryCallback.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeHistoryCallback", [&] {
    callback(a.Asset.IDRec(), a.nCorretora, a.nQtd, a.nTradedQtd, a.nLeavesQtd, a.nSide, a.sPrice, a.sStopPrice,
             a.sAvgPrice, a.nVelmarID, a.TipoOrdem->c_str(), a.Conta->c_str(), a.Titular->c_str(), a.ClOrdID.c_str(),
             a.Status->c_str(), a.Date.c_str());
  });
}

// Needs arguments made with dtAll. The validity stands between the side and the price, not at the
// end, so the list is not the first one with extras appended.
void TConnectorCallbackManager::DeliverHistoryV2(const TOrderCallbackArgs& a) {
  const auto callback = m_Callbacks.m_HistoryCallbackV2.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeHistoryCallbackV2", [&] {
    callback(a.Asset.IDRec(), a.nCorretora, a.nQtd, a.nTradedQtd, a.nLeavesQtd, a.nSide, a.nValidity, a.sPrice,
             a.sStopPrice, a.sAvgPrice, a.nVelmarID, a.TipoOrdem->c_str(), a.Conta->c_str(), a.Titular->c_str(),
             a.ClOrdID.c_str(), a.Status->c_str(), a.Date.c_str(), a.LastUpdate.c_str(), a.CloseDate.c_str(),
             a.ValidityDate.c_str());
  });
}

// The same list as DeliverHistory with the message text added last, which only arguments built
// from a live order carry.
void TConnectorCallbackManager::DeliverOrderChange(const TOrderCallbackArgs& a) {
  const auto callback = m_Callbacks.m_OrderChangeCallback.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeOrderChangeCallback", [&] {
    callback(a.Asset.IDRec(), a.nCorretora, a.nQtd, a.nTradedQtd, a.nLeavesQtd, a.nSide, a.sPrice, a.sStopPrice,
             a.sAvgPrice, a.nVelmarID, a.TipoOrdem->c_str(), a.Conta->c_str(), a.Titular->c_str(), a.ClOrdID.c_str(),
             a.Status->c_str(), a.Date.c_str(), a.TextMessage.c_str());
  });
}

// Needs dtAll as DeliverHistoryV2 does, and ends with the message after the dates. The pointers
// belong to the arguments or to texts they share, and are good only until the host returns.
void TConnectorCallbackManager::DeliverOrderChangeV2(const TOrderCallbackArgs& a) {
  const auto callback = m_Callbacks.m_OrderChangeCallbackV2.load();
  if (!callback) return;
  CallHost("TConnectorCallbackManager.InvokeOrderChangeCallbackV2", [&] {
    callback(a.Asset.IDRec(), a.nCorretora, a.nQtd, a.nTradedQtd, a.nLeavesQtd, a.nSide, a.nValidity, a.sPrice,
             a.sStopPrice, a.sAvgPrice, a.nVelmarID, a.TipoOrdem->c_str(), a.Conta->c_str(), a.Titular->c_str(),
             a.ClOrdID.c_str(), a.Status->c_str(), a.Date.c_str(), a.LastUpdate.c_str(), a.CloseDate.c_str(),
             a.ValidityDate.c_str(), a.TextMessage.c_str());
  });
}

}  // namespace velmar
