/*
 * Checks that one failing listener can't stop a notification from reaching the others, and that it
 * is dropped and logged once. The listeners record each call before they raise, and every
 * notification is sent twice, so the second round shows who is still subscribed. A last test
 * covers the global manager's creation and destruction.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "routing/manager/backoffice/tesouro_manager.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

// Stores the state first, then leaves, then raises. A call that ends in an exception is therefore
// still recorded, and the manager's list can shrink while it is being walked. The manager pointer
// is borrowed and may be null.
class TStateListener final : public IMarketTesouroNotifiable {
 public:
  // With `leave`, it leaves that manager's list during its call, before it raises.
  explicit TStateListener(bool bRaises, TTesouroManager* leave = nullptr) : m_bRaises(bRaises), m_pLeave(leave) {}
  void TesouroStateChange(TBrokerConnectionState State) override {
    m_lstStates.push_back(State);
    if (m_pLeave) m_pLeave->RemoveSubscriber(this);
    if (m_bRaises) throw std::runtime_error("listener failed");
  }
  std::vector<TBrokerConnectionState> m_lstStates;

 private:
  bool m_bRaises;
  TTesouroManager* m_pLeave;
};

TEST(TesouroManagerTest, ListenerThatRaisesIsRemovedAndTheOthersAreStillCalled) {
  // In the second pass the listener has already left when its exception arrives. Removing it again
  // by position would then hit `third`, which must still receive both states.
  for (const bool bLeavesFirst : {false, true}) {
    SCOPED_TRACE(bLeavesFirst);
    TLogCapture log;
    TTesouroManager manager;
    TStateListener first(false), second(true, bLeavesFirst ? &manager : nullptr), third(false);
    manager.AddSubscriber(&first);
    manager.AddSubscriber(&second);
    manager.AddSubscriber(&third);
    manager.UpdateTesouroState(nullptr, TBrokerConnectionState::hcsConnected);
    manager.UpdateTesouroState(nullptr, TBrokerConnectionState::hcsDisconnected);
    const std::vector<TBrokerConnectionState> both = {TBrokerConnectionState::hcsConnected,
                                                      TBrokerConnectionState::hcsDisconnected};
    EXPECT_EQ(first.m_lstStates, both);
    // One recorded state means the second update no longer reached it.
    EXPECT_EQ(second.m_lstStates.size(), 1U);
    EXPECT_EQ(third.m_lstStates, both);
    EXPECT_EQ(log.Count("TTesouroManager.NotifyTesouroStateChange: "), 1) << log.Text();
    // The index is zero-based and is the position the listener held when called, so it stays 1
    // even if the listener removed itself first.
    EXPECT_TRUE(
        log.Contains("#Silent#TTesouroManager.NotifyTesouroStateChange: nIndex=1 Class=TStateListener "
                     "Exception=\"listener failed\""))
        << log.Text();
    EXPECT_TRUE(manager.TesouroMarkets().empty());
    EXPECT_TRUE(manager.TesouroAvaiableTitles().empty());
  }
}

// Both callbacks feed one counter, so the same class can test either notification.
class TOrderListener final : public IOrderTesouroNotifiable {
 public:
  explicit TOrderListener(bool bRaises) : m_bRaises(bRaises) {}
  void UserTitlesChange(TCorretora*, TRoteamentoAccount*) override { Call(); }
  void UserOrdersChange(TCorretora*, TRoteamentoAccount*) override { Call(); }
  int m_nCalls = 0;

 private:
  void Call() {
    // Counted before the raise, so that the failing call shows up in the total.
    ++m_nCalls;
    if (m_bRaises) throw std::runtime_error("listener failed");
  }
  bool m_bRaises;
};

TEST(TesouroManagerTest, UserNotificationsDropTheListenerThatRaises) {
  using TNotify = void (*)(const void*, TOrderTesouroSubscribers&, TCorretora*, TRoteamentoAccount*);
  // Both functions share one signature, so a single body can run them, each paired with the log
  // text it must produce.
  const std::pair<TNotify, const char*> notifications[] = {
      {NotifyUserTitlesChange, "#Silent#TRoteamentoManager.NotifyUserTitlesChange : ERROR=listener failed"},
      {NotifyTesouroUserOrdersChange,
       "#Silent#TRoteamentoManager.NotifyTesouroUserOrdersChange : ERROR=listener failed"},
  };
  for (const auto& [notify, report] : notifications) {
    TLogCapture log;
    TOrderTesouroSubscribers subscribers;
    // The failing listener is added first, so `second` is reached only if the loop goes on after
    // the exception and skips nobody when the entry is removed.
    TOrderListener first(true), second(false);
    subscribers.Add(&first);
    subscribers.Add(&second);
    // The null arguments are harmless to these listeners, which ignore them.
    notify(nullptr, subscribers, nullptr, nullptr);
    notify(nullptr, subscribers, nullptr, nullptr);
    EXPECT_EQ(first.m_nCalls, 1);
    EXPECT_EQ(second.m_nCalls, 2);
    EXPECT_EQ(subscribers.Count(), 1);
    EXPECT_EQ(log.Count(report), 1) << log.Text();
  }
}

TEST(TesouroManagerTest, CreatedOnce) {
  CreateTesouroManager();
  TTesouroManager* const first = g_TesouroManager;
  // Without this check, two null pointers would compare equal below and the test would pass with
  // no manager created.
  ASSERT_NE(first, nullptr);
  CreateTesouroManager();
  EXPECT_EQ(g_TesouroManager, first);
  // Destroying must also reset the global pointer, or later code would see a manager that is gone.
  DestroyTesouroManager();
  EXPECT_EQ(g_TesouroManager, nullptr);
}

}  // namespace
}  // namespace velmar
