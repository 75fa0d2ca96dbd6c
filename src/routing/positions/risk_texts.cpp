// The refusal texts of the risk rules, the currency texts they show, and the clocks they measure with.
#include "routing/positions/risk_texts.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/globals.h"
#include "core/translator.h"
#include "model/market/currency.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/roteamento_basic_position.h"
#include "routing/settings/rot_config_manager.h"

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

// The code is compared exactly, so one in another case or with a blank around it counts as
// unknown.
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

// DateOf drops the time of day first, so 00:00 and 14:30 of one day both give 23:59:59.999 of that
// day; adding to the clock itself would run into the next day.
TDateTime EndOfServerDay(TDateTime clock) { return DateOf(clock) + EncodeTime(23, 59, 59, 999); }

std::string ViewCurrencyCode(const TRotConfigManager* Settings) { return GetCurrencyViewText(Settings); }

std::string ViewCurrencySymbol(const TRotConfigManager* settings) {
  // Null settings are allowed and give currency number 1.
  return CurrencySymbol(settings ? settings->Currency() : 1);
}

std::optional<std::string_view> BlockedByKey(std::int32_t nIndex) {
  // None is folded into Default before the range check, which turns negative numbers away; without
  // this step the code -1 would get no key instead of the default text.
  if (nIndex == risk_reason::None) nIndex = risk_reason::Default;
  // The table has 16 entries, so code 3 gives ErrorBlockedByDrawDown and code 16 gives no key. A
  // new reason needs its key at the position equal to its code, and the array's size raised with
  // it.
  if (nIndex < 0 || nIndex >= static_cast<std::int32_t>(c_arBlockedByKeys.size())) return std::nullopt;
  return c_arBlockedByKeys[nIndex];
}

std::string RiskCurrencyDisplay(const std::string& strCode) {
  for (const auto& row : c_arRiskCurrencies) {
    if (row.strCode == strCode) return std::string(row.strDisplay);
  }
  // Falling back to row 0 needs a table that is not empty.
  return std::string(c_arRiskCurrencies[0].strDisplay);
}

}  // namespace velmar
