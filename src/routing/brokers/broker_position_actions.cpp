// The broker's position actions: zero, reverse, cancel the orders of an asset or of an account, and cancel then zero.
// By order, the account records an ordinary order or a cancel per order and each goes out as its own request; by
// action, one request asks the server to do it all, and a sent action is remembered so that the same one is not sent
// twice while its answer is awaited. All of it runs on the connector thread or inside an export under the order-entry
// lock, and answers at once.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/globals.h"
#include "core/translator.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/krovan_order_requests.h"
#include "model/routing/order_requests.h"
#include "model/routing/order_status_sets.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_position_actions.h"
#include "routing/brokers/corretora.h"
#include "routing/brokers/special_order_manager.h"
#include "routing/common/corretora_texts.h"
#include "routing/common/routing_texts.h"
#include "routing/common/routing_utils.h"
#include "routing/orders/order_price_rules.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;
using enum TOrderClosingType;

// An action waits this long for its answer before the same one may go again.
constexpr std::int64_t c_nActionRepeatNs = 10'000'000'000;

const std::string& BasicAssetText(std::string_view key) { return Translate("RoteamentoBasicAssetU", key); }

// Without an exchange manager no asset counts as replay. An action then goes out with bReplay
// false, and CancelOrdersByOrder walks the ordinary order list instead of the replay one.
bool IsReplayAsset(const TAssetIdentifier& AssetID) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return exchanges && exchanges->IsReplay(AssetID);
}

// The request's own type wins, and the settings fill in only for ptUndefined. With neither, the
// answer stays ptUndefined, which the two closing type functions below treat like a non-intraday
// position because they test for ptIntraday alone.
TPositionType ResolvedPositionType(const TRotConfigManager* settings, TPositionType ptPositionType) {
  if (ptPositionType != TPositionType::ptUndefined) return ptPositionType;
  return settings ? settings->Results().PositionType() : TPositionType::ptUndefined;
}

// How a zero of nParcQtd closes a position of that (resolved) type.
TOrderClosingType ZeroClosingType(std::int64_t nParcQtd, TPositionType ptPositionType) {
  // nParcQtd carries two meanings: a positive number is a partial quantity, and -1 stands for the
  // whole position. For example, 5 on an intraday position gives octPartialClosing and on another
  // type octSwingPartialClosing, while -1 gives octIntradayClosing or octFullClosing. Zero and
  // other negative values fall through to octNotClosing.
  const bool bIntraday = ptPositionType == TPositionType::ptIntraday;
  if (nParcQtd > 0) return bIntraday ? octPartialClosing : octSwingPartialClosing;
  if (nParcQtd == -1) return bIntraday ? octIntradayClosing : octFullClosing;
  return octNotClosing;
}

TOrderClosingType ReverseClosingType(TPositionType ptPositionType) {
  return ptPositionType == TPositionType::ptIntraday ? octIntradayInverting : octSwingInverting;
}

std::string PriceText(double dPrice) { return FloatToStrF(dPrice, TFloatFormat::ffNumber, 18, 4); }

std::string ActionKeysText(const TBasicAccDesc& AccDesc, const TAssetIdentifier& AssetID) {
  return fmt::format("strAccountID={} strSubAccID={} nWalletID={} nHedge={} AssetID={}", AccDesc.strAccountID,
                     AccDesc.strSubAccID, AccDesc.nWalletID, AccDesc.nHedge, AssetID.ToString());
}

bool SameActionTarget(const TBrokerPositionActions::TActionControlRec& sent, const KrovanActionRec& action) {
  // These four account keys and the asset decide whether a new action has to wait. The type of
  // action is not among them, so a cancel that still awaits its answer also holds back a zero for
  // the same target. The broker id needs no comparison, since NewAction fills it from the one
  // broker that owns this list.
  return sent.AccDesc.strAccountID == action.AccDesc.strAccountID &&
         sent.AccDesc.strSubAccID == action.AccDesc.strSubAccID && sent.AccDesc.nWalletID == action.AccDesc.nWalletID &&
         sent.AccDesc.nHedge == action.AccDesc.nHedge && sent.AssetID == action.AssetID;
}

// An order that a cancel walk may cancel now, and one that must first reach such a status.
bool IsCancellableStatus(TOrderStatus Status) { return c_CancellableStatuses.Contains(Status); }

// The position of the description's wallet, of its account, or of its sub-account when the account holds it.
TRoteamentoBasicAsset* DescribedPositionAsset(const IBrokerServices& Services, TRoteamentoAccount& Account,
                                              const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) {
  // A wallet takes precedence over the sub-account: with a nonzero wallet id the account's own
  // positions are not read at all. A sub-account that the account does not know leaves the
  // account's main position in place, so the lookup falls back to it instead of failing. Null
  // means that no position was found, and callers count that as a quantity of zero.
  if (AccDesc.nWalletID != 0) return Services.PositionAssetOfDescription(AccDesc, AssetID, 0);
  TRoteamentoAccountPosition* position = Account.Position();
  if (!AccDesc.strSubAccountID.empty()) {
    if (const TRoteamentoSubAccount* sub = Account.SubAccounts().GetSubAccountByID(AccDesc.strSubAccountID)) {
      position = sub->Position();
    }
  }
  return position ? position->GetPositionAsset(AssetID, 0) : nullptr;
}

// A bracket whose legs cannot be carried is refused before anything is recorded, as it is for a new order.
bool RefusesLegs(const StrategyDefinitionRec* Definition, std::string& strMessage) {
  // No definition means no bracket to judge, so it passes. Callers ask this before they draw
  // identifiers or record an order, so a refused bracket leaves neither a used id nor a recorded
  // order behind.
  if (!Definition || AreSendableLegs(*Definition)) return false;
  strMessage = InvalidPriceText();
  return true;
}

// The request of an order that a zero or a reverse has just recorded, as the order holds it; the caller sets how it
// closes and may change its price.
KrovanNewOrderRec PositionOrderRecord(const TRoteamentoOrder& Order, const TCorretora& Broker,
                                      const TAccountDescription& AccDesc, const std::string& strPassword,
                                      const TAssetIdentifier& AssetID, TOrderOrigin ostOrderSource,
                                      std::int32_t nHedgeID, const std::string& strRoute) {
  // Most values are read back from the recorded order and not from the request, so what is sent
  // agrees with what the account holds, including the message and local ids it was recorded with.
  // octZero is left unset here, and the caller must fill it before sending.
  KrovanNewOrderRec record;
  record.nMessageID = Order.GetLastMessageID();
  record.nVelmarID = Order.VelmarID();
  record.nBrokerID = Broker.CorretoraID();
  record.strAccountID = AccDesc.strAccountID;
  record.strSubAccountID = AccDesc.strSubAccountID;
  record.AssetID = AssetID;
  record.dPrice = Order.Price();
  record.nQtd = Order.Qtd();
  record.nMaxFloor = 0;
  record.Validade = Order.m_Entry.m_Validade;
  record.dtValidityDate = Order.ValidityDate();
  record.TipoOrdem = Order.m_Entry.m_TipoOrdem;
  record.Side = Order.m_Entry.m_Side;
  record.strSenha = strPassword;
  record.TipoStop = Order.m_Entry.m_TipoStop;
  // The order's one stop price fills both dStopPrice and dStopLossPrice. A caller that replaces
  // one has to replace the other too, as ZeroPositionByOrder does when it turns the record into a
  // limit order.
  record.dStopPrice = Order.StopPrice();
  record.dStopLossPrice = Order.StopPrice();
  record.dLossPrice = Order.LossPrice();
  record.dStopGainPrice = Order.StopGainPrice();
  record.dGainPrice = Order.GainPrice();
  record.TradeStrategy = Order.m_Entry.m_TradeStrategy;
  record.ostOrigin = ostOrderSource;
  record.bBrokerIsTest = Broker.IsTest();
  record.nWalletID = Order.WalletID();
  record.dtSchedule = 0;
  record.nHedgeID = nHedgeID;
  record.nCallID = -1;
  record.strRoute = strRoute;
  return record;
}

// The part of a zero's or a reverse's log line that describes its request, from the broker to the gain price.
std::string PositionOrderLogText(std::string_view strBroker, const KrovanNewOrderRec& record) {
  return fmt::format(
      "Corretora={} BrokerID={} Conta={} WalletID={} ClOrdID= MessageID={} VelmarID={} Origem={} Ticker={} Preco={} "
      "Qtd={} Hedge={} Validade={} DataValidade={} Tipo={} Lado={} TipoStop={} StopPrice={} LossPrice={} "
      "StopGainPrice={} GainPrice={}",
      strBroker, record.nBrokerID, record.strAccountID, record.nWalletID, record.nMessageID, record.nVelmarID,
      OrderOriginToString(record.ostOrigin), record.AssetID.ToString(), PriceText(record.dPrice), record.nQtd,
      record.nHedgeID, ValidityToString(record.Validade), DateTimeToStr(record.dtValidityDate),
      ToString(record.TipoOrdem), ToString(record.Side), StopTypeToString(record.TipoStop),
      FloatToStr(record.dStopPrice), FloatToStr(record.dLossPrice), FloatToStr(record.dStopGainPrice),
      FloatToStr(record.dGainPrice));
}

}  // namespace

// The checks that every zero, reverse and cancel-then-zero passes first; null when it is refused.
TRoteamentoAccount* TBrokerPositionActions::PositionActionAccount(const TAccountDescription& AccDesc,
                                                                  std::string& strMessage) {
  // Cleared first so that text from an earlier call cannot pass for the reason of this refusal. A
  // caller that sets its own refusal text must therefore do so after this method, or return
  // without calling it.
  strMessage.clear();
  // The connection check is told whether a wallet is involved, and it runs before the account
  // lookup, so its text is what the user sees when both would fail.
  if (!m_Corretora.ServiceState().CheckConnected(strMessage, AccDesc.nWalletID != 0) || AccDesc.strAccountID.empty())
    return nullptr;
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(AccDesc.strAccountID);
  if (!account) strMessage = CorretoraTexts().strErrorCantFindAccount;
  return account;
}

// Builds the part that the four actions share. The hedge id, closing type, quantity, strategy and
// bracket are left for the caller to fill in before SendActionRequest.
KrovanActionRec TBrokerPositionActions::NewAction(const TAccountDescription& AccDesc, const std::string& strPassword,
                                                  const TAssetIdentifier& AssetID, TOrderOrigin ostOrderSource,
                                                  TActionRequestType Action) {
  KrovanActionRec action;
  // The message id is remembered for the account and, when it is nonzero, for the wallet. Both ids
  // are drawn before CanSendAction gives its verdict, so an action that is refused there still
  // uses them up and leaves a gap in the local ids.
  action.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(AccDesc.strAccountID, AccDesc.nWalletID);
  action.nVelmarID = m_Corretora.OrderSupport().GetNewVelmarID();
  action.AccDesc.nBrokerID = m_Corretora.CorretoraID();
  action.AccDesc.strAccountID = AccDesc.strAccountID;
  action.AccDesc.strSubAccID = AccDesc.strSubAccountID;
  action.AccDesc.nWalletID = AccDesc.nWalletID;
  action.AssetID = AssetID;
  action.bReplay = IsReplayAsset(AssetID);
  action.strSenha = strPassword;
  action.ostOrderSource = ostOrderSource;
  action.aemMode = TActionExecutionMode::aemAutoDecision;
  action.artAction = Action;
  return action;
}

// Common end of the four actions: log, check, remember, send. Action is taken by value because it
// is moved into the feed at the end. ptPositionType selects which open quantity the position test
// reads, so it should be the type from which the caller derived the closing type.
bool TBrokerPositionActions::SendActionRequest(KrovanActionRec Action, std::string& strMessage,
                                               TPositionType ptPositionType) {
  // Indexed by the numeric value of the action type, so the entries must keep the order of that
  // enumeration. A value past the end is logged as SendAction instead of reading outside the
  // table.
  static constexpr std::string_view c_arOperation[] = {"CancelOrdersByAction", "CancelThenZeroPositionByAction",
                                                       "ZeroPositionByAction", "ReversePositionByAction",
                                                       "ReversePositionByAction"};
  // The line is written before the checks, so it also appears for an action that is then refused;
  // the lines of CanSendAction and AddActionMessage tell the two apart. The guard spares the
  // formatting when the log is off.
  if (AppendLogRoteamento.Enabled()) {
    const auto index = static_cast<std::size_t>(Action.artAction);
    std::string line = fmt::format(
        "TCorretora.{} : Corretora={} BrokerID={} Conta={} WalletID={} MessageID={} VelmarID={} AssetID={} Origem={}",
        index < std::size(c_arOperation) ? c_arOperation[index] : "SendAction", m_Corretora.Nome(),
        m_Corretora.CorretoraID(), Action.AccDesc.strAccountID, Action.AccDesc.nWalletID, Action.nMessageID,
        Action.nVelmarID, Action.AssetID.ToString(), OrderOriginToString(Action.ostOrderSource));
    if (Action.artAction != TActionRequestType::artCancelOrders) {
      line += fmt::format(" ClosingType={} nQtd={} Strategy={}", OrderClosingTypeToString(Action.octClosingType),
                          Action.nQtd, TradeStrategyToString(Action.bstDayTrade));
    }
    if (Action.artAction == TActionRequestType::artCancelThenZero) {
      line += fmt::format(" HasOCO={}", BoolToLogText(Action.pStrategy.has_value()));
    }
    AppendLogRoteamento("{}", line);
  }
  if (!CanSendAction(Action, strMessage, ptPositionType)) return false;
  // The action has to be remembered before the next line moves it away, since its account keys and
  // asset are copied from it here. It is also remembered only after the check, or it would find
  // itself in the list and be blocked by its own entry.
  AddActionMessage(Action);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendAction(std::move(Action));
  return true;
}

// Two stages: first the list of sent actions, where a recent one for the same target blocks this
// one, then a test that there is something to act on. It changes the list as it goes, because
// expired entries for this target are removed during the check. A refusal leaves its text in
// strMessage.
bool TBrokerPositionActions::CanSendAction(const KrovanActionRec& pAction, std::string& strMessage,
                                           TPositionType a_ptPositionType) {
  using enum TActionRequestType;
  bool bBlocked = false;
  const std::int64_t now = GetNanoTickCount();
  // Walks by index from the back because RemoveActionMessage erases from this same vector. Erasing
  // shifts only the entries behind, which were already visited: with three entries, removing index
  // 1 moves the last one to index 1, and the walk goes on at 0. A range loop would be left with
  // invalid iterators.
  for (std::size_t i = m_lstSentActions.size(); i-- > 0;) {
    const TActionControlRec& sent = m_lstSentActions[i];
    if (!SameActionTarget(sent, pAction)) continue;
    // Formatted now because the reference into the list is no longer valid once the entry is
    // erased. Nothing may read sent after the RemoveActionMessage call below.
    const std::string keys = ActionKeysText(sent.AccDesc, sent.AssetID);
    // The limit is inclusive: an action sent at second 0 still blocks at 9.9 and is released at
    // 10. The release happens here, when another action for the same target is tried, and not by a
    // running timer.
    if (now - sent.nTimeStamp >= c_nActionRepeatNs) {
      AppendLogRoteamento("TCorretora.CanSendAction : RELEASE TIMER : {} Result=True", keys);
      RemoveActionMessage(sent.nMessageID);
    } else {
      strMessage = CorretoraTexts().strErrorWaitingAction;
      AppendLogRoteamento("TCorretora.CanSendAction : BLOCKED BY TIME : {} Result=False", keys);
      bBlocked = true;
    }
  }
  // The verdict waits for the end of the loop, so expired entries for the target are cleared even
  // when another one blocks. Returning here keeps the waiting text from being replaced by that of
  // a later test.
  if (bBlocked) return false;
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(pAction.AccDesc.strAccountID);
  if (!account) {
    strMessage = CorretoraTexts().strErrorCantFindAccount;
    return false;
  }
  const TActionRequestType action = pAction.artAction;
  const auto ordersTest = [&] {
    // bosUnknown stands for no particular side, as it does in the cancel walk, and the wallet id
    // narrows the question to the wallet that the action names.
    if (account->HasOpensOrders(pAction.AssetID, false, static_cast<std::uint8_t>(TOrderSide::bosUnknown),
                                pAction.AccDesc.nWalletID)) {
      return true;
    }
    strMessage = IsCriptoBroker(pAction.AccDesc.nBrokerID) ? CorretoraTexts().strOrrinNoOpenOrder
                                                           : CorretoraTexts().strErrorNoOpenOrder;
    return false;
  };
  const auto positionTest = [&] {
    TBaseDataLoader* loader = m_Corretora.DataLoader();
    TAsset* asset =
        loader ? loader->GetAsset(pAction.AssetID, {.bCreateAsset = true, .strFromClass = "TCorretora.CanSendAction"})
               : nullptr;
    TAccountDescription desc;
    // The action carries the short account description, so the full one is rebuilt from its
    // broker, account and sub-account. The wallet id is not among those arguments and is set
    // afterwards; without it the lookup would read the account's position instead of the wallet's.
    m_Corretora.Services().MakeAccountDescription(pAction.AccDesc.nBrokerID, pAction.AccDesc.strAccountID,
                                                  pAction.AccDesc.strSubAccID, desc);
    desc.nWalletID = pAction.AccDesc.nWalletID;
    const TRoteamentoBasicAsset* position =
        DescribedPositionAsset(m_Corretora.Services(), *account, desc, pAction.AssetID);
    // The quantity is signed, which is why its absolute value is taken further down. A position
    // that was not found gives 0 and is refused just like a flat one.
    const std::int64_t nQtd = position ? position->GetQtdOpenPosition(a_ptPositionType) : 0;
    const bool bCripto = asset && asset->IsCripto();
    if (nQtd == 0) {
      strMessage = bCripto ? BasicAssetText("OrrinNoPosition") : RotText("ErrorNoPosition");
      return false;
    }
    // For these crypto assets a position can be too small to be traded: below the asset's minimum
    // order quantity, or with a total value at the last close that the services refuse. Other
    // assets pass with a nonzero quantity. The size is tested first, so the value is not computed
    // for a quantity that already fails.
    if (bCripto && (asset->IsCriptoSpot() || !asset->IsBinance())) {
      const std::int64_t nSize = std::abs(nQtd);
      // Receives the detailed text of the value check and is dropped; the user gets the same
      // ErrorEnoughPosition text for both causes.
      std::string valueMessage;
      if (nSize < asset->MinRotOrderQtd() || !m_Corretora.Services().ValidateTotalValueOrder(
                                                 valueMessage, pAction.AssetID, -1, asset->Quote().GetClose(), nSize)) {
        strMessage = BasicAssetText("ErrorEnoughPosition");
        return false;
      }
    }
    return true;
  };
  switch (action) {
    case artCancelOrders: return ordersTest();
    case artZeroPosition:
    case artInvertPosition: return positionTest();
    case artCancelThenZero:
    case artCancelThenInvert: {
      // Either is enough, and both run: a failing one leaves its text.
      const bool bOrders = ordersTest();
      // Kept as a separate call and not folded into the expression below, where a true bOrders
      // would skip it. Since it runs second, its text replaces that of the orders when both
      // refuse. When just one refuses, the answer is true although strMessage still holds that
      // one's text.
      const bool bPosition = positionTest();
      return bOrders || bPosition;
    }
  }
  // Reached just for a value outside the listed action types, which passes with no test beyond the
  // waiting list and the account.
  return true;
}

void TBrokerPositionActions::AddActionMessage(const KrovanActionRec& pAction) {
  // The time stamp is taken at this point and starts the ten seconds during which CanSendAction
  // holds back the same target. The message id is the key by which the entry is removed.
  m_lstSentActions.push_back({pAction.nMessageID, pAction.AccDesc, pAction.AssetID, GetNanoTickCount()});
  AppendLogRoteamento("TCorretora.AddActionMessage : nMessageID={} {}", pAction.nMessageID,
                      ActionKeysText(pAction.AccDesc, pAction.AssetID));
}

// Takes the id by value, which lets CanSendAction pass the id of the very entry that is erased
// here.
void TBrokerPositionActions::RemoveActionMessage(std::int64_t nMessageID) {
  const auto found = std::ranges::find(m_lstSentActions, nMessageID, &TActionControlRec::nMessageID);
  // Not finding the id is harmless to the list and is merely logged. It can happen when
  // CanSendAction has already released the entry by time.
  if (found == m_lstSentActions.end()) {
    AppendLogRoteamento("TCorretora.RemoveActionMessage : NOT FOUND TO DELETE");
    return;
  }
  AppendLogRoteamento("TCorretora.RemoveActionMessage : nMessageID={} {}", nMessageID,
                      ActionKeysText(found->AccDesc, found->AssetID));
  // The erase comes last because the log line above reads the entry through the same iterator.
  m_lstSentActions.erase(found);
}

// By action.

// The server chooses the price, validity and route of the orders that an action makes.
bool TBrokerPositionActions::ZeroPositionByAction(const ZeroOrderRec& Request, std::string& strMessage) {
  if (!PositionActionAccount(Request.AccDesc, strMessage)) return false;
  // Resolved once and used twice: for the closing type inside the action and for the quantity that
  // the position test reads. Resolving it separately could let the two disagree.
  const TPositionType type = ResolvedPositionType(m_Corretora.Settings(), Request.ptPositionType);
  return SendActionRequest(ZeroAction(Request, TActionRequestType::artZeroPosition, type), strMessage, type);
}

KrovanActionRec TBrokerPositionActions::ZeroAction(const ZeroOrderRec& Request, TActionRequestType Action,
                                                   TPositionType ptPositionType) {
  KrovanActionRec action =
      NewAction(Request.AccDesc, Request.strPassword, Request.AssetID, Request.ostOrderSource, Action);
  action.AccDesc.nHedge = Request.nHedgeID;
  // The request's quantity goes out unchanged next to the closing type derived from it, so a full
  // zero is sent with nQtd -1 and not with the size of the position.
  action.octClosingType = ZeroClosingType(Request.nParcQtd, ptPositionType);
  action.nQtd = Request.nParcQtd;
  action.bstDayTrade = Request.Strategy;
  return action;
}

// The server carries a reverse by action with the bracket given, not a saved one, and chooses the route.
bool TBrokerPositionActions::ReversePositionByAction(const ReverseOrderRec& Request, std::string& strMessage) {
  TRoteamentoAccount* account = PositionActionAccount(Request.AccDesc, strMessage);
  // Points into the request, which outlives the call, and is null when no bracket was given. The
  // definition is copied into the action further down, so the action does not depend on the
  // request once it is handed over.
  const StrategyDefinitionRec* ClientDefinition = Request.ClientDefinition ? &*Request.ClientDefinition : nullptr;
  if (!account || RefusesLegs(ClientDefinition, strMessage)) return false;
  const TPositionType type = ResolvedPositionType(m_Corretora.Settings(), Request.ptPositionType);
  KrovanActionRec action = NewAction(Request.AccDesc, Request.strSenha, Request.AssetID, Request.ostOrderSource,
                                     TActionRequestType::artInvertPosition);
  action.octClosingType = ReverseClosingType(type);
  // A full reverse needs twice the open quantity: one part closes the position and the other opens
  // the opposite one. A position of -3 gives 2 * 3 = 6, which takes it to +3. Without a position
  // the quantity is 0. A given partial quantity is sent as it is, not doubled.
  if (Request.nParcQtd == -1) {
    const TRoteamentoBasicAsset* position =
        DescribedPositionAsset(m_Corretora.Services(), *account, Request.AccDesc, Request.AssetID);
    action.nQtd = 2 * (position ? std::abs(position->GetQtdOpenPosition(type)) : 0);
  } else {
    action.nQtd = Request.nParcQtd;
  }
  action.bstDayTrade = Request.Strategy;
  if (ClientDefinition) action.pStrategy = *ClientDefinition;
  return SendActionRequest(std::move(action), strMessage, type);
}

bool TBrokerPositionActions::CancelThenZeroPositionByAction(const ZeroOrderRec& Request, std::string& strMessage) {
  const StrategyDefinitionRec* ClientDefinition = Request.ClientDefinition ? &*Request.ClientDefinition : nullptr;
  // The account check runs first because it clears strMessage; in the other order it would wipe
  // the text of a refused bracket.
  if (!PositionActionAccount(Request.AccDesc, strMessage) || RefusesLegs(ClientDefinition, strMessage)) return false;
  const TPositionType type = ResolvedPositionType(m_Corretora.Settings(), Request.ptPositionType);
  KrovanActionRec action = ZeroAction(Request, TActionRequestType::artCancelThenZero, type);
  if (ClientDefinition) action.pStrategy = *ClientDefinition;
  return SendActionRequest(std::move(action), strMessage, type);
}

bool TBrokerPositionActions::CancelOrdersByAction(const CancelOrdersRec& corParam, std::string& strMessage) {
  if (!m_Corretora.Accounts().ConnectedAccount(corParam.AccDesc.strAccountID, strMessage)) return false;
  KrovanActionRec action = NewAction(corParam.AccDesc, corParam.strPassword, corParam.AssetID, corParam.ostOrderSource,
                                     TActionRequestType::artCancelOrders);
  action.AccDesc.nHedge = corParam.nHedgeID;
  // A plain cancel closes nothing, so the closing type is neutral and the quantity is -1.
  // ptUndefined in the final call is enough because the position test, the one reader of that
  // type, does not run for artCancelOrders.
  action.octClosingType = octNotClosing;
  action.nQtd = -1;
  action.bstDayTrade = TBrokerStrategyType::stNormal;
  action.strOperatorID = corParam.strOperatorID;
  return SendActionRequest(std::move(action), strMessage, TPositionType::ptUndefined);
}

// By order.

TRoteamentoOrder* TBrokerPositionActions::ZeroPositionByOrder(const ZeroOrderRec& Request, std::string& strMessage) {
  // A zero at a limit goes out at its price, which nothing else checks.
  if (!IsSendablePrice(Request.dPrice)) {
    strMessage = InvalidPriceText();
    return nullptr;
  }
  TRoteamentoAccount* account = PositionActionAccount(Request.AccDesc, strMessage);
  if (!account) return nullptr;
  // With a wallet id of 0, GetNewMessageID remembers the message for the account alone. The ids
  // are drawn after the account check, so a refusal up to here uses none.
  const TNewOrderIDs ids{.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(Request.AccDesc.strAccountID, 0),
                         .nVelmarID = m_Corretora.OrderSupport().GetNewVelmarID()};
  // The account decides whether the zero is possible and records the order before anything is
  // sent; null means refused, with the reason left to strMessage.
  TRoteamentoOrder* order = account->AddZeroPositionMessage(Request, ids, strMessage);
  if (!order) return nullptr;

  TOrderClosingType closing =
      ZeroClosingType(Request.nParcQtd, ResolvedPositionType(m_Corretora.Settings(), Request.ptPositionType));
  // The order keeps the closing type derived from the request even when a price turns the outgoing
  // record into a limit order that is marked octNotClosing just below.
  order->m_Details.m_octClosing = closing;
  KrovanNewOrderRec record =
      PositionOrderRecord(*order, m_Corretora, Request.AccDesc, Request.strPassword, Request.AssetID,
                          Request.ostOrderSource, Request.nHedgeID, Request.strRoute);
  // With a price the request goes out as a limit order; the account's order keeps what it was given until its first
  // report.
  if (Request.dPrice != -1) {
    // A dPrice of -1 means that no price was given, and the record keeps the type and prices of
    // the recorded order. With 10.5, for example, it becomes a limit order at 10.5, both stop
    // prices go to -1 so that no stop travels with it, and octZero is octNotClosing.
    record.dPrice = Request.dPrice;
    record.TipoOrdem = TOrderType::botLimit;
    record.dStopPrice = record.dStopLossPrice = -1;
    closing = octNotClosing;
  }
  record.octZero = closing;
  // Must follow the price override, so that the request's own price is put on the tick grid too,
  // and precede the log, so that the line shows what is sent. Only the record is adjusted; the
  // account's order keeps its prices.
  m_Corretora.OrderSupport().CheckAndChangeOrderPrices(record);
  if (AppendLogRoteamento.Enabled()) {
    AppendLogRoteamento("TCorretora.ZeroPositionByOrder : {} Estrategia={} octZero={} strRoute={}",
                        PositionOrderLogText(m_Corretora.Nome(), record), TradeStrategyToString(record.TradeStrategy),
                        OrderClosingTypeToString(record.octZero), record.strRoute);
  }
  if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendOrder(std::move(record));
  return order;
}

TRoteamentoOrder* TBrokerPositionActions::ReversePositionByOrder(const ReverseOrderRec& Request,
                                                                 std::string& strMessage) {
  const TAccountDescription& AccDesc = Request.AccDesc;
  const TAssetIdentifier& AssetID = Request.AssetID;
  const std::string& strStrategyName = Request.strEntyExitStrategy;
  TRoteamentoAccount* account = PositionActionAccount(AccDesc, strMessage);
  if (!account) return nullptr;
  // Remembers whether a bracket was asked for at all, by name or by definition. The send below
  // requires this as well as a definition, so a template returned for an empty name does not turn
  // a plain reverse into an OCO order.
  const bool bWantsOCO = !strStrategyName.empty() || Request.ClientDefinition;
  std::optional<StrategyDefinitionRec> definition;
  // A definition sent with the request takes precedence over a saved one of the same request. The
  // saved one is copied, so the changes made to it further down do not reach the stored template.
  // A name that is not found leaves definition empty, and the reverse goes out without a bracket.
  if (Request.ClientDefinition) {
    definition = Request.ClientDefinition;
  } else if (const TSpecialOrderManager* templates = m_Corretora.Services().SpecialOrders()) {
    if (const StrategyDefinitionRec* named = templates->GetStrategyDefinition(strStrategyName)) definition = *named;
  }
  // Covers the saved definition as well as the given one, and comes before the account records the
  // order, so a refusal leaves no order behind.
  if (RefusesLegs(definition ? &*definition : nullptr, strMessage)) return nullptr;
  const TNewOrderIDs ids{.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(AccDesc.strAccountID, 0),
                         .nVelmarID = m_Corretora.OrderSupport().GetNewVelmarID()};
  TRoteamentoOrder* order = account->AddReversePositionMessage(Request, ids, strMessage);
  if (!order) return nullptr;

  // An order that belongs to a wallet is sent as an ordinary one. The wallet id is read from the
  // recorded order, so this can be decided only after the account has made it.
  const TOrderClosingType closing =
      order->WalletID() != 0 ? octNotClosing
                             : ReverseClosingType(ResolvedPositionType(m_Corretora.Settings(), Request.ptPositionType));
  KrovanNewOrderRec record = PositionOrderRecord(*order, m_Corretora, AccDesc, Request.strSenha, AssetID,
                                                 Request.ostOrderSource, 0, Request.strRoute);
  record.octZero = closing;
  m_Corretora.OrderSupport().CheckAndChangeOrderPrices(record);
  if (AppendLogRoteamento.Enabled()) {
    AppendLogRoteamento(
        "TCorretora.ReversePositionByOrder : {} ClearDayTrade={} StrategyName={} octZero={} strRoute={}{}",
        PositionOrderLogText(m_Corretora.Nome(), record),
        BoolToLogText(order->m_Entry.m_TradeStrategy == TBrokerStrategyType::stDayTrade), strStrategyName,
        OrderClosingTypeToString(record.octZero), record.strRoute,
        definition ? " OCODefinition=[" + definition->ToString() + "]" : std::string());
  }

  IRoutingFeed* feed = g_RoutingFeed;
  // OCO support is asked at the moment of sending, because for an asset outside replay it also
  // depends on a service connection being up. When the answer is no, the reverse still goes out,
  // as a single order through the other branch.
  if (definition && bWantsOCO && m_Corretora.OrderSupport().GetAssetHasOCOSupport(AssetID)) {
    // The strategy id is reset to -1 so that the id of the source definition does not travel with
    // this use of it. bIntraday comes from the settings and is false when there are none.
    definition->nStrategyID = -1;
    const TRotConfigManager* settings = m_Corretora.Settings();
    definition->bIntraday = settings && settings->Results().PositionType() == TPositionType::ptIntraday;
    order->m_OCO.SetOCOStrategy(&*definition);
    CheckDateTimeStrategyError(*definition);
    // Copied after the id and bIntraday are set, so the outgoing definition carries them. The stop
    // rules are then filled into the copy alone, and definition stays as it was when the order
    // received it.
    StrategyDefinitionRec copy = *definition;
    std::string missingStops;
    // Without a template manager no stop rules are filled in and missingStops stays empty, so
    // nothing is logged and the definition goes out as copied.
    if (const TSpecialOrderManager* templates = m_Corretora.Services().SpecialOrders()) {
      templates->PopulateStopRules(copy, missingStops);
    }
    if (!missingStops.empty()) {
      // The order goes all the same; the text is what the user would be told.
      AppendLogRoteamento("TCorretora.ReversePositionByOrder : {}",
                          fmt::format(fmt::runtime(CorretoraTexts().strStopDefinitionError), missingStops));
    }
    if (feed) feed->RoteamentoSendOrderStrategy(std::move(record), std::move(copy));
  } else if (feed) {
    feed->RoteamentoSendOrder(std::move(record));
  }
  return order;
}

// What a cancel walk selects, and how it reports.
struct TBrokerPositionActions::TCancelWalk {
  std::string_view strOperation;
  // This and the next two fields are references, as is Services, so a walk must not outlive the
  // request or the arguments it was built from. Both callers build it on the stack and use it
  // within the same call.
  const TAccountDescription& AccDesc;
  const std::string& strPassword;
  const std::string& strSubAccountID;
  // Read by Matches only when bAllOrders is false; CancelAllOrders leaves it empty, and its Side
  // and nHedgeID are then not looked at either.
  TAssetIdentifier AssetID;
  TOrderSide Side;
  std::int32_t nHedgeID;
  TOrderOrigin ostOrderSource;
  bool bReplayList;
  bool bAllOrders;                  // every asset, side and hedge id
  bool bReportRefusal;              // a refused cancel is logged
  const IBrokerServices& Services;  // whose wallets say which orders are followers'
  bool Matches(const TRoteamentoOrder& Order) const;
};

// The walk of CancelOrdersByOrder and CancelAllOrders: newest first, ending after the first closed order.
bool TBrokerPositionActions::CancelOrdersWalk(TRoteamentoAccount& Account, const TCancelWalk& Walk,
                                              std::string& strMessage) {
  bool bVerdict = false;
  bool bSent = false;
  // Created at the first matching order that cannot be cancelled yet, so the usual walk allocates
  // nothing.
  std::unique_ptr<std::vector<TRoteamentoOrder*>> pending;
  const bool bReplay = Walk.bReplayList;
  for (std::int32_t i = Account.OrderQueries().GetOrderCount(bReplay); i-- > 0;) {
    TRoteamentoOrder* order = Account.OrderQueries().GetOrderItems(bReplay, i);
    if (!order) continue;
    if (Walk.Matches(*order)) {
      if (IsCancellableStatus(order->Status())) {
        // Each cancel has its own message id, drawn before the account is asked because the
        // account records the cancel under it. The request that follows must carry the same id. A
        // refused cancel uses its id up.
        const std::int64_t nMessageID = m_Corretora.OrderSupport().GetNewMessageID(Walk.AccDesc.strAccountID, 0);
        std::string refusal;
        // The account must accept and record the cancel before the request is built; a refusal
        // sends nothing for this order, and the walk goes on with the next one. The refusal text
        // stays local and reaches the log only when the walk asks for it.
        bVerdict = Account.AddOrderCancel(order->ClOrdID(), refusal, nMessageID, Walk.ostOrderSource);
        if (bVerdict) {
          KrovanOrderCancelRec record;
          record.nMessageID = nMessageID;
          record.nBrokerID = m_Corretora.CorretoraID();
          record.strAccountID = Walk.AccDesc.strAccountID;
          record.strClOrdID = order->ClOrdID();
          record.strSenha = Walk.strPassword;
          record.ostOrigin = Walk.ostOrderSource;
          AppendLogRoteamento(
              "TCorretora.{} : Corretora={} BrokerID={} Conta={} ClOrdID={} MessageID={} VelmarID={} "
              "Origem={}",
              Walk.strOperation, m_Corretora.Nome(), m_Corretora.CorretoraID(), record.strAccountID, record.strClOrdID,
              nMessageID, order->VelmarID(), OrderOriginToString(record.ostOrigin));
          if (IRoutingFeed* feed = g_RoutingFeed) feed->RoteamentoSendOrderCancel(std::move(record));
          bSent = true;
        } else if (Walk.bReportRefusal) {
          AppendLogRoteamento("TCorretora.{} : ERROR={} ClOrdID={}", Walk.strOperation, refusal, order->ClOrdID());
        }
      } else {
        // The order matches but its status does not allow a cancel now. It is kept aside and
        // handed over after the loop, to be cancelled once it reaches such a status.
        if (!pending) pending = std::make_unique<std::vector<TRoteamentoOrder*>>();
        pending->push_back(order);
      }
    }
    // Tested for orders that do not match too, and after the matching, which itself rejects closed
    // orders. The list is walked from its end, so older orders behind the first closed one are not
    // visited.
    if (order->CloseDate() != 0) break;
  }
  // Called even when nothing is pending, with a null pointer in that case. The vector dies when
  // this method returns, so the receiver may not keep the pointer itself.
  Account.CancelThenZero().AddPendingCancelOrders(pending.get(), Walk.ostOrderSource, Walk.strPassword,
                                                  Walk.strSubAccountID);
  if (!bSent) {
    strMessage = IsCriptoBroker(m_Corretora.CorretoraID()) ? CorretoraTexts().strOrrinNoOpenOrder
                                                           : CorretoraTexts().strErrorNoOpenOrder;
  }
  return bVerdict;
}

bool TBrokerPositionActions::TCancelWalk::Matches(const TRoteamentoOrder& Order) const {
  // An empty sub-account and a wallet id of 0 each mean no restriction. These two tests, the open
  // state and the follower test come before bAllOrders, so a cancel of the whole account still
  // respects them.
  if (!strSubAccountID.empty() && strSubAccountID != Order.SubConta()) return false;
  if (AccDesc.nWalletID != 0 && AccDesc.nWalletID != Order.WalletID()) return false;
  if (Order.CloseDate() != 0 || Order.Status() == TOrderStatus::bstFilled) return false;
  // Every cancel passes over the orders of follower wallets, which only the copy service sends and cancels.
  if (Services.IsFollowerWalletOrder(Order.AccDesc())) return false;
  if (bAllOrders) return true;
  // bosUnknown accepts both sides, but the hedge id has no such wildcard: 0 selects just the
  // orders whose hedge id is 0. The asset is compared by position and not by plain identifier
  // equality.
  return IsSamePositionAsset(Services.DataLoader(), Order.AssetID(), AssetID) &&
         (Side == TOrderSide::bosUnknown || Side == Order.m_Entry.m_Side) && Order.HedgeID() == nHedgeID;
}

bool TBrokerPositionActions::CancelOrdersByOrder(const CancelOrdersRec& corParam, std::string& strMessage) {
  // The lookup also checks the connection and leaves its text in strMessage, so a null account
  // needs no further message here.
  TRoteamentoAccount* account = m_Corretora.Accounts().ConnectedAccount(corParam.AccDesc.strAccountID, strMessage);
  if (!account) return false;
  TCancelWalk walk{.strOperation = "CancelOrdersByOrder",
                   .AccDesc = corParam.AccDesc,
                   .strPassword = corParam.strPassword,
                   .strSubAccountID = corParam.AccDesc.strSubAccountID,
                   .AssetID = corParam.AssetID,
                   .Side = corParam.bosSide,
                   .nHedgeID = corParam.nHedgeID,
                   .ostOrderSource = corParam.ostOrderSource,
                   .bReplayList = IsReplayAsset(corParam.AssetID),
                   .bAllOrders = false,
                   .bReportRefusal = true,
                   .Services = m_Corretora.Services()};
  return CancelOrdersWalk(*account, walk, strMessage);
}

bool TBrokerPositionActions::CancelAllOrders(const TAccountDescription& AccDesc, const std::string& strPassword,
                                             TOrderOrigin ostOrderSource, std::string& strMessage) {
  TRoteamentoAccount* account = m_Corretora.Accounts().ConnectedAccount(AccDesc.strAccountID, strMessage);
  if (!account) return false;
  // Selects by account, sub-account and wallet alone. With bReplayList false the walk reads the
  // ordinary order list, so replay orders kept in the other list are not touched. Refused cancels
  // are not logged one by one.
  TCancelWalk walk{.strOperation = "CancelAllOrders",
                   .AccDesc = AccDesc,
                   .strPassword = strPassword,
                   .strSubAccountID = AccDesc.strSubAccountID,
                   .AssetID = {},
                   .Side = TOrderSide::bosUnknown,
                   .nHedgeID = 0,
                   .ostOrderSource = ostOrderSource,
                   .bReplayList = false,
                   .bAllOrders = true,
                   .bReportRefusal = false,
                   .Services = m_Corretora.Services()};
  return CancelOrdersWalk(*account, walk, strMessage);
}

}  // namespace velmar
