/*
 * Converts times between the server, the exchanges and the machine by adding differences of UTC
 * offsets, as fractions of a day or as minutes. An exchange's offset comes from a one-day cache
 * or, on a miss, from a dated table under m_csTable, and a reload replaces the table and empties
 * the cache under that same lock. The machine's offset is held in an atomic that some of the
 * conversions refresh. Listeners have a lock of their own. Users reach the process-wide manager
 * through g_TimeZoneManager, which is null before its creation and after its destruction.
 */
#include "model/calendar/time_zone_manager.h"

#include <algorithm>
#include <memory>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/calendar/market_hours.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/ports/roteamento_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strByteOrderMark = "\xEF\xBB\xBF";
// The offset in hours for a domestic exchange that the table does not cover.
constexpr std::int32_t c_nDomesticOffset = -3;
// 86,400 seconds of ten million ticks each. An offset of -3 hours is -108e9 ticks, or -0.125 day.
constexpr double c_dTicksPerDay = 864e9;
// The machine's offset is read again once in so many conversions, to follow daylight saving.
constexpr unsigned c_nConversionsPerRefresh = 500;

std::string TimeZoneFilePath() { return GetUserDirPath() + "timezone2.dat"; }

// The sign is written apart, because -30 / 60 is 0 and would lose it: -30 gives -00:30:00, and
// -180 gives -03:00:00.
std::string MinutesToSpanText(int minutes) {
  return fmt::format("{}{:02}:{:02}:00", minutes < 0 ? "-" : "", std::abs(minutes) / 60, std::abs(minutes) % 60);
}

}  // namespace

TRuvTimeZoneManager::TRuvTimeZoneManager() : m_TimeZoneOffset(UtcOffsetMinutes()) {
  AppendLogVelmar("TRuvTimeZoneManager.Create : m_TimeZoneOffset={} TotalMinutes={}",
                  MinutesToSpanText(m_TimeZoneOffset), m_TimeZoneOffset.load());
  // Without a file the table stays empty, and lookups use the fallback offsets of
  // FindAndCacheOffset.
  if (const std::string path = TimeZoneFilePath(); FileExists(path)) ParseTimeZone(ReadFileText(path));
}

void TRuvTimeZoneManager::ReloadTimeZones(std::string_view strTimezones, bool bSaveFile) {
  Guarded(
      [&] {
        // Parsing comes first, so the new table is in force even when the file cannot be written.
        ParseTimeZone(strTimezones);
        if (!bSaveFile) return;
        // The saved text starts with exactly one mark. It does not disturb ParseTimeZone, which
        // skips the first line.
        std::string content(strTimezones.starts_with(c_strByteOrderMark) ? "" : c_strByteOrderMark);
        for (const std::string& line : SplitLines(strTimezones)) content += line + "\r\n";
        ReplaceFile(TimeZoneFilePath(), content, TReplaceMode::rmCache);
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, fmt::format("TRuvTimeZoneManager.ReloadTimeZones: ERROR={} : {}",
                                                            CurrentExceptionClassName(), error));
      });
}

// After a header, lines such as B:01/01/2000:-3.
void TRuvTimeZoneManager::ParseTimeZone(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(text);
  AppendLogVelmar("TRuvTimeZoneManager.ParseTimeZone : Count={}", lines.size());

  // Filled apart from the live table: lookups go on with the old entries meanwhile, and an
  // exception leaves them in place.
  decltype(m_lstBolsas) table;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = TrimView(lines[i]);
    const std::vector<std::string> fields = Split(line, ':');
    if (line.starts_with('/') || fields.size() < 3) continue;
    const std::optional<std::int32_t> hours = TryStrToInt(fields[2]);
    if (!hours) continue;
    // A date that cannot be read becomes 0, so the entry sorts first and applies from the
    // beginning.
    table[StrToBolsa(fields[0])].push_back(
        {TryStrToDate(fields[1], CalendarFileFormat()).value_or(0), static_cast<std::int8_t>(*hours)});
  }
  // Stable, so that of two entries for the same day the later line stays last, which is the one
  // that SearchTable takes.
  for (auto& [exchange, entries] : table) std::ranges::stable_sort(entries, {}, &TOffsetEntry::dtFirstDay);

  // Swap and clearing need one lock, the one under which FindAndCacheOffset searches and stores.
  // Otherwise a lookup could put an offset of the old table into the emptied cache. The old
  // entries are freed after the unlock, since `table` was declared before the lock.
  const std::lock_guard lock(m_csTable);
  m_lstBolsas.swap(table);
  for (auto& cached : m_arOffsetCache) cached.store({});
}

std::int32_t TRuvTimeZoneManager::FindTimeZoneOffset(TDateTime dtDate, std::uint8_t nBolsa) {
  // Day 0 must not get past here: it would match an empty cache slot.
  if (dtDate == TQuoteIdentifier::c_dtInvalid || IsTimeOnly(dtDate)) return 0;
  const auto day = static_cast<std::int32_t>(Trunc(dtDate));
  // Day and hours are loaded as one value, so a concurrent store cannot pair one day with the
  // hours of another. Relaxed order is enough, as nothing else is read on the strength of it.
  const TCachedOffset cached = m_arOffsetCache[nBolsa].load(std::memory_order_relaxed);
  return cached.nDay == day ? cached.nHours : FindAndCacheOffset(dtDate, day, nBolsa);
}

// A miss is cached too, so that it is logged once per exchange and day.
std::int32_t TRuvTimeZoneManager::FindAndCacheOffset(TDateTime dtDate, std::int32_t nDay, std::uint8_t nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  // A replay exchange takes the offset of the exchange that it replays.
  const std::uint8_t live = exchanges ? exchanges->GetReplayOrigExchange(nBolsa) : nBolsa;

  const std::lock_guard lock(m_csTable);
  std::optional<std::int32_t> hours = SearchTable(nDay, live);
  if (!hours) {
    hours = TAssetIdentifier{.nBolsa = live}.IsInternational() ? 0 : c_nDomesticOffset;
    AppendLogError("TRuvTimeZoneManager.FindTimeZoneOffset: [NotFound] | Exchange={} Date={}", BolsaToStr(live),
                   DateTimeToLogStr(dtDate));
  }
  // Stored under the number that was asked for, not under `live`, because the fast path looks
  // there.
  m_arOffsetCache[nBolsa].store({nDay, *hours});
  return *hours;
}

// The caller holds m_csTable. The lists of 'F' and 'X' stand in only for an exchange that has no
// list at all, not for one whose entries all start later.
std::optional<std::int32_t> TRuvTimeZoneManager::SearchTable(std::int32_t nDay, std::uint8_t nBolsa) const {
  auto list = m_lstBolsas.find(nBolsa);
  if (list == m_lstBolsas.end() && nBolsa == '#') list = m_lstBolsas.find('F');
  if (list == m_lstBolsas.end()) list = m_lstBolsas.find('X');
  if (list == m_lstBolsas.end()) return std::nullopt;

  // Finds the last entry that starts on or before the day. With entries from days 100 and 200, day
  // 150 gets the first, day 200 the second and day 99 none.
  const auto later = std::ranges::upper_bound(list->second, nDay, {}, &TOffsetEntry::dtFirstDay);
  if (later == list->second.begin()) return std::nullopt;
  return std::prev(later)->nHours;
}

// Whole hours, cut toward zero: -210 minutes gives -3.
std::int32_t TRuvTimeZoneManager::FindTimeZoneOffset(TDateTime dtDate) { return UtcOffsetMinutesAtLocal(dtDate) / 60; }

// The hours to add to a time of the first exchange: from offset -3 to offset 0 it is 3, so 12:00
// becomes 15:00.
std::int32_t TRuvTimeZoneManager::TimeZoneDif(TDateTime dtDif, std::uint8_t nBolsaOrig, std::uint8_t nBolsaDest) {
  if (nBolsaOrig == nBolsaDest) return 0;
  return FindTimeZoneOffset(dtDif, nBolsaDest) - FindTimeZoneOffset(dtDif, nBolsaOrig);
}

TDateTime TRuvTimeZoneManager::AdjustTimeZone(TDateTime dtOrig, std::uint8_t nBolsaOrig, std::uint8_t nBolsaDest) {
  return AdjustTimeZone(TQuoteIdentifier{dtOrig}, nBolsaOrig, nBolsaDest, false).dtDate;
}

TQuoteIdentifier TRuvTimeZoneManager::AdjustTimeZone(TQuoteIdentifier qidOrig, std::uint8_t nBolsaOrig,
                                                     std::uint8_t nBolsaDest, bool bToday) {
  if (qidOrig.IsNull()) return {0, qidOrig.nQuoteNumber};
  // The double keeps the fraction of a day: 3 hours are 0.125.
  qidOrig.dtDate += TimeZoneDif(bToday ? Today() : qidOrig.dtDate, nBolsaOrig, nBolsaDest) / double{HoursPerDay};
  return qidOrig;
}

void TRuvTimeZoneManager::RefreshMachineOffsetWhenDue() {
  // fetch_add returns the count before the call, so the first conversion refreshes, then the
  // 501st.
  if (m_nConversions.fetch_add(1, std::memory_order_relaxed) % c_nConversionsPerRefresh == 0) {
    m_TimeZoneOffset = UtcOffsetMinutes();
  }
}

// The part of a day by which the exchange's clock is ahead of the machine's, negative when it is
// behind. With the exchange at 0 hours and the machine at -180 minutes it is 0 + 0.125, so 09:00
// local is 12:00 there.
TDateTime TRuvTimeZoneManager::ExchangeAheadOfLocal(std::uint8_t nBolsa, TDateTime dtDate, std::int64_t nUtcOffset,
                                                    std::int32_t nExchangeOffset) {
  const double hours = nExchangeOffset == c_nLookUp ? FindTimeZoneOffset(dtDate, nBolsa) : nExchangeOffset;
  const double machine = nUtcOffset == c_nLookUp ? m_TimeZoneOffset / double{MinsPerDay}
                                                 : static_cast<double>(nUtcOffset) / c_dTicksPerDay;
  return hours / HoursPerDay - machine;
}

TDateTime TRuvTimeZoneManager::ToExchangeTime(std::uint8_t a_nBolsa, TDateTime a_dtDate, std::int64_t a_nUtcOffset,
                                              std::int32_t a_nExchangeOffset) {
  RefreshMachineOffsetWhenDue();
  if (!IsDateInRange(a_dtDate)) return 0;
  // The overload for quotes does not count towards the refresh, so this conversion is counted
  // once.
  return ToExchangeTime(a_nBolsa, TQuoteIdentifier{a_dtDate}, a_nUtcOffset, a_nExchangeOffset).dtDate;
}

TQuoteIdentifier TRuvTimeZoneManager::ToExchangeTime(std::uint8_t a_nBolsa, TQuoteIdentifier a_qidQuote,
                                                     std::int64_t a_nUtcOffset, std::int32_t a_nExchangeOffset) {
  // A null quote loses its date but keeps its number.
  if (a_qidQuote.IsNull()) return {0, a_qidQuote.nQuoteNumber};
  a_qidQuote.dtDate += ExchangeAheadOfLocal(a_nBolsa, a_qidQuote.dtDate, a_nUtcOffset, a_nExchangeOffset);
  return a_qidQuote;
}

TDateTime TRuvTimeZoneManager::ToLocalTime(std::uint8_t a_nBolsa, TDateTime a_dtDate, std::int64_t a_nUtcOffset,
                                           std::int32_t a_nExchangeOffset) {
  if (IsTimeOnly(a_dtDate)) return 0;
  return a_dtDate - ExchangeAheadOfLocal(a_nBolsa, a_dtDate, a_nUtcOffset, a_nExchangeOffset);
}

TMarketSession TRuvTimeZoneManager::ToLocalTime(std::uint8_t a_nBolsa, TMarketSession a_Session) {
  // One difference, taken at the open time, moves every bound, so the session keeps its length
  // even when the offset changes during it.
  const TDateTime ahead = ExchangeAheadOfLocal(a_nBolsa, a_Session.GetOpenTime(), c_nLookUp, c_nLookUp);
  // Bounds without a date stay as they are; shifting an unset one would make it look set.
  const auto convert = [&](auto&... bounds) { ((bounds -= IsTimeOnly(bounds) ? 0 : ahead), ...); };

  convert(a_Session.dtStartRegular, a_Session.dtEndRegular, a_Session.dtStartAfter, a_Session.dtEndAfter);
  if (!a_Session.HasDaySpans()) return a_Session;
  convert(a_Session.dtStartPre, a_Session.dtEndPre, a_Session.dtStartElectronic, a_Session.dtEndElectronic);
  MkDaySession& day = a_Session.daySession;
  for (MkTimeSpan& span : std::span(day.arSessionSpan).first(day.Spans().size())) {
    convert(span.dtStartTime, span.dtEndTime, span.dtStartDateTime, span.dtEndDateTime);
  }
  return a_Session;
}

TDateTime TRuvTimeZoneManager::ToServerTime(std::uint8_t a_nBolsa, TDateTime a_dtDate) {
  if (IsTimeOnly(a_dtDate)) return 0;
  // Stays 0 without an exchange manager, so no delay is added then. A delay of 900 seconds adds 15
  // minutes.
  std::int32_t deferringSeconds = 0;
  if (const TExchangeManager* exchanges = g_ExchangeManager) exchanges->IsDeferred(a_nBolsa, deferringSeconds);
  return IncMinute(ExchangeToServerTime(a_nBolsa, a_dtDate), Round(deferringSeconds / 60.0));
}

TDateTime TRuvTimeZoneManager::ExchangeToServerTime(std::uint8_t a_nBolsa, TDateTime a_dtDate) {
  // Server minutes less exchange minutes: with the server at -180 and the exchange at 0 hours,
  // 15:00 becomes 12:00.
  return IncMinute(a_dtDate, std::int64_t{m_nTimeZoneServer} - FindTimeZoneOffset(a_dtDate, a_nBolsa) * 60);
}

TDateTime TRuvTimeZoneManager::ServerToLocalTime(TDateTime a_dtDate) const {
  if (IsTimeOnly(a_dtDate)) return 0;
  // Both offsets are in minutes: with the machine at -240 and the server at -180, local time is an
  // hour behind the server's.
  return a_dtDate + (static_cast<double>(m_TimeZoneOffset) - m_nTimeZoneServer) / MinsPerDay;
}

TDateTime TRuvTimeZoneManager::ServerToExchangeTime(std::uint8_t a_nBolsa, TDateTime a_dtDate) {
  // The refresh comes first: the way to local time and the way on from it must use one machine offset.
  RefreshMachineOffsetWhenDue();
  const TDateTime local = ServerToLocalTime(a_dtDate);
  // Uses the overload for quotes, as the one for dates could refresh the machine's offset between
  // the two steps.
  return IsDateInRange(local) ? ToExchangeTime(a_nBolsa, TQuoteIdentifier{local}).dtDate : 0;
}

TDateTime TRuvTimeZoneManager::ServerToExchangeTimeByCorretoraID(std::int32_t a_nCorretoraID, TDateTime a_dtDateTime) {
  return Deref(g_TimeZoneManager.load()).ServerToExchangeTime(GetTimeZoneBolsa(a_nCorretoraID), a_dtDateTime);
}

bool TRuvTimeZoneManager::TimeZoneOffsetBetweenServerAndExchange(std::int32_t& a_nOffset, std::uint8_t nBolsa) {
  a_nOffset = 0;
  if (!g_IRoteamento) return false;
  // The minutes to add to exchange time to get server time, the same sum as in
  // ExchangeToServerTime.
  a_nOffset = m_nTimeZoneServer - 60 * FindTimeZoneOffset(GetServerDateTime(), nBolsa);
  return true;
}

TDateTime TRuvTimeZoneManager::GetExchangeDate(std::uint8_t a_nBolsa) {
  const TExchangeManager* exchanges = g_ExchangeManager;
  return GetServerDateTime(exchanges && exchanges->IsReplay(a_nBolsa));
}

void TRuvTimeZoneManager::AddSubscribe(ITimeZoneNotifiable* a_Notifiable) {
  const std::lock_guard lock(m_csSubscribers);
  m_lstSubscribers.Add(a_Notifiable);
}

void TRuvTimeZoneManager::RemoveSubscribe(const ITimeZoneNotifiable* a_Notifiable) {
  const std::lock_guard lock(m_csSubscribers);
  m_lstSubscribers.Remove(a_Notifiable);
}

void TRuvTimeZoneManager::NotifyChangeLocalTime() {
  // Held during the callbacks, so RemoveSubscribe on another thread waits for the walk to end.
  // Once it has returned, this walk no longer calls that listener.
  const std::lock_guard lock(m_csSubscribers);
  m_lstSubscribers.ForEachItem(TWalkOrder::Forward, [&](const auto& listener) {
    // Guarded one by one, so a listener that throws does not keep the rest from being told.
    Guarded([&] { listener.pValue->OnChangeLocalTime(); },
            [&](const std::string& error) {
              const int index = m_lstSubscribers.Remove(listener);
              TExceptionObject::SilentException(
                  this, fmt::format("TRuvTimeZoneManager.NotifyChangeLocalTime : nIndex={} Class={} ERROR={}", index,
                                    listener.strName, error));
            });
  });
}

// The published pointer is the owner, so that nothing is freed under our threads when a host exits without finalising.
void CreateTimeZoneManager() {
  // The test and the store are separate steps, so calls must not overlap.
  if (g_TimeZoneManager) return;
  GuardedSilent("CreateTimeZoneManager Failed | ",
                [] { g_TimeZoneManager = std::make_unique<TRuvTimeZoneManager>().release(); });
}

void DestroyTimeZoneManager() {
  // The pointer becomes null before the manager is freed, and a second call frees nothing. Threads
  // that loaded the pointer earlier must be done with it by now.
  const std::unique_ptr<TRuvTimeZoneManager> manager(g_TimeZoneManager.exchange(nullptr));
}

}  // namespace velmar
