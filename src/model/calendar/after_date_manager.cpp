// The session manager's files and session lookups.
#include "model/calendar/after_date_manager.h"

#include <cmath>
#include <ranges>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/after_date_hours.h"
#include "model/calendar/holiday_manager.h"
#include "model/calendar/serie_dates.h"
#include "model/market/exchange_manager.h"
#include "model/market/serie_files.h"
#include "platform/clock.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum MkSessionType;

// Counted per ticker in m_dictSessionError, whatever the exchange.
constexpr int c_nMaxMissingSessionLogs = 5;
// Exchanges whose default session runs from 00:00:00 to 23:59:59, beside those that IsCripto
// reports.
constexpr TByteSet AllDayBolsas{'R', '\\', '`', 'b', 'd', 'e', 'h', 'i', 'j'};

// In days from the midnight of the session's day.
struct TDefaultHours {
  TDateTime dtStartRegular;
  // Above 1 when the session ends on the day after it starts.
  TDateTime dtEndRegular;
  TDateTime dtStartAfter;
  TDateTime dtEndAfter;
};

// A time of day as a fraction of a day: At(18) is 64800 / 86400 = 0.75.
constexpr TDateTime At(int hour, int minute = 0, int second = 0) {
  return static_cast<double>((hour * 60 + minute) * 60 + second) / SecsPerDay;
}

// The first match wins, so the order of the tests decides for an exchange that fits several. The
// hours serve when no record or definition answers for the day.
TDefaultHours DefaultHoursOf(std::uint8_t nBolsa, const TExchangeManager& exchanges) {
  constexpr TDateTime lastSecond = At(23, 59, 59);
  // An absent after-market is an empty window at the close, not a zero time, so that the four
  // times never run backwards.
  const auto withoutAfterMarket = [](TDateTime start, TDateTime end) { return TDefaultHours{start, end, end, end}; };
  if (nBolsa == 'F' || nBolsa == '#') return {At(9), At(18), At(20), lastSecond};
  if (exchanges.IsCripto(nBolsa) || AllDayBolsas.Contains(nBolsa)) return withoutAfterMarket(0, lastSecond);
  if (nBolsa == 'W') return withoutAfterMarket(At(21, 4), 1 + At(20, 59, 59));
  // From 17:00 to 16:00 of the next day, a session of 23 hours.
  if (CMEGroupBolsas.Contains(nBolsa)) return withoutAfterMarket(At(17), 1 + At(16));
  return {At(10), At(18), At(20), lastSecond};
}

// The same exchanges whose default hours end on the next day. Their sessions are worked out anew
// at each lookup, because StoreCached refuses them.
bool SkipSessionCache(std::uint8_t nBolsa) { return nBolsa == 'W' || CMEGroupBolsas.Contains(nBolsa); }

// The suffix is appended as it stands, so a caller must bring its own leading space.
void ReportLookup(std::string_view method, std::uint8_t nBolsa, std::string_view ticker, TDateTime date,
                  std::string_view suffix = {}) {
  TExceptionObject::SilentException(
      nullptr, fmt::format("TCustomAfterDateManager.{} : Ticker={} Bolsa={} Date={}{}", method, ticker,
                           BolsaToStr(nBolsa), DateTimeToLogStr(date), suffix));
}

std::string DayNumberText(TDateTime date) { return FloatToStr(std::trunc(date)); }

// An hour above 23 means the midnight that ends the day, and its minute is ignored: 24:30 gives
// day + 1, just as 24:00 does.
TDateTime LegacyTime(TDateTime day, int hour, int minute) {
  return day + (hour > 23 ? 1 : EncodeTime(hour, minute, 0, 0));
}

// As the record has it, with no regard yet to its offset days.
TMarketSession LegacyHours(const AfterRecord& record, std::uint8_t nBolsa, std::string_view ticker, TDateTime day) {
  // The end of the after-market and the market date stay unset until CloseLegacySession. An
  // after-market that starts at hour 24 is pulled back by a millisecond, to 23:59:59.999, which
  // keeps its start on the session's own day.
  return {.nVersion = 1,
          .nBolsa = nBolsa,
          .strTicker = std::string(ticker),
          .dtStartRegular = LegacyTime(day, record.nHoraInicio, record.nMinutoInicio),
          .dtEndRegular = LegacyTime(day, record.nHoraFinal, record.nMinutoFinal),
          .dtStartAfter =
              LegacyTime(day, record.nHoraAfter, record.nMinutoAfter) - (record.nHoraAfter > 23 ? OneMillisecond : 0)};
}

// Call it once the offset days are applied, because the market date and the fallback end of the
// after-market both come from the close.
void CloseLegacySession(TMarketSession& session, const AfterRecord& record, TDateTime day) {
  session.dtMarket = DateOf(session.GetCloseTime());
  session.dtEndAfter = session.GetCloseTime();
  // No duration means no after-market, whatever start the record gives: the window becomes empty
  // at the close.
  if (record.nAfterDuration == 0) {
    session.dtStartAfter = session.dtEndAfter;
    return;
  }
  // Guarded returns true when the end could be computed. If it fails, dtEndAfter keeps the close
  // assigned above, and the report below carries the record's figures in place of the error text.
  if (Guarded([&] { session.dtEndAfter = IncMinute(session.dtStartAfter, record.nAfterDuration); },
              [](const std::string&) {})) {
    return;
  }
  TExceptionObject::SilentException(
      nullptr,
      fmt::format("TCustomAfterDateManager.GetSessionForDay : dtStartAfter={} Duration={} Date={} Hini={} "
                  "Mini={} DateInt={} StartDateInt={}",
                  DateTimeToLogStr(session.dtStartAfter), record.nAfterDuration, DateTimeToLogStr(day),
                  record.nHoraAfter, record.nMinutoAfter, DayNumberText(day), DayNumberText(session.dtStartAfter)));
}

// Here day is the day on which the session opens, so the offset pushes its end forward. With
// nOffsetDays 1, a session asked for on Sunday opens on Sunday and ends on Monday.
TMarketSession LegacySessionStartingOn(const AfterRecord& record, std::uint8_t nBolsa, std::string_view ticker,
                                       TDateTime day) {
  TMarketSession session = LegacyHours(record, nBolsa, ticker, day);
  // An end at minute 59 takes in that whole minute.
  if (record.nHoraFinal <= 23 && record.nMinutoFinal == 59) {
    // Counted from the day itself, so it must come before the offset is added; afterwards it would
    // wipe the offset out. An end at 17:59 becomes 17:59:59.999.
    session.dtEndRegular = day + EncodeTime(record.nHoraFinal, 59, 59, 999);
  }
  session.dtEndRegular += record.nOffsetDays;
  session.dtStartAfter += record.nOffsetDays;
  CloseLegacySession(session, record, day);
  return session;
}

// Here day is the day on which the session ends, so the offset pulls the start back. With
// nOffsetDays 1, a session asked for on Monday opens on Sunday.
TMarketSession LegacySessionEndingOn(const AfterRecord& record, std::uint8_t nBolsa, std::string_view ticker,
                                     TDateTime day) {
  TMarketSession session = LegacyHours(record, nBolsa, ticker, day);
  session.dtStartRegular -= record.nOffsetDays;
  CloseLegacySession(session, record, day);
  return session;
}

// Equal start and end times do not count as a crossing.
bool CrossesMidnight(const MkTimeSpan& span) { return span.dtStartTime > span.dtEndTime; }

// The view is lazy and reads the spans of the object passed in, so it must not outlive it and sees
// later changes to its spans.
auto SpansOf(const MkDaySession& spans, std::same_as<MkSessionType> auto... types) {
  return spans.Spans() | std::views::filter([=](const MkTimeSpan& span) { return IsOneOf(span.mksType, types...); });
}

// A pre-market or after-market that crosses midnight runs into the next day, unlike its spans.
void SetExtendedWindow(auto spans, TDateTime day, TDateTime& start, TDateTime& end) {
  // Without spans of the kind, the caller's start and end stay as they are.
  if (spans.empty()) return;
  start = day + spans.front().dtStartTime;
  // Relies on the spans being in time order. A last span from 22:00 to 02:00 ends at 02:00 of day
  // + 1.
  end = day + spans.back().dtEndTime + (CrossesMidnight(spans.back()) ? 1 : 0);
}

// Stamps a copy of the weekday's spans with real dates and derives the session's windows from
// them; the definition itself is not changed. DayOfTheWeek counts from 1 and arDays from 0.
TMarketSession V2Session(const MkSession& definition, std::uint8_t nBolsa, std::string_view ticker, TDateTime day) {
  TMarketSession session{.nVersion = 2,
                         .nBolsa = nBolsa,
                         .strTicker = std::string(ticker),
                         .daySession = definition.arDays[DayOfTheWeek(day) - 1]};
  MkDaySession& spans = session.daySession;
  // Only the first nSessionCount entries of the array are in use. A span belongs to the day on
  // which it ends: one from 17:00 to 16:00 for Monday starts on Sunday at 17:00.
  for (MkTimeSpan& span : std::span(spans.arSessionSpan).first(spans.nSessionCount)) {
    span.dtStartDateTime = day + span.dtStartTime - (CrossesMidnight(span) ? 1 : 0);
    span.dtEndDateTime = day + span.dtEndTime;
  }

  SetExtendedWindow(SpansOf(spans, mksPre), day, session.dtStartPre, session.dtEndPre);
  SetExtendedWindow(SpansOf(spans, mksAfterD0, mksAfterD1), day, session.dtStartAfter, session.dtEndAfter);
  // Needs the stamps set above. The window reaches from the earliest start to the latest end, so
  // 09:00 to 12:00 and 13:00 to 17:00 give 09:00 to 17:00, with the pause inside it.
  if (auto regular = SpansOf(spans, mksRegular)) {
    session.dtStartRegular = std::ranges::min(regular, {}, &MkTimeSpan::dtStartDateTime).dtStartDateTime;
    session.dtEndRegular = std::ranges::max(regular, {}, &MkTimeSpan::dtEndDateTime).dtEndDateTime;
  }
  // Must follow the extended windows, as it overrides the start of the pre-market and the end of
  // the after-market. The other two ends of those windows are kept.
  if (auto electronic = SpansOf(spans, mksElectronic)) {
    session.dtStartPre = session.dtStartElectronic = electronic.front().dtStartDateTime;
    session.dtEndAfter = session.dtEndElectronic = electronic.back().dtEndDateTime;
  }
  // Comes last because the close is read from the fields filled above.
  session.dtMarket = DateOf(session.GetCloseTime());
  return session;
}

}  // namespace

TCustomAfterDateManager::TCustomAfterDateManager(const TExchangeManager& a_ExchangeManager,
                                                 const THolidayManager& a_HolidayManager)
    : m_ExchangeManager(a_ExchangeManager), m_HolidayManager(a_HolidayManager), m_pHours(std::make_unique<THours>()) {
  AppendLogVelmar("TCustomAfterDateManager.Create Success");
}

// Defined here because destroying m_pHours needs the complete THours, which the class's own header
// only declares.
TCustomAfterDateManager::~TCustomAfterDateManager() = default;

// Drops both formats, whichever is about to be loaded: V2 data left behind would keep HasV2Data
// true and hide legacy records loaded after it. The session cache is emptied for all exchanges, as
// it is keyed by ticker. Text is appended to strExchanges, and the result tells whether there was
// anything to replace.
bool TCustomAfterDateManager::ClearTreeData(std::uint8_t nBolsa, std::string& strExchanges) {
  const bool hadLegacy = m_pHours->arAfterArray.erase(nBolsa) > 0;
  const bool hadV2 = m_pHours->arAfterTreeV2.erase(nBolsa) > 0;
  m_pHours->arAfterTree.erase(nBolsa);
  m_dctSessions.clear();
  if (hadLegacy) strExchanges += fmt::format("AfterArray.Remove : {}; ", BolsaToStr(nBolsa));
  if (hadV2) strExchanges += fmt::format("AfterArray2.Remove : {}; ", BolsaToStr(nBolsa));
  return hadLegacy || hadV2;
}

void TCustomAfterDateManager::ParseMarketHoursFile(std::uint8_t nBolsa, std::string_view text) {
  m_dctSessions.clear();
  if (nBolsa == 0) return;

  std::string exchanges;
  std::string errors;
  const bool replaced = ClearTreeData(nBolsa, exchanges);
  // A line belongs to the exchange that it names, which need not be the file's.
  for (const AfterRecord& record : ParseAfterRecords(text, m_ExchangeManager, errors)) {
    // Makes an empty list for an exchange seen for the first time and keeps the records of one
    // that already has some. Each record goes into the list and into the tree, and the lookups
    // read the tree.
    const auto [list, isNew] = m_pHours->arAfterArray.try_emplace(record.nBolsa);
    if (isNew && replaced) exchanges += fmt::format("AfterArray.Add : {}; ", BolsaToStr(record.nBolsa));
    list->second.push_back(record);
    m_pHours->arAfterTree[record.nBolsa].Insert(record);
  }
  // Economic indicators have no file of their own.
  const AfterRecord allDay{
      .nHoraFinal = 23, .nMinutoFinal = 59, .nHoraAfter = 23, .nMinutoAfter = 59, .nBolsa = 'E', .strTicker = "*"};
  // The arguments build a list with one copy of allDay; nothing happens if 'E' already has
  // records.
  m_pHours->arAfterArray.try_emplace('E', 1, allDay);

  AppendLogVelmar("TCustomAfterDateManager.ParseMarketHoursFile Bolsa={} ClearDataExchanges:{}", BolsaToStr(nBolsa),
                  exchanges);
  // Reported once for the whole file, after the records that could be read are in place.
  if (!errors.empty()) {
    TExceptionObject::SilentException(this, "TCustomAfterDateManager.ParseMarketHoursFile : Error=" + errors);
  }
}

// The old data goes before the text is parsed, so a parse that throws leaves the exchange with
// neither format, and its lookups answer with the default hours. Unlike in the legacy format,
// every definition is filed under nBolsa. The name passed to the parser holds the number of the
// exchange: 'W' gives 87.dat.
void TCustomAfterDateManager::ParseMarketHoursFileV2(std::uint8_t nBolsa, std::string_view text) {
  GuardedSilent("TCustomAfterDateManager.ParseMarketHoursFileV2 : Error=", [&] {
    std::string exchanges;
    ClearTreeData(nBolsa, exchanges);
    for (MkSession& definition : ParseMkSessions(text, fmt::format("{}.dat", nBolsa))) {
      m_pHours->arAfterTreeV2[nBolsa].Insert(std::move(definition));
    }
    AppendLogVelmar("TCustomAfterDateManager.ParseMarketHoursFileV2: Bolsa={} ClearDataExchanges:{}",
                    BolsaToStr(nBolsa), exchanges);
  });
}

// Chooses the format for the lookups. The entry appears with the first definition inserted, so a
// V2 file without definitions leaves the exchange on the legacy path.
bool TCustomAfterDateManager::HasV2Data(std::uint8_t nBolsa) const { return m_pHours->arAfterTreeV2.contains(nBolsa); }

// The lookups build their answer aside and assign it last: the ticker may be a view into the session that they fill.

bool TCustomAfterDateManager::GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                         TDateTime dtMoment) {
  // A replay exchange has no hours of its own here and is answered with those of the exchange it
  // replays.
  nBolsa = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  const bool isV2 = HasV2Data(nBolsa);
  bool found = false;
  Guarded(
      [&] {
        found =
            isV2 ? V2_GetSession(nBolsa, session, ticker, dtMoment) : V1_GetSession(nBolsa, session, ticker, dtMoment);
      },
      [&](const std::string&) {
        ReportLookup(isV2 ? "V2_GetSession" : "GetSession", nBolsa, ticker, dtMoment);
        // The market date is then set to the moment's own date, since the default session of an
        // exchange that trades overnight would give the next day. The result stays false.
        session = DefaultSession(nBolsa, ticker, std::trunc(dtMoment));
        session.dtMarket = std::trunc(dtMoment);
      });
  return found;
}

bool TCustomAfterDateManager::GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                               TDateTime dtDay) {
  nBolsa = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  return HasV2Data(nBolsa) ? V2_GetSessionForDay(nBolsa, session, ticker, dtDay)
                           : V1_GetSessionForDay(nBolsa, session, ticker, dtDay);
}

bool TCustomAfterDateManager::GetSessionForDateMarket(std::uint8_t nBolsa, TMarketSession& session,
                                                      std::string_view ticker, TDateTime dtDay) {
  const std::uint8_t live = m_ExchangeManager.GetReplayOrigExchange(nBolsa);
  // GetSession gets the exchange unmapped because it does the mapping itself. For V2, dtDay is
  // taken as a moment, so its time of day matters; the legacy lookup cuts it off.
  return HasV2Data(live) ? GetSession(nBolsa, session, ticker, dtDay)
                         : V1_GetSessionForDateMarket(live, session, ticker, dtDay);
}

TDateTime TCustomAfterDateManager::DateOfMarket(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtMoment) {
  // Zero stands for no date and is passed through. Any other moment gets a date, from the default
  // session if need be.
  if (dtMoment == 0) return 0;
  TMarketSession session;
  GetSession(nBolsa, session, ticker, dtMoment);
  return session.dtMarket;
}

bool TCustomAfterDateManager::V1_GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                            TDateTime dtMoment) {
  TMarketSession answer;
  bool found = V1_GetSessionForDay(nBolsa, answer, ticker, dtMoment);
  // Take a session that opens at 21:00 and ends at 16:00 the next day. On Tuesday at 10:00,
  // Tuesday's has not opened yet, so Monday's is tried and answers. If that one is not running
  // either, Tuesday's stands.
  if (!found || CompareDateTime(dtMoment, answer.GetOpenTime()) < 0) {
    // Yesterday's session may still be running.
    TMarketSession yesterday;
    V1_GetSessionForDay(nBolsa, yesterday, ticker, IncDay(dtMoment, -1));
    if (yesterday.IsInSession(dtMoment)) {
      answer = std::move(yesterday);
      found = true;
    }
  }
  session = std::move(answer);
  return found;
}

bool TCustomAfterDateManager::V2_GetSession(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                            TDateTime dtMoment) {
  TMarketSession answer;
  // The day itself comes first, then the day before, whose after-market may run past midnight,
  // then the day after, whose spans may start on the evening before. On Sunday at 18:00, a Monday
  // span from 17:00 to 16:00 is found at the third try.
  const bool running = std::ranges::any_of(std::array{0, -1, 1}, [&](int days) {
    return V2_GetSessionForDay(nBolsa, answer, ticker, IncDay(dtMoment, days)) && answer.IsInSession(dtMoment);
  });
  // If no session is running, answer holds the last day tried, so the moment's own day is looked
  // up again.
  const bool found = running || V2_GetSessionForDay(nBolsa, answer, ticker, dtMoment);
  session = std::move(answer);
  return found;
}

bool TCustomAfterDateManager::V1_GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                                  TDateTime dtDate) {
  TDateTime day = std::trunc(dtDate);
  // A day out of range is reported and replaced by today, so the session returned is then today's
  // and not the requested day's.
  if (!InRange(day, -1, MaxValidDate)) {
    TExceptionObject::SilentException(
        this, fmt::format("TCustomAfterDateManager.GetSessionForDay : dtDate={} DateInt={}", DateTimeToLogStr(day),
                          DayNumberText(day)));
    day = Today();
  }
  // A cached miss counts as an answer too: its default session is returned together with false.
  if (const TSessionRequest* cached = FindCached(TLookup::LegacyDay, nBolsa, ticker, day)) {
    session = cached->msSession;
    return cached->bResult;
  }

  bool found = false;
  Guarded(
      [&] {
        bool holiday = false;
        const AfterRecord* record = FindAfterRecord(nBolsa, holiday, ticker, day);
        session = record ? LegacySessionStartingOn(*record, nBolsa, ticker, day) : DefaultSession(nBolsa, ticker, day);
        found = record != nullptr;
      },
      [&](const std::string& error) {
        if (IsDateInValidRange(dtDate)) ReportLookup("GetSessionForDay", nBolsa, ticker, dtDate, " Error=" + error);
        session = DefaultSession(nBolsa, ticker, day);
      });
  // Misses and failures are stored as well, so a holiday is not searched for again while its entry
  // lasts.
  StoreCached(TLookup::LegacyDay, day, found, session);
  return found;
}

bool TCustomAfterDateManager::V1_GetSessionForDateMarket(std::uint8_t nBolsa, TMarketSession& session,
                                                         std::string_view ticker, TDateTime dtDate) {
  const TDateTime day = std::trunc(dtDate);
  if (const TSessionRequest* cached = FindCached(TLookup::LegacyMarketDate, nBolsa, ticker, day)) {
    session = cached->msSession;
    return cached->bResult;
  }

  bool found = false;
  Guarded(
      [&] {
        bool holiday = false;
        const AfterRecord* record = FindAfterRecord(nBolsa, holiday, ticker, day);
        // Logged before the session is assigned, because the ticker may point into it.
        if (!record) LogMissingSession(nBolsa, ticker, dtDate, holiday);
        session = record ? LegacySessionEndingOn(*record, nBolsa, ticker, day) : DefaultSession(nBolsa, ticker, day);
        found = record != nullptr;
      },
      [&](const std::string&) {
        ReportLookup("GetSessionForDateMarket", nBolsa, ticker, dtDate);
        session = DefaultSession(nBolsa, ticker, day);
      });
  StoreCached(TLookup::LegacyMarketDate, day, found, session);
  return found;
}

bool TCustomAfterDateManager::V2_GetSessionForDay(std::uint8_t nBolsa, TMarketSession& session, std::string_view ticker,
                                                  TDateTime dtDate) {
  const TDateTime day = std::trunc(dtDate);
  if (const TSessionRequest* cached = FindCached(TLookup::V2Day, nBolsa, ticker, day)) {
    session = cached->msSession;
    return cached->bResult;
  }

  // What is no date has no definition.
  const MkSession* definition = IsValidSearchDate(day) ? V2_FindSession(nBolsa, ticker, day) : nullptr;
  session = definition ? V2Session(*definition, nBolsa, ticker, day) : DefaultSession(nBolsa, ticker, day);
  // Only a found definition is stored, unlike in the legacy lookups; a miss is searched for again
  // each time.
  if (definition) StoreCached(TLookup::V2Day, day, true, session);
  return definition != nullptr;
}

void TCustomAfterDateManager::LogMissingSession(std::uint8_t nBolsa, std::string_view ticker, TDateTime dtDate,
                                                bool bHoliday) {
  // A ticker not seen before starts at zero. After its fifth message it stays silent, on other
  // exchanges too.
  int& logged = m_dictSessionError[std::string(ticker)];
  if (logged == c_nMaxMissingSessionLogs) return;
  ++logged;

  const std::string request = fmt::format("{}_{} : {}", ticker, BolsaToStr(nBolsa), DateTimeToLogStr(dtDate));
  if (bHoliday) {
    AppendLogError("TCustomAfterDateManager.GetSessionForDateMarket: Session not found (IsHoliday). Ticker={}",
                   request);
    return;
  }
  AppendLogError(
      "TCustomAfterDateManager.GetSessionForDateMarket: {} AfterArray.ContainsKey: {} AfterArray.Count: {} "
      "AfterTree.Count : {} AfterTree.ContainsKey: {} | Session not found",
      request, BoolToStr(m_pHours->arAfterArray.contains(nBolsa)), m_pHours->arAfterArray.size(),
      m_pHours->arAfterTree.size() + m_pHours->arAfterTreeV2.size(), BoolToStr(m_pHours->arAfterTree.contains(nBolsa)));
}

// Expects dtDay at midnight, as the hours are added to it. The market date is the day on which the
// regular session ends: 17:00 on Monday to 16:00 on Tuesday belongs to Tuesday.
TMarketSession TCustomAfterDateManager::DefaultSession(std::uint8_t nBolsa, std::string_view ticker,
                                                       TDateTime dtDay) const {
  const TDefaultHours hours = DefaultHoursOf(nBolsa, m_ExchangeManager);
  return {.nVersion = 1,
          .nBolsa = nBolsa,
          .strTicker = std::string(ticker),
          .dtStartRegular = dtDay + hours.dtStartRegular,
          .dtEndRegular = dtDay + hours.dtEndRegular,
          .dtStartAfter = dtDay + hours.dtStartAfter,
          .dtEndAfter = dtDay + hours.dtEndAfter,
          .dtMarket = std::trunc(dtDay + hours.dtEndRegular)};
}

// Null means no record or a holiday, and bHoliday tells them apart. It is only written once a
// record matches, so the caller must set it to false first. The pointer leads into the tree and
// ends with its contents.
const AfterRecord* TCustomAfterDateManager::FindAfterRecord(std::uint8_t nBolsa, bool& bHoliday,
                                                            std::string_view ticker, TDateTime dtDay) const {
  const std::vector<AfterRecord>* records = m_pHours->AfterTreeFind(nBolsa, ticker, dtDay);
  if (!records) return nullptr;

  // A day before the first record is judged as that record's own day.
  const TDateTime target = std::max(records->front().dtData, dtDay);
  const AfterRecord* found = nullptr;
  Guarded(
      [&] {
        // Searches from the back, so the latest record in force that trades on that weekday wins.
        // A newer record that leaves the weekday out lets an older one answer.
        const auto newest = std::find_if(records->rbegin(), records->rend(), [&](const AfterRecord& record) {
          return record.dtData <= target && IsMarketDay(record.nMarketDays, target);
        });
        if (newest == records->rend()) return;
        bHoliday = m_HolidayManager.IsHoliday(target, nBolsa);
        if (!bHoliday) found = &*newest;
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TCustomAfterDateManager.FindAfterRecord Tree: Ticker={} TarDate={} Error={}", ticker,
                              DateTimeToLogStr(target), error));
      });
  return found;
}

const MkSession* TCustomAfterDateManager::V2_FindSession(std::uint8_t nBolsa, std::string_view ticker,
                                                         TDateTime dtDay) const {
  const std::vector<MkSession>* definitions = m_pHours->V2_AfterTreeFind(nBolsa, ticker, dtDay);
  if (!definitions) return nullptr;
  for (const MkSession& definition : *definitions | std::views::reverse) {
    // dtEnd is exclusive: a definition that ends on the 10th still serves the 9th. The search
    // stops at the first one that has ended, so older definitions do not come back into force.
    if (!definition.IsOpenEnded() && definition.dtEnd <= dtDay) break;
    // Unlike a legacy record, a definition does not serve days before its start.
    if (definition.dtStart > dtDay || !(definition.nMarketDays & MarketDayBit(dtDay))) continue;
    return m_HolidayManager.IsHoliday(dtDay, nBolsa) ? nullptr : &definition;
  }
  return nullptr;
}

// There is one entry per ticker, so the kind of lookup, the day and the exchange must all match.
// The pointer is good only until the cache changes, which is why callers copy the session at once.
const TSessionRequest* TCustomAfterDateManager::FindCached(TLookup lookup, std::uint8_t nBolsa, std::string_view ticker,
                                                           TDateTime dtDay) const {
  const auto entry = m_dctSessions.find(ticker);
  if (entry == m_dctSessions.end() || entry->second.Lookup != lookup) return nullptr;
  const TSessionRequest& request = entry->second.Request;
  return request.dtDate == dtDay && request.nBolsa == nBolsa ? &request : nullptr;
}

void TCustomAfterDateManager::StoreCached(TLookup lookup, TDateTime dtDay, bool bResult,
                                          const TMarketSession& session) {
  if (SkipSessionCache(session.nBolsa)) return;
  // Keyed by the session's own ticker, since the caller's view may have pointed into a session
  // that has just been overwritten. The new entry replaces the ticker's previous one, whatever
  // lookup or day that was for.
  m_dctSessions[session.strTicker] = {lookup, {dtDay, session.nBolsa, bResult, session}};
}

}  // namespace velmar
