// The trading dates of an account or sub-account, for the account that owns this concern: today's trading date at
// the exchange of its broker, and the end of the day by the local clock and by the routing server's. Connector thread.
#pragma once

#include "platform/date_time.h"

namespace velmar {

class TRoteamentoBasicAccount;

class TAccountTradingDates {
 public:
  explicit TAccountTradingDates(const TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountTradingDates(const TAccountTradingDates&) = delete;
  TAccountTradingDates& operator=(const TAccountTradingDates&) = delete;

  // By the exchange's own clock for an international exchange, else by the server's.
  TDateTime GetExchangeDateAjusted(bool a_bLog) const;
  // a_bConvertToLocal has no effect.
  TDateTime GetAccountEndOfTheDay(bool a_bConvertToLocal) const;
  TDateTime GetAccountEndOfTheDayByKrovan() const;

 private:
  const TRoteamentoBasicAccount& m_Account;
};

}  // namespace velmar
