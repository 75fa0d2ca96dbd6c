#include "platform/time_zone.h"

#include <fmt/format.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/clock.h"

namespace velmar {
namespace {

using enum TLocalTimeType;

// What the zone's clocks are set to at one moment.
struct TZoneState {
  std::int64_t nOffset = 0;
  bool bDaylight = false;
  std::string strName;
};

TZoneState StateAt(time_t unix_seconds) {
  tm local{};
  if (!localtime_r(&unix_seconds, &local)) return {};
  return {local.tm_gmtoff, local.tm_isdst > 0, local.tm_zone ? local.tm_zone : ""};
}

// The offset of the last standard time up to a year before a moment of daylight saving.
std::int64_t StandardOffsetBefore(time_t moment) {
  for (int days = 30; days <= 360; days += 30) {
    if (const auto state = StateAt(moment - days * SecsPerDay); !state.bDaylight) return state.nOffset;
  }
  return StateAt(moment).nOffset - 3'600;
}

time_t WholeSeconds(TDateTime value) { return DateTimeToUnix(StartOfTheDay(value)) + SecondOfTheDay(value); }

std::string ZoneID() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing here sets the environment
  if (const char* name = std::getenv("TZ")) return *name == ':' ? name + 1 : *name ? name : "UTC";

  constexpr std::string_view c_Folder = "zoneinfo/";
  std::error_code error;
  const std::string target = std::filesystem::read_symlink("/etc/localtime", error);
  const auto found = target.find(c_Folder);
  return found != target.npos ? target.substr(found + c_Folder.size()) : StateAt(WholeSeconds(NowUtc())).strName;
}

// Makes the C library reload the zone if it changed, and describes it by its name and a winter and a summer offset.
std::string ReloadZone() {
  constexpr time_t c_January2025 = 1'735'689'600, c_July2025 = 1'751'328'000;
  tzset();
  return fmt::format("{} {} {}", ZoneID(), StateAt(c_January2025).nOffset, StateAt(c_July2025).nOffset);
}

// As in "-03:00".
std::string OffsetText(std::int64_t seconds) {
  const auto minutes = std::abs(seconds) / 60;
  return fmt::format("{}{:02}:{:02}", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

}  // namespace

std::int64_t TTimeZone::GetUtcOffsetInSeconds(TDateTime local, bool force_daylight) {
  const auto [offset, daylight, type] = DoGetOffsetsAndType(local);
  if (type == lttInvalid) {
    throw ELocalTimeInvalid(
        fmt::format("The given \"{}\" local time is invalid (situated within the missing period prior to DST).",
                    DateTimeToStr(local)));
  }
  return type == lttDaylight || (type == lttAmbiguous && force_daylight) ? offset + daylight : offset;
}

std::chrono::seconds TTimeZone::GetUtcOffset() { return std::chrono::seconds(DoGetOffsetAtUtc(NowUtc())); }

TDateTime TTimeZone::ToUniversalTime(TDateTime local, bool force_daylight) {
  return IncSecond(local, -GetUtcOffsetInSeconds(local, force_daylight));
}

std::string TTimeZone::GetAbbreviation(TDateTime local, bool force_daylight) {
  const auto seconds = GetUtcOffsetInSeconds(local, force_daylight);
  if (seconds == 0) return "GMT";
  const auto offset = OffsetText(seconds);
  return "GMT" + (offset.ends_with(":00") ? offset.substr(0, offset.find(':')) : offset);
}

TLocalTimeZone::TLocalTimeZone() : FTZ(ReloadZone()) {}

bool TLocalTimeZone::HasPendingChange() {
  const std::lock_guard guard(m_Lock);
  return std::exchange(FPendingTimeZoneChange, false);
}

void TLocalTimeZone::Refresh() {
  const std::lock_guard guard(m_Lock);
  const auto zone = ReloadZone();
  if (std::exchange(FTZ, zone) != zone) FPendingTimeZoneChange = true;
}

TTimeZone::TOffsets TLocalTimeZone::DoGetOffsetsAndType(TDateTime local) {
  Refresh();
  // Only the offsets of the day before and the day after can apply. Each does if it leads back to this wall time.
  const time_t wall = WholeSeconds(local);
  const auto before = StateAt(wall - SecsPerDay).nOffset;
  const auto after = StateAt(wall + SecsPerDay).nOffset;
  const auto applies = [&](std::int64_t offset) { return StateAt(wall - offset).nOffset == offset; };

  if (before != after && applies(before) == applies(after)) {
    return {std::min(before, after), std::abs(before - after), applies(before) ? lttAmbiguous : lttInvalid};
  }
  const auto offset = applies(before) ? before : after;
  if (!StateAt(wall - offset).bDaylight) return {offset, 0, lttStandard};
  const auto standard = StandardOffsetBefore(wall - offset);
  return {standard, offset - standard, lttDaylight};
}

std::int64_t TLocalTimeZone::DoGetOffsetAtUtc(TDateTime utc) {
  Refresh();
  return StateAt(WholeSeconds(utc)).nOffset;
}

std::string TLocalTimeZone::DoGetDisplayName(TDateTime local, bool force_daylight) {
  return StateAt(WholeSeconds(ToUniversalTime(local, force_daylight))).strName;
}

std::string TLocalTimeZone::DoGetID() {
  Refresh();
  return ZoneID();
}

TTimeZone& LocalTimeZone() {
  // Never destroyed: our threads may still be converting times while the host exits.
  static auto* zone = new TLocalTimeZone;
  return *zone;
}

std::string DateToISO8601(TDateTime value, bool input_is_utc) {
  const auto text = FormatDateTime("yyyy-mm-dd'T'hh:nn:ss.zzz", value, InvariantFormatSettings());
  return text + (input_is_utc ? "Z" : OffsetText(LocalTimeZone().GetUtcOffsetInSeconds(value)));
}

}  // namespace velmar
