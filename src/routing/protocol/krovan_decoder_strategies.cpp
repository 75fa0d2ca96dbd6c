// What the server reports about OCO strategies.
#include "routing/protocol/krovan_decoder_strategies.h"

#include "routing/protocol/decoding_state.h"
#include "routing/protocol/shared_layouts.h"

namespace velmar {
namespace {

// The rules of one side of a bracket, as they are sent (WriteRules), the two delta slots into the price delta and
// the stop delta.
//   count              int32
//   and that many rules, 35 bytes each without a stop rule:
//     quantity ratio   double
//     order type       byte     TOrderType
//     price delta      double
//     stop delta       double
//     stop offset      double
//     price adjustment byte     PriceAdjustType
//     uses a stop rule byte
//     stop rule                 as StopRuleFields lays it out, when it uses one
std::vector<StrategyOrderRule> ReadRules(TKrovanReader& in) {
  constexpr std::size_t c_nPlainRuleSize = 35;
  std::vector<StrategyOrderRule> rules(in.Count32(c_nPlainRuleSize));
  for (StrategyOrderRule& rule : rules) {
    in.Fields(rule.dQtdRatio, rule.OrderType, rule.dPriceDelta, rule.dStopDelta, rule.dStopOffset, rule.PriceAdjust,
              rule.bUseStopRule);
    if (rule.bUseStopRule) StopRuleFields(in, rule.StopRule);
  }
  return rules;
}

// An OCO definition, as it is sent (EncodeOCOStrategy) but for its name, which is Latin-1:
//   strategy id        int64
//   name               str8, Latin-1
//   gain enabled, loss enabled, close at an hour   byte each
//   closing hour       double
//   intraday           byte
//   gain rules         (ReadRules)
//   loss rules         (ReadRules)
StrategyDefinitionRec DecodeStrategyRules(TKrovanReader& in) {
  StrategyDefinitionRec definition;
  in.Fields(definition.nStrategyID, Wide(definition.strName), definition.bEnabledGain, definition.bEnabledLoss,
            definition.bEnableHour, definition.dtHourClose, definition.bIntraday);
  definition.lstProfitRules = ReadRules(in);
  definition.lstLossRules = ReadRules(in);
  CheckDateTimeStrategyError(definition);
  return definition;
}

// An active strategy, as the old list has it:
//   sub-account        str8, Latin-1
//   client order id    str8, Latin-1
//   definition         (DecodeStrategyRules)
ActiveStrategyRec DecodeActiveStrategy(TKrovanReader& in) {
  ActiveStrategyRec strategy{.nWalletID = -1};
  in.Fields(Wide(strategy.strSubAccountID), Wide(strategy.strClOrdID));
  strategy.StrategyRec = DecodeStrategyRules(in);
  strategy.nStrategyID = strategy.StrategyRec.nStrategyID;
  return strategy;
}

// An active strategy, as the list of all of them has it:
//   length             int32    of the entry, from this field on
//   the entry          (DecodeActiveStrategy)
//   wallet id          int64    when the length says that it follows; 0 otherwise
// The stated length tells only whether a wallet follows: the next entry starts right after what was read.
ActiveStrategyRec DecodeSizedActiveStrategy(TKrovanReader& in) {
  const std::size_t nStart = in.Position();
  const std::int32_t nLength = in.Int32();
  if (nLength < 0) throw EReadError("Negative entry length");
  ActiveStrategyRec strategy = DecodeActiveStrategy(in);
  strategy.nWalletID = std::cmp_less(in.Position() - nStart, nLength) ? in.Int64() : 0;
  return strategy;
}

}  // namespace

// The result of a strategy request:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   client order id    str8, Latin-1
//   strategy id        int64
//   message id         int64
//   status             byte     StrategyRequestStatus
//   text               str8, Latin-1
void TKrovanStrategyDecoder::ProcessStrategyResult(BrokerDecodingRec& broker, TKrovanReader& in) {
  StrategyResultRec result{.nBrokerID = broker.nBrokerID, .nVelmarID = -1};
  in.Fields(Wide(result.strAccountID), Wide(result.strSubAccountID), Wide(result.strClOrdID), result.nStrategyID,
            result.nMessageID, result.srStatus, Wide(result.strMsg));
  LogRecord("ProcessStrategyResult: ", "TKrovanProtocolDecoder.ProcessStrategyResult: ", {}, result);
  m_Decoder.Processor().Pending().PendingMsgIDReceived(broker.nBrokerID, result.strAccountID, TAnswerKind::akRouting,
                                                       result.nMessageID);
  HandOver(&IRoteamentoManager::SafeAddFullStrategy, std::move(result));
}

// An order that a strategy sent, changed or cancelled:
//   account            str8
//   sub-account        str8
//   client order id    str8
//   strategy id        int64
//   local order id     int64
//   leg                byte     TOCOOrderType
//   what it did        byte     TOrderExecType
//   rule index         int32
//   its component      int32
void TKrovanStrategyDecoder::ProcessStrategyOrder(BrokerDecodingRec& broker, TKrovanReader& in) {
  StrategyOrderRec order{.nBrokerID = broker.nBrokerID, .nMessageID = -1};
  in.Fields(order.strAccountID, order.strSubAccountID, order.strClOrdID, order.nStrategyID, order.nVelmarID,
            order.ooType, order.oetExecType, order.nRuleIndex, order.nRuleCompIndex);
  LogRecord("ProcessStrategyOrder: ", "TKrovanProtocolDecoder.ProcessStrategyOrder: ", {}, order);
  HandOver(&IRoteamentoManager::SafeAddStrategyOrder, std::move(order));
}

// A strategy's new definition:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   client order id    str8, Latin-1
//   definition         (DecodeStrategyRules)
void TKrovanStrategyDecoder::ProcessStrategyChange(BrokerDecodingRec& broker, TKrovanReader& in) {
  StrategyReturnRec change{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(change.strAccountID), Wide(change.strSubAccountID), Wide(change.strClOrdID));
  change.Strategy = DecodeStrategyRules(in);
  AppendLogRotOptional(
      "TKrovanProtocolDecoder.ProcessStrategyChange : BrokerID={} Conta={} SubConta={} ClOrdID={} Strategy={}",
      change.nBrokerID, change.strAccountID, change.strSubAccountID, change.strClOrdID, change.Strategy.strName);
  HandOver(&IRoteamentoManager::SafeAddOCOStrategyModification, std::move(change));
}

// A bracket around an open position:
//   account            str8, Latin-1
//   sub-account        str8, Latin-1
//   ticker             str8, Latin-1   as the library knows the asset
//   exchange           byte
//   message id         int64
//   strategy type      int32    whose low 16 bits are the TBrokerStrategyType
//   definition         (DecodeStrategyRules)
void TKrovanStrategyDecoder::ProcessStrategyPosition(BrokerDecodingRec& broker, TKrovanReader& in) {
  StrategyPositionRec position{.nBrokerID = broker.nBrokerID};
  in.Fields(Wide(position.strAccountID), Wide(position.strSubAccountID));
  in.AssetInto(position.AssetID, Str8);
  in.Fields(position.nMessageID, As<std::int32_t>(position.stStrategy));
  position.Strategy = DecodeStrategyRules(in);
  m_Decoder.Post(WM_OCO_STRATEGY_POSITION_RETURN, std::move(position));
}

// A part of the active strategies of an account:
//   account            str8, Latin-1
//   message id         int64
//   strategies         an int32 count, then that many entries
//   status             byte     1 and 4 end the list
void TKrovanStrategyDecoder::CollectActiveStrategies(BrokerDecodingRec& broker, TKrovanReader& in,
                                                     std::string_view decoder, auto readEntry) {
  const std::string strAccountID = in.Text(Str8);
  AccountDecodingRec* account = TKrovanProtocolDecoder::RequireAccount(broker, strAccountID, decoder);
  if (!account) return;
  ActiveStrategiesRec& active = account->ActiveStrategies;
  active.nBrokerID = broker.nBrokerID;
  active.strAccountID = strAccountID;
  in.Fields(active.nMessageID);
  for (std::size_t nLeft = in.Count32(); nLeft > 0; --nLeft) active.lstActiveStrategies.push_back(readEntry(in));
  const auto status = in.Read<TKrovanResultType>();
  m_Decoder.Processor().Pending().PendingMsgIDReceived(broker.nBrokerID, strAccountID, TAnswerKind::akRouting,
                                                       active.nMessageID);
  // Here the statuses 1 and 4 close the list, whatever they mean in a result message.
  if (IsOneOf(Ord(status), 1, 4)) HandOver(&IRoteamentoManager::SafeAddActiveStrategies, Detach(active), status);
}

// The old list of the active strategies: CollectActiveStrategies, each entry as DecodeActiveStrategy reads it.
void TKrovanStrategyDecoder::ProcessActiveOCOStrategyReturnDeprecated(BrokerDecodingRec& broker, TKrovanReader& in) {
  CollectActiveStrategies(broker, in, "ProcessActiveOCOStrategyReturnDeprecated", DecodeActiveStrategy);
}

// The list of all active strategies: CollectActiveStrategies, each entry as DecodeSizedActiveStrategy reads it.
void TKrovanStrategyDecoder::ProcessAllActiveStrategies(BrokerDecodingRec& broker, TKrovanReader& in) {
  CollectActiveStrategies(broker, in, "ProcessAllActiveStrategies", DecodeSizedActiveStrategy);
}

}  // namespace velmar
