// The translated texts that several modules share, and the date formats of the user's language. Usable from any
// thread; a returned reference stays valid for the life of the process.
#pragma once

#include <string>
#include <string_view>

namespace velmar {

inline constexpr std::string_view c_strProductDisplayName = "Velmar Dll";
inline constexpr std::string_view c_strMakerName = "Brivanto";

// Texts that read the same in every language.
inline constexpr std::string_view c_strRenko = "Renko";
inline constexpr std::string_view c_strBackup = "Backup";
inline constexpr std::string_view c_strPriceActionShort = "PA";

// Series levels, trade types, ticker states and the date formats of log lines: the table TDataFormat.
const std::string& DataFormatText(std::string_view key);

// General interface texts: the table TranslateUtilsU. Those that name the product, the maker or its addresses come
// back completed.
std::string GeneralText(std::string_view key);

// The base address of the help articles; empty when none is set.
std::string HelpArticlesAddress();

const std::string& BoolToYesNo(bool value);

std::string GetDateFormatByLanguage();
std::string GetDayMonthFormatByLanguage();
std::string GetDateTimeFormatByLanguage();

// The name of an economic sector in the user's language, or in Portuguese on request. A text that holds no known
// name comes back as it is.
std::string TranslateSectorName(std::string_view text, bool bToPortuguese);

}  // namespace velmar
