// The brokerage of the open operations of an account or sub-account, for the account that owns this concern: the
// recomputation of every position asset of the account and of its wallets, and the two clocks by which the broker
// account recomputes a sub-account only after new open-position records. The clocks are monotonic nanoseconds, 0 until
// first set. Connector thread.
#pragma once

#include <cstdint>

namespace velmar {

class TRoteamentoBasicAccount;

class TAccountOpenBrokerage {
 public:
  explicit TAccountOpenBrokerage(TRoteamentoBasicAccount& Account) : m_Account(Account) {}
  TAccountOpenBrokerage(const TAccountOpenBrokerage&) = delete;
  TAccountOpenBrokerage& operator=(const TAccountOpenBrokerage&) = delete;

  // Every position asset of the account recomputes the brokerage of its open operations.
  void RefreshOpenBrokerage();
  std::int64_t ClockLastUpdate() const { return m_nClockLastUpdate; }
  void SetClockLastUpdate(std::int64_t Value) { m_nClockLastUpdate = Value; }
  std::int64_t ClockLastBrokerageRecalc() const { return m_nClockLastBrokerageRecalc; }
  void SetClockLastBrokerageRecalc(std::int64_t Value) { m_nClockLastBrokerageRecalc = Value; }

 private:
  TRoteamentoBasicAccount& m_Account;
  std::int64_t m_nClockLastUpdate = 0;
  std::int64_t m_nClockLastBrokerageRecalc = 0;
};

}  // namespace velmar
