// The two generations of market-hours files: their records, their parsers and their place on disk. Any thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/market_session.h"

namespace velmar {

class TExchangeManager;

// Below the user data folder, with one file per exchange. Hold the lock to read either folder or to write into it.
inline constexpr std::string_view c_strMarketHoursFolder = "MarketHours2/";
inline constexpr std::string_view c_strMarketHoursV2Folder = "NewMarketHours/";
inline constinit std::mutex g_csMarketHoursFiles;

// The calendar's files write dd/mm/yyyy and hh:nn, whatever the user's language.
TFormatSettings CalendarFileFormat();

// A market-days mask has one bit per weekday, from Monday 0x01 to Sunday 0x40. The mask 0 stands for every day.
inline constexpr std::uint8_t c_nMondayToFriday = 0x1F;
inline constexpr std::uint8_t c_nWholeWeek = 0x7F;

inline std::uint8_t MarketDayBit(TDateTime dtDate) { return 1U << (DayOfTheWeek(dtDate) - 1); }
inline bool IsMarketDay(std::uint8_t mask, TDateTime dtDate) { return mask == 0 || (mask & MarketDayBit(dtDate)); }
constexpr int MarketDaysPerWeek(std::uint8_t mask) {
  return mask == 0 ? 7 : std::popcount(static_cast<unsigned>(mask & c_nWholeWeek));
}

// One line of a legacy file. An hour above 23 is the end of the day.
struct AfterRecord {
  TDateTime dtData = 0;  // the first day on which it applies
  std::uint8_t nHoraInicio = 0;
  std::uint8_t nMinutoInicio = 0;
  std::uint8_t nHoraFinal = 0;
  std::uint8_t nMinutoFinal = 0;
  std::uint8_t nHoraAfter = 0;
  std::uint8_t nMinutoAfter = 0;
  std::uint8_t nBolsa = 0;
  std::string strTicker;         // a pattern
  std::uint8_t nOffsetDays = 0;  // from the start day to the regular end
  std::uint8_t nMarketDays = 0;
  std::int32_t nAfterDuration = 0;  // minutes
  std::uint8_t nAfterType = 0;

  TDateTime FirstDay() const { return dtData; }
  bool SortsBefore(const AfterRecord& other) const { return dtData < other.dtData; }
};

// One line of a V2 file.
struct MkSession {
  std::uint8_t nMarketDays = 0;  // the days that the line lists
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;                   // the first day on which it no longer applies
  std::string strTicker;                 // a pattern
  std::array<MkDaySession, 7> arDays{};  // from Monday

  bool IsOpenEnded() const { return DateOf(dtEnd) == 0; }
  TDateTime FirstDay() const { return dtStart; }
  bool SortsBefore(const MkSession& other) const {
    return IsOpenEnded() != other.IsOpenEnded() ? other.IsOpenEnded() : dtStart < other.dtStart;
  }
};

// Both skip the header line and drop each line that fails. The first adds the failures to strErrors, the second logs
// them under strFileName.
std::vector<AfterRecord> ParseAfterRecords(std::string_view text, const TExchangeManager& exchanges,
                                           std::string& strErrors);
std::vector<MkSession> ParseMkSessions(std::string_view text, std::string_view strFileName);

}  // namespace velmar
