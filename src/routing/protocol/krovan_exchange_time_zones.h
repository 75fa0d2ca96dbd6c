// The offsets of the exchanges' time zones from the routing server's clock, as the server gives them, for the Krovan
// client processor that owns this concern. An order's times come in the server's time and are shown in the
// exchange's. Client thread only.
#pragma once

#include <cstdint>
#include <map>

#include "model/routing/broker_records.h"

namespace velmar {

class TLogDate;

class TKrovanExchangeTimeZones {
 public:
  void AddExchangeTimeZoneOffset(const ExchangeOffset& offset) {
    m_dicExchangeTimeZoneOffset[offset.nBolsa] = offset.nOffset;
  }
  // The server's time unchanged, and a line in the log, for an exchange of which no offset came. `server` is the
  // server's time as the log shows it, TLogDate::Of(dtServer), which the caller has made for a line of its own.
  TDateTime ServerToExchangeTime(std::uint8_t nBolsa, TDateTime dtServer, const TLogDate& server) const;

 private:
  std::map<std::uint8_t, std::int32_t> m_dicExchangeTimeZoneOffset;  // minutes
};

}  // namespace velmar
