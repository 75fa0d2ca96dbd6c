// The broker's order entry: a new order, a change or a cancel becomes a pending order or request in the account and a
// request record for the hub, which hands it to the Krovan client thread. This is the latency path of an order and
// runs under the engine lock: it only computes, queues log lines and posts, and waits for no file or registry.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "core/globals.h"
#include "core/log_name.h"
#include "core/log_text.h"
#include "core/messages.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/market/asset_log_name.h"
#include "model/market/exchange_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_order_requests.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/gain_loss_validation.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/common/corretora_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_price_rules.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/wallet_position.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// The server takes the stop of an order from its prices.
constexpr TStopType c_NoStopType = TStopType::sttUnknown;

TAsset* LoadedAsset(TBaseDataLoader* loader, const TAssetIdentifier& AssetID) {
  return loader ? loader->GetAsset(AssetID) : nullptr;
}

// A price with the asset's digits, which the log writer writes as FloatToStrF does.
TLogNumber LoggedPrice(double dPrice, int nDigits) { return {dPrice, TFloatFormat::ffFixed, 18, nDigits}; }

// The robots' own definitions, whose stop rules are filled already.
constexpr std::string_view c_arRobotDefinitions[] = {"UlvaneRobotDefinition_WDO", "UlvaneRobotStopDefinition_WDO",
                                                     "UlvaneRobotDefinition_WIN", "UlvaneRobotStopDefinition_WIN",
                                                     "Qzv0800Definition",         "Qzv0800StopDefinition",
                                                     "Qzv1300Definition",         "Qzv1300StopDefinition",
                                                     "Qzv1800Definition",         "Qzv1800StopDefinition",
                                                     "Dravik4Definition"};

// An exact match, case included: a name that differs in one letter is treated as a client's
// definition, and PostNewOrder then fills its stop rules.
bool IsRobotDefinition(std::string_view name) {
  return std::ranges::find(c_arRobotDefinitions, name) != std::end(c_arRobotDefinitions);
}

}  // namespace

// A new order.

namespace {

// What the hub sends for a new order: the terms as the account stored them, the rest from the request.
KrovanNewOrderRec NewOrderRecord(const SendOrderRec& request, const TRoteamentoOrder& order, std::int32_t nBrokerID,
                                 bool bBrokerIsTest) {
  // Price, quantities, validity, type and side come from the order, so what is sent follows what
  // the account holds. The stop is taken from the request and goes into both dStopPrice and
  // dStopLossPrice; the two gain prices start as -1. SendOrder runs CheckAndChangeOrderPrices over
  // the finished record afterwards.
  return {
      .nMessageID = order.GetLastMessageID(),
      .nVelmarID = order.VelmarID(),
      .nBrokerID = nBrokerID,
      .strAccountID = request.AccDesc.strAccountID,
      .strSubAccountID = request.AccDesc.strSubAccountID,
      .strOperatorID = request.strOperatorID,
      .AssetID = request.AssetID,
      .dPrice = order.Price(),
      .nQtd = order.Qtd(),
      .nMaxFloor = order.MaxFloor(),
      .Validade = order.m_Entry.m_Validade,
      .dtValidityDate = order.ValidityDate(),
      .TipoOrdem = order.m_Entry.m_TipoOrdem,
      .Side = order.m_Entry.m_Side,
      .strSenha = request.strPassword,
      .strClOrdID = {},
      // The server takes the stop from the prices, whatever the order's own stop type.
      .TipoStop = c_NoStopType,
      .dStopPrice = request.dStopPrice,
      .dStopLossPrice = request.dStopPrice,
      .dLossPrice = order.LossPrice(),
      .dStopGainPrice = -1,
      .dGainPrice = -1,
      .TradeStrategy = order.m_Entry.m_TradeStrategy,
      .ostOrigin = request.ostOrderSource,
      .octZero = TOrderClosingType::octNotClosing,
      .bBrokerIsTest = bBrokerIsTest,
      .bIsFinancial = request.bIsFinancial,
      .nWalletID = request.AccDesc.nWalletID,
      .dtSchedule = request.dtSchedule,
      .nHedgeID = request.nHedgeID,
      .strDeskID = request.strDeskID,
      .strMEMO = request.strMEMO,
      .nCallID = request.nCallID,
      .strQuoteID = request.strQuoteID,
      .strRoute = request.strRoute,
  };
}

}  // namespace

// Checks the connection, the account and the order rules, then lets the account create the pending
// order and posts the matching record. Null means refused with nothing posted, the reason left in
// strMessage. A non-null result says that the account took the order, not that the server has
// accepted it.
TRoteamentoOrder* TBrokerOrderRequests::SendOrder(const SendOrderRec& OrderRec, std::string& strMessage,
                                                  const TPriceInfo*) {
  const SendOrderRec& request = OrderRec;
  strMessage.clear();
  if (!m_Corretora.ServiceState().CheckConnected(strMessage, request.AccDesc.nWalletID != 0)) return nullptr;
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(request.AccDesc.strAccountID);
  if (!account) {
    strMessage = CorretoraTexts().strErrorCantFindAccount;
    return nullptr;
  }
  TAsset* const asset = LoadedAsset(m_Corretora.DataLoader(), request.AssetID);
  // Used for the log alone: without a loaded asset the prices are written with 4 digits.
  const int nDigits = asset ? asset->FloatDigits() : 4;

  const bool bHasStrategy = request.ClientDefinition.has_value();
  // The rules run before the ids are drawn, so an order they refuse uses up no message id or
  // VelmarID and does not reach the account.
  const bool bValid = PassesNewOrderRules(request, strMessage);
  TRoteamentoOrder* order = nullptr;
  // Whether the asset allows negative prices, once the account has asked it: its prices ask it again below.
  std::optional<bool> bAllowsNegativePrice;
  if (bValid) {
    const TNewOrderIDs ids{.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(request.AccDesc.strAccountID, 0),
                           .nVelmarID = m_Corretora.OrderSupport().GetNewVelmarID()};
    // The account's pending order, in status ClientCreated; null, with the account's text, when it declines.
    // The account's checks remove no asset: one found is still the request's, and one missing the order looks for.
    order = account->AddOrderMessage(request, ids, strMessage, &bAllowsNegativePrice, asset);
  }
  // Written ahead of the return, so refused orders are logged too. A true bValid with no order
  // line after it points to the account, a false one to the rules.
  AppendLogRoteamento("TCorretora.SendOrder : bHasStrategy={} IsClientDefinitionNil={} bValid={}",
                      BoolToLogText(bHasStrategy), BoolToLogText(!bHasStrategy), BoolToLogText(bValid));
  if (!order) return nullptr;

  TMessage message = TMessage::Made(WM_KROVAN_NEW_ORDER, [&] {
    return NewOrderRecord(request, *order, m_Corretora.CorretoraID(), m_Corretora.IsTest());
  });
  // A reference into the message, not a copy, so the price changes below reach what is posted. It
  // must not be used once the message has been moved into PostNewOrder, which is why the log line
  // comes first.
  KrovanNewOrderRec& record = message.Get<KrovanNewOrderRec>();
  // An asset found before the account took the order is the same now; one that was missing may exist since.
  m_Corretora.OrderSupport().CheckAndChangeOrderPrices(record, asset, bAllowsNegativePrice);
  // Support is asked for only when there is a definition, so a true bOCOSupport also tells
  // PostNewOrder that ClientDefinition has a value.
  const bool bOCOSupport = bHasStrategy && m_Corretora.OrderSupport().GetAssetHasOCOSupport(request.AssetID);
  LogNewOrder(request, record, nDigits, bOCOSupport);
  PostNewOrder(request, *order, std::move(message), bOCOSupport);
  return order;
}

// Runs the strategy's checks first and the wallet's risk rules second, stopping at the first
// refusal. An order with neither a definition nor a wallet id passes at once.
bool TBrokerOrderRequests::PassesNewOrderRules(const SendOrderRec& request, std::string& strMessage) const {
  if (request.ClientDefinition) {
    const StrategyDefinitionRec* definition = &*request.ClientDefinition;
    if (!AreSendableLegs(*definition)) {
      strMessage = InvalidPriceText();
      return false;
    }
    // Both calls take the same arguments; the free function stands in when there is no special
    // order manager, so a definition is validated either way.
    const TSpecialOrderManager* special = m_Corretora.Services().SpecialOrders();
    const bool bValid = special
                            ? special->ValidateGainLoss(m_Corretora.DataLoader(), m_Corretora.Settings(), request.nQtd,
                                                        request.AssetID, definition, strMessage, request.dPrice)
                            : ValidateGainLoss(m_Corretora.DataLoader(), m_Corretora.Settings(), request.nQtd,
                                               request.AssetID, definition, strMessage, request.dPrice);
    if (!bValid) return false;
  }
  // A wallet's order passes the user's risk rules of that wallet.
  if (request.AccDesc.nWalletID != 0) {
    if (TWalletPosition* wallet = m_Corretora.Services().WalletOfDescription(request.AccDesc)) {
      return wallet->Admission().CanSendOrderControlRisk(
          {.AssetID = request.AssetID, .Side = static_cast<std::uint8_t>(request.Side)}, strMessage);
    }
  }
  return true;
}

void TBrokerOrderRequests::LogNewOrder(const SendOrderRec& request, const KrovanNewOrderRec& record, int nDigits,
                                       bool bOCOSupport) const {
  // Leaves before the definition's text and the other arguments are built, which spares that work
  // on the latency path when routing logs are off.
  if (!AppendLogRoteamento.Enabled()) return;
  const bool bHasStrategy = request.ClientDefinition.has_value();
  // A financial market order's price is an amount of money, not a price of the asset.
  const bool bShortest = request.TipoOrdem == TOrderType::botMarket && request.bIsFinancial;
  std::string cutTicker;
  AppendLogRoteamento(
      "TCorretora.SendOrder : Corretora={} BrokerID={} AgentID={} Conta={} SubAccID={} WalletID={} HedgeId={} "
      "ClOrdID= MessageID={} VelmarID={} Origem={} Ticker={}{} Preco={} Qtd={} {} MaxFloor={} Validade={} "
      "DataValidade={} Tipo={} Lado={} StopPrice={} IsDayTrade={} StrategyType={} IsFinancial={} ScheduleDate={} "
      "IsTmpOCOStrategyNil={} HasStrategy={} CallID={} QuoteID={} OperatorID={} DeskID={} MEMO={} Route={} "
      "HasOCOSupport={}\r{}",
      m_Corretora.Nome(), m_Corretora.CorretoraID(), m_Corretora.AgentID(), record.strAccountID, record.strSubAccountID,
      record.nWalletID, record.nHedgeID, record.nMessageID, record.nVelmarID, OrderOriginLogName(record.ostOrigin),
      TickerShown(record.AssetID, cutTicker), TAssetNameTail(record.AssetID),
      bShortest ? TLogNumber(record.dPrice) : LoggedPrice(record.dPrice, nDigits), record.nQtd,
      TLogName(record.Side, ToString), record.nMaxFloor, TLogName(record.Validade, ValidityToString),
      TLogDateTime(record.dtValidityDate), TLogName(record.TipoOrdem, ToString), TLogName(record.Side, ToString),
      LoggedPrice(record.dStopPrice, nDigits), BoolToLogText(record.TradeStrategy == TBrokerStrategyType::stDayTrade),
      TLogName(record.TradeStrategy, TradeStrategyToString), BoolToLogText(record.bIsFinancial),
      TLogDateTime(record.dtSchedule), BoolToLogText(!bHasStrategy), BoolToLogText(bHasStrategy), record.nCallID,
      record.strQuoteID, record.strOperatorID, record.strDeskID, record.strMEMO, record.strRoute,
      BoolToLogText(bOCOSupport),
      bHasStrategy ? " OCODefinition=[" + request.ClientDefinition->ToString() + "]" : std::string());
}

// Takes over the message and sends it by one of two routes: as a plain order, or as an order with
// its strategy. The caller must not use the message afterwards. Each post is skipped while no feed
// is set.
void TBrokerOrderRequests::PostNewOrder(const SendOrderRec& request, TRoteamentoOrder& order, TMessage&& message,
                                        bool bOCOSupport) {
  IRoutingFeed* feed = g_RoutingFeed;
  if (!bOCOSupport) {
    // A definition given for an asset without OCO support is dropped.
    if (feed) feed->RoteamentoSendOrder(std::move(message));
    AppendLogRoteamento("TCorretora.SendOrder : g_DataFeeder.RoteamentoSendOrder");
    return;
  }
  // A copy, since the request is const and the steps below change the definition. The dereference
  // relies on bOCOSupport: SendOrder sets it to true only if ClientDefinition has a value, and a
  // new caller must keep to that.
  StrategyDefinitionRec definition = *request.ClientDefinition;
  definition.nStrategyID = -1;
  const TRotConfigManager* settings = m_Corretora.Settings();
  // Without settings the strategy is not marked as intraday.
  definition.bIntraday = settings && settings->Results().PositionType() == TPositionType::ptIntraday;
  CheckDateTimeStrategyError(definition);
  // The order gets its definition after the id and the intraday flag are set and before the stop
  // rules are filled in. TBrokerOcoStrategies::AddStrategy reads the definition from this same
  // m_OCO when it builds its copy.
  order.m_OCO.SetOCOStrategy(&definition);
  // The robots' definitions carry their stop rules. The names of stop templates that are missing would become the
  // library's last routing error, which it does not keep: the order goes all the same.
  const TSpecialOrderManager* special = m_Corretora.Services().SpecialOrders();
  if (special && !IsRobotDefinition(definition.strName)) {
    std::string missingStops;
    special->PopulateStopRules(definition, missingStops);
  }
  // This route takes the record itself instead of the message, so it is taken out here. The
  // definition is moved as well, which makes this its last use.
  if (feed) feed->RoteamentoSendOrderStrategy(message.Take<KrovanNewOrderRec>(), std::move(definition));
  AppendLogRoteamento("TCorretora.SendOrder : g_DataFeeder.RoteamentoSendOrderStrategy");
}

// A change.

std::int64_t TBrokerOrderRequests::SendOrderChange(const ChangeOrderRec& coOrderRec, std::string& strMessage) {
  strMessage.clear();
  TRoteamentoAccount* account = m_Corretora.Accounts().ConnectedAccount(coOrderRec.AccDesc.strAccountID, strMessage);
  if (!account) return -1;
  // Drawn before the account sees the change, because AddOrderChange needs it; a change that the
  // account declines has used up its number.
  const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(coOrderRec.AccDesc.strAccountID, 0);
  TRoteamentoOrder* order = account->AddOrderChange(coOrderRec, nMessageID, strMessage);
  if (!order) return -1;

  const TAssetIdentifier& AssetID = order->AssetID();
  // The record describes the whole order as it is to be after the change, not just the
  // differences. Terms such as type, side and validity are read from the order; quantity, max
  // floor, price, stop and validity date are chosen further down between the change and the order.
  KrovanNewOrderRec record;
  record.nMessageID = nMessageID;
  record.nVelmarID = order->VelmarID();
  record.AssetID = AssetID;
  record.Validade = order->m_Entry.m_Validade;
  record.TipoOrdem = order->m_Entry.m_TipoOrdem;
  record.Side = order->m_Entry.m_Side;
  record.TipoStop = order->m_Entry.m_TipoStop;
  record.dLossPrice = order->LossPrice();
  record.dGainPrice = order->GainPrice();
  record.dStopGainPrice = order->StopGainPrice();
  record.TradeStrategy = order->m_Entry.m_TradeStrategy;
  record.nWalletID = order->WalletID();
  record.nBrokerID = m_Corretora.CorretoraID();
  record.strAccountID = coOrderRec.AccDesc.strAccountID;
  record.strOperatorID = coOrderRec.strOperatorID;
  record.strSenha = coOrderRec.strPassword;
  record.strClOrdID = coOrderRec.strClOrdID;
  record.ostOrigin = coOrderRec.ostOrderSource;
  record.octZero = TOrderClosingType::octNotClosing;
  record.bBrokerIsTest = m_Corretora.IsTest();
  record.dtSchedule = 0;
  record.nHedgeID = 0;
  // A negative quantity means no change. On an order of 500, -1 sends 500 and 300 sends 300; 0
  // counts as a given value and is sent as 0.
  record.nQtd = coOrderRec.nNewQtd < 0 ? order->Qtd() : coOrderRec.nNewQtd;
  // Two conditions let a new max floor through: it is not negative, and iceberg orders can be sent
  // to the asset's exchange. Where they cannot, a requested 100 is dropped and the order's own
  // floor is sent.
  record.nMaxFloor = coOrderRec.nNewMaxFloor >= 0 && m_Corretora.Capabilities().CanSendIceberg(AssetID.nBolsa)
                         ? coOrderRec.nNewMaxFloor
                         : order->MaxFloor();
  // Validity is asked for the asset instead of testing the sign, since some assets allow negative
  // prices. A price that fails the test means no change, and the order's own price is used; the
  // stop below follows the same rule.
  record.dPrice = IsValidOrderPrice(m_Corretora.DataLoader(), AssetID, false, coOrderRec.dNewPrice)
                      ? coOrderRec.dNewPrice
                      : order->Price();
  record.dStopPrice = IsValidOrderPrice(m_Corretora.DataLoader(), AssetID, false, coOrderRec.dNewStopPrice)
                          ? coOrderRec.dNewStopPrice
                          : order->StopPrice();
  // As with the quantity, a negative value keeps what the order has, while 0 is passed on as
  // given.
  record.dtValidityDate = coOrderRec.dtNewDate < 0 ? order->ValidityDate() : coOrderRec.dtNewDate;
  // Must stay ahead of the block below, which clears dStopPrice for market and limit orders. For a
  // limit order with a valid stop of 10.5, dStopLossPrice keeps 10.5 while dStopPrice becomes the
  // no-price value; copied later, it would lose the price too.
  record.dStopLossPrice = record.dStopPrice;
  // A market or limit order has no stop, whatever the change carries; its stop-loss price stays as chosen.
  if (IsOneOf(record.TipoOrdem, TOrderType::botMarket, TOrderType::botLimit) &&
      IsValidOrderPrice(m_Corretora.DataLoader(), AssetID, false, record.dStopPrice)) {
    AppendLogRoteamento("TCorretora.SendOrderChange : Clearing dStopPprice={} ClOrdID={}",
                        FloatToStr(record.dStopPrice), record.strClOrdID);
    // The value that means no price is looked up for the asset instead of being written as a
    // constant. The stop type taken from the order is reset along with it, so that type and price
    // agree.
    record.dStopPrice = GetNoPriceValue(m_Corretora.DataLoader(), AssetID);
    record.TipoStop = c_NoStopType;
  }
  // Comes after the choices above and before the log line, so it works on the chosen prices and
  // the log shows what is posted.
  m_Corretora.OrderSupport().CheckAndChangeOrderPrices(record);
  AppendLogRoteamento(
      "TCorretora.SendOrderChange : Corretora={} BrokerID={} AgentID={} Conta={} WalletID={} ClOrdID={} MessageID={} "
      "VelmarID={} Origem={} Ticker={} Preco={} Qtd={} MaxFloor={} Validade={} DataValidade={} Tipo={} Lado={} "
      "TipoStop={} StopPrice={} LossPrice={} StopGainPrice={} GainPrice={} Estrategia={} StatusAtual={}",
      m_Corretora.Nome(), m_Corretora.CorretoraID(), m_Corretora.AgentID(), record.strAccountID, record.nWalletID,
      record.strClOrdID, record.nMessageID, record.nVelmarID, OrderOriginToString(record.ostOrigin), AssetID.ToString(),
      FloatToStr(record.dPrice), record.nQtd, record.nMaxFloor, ValidityToString(record.Validade),
      TLogDateTime(record.dtValidityDate), ToString(record.TipoOrdem), ToString(record.Side),
      StopTypeToString(record.TipoStop), FloatToStr(record.dStopPrice), FloatToStr(record.dLossPrice),
      FloatToStr(record.dStopGainPrice), FloatToStr(record.dGainPrice), TradeStrategyToString(record.TradeStrategy),
      ToString(order->Status()));
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendOrderChange(std::move(record));
  return nMessageID;
}

// A cancel.

std::int64_t TBrokerOrderRequests::SendCancel(const std::string& strAccountID, const std::string& strClOrdID,
                                              const std::string& strPassword, TOrderOrigin ostOrderSource,
                                              const std::string& strOperatorID, std::int64_t nWalletID,
                                              std::string& strMessage) {
  CancelOrderRec request;
  // The sub-account is passed as empty. The wallet id is set after this call so that the caller's
  // value stands, whatever the description was filled with.
  m_Corretora.Services().MakeAccountDescription(m_Corretora.CorretoraID(), strAccountID, {}, request.AccDesc);
  request.AccDesc.nWalletID = nWalletID;
  request.strClOrdID = strClOrdID;
  request.strPassword = strPassword;
  request.ostOrderSource = ostOrderSource;
  request.strOperatorID = strOperatorID;
  return SendCancel(request, strMessage);
}

std::int64_t TBrokerOrderRequests::SendCancel(const CancelOrderRec& coOrderRec, std::string& strMessage) {
  strMessage.clear();
  TRoteamentoAccount* account = m_Corretora.Accounts().ConnectedAccount(coOrderRec.AccDesc.strAccountID, strMessage);
  if (!account) return -1;
  // Taken, and remembered, before the account is asked.
  const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(coOrderRec.AccDesc.strAccountID, 0);
  // The account must agree before anything is posted. A refusal returns -1, and the number already
  // drawn stays used.
  if (!account->AddOrderCancel(coOrderRec.strClOrdID, strMessage, nMessageID, coOrderRec.ostOrderSource)) return -1;
  KrovanOrderCancelRec record;
  record.nMessageID = nMessageID;
  record.nBrokerID = m_Corretora.CorretoraID();
  record.strAccountID = coOrderRec.AccDesc.strAccountID;
  record.strClOrdID = coOrderRec.strClOrdID;
  record.strSenha = coOrderRec.strPassword;
  record.ostOrigin = coOrderRec.ostOrderSource;
  record.strOperatorID = coOrderRec.strOperatorID;
  // Strategy and wallet go out as 0 whatever the request holds; the log line below writes the
  // request's own wallet id.
  record.nStrategyID = 0;
  record.nWalletID = 0;
  AppendLogRoteamento(
      "TCorretora.SendCancel : Corretora={} BrokerID={} Conta={} ClOrdID={} WalletID={} MessageID={} "
      "Origem={}",
      m_Corretora.Nome(), m_Corretora.CorretoraID(), record.strAccountID, record.strClOrdID,
      coOrderRec.AccDesc.nWalletID, nMessageID, OrderOriginToString(record.ostOrigin));
  // The log line comes before this because the record is moved away here. nMessageID is kept in
  // its own local and can still be returned.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendOrderCancel(std::move(record));
  return nMessageID;
}

// An OCO strategy for an open position.

bool TBrokerOrderRequests::AddOCOToPosition(StrategyPositionRec& OCOPosition, std::string& strMessage) {
  strMessage.clear();
  // Asked first, so a refusal leaves the caller's record unchanged and posts nothing.
  if (!m_Corretora.OrderSupport().GetAssetHasOCOSupport(OCOPosition.AssetID)) {
    strMessage = CorretoraTexts().strErrorServerOffline;
    return false;
  }
  // A reference into the caller's record: the id, the intraday flag and the stop rules set below
  // are still there after the call, and the feed is given that same record.
  StrategyDefinitionRec& strategy = OCOPosition.Strategy;
  CheckDateTimeStrategyError(strategy);
  strategy.nStrategyID = -1;
  const TRotConfigManager* settings = m_Corretora.Settings();
  strategy.bIntraday = settings && settings->Results().PositionType() == TPositionType::ptIntraday;
  // Missing stop templates would become the library's last routing error, which it does not keep.
  if (const TSpecialOrderManager* special = m_Corretora.Services().SpecialOrders()) {
    std::string missingStops;
    special->PopulateStopRules(strategy, missingStops);
  }
  AppendLogRoteamento(
      "TCorretora.AddOCOToPosition : Asset={} BrokerID={} Conta={} SubConta={} WalletID={} "
      "TradeStrategy={} Strategy={}",
      OCOPosition.AssetID.ToString(), m_Corretora.CorretoraID(), OCOPosition.strAccountID, OCOPosition.strSubAccountID,
      OCOPosition.nWalletID, TradeStrategyToString(OCOPosition.stStrategy), strategy.ToString());
  // The strategy starts from a position, not from an order whose validity could be used, so one is
  // asked for by exchange and broker and handed to the feed beside the record.
  const auto validity = static_cast<TOrderValidity>(
      m_Corretora.Services().SupportedValidity(OCOPosition.AssetID.nBolsa, m_Corretora.CorretoraID(), 200));
  // Passed without a move, because the record stays with the caller. The true returned below says
  // that the OCO check was passed; it is no answer from the server.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendPositionStrategy(OCOPosition, validity);
  return true;
}

}  // namespace velmar
