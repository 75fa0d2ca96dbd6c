// The broker's copies of the OCO strategies that the routing server keeps working: built when a strategy is created
// for an order or an open position, followed as its legs are sent and changed, and dropped when it ends. The account
// holds the copies; everything here runs on the connector thread.
#include <fmt/format.h>

#include <cmath>

#include "core/globals.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "model/routing/strategy_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_oco_strategies.h"
#include "routing/brokers/corretora.h"
#include "routing/orders/roteamento_order.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The server gives a closing hour some slack: one less than a minute ahead is already past.
constexpr double c_dHourSlackDays = 60.0 / 86'400.0;
// A TDateTime counts days, so this factor turns one into milliseconds: 0.5 becomes 43,200,000.
constexpr double c_dMillisPerDay = 86'400'000.0;

// A leg that has not been sent yet.
SpecialOrderRec NewLeg() {
  // The -1 ids and bstUnknown stand until the leg goes out. UpdateStrategy then fills in the
  // VelmarID, the ClOrdID and the exec type; it leaves the message id, status, side and order type
  // as set here.
  SpecialOrderRec leg;
  leg.nMessageID = -1;
  leg.nVelmarID = -1;
  leg.Status = TOrderStatus::bstUnknown;
  leg.Side = TOrderSide::bosUnknown;
  leg.OrderType = TOrderType{200};
  return leg;
}

// The rules of the definition, one new leg for each.
void TakeRulesAndLegs(OrderStrategyRecord& Strategy, const StrategyDefinitionRec& Definition) {
  // Rules and legs share their index: arLossOrders[i] belongs to arLossRules[i], and the same
  // holds for profit. Two loss rules and one profit rule give arLossOrders two arrays of one leg
  // and arProfitOrders one. UpdateStrategy checks its indexes against these lengths. Running this
  // on a strategy that already has legs replaces them and their ids.
  Strategy.arLossRules = Definition.lstLossRules;
  Strategy.arLossOrders.assign(Definition.lstLossRules.size(), SpecialOrderArray{NewLeg()});
  Strategy.arProfitRules = Definition.lstProfitRules;
  Strategy.arProfitOrders.assign(Definition.lstProfitRules.size(), SpecialOrderArray{NewLeg()});
}

// Rounding to whole milliseconds keeps the tiny errors of day fractions in a double from deciding
// a comparison. llround has no defined result for NaN or infinity, so TakeHourRule tests the hour
// with isfinite first.
std::int64_t Millis(TDateTime value) { return std::llround(value * c_dMillisPerDay); }

// The closing hour counts when it lies more than a minute ahead: on the full date and time for an order's strategy,
// on the time of day only for a position's. A date that is not finite has no milliseconds to compare: no hour rule.
void TakeHourRule(OrderStrategyRecord& Strategy, const StrategyDefinitionRec& Definition, bool bTimeOfDayOnly) {
  const double hour = Definition.dtHourClose;
  if (Definition.bEnableHour && std::isfinite(hour) && hour > 0) {
    // The slack is added to the clock instead of being taken from the hour. At 17:00:00 the value
    // compared is 17:01:00, so a closing hour of 17:00:30 is past, 17:01:00 fails the strict
    // comparison too, and 17:01:01 is accepted.
    const TDateTime now = GetServerDateTime(false) + c_dHourSlackDays;
    const bool ahead = bTimeOfDayOnly ? Millis(TimeOf(now)) < Millis(TimeOf(hour)) : Millis(now) < Millis(hour);
    if (ahead) {
      Strategy.bEnableHour = Definition.bEnableHour;
      Strategy.dtHourClose = hour;
      return;
    }
  }
  // Reached when the rule is off or its hour is not finite, zero, negative or too near. Both
  // fields are cleared because AddStrategy can pass a copy that already exists, whose earlier hour
  // would otherwise stay in force.
  Strategy.bEnableHour = false;
  Strategy.dtHourClose = 0;
}

}  // namespace

// Null when the account is unknown or its list has no match. The record belongs to the account's
// list, so callers change it in place and must not use the pointer after RemoveStrategy has
// dropped the copy.
OrderStrategyRecord* TBrokerOcoStrategies::GetStrategy(const std::string& strAccountID,
                                                       const std::string& strSubAccountID,
                                                       const std::string& strClOrdID, std::int64_t nStrategyID,
                                                       std::int64_t nMessageID) {
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(strAccountID);
  return account ? account->OcoStrategies().GetStrategy(strSubAccountID, strClOrdID, nStrategyID, nMessageID) : nullptr;
}

// Creates the copy if the account has none and refreshes it otherwise: a copy that is found keeps
// its start order, while its id and, if the order carries a definition, its flags, hour, rules and
// legs are taken anew.
void TBrokerOcoStrategies::AddStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                                       const std::string& strClOrdID, std::int64_t nStrategyID,
                                       const TRoteamentoOrder& Order) {
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(strAccountID);
  if (!account) return;
  OrderStrategyRecord* strategy = account->OcoStrategies().GetStrategy(strSubAccountID, strClOrdID, nStrategyID, -1);
  if (!strategy) {
    OrderStrategyRecord record;
    record.nStrategyID = nStrategyID;
    record.nBrokerID = Order.AccDesc().nCorretoraID;
    record.strAccountID = Order.Conta();
    record.strSubAccountID = strSubAccountID;
    record.strPassword = m_Corretora.Services().RoutingPassword();
    record.AssetID = Order.AssetID();
    SpecialOrderRec& start = record.StartOrder;
    start.nMessageID = Order.MessageID();
    start.nVelmarID = Order.VelmarID();
    start.strClOrdID = Order.ClOrdID();
    start.Status = Order.Status();
    start.nQtd = Order.Qtd();
    start.nQtdFilled = Order.TradedQtd();
    start.Side = Order.m_Entry.m_Side;
    start.dPrice = Order.Price();
    start.dStopPrice = Order.StopPrice();
    start.OrderType = Order.m_Entry.m_TipoOrdem;
    start.TradeStrategy = Order.m_Entry.m_TradeStrategy;
    // The record is moved into the account's list, and from here on the code works through a
    // pointer to the stored element. Changes to the local record after this would not reach the
    // account.
    strategy = &account->OcoStrategies().AddOCOStrategy(std::move(record));
  }
  strategy->nStrategyID = nStrategyID;
  // An order without a definition leaves the flags, hour rule, rules and legs of the copy as they
  // are.
  if (const StrategyDefinitionRec* definition = Order.m_OCO.OCOStrategy()) {
    strategy->bEnabledGain = definition->bEnabledGain;
    strategy->bEnabledLoss = definition->bEnabledLoss;
    TakeHourRule(*strategy, *definition, false);
    TakeRulesAndLegs(*strategy, *definition);
  }
  AppendLogRoteamento(
      "TCorretora.AddStrategy : BrokerID={} Conta={} SubConta={} AssetID={} VelmarID={} ClOrdID={} "
      "Price={}",
      strategy->nBrokerID, strategy->strAccountID, strategy->strSubAccountID, strategy->AssetID.ToString(),
      Order.VelmarID(), strClOrdID, FloatToStr(Order.Price()));
}

// The account is looked up by the one named in StrategyResult; strAccountID and strSubAccountID
// serve the log line alone. No copy is made when the account, its position or the asset's entry in
// it is missing, yet the closing log line is written all the same.
void TBrokerOcoStrategies::AddStrategyPosition(const std::string& strAccountID, const std::string& strSubAccountID,
                                               std::int64_t nStrategyID, const StrategyPositionRec& StrategyResult) {
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(StrategyResult.strAccountID);
  TRoteamentoAccountPosition* position = account ? account->Position() : nullptr;
  TRoteamentoAccountAsset* asset = position ? position->GetPositionAsset(StrategyResult.AssetID, 0) : nullptr;
  if (account && asset) {
    OrderStrategyRecord record;
    record.nStrategyID = nStrategyID;
    record.nBrokerID = StrategyResult.nBrokerID;
    record.strAccountID = StrategyResult.strAccountID;
    record.strSubAccountID = StrategyResult.strSubAccountID;
    record.strPassword = m_Corretora.Services().RoutingPassword();
    record.AssetID = asset->AssetID();
    if (const TAsset* descriptor = asset->Asset()) {
      record.sMinPriceIncrement = descriptor->MinOrderIncrement();
      record.sContractMultiplier = descriptor->ContractMultiplier();
      record.nLote = descriptor->RotLote();
      record.dtMaturity = descriptor->Maturity();
    }
    // The strategy starts from a position instead of an order, so a start order is made up for it:
    // a market order, fully filled, at the average open price. UpdatePositionStrategy supplies its
    // strClOrdID later.
    SpecialOrderRec& start = record.StartOrder;
    // The direction goes into Side, so the quantity is stored without a sign: an open quantity of
    // -300 gives 300 ordered and 300 filled.
    const std::int64_t nOpen = std::abs(asset->GetQtdOpenPosition(TPositionType::ptUndefined));
    start.nMessageID = StrategyResult.nMessageID;
    start.nVelmarID = -1;
    start.Status = TOrderStatus::bstFilled;
    start.nQtd = nOpen;
    start.nQtdFilled = nOpen;
    start.Side = asset->GetSideOpenPosition(TPositionType::ptUndefined);
    start.dPrice = asset->AvgPrices().GetAvgPriceOpenPosition({}, TPositionType::ptUndefined);
    start.dFilledPrice = start.dPrice;
    start.OrderType = TOrderType::botMarket;
    start.dtCloseDate = Now();
    start.TradeStrategy = StrategyResult.stStrategy;
    record.bEnabledGain = StrategyResult.Strategy.bEnabledGain;
    record.bEnabledLoss = StrategyResult.Strategy.bEnabledLoss;
    TakeHourRule(record, StrategyResult.Strategy, true);
    TakeRulesAndLegs(record, StrategyResult.Strategy);
    account->OcoStrategies().AddOCOStrategy(std::move(record));
  }
  AppendLogRoteamento("TCorretora.AddStrategyPosition : BrokerID={} Conta={} SubConta={} MessageID={} AssetID={}",
                      StrategyResult.nBrokerID, strAccountID, strSubAccountID, StrategyResult.nMessageID,
                      StrategyResult.AssetID.ToString());
}

// Records the ids and exec type of the leg that StrategyOrder points to. False means that nothing
// was changed: the strategy was null or the rule indexes matched no leg.
bool TBrokerOcoStrategies::UpdateStrategy(OrderStrategyRecord* Strategy, const StrategyOrderRec& StrategyOrder,
                                          const std::string& strClOrdID) {
  if (!Strategy) {
    AppendLogRoteamento("TCorretora.UpdateStrategy : Error : Strategy=NIL");
    return false;
  }
  AppendLogRoteamento(
      "TCorretora.UpdateStrategy : BrokerID={} Conta={} SubConta={} StrategyID={} ooType={} ClOrdID={} "
      "RuleIndex={} RuleCompIndex={}",
      Strategy->nBrokerID, Strategy->strAccountID, Strategy->strSubAccountID, Strategy->nStrategyID,
      ToString(StrategyOrder.ooType), strClOrdID, StrategyOrder.nRuleIndex, StrategyOrder.nRuleCompIndex);
  const auto takeLeg = [&](SpecialOrderRec& leg) {
    leg.strClOrdID = strClOrdID;
    leg.nVelmarID = StrategyOrder.nVelmarID;
    leg.oetExecType = StrategyOrder.oetExecType;
  };
  const auto updateLeg = [&](std::vector<SpecialOrderArray>& legs, std::string_view name) {
    const std::int32_t rule = StrategyOrder.nRuleIndex;
    const std::int32_t comp = StrategyOrder.nRuleCompIndex;
    // The sign is tested as well as the size, since -1 cast to std::size_t is a huge number, and
    // the inner array is read after the outer index has passed. With two rules of one leg each,
    // rule 1 and comp 0 reach a leg; rule 2 is logged with an inner length of 0.
    const bool ruleInside = rule >= 0 && static_cast<std::size_t>(rule) < legs.size();
    const std::size_t ruleLength = ruleInside ? legs[rule].size() : 0;
    if (ruleInside && comp >= 0 && static_cast<std::size_t>(comp) < ruleLength) {
      takeLeg(legs[rule][comp]);
      return true;
    }
    AppendLogRoteamento(
        "TCorretora.UpdateStrategy : Error :  Strategy.{} Length={} nRuleIndex={} "
        "Strategy.{}[nSIndex] Length={} nRuleCompIndex={}",
        name, legs.size(), rule, name, ruleLength, comp);
    return false;
  };
  switch (StrategyOrder.ooType) {
    case TOCOOrderType::ooStart: takeLeg(Strategy->StartOrder); return true;
    case TOCOOrderType::ooGain: return updateLeg(Strategy->arProfitOrders, "arProfitOrders");
    case TOCOOrderType::ooLoss: return updateLeg(Strategy->arLossOrders, "arLossOrders");
  }
  return true;
}

void TBrokerOcoStrategies::UpdatePositionStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                                                  const std::string& strClOrdID, std::int64_t nStrategyID,
                                                  std::int64_t nMessageID) {
  // The search is made with the ids that are then stored in the copy. A strategy that is not found
  // is passed over without a log line.
  if (OrderStrategyRecord* strategy = GetStrategy(strAccountID, strSubAccountID, strClOrdID, nStrategyID, nMessageID)) {
    strategy->nStrategyID = nStrategyID;
    strategy->StartOrder.strClOrdID = strClOrdID;
    strategy->StartOrder.nMessageID = nMessageID;
  }
}

void TBrokerOcoStrategies::DeactivateStrategyHour(const std::string& strAccountID, const std::string& strSubAccountID,
                                                  const std::string& strClOrdID, std::int64_t nStrategyID,
                                                  std::int64_t nMessageID) {
  // Turns off just the closing hour; the gain and loss rules and their legs stay as they are. Both
  // fields are cleared together, as TakeHourRule does for an hour it refuses.
  if (OrderStrategyRecord* strategy = GetStrategy(strAccountID, strSubAccountID, strClOrdID, nStrategyID, nMessageID)) {
    strategy->bEnableHour = false;
    strategy->dtHourClose = 0;
  }
}

void TBrokerOcoStrategies::RemoveStrategy(const std::string& strAccountID, const std::string& strSubAccountID,
                                          const std::string& strClOrdID, std::int64_t nStrategyID,
                                          std::int64_t nMessageID) {
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(strAccountID);
  if (!account) {
    AppendLogRoteamento("TCorretora.RemoveStrategy : Error - Account not found : Conta={} SubConta={} StrategyID={}",
                        strAccountID, strSubAccountID, nStrategyID);
    return;
  }
  if (account->OcoStrategies().OCOStrategies().empty()) {
    AppendLogRoteamento("TCorretora.RemoveStrategy : Error - List is empty");
    return;
  }
  const OrderStrategyRecord* strategy =
      account->OcoStrategies().GetStrategy(strSubAccountID, strClOrdID, nStrategyID, nMessageID);
  if (!strategy) {
    AppendLogRoteamento("TCorretora.RemoveStrategy : Error - Strategy not found : Conta={} SubConta={} StrategyID={}",
                        strAccountID, strSubAccountID, nStrategyID);
    return;
  }
  // Copied out first: strategy points into the list and must not be read once RemoveOCOStrategy
  // has dropped the record, while the log line below still needs the broker id.
  const std::int32_t nBrokerID = strategy->nBrokerID;
  account->OcoStrategies().RemoveOCOStrategy(strategy);
  AppendLogRoteamento("TCorretora.RemoveStrategy : BrokerID={} Conta={} SubConta={} StrategyID={}", nBrokerID,
                      strAccountID, strSubAccountID, nStrategyID);
}

}  // namespace velmar
