// One display text of a quote. A change only notes the number, and the first read after it makes the text: quotes
// change far more often than anyone reads their texts. A member of its quote, used on the quote's thread.
#pragma once

#include <cstdint>
#include <string>

namespace velmar {

class TQuoteText {
 public:
  void SetPrice(double value, std::int32_t digits) { Set(TForm::Price, value, digits); }
  // 1.23M
  void SetAmount(double value) { Set(TForm::Amount, value, 2); }
  // +1.50%
  void SetVariation(double percent) { Set(TForm::Variation, percent, 2); }
  // 1.50%
  void SetPercent(double percent) { Set(TForm::Percent, percent, 2); }

  // Empty until a number is set.
  const std::string& Text() const;

 private:
  enum class TForm : std::uint8_t { Price, Amount, Variation, Percent };

  void Set(TForm form, double value, std::int32_t digits) {
    m_Form = form;
    m_dValue = value;
    m_nDigits = digits;
    m_bStale = true;
  }
  std::string Build() const;

  double m_dValue = 0;
  std::int32_t m_nDigits = 0;
  TForm m_Form{};
  mutable bool m_bStale = false;
  mutable std::string m_strText;
};

}  // namespace velmar
