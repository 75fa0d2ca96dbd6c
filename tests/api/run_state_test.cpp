#include "api/run_state.h"

#include <gtest/gtest.h>

#include "routing/manager/routing_subscribers.h"

namespace velmar {
namespace {

// The count numbers the financial-result notices in the performance log; a second run counts from one again.
TEST(RunState, ForgetsTheFinancialResultNoticesOfTheLastRun) {
  TRoutingSubscribers subscribers;
  subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcCustody, false, nullptr, nullptr);
  subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcBoth, true, nullptr, nullptr);
  ASSERT_GE(FinancialResultNotifyCount(), 2);

  ResetRunState();

  EXPECT_EQ(FinancialResultNotifyCount(), 0);
  subscribers.NotifyFinancialResultChange(nullptr, TFinancialResultChangeType::frcCustody, false, nullptr, nullptr);
  EXPECT_EQ(FinancialResultNotifyCount(), 1);
}

}  // namespace
}  // namespace velmar
