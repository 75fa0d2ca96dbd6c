// The exports that send, change and cancel orders. Each holds the engine lock while it looks up brokers, accounts and
// orders, and the order-entry lock around its call into the routing manager. The routing password goes on only as
// the lower-case MD5 digest of its text, which is what the routing server checks.
#include <fmt/format.h>

#include <mutex>

#include "api/connector_thread.h"
#include "api/export_support.h"
#include "api/marshalling.h"
#include "api/order_entry_support.h"
#include "api/routing_lookups.h"
#include "core/engine_lock.h"
#include "platform/clock.h"
#include "platform/encodings.h"
#include "platform/message_loop.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"

using namespace velmar;

namespace {

// Goes into sotPrice of every new order built here. The prices themselves travel in dPrice and
// dStopPrice.
constexpr std::uint8_t c_nPriceNotGiven = 200;
// Fills a price that the order type does not have: the stop price of a limit order, both prices of
// a market order. Being negative, it also fails the StopPrice() > 0 test by which SendChangeOrder
// tells a stop-limit order.
constexpr double c_dNoPrice = -1.0;
// The highest Version of each record.
constexpr std::uint8_t c_nSendOrderVersion = 2;
constexpr std::uint8_t c_nChangeOrCancelVersion = 1;
// The record versions from which the library writes the message id back.
constexpr std::uint8_t c_nSendOrderMessageIDVersion = 2;
constexpr std::uint8_t c_nChangeOrCancelMessageIDVersion = 1;

// Null and zero-length texts count alike. A text of blanks alone is not empty here; SendOrder
// tests its ticker and exchange with IsBlankText instead.
bool IsEmptyText(const char16_t* text) { return !text || *text == 0; }

// Why the routing manager sent nothing, as a second-generation record is told: an account whose broker is not
// connected through a logged-in routing session has no login; anything else is a request the manager refused.
std::int32_t NotSentCode(const TRoteamentoBasicAccount& account) {
  // CheckConnected needs somewhere to put a text, but only its yes or no picks the code.
  std::string ignored;
  return account.Corretora().ServiceState().CheckConnected(ignored) ? BV_INVALID_ARGS : BV_NO_LOGIN;
}

// The client order id of a record's order. Until the server acknowledges the order it has none by which the order
// could be changed or cancelled.
std::string ClOrdIDOf(const TRoteamentoOrder& order) {
  // Reports rewrite an order's identifiers under this lock. The returned string is built before
  // the lock is released, so the caller gets a whole copy that a later report cannot change.
  const TRoteamentoOrder::TDataLock lock;
  return order.ClOrdID();
}

// The terms of a new order that the host gives.
struct THostOrder {
  TOrderType Type;
  TOrderSide Side;
  // The limit price. The market exports pass c_dNoPrice; a price from a TConnectorSendOrder record
  // is passed on as given, whatever the order type.
  double dPrice;
  // The trigger of a stop-limit order. The limit and market exports pass c_dNoPrice.
  double dStopPrice;
  std::int64_t nQtd;
};

// The step that every send export ends in: the request as the routing manager takes it, sent under the order-entry
// lock. Null when the routing manager refused it.
TRoteamentoOrder* SendOrderViaRoutingManager(const TAccountDescription& AccDesc, const char16_t* password,
                                             const TAssetIdentifier& AssetID, const THostOrder& order) {
  // Dereferenced without a test, so a caller has to establish first that there is a routing
  // manager, as SendLegacyOrder does with its BV_MARKET_ONLY answer.
  TRoteamentoManager& routing = *RoutingManager();
  // The threads that its answer will pass wake now, while this one builds the request.
  ExpectAnswer();
  // Worked out before the order-entry lock is taken, which keeps that lock to building the request
  // and handing it over.
  const TBrokerStrategyType strategy = DayTradeStrategy(AccDesc, AssetID);
  // Taken while the caller's TExportScope already holds the engine lock. Code that needs both
  // locks has to take them in this order, engine lock first, or two threads could each wait for
  // the other.
  const std::scoped_lock lock(g_csOrderEntry);
  // The record is made in the call's parameter, which the routing manager adjusts in place.
  return routing.OrderEntry().SendOrder(SendOrderRec{.AccDesc = AccDesc,
                                                     .nHedgeID = 0,
                                                     .AssetID = AssetID,
                                                     .strPassword = PasswordDigest(password),
                                                     .dPrice = order.dPrice,
                                                     .dStopPrice = order.dStopPrice,
                                                     .nQtd = order.nQtd,
                                                     .nMaxFloor = 0,
                                                     .TipoOrdem = order.Type,
                                                     .Side = order.Side,
                                                     .sotPrice = c_nPriceNotGiven,
                                                     .bifValidade = TOrderValidity::btfDay,
                                                     .dtValidityDate = 0,
                                                     .ostOrderSource = TOrderOrigin::ostDLL,
                                                     .Strategy = strategy,
                                                     .Sender = nullptr,
                                                     .bIsFinancial = false,
                                                     .dtSchedule = 0,
                                                     .nCallID = -1},
                                        std::string());
}

// The first generation's account, or why there is none.
std::int32_t LegacyAccount(const char16_t* account, const char16_t* broker, std::int32_t missing,
                           TRoteamentoAccount*& found) {
  // An unknown broker and an unknown account give the same code, which the caller chooses:
  // BV_INVALID_ARGS when sending, BV_NOT_INITIALIZED when changing or cancelling. The found
  // pointer may be used only after BV_OK; with an unknown broker it is not even assigned.
  if (!BrokerOfText(broker)) return missing;
  found = AccountOfTexts(account, broker);
  return found ? BV_OK : missing;
}

// The shared body of the six first-generation send exports, which differ only in the terms they
// put into the order. The 64-bit answer carries either the new order's local id or an error code
// passed through OrderResult, so every error path here has to go through OrderResult too.
std::int64_t SendLegacyOrder(std::string_view name, const char16_t* account, const char16_t* broker,
                             const char16_t* password, const char16_t* ticker, const char16_t* exchange,
                             const THostOrder& order) {
  return ReportedExport(
      fmt::format("ConnectorLibraryU.{}", name),
      [&] {
        const TExportScope scope;
        // The two tests tell different states apart: a connector that is not ready, and one that
        // is ready but has no routing manager, so that it serves market data only. Swapped, the
        // first state could be reported as the second.
        if (!IsConnectorReady()) return OrderResult(BV_NOT_INITIALIZED);
        if (!RoutingManager()) return OrderResult(BV_MARKET_ONLY);
        TRoteamentoAccount* found = nullptr;
        if (const auto code = LegacyAccount(account, broker, BV_INVALID_ARGS, found); code != BV_OK)
          return OrderResult(code);
        // The description is taken from the account while the engine lock is still held, and the
        // request is sent under that same lock.
        const TRoteamentoOrder* sent = SendOrderViaRoutingManager(found->GetAccountDescription(), password,
                                                                  TextsToAssetIdentifier(ticker, exchange), order);
        // The id returned is the local one. The host can pass it to GetOrderVelmarID, or as the
        // LocalOrderID of a change or cancel record, before the server has given the order a
        // client order id.
        return sent ? sent->VelmarID() : OrderResult(BV_INVALID_ARGS);
      },
      OrderResult(BV_INTERNAL_ERROR));
}

// The codes of a record's order type and side, which version 0 numbers from 0.
std::optional<TOrderType> OrderTypeOf(std::uint8_t version, std::uint8_t code) {
  // Version 0 has its own numbering, so its codes go through a table: 0 is a limit order, 1 a
  // stop-limit order and 2 a market order. From version 1 on, the byte is the value of TOrderType
  // itself. The same byte can therefore mean different types in different versions.
  if (version == 0) {
    constexpr TOrderType c_arVersion0[] = {TOrderType::botLimit, TOrderType::botStopLimit, TOrderType::botMarket};
    // The code is tested before it is used as an index, because the table has entries for 0 to 2
    // only.
    return IsVersion0OrderType(code) ? std::optional(c_arVersion0[code]) : std::nullopt;
  }
  // The conversion accepts any byte, even one that names no enumerator. The IsOneOf test that
  // follows is what turns an unknown code into nullopt.
  const TOrderType type{code};
  return IsOneOf(type, TOrderType::botMarket, TOrderType::botLimit, TOrderType::botStopLimit) ? std::optional(type)
                                                                                              : std::nullopt;
}

// Follows the same scheme as OrderTypeOf: nullopt means a code that the record's version does not
// know, and SendOrder answers it with BV_OUT_OF_RANGE.
std::optional<TOrderSide> OrderSideOf(std::uint8_t version, std::uint8_t code) {
  // Version 0 counts its sides from 0 and the enumeration from 1, so code 0 becomes value 1 and
  // code 1 becomes value 2.
  if (version == 0) return IsVersion0OrderSide(code) ? std::optional(TOrderSide{std::uint8_t(code + 1)}) : std::nullopt;
  const TOrderSide side{code};
  return IsOneOf(side, TOrderSide::bosBuy, TOrderSide::bosSell) ? std::optional(side) : std::nullopt;
}

// The order that a change or cancel record names, in its account or, for a sub-account, in its master.
TRoteamentoOrder* FindRecordOrder(const TRoteamentoBasicAccount& account, const TConnectorOrderIdentifier& id) {
  // Stays null when the query finds nothing. The callers go by this pointer, so the answers of the
  // queries are not looked at.
  TRoteamentoOrder* order = nullptr;
  const std::string clOrdID = Utf16ToUtf8(id.ClOrderID);
  // The client order id takes precedence: when the record gives both ids, LocalOrderID is ignored,
  // even if no order has that client order id.
  if (!clOrdID.empty()) {
    account.OrderQueries().TryQueryOrder(clOrdID, -1, order);
  } else {
    account.OrderQueries().TryQueryOrder({}, id.LocalOrderID, order);
  }
  return order;
}

// Answers the message id of the request, or -1 when the routing manager sent nothing. The caller
// must hold the engine lock and have found a routing manager, which is dereferenced here untested.
std::int64_t ChangeOrder(const TAccountDescription& AccDesc, const char16_t* password, const std::string& clOrdID,
                         double dPrice, double dStopPrice, std::int64_t nQtd) {
  ExpectAnswer();
  const std::scoped_lock lock(g_csOrderEntry);
  // The host cannot set a new floor quantity or date through these exports, so the request carries
  // c_nKeep for the one and the current day for the other.
  const ChangeOrderRec request{.AccDesc = AccDesc,
                               .strPassword = PasswordDigest(password),
                               .strClOrdID = clOrdID,
                               .dNewPrice = dPrice,
                               .dNewStopPrice = dStopPrice,
                               .nNewQtd = nQtd,
                               .nNewMaxFloor = ChangeOrderRec::c_nKeep,
                               .dtNewDate = Today(),
                               .ostOrderSource = TOrderOrigin::ostDLL};
  return RoutingManager()->OrderEntry().SendOrderChange(request, {.bIgnoreConfirmation = true});
}

// Has the same contract as ChangeOrder: a message id, or -1 when nothing was sent, with the engine
// lock held by the caller.
std::int64_t CancelOrder(const TAccountDescription& AccDesc, const char16_t* password, const std::string& clOrdID) {
  ExpectAnswer();
  const std::scoped_lock lock(g_csOrderEntry);
  const CancelOrderRec request{.AccDesc = AccDesc,
                               .strClOrdID = clOrdID,
                               .strPassword = PasswordDigest(password),
                               .ostOrderSource = TOrderOrigin::ostDLL};
  return RoutingManager()->OrderEntry().SendCancel(request, {.bIgnoreConfirmation = true});
}

}  // namespace

// Sends a limit order. The name passed on is __func__, so renaming an export also renames it in
// the reports.
int64_t SendBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password, const char16_t* ticker,
                     const char16_t* exchange, double price, int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botLimit,
                          .Side = TOrderSide::bosBuy,
                          .dPrice = price,
                          .dStopPrice = c_dNoPrice,
                          .nQtd = quantity});
}

int64_t SendSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password, const char16_t* ticker,
                      const char16_t* exchange, double price, int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botLimit,
                          .Side = TOrderSide::bosSell,
                          .dPrice = price,
                          .dStopPrice = c_dNoPrice,
                          .nQtd = quantity});
}

// Here price is the limit and stopPrice the trigger. With price 10.50 and stopPrice 10.40, the
// order goes out with dPrice 10.50 and dStopPrice 10.40.
int64_t SendStopBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                         const char16_t* ticker, const char16_t* exchange, double price, double stopPrice,
                         int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botStopLimit,
                          .Side = TOrderSide::bosBuy,
                          .dPrice = price,
                          .dStopPrice = stopPrice,
                          .nQtd = quantity});
}

// Takes price and stopPrice in the same order as SendStopBuyOrder. Both are doubles, so the
// compiler does not notice when a caller swaps them.
int64_t SendStopSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                          const char16_t* ticker, const char16_t* exchange, double price, double stopPrice,
                          int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botStopLimit,
                          .Side = TOrderSide::bosSell,
                          .dPrice = price,
                          .dStopPrice = stopPrice,
                          .nQtd = quantity});
}

// There is no price parameter, so both prices go out as c_dNoPrice.
int64_t SendMarketBuyOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                           const char16_t* ticker, const char16_t* exchange, int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botMarket,
                          .Side = TOrderSide::bosBuy,
                          .dPrice = c_dNoPrice,
                          .dStopPrice = c_dNoPrice,
                          .nQtd = quantity});
}

int64_t SendMarketSellOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                            const char16_t* ticker, const char16_t* exchange, int32_t quantity) {
  return SendLegacyOrder(__func__, account, broker, password, ticker, exchange,
                         {.Type = TOrderType::botMarket,
                          .Side = TOrderSide::bosSell,
                          .dPrice = c_dNoPrice,
                          .dStopPrice = c_dNoPrice,
                          .nQtd = quantity});
}

// The second-generation send, for every type and side in one export. It answers the local order id
// or an OrderResult code, as the first generation does, but its codes tell a missing login from a
// refused request.
int64_t SendOrder(TConnectorSendOrder* order) {
  return ReportedExport(
      "ConnectorTradingLibraryU.SendOrder",
      [&] {
        const TExportScope scope;
        TRoteamentoBasicAccount* account = nullptr;
        // Has to come before any other use of the record: it checks the record and its version and
        // finds the account that the rest of the body dereferences.
        if (const auto code = CheckRoutingRecord(order, c_nSendOrderVersion, account); code != BV_OK)
          return OrderResult(code);
        const auto type = OrderTypeOf(order->Version, order->OrderType);
        const auto side = OrderSideOf(order->Version, order->OrderSide);
        if (!type || !side) return OrderResult(BV_OUT_OF_RANGE);
        // Tested before the identifier is converted, so an order without a ticker or an exchange
        // never reaches the routing manager.
        if (IsBlankText(order->AssetID.Ticker) || IsBlankText(order->AssetID.Exchange))
          return OrderResult(BV_INVALID_ARGS);
        const TRoteamentoOrder* sent =
            SendOrderViaRoutingManager(account->GetAccountDescription(), order->Password,
                                       ConnectorAssetIdentifierToAssetIdentifier(order->AssetID),
                                       {.Type = *type,
                                        .Side = *side,
                                        .dPrice = order->Price,
                                        .dStopPrice = order->StopPrice,
                                        .nQtd = order->Quantity});
        // The connection is looked at only after a refusal, to explain it; it is not a condition
        // for trying to send.
        if (!sent) return OrderResult(NotSentCode(*account));
        // For a record of version 0 or 1 the field is left untouched, and the host has only the
        // returned local id to go by.
        if (order->Version >= c_nSendOrderMessageIDVersion) order->MessageID = sent->MessageID();
        return sent->VelmarID();
      },
      OrderResult(BV_INTERNAL_ERROR));
}

// The first-generation change, which has a single price parameter even for stop-limit orders. The
// texts are tested before anything else, so a missing one gives BV_INVALID_ARGS even when there is
// no routing manager.
int32_t SendChangeOrder(const char16_t* account, const char16_t* broker, const char16_t* password,
                        const char16_t* clOrdID, double price, int32_t quantity) {
  return ReportedExport("ConnectorLibraryU.SendChangeOrder", [&] {
    if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(password) || IsEmptyText(clOrdID))
      return BV_INVALID_ARGS;
    const TExportScope scope;
    if (!RoutingManager()) return BV_NOT_INITIALIZED;
    TRoteamentoAccount* found = nullptr;
    // An unknown broker or account answers BV_NOT_INITIALIZED here, the same code as for a missing
    // routing manager, whereas the send exports answer BV_INVALID_ARGS.
    if (const auto code = LegacyAccount(account, broker, BV_NOT_INITIALIZED, found); code != BV_OK) return code;
    // A stop-limit order keeps the distance between its limit and its trigger: the price given is the new trigger.
    const std::string id = Utf16ToUtf8(clOrdID);
    double dNewPrice = price;
    double dNewStopPrice = c_dNoPrice;
    // Only a positive stop price marks an order as stop-limit. If the order is not found or has no
    // trigger, the price given goes out as the new limit with no stop price, and the routing
    // manager decides about the id.
    if (const TRoteamentoOrder* order = RoutingManager()->GetOrder(id, -1); order && order->StopPrice() > 0) {
      dNewStopPrice = price;
      // With a limit of 10.50, a trigger of 10.40 and a given price of 10.60, the new trigger is
      // 10.60 and the new limit 10.60 + 10.50 - 10.40 = 10.70, still 0.10 apart.
      dNewPrice = price + order->Price() - order->StopPrice();
    }
    const auto sent = ChangeOrder(found->GetAccountDescription(), password, id, dNewPrice, dNewStopPrice, quantity);
    // This generation has no field for the message id, so any answer other than -1 becomes plain
    // BV_OK.
    return sent == -1 ? BV_INVALID_ARGS : BV_OK;
  });
}

// The record carries both prices, and they go out as given. Unlike SendChangeOrder, nothing is
// derived from the order's present limit and trigger, so the host has to supply each of them.
int32_t SendChangeOrderV2(TConnectorChangeOrder* change) {
  return ReportedExport("ConnectorTradingLibraryU.SendChangeOrderV2", [&] {
    const TExportScope scope;
    TRoteamentoBasicAccount* account = nullptr;
    if (const auto code = CheckRoutingRecord(change, c_nChangeOrCancelVersion, account); code != BV_OK) return code;
    const TRoteamentoOrder* order = FindRecordOrder(*account, change->OrderID);
    if (!order) return BV_NOT_FOUND;
    const std::string clOrdID = ClOrdIDOf(*order);
    // The order exists but cannot be named to the server yet. This is kept apart from BV_NOT_FOUND
    // because the same call can succeed once the acknowledgement has arrived.
    if (clOrdID.empty()) return BV_WAITING_SERVER;
    const auto sent = ChangeOrder(account->GetAccountDescription(), change->Password, clOrdID, change->Price,
                                  change->StopPrice, change->Quantity);
    if (sent == -1) return NotSentCode(*account);
    if (change->Version >= c_nChangeOrCancelMessageIDVersion) change->MessageID = sent;
    return BV_OK;
  });
}

// The client order id comes before the password here, the other way round from SendChangeOrder.
// All four parameters have the same type, so the compiler does not catch a swap.
int32_t SendCancelOrder(const char16_t* account, const char16_t* broker, const char16_t* clOrdID,
                        const char16_t* password) {
  return ReportedExport("ConnectorLibraryU.SendCancelOrder", [&] {
    if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(clOrdID) || IsEmptyText(password))
      return BV_INVALID_ARGS;
    const TExportScope scope;
    if (!RoutingManager()) return BV_NOT_INITIALIZED;
    TRoteamentoAccount* found = nullptr;
    if (const auto code = LegacyAccount(account, broker, BV_NOT_INITIALIZED, found); code != BV_OK) return code;
    // The order is not looked up first. An id that matches no order is left to the routing
    // manager, and a refusal comes back as -1.
    const auto sent = CancelOrder(found->GetAccountDescription(), password, Utf16ToUtf8(clOrdID));
    return sent == -1 ? BV_INVALID_ARGS : BV_OK;
  });
}

// Goes through the same steps as SendChangeOrderV2: check the record, find the order, get its
// client order id, send, and write the message id back.
int32_t SendCancelOrderV2(TConnectorCancelOrder* cancel) {
  return ReportedExport("ConnectorTradingLibraryU.SendCancelOrderV2", [&] {
    const TExportScope scope;
    TRoteamentoBasicAccount* account = nullptr;
    if (const auto code = CheckRoutingRecord(cancel, c_nChangeOrCancelVersion, account); code != BV_OK) return code;
    const TRoteamentoOrder* order = FindRecordOrder(*account, cancel->OrderID);
    if (!order) return BV_NOT_FOUND;
    const std::string clOrdID = ClOrdIDOf(*order);
    if (clOrdID.empty()) return BV_WAITING_SERVER;
    const auto sent = CancelOrder(account->GetAccountDescription(), cancel->Password, clOrdID);
    if (sent == -1) return NotSentCode(*account);
    if (cancel->Version >= c_nChangeOrCancelMessageIDVersion) cancel->MessageID = sent;
    return BV_OK;
  });
}

// Any nonzero flag turns the option on. It needs the connector but no routing manager, so it can
// be set on a connector without routing.
int32_t SetDayTrade(int32_t flag) {
  // Read once into a local, so that the pointer tested is the pointer used.
  TConnectorThread* connector = g_ConnectorThread;
  if (!connector) return BV_NOT_INITIALIZED;
  connector->Options().bUseDayTrade = flag != 0;
  return BV_OK;
}
