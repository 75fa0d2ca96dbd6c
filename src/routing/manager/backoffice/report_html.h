// What the back-office reports share: the texts of the user's language, the value formats of the regional settings,
// and the escaping of record texts. Used on the connector thread by the report renderer and its builders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

// The translated texts of the reports, fetched once when the renderer is created.
struct TNotasTexts {
  std::string strDataNotAvailable;
  std::string strContinue;
  std::string strYes;
  std::string strNo;
  std::string strAtCredit;
  std::string strAtDebit;
  std::string strDisclaimer1;
  std::string strDisclaimer2;
  std::string strFullDateFormat;  // the language's day, month and year
  std::string strDayMonthFormat;

  static TNotasTexts FromTranslator();
};

// A record text made safe for both content and attribute values.
std::string HtmlText(std::string_view text);
// One UTF-16 unit of a record, such as a side letter, made safe likewise; a NUL gives the empty text.
std::string HtmlChar(char16_t ch);

std::string AmountText(double value);    // 1.234,56
std::string QuantityText(double value);  // 1.234
std::string CurrencyText(double value);  // R$ 1.234,56
std::string MoneyText(double value);     // "#,0.00"
std::string DateText(TDateTime value);
std::string DateOrBlank(TDateTime value);
std::string ValueSideText(double value);
const std::string& BoolToSN(const TNotasTexts& texts, bool value);
bool IsAllDigits(std::string_view text);
std::string ShadedRow(std::int64_t position);

}  // namespace velmar
