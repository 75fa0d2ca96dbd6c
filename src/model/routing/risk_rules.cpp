/*
 * Writes the server-side rules and the library's own rules as log text, and also clamps and
 * compares the latter. Each record's ToString builds on the enumeration functions here, which give
 * a fixed word for a value without a name, so an odd code from outside still yields a line. For
 * TControlRisk, clamping changes the record in place, while equality looks only at the user's
 * settings and leaves out running state.
 */
#include "model/routing/risk_rules.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <tuple>

#include "model/routing/printable_names.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// One line for a rule's switch and its limit.
std::string RuleLine(std::string_view name, bool enabled, const std::string& limit) {
  // Index 0 is used twice, so "MaxLoss" with limit "500" gives both EnableMaxLoss= and
  // MaxLoss=500. The limit is written even when the rule is off.
  return fmt::format(" Enable{0}={1} {0}={2}\r\n", name, BoolToStr(enabled), limit);
}

// Holds references, not copies, so the tuple must not outlive the record. A new user setting has
// to be added here, or operator== will not notice a change to it. The two times are missing
// because operator== compares them separately.
auto UserSettings(const TControlRisk& risk) {
  return std::tie(risk.bBlockMarketBelow, risk.bBlockLossPosition, risk.bBlockGainPosition, risk.dGainPosition,
                  risk.dLossPosition, risk.bBlockDrawDown, risk.dDrawDown, risk.bBlockConsecutiveLosses,
                  risk.nConsecutiveLosses, risk.bBlockOperationLimit, risk.nOperationLimit, risk.bBlockTimeLimit,
                  risk.bEnableBatchQty, risk.dBatchQty, risk.bEnableBatchPos, risk.dBatchPos, risk.TypeEdit,
                  risk.strRiskCurrency, risk.bNotifyProximity, risk.bShowPositions);
}

}  // namespace

// A mode without a name leaves the text after "TypeEdit=" empty.
std::string ToString(TTypeEditRisk mode) { return BareEnumNameOr(mode, ""); }
// praUnknown is a named value, 255; the fallback is for numbers between the named ones, such as 7.
std::string ToString(TRiskActionKind action) { return EnumNameOr(action, "praUndefined"); }
std::string ToString(TRiskProfileType profile) { return EnumNameOr(profile, "prtUndefined"); }
std::string ToString(TRiskState state) { return BareEnumNameOr(state, "Undefined"); }
std::string ToString(TRiskBlockReason reason) { return BareEnumNameOr(reason, "Undefined"); }

std::string RiskCurrencyToString(TPriceCurrency currency) {
  // The position is the server's number, so 1 is "USD"; reordering the list would change what is
  // logged.
  constexpr std::array names{"BRL", "USD", "EUR", "USDC", "USDT"};
  // The type is unsigned, so the upper bound is the only check needed. 5 to 254 give "Undefined",
  // and 255 gives "Unknown".
  if (currency < names.size()) return names[currency];
  return currency == 255 ? "Unknown" : "Undefined";
}

// Spans several lines: every part but the last ends in a line break, so the caller gets no
// trailing one.
std::string TVelmarRiskInner::ToString() const {
  std::string text =
      fmt::format(" BrokerID={} MessageID={} AccountID={} SubAccountID={} WalletID={} Currency={}\r\n", nBrokerID,
                  nMessageID, strAccount, strSubAccount, nWalletID, RiskCurrencyToString(pcCurrency));
  text += fmt::format(" MarketPriceBaseline={}\r\n", BoolToStr(bMarketPriceBaseline));
  text += RuleLine("MaxLoss", bEnableMaxLoss, FloatToStr(dMaxLoss));
  text += RuleLine("MaxGain", bEnableMaxGain, FloatToStr(dMaxGain));
  text += RuleLine("MaxDrawDown", bEnableMaxDrawDown, FloatToStr(dMaxDrawDown));
  text += RuleLine("MaxConsecutiveLosses", bEnableMaxConsecutiveLosses, std::to_string(nMaxConsecutiveLosses));
  text += RuleLine("MaxClosedOperations", bEnableMaxClosedOperations, std::to_string(nMaxClosedOperations));
  text += RuleLine("RejectOrders", bEnableRejectOrders, DateTimeToStr(dtRejectOrders));
  text += RuleLine("BatchQty", bEnableBatchQty, FloatToStr(dBatchQty));
  text += RuleLine("BatchPos", bEnableBatchPos, FloatToStr(dBatchPos));
  text += RuleLine("RejectChanges", bEnableRejectChanges, DateTimeToStr(dtRejectChanges));
  // The namespace is spelled out because the member ToString hides the free functions of that name
  // inside the class.
  return text + fmt::format(" BlockDay={} NotifyNear={} PlotRisk={} RiskType={}", BoolToStr(bBlockDay),
                            BoolToStr(bNotifyNear), BoolToStr(bPlotRisk), velmar::ToString(RiskType));
}

std::string TVelmarRiskInnerAction::ToString() const {
  return fmt::format(" nBrokerID={} nMessageID={} strAccount={} strSubAccount={} nWalletID={} Action={}", nBrokerID,
                     nMessageID, strAccount, strSubAccount, nWalletID, velmar::ToString(Action));
}

std::string TVelmarRiskInnerSummaryItem::ToString() const {
  return fmt::format(" AccountID={} SubAccountID={} WalletID={} State={} BlockReason={} Until={} Message=\"{}\"",
                     strAccount, strSubAccount, nWalletID, velmar::ToString(State), velmar::ToString(BlockReason),
                     DateTimeToStr(dtUntil), strMessage);
}

// Gives only the number of items; each item has its own ToString for the details.
std::string TVelmarRiskInnerSummary::ToString() const {
  return fmt::format(" nBrokerID={} nMessageID={} nCount={}", nBrokerID, nMessageID, lstItems.size());
}

// Only raises values, with no upper bound, and does so whether or not the matching rule is
// switched on. A loss limit of 0 becomes 0.01, and an operation limit of 0 becomes 1.
void TControlRisk::CheckAndValidateValues() {
  // Pointers let the loop write back into the fields themselves.
  for (double* amount : {&dGainPosition, &dLossPosition, &dDrawDown, &dBatchQty, &dBatchPos}) {
    *amount = std::max(*amount, 0.01);
  }
  nConsecutiveLosses = std::max(nConsecutiveLosses, 1);
  nOperationLimit = std::max(nOperationLimit, 1);
  // Times are fractions of a day, so a limit of 00:30 is moved to 01:00.
  dtTimeLimit = std::max(dtTimeLimit, OneHour);
  dtTimeDelayed = std::max(dtTimeDelayed, OneMinute);
}

// The values must stay in the order of the labels. The risk currency, the warnings already given
// and the last update are not written.
std::string TControlRisk::ToString() const {
  return fmt::format(
      " BlockMarketBelow={} BlockLossPosition={} BlockGainPosition={} GainPosition={} LossPosition={} "
      "BlockDrawDown={} DrawDown={} BlockConsecutiveLosses={} ConsecutiveLosses={} BlockOperationLimit={} "
      "OperationLimit={} BlockTimeLimit={} TimeLimit={} TypeEdit={} TimeDelayed={} ControlTime={} "
      "NotifyProximity={} ShowPositions={} EnableBatchQty={} BatchQty={} BatchPosEnabled={} BatchPos={}",
      BoolToStr(bBlockMarketBelow), BoolToStr(bBlockLossPosition), BoolToStr(bBlockGainPosition),
      FloatToStr(dGainPosition), FloatToStr(dLossPosition), BoolToStr(bBlockDrawDown), FloatToStr(dDrawDown),
      BoolToStr(bBlockConsecutiveLosses), nConsecutiveLosses, BoolToStr(bBlockOperationLimit), nOperationLimit,
      BoolToStr(bBlockTimeLimit), TimeToStr(dtTimeLimit), velmar::ToString(TypeEdit), TimeToStr(dtTimeDelayed),
      DateTimeToStr(dtControlTime), BoolToStr(bNotifyProximity), BoolToStr(bShowPositions), BoolToStr(bEnableBatchQty),
      FloatToStr(dBatchQty), BoolToStr(bEnableBatchPos), FloatToStr(dBatchPos));
}

// Amounts must match exactly, but the date part of the two times is ignored: 17:00 on different
// days counts as equal. Control time, last update and given warnings do not count either, so a
// record that differs only in those is still equal.
bool TControlRisk::operator==(const TControlRisk& other) const {
  return UserSettings(*this) == UserSettings(other) &&
         SecondOfTheDay(dtTimeLimit) == SecondOfTheDay(other.dtTimeLimit) &&
         SecondOfTheDay(dtTimeDelayed) == SecondOfTheDay(other.dtTimeDelayed);
}

}  // namespace velmar
