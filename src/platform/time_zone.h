// The machine's time zone, for conversions that must know about the hours that daylight saving skips and repeats.
// Any thread. The conversions of clock.h are cheaper and never throw.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/date_time.h"
#include "platform/exceptions.h"

namespace velmar {

VELMAR_EXCEPTION(ELocalTimeInvalid, Exception);

enum class TLocalTimeType : std::uint8_t { lttStandard, lttDaylight, lttAmbiguous, lttInvalid };

// A time in the repeated hour is standard time unless `force_daylight` is set. One in the skipped hour has no offset:
// asking for it throws ELocalTimeInvalid.
class TTimeZone {
 public:
  virtual ~TTimeZone() = default;

  TLocalTimeType GetLocalTimeType(TDateTime local) { return DoGetOffsetsAndType(local).type; }
  std::int64_t GetUtcOffsetInSeconds(TDateTime local, bool force_daylight = false);
  std::chrono::seconds GetUtcOffset();  // Now.
  TDateTime ToUniversalTime(TDateTime local, bool force_daylight = false);
  TDateTime ToLocalTime(TDateTime utc) { return IncSecond(utc, DoGetOffsetAtUtc(utc)); }

  std::string GetDisplayName(TDateTime local, bool force_daylight = false) {
    return DoGetDisplayName(local, force_daylight);
  }
  // "GMT-03", "GMT+05:30", or "GMT" without an offset.
  std::string GetAbbreviation(TDateTime local, bool force_daylight = false);
  std::string ID() { return DoGetID(); }

  // True once after a question found the zone's rules changed.
  virtual bool HasPendingChange() = 0;

 protected:
  struct TOffsets {
    std::int64_t nOffset = 0;    // Standard time less UTC, in seconds.
    std::int64_t nDaylight = 0;  // What daylight saving adds to that.
    TLocalTimeType type = TLocalTimeType::lttStandard;
  };

  virtual TOffsets DoGetOffsetsAndType(TDateTime local) = 0;
  virtual std::int64_t DoGetOffsetAtUtc(TDateTime utc) = 0;
  virtual std::string DoGetDisplayName(TDateTime local, bool force_daylight) = 0;
  virtual std::string DoGetID() = 0;
};

// Follows TZ and the system's zone, also when they change while we run. The C library caches the rules.
class TLocalTimeZone final : public TTimeZone {
 public:
  TLocalTimeZone();

  bool HasPendingChange() override;

 private:
  TOffsets DoGetOffsetsAndType(TDateTime local) override;
  std::int64_t DoGetOffsetAtUtc(TDateTime utc) override;
  std::string DoGetDisplayName(TDateTime local, bool force_daylight) override;
  std::string DoGetID() override;

  void Refresh();

  std::mutex m_Lock;
  std::string FTZ;  // Tells the zone last seen from any other.
  bool FPendingTimeZoneChange = false;
};

// The one that the process shares.
TTimeZone& LocalTimeZone();

// 2020-12-25T13:45:30.123Z, or for a local time with the machine's offset in place of the Z.
std::string DateToISO8601(TDateTime value, bool input_is_utc = true);

}  // namespace velmar
