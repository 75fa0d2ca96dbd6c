// The refusal texts of the risk rules, the currency texts they show, and the clocks they measure with; with them the
// position's own refusal texts, which read the same tables of keys and currencies.
#include "routing/positions/risk_texts.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/globals.h"
#include "core/translator.h"
#include "model/market/currency.h"
#include "platform/number_text.h"
#include "routing/brokers/rot_config_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {
namespace {

constexpr std::string_view c_strModule = "RoteamentoBasicPositionU";

// The keys of reason codes 1 to 15; 0 and -1 take the default text.
constexpr std::array<std::string_view, 16> c_arBlockedByKeys{
    "ErrorBlockedByDefaultMsg",
    "ErrorBlockedByLoss",
    "ErrorBlockedByGain",
    "ErrorBlockedByDrawDown",
    "ErrorBlockedByConsecutiveLosses",
    "ErrorBlockedByOperationLimit",
    "ErrorBlockedByTime",
    "ErrorBlockedByPrice",
    "ErrorBlockedByQty",
    "ErrorBlockedByPos",
    "WarnBlockedByTime",
    "WarnBlockedByLoss",
    "WarnBlockedByGain",
    "WarnBlockedByDrawDown",
    "WarnBlockedByConsecutiveLosses",
    "WarnBlockedByOperationLimit",
};

struct TRiskCurrencyRow {
  std::string_view strCode;
  std::string_view strDisplay;
};
// A code that is not here is shown as row 0.
constexpr std::array<TRiskCurrencyRow, 1> c_arRiskCurrencies{{{"BRL", "R$"}}};

}  // namespace

const std::string& RiskText(std::string_view key) { return Translate(c_strModule, key); }

std::string RiskMoneyText(double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 2); }

std::string RiskCountText(double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 0); }

std::string RiskTimeText(TDateTime value) { return TimeToStr(value); }

TDateTime RiskServerClock() { return GetServerDateTime(); }

TDateTime EndOfServerDay(TDateTime clock) { return DateOf(clock) + EncodeTime(23, 59, 59, 999); }

std::string ViewCurrencyCode(const TRotConfigManager* Settings) { return GetCurrencyViewText(Settings); }

std::string ViewCurrencySymbol(const TRotConfigManager* settings) {
  return CurrencySymbol(settings ? settings->Currency() : 1);
}

void TRoteamentoBasicPosition::GetStringBlockedBy(std::int32_t nIndex, std::string& strText) const {
  if (nIndex == risk_reason::None) nIndex = risk_reason::Default;
  if (nIndex < 0 || nIndex >= static_cast<std::int32_t>(c_arBlockedByKeys.size())) return;
  strText = RiskText(c_arBlockedByKeys[nIndex]);
}

bool TRoteamentoBasicPosition::IsValidIndexBlockedBy(std::int32_t nIndex) {
  return nIndex >= risk_reason::Default && nIndex <= risk_reason::Pos;
}

std::string TRoteamentoBasicPosition::GetRiskCurrencyViewString(const std::string& a_strRiskCurrency) {
  for (const auto& row : c_arRiskCurrencies) {
    if (row.strCode == a_strRiskCurrency) return std::string(row.strDisplay);
  }
  return std::string(c_arRiskCurrencies[0].strDisplay);
}

std::string TRoteamentoBasicPosition::GetFormattedStringBlockedBy(std::int32_t nBlockedBy, double dBlockedValue) const {
  const TControlRisk& r = ControlRisk();
  std::string text;
  GetStringBlockedBy(nBlockedBy, text);
  const std::string currency = r.strRiskCurrency.empty() ? ViewCurrencySymbol(Settings()) : r.strRiskCurrency;
  const double blocked = std::fabs(dBlockedValue);
  const auto money = [&](double limit) {
    // A language without the text gives the default one, which takes no arguments.
    if (text == RiskText("ErrorBlockedByDefaultMsg")) return text;
    return Format(text, currency, RiskMoneyText(limit), currency, RiskMoneyText(blocked));
  };
  switch (nBlockedBy) {
    case risk_reason::Loss: return money(r.dLossPosition);
    case risk_reason::Gain: return money(r.dGainPosition);
    case risk_reason::DrawDown: return money(r.dDrawDown);
    case risk_reason::ConsecutiveLosses:
      return Format(text, RiskCountText(r.nConsecutiveLosses), RiskCountText(blocked));
    case risk_reason::OperationLimit: return Format(text, RiskCountText(r.nOperationLimit), RiskCountText(blocked));
    case risk_reason::Time:
      return Format(text, RiskTimeText(TimeOf(r.dtTimeLimit)), RiskTimeText(TimeOf(RiskServerClock())));
    default: return RiskText("ErrorBlockedByDefaultMsg");
  }
}

bool TRoteamentoBasicPosition::HasSomethingEnableInRisk() const {
  const TControlRisk& r = ControlRisk();
  return r.bBlockMarketBelow || r.bBlockLossPosition || r.bBlockGainPosition || r.bBlockDrawDown ||
         r.bBlockConsecutiveLosses || r.bBlockOperationLimit || r.bBlockTimeLimit;
}

}  // namespace velmar
