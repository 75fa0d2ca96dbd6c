/*
 * Turns the requests of the user into orders or into events on existing orders. A new, zeroing or
 * reversing order is first checked, then built, made known to the positions and entered through
 * FileNewOrder, which also adds its checksum to the sum of its list. Cancel and change look the
 * order up, apply an event, inform the account and add the checksum difference. A refusal is null
 * or false and leaves orders, positions and sums as they were; its reason normally stands in
 * strMessage.
 */
#include "routing/accounts/account_order_requests.h"

#include <cstdlib>

#include "core/translator.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/routing/order_requests.h"
#include "model/routing/order_status_sets.h"
#include "model/routing/report_exec_type.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_texts.h"
#include "routing/orders/order_price_rules.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/account_wallets.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

// A cancel waits for the server while the order's last report was one of these execution types.
constexpr TReportExecType c_arExecAwaitingUpdate[] = {TReportExecType::retChangeRequest, TReportExecType::retBrokerSent,
                                                      TReportExecType::retCreatedByKrovan};

const std::string& AccountText(std::string_view key) { return Translate("RoteamentoAccountU", key); }

bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

// The order that zeroes or reverses a position of the account: on `Side`, at market where the asset takes a market
// order, else limited, at the price that a market order would take. The terms bring its ids, validity, strategy and
// hedge.
std::unique_ptr<TRoteamentoOrder> ClosingOrder(TRoteamentoAccount& Account, const TAccountDescription& AccDesc,
                                               const TAssetIdentifier& AssetID, TOrderSide Side, std::int64_t nQtd,
                                               TNewOrderTerms Terms) {
  Terms.TipoOrdem = Account.Admission().CanSendMarketOrder(AssetID) ? TOrderType::botMarket : TOrderType::botLimit;
  Terms.strSubAccountID = AccDesc.strSubAccountID;
  Terms.AssetID = AssetID;
  Terms.dPrice = Account.Admission().GetMarketOrderPrice(AssetID, Ord(Side));
  Terms.nQtd = nQtd;
  Terms.Side = Side;
  Terms.nWalletID = AccDesc.nWalletID;
  return std::make_unique<TRoteamentoOrder>(Account.OrderServices(), Terms);
}

}  // namespace

// ChecksumOf makes its choice by the same test, which keeps each sum in step with its list. Both
// have to be asked with the asset of the order concerned.
TOrderList& TAccountOrderRequests::OrderListOf(const TAssetIdentifier& AssetID) {
  return IsReplayAsset(AssetID) ? m_Orders.lstOrdersReplay : m_Orders.lstOrdersToday;
}

std::uint32_t& TAccountOrderRequests::ChecksumOf(const TAssetIdentifier& AssetID) {
  return IsReplayAsset(AssetID) ? m_Orders.nChecksumReplay : m_Orders.nChecksum;
}

// The pointer and the checksum are taken before the move, after which Order is empty. The order is
// appended without a call to RepositionOrder, so what is filed here should belong at the end,
// where the newest open order stands. The list owns it from then on, and the pointer returned
// stays good while the order moves within the list.
TRoteamentoOrder* TAccountOrderRequests::FileNewOrder(std::unique_ptr<TRoteamentoOrder> Order) {
  TRoteamentoOrder* order = Order.get();
  ChecksumOf(order->AssetID()) += order->m_Checksum.Checksum();
  OrderListOf(order->AssetID()).push_back(std::move(Order));
  return order;
}

// Both checks come before anything is built, so a null result means that neither a position nor a
// list was touched, and strMessage is left to the check that refused.
TRoteamentoOrder* TAccountOrderRequests::AddOrderMessage(const SendOrderRec& Request, const TNewOrderIDs& IDs,
                                                         std::string& strMessage,
                                                         std::optional<bool>* pAllowsNegativePrice, TAsset* pAsset) {
  const std::string& strSubAccountID = Request.AccDesc.strSubAccountID;
  if (!m_Account.Admission().CheckOfficeSubAccount(strSubAccountID, strMessage)) return nullptr;
  std::optional<bool> bAllowsNegativePrice;
  // Refers to the caller's optional if there is one, else to the local. CanSendOrder gets its
  // address and the order's constructor reads it afterwards, so what the check found out reaches
  // both the order and the caller.
  std::optional<bool>& bKnown = pAllowsNegativePrice ? *pAllowsNegativePrice : bAllowsNegativePrice;
  if (!m_Account.Admission().CanSendOrder(Request, strMessage, &bKnown)) {
    return nullptr;
  }
  auto order = std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(), Request, IDs, bKnown, pAsset);
  order->m_Details.m_ostLastUserOrigin = Request.ostOrderSource;
  // The positions hear of the order while it is still held here; its checksum is taken afterwards,
  // in FileNewOrder.
  m_Account.UpdatePositions(*order, {});
  return FileNewOrder(std::move(order));
}

// True means that the cancel was applied to the order. The tests run from the plainest reason to
// the most particular: unknown, closed, cancellable by status, and lastly the last execution type,
// which just selects how the refusal is explained.
bool TAccountOrderRequests::AddOrderCancel(const std::string& strClOrdID, std::string& strMessage,
                                           std::int64_t nMessageID, TOrderOrigin Origin) {
  // Message id and VelmarID take no part: an order without a client order id cannot be cancelled yet.
  TRoteamentoOrder* order = m_Account.OrderQueries().GetOrder(strClOrdID, -1, -1);
  if (!order) {
    strMessage = AccountText("ErrorOrderNotFound");
    return false;
  }
  // Tested ahead of the status, so that a closed order is reported as closed and not as being in
  // an unsuitable state.
  if (order->CloseDate() != 0) {
    strMessage = RotText("ErrorOrderClosed");
    return false;
  }
  if (c_CancellableStatuses.Contains(order->Status())) {
    // Taken before the first write to the order, so that the difference added below covers the new
    // origin as well as the event.
    const std::uint32_t before = order->m_Checksum.Checksum();
    order->m_Details.m_ostLastUserOrigin = Origin;
    // A cancel or change still waiting for its answer keeps its copy; the new cancel goes out all the same.
    m_Account.OrderApplied(*order, order->m_Events.Apply(TOrderEvent::Cancel(nMessageID)), {});
    ChecksumOf(order->AssetID()) += order->m_Checksum.Checksum() - before;
    return true;
  }
  const TReportExecType execType = order->m_Details.m_ExecType;
  // Here strMessage stays as the caller passed it and the refusal goes just to the log; the other
  // two cases give the caller a text.
  if (execType == TReportExecType::retCancelRequest) {
    AppendLogError("TRoteamentoAccount.AddOrderCancel : Ordem já está aguardando cancelamento : {}",
                   order->ToStringShort());
  } else if (std::ranges::find(c_arExecAwaitingUpdate, execType) != std::end(c_arExecAwaitingUpdate)) {
    strMessage = "Ordem está aguardando atualização";
    AppendLogError("TRoteamentoAccount.AddOrderCancel : Ordem aguardando atualização : {}", order->ToStringShort());
  } else {
    strMessage = AccountText("ErrorOrderInvalidStateCancel");
  }
  return false;
}

// Returns the changed order, or null with a reason. The order is looked up by client order id
// alone, and nothing is written to it until prices, close date and status have all passed.
TRoteamentoOrder* TAccountOrderRequests::AddOrderChange(const ChangeOrderRec& Request, std::int64_t nMessageID,
                                                        std::string& strMessage) {
  TRoteamentoOrder* order = m_Account.OrderQueries().GetOrder(Request.strClOrdID, -1, -1);
  // Has to be emptied first: further down, a text in it is the sign that the price validation has
  // already given the reason. A leftover from the caller would hide the real one.
  strMessage.clear();
  if (order && !AreSendablePrices({Request.dNewPrice, Request.dNewStopPrice})) {
    strMessage = InvalidPriceText();
    return nullptr;
  }
  // Not run for an unknown order, so that strMessage stays empty and the "not found" text can be
  // chosen below.
  const bool pricesValid = order && ValidateStrategyPrices(strMessage);
  if (pricesValid && order->CloseDate() == 0 && c_ChangeableStatuses.Contains(order->Status())) {
    const std::uint32_t before = order->m_Checksum.Checksum();
    order->m_Details.m_ostLastUserOrigin = Request.ostOrderSource;
    const TOrderApplied applied = order->m_Events.Apply(TOrderEvent::Change(
        nMessageID, {.nQtd = Request.nNewQtd, .dPrice = Request.dNewPrice, .dStopPrice = Request.dNewStopPrice}));
    m_Account.OrderApplied(*order, applied, {});
    ChecksumOf(order->AssetID()) += order->m_Checksum.Checksum() - before;
    return order;
  }
  // A reason from the price validation goes first. Otherwise the text follows from the order
  // itself: unknown, closed, or open in a status that takes no change.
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

// An account description whose sub-account has no position falls back to the account's own
// position, which can itself be null; callers have to test the result.
TRoteamentoAccountPosition* TAccountOrderRequests::PositionOfDescription(const TAccountDescription& AccDesc) const {
  TRoteamentoAccountPosition* sub = m_Account.SubAccounts().SubAccountPosition(AccDesc.strSubAccountID);
  return sub ? sub : m_Account.Position();
}

// Wallet id 0 stands for no wallet and leads to the position of the sub-account or account.
// Whenever an asset is returned, Position is set too, so the callers test the asset alone before
// they use both. The hedge id plays no part in a wallet, whose assets are looked up without it.
TRoteamentoBasicAsset* TAccountOrderRequests::ZeroingAsset(const TAccountDescription& AccDesc,
                                                           const TAssetIdentifier& AssetID, std::int32_t nHedgeID,
                                                           TRoteamentoBasicPosition*& Position) const {
  if (AccDesc.nWalletID != 0) {
    TWalletPosition* wallet = m_Account.Services().Wallets().GetWalletByDescription(AccDesc);
    Position = wallet;
    return wallet ? wallet->GetPositionAsset(AssetID) : nullptr;
  }
  TRoteamentoAccountPosition* position = PositionOfDescription(AccDesc);
  Position = position;
  return position ? position->GetPositionAsset(AssetID, nHedgeID) : nullptr;
}

// For a wallet the position is asked with hedge id 0, and the asset must have neither a zero order
// nor a pending cancel. The chain ends at the first test that refuses, so a later one cannot write
// over its text.
bool TAccountOrderRequests::CanZeroAsset(TRoteamentoBasicPosition& Position, TRoteamentoBasicAsset& Asset,
                                         const TAccountDescription& AccDesc, std::int32_t nHedgeID,
                                         TPositionType PositionType, std::string& strMessage) {
  if (AccDesc.nWalletID == 0) return Position.CanZeroPosition(Asset.AssetID(), nHedgeID, strMessage, PositionType);
  return Position.CanZeroPosition(Asset.AssetID(), 0, strMessage, PositionType) &&
         !Asset.ZeroRequest().HasZeroOrder(strMessage) && !Asset.ZeroRequest().HasPendingCancel(strMessage);
}

const std::string& TAccountOrderRequests::NoPositionText() const {
  return m_Account.IsCripto() ? AccountText("OrrinNoPosition") : RotText("ErrorNoPosition");
}

// The position gets a plain pointer while the order is still held here; ownership then passes to
// the list. The origin is set first, so that it is in place when the position and the checksum
// read the order.
TRoteamentoOrder* TAccountOrderRequests::FileZeroOrder(TRoteamentoBasicPosition& Position,
                                                       std::unique_ptr<TRoteamentoOrder> Order, TOrderOrigin Origin) {
  Order->m_Details.m_ostLastUserOrigin = Origin;
  // The position files it as the zero order of its asset, in place of the usual update.
  Position.AddZeroPositionOrder(Order.get());
  return FileNewOrder(std::move(Order));
}

TRoteamentoOrder* TAccountOrderRequests::AddZeroPositionMessage(const ZeroOrderRec& Request, const TNewOrderIDs& IDs,
                                                                std::string& strMessage) {
  const TAccountDescription& AccDesc = Request.AccDesc;
  const TAssetIdentifier& AssetID = Request.AssetID;
  const std::int32_t nHedgeID = Request.nHedgeID;
  const TPositionType PositionType = Request.ptPositionType;
  // The verdict is kept rather than acted on at once, because a missing position takes precedence:
  // when both apply, the caller reads that there is no position, not the refusal of the
  // sub-account.
  bool verdict = m_Account.Admission().CheckOfficeSubAccount(AccDesc.strSubAccountID, strMessage);
  TRoteamentoBasicPosition* position = nullptr;
  TRoteamentoBasicAsset* asset = ZeroingAsset(AccDesc, AssetID, nHedgeID, position);
  if (!asset) {
    strMessage = NoPositionText();
    return nullptr;
  }
  verdict = verdict && CanZeroAsset(*position, *asset, AccDesc, nHedgeID, PositionType, strMessage);
  if (!verdict) return nullptr;
  // The closing order takes the side opposite to the open position: a bought one is sold,
  // otherwise the order buys.
  const TOrderSide side =
      asset->GetSideOpenPosition(PositionType) == TOrderSide::bosBuy ? TOrderSide::bosSell : TOrderSide::bosBuy;
  const std::int64_t open = std::abs(asset->GetQtdOpenPosition(PositionType));
  const std::int64_t nQtd = Request.nParcQtd;
  // -1 asks for the whole position, and a larger quantity than is open is cut to it, so that
  // zeroing cannot turn the position round. With an open quantity of -300, whose size is 300, a
  // request for 100 sends 100, while 500 and -1 both send 300.
  const std::int64_t qtd = nQtd != -1 && nQtd <= open ? nQtd : open;
  return FileZeroOrder(*position,
                       ClosingOrder(m_Account, AccDesc, AssetID, side, qtd,
                                    {.IDs = IDs,
                                     .Validade = Request.btfValidity,
                                     .dtValidityDate = Request.dtValidityDate,
                                     .TradeStrategy = Request.Strategy,
                                     .nHedgeID = nHedgeID}),
                       Request.ostOrderSource);
}

// Goes the same way as AddZeroPositionMessage, with hedge id 0 throughout, but adds the control
// risk test, since the order also opens a new position on the other side.
TRoteamentoOrder* TAccountOrderRequests::AddReversePositionMessage(const ReverseOrderRec& Request,
                                                                   const TNewOrderIDs& IDs, std::string& strMessage) {
  const TAccountDescription& AccDesc = Request.AccDesc;
  const TAssetIdentifier& AssetID = Request.AssetID;
  const TPositionType PositionType = Request.ptPositionType;
  const std::int64_t nQtd = Request.nParcQtd;
  bool verdict = m_Account.Admission().CheckOfficeSubAccount(AccDesc.strSubAccountID, strMessage);
  TRoteamentoBasicPosition* position = nullptr;
  TRoteamentoBasicAsset* asset = ZeroingAsset(AccDesc, AssetID, 0, position);
  if (!asset) {
    strMessage = NoPositionText();
    return nullptr;
  }
  verdict = verdict && CanZeroAsset(*position, *asset, AccDesc, 0, PositionType, strMessage);
  if (!verdict) return nullptr;
  const TOrderSide openSide = asset->GetSideOpenPosition(PositionType);
  const std::int64_t open = asset->GetQtdOpenPosition(PositionType);
  // The reversal itself is one more operation than the rules would see. A wallet's own rules judge it on the wallet's
  // statistics first; the rules of the position that the description selects then judge it on the account's.
  const auto withReversal = [](const TRoteamentoBasicPosition& rulesOf) {
    // Works on a copy, so the rules of the position stay as they are: an operation limit of 10 is
    // judged as 9 for this one test.
    TControlRisk rules = rulesOf.ControlRisk();
    --rules.nOperationLimit;
    return rules;
  };
  // Receives the reasons of the risk rules and is not passed on; whichever rule refuses, the
  // caller gets the one text about reversing.
  std::string riskMessage;
  const TRoteamentoAccountPosition* selected = PositionOfDescription(AccDesc);
  const TOrderToAdmit reversal{
      .AssetID = AssetID, .Side = static_cast<std::uint8_t>(openSide), .PositionType = PositionType};
  if ((AccDesc.nWalletID != 0 &&
       !position->Admission().CanSendOrderControlRisk(reversal, withReversal(*position), riskMessage)) ||
      (m_Account.Position() && selected &&
       !m_Account.Position()->Admission().CanSendOrderControlRisk(reversal, withReversal(*selected), riskMessage))) {
    strMessage = AccountText("ReverseControlRisk");
    return nullptr;
  }
  const TOrderSide side = openSide == TOrderSide::bosBuy ? TOrderSide::bosSell : TOrderSide::bosBuy;
  // Twice the open quantity: with 300 bought, 600 are sold, of which 300 close the position and
  // 300 open the opposite one. A quantity given in the request is sent as it stands, without the
  // cut to the open quantity that zeroing makes.
  const std::int64_t qtd = nQtd == -1 ? 2 * std::abs(open) : nQtd;
  // Zeroing takes its validity from the request; here the services supply one for the asset's
  // nBolsa and the broker of the description.
  const auto validity =
      static_cast<TOrderValidity>(m_Account.Services().SupportedValidity(AssetID.nBolsa, AccDesc.nCorretoraID, 200));
  return FileZeroOrder(*position,
                       ClosingOrder(m_Account, AccDesc, AssetID, side, qtd,
                                    {.IDs = IDs, .Validade = validity, .TradeStrategy = Request.Strategy}),
                       Request.ostOrderSource);
}

// Files an exit order whose ids and terms come ready in NewOrder. There is no admission check and
// no update of the positions at this point, so unlike the other requests it has no refusal: the
// pointer returned is not null.
TRoteamentoOrder* TAccountOrderRequests::NewOrderOCO(const KrovanNewOrderRec& NewOrder) {
  auto order = std::make_unique<TRoteamentoOrder>(m_Account.OrderServices(),
                                                  TNewOrderTerms{.IDs = {NewOrder.nMessageID, NewOrder.nVelmarID},
                                                                 .strSubAccountID = NewOrder.strSubAccountID,
                                                                 .AssetID = NewOrder.AssetID,
                                                                 .dPrice = NewOrder.dPrice,
                                                                 .nQtd = NewOrder.nQtd,
                                                                 .nMaxFloor = NewOrder.nMaxFloor,
                                                                 .TipoOrdem = NewOrder.TipoOrdem,
                                                                 .Side = NewOrder.Side,
                                                                 .Validade = NewOrder.Validade,
                                                                 .dtValidityDate = NewOrder.dtValidityDate,
                                                                 .TipoStop = NewOrder.TipoStop,
                                                                 .dStopPrice = NewOrder.dStopPrice,
                                                                 .dLossPrice = NewOrder.dLossPrice,
                                                                 .dStopGainPrice = NewOrder.dStopGainPrice,
                                                                 .dGainPrice = NewOrder.dGainPrice,
                                                                 .TradeStrategy = NewOrder.TradeStrategy,
                                                                 .OCOType = TOCOType::ocoExit,
                                                                 .nWalletID = NewOrder.nWalletID,
                                                                 .nHedgeID = NewOrder.nHedgeID});
  // The local unique_ptr is empty after this call, so the log line and the return go through the
  // pointer that filing gives back.
  TRoteamentoOrder* filed = FileNewOrder(std::move(order));
  AppendLogRotOptional(
      "TRoteamentoAccount.NewOrderOCO : New : BrokerID={} Conta={} Subconta={} ClOrdID={} MessageID={} VelmarID={} "
      "Status={}",
      m_Account.GetCorretoraID(), m_Account.AccountID(), filed->SubConta(), filed->ClOrdID(), filed->MessageID(),
      filed->VelmarID(), ToString(filed->Status()));
  return filed;
}

}  // namespace velmar
