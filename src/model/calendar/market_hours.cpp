/*
 * Turns the comma-separated text of the two market-hours formats into records, one per accepted
 * line. A legacy line is split first and its fields are then read by position, while a V2 line
 * goes through a short-lived parser that takes its fields from left to right. Each line is
 * converted under its own guard, so one that throws is left out whole and the lines after it are
 * still read. The functions share no state, and the records keep the order of the lines.
 */
#include "model/calendar/market_hours.h"

#include "core/guarded.h"
#include "logging/log.h"
#include "model/market/exchange_manager.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Longer patterns are cut to these lengths, not refused.
constexpr std::size_t c_nMaxLegacyPattern = 64;
constexpr std::size_t c_nMaxV2Pattern = 48;

// Keeps the low eight bits of the number: 300 becomes 44.
std::uint8_t StrToByte(std::string_view text) { return static_cast<std::uint8_t>(StrToInt(TrimView(text))); }

// Not a time of day: the hour may be above 23.
void ParseHourAndMinute(std::string_view text, std::uint8_t& hour, std::uint8_t& minute) {
  // Only the first two parts count: 18:30:15 gives 18 and 30.
  const std::vector<std::string> parts = Split(text, ':');
  hour = StrToByte(CheckedAt(parts, 0));
  minute = StrToByte(CheckedAt(parts, 1));
}

// A mask in the file wins over the exchange's default: 31 is Monday to Friday, and 255 becomes
// 127, the whole week.
std::uint8_t ParseMarketDays(std::string_view text, std::uint8_t nBolsa, const TExchangeManager& exchanges) {
  // The eighth bit is no day, and a week without any would never reach its next session.
  if (!text.empty() && text != "0") return StrToByte(text) & c_nWholeWeek;
  const bool weekdaysOnly = exchanges.IsBovespa(nBolsa) || exchanges.IsBMF(nBolsa) || exchanges.IsNyse(nBolsa);
  // For the other exchanges 0 leaves every day open, see IsMarketDay.
  return weekdaysOnly ? c_nMondayToFriday : 0;
}

// date,days,start,end,offset days,after start,after minutes,after type,exchange,pattern
AfterRecord ParseAfterRecord(const std::vector<std::string>& fields, const TExchangeManager& exchanges) {
  const auto field = [&](int index) { return TrimView(CheckedAt(fields, index)); };
  AfterRecord record;
  record.dtData = StrToDate(field(0), CalendarFileFormat());
  ParseHourAndMinute(field(2), record.nHoraInicio, record.nMinutoInicio);
  ParseHourAndMinute(field(3), record.nHoraFinal, record.nMinutoFinal);
  record.nOffsetDays = StrToByte(field(4));
  ParseHourAndMinute(field(5), record.nHoraAfter, record.nMinutoAfter);
  record.nAfterDuration = StrToInt(field(6));
  record.nAfterType = StrToByte(field(7));
  record.nBolsa = StrToBolsa(CheckedAt(fields, 8));  // untrimmed: a blank is an exchange too
  record.strTicker = LeftStr(field(9), c_nMaxLegacyPattern);
  // The days come second in the line but are read last, because their default depends on the
  // exchange.
  record.nMarketDays = ParseMarketDays(field(1), record.nBolsa, exchanges);
  return record;
}

// One V2 line: start,end,pattern and then, for each day, its index, a span count and that many type,start,end.
class TMkSessionParser {
 public:
  TMkSessionParser(std::string_view line, std::string_view fileName, std::size_t lineNumber)
      : m_lstFields(Split(line, ',')), m_strFileName(fileName), m_nLineNumber(lineNumber) {}

  // The order of the calls is the order of the fields, since each call moves m_nNext on. In
  // 0,0,AB*,3,1,2,10:00,17:00 both dates are 0, and day 3 sets the bit 0x04 and holds one span of
  // type 2.
  MkSession Parse() {
    MkSession session;
    session.dtStart = Date();
    session.dtEnd = Date();
    session.strTicker = LeftStr(NextField(), c_nMaxV2Pattern);
    // The end of the line and an index that is no number both read as 0 and end the list. Day 7
    // ends it too, so the days must be listed with Sunday last.
    for (int day = 0; day != 7;) {
      day = StrToIntDef(NextField(), 0);
      if (day == 0) break;
      if (!InRange(day, 1, 7)) throw EConvertError(fmt::format("Day index {} is invalid", day));
      session.nMarketDays |= 1U << (day - 1);
      session.arDays[day - 1] = Day();
    }
    return session;
  }

 private:
  MkDaySession Day() {
    const std::int32_t count = Integer();
    // Must come before the loop, which writes into the fixed array by index.
    if (count > MkDaySession::c_nMaxSpans) {
      Fail(fmt::format("at most {} spans", MkDaySession::c_nMaxSpans), fmt::format("{} spans in one day", count));
    }
    MkDaySession day{.nSessionCount = std::max(count, 0)};
    // The braces matter: their items are evaluated from left to right, so type, start and end are
    // taken in the file's order. The arguments of a plain function call would have no such order.
    for (int i = 0; i < count; ++i) day.arSessionSpan[i] = {static_cast<MkSessionType>(Integer()), Time(), Time()};
    return day;
  }

  // The text 0 gives the date 0, which as an end date makes the session open-ended.
  TDateTime Date() {
    return Convert("date (dd/mm/yyyy format)",
                   [&](std::string_view text) { return text == "0" ? 0 : StrToDate(text, m_Format); });
  }
  TDateTime Time() {
    return Convert("time (00:00 format)", [&](std::string_view text) { return StrToTime(text, m_Format); });
  }
  std::int32_t Integer() { return Convert("integer", StrToInt); }

  // Adds the file, the line and the expected form to a conversion error. No return is needed after
  // the catch, because Fail never returns.
  template <class Converter>
  std::invoke_result_t<Converter, std::string_view> Convert(std::string_view expected, Converter convert) {
    try {
      return convert(NextField());
    } catch (const EConvertError& error) {
      Fail(expected, error.Message());
    }
  }

  [[noreturn]] void Fail(std::string_view expected, std::string_view error) const {
    throw EConvertError(fmt::format("{},{}: Expected {}. Error={}", m_strFileName, m_nLineNumber, expected, error));
  }

  // Empty beyond the end of the line.
  std::string_view NextField() { return m_nNext < m_lstFields.size() ? TrimView(m_lstFields[m_nNext++]) : ""; }

  // NextField returns views into these strings, so they must not change while the parser lives.
  const std::vector<std::string> m_lstFields;
  const std::string_view m_strFileName;
  const std::size_t m_nLineNumber;
  const TFormatSettings m_Format = CalendarFileFormat();
  std::size_t m_nNext = 0;
};

}  // namespace

TFormatSettings CalendarFileFormat() {
  TFormatSettings format;
  format.ShortDateFormat = "dd/mm/yyyy";
  format.DateSeparator = '/';
  format.TimeSeparator = ':';
  return format;
}

std::vector<AfterRecord> ParseAfterRecords(std::string_view text, const TExchangeManager& exchanges,
                                           std::string& strErrors) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<AfterRecord> records;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = Split(lines[i], ',');
    // Blank lines, and lines with an empty date, are skipped without an error.
    if (fields.empty() || TrimView(fields.front()).empty()) continue;
    Guarded([&] { records.push_back(ParseAfterRecord(fields, exchanges)); },
            [&](const std::string& error) { strErrors += ' ' + error; });
  }
  return records;
}

std::vector<MkSession> ParseMkSessions(std::string_view text, std::string_view strFileName) {
  const std::vector<std::string> lines = SplitLines(text);
  std::vector<MkSession> sessions;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = TrimView(lines[i]);
    if (line.starts_with("//") || !ContainsStr(line, ",")) continue;
    // The parser only views the line and the file name, and both outlive it here. As i counts from
    // 0, i + 1 is the line number that an editor shows.
    GuardedLog("ParseMarketFile Error:",
               [&] { sessions.push_back(TMkSessionParser(line, strFileName, i + 1).Parse()); });
  }
  return sessions;
}

}  // namespace velmar
