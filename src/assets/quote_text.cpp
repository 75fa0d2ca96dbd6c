/*
 * Makes the text from the form, value and digits last set.
 */
#include "assets/quote_text.h"

#include "core/number_utils.h"
#include "platform/number_text.h"

namespace velmar {

const std::string& TQuoteText::Text() const {
  if (m_bStale) m_strText = Build();
  // Cleared after Build, so the text stays stale if Build throws.
  m_bStale = false;
  return m_strText;
}

std::string TQuoteText::Build() const {
  if (m_Form == TForm::Amount) return FormatAbbreviatedNumber(m_nDigits, m_dValue);
  std::string number = FloatToStrF(m_dValue, TFloatFormat::ffNumber, 18, m_nDigits);
  if (m_Form == TForm::Price) return number;
  // A negative number brings its own sign, and zero gets none.
  return (m_Form == TForm::Variation && m_dValue > 0 ? "+" : "") + number + "%";
}

}  // namespace velmar
