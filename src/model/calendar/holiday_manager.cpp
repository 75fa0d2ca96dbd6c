/*
 * Turns the text of the holiday file into a table by exchange and day, and answers from it whether
 * a day is a holiday and how many full closures a range holds. Parsing works on local data without
 * the lock, and the finished table is then swapped in. One mutex guards the table and its version
 * together. The special closing is tested apart from the table, so callers have to combine the two
 * themselves.
 */
#include "model/calendar/holiday_manager.h"

#include <algorithm>
#include <memory>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/asset_identifier.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr TByteSet SaoPauloBolsas{'B', 'F'};

// yyyymmddhhnnss and one digit of milliseconds; 0 for anything else.
TDateTime ParseHolidayDate(std::string_view text) {
  // Four digits of year, five pairs and one digit make 15 characters, and further ones are
  // ignored. "202312251000000" is 25 December 2023 at 10:00. A field that is no number becomes -1,
  // which cannot be encoded and so gives 0.
  if (text.size() < 15) return 0;
  const auto field = [&](std::size_t start, std::size_t length) { return StrToIntDef(text.substr(start, length), -1); };
  return TryEncodeDateTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2), field(14, 1))
      .value_or(0);
}

void ReportBadLine(const std::string& what, const std::string& error) {
  const std::string text = fmt::format("THolidayManager.LoadFromFileHolidays : {} ERROR={}", what, error);
  AppendLogError(text);
  TExceptionObject::SilentException(nullptr, text);
}

std::optional<HolidayTypeRec> ParseHolidayLine(std::string_view line) {
  std::vector<std::string> fields = Split(line, ':');
  if (fields.size() < 3) return std::nullopt;
  // Close time and description may be missing. Padding with empty strings makes the indexing below
  // valid, and an empty time parses to 0.
  fields.resize(5);

  std::optional<HolidayTypeRec> holiday;
  Guarded(
      [&] {
        // The exchange is written as a number: "66" is 'B'. The optional is assigned only once the
        // whole record is built, so a throw leaves it empty.
        holiday = {.nBolsa = static_cast<std::uint8_t>(StrToIntDef(fields[0], 0)),
                   .dtHoliday = ParseHolidayDate(fields[1]),
                   .dtOpen = ParseHolidayDate(fields[2]),
                   .dtClose = ParseHolidayDate(fields[3]),
                   .strDescript = LeftStr(fields[4], HolidayTypeRec::c_nMaxDescriptLength)};
      },
      [&](const std::string& error) {
        ReportBadLine(fmt::format("Bolsa={} dtHoliday={} dtOpen={} dtClose={} Descript={}", fields[0], fields[1],
                                  fields[2], fields[3], fields[4]),
                      error);
      });
  return holiday;
}

// Missing or unreadable times are 0 as well, so a line without them means a closure for the whole
// day.
bool IsFullDay(const HolidayTypeRec& holiday) { return holiday.dtOpen == 0 && holiday.dtClose == 0; }

// Goes by exchange, month and day alone: 25 January and 9 July of any year.
bool IsRegional(const HolidayTypeRec& holiday) {
  if (!SaoPauloBolsas.Contains(holiday.nBolsa)) return false;
  const TDateParts date = DecodeDate(holiday.dtHoliday);
  return (date.nMonth == 1 && date.nDay == 25) || (date.nMonth == 7 && date.nDay == 9);
}

}  // namespace

THolidayManager::THolidayManager() { AppendLogMessages("THolidayManager        Creation Completed"); }

THolidayFile ParseHolidayText(std::string_view strData) {
  const std::vector<std::string> lines = SplitLines(strData);
  THolidayFile file;
  // Starts at 1 because the first line holds the version. Each line has its own guard, so one that
  // throws does not stop those after it.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line.empty() || line.starts_with('/')) continue;
    Guarded(
        [&] {
          if (auto holiday = ParseHolidayLine(line)) file.lstHolidays.push_back(std::move(*holiday));
        },
        [&](const std::string& error) { ReportBadLine("Line=" + line, error); });
  }
  // emplace runs before the parse, so a text with lines has a version even when its first line
  // names none.
  if (!lines.empty()) TServerVersion::TryParse(lines.front(), file.svVersion.emplace());
  return file;
}

void THolidayManager::ParseHolidayFile(std::string_view strData) {
  THolidayFile file = ParseHolidayText(strData);
  // A later line of the same exchange and day replaces the earlier.
  THolidayTable table;
  for (HolidayTypeRec& holiday : file.lstHolidays) table[holiday.nBolsa][holiday.dtHoliday] = std::move(holiday);

  // Declared after `table`, so the lock is released before the old holidays, now in `table`, are
  // freed. A text without lines empties the holidays but leaves the version unchanged.
  const std::lock_guard lock(m_csHolidays);
  m_dctHolidays.swap(table);
  if (file.svVersion) m_svVersion = *file.svVersion;
}

TServerVersion THolidayManager::Version() const {
  const std::lock_guard lock(m_csHolidays);
  return m_svVersion;
}

// The time of day is cut off before the lookup. A failure is logged and answers false, as for an
// ordinary day.
bool THolidayManager::IsHoliday(TDateTime dtDate, std::uint8_t nBolsa, bool bProcessAllKeys) const {
  bool found = false;
  Guarded(
      [&] {
        const auto day = static_cast<TDateTime>(Trunc(dtDate));
        const std::lock_guard lock(m_csHolidays);
        found = std::ranges::any_of(m_dctHolidays, [&](const auto& exchange) {
          return (bProcessAllKeys || exchange.first == nBolsa) && exchange.second.contains(day);
        });
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("THolidayManager.IsHoliday : Bolsa={} Date={} ProcessAllKeys={} ERROR={}",
                              BolsaToStr(nBolsa), DateTimeToLogStr(dtDate), BoolToStr(bProcessAllKeys), error));
      });
  return found;
}

std::int32_t THolidayManager::CountHolidays(std::uint8_t nBolsa, TDateTime dtDate, TDateTime dtDateEnd,
                                            bool bBusinessDaysOnly, bool bAllowRegional) const {
  const std::lock_guard lock(m_csHolidays);
  const auto exchange = m_dctHolidays.find(nBolsa);
  if (exchange == m_dctHolidays.end()) return 0;

  const auto& holidays = exchange->second;
  const TDateTime lastDay = DateOf(dtDateEnd);
  std::int32_t count = 0;
  // The map is ordered by date, so the walk starts at the first day and stops at the first holiday
  // past the last. Cutting times off makes a range from 25 December 15:00 still include that day's
  // holiday.
  for (auto at = holidays.lower_bound(DateOf(dtDate)); at != holidays.end() && DateOf(at->first) <= lastDay; ++at) {
    const HolidayTypeRec& holiday = at->second;
    // DayOfTheWeek runs from Monday as 1 to Sunday as 7, so up to 5 means Monday to Friday,
    // whatever days the exchange itself trades.
    count += IsFullDay(holiday) && (bAllowRegional || !IsRegional(holiday)) &&
             (!bBusinessDaysOnly || DayOfTheWeek(holiday.dtHoliday) <= 5);
  }
  return count;
}

// The published pointer is the owner, so that nothing is freed under our threads when a host exits without finalising.
void CreateHolidayManager() {
  // A repeated call keeps the existing manager, and a failed creation leaves the pointer null.
  if (g_HolidayManager) return;
  GuardedSilent("CreateHolidayManager Failed | ",
                [] { g_HolidayManager = std::make_unique<THolidayManager>().release(); });
}

// The pointer becomes null before the manager is deleted, and a second call deletes nothing.
// Threads that already hold the pointer must be done with it.
void DestroyHolidayManager() { const std::unique_ptr<THolidayManager> manager(g_HolidayManager.exchange(nullptr)); }

bool HasSpecialClosingBetween(std::uint8_t nBolsa, TDateTime dtFirst, TDateTime dtLast) {
  // Both ends are included and cut to whole days, so passing one date twice tests that single day.
  return SaoPauloBolsas.Contains(nBolsa) && InRange(c_dtSpecialClosing, DateOf(dtFirst), DateOf(dtLast));
}

}  // namespace velmar
