/*
 * Makes the small pieces of HTML and text that the back-office reports are put together from.
 * FromTranslator looks up the fixed texts of the user's language and hands them back by value; the
 * other functions work from their arguments alone and keep nothing. Escaping belongs to raw record
 * texts and must be done once, since some results here, such as that of ShadedRow, are already
 * markup.
 */
#include "routing/manager/backoffice/report_html.h"

#include <algorithm>
#include <cmath>

#include "core/constant_texts.h"
#include "core/translator.h"
#include "platform/encodings.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strModule = "NotasCorretagemFormU";

}  // namespace

TNotasTexts TNotasTexts::FromTranslator() {
  const auto text = [](std::string_view key) { return Translate(c_strModule, key); };
  return {.strDataNotAvailable = text("DataNotAvailable"),
          .strContinue = text("Continue"),
          .strYes = text("S"),
          .strNo = text("N"),
          .strAtCredit = text("AtCredit"),
          .strAtDebit = text("AtDebit"),
          .strDisclaimer1 = text("Disclaimer1"),
          .strDisclaimer2 = text("Disclaimer2"),
          .strFullDateFormat = GetDateFormatByLanguage(),
          .strDayMonthFormat = GetDayMonthFormatByLanguage()};
}

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass that writes to a separate text, so the ampersand of an entity just added is not
  // escaped again. The bytes of a multi-byte UTF-8 character match no case and are copied as they
  // are.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlChar(char16_t ch) {
  if (ch == 0) return {};
  return HtmlText(Utf16ToUtf8(std::u16string_view(&ch, 1)));
}

std::string AmountText(double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 2); }
std::string QuantityText(double value) { return FloatToStrF(value, TFloatFormat::ffNumber, 18, 0); }
std::string CurrencyText(double value) { return FloatToStrF(value, TFloatFormat::ffCurrency, 18, 2); }
std::string MoneyText(double value) { return FormatFloat("#,0.00", value); }
std::string DateText(TDateTime value) { return DateToStr(value); }
// A date of zero gives an entity, not plain text: escaping the result would show the entity's
// letters in the cell.
std::string DateOrBlank(TDateTime value) { return value == 0 ? "&nbsp;" : DateToStr(value); }

// A value that is not a number is neither at or below zero, so it reads as credit.
std::string ValueSideText(double value) { return value <= 0 ? "D" : "C"; }

// The result refers into `texts`, which must outlive it.
const std::string& BoolToSN(const TNotasTexts& texts, bool value) { return value ? texts.strYes : texts.strNo; }

// An empty text answers true, so a caller that needs at least one digit checks for that itself. A
// sign or a separator answers false.
bool IsAllDigits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string ShadedRow(std::int64_t position) { return position % 2 != 0 ? "<tr class=\"gray\">" : "<tr>"; }

}  // namespace velmar
