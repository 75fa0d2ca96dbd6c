#include "platform/unhurried_post.h"

#include <gmock/gmock.h>

#include <chrono>
#include <vector>

#include "platform/thread.h"
#include "support/loops.h"

namespace velmar {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::int64_t c_nSecond = std::chrono::nanoseconds(1s).count();

// A queue's taker on the test's own thread, which is in no message of its loop: what is not held is posted at once.
struct TTaker {
  TThreadID ThreadID() const { return GetCurrentThreadID(); }
};

class UnhurriedPost : public testing::Test {
 protected:
  UnhurriedPost() {
    ReleaseQueueTakerWakeUps();
    Posted();
  }
  ~UnhurriedPost() override { ReleaseQueueTakerWakeUps(); }

  // The wake-ups that reached this thread since the last look.
  static std::vector<TMessageID> Posted() {
    std::vector<TMessageID> ids;
    test::PumpMessages([&](TMessage& message) { ids.push_back(message.ID()); });
    return ids;
  }

  const TTaker m_Taker{};
};

// While an order's answer is on its way, the first entry of a queue does not wake its taker: the answer's arrival
// does, once for each taker however many asked. The entry that fills a batch wakes it at once all the same, and
// without an answer on its way the first entry does.
TEST_F(UnhurriedPost, ATakersWakeUpWaitsForTheAnswerOnItsWay) {
  WakeQueueTaker(m_Taker, 7, false, 1, 64);
  EXPECT_THAT(Posted(), ElementsAre(7));

  ExpectAnswer();
  EXPECT_TRUE(QueueTakerWakeUpsHeld());
  WakeQueueTaker(m_Taker, 7, false, 1, 64);
  WakeQueueTaker(m_Taker, 7, false, 1, 64);
  WakeQueueTaker(m_Taker, 8, false, 1, 64);
  EXPECT_THAT(Posted(), IsEmpty());
  WakeQueueTaker(m_Taker, 9, false, 64, 64);
  WakeQueueTaker(m_Taker, 9, true, 1, 64);
  EXPECT_THAT(Posted(), ElementsAre(9));

  AnswerArrived();
  EXPECT_FALSE(QueueTakerWakeUpsHeld());
  EXPECT_THAT(Posted(), ElementsAre(7, 8));
  WakeQueueTaker(m_Taker, 7, false, 1, 64);
  EXPECT_THAT(Posted(), ElementsAre(7));
}

// An answer that does not come holds the wake-ups for a second: the first that is asked for after that is posted,
// after those that waited, and a taker's tick no longer finds them held.
TEST_F(UnhurriedPost, AWaitForAnAnswerThatDoesNotComeLapsesAfterASecond) {
  const std::int64_t start = 1'000 * c_nSecond;
  HoldQueueTakerWakeUps(start);
  EXPECT_TRUE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 7, start + c_nSecond - 1));
  EXPECT_TRUE(QueueTakerWakeUpsHeld(start + c_nSecond - 1));
  EXPECT_FALSE(QueueTakerWakeUpsHeld(start + c_nSecond));
  EXPECT_THAT(Posted(), IsEmpty());

  EXPECT_FALSE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 8, start + c_nSecond));
  EXPECT_THAT(Posted(), ElementsAre(7));
  EXPECT_FALSE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 8, start + c_nSecond));
  ReleaseQueueTakerWakeUps();
  EXPECT_THAT(Posted(), IsEmpty());

  // A later order opens a wait of its own, which its answer ends.
  HoldQueueTakerWakeUps(start + 2 * c_nSecond);
  EXPECT_TRUE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 8, start + 2 * c_nSecond));
  ReleaseQueueTakerWakeUps();
  EXPECT_THAT(Posted(), ElementsAre(8));
}

// Orders that go unanswered one after another hold a line no longer than a second from the first of them: a later
// order's wait does not lengthen the one under way, and one that opens after a lapse first posts what waited.
TEST_F(UnhurriedPost, OrdersThatGoUnansweredHoldAWakeUpNoLongerThanASecond) {
  const std::int64_t start = 1'000 * c_nSecond;
  HoldQueueTakerWakeUps(start);
  EXPECT_TRUE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 7, start + 1));
  HoldQueueTakerWakeUps(start + c_nSecond / 2);
  EXPECT_TRUE(QueueTakerWakeUpsHeld(start + c_nSecond - 1));
  EXPECT_FALSE(QueueTakerWakeUpsHeld(start + c_nSecond));
  EXPECT_THAT(Posted(), IsEmpty());

  HoldQueueTakerWakeUps(start + 3 * c_nSecond / 2);
  EXPECT_THAT(Posted(), ElementsAre(7));
  EXPECT_TRUE(QueueTakerWakeUpsHeld(start + 5 * c_nSecond / 2 - 1));
  EXPECT_TRUE(HoldQueueTakerWakeUp(m_Taker.ThreadID(), 8, start + 2 * c_nSecond));
  EXPECT_THAT(Posted(), IsEmpty());
  ReleaseQueueTakerWakeUps();
  EXPECT_THAT(Posted(), ElementsAre(8));
}

}  // namespace
}  // namespace velmar
