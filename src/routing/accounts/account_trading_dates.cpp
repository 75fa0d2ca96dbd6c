/*
 * Works out an account's trading date and day ends from clocks read at each call; nothing is
 * stored, so an answer moves on when its clock passes midnight.
 */
#include "routing/accounts/account_trading_dates.h"

#include "core/globals.h"
#include "logging/log.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "platform/numbers.h"
#include "routing/accounts/account_services.h"
#include "routing/accounts/roteamento_basic_account.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/position_services.h"

namespace velmar {

TDateTime TAccountTradingDates::GetExchangeDateAjusted(bool a_bLog) const {
  const std::uint8_t exchange = GetBolsaByBrokerID(m_Account.GetCorretoraID(), 0);
  const TExchangeManager* exchanges = g_ExchangeManager;
  // If either manager is absent, the exchange counts as not international and the server's clock
  // is used.
  const bool international = g_TimeZoneManager.load() && exchanges && exchanges->IsInternational(exchange);
  const TDateTime moment = international ? TRuvTimeZoneManager::GetExchangeDate(exchange) : GetServerDateTime();
  // The whole part of a TDateTime is the day and the fraction the time: 45000.75, which is 18:00,
  // becomes 45000.
  const TDateTime date = static_cast<TDateTime>(Trunc(moment));
  if (a_bLog) {
    AppendLogRoteamento("TRoteamentoBasicAccount.GetExchangeDateAjusted: Bolsa={} dtExchange={} dtResult={}",
                        BolsaToStr(exchange), DateTimeToStr(moment), DateTimeToStr(date));
  }
  return date;
}

TDateTime TAccountTradingDates::GetAccountEndOfTheDay(bool /*a_bConvertToLocal*/) const { return EndOfTheDay(Now()); }

TDateTime TAccountTradingDates::GetAccountEndOfTheDayByKrovan() const {
  // This can differ from GetAccountEndOfTheDay by a day while the two clocks stand on different
  // dates.
  return EndOfTheDay(m_Account.Services().PositionServices().ServerClock(false));
}

}  // namespace velmar
