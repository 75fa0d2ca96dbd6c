// The order requests of an account: a new order, a change or a cancel is recorded in the account before its broker
// sends it, so that the server's answers find it.
#include "core/translator.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/accounts/roteamento_order.h"
#include "routing/manager/order_validation.h"
#include "routing/manager/routing_texts.h"

namespace velmar {
namespace {

// A cancel waits for the server while the order's last report was one of these execution types.
constexpr std::uint8_t c_nExecCancelRequest = 201;
// These types decide only how a refused cancel is reported; whether a cancel is accepted depends
// on the order's close date and status.
constexpr std::uint8_t c_arExecAwaitingUpdate[] = {202, 204, 205};

const std::string& AccountText(std::string_view key) { return Translate("RoteamentoAccountU", key); }

bool IsOneOfStatus(TOrderStatus status, std::initializer_list<TOrderStatus> statuses) {
  for (const TOrderStatus each : statuses) {
    if (status == each) return true;
  }
  return false;
}

// Without an exchange manager every asset counts as a live one, so its orders go to the day's list
// and not to the replay list.
bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

}  // namespace

// The list and the checksum of an asset are both chosen through IsReplayAsset, and the two choices
// must stay alike: an order filed in one list but summed in the other account total would leave
// both totals wrong.
TRoteamentoBasicAccount::TOrderList& TRoteamentoAccount::OrderListOf(const TAssetIdentifier& AssetID) {
  return IsReplayAsset(AssetID) ? m_lstOrdersReplay : m_lstOrdersToday;
}

std::uint32_t& TRoteamentoAccount::ChecksumOf(const TAssetIdentifier& AssetID) {
  return IsReplayAsset(AssetID) ? m_nChecksumReplay : m_nChecksum;
}

// Takes ownership of the order and returns a plain pointer to it, which stays usable only while
// the account's list holds the order. The order's checksum joins the account's total here, so a
// later change to a filed order has to correct that total by the difference, as AddOrderCancel and
// AddOrderChange do.
TRoteamentoOrder* TRoteamentoAccount::FileNewOrder(std::unique_ptr<TRoteamentoOrder> Order) {
  TRoteamentoOrder* order = Order.get();
  ChecksumOf(order->AssetID()) += order->Checksum();
  OrderListOf(order->AssetID()).push_back(std::move(Order));
  return order;
}

// Both checks run before the order is built, so a refusal returns null, leaves its reason to
// strMessage and records nothing in the account.
TRoteamentoOrder* TRoteamentoAccount::AddOrderMessage(
    const std::string& strSubAccountID, const TAssetIdentifier& AssetID, std::int64_t nMessageID,
    std::int64_t nVelmarID, std::int64_t nWalletID, std::int32_t nHedgeID, double dPrice, std::int64_t nQtd,
    std::int64_t nMaxFloor, TOrderType TipoOrdem, TOrderSide Side, TOrderValidity Validade, TDateTime dtValidityDate,
    double dLossPrice, double dStopPrice, double dStopGainPrice, double dGainPrice, TStopType TipoStop,
    TBrokerStrategyType TradeStrategy, std::string& strMessage, TOrderOrigin Origin) {
  if (!CheckOfficeSubAccount(strSubAccountID, strMessage)) return nullptr;
  if (!CanSendOrder(AssetID, strSubAccountID, static_cast<std::uint8_t>(Side), dPrice,
                    static_cast<std::uint8_t>(TipoOrdem), strMessage, Origin, nQtd, dStopPrice)) {
    return nullptr;
  }
  // The order takes the gain price before the stop-gain price, while this method's own parameters
  // have them the other way round. Both are doubles, so the compiler would not notice a swap.
  auto order =
      std::make_unique<TRoteamentoOrder>(this, nMessageID, nVelmarID, strSubAccountID, AssetID, dPrice, nQtd, nMaxFloor,
                                         TipoOrdem, Side, Validade, dtValidityDate, dLossPrice, dStopPrice, dGainPrice,
                                         dStopGainPrice, TipoStop, TradeStrategy, false, nWalletID, nHedgeID);
  order->SetLastUserOrigin(Origin);
  return FileNewOrder(std::move(order));
}

// Returns true once the cancel is recorded on the order and the account's checksum follows it. A
// closed order is turned away before its status is looked at, so a status that still reads as open
// cannot let a cancel through.
bool TRoteamentoAccount::AddOrderCancel(const std::string& strClOrdID, std::string& strMessage, std::int64_t nMessageID,
                                        TOrderOrigin Origin) {
  // Message id and VelmarID take no part: an order without a client order id cannot be cancelled yet.
  TRoteamentoOrder* order = GetOrder(strClOrdID, -1, -1);
  if (!order) {
    strMessage = AccountText("ErrorOrderNotFound");
    return false;
  }
  if (order->CloseDate() != 0) {
    strMessage = RotText("ErrorOrderClosed");
    return false;
  }
  using enum TOrderStatus;
  // A scheduled order can be cancelled but not changed, while AddOrderChange accepts a suspended
  // order that is refused here.
  if (IsOneOfStatus(order->Status(), {bstNew, bstPartiallyFilled, bstPendingNew, bstScheduledOrder})) {
    // The old checksum must be read before the order is touched. The sum is unsigned and wraps, so
    // a falling checksum works too: with an account total of 100 and an order going from 30 to 25,
    // the difference wraps around and the total still ends at 95.
    const std::uint32_t before = order->Checksum();
    order->SetLastUserOrigin(Origin);
    // A cancel or change still waiting for its answer keeps its copy; the new cancel goes out all the same.
    order->AddCancel(nMessageID);
    ChecksumOf(order->AssetID()) += order->Checksum() - before;
    return true;
  }
  // A repeated cancel is only logged, and strMessage stays as the caller passed it.
  if (order->ExecType() == c_nExecCancelRequest) {
    AppendLogError("TRoteamentoAccount.AddOrderCancel : Ordem já está aguardando cancelamento : {}",
                   order->ToStringShort());
  } else if (std::ranges::find(c_arExecAwaitingUpdate, order->ExecType()) != std::end(c_arExecAwaitingUpdate)) {
    strMessage = "Ordem está aguardando atualização";
    AppendLogError("TRoteamentoAccount.AddOrderCancel : Ordem aguardando atualização : {}", order->ToStringShort());
  } else {
    strMessage = AccountText("ErrorOrderInvalidStateCancel");
  }
  return false;
}

// Returns the changed order, or null with a reason in strMessage. The order object stays the same
// one in the same list; the new values are handed to it under the message id.
TRoteamentoOrder* TRoteamentoAccount::AddOrderChange(const std::string& strClOrdID, std::string& strMessage,
                                                     std::int64_t nMessageID, double dNewPrice, double dNewStopPrice,
                                                     std::int64_t nNewQtd, std::int64_t nNewMaxFloor,
                                                     TDateTime dtNewDate, TOrderOrigin Origin) {
  TRoteamentoOrder* order = GetOrder(strClOrdID, -1, -1);
  // The message is emptied first because its content is used further down to tell whether the
  // price check has already given a reason.
  strMessage.clear();
  const bool pricesValid = order && ValidateStrategyPrices(strMessage);
  using enum TOrderStatus;
  // The price check ran only if the order was found, so pricesValid also guards the order pointer
  // used from here on.
  if (pricesValid && order->CloseDate() == 0 &&
      IsOneOfStatus(order->Status(), {bstNew, bstPartiallyFilled, bstSuspended, bstPendingNew})) {
    const std::uint32_t before = order->Checksum();
    order->SetLastUserOrigin(Origin);
    order->AddOrderChange(nMessageID, nNewQtd, nNewMaxFloor, dNewPrice, dNewStopPrice, dtNewDate);
    ChecksumOf(order->AssetID()) += order->Checksum() - before;
    return order;
  }
  // A reason from the price check wins over the general ones below. An unknown order skipped that
  // check, so its message is still empty and it gets the not-found text.
  if (!strMessage.empty()) return nullptr;
  if (!order) {
    strMessage = AccountText("ErrorOrderNotFound");
  } else if (order->CloseDate() != 0) {
    strMessage = RotText("ErrorOrderClosed");
  } else {
    strMessage = RotText("RoteamentoAccountU.ErrorOrderInvalidStateEdit");
  }
  return nullptr;
}

// Files the order without the sub-account and sending checks that AddOrderMessage runs, so it has
// no refusal to report. It also passes true for the constructor flag that the other requests set
// to false.
TRoteamentoOrder* TRoteamentoAccount::NewOrderOCO(const KrovanNewOrderRec& NewOrder) {
  auto order = std::make_unique<TRoteamentoOrder>(
      this, NewOrder.nMessageID, NewOrder.nVelmarID, NewOrder.strSubAccountID, NewOrder.AssetID, NewOrder.dPrice,
      NewOrder.nQtd, NewOrder.nMaxFloor, NewOrder.TipoOrdem, NewOrder.Side, NewOrder.Validade, NewOrder.dtValidityDate,
      NewOrder.dLossPrice, NewOrder.dStopPrice, NewOrder.dGainPrice, NewOrder.dStopGainPrice, NewOrder.TipoStop,
      NewOrder.TradeStrategy, true, NewOrder.nWalletID, NewOrder.nHedgeID);
  TRoteamentoOrder* filed = FileNewOrder(std::move(order));
  AppendLogRotOptional(
      "TRoteamentoAccount.NewOrderOCO : New : BrokerID={} Conta={} Subconta={} ClOrdID={} MessageID={} VelmarID={} "
      "Status={}",
      m_nCorretoraID, m_strAccountID, filed->SubConta(), filed->ClOrdID(), filed->MessageID(), filed->VelmarID(),
      ToString(filed->Status()));
  return filed;
}

}  // namespace velmar
