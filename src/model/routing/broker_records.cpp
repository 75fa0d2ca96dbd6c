/*
 * Turns broker permissions, broker descriptions and brokerage rules into text, and translates
 * older broker codes. ToFmtBlock pairs a printf-style pattern with its arguments, while ToString
 * formats at once with fmt. In both, pattern and arguments are matched by position alone, so a new
 * field must go into the two at the same place.
 */
#include "model/routing/broker_records.h"

#include <fmt/format.h>

#include "logging/structured_log.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Every number is followed by a blank, the last one too.
template <class E>
std::string NumbersOf(const std::vector<E>& values) {
  // An empty list gives an empty text, which the callers show as []; ordinals 1 and 4 give [1 4 ].
  std::string text;
  for (const E value : values) text += std::to_string(Ord(value)) + ' ';
  return text;
}

}  // namespace

// The unary plus turns a bool into the int that %d stands for, so true is passed as 1.
TFmtBlock BrokerPermissionRec::ToFmtBlock() const {
  return {
      "Bolsa=%s Enabled=%d EditStop=%d HasIceberg=%d HasFinancial=%d HasCrossMatch=%d StrategyType=[%s] "
      "ValidateType=[%s] OrderType=[%s]",
      {PermissionGroupToString(PermissionGroup), +bEnabled, +bEditStop, +bHasIceberg, +bHasFinancial, +bHasCrossMatch,
       NumbersOf(arStrategyType), NumbersOf(arValidateType), NumbersOf(arOrderType)}};
}

std::string BrokerPermissionRec::ToString() const {
  return fmt::format(
      " Bolsa={} EditStop={} HasIceberg={} HasFinancial={} HasCrossMatch={} StrategyType= [{}] ValidateType= [{}] "
      "OrderType= [{}]",
      PermissionGroupToString(PermissionGroup), BoolToStr(bEditStop), BoolToStr(bHasIceberg), BoolToStr(bHasFinancial),
      BoolToStr(bHasCrossMatch), NumbersOf(arStrategyType), NumbersOf(arValidateType), NumbersOf(arOrderType));
}

// lstPermission is not included; a permission record gives its own text.
TFmtBlock BrokerDesc::ToFmtBlock() const {
  // clang-format off
  return {"Nome=%s NomeCompleto=%s AgentID=%d KrovanAgentID=%d AccessType=%d HasOCOSupport=%d AssumeControl=%d "
          "OnlyPermiss=%d HasSwing=%d ScheduleEnabled=%d RiskThermometerEnabled=%d ServerHalvard=%d "
          "MarginAllowed=%s PositionAllowed=%s AuthenticatePassword=%d RealtimeBalance=%d "
          "RealtimeMargin=%d HasLocate=%d HasRoutes=%d bHasActionMessage=%d bHasBuyingPower=%d BrokerType=%d",
          {strNome, strNomeCompleto, nAgenteID, nKrovanAgentID, Ord(batAccessType), +bHasOCOSupport, +bAssumeControl,
           +bOnlyPermiss, +bHasSwing, +bScheduleEnabled, +bRiskThermometerEnabled, +bServerHalvard,
           ToString(mtMarginAllowed), ToString(pmPositionAllowed), +bAuthenticatePasswd, +bRealTimeBalance,
           +bRealTimeMargin, +bHasLocate, +bHasRoutes, +bHasActionMessage, +bHasBuyingPower, Ord(btBrokerType)}};
  // clang-format on
}

std::string TBrokerageDesc::ToString() const {
  return fmt::format("AtivoType={} Order={} Percentage={} ISSTax={} dtStart={} Bolsa={}", AtivoTypeToStr(btBrokerage),
                     CurrToStr(curOrder), FloatToStr(sPercentage), FloatToStr(sISSTax), DateTimeToStr(dtStart),
                     strExchange);
}

std::string TBrokeragePrefixDesc::ToString() const {
  return fmt::format("Prefix={} Order={} Contract={} ISSTax={} dtStart={} Bolsa={}", strPrefix, CurrToStr(curOrder),
                     CurrToStr(curContract), FloatToStr(sISSTax), DateTimeToStr(dtStart), strExchange);
}

// Codes 0, 1 and 2 all become 3, so the result cannot be turned back into the code. Anything
// outside 0 to 4, negative numbers included, gives 255, which a caller has to test for.
std::uint8_t MapLegacyBrokerCode(int code) {
  switch (code) {
    case 0:
    case 1:
    case 2: return 3;
    case 3: return 2;
    case 4: return 1;
    default: return 255;
  }
}

}  // namespace velmar
