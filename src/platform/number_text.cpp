#include "platform/number_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/decimal_digits.h"
#include "platform/number_text_buffer.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr int c_MaxPrecision = 18;
constexpr int c_DefaultPrecision = 15;
constexpr int c_AnyDecimals = 9'999;
// The first whole number of more digits than c_MaxPrecision.
constexpr Extended c_WholeDigitsEnd = 1e18L;
constexpr std::uint64_t c_DigitsEnd = 1'000'000'000'000'000'000;
// The powers of ten by which a double's mantissa can be multiplied in 128 bits.
constexpr auto c_arPowersOfTen = [] {
  std::array<unsigned __int128, 23> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();
// The same up to c_MaxPrecision, as doubles: the first whole number of more digits than each precision.
constexpr auto c_arWholeEnds = [] {
  std::array<double, c_MaxPrecision + 1> ends{};
  for (std::size_t i = 0; i < ends.size(); ++i) ends[i] = static_cast<double>(c_arPowersOfTen[i]);
  return ends;
}();

// A finite value as 0.DIGITS x 10^exponent, rounded to a number of significant digits and of decimals.
class TDecimal {
 public:
  // The most digits that WriteDigits writes: the general form's decimals, or the fixed forms' whole digits.
  static constexpr int c_Run = c_MaxPrecision + 6;

  TDecimal(const Extended& value, int precision, int decimals) {
    std::memset(m_arDigits, '0', sizeof(m_arDigits));
    if (value == 0) return;
    const std::uint64_t digits = Decompose(std::fabs(value));
    RoundAt(digits, std::min(precision, m_nExponent + decimals));
    if (m_nCount == 0) m_nExponent = 0;
    m_bNegative = value < 0 && m_nCount > 0;
  }

  bool IsZero() const { return m_nCount == 0; }
  int Count() const { return m_nCount; }
  int Exponent() const { return m_nExponent; }
  bool IsNegative() const { return m_bNegative; }
  std::string Sign() const { return m_bNegative ? "-" : ""; }

  // Zero on either side of the significant digits.
  char Digit(int index) const { return index >= 0 && index < m_nCount ? m_arDigits[c_Lead + index] : '0'; }

  // The digits from `first` to `end`, at `out`: at most c_Run of them, from c_MaxPrecision places before the first
  // significant digit to c_MaxPrecision after it. c_Run characters are written in any case, so `out` must have that
  // many of room.
  char* WriteDigits(char* out, int first, int end) const {
    std::memcpy(out, m_arDigits + c_Lead + first, c_Run);
    return out + (end - first);
  }

 private:
  // The value's first c_MaxPrecision significant digits, as one number of that many digits; sets the exponent.
  std::uint64_t Decompose(Extended magnitude) {
    const auto narrow = static_cast<double>(magnitude);
    if (narrow == magnitude) {
      if (const auto digits = DecomposeDouble(narrow)) return digits;
    }
    // A whole number of at most c_MaxPrecision digits is its own digits, as the printing below would give them.
    if (magnitude < c_WholeDigitsEnd) {
      if (const auto whole = static_cast<std::uint64_t>(magnitude); static_cast<Extended>(whole) == magnitude) {
        m_nExponent = DecimalDigits(whole);
        return whole * c_arDecimalPowers[c_MaxPrecision - m_nExponent];
      }
    }
    char text[40];
    const auto print = [&](auto number) {
      return std::to_chars(text, std::end(text), number, std::chars_format::scientific, c_MaxPrecision - 1).ptr;
    };
    // Printing a double is several times faster, and nearly every value is one.
    const char* end = narrow == magnitude ? print(narrow) : print(magnitude);

    // The exponent follows the 'e'; its place is not taken from the length of the digits, so that a shorter text
    // never gives it a negative length.
    const char* exponent = std::find(static_cast<const char*>(text), end, 'e');
    std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
    const char* next = std::min<const char*>(text + 2, exponent);
    for (int i = 1; i < c_MaxPrecision; ++i) digits = digits * 10 + (next < exponent ? *next++ - '0' : 0);
    m_nExponent = exponent == end ? 0 : ExponentOf(exponent + 1, end) + 1;
    return digits;
  }

  // The c_MaxPrecision digits of a double from 1e-5 up to 2^52, as the printing gives them, without printing: the value
  // is its mantissa over a power of two, so the mantissa times a power of ten shifted right by that power is the
  // value's digits, and the bits shifted out say how to round them (to the nearest, and a tie to an even last digit).
  // A whole number shifts out nothing. Zero for any other value.
  std::uint64_t DecomposeDouble(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    const int shift = 1'075 - biased;  // the value is the mantissa over 2^shift
    if (biased == 0 || shift <= 0 || shift >= 128) return 0;
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    // 10^floor(p log10 2) <= 2^p <= value < 2^(p + 1), with p the value's binary exponent: the value has one or two
    // whole digits more than that power has zeros, so this scale gives c_MaxPrecision digits or one more.
    int scale = c_MaxPrecision - 1 - (((biased - 1'023) * 78'913) >> 18);
    unsigned __int128 product;
    std::uint64_t digits;
    for (;; --scale) {
      if (scale < 0 || scale >= static_cast<int>(c_arPowersOfTen.size())) return 0;
      product = mantissa * c_arPowersOfTen[scale];
      digits = static_cast<std::uint64_t>(product >> shift);
      if (digits < c_DigitsEnd) break;
    }
    if (digits < c_DigitsEnd / 10) return 0;
    const auto rest = product & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const auto half = static_cast<unsigned __int128>(1) << (shift - 1);
    m_nExponent = c_MaxPrecision - scale;
    if (rest > half || (rest == half && digits % 2 != 0)) {
      if (++digits == c_DigitsEnd) {
        digits /= 10;
        ++m_nExponent;
      }
    }
    return digits;
  }

  // What to_chars writes after the 'e': a sign and two digits or more.
  static int ExponentOf(const char* next, const char* end) {
    const bool negative = next != end && *next == '-';
    if (next != end && (*next == '-' || *next == '+')) ++next;
    int value = 0;
    for (; next != end; ++next) value = value * 10 + (*next - '0');
    return negative ? -value : value;
  }

  // Keeps the first `count` of the c_MaxPrecision digits, rounded half up by the digit after them, less the zeros
  // that end them.
  void RoundAt(std::uint64_t digits, int count) {
    if (count < 0) return;
    std::uint64_t kept = digits;
    if (count < c_MaxPrecision) {
      const std::uint64_t unit = c_arDecimalPowers[c_MaxPrecision - count];
      kept = digits / unit;
      // All nines, or no digit kept, round up to a one of a higher exponent.
      if (digits % unit >= unit / 2 && ++kept == c_arDecimalPowers[count]) {
        kept = 1;
        count = 1;
        ++m_nExponent;
      }
    }
    if (kept == 0) return;
    while (kept % 100'000'000 == 0) {
      kept /= 100'000'000;
      count -= 8;
    }
    if (kept % 10'000 == 0) {
      kept /= 10'000;
      count -= 4;
    }
    if (kept % 100 == 0) {
      kept /= 100;
      count -= 2;
    }
    if (kept % 10 == 0) {
      kept /= 10;
      count -= 1;
    }
    m_nCount = count;
    PutDecimal(m_arDigits + c_Lead, kept, false, count);
  }

  // The significant digits start c_Lead places in, and zeros fill the rest: those before them, and those after, up to
  // c_Run places past the last place that WriteDigits starts from.
  static constexpr int c_Lead = c_MaxPrecision;
  char m_arDigits[c_Lead + c_MaxPrecision + c_Run];
  int m_nCount = 0;
  int m_nExponent = 0;
  bool m_bNegative = false;
};

// Told apart by arithmetic rather than by comparing with the largest extended value: where extended arithmetic is
// carried out at double precision (as under some emulators and profilers), that largest value rounds to infinity and
// infinity would pass for finite.
bool IsFiniteValue(const Extended& value) { return value - value == 0; }

char* WriteText(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

char* WriteNonFinite(char* out, const Extended& value) {
  return WriteText(out, std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF");
}

// `remaining` counts the whole digits that are still to follow.
void AppendWholeDigit(std::string& text, char digit, int remaining, char group_separator) {
  text += digit;
  if (group_separator && remaining > 0 && remaining % 3 == 0) text += group_separator;
}

// Room for the longest text of FloatToStrF but for a currency string: a sign, c_MaxPrecision whole digits with their
// groups, a separator and the decimals, whose run of digits writes TDecimal::c_Run characters. The general and
// exponent forms take less.
constexpr std::size_t c_TextRoom = 1 + c_MaxPrecision * 4 / 3 + 1 + TDecimal::c_Run;

// A fixed-point number without its sign: at most c_MaxPrecision whole digits with their groups, then `decimals`
// decimals, at most c_MaxPrecision + 3 (General's smallest exponent).
char* WriteUnsignedFixed(char* out, const TDecimal& number, int decimals, char decimal_separator,
                         char group_separator) {
  const int whole = number.Exponent();
  if (whole <= 0) {
    *out++ = '0';
  } else if (!group_separator) {
    out = number.WriteDigits(out, 0, whole);
  } else {
    for (int i = 0; i < whole; ++i) {
      *out++ = number.Digit(i);
      const int remaining = whole - i - 1;
      if (remaining > 0 && remaining % 3 == 0) *out++ = group_separator;
    }
  }
  if (decimals <= 0) return out;
  *out++ = decimal_separator;
  return number.WriteDigits(out, whole, whole + decimals);
}

char* WriteFixed(char* out, const TDecimal& number, int decimals, char decimal_separator, char group_separator = 0) {
  if (number.IsNegative()) *out++ = '-';
  return WriteUnsignedFixed(out, number, decimals, decimal_separator, group_separator);
}

// A sign, unless the exponent is positive and no plus is shown, and at least `min_digits` digits.
char* WriteExponent(char* out, int exponent, int min_digits, bool show_plus) {
  if (exponent < 0) {
    *out++ = '-';
  } else if (show_plus) {
    *out++ = '+';
  }
  const fmt::format_int digits(std::abs(exponent));
  const auto count = static_cast<int>(digits.size());
  if (min_digits > count) out = std::fill_n(out, min_digits - count, '0');
  return std::copy_n(digits.data(), count, out);
}

std::string ExponentText(int exponent, int min_digits, bool show_plus) {
  std::string text(static_cast<std::size_t>(std::max(min_digits, 0)) + 16, '\0');
  text.resize(static_cast<std::size_t>(WriteExponent(text.data(), exponent, min_digits, show_plus) - text.data()));
  return text;
}

char* WriteScientific(char* out, const TDecimal& number, int digits, int exponent_digits, bool show_plus,
                      char separator) {
  if (number.IsNegative()) *out++ = '-';
  *out++ = number.Digit(0);
  if (digits > 1) {
    *out++ = separator;
    out = number.WriteDigits(out, 1, digits);
  }
  *out++ = 'E';
  const int exponent = number.IsZero() ? 0 : number.Exponent() - 1;
  return WriteExponent(out, exponent, exponent_digits > 4 ? 0 : exponent_digits, show_plus);
}

char* WriteGeneral(char* out, const Extended& value, int precision, int exponent_digits, char separator) {
  const TDecimal number(value, precision, c_AnyDecimals);
  if (number.Exponent() > precision || number.Exponent() < -3) {
    return WriteScientific(out, number, number.Count(), exponent_digits, false, separator);
  }
  return WriteFixed(out, number, number.Count() - number.Exponent(), separator);
}

// A whole number of at most `precision` digits, as the general, fixed and number forms show it: nothing rounds, so it
// is its own digits and their groups, then `decimals` zeros. Null, with nothing written, for any other value. One test
// tells both that the value is a double and that it is whole: its truncation, as an extended value, is the value.
// Zero, of either sign, is a "0".
[[gnu::always_inline]] inline char* WriteWholeNumber(char* out, const Extended& value, int precision, int decimals,
                                                     char decimal_separator, char group_separator) {
  const auto narrow = static_cast<double>(value);
  if (!(std::fabs(narrow) < c_arWholeEnds[precision])) return nullptr;
  const auto whole = static_cast<std::int64_t>(narrow);
  if (static_cast<Extended>(whole) != value) return nullptr;
  if (whole < 0) *out++ = '-';
  const std::uint64_t magnitude = whole < 0 ? 0 - static_cast<std::uint64_t>(whole) : static_cast<std::uint64_t>(whole);
  const int count = DecimalDigits(magnitude);
  if (!group_separator || magnitude < 1'000) {
    PutDecimal(out, magnitude, false, count);
    out += count;
  } else {
    char digits[c_MaxPrecision];
    PutDecimal(digits, magnitude, false, count);
    for (int i = 0; i < count; ++i) {
      *out++ = digits[i];
      const int remaining = count - i - 1;
      if (remaining > 0 && remaining % 3 == 0) *out++ = group_separator;
    }
  }
  if (decimals > 0) {
    *out++ = decimal_separator;
    std::memset(out, '0', c_MaxPrecision);
    out += decimals;
  }
  return out;
}

// The texts of WriteFloat below of a value that is no number, rounds, has more digits than the precision, or is no
// double, and of every value in the exponent and currency forms.
[[gnu::noinline]] char* WriteRounded(char* out, const Extended& value, TFloatFormat format, int precision, int digits,
                                     const TFormatSettings& settings) {
  using enum TFloatFormat;
  if (!IsFiniteValue(value)) return WriteNonFinite(out, value);
  const char separator = settings.DecimalSeparator;
  if (format == ffGeneral) return WriteGeneral(out, value, precision, digits, separator);
  if (format == ffExponent) {
    return WriteScientific(out, {value, precision, c_AnyDecimals}, precision, digits, true, separator);
  }

  const TDecimal number(value, precision, digits);
  if (number.Exponent() > precision) return WriteGeneral(out, value, precision, 0, separator);
  const char group = format == ffFixed ? 0 : settings.ThousandSeparator;
  if (format == ffCurrency && !settings.CurrencyString.empty()) {
    if (number.IsNegative()) *out++ = '-';
    out = WriteText(out, settings.CurrencyString);
    *out++ = ' ';
    return WriteUnsignedFixed(out, number, digits, separator, group);
  }
  return WriteFixed(out, number, digits, separator, group);
}

// FloatToStrF's text at `out`, which has c_TextRoom characters of room and, for the currency form, those of the
// currency string and a blank. In line, where the whole numbers, zero among them and the commonest values of a log
// line's numbers, take a few steps: the value is tested for a whole number before anything else, since a value that
// is no number fails that test too.
[[gnu::always_inline]] inline char* WriteFloat(char* out, const Extended& value, TFloatFormat format, int precision,
                                               int digits, const TFormatSettings& settings) {
  using enum TFloatFormat;
  precision = std::clamp(precision, 2, c_MaxPrecision);
  digits = std::clamp(digits, 0, c_MaxPrecision);
  if (format == ffGeneral || format == ffFixed || format == ffNumber) {
    const char group = format == ffNumber ? settings.ThousandSeparator : 0;
    char* end =
        WriteWholeNumber(out, value, precision, format == ffGeneral ? 0 : digits, settings.DecimalSeparator, group);
    if (end) return end;
  }
  return WriteRounded(out, value, format, precision, digits, settings);
}

char* WriteGeneralFloat(char* out, const Extended& value, const TFormatSettings& settings) {
  return WriteFloat(out, value, TFloatFormat::ffGeneral, c_DefaultPrecision, 0, settings);
}

// An amount in the general form with c_MaxPrecision digits. One of fewer than 10^18 units has no more digits than
// that, so nothing rounds: its text is its whole units and, unless they are none, the units' decimals without the
// zeros that end them, as the amount's exact value gives them. Larger amounts round as extended values.
char* WriteCurrency(char* out, Currency value, const TFormatSettings& settings) {
  constexpr auto c_Limit = static_cast<std::int64_t>(c_DigitsEnd);
  constexpr int c_Places = 4;  // the decimals of a unit
  static_assert(c_arDecimalPowers[c_Places] == Currency::c_Scale);
  const std::int64_t units = value.nUnits;
  if (units <= -c_Limit || units >= c_Limit) {
    return WriteFloat(out, value.ToExtended(), TFloatFormat::ffGeneral, c_MaxPrecision, 0, settings);
  }
  if (units < 0) *out++ = '-';
  const auto magnitude = static_cast<std::uint64_t>(units < 0 ? -units : units);
  const std::uint64_t whole = magnitude / Currency::c_Scale;
  auto decimals = static_cast<std::uint32_t>(magnitude % Currency::c_Scale);
  const int count = DecimalDigits(whole);
  PutDecimal(out, whole, false, count);
  out += count;
  if (decimals == 0) return out;
  *out++ = settings.DecimalSeparator;
  int shown = c_Places;
  for (; decimals % 10 == 0; decimals /= 10) --shown;
  PutDecimal(out, decimals, false, shown);
  return out + shown;
}

// The room that WriteFloat needs for a form under `settings`.
std::size_t TextRoom(TFloatFormat format, const TFormatSettings& settings) {
  return format == TFloatFormat::ffCurrency ? c_TextRoom + settings.CurrencyString.size() + 1 : c_TextRoom;
}

// A text that `write` puts at the address it is given, with `room` characters there, and whose end it returns.
template <class Write>
std::string TextOf(std::size_t room, const Write& write) {
  if (constexpr std::size_t c_Room = c_TextRoom + 16; room <= c_Room) {
    std::array<char, c_Room> text;
    return {text.data(), write(text.data())};
  }
  std::string text(room, '\0');
  text.resize(static_cast<std::size_t>(write(text.data()) - text.data()));
  return text;
}

template <class Write>
void AppendTextOf(fmt::memory_buffer& out, std::size_t room, const Write& write) {
  const std::size_t size = out.size();
  out.try_reserve(size + room);
  out.try_resize(static_cast<std::size_t>(write(out.data() + size) - out.data()));
}

// A whole number of fewer than nine digits in the general, fixed and number forms, as WriteFloat writes it, appended
// in line: the commonest values of a log line's numbers, zero among them. False, with nothing written, for any other
// value, for a number that the number form groups, for a precision below eight or a count of decimals that WriteFloat
// clamps, and where the buffer lacks the room of the longest such text. A sign is put in its place in any case, and
// taken in only for a negative number.
[[gnu::always_inline]] inline bool AppendPlainWhole(fmt::memory_buffer& out, const Extended& value, TFloatFormat format,
                                                    int precision, int digits, const TFormatSettings& settings) {
  using enum TFloatFormat;
  constexpr int c_Digits = 8;
  constexpr std::size_t c_Room = 1 + c_Digits + 1 + c_MaxPrecision;
  if (format != ffGeneral && format != ffFixed && format != ffNumber) return false;
  if (precision < c_Digits || static_cast<unsigned>(digits) > c_MaxPrecision) return false;
  const std::size_t size = out.size();
  if (size + c_Room > out.capacity()) return false;
  char* at = out.data() + size;
  if (value == 0) {
    *at++ = '0';
  } else {
    const bool grouped = format == ffNumber && settings.ThousandSeparator;
    const auto narrow = static_cast<double>(value);
    if (!(std::fabs(narrow) < (grouped ? 1'000 : c_arWholeEnds[c_Digits]))) return false;
    const auto whole = static_cast<std::int32_t>(narrow);
    if (static_cast<Extended>(whole) != value) return false;
    *at = '-';
    at += whole < 0 ? 1 : 0;
    const auto magnitude = static_cast<std::uint32_t>(whole < 0 ? -whole : whole);
    const int count = DecimalDigits(magnitude);
    PutFewDigits(at, magnitude, count);
    at += count;
  }
  if (format != ffGeneral && digits > 0) {
    *at++ = settings.DecimalSeparator;
    std::memset(at, '0', c_MaxPrecision);
    at += digits;
  }
  out.try_resize(static_cast<std::size_t>(at - out.data()));
  return true;
}

// AppendFloatToStrF of what AppendPlainWhole does not take. Its arguments are those of AppendFloatToStrF, so that
// the call from there is a jump.
[[gnu::noinline]] void AppendOtherFloatToStrF(fmt::memory_buffer& out, const Extended& value, TFloatFormat format,
                                              int precision, int digits, const TFormatSettings& settings) {
  AppendTextOf(out, TextRoom(format, settings),
               [&](char* at) { return WriteFloat(at, value, format, precision, digits, settings); });
}

// AppendFloatToStr of any value but zero, apart so that the zero's way saves no registers.
[[gnu::noinline]] void AppendOtherFloatToStr(fmt::memory_buffer& out, const Extended& value,
                                             const TFormatSettings& settings) {
  if (AppendPlainWhole(out, value, TFloatFormat::ffGeneral, c_DefaultPrecision, 0, settings)) return;
  AppendTextOf(out, c_TextRoom, [&](char* at) { return WriteGeneralFloat(at, value, settings); });
}

// One section of a `FormatFloat` mask.
struct TMaskSection {
  enum class TKind { Literal, Digit, Exponent };
  struct TItem {
    TKind kind;
    char character;
  };

  std::vector<TItem> items;
  int nDigits = 0;
  std::optional<int> nPoint;  // Placeholders before the decimal point.
  int nFirstZero = MaxInt;    // The placeholders from the first "0" to the last always show a digit.
  int nEndOfZeros = 0;
  bool bGrouped = false;
  bool bScientific = false;
  bool bExponentPlus = false;
  int nExponentDigits = 0;

  int WholeDigits() const { return nPoint.value_or(nDigits); }

  void AddDigit(char placeholder) {
    if (placeholder == '0') {
      nFirstZero = std::min(nFirstZero, nDigits);
      nEndOfZeros = nDigits + 1;
    }
    ++nDigits;
    items.push_back({TKind::Digit, placeholder});
  }

  // `rest` starts at the sign that follows the letter.
  void AddExponent(char letter, std::string_view& rest) {
    bScientific = true;
    bExponentPlus = rest.front() == '+';
    for (rest.remove_prefix(1); rest.starts_with('0'); rest.remove_prefix(1)) ++nExponentDigits;
    items.push_back({TKind::Exponent, letter});
  }
};

std::vector<TMaskSection> ParseMask(std::string_view mask) {
  std::vector<TMaskSection> sections(1);
  char quote = 0;
  while (!mask.empty()) {
    const char c = mask.front();
    mask.remove_prefix(1);
    auto& section = sections.back();
    if (quote ? c == quote : c == '"' || c == '\'') {
      quote = quote ? 0 : c;
    } else if (quote) {  // NOLINT(bugprone-branch-clone): inside quotes nothing below applies
      section.items.push_back({TMaskSection::TKind::Literal, c});
    } else if (c == ';') {
      sections.emplace_back();
    } else if (c == '0' || c == '#') {
      section.AddDigit(c);
    } else if (c == '.') {
      section.nPoint = section.WholeDigits();
    } else if (c == ',') {
      section.bGrouped = true;
    } else if (UpCase(c) == 'E' && (mask.starts_with('+') || mask.starts_with('-'))) {
      section.AddExponent(c, mask);
    } else {
      section.items.push_back({TMaskSection::TKind::Literal, c});
    }
  }
  return sections;
}

TDecimal RoundForSection(const Extended& value, const TMaskSection& section) {
  if (section.bScientific) return {value, std::clamp(section.nDigits, 1, c_MaxPrecision), c_AnyDecimals};
  return {value, c_MaxPrecision, section.nDigits - section.WholeDigits()};
}

std::string ApplySection(const TMaskSection& section, const TDecimal& number, const TFormatSettings& settings) {
  const int places = section.WholeDigits();
  const int point = section.bScientific && !number.IsZero() ? places : number.Exponent();
  const int shown_whole = std::max({point, places - section.nFirstZero, 0});
  const int shown_decimals = std::max(number.Count() - point, section.nEndOfZeros - places);
  const char group_separator = section.bGrouped && !section.bScientific ? settings.ThousandSeparator : 0;

  std::string text;
  // Place 0 is the units, 1 the tens and -1 the tenths.
  const auto append_place = [&](int place) {
    if (place >= shown_whole || -place > std::max(shown_decimals, 0)) return;
    if (place == -1) text += settings.DecimalSeparator;
    AppendWholeDigit(text, number.Digit(point - 1 - place), place, group_separator);
  };

  int next_place = std::max(shown_whole, places) - 1;
  int placeholder_place = places - 1;
  for (const auto& item : section.items) {
    if (item.kind == TMaskSection::TKind::Digit) {
      // The first placeholder also takes the whole digits that have none of their own.
      while (next_place >= placeholder_place) append_place(next_place--);
      --placeholder_place;
    } else {
      text += item.character;
    }
    if (item.kind == TMaskSection::TKind::Exponent) {
      text += ExponentText(number.Exponent() - point, section.nExponentDigits, section.bExponentPlus);
    }
  }
  return text;
}

}  // namespace

std::string HexDigits(std::uint64_t value, int min_digits) {
  return fmt::format("{:0{}X}", value, std::max(min_digits, 1));
}

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  return TextOf(TextRoom(format, settings),
                [&](char* out) { return WriteFloat(out, value, format, precision, digits, settings); });
}

std::string FloatToStr(Extended value, const TFormatSettings& settings) {
  return TextOf(c_TextRoom, [&](char* out) { return WriteGeneralFloat(out, value, settings); });
}

std::string CurrToStr(Currency value, const TFormatSettings& settings) {
  return TextOf(c_TextRoom, [&](char* out) { return WriteCurrency(out, value, settings); });
}

void AppendFloatToStrF(fmt::memory_buffer& out, const Extended& value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings) {
  if (AppendPlainWhole(out, value, format, precision, digits, settings)) return;
  AppendOtherFloatToStrF(out, value, format, precision, digits, settings);
}

// Zero, of either sign, is "0" in the general form, as WriteWholeNumber has it: the commonest value of a log line's
// numbers takes no detour through the forms.
void AppendFloatToStr(fmt::memory_buffer& out, const Extended& value, const TFormatSettings& settings) {
  if (value != 0) return AppendOtherFloatToStr(out, value, settings);
  out.push_back('0');
}

// Zero, as for AppendFloatToStr.
void AppendCurrToStr(fmt::memory_buffer& out, Currency value, const TFormatSettings& settings) {
  if (value.nUnits == 0) return out.push_back('0');
  AppendTextOf(out, c_TextRoom, [&](char* at) { return WriteCurrency(at, value, settings); });
}

std::string FormatFloat(std::string_view mask, Extended value, const TFormatSettings& settings) {
  if (!IsFiniteValue(value)) return FloatToStr(value, settings);
  constexpr std::size_t c_Positive = 0, c_Negative = 1, c_Zero = 2;
  const auto sections = ParseMask(mask);
  const auto given_or_first = [&](std::size_t index) {
    return index < sections.size() && !sections[index].items.empty() ? index : c_Positive;
  };

  auto index = given_or_first(value < 0 ? c_Negative : c_Positive);
  const auto number = RoundForSection(value, sections[index]);
  if (number.IsZero()) index = given_or_first(c_Zero);

  const auto& section = sections[index];
  if (section.items.empty() || (!section.bScientific && number.Exponent() > c_MaxPrecision)) {
    return FloatToStr(value, settings);
  }
  return (index == c_Positive ? number.Sign() : "") + ApplySection(section, number, settings);
}

}  // namespace velmar
