// The exchanges' holidays, as the Info server's holiday file lists them. The start-up sequencer owns the process-wide
// one and the calculation thread one of its own. Any thread: a reader sees the holidays before a reload or after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "model/market/holiday_record.h"
#include "model/session/server_version.h"

namespace velmar {

// What a text of "holidays.dat" holds: the version of its first line (empty when that line names none; absent for a
// text without lines) and the holidays of the lines after it. A bad line is logged and left out.
struct THolidayFile {
  std::optional<TServerVersion> svVersion;
  std::vector<HolidayTypeRec> lstHolidays;
};
THolidayFile ParseHolidayText(std::string_view strData);

class THolidayManager {
 public:
  THolidayManager();

  // Replaces all holidays with those of the text of "holidays.dat".
  void ParseHolidayFile(std::string_view strData);
  TServerVersion Version() const;

  // Also true for a day with shortened hours. bProcessAllKeys accepts a holiday of any exchange. Never throws.
  bool IsHoliday(TDateTime dtDate, std::uint8_t nBolsa, bool bProcessAllKeys = false) const;
  // Full-day closures only, with both days included. Without bAllowRegional, the city holidays of 'B' and 'F' are
  // left out.
  std::int32_t CountHolidays(std::uint8_t nBolsa, TDateTime dtDate, TDateTime dtDateEnd, bool bBusinessDaysOnly,
                             bool bAllowRegional) const;

 private:
  using THolidayTable = std::map<std::uint8_t, std::map<TDateTime, HolidayTypeRec>>;

  mutable std::mutex m_csHolidays;
  TServerVersion m_svVersion;
  THolidayTable m_dctHolidays;
};

// Null outside CreateHolidayManager and DestroyHolidayManager, and when the creation failed.
inline constinit std::atomic<THolidayManager*> g_HolidayManager{nullptr};
void CreateHolidayManager();
void DestroyHolidayManager();

// 29 December 2023, on which 'B' and 'F' stayed closed although the holiday file does not list it.
inline constexpr TDateTime c_dtSpecialClosing = 45'289;
bool HasSpecialClosingBetween(std::uint8_t nBolsa, TDateTime dtFirst, TDateTime dtLast);

}  // namespace velmar
