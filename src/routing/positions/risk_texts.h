// The texts, numbers and clocks that the risk rules of a position show and measure with. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

class TRotConfigManager;

// A translated text of the risk rules.
const std::string& RiskText(std::string_view key);
// Money and counts as refusal texts show them: the user's number format with 2 or 0 decimals.
std::string RiskMoneyText(double value);
std::string RiskCountText(double value);
// A time of day in the user's time format.
std::string RiskTimeText(TDateTime value);

// The translation key of a refusal's reason code, the default text's for codes 0 and -1; none for a code without one.
std::optional<std::string_view> BlockedByKey(std::int32_t nIndex);
// How a risk currency is shown: the symbol of its code, or the first row's for a code without one.
std::string RiskCurrencyDisplay(const std::string& strCode);

// The routing server's clock, and its date's last millisecond.
TDateTime RiskServerClock();
TDateTime EndOfServerDay(TDateTime clock);

// The code and the symbol of the currency that results are shown in.
std::string ViewCurrencyCode(const TRotConfigManager* Settings);
std::string ViewCurrencySymbol(const TRotConfigManager* Settings);

}  // namespace velmar
