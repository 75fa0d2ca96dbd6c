// A day on which an exchange is closed, or opens for shorter hours. A plain value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/date_time.h"

namespace velmar {

struct HolidayTypeRec {
  static constexpr std::size_t c_nMaxDescriptLength = 255;

  std::uint8_t nBolsa = 0;
  TDateTime dtHoliday = 0;
  TDateTime dtOpen = 0;
  TDateTime dtClose = 0;
  std::string strDescript;
};

}  // namespace velmar
