// The exports that read orders: those of a date interval and all of an account's, first generation through the
// history and order callbacks, second generation through an enumeration callback. Under the engine lock each copies
// what it hands over; the host's callbacks then run on the caller's thread with the lock let go.
#include <fmt/format.h>

#include <deque>
#include <optional>

#include "api/connector_callback_manager.h"
#include "api/connector_thread.h"
#include "api/export_support.h"
#include "api/host_order.h"
#include "api/marshalling.h"
#include "api/order_callback_args.h"
#include "api/record_versions.h"
#include "api/routing_lookups.h"
#include "core/globals.h"
#include "model/routing/host_text.h"
#include "platform/encodings.h"
#include "platform/text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/orders/roteamento_order.h"

using namespace velmar;

namespace {

using TArgs = TConnectorCallbackManager::TOrderCallbackArgs;

// Null is tested first, because the second test dereferences the pointer.
bool IsEmptyText(const char16_t* text) { return !text || *text == 0; }

// Where the account's statistic of interval requests says that they came from.
constexpr std::string_view c_strOrigin = "API";

// A negative answer of the interval and enumeration exports is logged.
template <class Body>
std::int32_t IntervalExport(std::string_view name, Body&& body) {
  // The name is the export's __func__, which the exports pass from outside their lambda; inside
  // it, __func__ would name the lambda's call operator instead.
  const std::string context = fmt::format("ConnectorTradingLibraryU.{}", name);
  const std::int32_t result = ReportedExport(context, body);
  if (result < 0) LogResult(context, result);
  return result;
}

// Filled by ReadInterval, and only when it answers BV_OK. From then on dtStart <= dtEnd holds, and
// dtEnd is positive and not later than the server's time.
struct TInterval {
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
};

// The account of HasOrdersInInterval and the enumerations: the broker's own account, whatever sub-account is named.
std::int32_t FindAccount(const TConnectorAccountIdentifier* identifier, TRoteamentoAccount*& account) {
  // Readiness comes first, so a host without routing hears about that before any complaint about
  // its identifier.
  if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
  if (const std::int32_t versions = IdentifierVersions(identifier); versions != BV_OK) return versions;
  // Answers BV_OK only for a non-null identifier, which is why the enumerations may dereference
  // theirs afterwards. Because this is the master account, its orders still have to be filtered by
  // sub-account with IsOfSubAccount.
  account = identifier ? FindConnectorMasterAccount(*identifier) : nullptr;
  return account ? BV_OK : BV_NOT_FOUND;
}

// The end is within the server's day so far, and the start no later than either.
std::int32_t ReadInterval(const TSystemTime* start, const TSystemTime* end, TInterval& interval) {
  if (!start || !end) return BV_INVALID_ARGS;
  const auto dtStart = SystemTimeToDateTime(*start);
  const auto dtEnd = SystemTimeToDateTime(*end);
  // A record that does not make up a date is a bad argument. A real date outside the permitted
  // range gets BV_OUT_OF_RANGE below.
  if (!dtStart || !dtEnd) return BV_INVALID_ARGS;
  const TDateTime now = GetServerDateTime();
  // At a server time of 14:00, an end of 13:59 or 14:00 is accepted and one of 14:01 on the same
  // day is refused. A start equal to the end is accepted.
  if (*dtEnd <= 0 || *dtEnd > now || *dtStart > now || *dtStart > *dtEnd) return BV_OUT_OF_RANGE;
  interval = {*dtStart, *dtEnd};
  return BV_OK;
}

// An order that the identifier's sub-account, when it names one, does not own is left out.
bool IsOfSubAccount(const TRoteamentoOrder& order, const TConnectorAccountIdentifier& identifier) {
  const std::string subAccountID = Utf16ToUtf8(identifier.SubAccountID);
  // An empty sub-account lets every order of the master account through, including those of its
  // sub-accounts.
  return subAccountID.empty() || order.SubConta() == subAccountID;
}

// The account of an enumeration and the version of the order record that its callback is to get.
std::int32_t FindEnumeratedAccount(const TConnectorAccountIdentifier* identifier, std::uint8_t nOrderVersion,
                                   TRoteamentoAccount*& account) {
  if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
  // Refused before the account is looked up, since no record of a newer version than
  // c_nConnectorOrderVersion can be made for the callback.
  if (nOrderVersion > c_nConnectorOrderVersion) return BV_VERSION_NOT_SUPPORTED;
  return FindAccount(identifier, account);
}

// Calls the host's enumeration callback with each record until it answers 0.
void Enumerate(const std::deque<THostOrder>& orders, TConnectorEnumerateOrdersProc callback, intptr_t param) {
  // Each record belongs to the list, which the export destroys when it returns. The host has to
  // copy whatever it wants to keep beyond the callback.
  for (const THostOrder& order : orders) {
    // Starts as true, so only an actual answer of 0 from the callback ends the enumeration.
    bool bContinue = true;
    CallHost("ConnectorTradingLibraryU.EnumerateOrders", [&] { bContinue = callback(&order.Record(), param) != 0; });
    if (!bContinue) return;
  }
}

// The orders of an interval as the history and order callbacks take them.
struct TGetOrdersCopy {
  // The three lists run in parallel: the same index in each is the same order. They own all that
  // the callbacks are given, so no order is touched after the engine lock is released.
  std::deque<TArgs> lstArgs;
  // Keeps the text to which the ClOrderID pointer of the order callback's identifier refers.
  std::deque<std::u16string> lstClOrdIDs;
  std::vector<std::int64_t> lstVelmarIDs;
};

// Does all of the work that needs the engine lock. The lock is released on return, so GetOrders
// calls the host without it. The copy may be used only after BV_OK.
std::int32_t CopyOrdersOfInterval(const char16_t* account, const char16_t* broker, const char16_t* start,
                                  const char16_t* end, TGetOrdersCopy& copy) {
  const TExportScope scope;
  if (!g_ConnectorThread || !GetConnectorCallback() || !RoutingManager()) return BV_NOT_INITIALIZED;
  if (IsEmptyText(account) || IsEmptyText(broker) || IsEmptyText(start) || IsEmptyText(end)) return BV_INVALID_ARGS;
  AppendLogRoteamento("GetOrders: AccountID={} Corretora={} DateStart={} dtEnd={}", Utf16ToUtf8(account),
                      Utf16ToUtf8(broker), Utf16ToUtf8(start), Utf16ToUtf8(end));
  TRoteamentoAccount* found = AccountOfTexts(account, broker);
  if (!found) return BV_INVALID_ARGS;
  const auto dtStart = TryStrToDateTime(Utf16ToUtf8(start));
  const auto dtEnd = TryStrToDateTime(Utf16ToUtf8(end));
  if (!dtStart || !dtEnd) return BV_INVALID_ARGS;
  std::vector<TRoteamentoOrder*> orders;
  // The end is moved to the end of its day, so an end at midnight still takes in that whole day's
  // orders, while the start keeps its time. A false answer becomes BV_WAITING_SERVER, and the host
  // can ask again later.
  if (!found->HistoryRequests().GetOrdersInInterval(orders, *dtStart, EndOfTheDay(*dtEnd), std::string(c_strOrigin),
                                                    -1))
    return BV_WAITING_SERVER;
  // Each pass adds one entry to every list; skipping one of them would pair later orders with the
  // wrong ids.
  for (const TRoteamentoOrder* order : orders) {
    copy.lstArgs.emplace_back(*order);
    copy.lstClOrdIDs.emplace_back(copy.lstArgs.back().ClOrdID.View());
    copy.lstVelmarIDs.push_back(order->VelmarID());
  }
  return BV_OK;
}

// An order of any broker, and the arguments of its order-change callbacks.
std::int32_t CopyOrderChange(std::string_view name, const std::string& clOrdID, std::int64_t nVelmarID,
                             std::optional<TArgs>& args) {
  const TExportScope scope;
  if (!g_ConnectorThread || !GetConnectorCallback() || !RoutingManager()) return BV_NOT_INITIALIZED;
  // Only GetOrder depends on a client order id; GetOrderVelmarID comes here with an empty one and
  // a local id. The text compared is the export's __func__, so renaming GetOrder would switch this
  // test off.
  if (name == "GetOrder") {
    if (clOrdID.empty()) return BV_INVALID_ARGS;
    AppendLogRoteamento("GetOrder: ClOrdID={}", clOrdID);
  }
  const TRoteamentoOrder* order = RoutingManager()->GetOrder(clOrdID, nVelmarID);
  if (!order) return BV_INVALID_ARGS;
  // Copied while the engine lock is held, because the order may change once it is released. On
  // every other path args stays empty.
  args.emplace(*order);
  return BV_OK;
}

std::int32_t GetOrderChange(std::string_view name, const std::string& clOrdID, std::int64_t nVelmarID) {
  // Stands if the lookup fails with an exception. Once CopyOrderChange has answered, its code is
  // kept, even if a delivery fails afterwards.
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded(
      [&] {
        std::optional<TArgs> args;
        result = CopyOrderChange(name, clOrdID, nVelmarID, args);
        // Fetched anew, because the lock was released after CopyOrderChange tested for it. If it
        // has gone in the meantime, the answer is still BV_OK but nothing is delivered.
        const auto manager = GetConnectorCallback();
        if (result != BV_OK || !manager) return;
        // Both generations of the order-change callback are served from the same copy, the first
        // generation before the second.
        manager->DeliverOrderChange(*args);
        manager->DeliverOrderChangeV2(*args);
      },
      [&](const std::string& error) { AppendLogError("ConnectorLibraryU.{} : ERROR={}", name, error); });
  return result;
}

// Fills the host's record in place. Each length field goes in with the host's value and is
// overwritten with the result of the copy, so a host that reuses a record has to set its lengths
// again.
void FillOrderOut(TConnectorOrderOut& out, const TRoteamentoOrder& order) {
  out.OrderID.LocalOrderID = order.VelmarID();
  TConnectorAssetIdentifierOut& asset = out.AssetID;
  // Carries the exchange code out of the locked block, so that its name can be looked up and
  // copied after the lock is released.
  std::uint8_t bolsa = 0;
  {
    // A report of the order rewrites its identifiers, its asset among them, under this lock.
    const TRoteamentoOrder::TDataLock lock;
    // The host presets the characters that it wants to receive.
    CopyOverPresetText(order.ClOrdID(), const_cast<char16_t*>(out.OrderID.ClOrderID));
    asset.TickerLength = StrToWideArrayChecked(order.AssetID().strTicker, asset.Ticker, asset.TickerLength);
    bolsa = order.AssetID().nBolsa;
    asset.FeedType = static_cast<std::uint8_t>(order.AssetID().ftFeed);
  }
  const TAccountDescription account = order.AccDesc();
  if (out.AccountID.Version == 0)
    FillTradingAccountOut(out.AccountID, account.nCorretoraID, account.strAccountID, account.strSubAccountID);
  asset.ExchangeLength = StrToWideArrayChecked(BolsaToStr(bolsa), asset.Exchange, asset.ExchangeLength);
  FillOrderValues(out, order);
  out.TextMessageLength = StrToWideArrayChecked(order.TextMessage(), out.TextMessage, out.TextMessageLength);
}

}  // namespace

// The order arrives through the order-change callbacks; the return value is only a status. The -1
// takes the place of the local id that is not given.
int32_t GetOrder(const char16_t* clOrdID) { return GetOrderChange(__func__, Utf16ToUtf8(clOrdID), -1); }

int32_t GetOrderVelmarID(int64_t localOrderID) { return GetOrderChange(__func__, {}, localOrderID); }

// Unlike GetOrder, this writes into the host's record and calls no callback, so the whole body can
// run under the engine lock.
int32_t GetOrderDetails(TConnectorOrderOut* order) {
  return ReportedExport("ConnectorTradingLibraryU.GetOrderDetails", [&] {
    const TExportScope scope;
    if (const std::int32_t ready = RoutingReadiness(); ready != BV_OK) return ready;
    if (!order) return BV_INVALID_ARGS;
    // The account's element is filled only while its own version is 0, as the header tells the host.
    if (order->Version > 1 || !IsKnownVersion(order->OrderID) || order->AssetID.Version != 0)
      return BV_VERSION_NOT_SUPPORTED;
    // The same text field serves as input here and as output in FillOrderOut, so it may arrive
    // preset with blanks. Trimmed, such a text is an empty client order id.
    const TRoteamentoOrder* found =
        RoutingManager()->GetOrder(Trim(Utf16ToUtf8(order->OrderID.ClOrderID)), order->OrderID.LocalOrderID);
    if (!found) return BV_NOT_FOUND;
    FillOrderOut(*order, *found);
    return BV_OK;
  });
}

int32_t GetOrders(const char16_t* account, const char16_t* broker, const char16_t* start, const char16_t* end) {
  std::int32_t result = BV_INTERNAL_ERROR;
  Guarded(
      [&] {
        TGetOrdersCopy copy;
        result = CopyOrdersOfInterval(account, broker, start, end, copy);
        const auto manager = GetConnectorCallback();
        if (result != BV_OK || !manager) return;
        // Loaded once before the loop, so all the orders of this call go to the same callback even
        // if the host sets another one meanwhile.
        const auto orderCallback = manager->Callbacks().m_OrderCallback.load();
        // Each order goes through all three callbacks before the next one begins: history,
        // second-generation history, then the order callback with its identifier.
        for (std::size_t i = 0; i < copy.lstArgs.size(); ++i) {
          manager->DeliverHistory(copy.lstArgs[i]);
          manager->DeliverHistoryV2(copy.lstArgs[i]);
          const TConnectorOrderIdentifier identifier{
              .Version = 0, .LocalOrderID = copy.lstVelmarIDs[i], .ClOrderID = copy.lstClOrdIDs[i].c_str()};
          CallHostIfSet("TConnectorCallbackManager.InvokeOrderCallback", orderCallback, &identifier);
        }
      },
      [&](const std::string& error) { AppendLogError("ConnectorLibraryU.GetOrders : ERROR={}", error); });
  return result;
}

// Asks about whole days, whatever times are given: from 10:15 on one day to 11:00 on the next
// covers the first day from midnight and the second to its end.
int32_t HasOrdersInInterval(const TConnectorAccountIdentifier* a_AccountID, const TSystemTime* a_dtStart,
                            const TSystemTime* a_dtEnd) {
  return IntervalExport(__func__, [&] {
    const TExportScope scope;
    TRoteamentoAccount* account = nullptr;
    if (const std::int32_t found = FindAccount(a_AccountID, account); found != BV_OK) return found;
    TInterval interval;
    if (const std::int32_t read = ReadInterval(a_dtStart, a_dtEnd, interval); read != BV_OK) return read;
    const bool held = account->HistoryRequests().HasOrdersInInterval(
        DateOf(interval.dtStart), EndOfTheDay(interval.dtEnd), std::string(c_strOrigin));
    // Waiting means that the account does not hold the interval yet; it does not mean that the
    // interval has no orders.
    return held ? BV_OK : BV_WAITING_SERVER;
  });
}

// Uses the exact times given, without widening them to whole days as HasOrdersInInterval and
// GetOrders do.
int32_t EnumerateOrdersByInterval(const TConnectorAccountIdentifier* a_AccountID, uint8_t a_OrderVersion,
                                  const TSystemTime* a_dtStart, const TSystemTime* a_dtEnd, intptr_t a_Param,
                                  TConnectorEnumerateOrdersProc a_Callback) {
  return IntervalExport(__func__, [&] {
    std::deque<THostOrder> orders;
    {
      // The block exists to end this scope, and with it the engine lock, before Enumerate runs.
      // Otherwise a callback that waits for another thread's call into the library could block
      // both.
      const TExportScope scope;
      TRoteamentoAccount* account = nullptr;
      if (const std::int32_t found = FindEnumeratedAccount(a_AccountID, a_OrderVersion, account); found != BV_OK)
        return found;
      TInterval interval;
      if (const std::int32_t read = ReadInterval(a_dtStart, a_dtEnd, interval); read != BV_OK) return read;
      // Tested before the history is asked, so a call that could deliver nothing starts no
      // request.
      if (!a_Callback) return BV_INVALID_ARGS;
      const bool held = account->HistoryRequests().EnumerateOrdersInInterval(
          interval.dtStart, interval.dtEnd, std::string(c_strOrigin),
          [&](TRoteamentoOrder& order, bool& bInclude, bool&) {
            // Tells the history request whether the order counts, by the same test that decides
            // whether a record is made of it.
            bInclude = IsOfSubAccount(order, *a_AccountID);
            if (bInclude) orders.emplace_back(order, a_OrderVersion);
          });
      // Records collected up to this point are discarded, so the host never gets part of an
      // interval.
      if (!held) return BV_WAITING_SERVER;
    }
    Enumerate(orders, a_Callback, a_Param);
    return BV_OK;
  });
}

// Lists what the account holds at this moment. It takes no interval and makes no history request,
// so orders not loaded yet are simply absent.
int32_t EnumerateAllOrders(const TConnectorAccountIdentifier* a_AccountID, uint8_t a_OrderVersion, intptr_t a_Param,
                           TConnectorEnumerateOrdersProc a_Callback) {
  return IntervalExport(__func__, [&] {
    std::deque<THostOrder> orders;
    {
      const TExportScope scope;
      TRoteamentoAccount* account = nullptr;
      if (const std::int32_t found = FindEnumeratedAccount(a_AccountID, a_OrderVersion, account); found != BV_OK)
        return found;
      if (!a_Callback) return BV_INVALID_ARGS;
      // Today's orders come first, then the older ones, and the host receives them in that
      // sequence.
      for (const auto* list : {&account->OrdersToday(), &account->OrdersHistory()}) {
        for (const auto& order : *list) {
          if (IsOfSubAccount(*order, *a_AccountID)) orders.emplace_back(*order, a_OrderVersion);
        }
      }
    }
    // Runs after the block has released the engine lock, on copies, so orders that change or
    // arrive during the callbacks do not affect the list.
    Enumerate(orders, a_Callback, a_Param);
    return BV_OK;
  });
}
