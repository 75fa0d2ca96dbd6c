// Dates as log lines and record dumps show them. The log forms never throw, whatever a damaged record holds. Any
// thread.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/number_text.h"
#include "platform/numbers.h"

namespace velmar {

// What `ValidDateOrSentinel` puts in place of a date that cannot be right.
inline constexpr TDateTime c_dtInvalidDate = -35'560;

// From 31 December 1899 to 5 July 2218.
constexpr bool IsDateInRange(TDateTime value) { return value >= 1 && value <= 116'334; }

constexpr TDateTime ValidDateOrSentinel(TDateTime value) {
  return IsDateInRange(value) || value == 0 ? value : c_dtInvalidDate;
}

// In the user's language; a whole number shows no time.
std::string DateTimeToLogStr(TDateTime value);
std::string DateTimeMsToLogStr(TDateTime value);

// How a remembered date text is made: `way` tells one way of writing a date from another, and is handed back.
using TMakeDateText = std::string (*)(TDateTime value, const void* way, const TFormatSettings& settings);

// The text that `make` gives for the date, from the thread's last few date texts, which a date's text depends on
// the date, the way and the settings alone, neither of which ever changes; made and kept when it is not among them.
// Valid until the thread's next date text.
const std::string& RememberedDateText(TDateTime value, const void* way, const TFormatSettings& settings,
                                      TMakeDateText make);

// A date that a log line keeps for its writer to format: its text is the one that DateTimeToLogStr, or with
// milliseconds DateTimeMsToLogStr, gives at the moment it is taken, in the language and settings of then.
class TLogDate {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string

  static TLogDate Of(TDateTime value);
  static TLogDate WithMs(TDateTime value);

  std::string Text() const;
  // The same text, without a copy, valid until this thread's next date text.
  std::string_view View() const { return m_pMask ? MaskedText() : std::string_view(OtherText()); }

 private:
  TLogDate(TDateTime value, const std::string* mask) : m_dtValue(value), m_pMask(mask) {}

  std::string_view MaskedText() const;
  // The text of a date without a mask: one of a few constants.
  const char* OtherText() const;

  TDateTime m_dtValue;
  const std::string* m_pMask;  // null where the text does not depend on the language
  const TFormatSettings* m_pSettings = &FormatSettings();
  bool m_bMs = false;
};

// A date that a log line keeps for its writer to format as DateTimeToStr gives it with the settings of the moment it
// is taken. A date outside the calendar is written at once, as it would have been.
class TLogDateTime {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string

  explicit TLogDateTime(TDateTime value);

  std::string Text() const;
  // The same text, without a copy, valid until this thread's next date text.
  std::string_view View() const;

 private:
  TDateTime m_dtValue;
  const TFormatSettings* m_pSettings = &FormatSettings();
  std::string m_strText;  // made at once for a date outside the calendar
};

// A number that a log line keeps for its writer to format, as FloatToStr, FloatToStrF in the form given, or for an
// amount CurrToStr, gives it with the settings of the moment it is taken.
class TLogNumber {
 public:
  using TLogByValue = void;
  using TLogPlainText = void;  // its formatter writes its text as a string, which AppendTo appends

  explicit TLogNumber(Extended value) : m_Value(value) {}
  explicit TLogNumber(Currency amount) : m_Amount(amount), m_Kind(TKind::Amount) {}
  TLogNumber(Extended value, TFloatFormat format, int precision, int digits)
      : m_Value(value), m_Kind(TKind::Formed), m_Format(format), m_nPrecision(precision), m_nDigits(digits) {}

  std::string Text() const;
  // The same text, appended to the line with no string of its own.
  void AppendTo(fmt::memory_buffer& line) const;

 private:
  enum class TKind : std::uint8_t { General, Amount, Formed };

  Extended m_Value = 0;
  Currency m_Amount;
  TKind m_Kind = TKind::General;
  TFloatFormat m_Format = TFloatFormat::ffGeneral;
  int m_nPrecision = 0;
  int m_nDigits = 0;
  const TFormatSettings* m_pSettings = &FormatSettings();
};

// The same in every language. Unlike the two above, it throws for a value that is no date.
inline std::string DateToDMYStr(TDateTime value) { return FormatDateTime("dd/mm/yyyy", value); }

}  // namespace velmar

template <>
struct fmt::formatter<velmar::TLogDate> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLogDate& date, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(date.View(), context);
  }
};

template <>
struct fmt::formatter<velmar::TLogDateTime> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLogDateTime& date, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(date.View(), context);
  }
};

template <>
struct fmt::formatter<velmar::TLogNumber> : fmt::formatter<std::string_view> {
  auto format(const velmar::TLogNumber& number, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(number.Text(), context);
  }
};
