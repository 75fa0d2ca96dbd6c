/*
 * Turns the margin enumerations and two margin records into text. The account record becomes a
 * format block for the log, with its enumeration as a number, while the margin record becomes a
 * key string.
 */
#include "model/routing/risk_records.h"

#include <fmt/format.h>

#include "logging/structured_log.h"
#include "model/routing/printable_names.h"

namespace velmar {

// The fallback keeps the number of a value without a name, so 9 gives "tm?(9)".
std::string ToString(TTypeMargem type) { return EnumNameOr(type, fmt::format("tm?({})", Ord(type))); }
std::string ToString(TZeroLevelType level) { return EnumNameOr(level, fmt::format("zlt?({})", Ord(level))); }

std::string ToString(TOrderCloseMonitoringType state) {
  return BareEnumNameOr(state, fmt::format("Unknown({})", Ord(state)));
}

// Broker, message ID and zltLevel stay out, so records that differ only in those share a key. A
// date that cannot be formatted enters as its number.
std::string KrovanRiskMargemRec::ToKey() const {
  return fmt::format("{}_{}_{}_{}_{}_{}", strAccountID, strSubAccountID, Ord(tmUpdate), RoutingRecordDate(dtLastUpdate),
                     FloatToStr(dThreshold), FloatToStr(dAllocThreshold));
}

TFmtBlock KrovanRiskAccountRec::ToFmtBlock() const {
  // Values must follow the order of the specifiers. The unary plus makes each bool an int for %d.
  return {
      "BrokerID=%d Conta=%s GroupID=%d Habilitado=%d HabilitadoNeg=%d BovOrder=%f BovLongMargin=%f "
      "BovShortMargin=%f BovOpOrder=%f BovOpLongMargin=%f BovOpShortMargin=%f BalanceRatio=%d PositionRatio=%d "
      "BMFMargin=%f Update=%d LastUpdate=%s Threshold=%f UpdateThreshold=%s BondsRatio=%d",
      {nBrokerID, strAccount, nGroupID, +bEnabled, +bHabilitadoOperarNegativo, curBovCapitalPerOrder,
       curBovLongCapitalMargin, curBovShortCapitalMargin, curBovOptionsCapitalPerOrder, curBovOptionsLongCapitalMargin,
       curBovOptionsShortCapitalMargin, nBalanceLimitRatio, nPositionLimitRatio, curMarginBMF, Ord(tmUpdate),
       RoutingLogDate(dtLastUpdate), dThreshold, RoutingLogDate(dtLastUpdateThreshold), nBondsRatio}};
}

}  // namespace velmar
