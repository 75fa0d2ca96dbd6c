// The process-wide exchange and holiday tables, fresh for one test. One exchange replays 'B'.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/calendar/holiday_manager.h"
#include "model/calendar/working_days.h"
#include "model/market/exchange_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {

inline constexpr std::uint8_t c_nReplayOfB = 200;

// A day of January 2024, which began on a Monday. Day 0 is 31 December.
inline TDateTime Jan(int day, int hour = 0, int minute = 0) { return 45'291 + day + EncodeTime(hour, minute, 0, 0); }

// For comparisons that show what differs.
inline std::string Stamp(TDateTime value) { return value == 0 ? "-" : FormatDateTime("dd hh':'nn", value); }

class TCalendarTest : public testing::Test {
 protected:
  TCalendarTest() {
    CreateExchangeManager();
    CreateHolidayManager();
    Exchanges().AddExchangeInfo({.nExchange = c_nReplayOfB, .bReplay = true, .nReplayOriginalExchange = 'B'});
  }
  ~TCalendarTest() override {
    ResetWorkingDaysCache();
    DestroyHolidayManager();
    DestroyExchangeManager();
  }

  static TExchangeManager& Exchanges() { return *g_ExchangeManager; }
  static THolidayManager& Holidays() { return *g_HolidayManager; }
  static void LoadHolidays(const std::string& lines) { Holidays().ParseHolidayFile("//\n" + lines); }

  TTempDataFolder folder;
  TLogCapture log;
};

}  // namespace velmar
