// The session manager's market days and working-day arithmetic.
#include <ranges>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_hours.h"
#include "model/calendar/holiday_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

// Caps only the forward count of IncWorkingDays, since std::min leaves a negative count as it is.
constexpr std::int32_t c_nMaxWorkingDaysStep = 10'000'000;

// The same days, with bit 0 for Sunday and bit 6 for Saturday.
unsigned SundayFirst(std::uint8_t mask) { return (mask << 1 | (mask >> 6 & 1)) & c_nWholeWeek; }

// Among the first `days` days of a week that starts on Sunday.
int CountNonMarketDaysInWeek(int days, std::uint8_t mask) {
  // The shift keeps the lowest `days` bits, so 0 days gives 0. For Monday to Friday and 3 days
  // (Sunday, Monday, Tuesday) two bits are set, which leaves 1 closed day.
  return days - std::popcount(SundayFirst(mask) & ((1U << days) - 1));
}

// Both end days count. Monday to Friday, from a Wednesday to the next Tuesday: total is 7, lead 3
// and sinceSunday 10. Closed is 1 * 2 + 1 = 3, the lead gives back its Sunday, and 7 + 1 - 3 = 5.
std::int32_t CountMarketDays(std::uint8_t mask, TDateTime last, TDateTime first) {
  const int total = DaysBetween(first, last) + 1;
  const int perWeek = MarketDaysPerWeek(mask);
  if (perWeek == 7) return total;

  // Count from the Sunday before the range, then give back what lies before its first day.
  const int lead = DayOfWeek(first) - 1;
  // Starting on a Sunday lets the remainder after whole weeks be read as the first days of a
  // Sunday-first mask.
  const int sinceSunday = DaysBetween(IncDay(first, -lead), last) + 1;
  const int closed = sinceSunday / 7 * (7 - perWeek) + CountNonMarketDaysInWeek(sinceSunday % 7, mask);
  return std::max(total + CountNonMarketDaysInWeek(lead, mask) - closed, 0);
}

// Jumps whole weeks, and again for as many days as `count(last, first)` finds missing.
TDateTime StepMarketDays(TDateTime start, std::int64_t steps, std::uint8_t mask, const auto& count) {
  // A jump never covers more market days than are missing, so the guess nears the target from one
  // side. Friday plus 1 with Monday to Friday tries Saturday and Sunday, where one day is still
  // missing, and ends on Monday.
  const int perWeek = MarketDaysPerWeek(mask);
  TDateTime guess = start;
  for (std::int64_t missing = std::abs(steps); missing > 0;) {
    guess = IncDay(guess, Sign(steps) * (missing / perWeek * 7 + missing % perWeek));
    // The count includes the start day, hence the + 1. The earlier date must be passed second, so
    // the arguments swap when stepping back.
    missing = std::abs(steps) + 1 - (steps > 0 ? count(guess, start) : count(start, guess));
  }
  return guess;
}

// Only the first '*' is a wildcard here.
bool MatchesPattern(std::string_view pattern, std::string_view ticker) {
  const std::size_t star = pattern.find('*');
  if (star == pattern.npos) return SameText(pattern, ticker);
  const std::string_view suffix = pattern.substr(star + 1);
  // The length test must come first: it keeps the last substr in range and stops prefix and suffix
  // from sharing characters. "AB*BA" has 5 characters, so "ABA" (3 + 1) is refused although it
  // begins with AB and ends with BA.
  return ticker.size() + 1 >= pattern.size() && SameText(pattern.substr(0, star), ticker.substr(0, star)) &&
         SameText(suffix, ticker.substr(ticker.size() - suffix.size()));
}

// Looks for two neighbours that differ. Finding none means that one mask holds for the whole list.
bool HasSingleMarketDays(const std::vector<AfterRecord>& records) {
  return std::ranges::adjacent_find(records, std::not_equal_to{}, &AfterRecord::nMarketDays) == records.end();
}

// A day before the first record is raised to that record's date, so it still gets the first mask
// instead of 0. Needs at least one record.
std::uint8_t AllMarketDaysUpTo(const std::vector<AfterRecord>& records, TDateTime day) {
  const TDateTime target = std::max(records.front().dtData, day);
  std::uint8_t mask = 0;
  for (const AfterRecord& record : records) {
    if (record.dtData <= target) mask |= record.nMarketDays;
  }
  return mask;
}

// Of the last record that applies, joined with those of the same date before it.
std::uint8_t NewestMarketDays(const std::vector<AfterRecord>& records, std::string_view ticker, TDateTime date) {
  const bool wholeExchange = ticker.empty() || ticker == "*";
  const AfterRecord* newest = nullptr;
  std::uint8_t mask = 0;
  for (const AfterRecord& record : records | std::views::reverse) {
    // Records after the date or for other tickers are passed over without ending the search. With
    // matching records dated 10, 20, 20 and 30 and the date 25, the 30 is skipped, both 20s are
    // joined, and the 10 ends the loop.
    if (record.dtData > date || !(wholeExchange || MatchesPattern(record.strTicker, ticker))) continue;
    if (newest && record.dtData != newest->dtData) break;
    newest = &record;
    mask |= record.nMarketDays;
  }
  return mask;
}

}  // namespace

// The result is 0 when no definition applies or the lookup throws. bAllMarketDays has no effect on
// an exchange with V2 data.
std::uint8_t TCustomAfterDateManager::GetMarketDays(std::uint8_t nBolsa, std::string_view ticker, bool bAllMarketDays,
                                                    TDateTime dtDate) const {
  nBolsa = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  std::uint8_t mask = 0;
  Guarded(
      [&] {
        mask = HasV2Data(nBolsa) ? V2_GetMarketDays(nBolsa, ticker, DateOf(dtDate))
                                 : V1_GetMarketDays(nBolsa, ticker, bAllMarketDays, dtDate);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomAfterDateManager.GetMarketDays Tree: Ticker={} TarDate={} Error={}", ticker,
                              DateTimeToLogStr(dtDate), error));
      });
  return mask;
}

std::uint8_t TCustomAfterDateManager::V1_GetMarketDays(std::uint8_t nBolsa, std::string_view ticker,
                                                       bool bAllMarketDays, TDateTime dtDate) const {
  const auto all = m_pHours->arAfterArray.find(nBolsa);
  if (all == m_pHours->arAfterArray.end()) return 0;
  const std::vector<AfterRecord>* own = m_pHours->AfterTreeFind(nBolsa, ticker, DateOf(dtDate));
  // When all masks are equal, joining them gives the same days as the newest alone, and also
  // covers a day before the first record.
  if (own && (bAllMarketDays || HasSingleMarketDays(*own))) return AllMarketDaysUpTo(*own, DateOf(dtDate));
  // Without records of its own, the ticker is matched against the patterns of the whole exchange,
  // and only the newest date counts, even with bAllMarketDays.
  return NewestMarketDays(own ? *own : all->second, ticker, dtDate);
}

std::uint8_t TCustomAfterDateManager::V2_GetMarketDays(std::uint8_t nBolsa, std::string_view ticker,
                                                       TDateTime dtDay) const {
  const std::vector<MkSession>* definitions = m_pHours->V2_AfterTreeFind(nBolsa, ticker, dtDay);
  if (!definitions) return 0;
  for (const MkSession& definition : *definitions | std::views::reverse) {
    // dtEnd is exclusive, and the first definition that has ended stops the search, which relies
    // on the list being in date order. With periods 1 to 10 and 12 onwards, day 9 gets the first
    // one's days and day 10 gets 0.
    if (!definition.IsOpenEnded() && definition.dtEnd <= dtDay) break;
    if (definition.dtStart <= dtDay) return definition.nMarketDays;
  }
  return 0;
}

std::uint8_t TCustomAfterDateManager::ResolveMarketDays(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays,
                                                        TDateTime dtDate) const {
  return nMarketDays == c_nOwnMarketDays ? GetMarketDays(nBolsa, ticker, true, dtDate) : nMarketDays;
}

bool TCustomAfterDateManager::IsWorkingDay(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays,
                                           TDateTime dtDate) const {
  // The closing and holiday checks need the live exchange, whereas GetMarketDays resolves a replay
  // itself. A holiday with shortened hours is no working day here, though SessionsBetween still
  // counts it.
  const std::uint8_t live = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  return IsMarketDay(ResolveMarketDays(nBolsa, ticker, nMarketDays, dtDate), dtDate) &&
         !HasSpecialClosingBetween(live, dtDate, dtDate) && !m_HolidayManager.IsHoliday(dtDate, live);
}

bool TCustomAfterDateManager::HasSession(const TMarketSession& session, TDateTime dtDate) const {
  // The mask is the one in force when the session opened, not the one of dtDate.
  const std::uint8_t mask = GetMarketDays(session.nBolsa, session.strTicker, true, session.GetOpenTime());
  return IsWorkingDay(session.nBolsa, session.strTicker, mask, dtDate);
}

TDateTime TCustomAfterDateManager::StartOfTheWeek(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDate) {
  const std::uint8_t mask = GetMarketDays(nBolsa, ticker, true, dtDate);
  // The bit index plus 1 matches DayOfWeek, where Sunday is 1. Monday to Friday gives 2.
  const int firstMarketDay = std::countr_zero(SundayFirst(mask == 0 ? c_nMondayToFriday : mask)) + 1;
  // Adding 7 keeps the remainder from going negative: for a Monday start, a Sunday gives (1 - 2 +
  // 7) % 7 = 6 days back.
  const int daysBack = (DayOfWeek(dtDate) - firstMarketDay + 7) % 7;
  TMarketSession session;
  GetSession(nBolsa, session, ticker, IncDay(dtDate, -daysBack));
  return session.GetOpenTime();
}

TMarketSession TCustomAfterDateManager::GetNextSession(const TMarketSession& session) {
  const std::uint8_t mask = GetMarketDays(session.nBolsa, session.strTicker, true, session.dtStartRegular);
  // At least a full day, so a 09:00 start stays at 09:00. A regular session of 30 hours moves the
  // start by 30, past its own end.
  const auto hours = std::max<std::int64_t>(HoursBetween(session.dtStartRegular, session.dtEndRegular), HoursPerDay);
  TDateTime start = IncHour(session.dtStartRegular, hours);
  while (!IsWorkingDay(session.nBolsa, session.strTicker, mask, start)) start = IncDay(start);

  TMarketSession next;
  GetSessionForDay(session.nBolsa, next, session.strTicker, start);
  return next;
}

std::int32_t TCustomAfterDateManager::SessionsBetween(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays,
                                                      TDateTime dtLast, TDateTime dtFirst) const {
  const std::uint8_t live = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  // Weekend holidays are not deducted, because a Monday to Friday mask has already left them out.
  // Two such weeks with holidays on a Wednesday and a Saturday give 10 - 1 = 9.
  return CountMarketDays(ResolveMarketDays(nBolsa, ticker, nMarketDays, dtFirst), dtLast, dtFirst) -
         m_HolidayManager.CountHolidays(live, dtFirst, dtLast, true, true);
}

std::int32_t TCustomAfterDateManager::WorkingDaysBetween(std::uint8_t nBolsa, std::string_view ticker, int nMarketDays,
                                                         TDateTime dtLast, TDateTime dtFirst) const {
  // The special closing is a single date missing from the holiday table, so it is deducted here,
  // at most once.
  const bool closed = HasSpecialClosingBetween(m_ExchangeManager.GetReplayOrigExchange(nBolsa), dtFirst, dtLast);
  return SessionsBetween(nBolsa, ticker, nMarketDays, dtLast, dtFirst) - (closed ? 1 : 0);
}

TDateTime TCustomAfterDateManager::IncWorkingDays(std::uint8_t nBolsa, std::int32_t nInc, std::string_view ticker,
                                                  TDateTime dtLast) const {
  const std::uint8_t mask = GetMarketDays(nBolsa, ticker, true, dtLast);
  // The mask is read once, at the start date, so that the jumps and the counts agree. For 'B', one
  // day on from 28 December 2023 passes over the 29th, where IncSessions would stop.
  return StepMarketDays(dtLast, std::min(nInc, c_nMaxWorkingDaysStep), mask, [&](TDateTime last, TDateTime first) {
    return WorkingDaysBetween(nBolsa, ticker, mask, last, first);
  });
}

TDateTime TCustomAfterDateManager::IncSessions(std::uint8_t nBolsa, std::int32_t nInc, bool bAllMarketDays,
                                               std::string_view ticker, TDateTime dtDate) const {
  const std::uint8_t mask = GetMarketDays(nBolsa, ticker, bAllMarketDays, dtDate);
  return StepMarketDays(dtDate, nInc, mask, [&](TDateTime last, TDateTime first) {
    return SessionsBetween(nBolsa, ticker, mask, last, first);
  });
}

}  // namespace velmar
