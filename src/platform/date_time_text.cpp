#include "platform/date_time_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/date_time.h"
#include "platform/digit_pairs.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::array<std::string_view, 7> c_DayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                        "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 13> c_MonthNames = {"",        "January",  "February", "March",  "April",
                                                           "May",     "June",     "July",     "August", "September",
                                                           "October", "November", "December"};

// A field of a mask (its lower-case letter and the characters that spell it), or a literal.
struct TMaskToken {
  static constexpr char c_Literal = 0;
  static constexpr char c_DayHalf = 'a';

  char field;
  std::string_view text;
};

// Cuts a mask into tokens, settling which `m` are minutes and putting in the separators.
class TMaskScanner {
 public:
  TMaskScanner(std::string_view mask, const TFormatSettings& settings) : m_strRest(mask), m_Settings(settings) {}

  std::optional<TMaskToken> Next() {
    if (m_strRest.empty()) return std::nullopt;
    const char c = LowCase(m_strRest.front());
    if (c == '"' || c == '\'') return Quoted(c);
    if (c == 'a') return DayHalf();
    if (IsFieldLetter(c)) return Field(c);

    const auto text = Take(1);
    if (c == '/') return Separator(m_Settings.DateSeparator);
    if (c == ':') return Separator(m_Settings.TimeSeparator);
    return TMaskToken{TMaskToken::c_Literal, text};
  }

  static bool IsFieldLetter(char c) {
    switch (c) {
      case 'c':
      case 'd':
      case 'h':
      case 'm':
      case 'n':
      case 's':
      case 't':
      case 'y':
      case 'z': return true;
      default: return false;
    }
  }

  // Whether the hour just read is followed by an am/pm mark before any other hour.
  bool IsTwelveHour() const {
    for (auto ahead = *this; const auto token = ahead.Next();) {
      if (token->field == TMaskToken::c_DayHalf) return true;
      if (token->field == 'h') break;
    }
    return false;
  }

 private:
  std::string_view Take(std::size_t count) {
    const auto text = m_strRest.substr(0, count);
    m_strRest.remove_prefix(text.size());
    return text;
  }

  static TMaskToken Separator(const char& separator) {
    return {TMaskToken::c_Literal, {&separator, separator ? 1U : 0U}};
  }

  TMaskToken Quoted(char quote) {
    Take(1);
    const auto text = Take(m_strRest.find(quote));
    Take(1);
    return {TMaskToken::c_Literal, text};
  }

  TMaskToken DayHalf() {
    for (const std::string_view mark : {"am/pm", "ampm", "a/p"}) {
      if (StartsText(mark, m_strRest)) return {TMaskToken::c_DayHalf, Take(mark.size())};
    }
    return {TMaskToken::c_Literal, Take(1)};
  }

  TMaskToken Field(char letter) {
    std::size_t count = 1;
    while (count < m_strRest.size() && LowCase(m_strRest[count]) == letter) ++count;
    m_cLastField = letter == 'm' && m_cLastField == 'h' ? 'n' : letter;
    return {m_cLastField, Take(count)};
  }

  std::string_view m_strRest;
  const TFormatSettings& m_Settings;
  char m_cLastField = 0;
};

// The most characters that a field's number takes: a sign and ten digits, or zeros up to a width of at most four.
constexpr std::size_t c_nLongestNumber = 11;

char* PutDigitPair(char* out, unsigned number) {
  PutTwoDigits(out, number);
  return out + 2;
}

// Writes a field's number, with zeros in front up to `width`, and returns the end.
char* PutDateNumber(char* out, int number, std::size_t width) {
  // Every field but a year past 9999 has at most four digits, and none is wider than four.
  if (number >= 0 && number < 10'000 && width <= 4) {
    const auto value = static_cast<unsigned>(number);
    const std::size_t digits = value >= 1'000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    switch (std::max(width, digits)) {
      case 4: return PutDigitPair(PutDigitPair(out, value / 100), value % 100);
      case 3: *out++ = static_cast<char>('0' + value / 100); return PutDigitPair(out, value % 100);
      case 2: return PutDigitPair(out, value);
      default: *out++ = static_cast<char>('0' + value); return out;
    }
  }
  const fmt::format_int digits(number);
  out = std::fill_n(out, width - std::min(width, digits.size()), '0');
  return std::copy_n(digits.data(), digits.size(), out);
}

// The same for a number below 100 and a width of one or two: a month, a day or a field of the time.
char* PutSmallDateNumber(char* out, int number, std::size_t width) {
  const auto value = static_cast<unsigned>(number);
  if (width == 2 || value >= 10) return PutDigitPair(out, value);
  *out = static_cast<char>('0' + value);
  return out + 1;
}

void AppendDateNumber(std::string& text, int number, std::size_t width) {
  std::array<char, c_nLongestNumber> digits{};
  text.append(digits.data(), PutDateNumber(digits.data(), number, width));
}

class TDateWriter {
  // A mask is about as long as its text, but for names of days and months and masks that stand for others.
  static constexpr std::size_t c_nRoomToGrow = 16;

 public:
  TDateWriter(TDateTime value, const TFormatSettings& settings)
      : m_dtValue(value), m_Date(DecodeDate(value)), m_Time(DecodeTime(value)), m_Settings(settings) {}

  std::string Write(std::string_view mask) && {
    m_strText.reserve(mask.size() + c_nRoomToGrow);
    AppendMask(mask.empty() ? "c" : mask);
    return std::move(m_strText);
  }

 private:
  void AppendMask(std::string_view mask) {
    // A mask of the settings could name itself.
    if (m_nDepth == 2) return;
    ++m_nDepth;
    for (TMaskScanner scanner(mask, m_Settings); const auto token = scanner.Next();) Append(*token, scanner);
    --m_nDepth;
  }

  void Append(const TMaskToken& token, const TMaskScanner& scanner) {
    const auto count = token.text.size();
    const std::size_t width = count > 1 ? 2 : 1;
    switch (token.field) {
      case 'y': return count > 2 ? AppendNumber(m_Date.nYear, 4) : AppendNumber(m_Date.nYear % 100, 2);
      case 'm': return count > 2 ? AppendName(c_MonthNames[m_Date.nMonth], count) : AppendNumber(m_Date.nMonth, width);
      case 'd': return AppendDay(count);
      case 'h': return AppendNumber(scanner.IsTwelveHour() ? (m_Time.nHour + 11) % 12 + 1 : m_Time.nHour, width);
      case 'n': return AppendNumber(m_Time.nMinute, width);
      case 's': return AppendNumber(m_Time.nSecond, width);
      case 'z': return AppendNumber(m_Time.nMilliSecond, std::min<std::size_t>(count, 3));
      case 't': return AppendMask(count == 1 ? m_Settings.ShortTimeFormat : m_Settings.LongTimeFormat);
      case 'c': return AppendDateAndTime();
      case TMaskToken::c_DayHalf: return AppendDayHalf(token.text);
      default: m_strText += token.text;
    }
  }

  void AppendNumber(int number, std::size_t width) { AppendDateNumber(m_strText, number, width); }

  void AppendName(std::string_view name, std::size_t count) { m_strText += count == 3 ? name.substr(0, 3) : name; }

  void AppendDay(std::size_t count) {
    if (count <= 2) return AppendNumber(m_Date.nDay, count);
    if (count <= 4) return AppendName(c_DayNames[DayOfWeek(m_dtValue) - 1], count);
    AppendMask(count == 5 ? m_Settings.ShortDateFormat : m_Settings.LongDateFormat);
  }

  void AppendDateAndTime() {
    AppendMask(m_Settings.ShortDateFormat);
    if (m_Time == TTimeParts{}) return;
    m_strText += ' ';
    AppendMask(m_Settings.LongTimeFormat);
  }

  void AppendDayHalf(std::string_view mark) {
    const bool morning = m_Time.nHour < 12;
    const auto slash = mark.find('/');
    if (slash == mark.npos) {
      m_strText += morning ? m_Settings.TimeAMString : m_Settings.TimePMString;
    } else {
      m_strText += morning ? mark.substr(0, slash) : mark.substr(slash + 1);
    }
  }

  TDateTime m_dtValue;
  TDateParts m_Date;
  TTimeParts m_Time;
  const TFormatSettings& m_Settings;
  std::string m_strText;
  int m_nDepth = 0;
};

// A mask cut into its steps once, for the masks that name only numbers and fixed texts: those of the logs, which
// format several dates a line. A step is a field with its width, or a literal kept in the mask's own text. The text of
// the steps up to the first field of the time is kept for each of the last two days written, since a thread's dates
// mostly fall on one day, or on it and a day that stands for none: a day's dates then cost only the writing of their
// time, behind its day's kept text. Where the time is a fixed clock, of hours, minutes and seconds of two digits and
// perhaps milliseconds of three, in this order, as in the log masks of every language, its literals stay in the kept
// text too, and only its digits are written over the last ones.
class TCompiledMask {
 public:
  // Empty when the mask needs the scanner at every use: names, am/pm marks, or masks of the settings.
  static std::optional<TCompiledMask> Compile(std::string_view mask, const TFormatSettings& settings) {
    // An empty mask stands for the settings' date and time.
    if (mask.empty()) return std::nullopt;
    TCompiledMask compiled;
    for (TMaskScanner scanner(mask, settings); const auto token = scanner.Next();) {
      if (!compiled.Add(*token)) return std::nullopt;
    }
    const auto time = std::find_if(compiled.m_lstSteps.begin(), compiled.m_lstSteps.end(),
                                   [](const TStep& step) { return IsTimeField(step.field); });
    compiled.m_nDaySteps = static_cast<std::size_t>(time - compiled.m_lstSteps.begin());
    compiled.FindFixedClock();
    return compiled;
  }

  // The same text as TDateWriter would write, and the same failure for a value that is no date, before anything is
  // written. Valid until this mask's next text.
  std::string_view Text(TDateTime value) const {
    // A line shows the same date twice in a row often enough (a creation and a last change, a server's time and the
    // exchange's): its text then stands as it was written.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (bits == m_nLastValueBits && m_nLastLength != 0) return {m_arKeptDays[m_nLastKept].arText.data(), m_nLastLength};
    const std::string_view text = WriteText(value);
    m_nLastValueBits = bits;
    m_nLastLength = text.size();
    return text;
  }

 private:
  std::string_view WriteText(TDateTime value) const {
    std::int64_t day = 0;
    unsigned milliseconds = 0;
    if (value >= 0) {
      // Its milliseconds are whole days and the time of the day, rounded to the millisecond and at midnight on the
      // next day.
      const std::int64_t all = DateTimeToMilliseconds(value);
      day = all / MSecsPerDay;
      milliseconds = static_cast<unsigned>(all % MSecsPerDay);
    } else {
      // Both throw for a value that is no date.
      day = static_cast<std::int64_t>(StartOfTheDay(value));
      milliseconds = static_cast<unsigned>(MilliSecondOfTheDay(value));
    }
    TKeptDay& kept = KeptDay(day);
    char* const clock = kept.arText.data() + kept.nDayLength;
    if (m_nFixedClockLength != 0) {
      PutTwoDigits(clock + m_arClockAt[0], milliseconds / 3'600'000);
      PutTwoDigits(clock + m_arClockAt[1], milliseconds / 60'000 % 60);
      PutTwoDigits(clock + m_arClockAt[2], milliseconds / 1'000 % 60);
      if (m_bClockMilliseconds) {
        char* const out = clock + m_arClockAt[3];
        *out = static_cast<char>('0' + milliseconds % 1'000 / 100);
        PutTwoDigits(out + 1, milliseconds % 100);
      }
      return {kept.arText.data(), kept.nDayLength + m_nFixedClockLength};
    }
    const auto time = TimeParts(milliseconds);
    char* out = clock;
    for (std::size_t i = m_nDaySteps; i < m_lstSteps.size(); ++i) out = WriteStep(m_lstSteps[i], kept.Date, time, out);
    return {kept.arText.data(), static_cast<std::size_t>(out - kept.arText.data())};
  }

  // What a compiled mask may write at most.
  static constexpr std::size_t c_nLongestText = 128;
  static constexpr std::int64_t c_nNoDay = std::numeric_limits<std::int64_t>::min();

  struct TStep {
    char field;  // TMaskToken::c_Literal for a literal
    std::uint8_t width;
    std::uint8_t offset;  // of a literal, in m_strLiterals
  };

  // A day's fields, and its text: that of the steps before the first field of the time, then the time's.
  struct TKeptDay {
    std::int64_t nDay = c_nNoDay;
    TDateParts Date;
    std::size_t nDayLength = 0;
    std::array<char, c_nLongestText> arText{};
  };

  static bool IsTimeField(char field) { return field == 'h' || field == 'n' || field == 's' || field == 'z'; }

  static TTimeParts TimeParts(unsigned milliseconds) {
    return {static_cast<int>(milliseconds / 3'600'000), static_cast<int>(milliseconds / 60'000 % 60),
            static_cast<int>(milliseconds / 1'000 % 60), static_cast<int>(milliseconds % 1'000)};
  }

  // Whether the steps from the first field of the time on are literals and, in this order, hours, minutes and
  // seconds of two digits, perhaps with milliseconds of three; if so, where those fields stand behind the day's text.
  void FindFixedClock() {
    constexpr std::array<std::pair<char, std::uint8_t>, 4> c_arFields = {{{'h', 2}, {'n', 2}, {'s', 2}, {'z', 3}}};
    std::size_t fields = 0;
    std::size_t length = 0;
    for (std::size_t i = m_nDaySteps; i < m_lstSteps.size(); ++i) {
      const TStep& step = m_lstSteps[i];
      if (step.field != TMaskToken::c_Literal) {
        if (fields == c_arFields.size() || c_arFields[fields] != std::pair(step.field, step.width)) return;
        m_arClockAt[fields++] = static_cast<std::uint8_t>(length);
      }
      length += step.width;
    }
    if (fields < 3) return;
    m_bClockMilliseconds = fields == 4;
    m_nFixedClockLength = length;
  }

  // The kept day of `day`, written in place of the older of the two when neither is of it.
  TKeptDay& KeptDay(std::int64_t day) const {
    if (m_arKeptDays[m_nLastKept].nDay == day) return m_arKeptDays[m_nLastKept];
    m_nLastKept ^= 1U;
    TKeptDay& kept = m_arKeptDays[m_nLastKept];
    if (kept.nDay == day) return kept;
    kept.nDay = c_nNoDay;  // until its text is written
    kept.Date = DecodeDate(static_cast<TDateTime>(day));
    char* out = kept.arText.data();
    for (std::size_t i = 0; i < m_nDaySteps; ++i) out = WriteStep(m_lstSteps[i], kept.Date, {}, out);
    kept.nDayLength = static_cast<std::size_t>(out - kept.arText.data());
    // A fixed clock's literals, with room for its digits.
    if (m_nFixedClockLength != 0) {
      for (std::size_t i = m_nDaySteps; i < m_lstSteps.size(); ++i) out = WriteStep(m_lstSteps[i], kept.Date, {}, out);
    }
    kept.nDay = day;
    return kept;
  }

  [[gnu::always_inline]] char* WriteStep(const TStep& step, const TDateParts& date, const TTimeParts& time,
                                         char* out) const {
    switch (step.field) {
      case 'y': return PutDateNumber(out, step.width == 4 ? date.nYear : date.nYear % 100, step.width);
      case 'm': return PutSmallDateNumber(out, date.nMonth, step.width);
      case 'd': return PutSmallDateNumber(out, date.nDay, step.width);
      case 'h': return PutSmallDateNumber(out, time.nHour, step.width);
      case 'n': return PutSmallDateNumber(out, time.nMinute, step.width);
      case 's': return PutSmallDateNumber(out, time.nSecond, step.width);
      case 'z': return PutDateNumber(out, time.nMilliSecond, step.width);
      default:
        if (step.width == 1) {
          *out = m_strLiterals[step.offset];
          return out + 1;
        }
        return std::copy_n(m_strLiterals.data() + step.offset, step.width, out);
    }
  }

  bool Add(const TMaskToken& token) {
    const std::size_t count = token.text.size();
    const auto width = static_cast<std::uint8_t>(count > 1 ? 2 : 1);
    switch (token.field) {
      case 'y': return Field('y', count > 2 ? 4 : 2);
      case 'm': return count <= 2 && Field('m', width);
      case 'd': return count <= 2 && Field('d', static_cast<std::uint8_t>(count));
      // No am/pm mark is compiled, so an hour is always of the 24.
      case 'h':
      case 'n':
      case 's': return Field(token.field, width);
      case 'z': return Field('z', static_cast<std::uint8_t>(std::min<std::size_t>(count, 3)));
      case TMaskToken::c_Literal: return Literal(token.text);
      default: return false;
    }
  }

  bool Field(char field, std::uint8_t width) {
    m_lstSteps.push_back({field, width, 0});
    return Takes(c_nLongestNumber);
  }

  bool Literal(std::string_view text) {
    if (text.empty()) return true;
    if (!Takes(text.size())) return false;
    m_lstSteps.push_back({TMaskToken::c_Literal, static_cast<std::uint8_t>(text.size()),
                          static_cast<std::uint8_t>(m_strLiterals.size())});
    m_strLiterals += text;
    return true;
  }

  // Whether the text still fits in place with `length` more characters. The literals, which are shorter, then fit
  // the width and offset of a step too.
  bool Takes(std::size_t length) {
    m_nLongest += length;
    return m_nLongest <= c_nLongestText && m_nLongest <= UINT8_MAX;
  }

  std::vector<TStep> m_lstSteps;
  std::string m_strLiterals;
  std::size_t m_nLongest = 0;
  std::size_t m_nDaySteps = 0;  // those before the first field of the time
  // Where the time's fields are a fixed clock: its length, and where its hours, minutes, seconds and perhaps
  // milliseconds stand behind the day's text. No length for another kind of time.
  std::size_t m_nFixedClockLength = 0;
  std::array<std::uint8_t, 4> m_arClockAt{};
  bool m_bClockMilliseconds = false;
  // Kept by the thread that owns the mask.
  mutable std::array<TKeptDay, 2> m_arKeptDays{};
  mutable unsigned m_nLastKept = 0;
  // The last text written, which the kept day of m_nLastKept holds until the next: of the value with these bits, and
  // none while its length is 0.
  mutable std::uint64_t m_nLastValueBits = 0;
  mutable std::size_t m_nLastLength = 0;
};

class TCompiledMasks;

// The thread's TCompiledMasks once made, and whether it is gone. Of a trivial type, so that it is there to the thread's
// very end, and read with one look-up of the thread's storage.
struct TThreadMasks {
  TCompiledMasks* pMasks = nullptr;
  bool bGone = false;
};
thread_local constinit TThreadMasks t_ThreadMasks;

// Whether two short texts are the same, eight bytes at a time: a mask is shorter than a call of memcmp is long.
bool SameShortText(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size < 8) return a == b;
  const auto word = [](std::string_view text, std::size_t at) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, text.data() + at, sizeof bits);
    return bits;
  };
  // The last word may overlap the one before it.
  for (std::size_t at = 0; at + 8 < size; at += 8) {
    if (word(a, at) != word(b, at)) return false;
  }
  return word(a, size - 8) == word(b, size - 8);
}

// The masks that a thread formatted with last, compiled or found not to compile. Per thread, so without a lock.
class TCompiledMasks {
 public:
  TCompiledMasks() = default;
  TCompiledMasks(const TCompiledMasks&) = delete;
  TCompiledMasks& operator=(const TCompiledMasks&) = delete;
  // What the thread formats after this, as its other objects are destroyed, goes through the scanner.
  ~TCompiledMasks() { t_ThreadMasks = {nullptr, true}; }

  // What this gives stays valid through the next call too, so that a caller may use two masks together.
  const TCompiledMask* Find(std::string_view mask, const TFormatSettings& settings) {
    // A thread mostly formats with the mask that it used last, or the one before, as a line that shows dates with
    // and without milliseconds does in turn: either is then found without a walk.
    if (m_nLastFound < m_arEntries.size() && IsFor(m_arEntries[m_nLastFound], mask, settings)) [[likely]]
      return Found(m_nLastFound);
    if (m_nFoundBefore < m_arEntries.size() && IsFor(m_arEntries[m_nFoundBefore], mask, settings))
      return Found(m_nFoundBefore);
    for (std::size_t i = 0; i < m_arEntries.size(); ++i) {
      if (IsFor(m_arEntries[i], mask, settings)) return Found(i);
    }
    return Compile(mask, settings);
  }

  // The same for a mask whose text stays as it is at its address for as long as the process runs: found again by
  // that address, with no look at its text, among the last few such masks that the thread used. The log's dates
  // take turns with three masks, of which the last two found would hold only two.
  const TCompiledMask* FindLasting(std::string_view mask, const TFormatSettings& settings) {
    for (const TLastingMask& lasting : m_arLasting) {
      if (lasting.pText == mask.data() && lasting.nSize == mask.size()) {
        if (!HasSeparators(m_arEntries[lasting.nPlace], settings)) break;
        return Found(lasting.nPlace);
      }
    }
    return FindAndRemember(mask, settings);
  }

 private:
  static constexpr std::size_t c_nLongestKept = 64;

  // A lasting mask's text, and the entry that holds it. A slot not in use has a size that no text has.
  struct TLastingMask {
    const char* pText = nullptr;
    std::size_t nSize = std::string_view::npos;
    std::size_t nPlace = 0;
  };

  struct TEntry {
    std::string Mask;
    char DateSeparator = 0;
    char TimeSeparator = 0;
    std::optional<TCompiledMask> Compiled;
  };

  static bool HasSeparators(const TEntry& entry, const TFormatSettings& settings) {
    return entry.DateSeparator == settings.DateSeparator && entry.TimeSeparator == settings.TimeSeparator;
  }

  static bool IsFor(const TEntry& entry, std::string_view mask, const TFormatSettings& settings) {
    return SameShortText(entry.Mask, mask) && HasSeparators(entry, settings);
  }

  // Away from the look at the lasting masks, which then saves no registers. A mask that has no entry, one longer than
  // those kept, is not remembered; one remembered with other separators is remembered with these in its place.
  [[gnu::noinline]] const TCompiledMask* FindAndRemember(std::string_view mask, const TFormatSettings& settings) {
    const TCompiledMask* const compiled = Find(mask, settings);
    if (m_nLastFound >= m_arEntries.size() || !IsFor(m_arEntries[m_nLastFound], mask, settings)) return compiled;
    const auto same = std::find_if(m_arLasting.begin(), m_arLasting.end(), [&](const TLastingMask& lasting) {
      return lasting.pText == mask.data() && lasting.nSize == mask.size();
    });
    if (same != m_arLasting.end()) {
      same->nPlace = m_nLastFound;
    } else {
      m_arLasting[m_nNextLasting] = {mask.data(), mask.size(), m_nLastFound};
      m_nNextLasting = (m_nNextLasting + 1) % m_arLasting.size();
    }
    return compiled;
  }

  // Out of line, so that finding a mask saves no registers.
  [[gnu::noinline]] const TCompiledMask* Compile(std::string_view mask, const TFormatSettings& settings) {
    // Longer masks are rare and seldom repeated.
    if (mask.size() > c_nLongestKept) return nullptr;
    // The entry found last is not the one that gives way.
    if (m_nNext == m_nLastFound) m_nNext = (m_nNext + 1) % m_arEntries.size();
    const std::size_t place = m_nNext;
    m_nNext = (m_nNext + 1) % m_arEntries.size();
    for (TLastingMask& lasting : m_arLasting) {
      if (lasting.nPlace == place) lasting = {};
    }
    m_arEntries[place] = {std::string(mask), settings.DateSeparator, settings.TimeSeparator,
                          TCompiledMask::Compile(mask, settings)};
    return Found(place);
  }

  const TCompiledMask* Found(std::size_t place) {
    if (place != m_nLastFound) m_nFoundBefore = std::exchange(m_nLastFound, place);
    const TEntry& entry = m_arEntries[place];
    return entry.Compiled ? &*entry.Compiled : nullptr;
  }

  // An empty mask never compiles, so an entry not yet used answers rightly for it too. A thread uses a few masks
  // over and over; one that used more than these in turn would compile each time.
  std::array<TEntry, 16> m_arEntries{};
  std::size_t m_nNext = 0;
  std::size_t m_nLastFound = m_arEntries.size();  // none yet
  std::size_t m_nFoundBefore = m_arEntries.size();
  std::array<TLastingMask, 4> m_arLasting{};
  std::size_t m_nNextLasting = 0;
};

[[gnu::noinline]] TCompiledMasks* MakeCompiledMasks() {
  thread_local TCompiledMasks masks;
  t_ThreadMasks.pMasks = &masks;
  return &masks;
}

// Null once the thread's masks are gone.
TCompiledMasks* CompiledMasks() {
  const TThreadMasks& thread = t_ThreadMasks;
  if (thread.pMasks != nullptr || thread.bGone) return thread.pMasks;
  return MakeCompiledMasks();
}

const TCompiledMask* FindCompiled(std::string_view mask, const TFormatSettings& settings) {
  TCompiledMasks* masks = CompiledMasks();
  return masks ? masks->Find(mask, settings) : nullptr;
}

const TCompiledMask* FindCompiledLasting(std::string_view mask, const TFormatSettings& settings) {
  TCompiledMasks* masks = CompiledMasks();
  return masks ? masks->FindLasting(mask, settings) : nullptr;
}

// The fields read from a text so far.
class TParsedFields {
 public:
  // Reads the digits of one field from the front of `text`.
  bool Take(char field, std::size_t max_digits, std::string_view& text) {
    int number = 0;
    std::size_t digits = 0;
    for (; digits < std::min(max_digits, text.size()) && IsDigit(text[digits]); ++digits) {
      number = number * 10 + (text[digits] - '0');
    }
    text.remove_prefix(digits);
    if (field == 'y' && digits <= 2) number += number < c_FirstShortYear ? 2000 : 1900;

    const auto index = c_Fields.find(field);
    if (digits == 0 || index == c_Fields.npos) return false;
    m_arValues[index] = number;
    m_bHasDate |= index < 3;
    return true;
  }

  std::optional<TDateTime> Encode() const {
    const auto [year, month, day, hour, minute, second, millisecond] = m_arValues;
    return m_bHasDate ? TryEncodeDateTime(year, month, day, hour, minute, second, millisecond)
                      : TryEncodeTime(hour, minute, second, millisecond);
  }

 private:
  static constexpr std::string_view c_Fields = "ymdhnsz";
  static constexpr int c_FirstShortYear = 70;  // Two digits stand for 1970 to 2069.

  std::array<int, 7> m_arValues = {1899, 1, 1};
  bool m_bHasDate = false;
};

// The date fields in the order of the short date format, whatever stands between them there.
std::string NumericDateMask(const TFormatSettings& settings) {
  const auto first = settings.ShortDateFormat.find_first_of("dmyDMY");
  switch (first == std::string::npos ? 'm' : LowCase(settings.ShortDateFormat[first])) {
    case 'd': return "d/m/yyyy";
    case 'y': return "yyyy/m/d";
    default: return "m/d/yyyy";
  }
}

std::optional<TDateTime> ParseWithTime(const std::string& mask_prefix, std::string_view text,
                                       const TFormatSettings& settings) {
  for (const char* time_mask : {"h:n:s", "h:n", "h:n:s.z", "h:n:s,z", "h"}) {
    if (const auto value = TryParseDateTime(mask_prefix + time_mask, TrimView(text), settings)) return value;
  }
  return std::nullopt;
}

TDateTime ParsedOrThrow(std::optional<TDateTime> value, std::string_view text, std::string_view kind) {
  if (!value) throw EConvertError(fmt::format("'{}' is not a valid {}", text, kind));
  return *value;
}

}  // namespace

std::string FormatDateTime(std::string_view mask, TDateTime value, const TFormatSettings& settings) {
  if (const TCompiledMask* compiled = FindCompiled(mask, settings)) return std::string(compiled->Text(value));
  return TDateWriter(value, settings).Write(mask);
}

void AppendDateTime(std::string& text, std::string_view mask, TDateTime value, const TFormatSettings& settings) {
  if (const TCompiledMask* compiled = FindCompiled(mask, settings)) {
    text += compiled->Text(value);
    return;
  }
  text += TDateWriter(value, settings).Write(mask);
}

std::optional<std::string_view> KeptDateTimeText(std::string_view mask, TDateTime value,
                                                 const TFormatSettings& settings) {
  if (const TCompiledMask* compiled = FindCompiled(mask, settings)) return compiled->Text(value);
  return std::nullopt;
}

std::optional<std::string_view> KeptLastingMaskText(std::string_view mask, TDateTime value,
                                                    const TFormatSettings& settings) {
  if (const TCompiledMask* compiled = FindCompiledLasting(mask, settings)) return compiled->Text(value);
  return std::nullopt;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.ShortDateFormat, value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(settings.LongTimeFormat, value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  // What "c" stands for, from its two masks when both compile.
  const TCompiledMask* date = FindCompiled(settings.ShortDateFormat, settings);
  const TCompiledMask* time = date ? FindCompiled(settings.LongTimeFormat, settings) : nullptr;
  if (!time) return FormatDateTime("c", value, settings);
  std::string text(date->Text(value));
  if (MilliSecondOfTheDay(value) == 0) return text;
  text += ' ';
  text += time->Text(value);
  return text;
}

std::optional<TDateTime> TryParseDateTime(std::string_view mask, std::string_view text,
                                          const TFormatSettings& settings) {
  TParsedFields fields;
  for (TMaskScanner scanner(mask, settings); const auto token = scanner.Next();) {
    if (token->field == TMaskToken::c_Literal) {
      if (!text.starts_with(token->text)) return std::nullopt;
      text.remove_prefix(token->text.size());
      continue;
    }
    const bool long_year = token->field == 'y' && token->text.size() > 2;
    if (!fields.Take(token->field, long_year ? 4 : token->field == 'z' ? 3 : 2, text)) return std::nullopt;
  }
  return text.empty() ? fields.Encode() : std::nullopt;
}

std::optional<TDateTime> TryStrToDate(std::string_view text, const TFormatSettings& settings) {
  return TryParseDateTime(NumericDateMask(settings), TrimView(text), settings);
}

std::optional<TDateTime> TryStrToTime(std::string_view text, const TFormatSettings& settings) {
  return ParseWithTime("", text, settings);
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text, const TFormatSettings& settings) {
  if (const auto value = ParseWithTime(NumericDateMask(settings) + ' ', text, settings)) return value;
  if (const auto value = TryStrToDate(text, settings)) return value;
  return TryStrToTime(text, settings);
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  return ParsedOrThrow(TryStrToDate(text, settings), text, "date");
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  return ParsedOrThrow(TryStrToTime(text, settings), text, "time");
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  return ParsedOrThrow(TryStrToDateTime(text, settings), text, "date and time");
}

}  // namespace velmar
