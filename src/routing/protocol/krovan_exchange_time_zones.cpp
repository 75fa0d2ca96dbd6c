/*
 * Turns a server time into an exchange's own by subtracting the offset, in minutes, stored for
 * that exchange.
 */
#include "routing/protocol/krovan_exchange_time_zones.h"

#include "core/log_text.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {

TDateTime TKrovanExchangeTimeZones::ServerToExchangeTime(std::uint8_t nBolsa, TDateTime dtServer,
                                                         const TLogDate& server) const {
  if (const auto offset = m_dicExchangeTimeZoneOffset.find(nBolsa); offset != m_dicExchangeTimeZoneOffset.end()) {
    // An offset of 60 gives -3600 seconds, so 15:00 becomes 14:00; widening to 64 bits before the
    // multiplication keeps it from overflowing.
    return IncSecond(dtServer, std::int64_t{offset->second} * -60);
  }
  AppendLogRoteamento(
      "TKrovanClientProcessor.ServerToExchangeTime : ExchangeTimeZoneOffset={} Found=False Exchange={} Offset=0 "
      "DateTime={} Result={}",
      BoolToStr(!m_dicExchangeTimeZoneOffset.empty()), nBolsa, server, server);
  return dtServer;
}

}  // namespace velmar
