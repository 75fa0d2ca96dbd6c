#include "platform/message_loop.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/answer_wait.h"
#include "platform/awake_post.h"
#include "platform/busy_machine.h"
#include "platform/exceptions.h"
#include "platform/thread.h"
#include "platform/unhurried_post.h"

namespace velmar {

// What a queued message is delivered to. A message that was queued under an older generation is stale.
struct TLoopCallback {
  explicit TLoopCallback(TMessageHandler handler, TPostObserver onPost = {})
      : Handler(std::move(handler)), OnPost(std::move(onPost)) {}
  void CancelQueued() { ++Generation; }

  const TMessageHandler Handler;
  const TPostObserver OnPost;
  std::atomic<std::uint32_t> Generation = 1;
  // The generation of the timer tick or socket event that is in a queue now; 0 when there is none.
  std::atomic<std::uint32_t> QueuedGeneration = 0;
  std::atomic<int> RunningCalls = 0;
};

struct TTimerState : TLoopCallback, std::enable_shared_from_this<TTimerState> {
  explicit TTimerState(std::function<void()> onTick)
      : TLoopCallback([onTick = std::move(onTick)](TMessage&) { onTick(); }) {
    MakeNode();
  }

  void MakeNode() {
    TMessageLoop::TTimerQueue scratch;
    Node = scratch.extract(scratch.emplace(0, this));
  }

  // A stopped timer leaves its place in the queue to the loop, which takes it out when it reaches it: one that is
  // stopped and started again, or started over, before then costs no change of the queue. Under Lock, with Loop reset
  // and ThreadID 0 after it.
  void Disarm() {
    const std::lock_guard lock(Loop->m_Lock);
    Armed = false;
    CancelQueued();
  }

  // Takes it out of the queue where it may still have its place while stopped, unless that is `loop`'s, which it then
  // returns. A loop that is gone took the place with it. Under Lock.
  std::shared_ptr<TMessageLoop> LeaveStoppedPlace(const TMessageLoop* loop) {
    auto queued = QueuedIn.lock();
    if (queued && queued.get() == loop) return queued;
    if (queued) {
      queued->Unschedule(*this);
    } else if (Node.empty()) {
      MakeNode();
    }
    QueuedIn.reset();
    return nullptr;
  }

  // Queues a tick of each timer of `loop` that has fallen due by `now`, and moves each one that it reaches on to its
  // next time. Under the loop's lock.
  static void QueueDue(TMessageLoop& loop, std::int64_t now);

  std::mutex Lock;                     // guards Loop and QueuedIn; taken before the loop's lock
  std::shared_ptr<TMessageLoop> Loop;  // while started
  // The loop whose queue it was last put in: it may still have its place there after it stopped. Not held, so that a
  // stopped timer keeps no loop, nor its descriptor, after the loop's thread.
  std::weak_ptr<TMessageLoop> QueuedIn;
  std::atomic<TThreadID> ThreadID = 0;

  // Guarded by the loop's lock. The timer keeps its node of the queue while it is out of it, so that starting never
  // allocates. Its place there is never later than Due: a start over that moves Due on leaves it where it was, and the
  // loop moves it on when it gets there, as it takes out one that was stopped.
  std::int64_t Interval = 0;
  std::int64_t Due = 0;
  bool Armed = false;
  TMessageLoop::TTimerQueue::node_type Node;
  TMessageLoop::TTimerQueue::iterator Position;
};

struct TSocketWatchState : TLoopCallback {
  TSocketWatchState(int descriptor, TSocketReadiness wanted, std::function<void(TSocketReadiness)> onReady)
      : TLoopCallback([this, onReady = std::move(onReady)](TMessage&) {
          const TSocketReadiness ready{.Read = Ready.Read && Wanted.Read, .Write = Ready.Write && Wanted.Write};
          if (ready.Read || ready.Write) onReady(ready);
        }),
        Descriptor(descriptor),
        Wanted(wanted) {}

  pollfd Request() const {
    const auto events = static_cast<short>((Wanted.Read ? POLLIN : 0) | (Wanted.Write ? POLLOUT : 0));
    // A hang-up is reported even when nothing is asked for, and would then keep the loop awake.
    return {.fd = events != 0 ? Descriptor : -1, .events = events};
  }

  void SetReady(short events) {
    const bool failed = events & (POLLERR | POLLHUP | POLLNVAL);
    Ready = {.Read = failed || (events & POLLIN), .Write = failed || (events & POLLOUT)};
  }

  const int Descriptor;
  TSocketReadiness Wanted;
  TSocketReadiness Ready;
};

// Owns the loop of a thread that is not a TThread, and closes it when that thread ends.
struct TThreadLoopSlot {
  ~TThreadLoopSlot();  // NOLINT(bugprone-exception-escape): see its definition
  std::shared_ptr<TMessageLoop> Loop;
};

namespace {

constexpr TMessageID PlainSignal = 0;
constexpr TMessageID TimerSignal = 275;

// A loop whose last messages came within this moment of its beginning to wait for them, or to sleep, is busy (its
// rule, TAwakeWaitRule): before it sleeps again it waits awake this long for what a burst may still bring, which
// spares the poster the wake-up call and itself the sleep. The wait is in real time, which tests do not drive, and
// the gaps and the budget in the library's clock.
constexpr auto c_Spin = std::chrono::microseconds(20);
constexpr std::int64_t c_nSpin = std::chrono::nanoseconds(c_Spin).count();

// How long the loops that await answers wait awake for one at most: longer than an answer takes on a quiet line, and
// short enough that on a busy machine, where it takes longer, they soon give their processors back.
constexpr auto c_AnswerPatience = std::chrono::microseconds(500);
constexpr std::int64_t c_nAnswerPatience = std::chrono::nanoseconds(c_AnswerPatience).count();
// How long they wait for one while a test has answers awaited until they arrive (TAnswersAwaitedUntilTheyArrive).
constexpr auto c_AwaitedUntilArrival = std::chrono::hours(1);

// How long the loops that await answers go on waiting awake once one has arrived: the host that waited for it often
// sends its next request soon, a cancel or the next order, whose hand-overs then find them running. Not while
// answers come late (TAnswerPace): the machine or the line is busy then, and the wait would only take processors.
constexpr auto c_AfterAnswer = std::chrono::microseconds(200);
constexpr std::int64_t c_nAfterAnswer = std::chrono::nanoseconds(c_AfterAnswer).count();

// How long the loops on the way of live data wait awake for what those that were received bring (ExpectLiveData):
// longer than the client's thread takes to be given a processor and hand a trade on, on a machine that is not idle.
constexpr auto c_LiveDataPatience = std::chrono::microseconds(100);

// After live data that come so long after the last that the loops on their way have gone to sleep, the socket's own
// thread, which sleeps first, sleeps this long at most and then joins its socket's sleepers again, after those loops:
// the system wakes a socket's newest sleeper first, and each wake-up takes the writer some microseconds, so that the
// thread whose read the others wait for is woken first. A tick 5 ms after the last: the others sleep within some 50
// us of the read; 1,000 ticks a second, or a flood, come closer than the gap and leave the sleep as it was.
constexpr std::int64_t c_nRejoinAfterGap = std::chrono::nanoseconds(std::chrono::milliseconds(2)).count();
constexpr long c_nRejoinWithin = std::chrono::nanoseconds(std::chrono::microseconds(150)).count();

// How long those loops go on waiting awake once what live data brought has come: the next trade of a busy asset
// often follows within it, and its hand-overs then find them running, with neither a wake-up call on the socket
// thread's way nor a wait for a processor. Not while what they bring comes late (the pace above), nor for a while
// after a loop's yield has found the machine busy (YieldFoundMachineBusy): the wait would take a processor that others
// want then.
constexpr auto c_AfterLiveData = std::chrono::microseconds(250);
constexpr std::int64_t c_nAfterLiveData = std::chrono::nanoseconds(c_AfterLiveData).count();
constexpr auto c_YieldWhenIdle = std::chrono::microseconds(20);
// A thread that has work for the whole of its turn keeps a processor for a millisecond or more once it has it; one
// woken on the loop's processor to hand something on, as the host's and the other clients' threads are, gives it back
// within some tens of microseconds.
constexpr auto c_YieldToAFullTurn = std::chrono::microseconds(200);
constexpr auto c_BusyMachineRest = std::chrono::milliseconds(50);

// How long after its post what may ride with a receiver's next wake-up may wait for it (TPostsRideWithNextWakeUp);
// the receiver keeps to that bound only while such posts have come within twice that time.
constexpr std::int64_t c_nRideWithin = std::chrono::nanoseconds(TPostsRideWithNextWakeUp::kWithin).count();
constexpr std::int64_t c_nRidersLately = 2 * c_nRideWithin;

// Until when an answer is awaited (ExpectAnswer), in nanoseconds of the steady clock; none is once that has passed.
constinit std::atomic<std::int64_t> g_nAnswerAwaitedUntil = 0;
// Until when the loops that await answers still wait awake after the last that arrived; as above.
constinit std::atomic<std::int64_t> g_nAwakeAfterAnswerUntil = 0;
// Until when no loop waits awake after live data, since a yield found the machine busy; as above.
constinit std::atomic<std::int64_t> g_nNoWaitAfterLiveDataUntil = 0;
// What a test says that the loops find after a yield, and of the machine when an answer is expected
// (TMachineSaidToBe): the yield's length in nanoseconds, none said while negative, and how many threads are ready to
// run on how many processors. The length is written last and read first.
constinit std::atomic<std::int64_t> g_nSaidYield = -1;
constinit std::atomic<unsigned> g_nSaidReadyThreads = 0;
constinit std::atomic<unsigned> g_nSaidProcessors = 1;
constinit std::atomic<double> g_dSaidMinuteLoad = 0;
// How long an answer is awaited at most, in nanoseconds: c_AnswerPatience, unless a test has answers awaited until
// they arrive (TAnswersAwaitedUntilTheyArrive). Relaxed: it is read as the constant would be.
constinit std::atomic<std::int64_t> g_nAnswerPatience = c_nAnswerPatience;
// How many loops await answers (TMessageLoop::SetAwakeForAnswers) and have not closed.
constinit std::atomic<int> g_nLoopsAwaitingAnswers = 0;
// How many of those are awake, or woken and not asleep again: each is bound to look for the wake-ups handed to them
// before it sleeps or closes. A loop leaves the count before that last look, and a hander looks at the count after it
// has handed, so that one of the two always sees the other: a wake-up handed when none is counted is posted by its
// hander.
constinit std::atomic<int> g_nAwakeLoopsAwaitingAnswers = 0;

std::int64_t SteadyNanos(std::chrono::steady_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

std::int64_t AnswerPatience() { return g_nAnswerPatience.load(std::memory_order_relaxed); }

std::chrono::steady_clock::time_point AnswerAwaitedUntil() {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(g_nAnswerAwaitedUntil.load()));
}

// Until when the loops that await answers wait awake: while one is awaited, and for a moment after it has arrived.
// Read in the order opposite to AnswerArrived's writes, so that a wait never seems to have ended in between.
std::chrono::steady_clock::time_point AwakeForAnswersUntil() {
  const std::int64_t awaited = g_nAnswerAwaitedUntil.load();
  return std::chrono::steady_clock::time_point(
      std::chrono::nanoseconds(std::max(awaited, g_nAwakeAfterAnswerUntil.load())));
}

// What the machine tells of its load: the threads ready to run at this moment, the reader among them, and the load
// averaged over the last minute; none where it does not tell. What a test says of the machine stands for it. A system
// call and a short read: for rare moments, not for every round of a wait.
struct TLoadReadings {
  std::optional<unsigned> nReady;
  std::optional<double> dMinuteLoad;
};

TLoadReadings ReadLoad() {
  if (g_nSaidYield.load(std::memory_order_acquire) >= 0) [[unlikely]] {
    return {g_nSaidReadyThreads.load(std::memory_order_relaxed), g_dSaidMinuteLoad.load(std::memory_order_relaxed)};
  }
  const int file = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  std::array<char, 128> text{};
  const ssize_t size = ::read(file, text.data(), text.size() - 1);
  ::close(file);
  if (size <= 0) return {};
  const std::string_view loadavg(text.data(), static_cast<std::size_t>(size));
  return {ReadyThreadsIn(loadavg), MinuteLoadIn(loadavg)};
}

unsigned Processors() {
  if (g_nSaidYield.load(std::memory_order_acquire) >= 0) [[unlikely]] {
    return g_nSaidProcessors.load(std::memory_order_relaxed);
  }
  static const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  return processors;
}

// Whether more threads are ready to run at this moment than the machine has processors; unknown counts as more.
bool MoreReadyThanProcessors() {
  const std::optional<unsigned> ready = ReadLoad().nReady;
  return !ready || *ready > Processors();
}

// How many loops woken now would each find a processor of their own, as the loop that carries answers back last read
// the machine while it waited for one (ReadSpareProcessors), and when it did (GetNanoTickCount; 0 when none has since
// a test said what the machine is). Reading it takes a host's thread 11 to 26 us after a quiet moment, longer than a
// request takes to build, so an export only looks at what was read; the time is written last and read first.
constinit std::atomic<int> g_nSpareProcessors = 0;
constinit std::atomic<std::int64_t> g_nSpareProcessorsReadAt = 0;
// Whether an export has looked at that reading since it was last made, so that it is to be read again.
constinit std::atomic<bool> g_bSpareProcessorsToRead = true;
// A reading older than this tells nothing of the machine now.
constexpr std::int64_t c_nSpareProcessorsAge = std::chrono::nanoseconds(std::chrono::seconds(1)).count();

// The threads ready at this moment and the load of the last minute both leave that many processors idle: the moment
// alone is a poor guide on a busy machine, where builds and the like come and go between two readings. None when the
// machine does not tell.
void ReadSpareProcessors() {
  const auto [ready, load] = ReadLoad();
  const int processors = static_cast<int>(Processors());
  const int spare =
      ready && load ? std::min(processors - static_cast<int>(*ready), processors - static_cast<int>(std::ceil(*load)))
                    : 0;
  g_nSpareProcessors.store(spare, std::memory_order_relaxed);
  g_nSpareProcessorsReadAt.store(GetNanoTickCount(), std::memory_order_release);
}

// Whether `loops` woken now would each find a processor of their own, as the machine was last read; one not read
// within the last second has none to spare. Asks for the next reading.
bool ProcessorsToSpareFor(unsigned loops) {
  const std::int64_t readAt = g_nSpareProcessorsReadAt.load(std::memory_order_acquire);
  const int spare = g_nSpareProcessors.load(std::memory_order_relaxed);
  g_bSpareProcessorsToRead.store(true, std::memory_order_relaxed);
  return readAt != 0 && GetNanoTickCount() - readAt <= c_nSpareProcessorsAge && static_cast<int>(loops) <= spare;
}

// Whether a loop's yield, which gave its processor to another thread for `given`, found the machine busy: it gave it
// to a thread that kept it for a whole turn, or to a brief one while more threads are ready than there are
// processors. Brief ones alone, on a machine with processors to spare, only had something to hand on; the file is
// read only after such a yield. What a test says of the machine stands for both readings, and the rule is the same
// one, so that the tests that say the machine test the rule that the loops apply.
bool YieldFoundMachineBusy(std::chrono::steady_clock::duration given) {
  const std::int64_t said = g_nSaidYield.load(std::memory_order_acquire);
  if (said >= 0) [[unlikely]] {
    given = std::chrono::nanoseconds(said);
  }
  if (given > c_YieldToAFullTurn) return true;
  if (given <= c_YieldWhenIdle) return false;
  return MoreReadyThanProcessors();
}

// The loops that wait awake for answers, to be woken when one is expected.
class TAwakeLoops {
 public:
  void Add(std::weak_ptr<TMessageLoop> loop) {
    const std::lock_guard lock(m_Lock);
    std::erase_if(m_lstLoops, [](const auto& known) { return known.expired(); });
    m_lstLoops.push_back(std::move(loop));
  }

  // A loop leaves the list as it is set back: one that is no longer awake is not woken, and one set awake again is
  // listed, and woken, once.
  void Remove(const std::weak_ptr<TMessageLoop>& loop) {
    const std::lock_guard lock(m_Lock);
    std::erase_if(m_lstLoops, [&](const auto& known) {
      return known.expired() || (!known.owner_before(loop) && !loop.owner_before(known));
    });
  }

  // Under the list's lock, which is taken before a loop's.
  template <class Call>
  void ForEach(Call call) const {
    const std::lock_guard lock(m_Lock);
    for (const auto& known : m_lstLoops) {
      if (const auto loop = known.lock()) call(*loop);
    }
  }

 private:
  mutable std::mutex m_Lock;
  std::vector<std::weak_ptr<TMessageLoop>> m_lstLoops;
};

TAwakeLoops& AwakeLoops() {
  // Never destroyed, as the address book below.
  static TAwakeLoops& loops = *new TAwakeLoops;
  return loops;
}

// The loops on the way of live data (TMessageLoop::SetAwakeForLiveData).
TAwakeLoops& LiveDataLoops() {
  static TAwakeLoops& loops = *new TAwakeLoops;
  return loops;
}

// The sockets of live data that are watched (WatchLiveDataSocket), each with the loop that what they receive is handed
// to first. Its lock is taken after a loop's.
class TLiveSockets {
 public:
  void Watch(int descriptor, TMessageLoop* next, bool watch) {
    const std::lock_guard lock(m_Lock);
    std::erase_if(m_lstSockets, [&](const TSocket& known) { return known.Descriptor == descriptor; });
    if (watch) m_lstSockets.push_back({descriptor, next});
    for (std::size_t i = 0; i < m_arNexts.size(); ++i) {
      m_arNexts[i].store(i < m_lstSockets.size() ? m_lstSockets[i].Next : nullptr, std::memory_order_relaxed);
    }
    m_bMany.store(m_lstSockets.size() > m_arNexts.size(), std::memory_order_relaxed);
    m_bAny.store(!m_lstSockets.empty(), std::memory_order_relaxed);
  }

  // Whether `loop` may have sockets to sleep on, without the lock: every loop that sleeps asks.
  bool MaySleepOn(const TMessageLoop& loop, bool furtherOn) const {
    if (!m_bAny.load(std::memory_order_relaxed)) return false;
    if (furtherOn || m_bMany.load(std::memory_order_relaxed)) return true;
    return std::ranges::any_of(m_arNexts,
                               [&](const auto& next) { return next.load(std::memory_order_relaxed) == &loop; });
  }

  // Into `nexts`, the loops that what `ready` received is handed to first, as many as it holds; returns how many. None
  // but for a socket of live data.
  std::size_t NextsOf(std::span<const pollfd> ready, std::span<TMessageLoop*> nexts) const {
    const std::lock_guard lock(m_Lock);
    std::size_t found = 0;
    for (const TSocket& known : m_lstSockets) {
      const bool came = std::ranges::any_of(
          ready, [&](const pollfd& request) { return request.fd == known.Descriptor && request.revents != 0; });
      if (came && known.Next && found < nexts.size()) nexts[found++] = known.Next;
    }
    return found;
  }

  // Adds a request for each socket that `loop` sleeps on: those handed to it first, and every one for a loop further
  // on.
  void Requests(const TMessageLoop& loop, bool furtherOn, std::vector<pollfd>& requests) const {
    const std::lock_guard lock(m_Lock);
    for (const TSocket& known : m_lstSockets) {
      if (furtherOn || known.Next == &loop) requests.push_back({.fd = known.Descriptor, .events = POLLIN});
    }
  }

 private:
  struct TSocket {
    int Descriptor = -1;
    TMessageLoop* Next = nullptr;
  };

  mutable std::mutex m_Lock;
  std::vector<TSocket> m_lstSockets;
  // The loops that the first sockets are handed to, and whether there are more sockets than those.
  std::array<std::atomic<const TMessageLoop*>, 8> m_arNexts{};
  std::atomic<bool> m_bMany = false;
  std::atomic<bool> m_bAny = false;
};

TLiveSockets& LiveSockets() {
  static TLiveSockets& sockets = *new TLiveSockets;
  return sockets;
}

// A wake-up that waits: for its message's end, for the end of an answer's wait, or for a loop that awaits the answer.
struct TWakeUpEntry {
  TReceiver Receiver;
  TMessageID ID = 0;
  TWakeUpPost Post = nullptr;
  bool Unhurried = false;
};

// The unhurried wake-ups that a thread without a loop of its own, a host's inside an export, asks for while an answer
// is awaited: a loop that waits awake for it posts them once that wait is over, or when the loop would sleep, and half
// a millisecond after the first was handed at most, as it does with its own (TMessageEndPosts::PostHeld). The export
// then returns without a wake-up call, which takes its caller several microseconds: SendOrder woke a log writer after
// one order in two.
class THandedWakeUps {
 public:
  // False when it holds as many as it can: the caller posts the wake-up itself.
  bool Hand(const TWakeUpEntry& entry, std::int64_t now) {
    const std::lock_guard lock(m_Lock);
    for (std::size_t i = 0; i < m_nCount; ++i) {
      if (m_arEntries[i].Receiver == entry.Receiver && m_arEntries[i].ID == entry.ID) return true;
    }
    if (m_nCount == m_arEntries.size()) return false;
    if (m_nCount == 0) m_nSince.store(now, std::memory_order_relaxed);
    m_arEntries[m_nCount++] = entry;
    // Ordered before the hander's look at the count of loops that are awake (PostEach).
    m_bAny.store(true, std::memory_order_seq_cst);
    return true;
  }

  // Read without the lock, as a loop spins; ordered after the loop's leaving the count of those that are awake.
  bool Any() const { return m_bAny.load(std::memory_order_seq_cst); }
  // Since when the oldest that waits was handed, in nanoseconds of the steady clock.
  std::int64_t Since() const { return m_nSince.load(std::memory_order_relaxed); }

  // Posts outside the lock, in the order that they were handed.
  void PostAll() {
    std::array<TWakeUpEntry, c_nMost> taken;
    std::size_t count = 0;
    {
      const std::lock_guard lock(m_Lock);
      count = std::exchange(m_nCount, 0);
      std::copy_n(m_arEntries.begin(), count, taken.begin());
      m_bAny.store(false, std::memory_order_relaxed);
    }
    for (std::size_t i = 0; i < count; ++i) taken[i].Post(taken[i].Receiver, taken[i].ID);
  }

 private:
  static constexpr std::size_t c_nMost = 8;

  TBriefLock m_Lock;
  std::array<TWakeUpEntry, c_nMost> m_arEntries{};
  std::size_t m_nCount = 0;
  std::atomic<bool> m_bAny = false;
  std::atomic<std::int64_t> m_nSince = 0;
};

THandedWakeUps& HandedWakeUps() {
  // Never destroyed, as the address book below: a host's thread may still end an export while the process exits.
  static THandedWakeUps& handed = *new THandedWakeUps;
  return handed;
}

// The wake-ups that wait for the end of the message that the thread is handling. More receivers than a thread
// hands over to while it handles one message are posted at once. An unhurried one, for a receiver that nobody waits
// for, may be held further while the thread's loop awaits an answer (PostUnhurriedAtMessageEnd).
class TMessageEndPosts {
 public:
  constexpr TMessageEndPosts() = default;
  TMessageEndPosts(const TMessageEndPosts&) = delete;
  TMessageEndPosts& operator=(const TMessageEndPosts&) = delete;

  bool InMessage() const { return m_bInMessage; }
  void MessageTaken() {
    m_bInMessage = true;
    if (!std::exchange(m_bOwedAtExit, true)) OweAtExit();
  }

  // What becomes of the unhurried wake-ups at the message's end.
  enum class TUnhurried : std::uint8_t { Post, Hold, Hand };

  void Add(TReceiver receiver, TMessageID id, TWakeUpPost post, bool unhurried = false) {
    // From the newest, by the id first: a message asks for one wake-up with each item that it hands over, and few of
    // the receivers that it wakes share an id.
    for (std::size_t i = m_nCount; i-- > 0;) {
      const TEntry& entry = m_arEntries[i];
      if (entry.ID == id && entry.Receiver == receiver) return;
    }
    if (m_nCount == m_arEntries.size()) return post(receiver, id);
    // Field by field, where a whole entry was put together first and then copied.
    TEntry& entry = m_arEntries[m_nCount++];
    entry.Receiver = receiver;
    entry.ID = id;
    entry.Post = post;
    entry.Unhurried = unhurried;
    m_bUnhurried = m_bUnhurried || unhurried;
  }

  // The wake-up of the loops that await answers, made at the message's end before the other posts.
  void ProdAtEnd(void (*prod)()) { m_Prod = prod; }

  // Held, the unhurried wake-ups are kept for PostHeld; handed, they go to the loops that await an answer, as of
  // `handedAt` (nanoseconds of the steady clock), when the answer was found awaited.
  void MessageEnded(TUnhurried unhurried = TUnhurried::Post, std::int64_t handedAt = 0) {
    m_bInMessage = false;
    const bool anyUnhurried = std::exchange(m_bUnhurried, false);
    if (const auto prod = std::exchange(m_Prod, nullptr)) prod();
    // Copied first: a post may take a while, and what it leads to on this thread is posted at once meanwhile. Only
    // those asked for are copied, into room that is not cleared first.
    if (const std::size_t count = std::exchange(m_nCount, 0); count > 0) {
      static_assert(std::is_trivially_copyable_v<TEntry>);
      alignas(TEntry) std::array<std::byte, sizeof(m_arEntries)> room;
      std::memcpy(room.data(), m_arEntries.data(), count * sizeof(TEntry));
      PostEach(std::span(reinterpret_cast<const TEntry*>(room.data()), count),
               anyUnhurried ? unhurried : std::optional<TUnhurried>(), handedAt);
    }
  }

  // Whether the message under way asked for an unhurried wake-up.
  bool HasUnhurried() const { return m_bUnhurried; }
  // Whether a wake-up that waits for the message's end would be overtaken by one posted now: any but the unhurried
  // ones and those of `receiver` among `sameItems`.
  bool HoldsBack(TReceiver receiver, std::span<const TMessageID> sameItems) const {
    return std::any_of(m_arEntries.begin(), m_arEntries.begin() + m_nCount,
                       [&](const TEntry& entry) { return !entry.Unhurried && !IsAmong(entry, receiver, sameItems); });
  }
  // Whether a wake-up of `receiver` among `ids` waits for the message's end.
  bool Waits(TReceiver receiver, std::span<const TMessageID> ids) const {
    return std::any_of(m_arEntries.begin(), m_arEntries.begin() + m_nCount,
                       [&](const TEntry& entry) { return IsAmong(entry, receiver, ids); });
  }
  // Takes out the wake-ups of `receiver` among `ids` that wait for the message's end, the others keeping their order;
  // returns the first of them.
  std::optional<TWakeUpEntry> TakeOut(TReceiver receiver, std::span<const TMessageID> ids) {
    std::optional<TWakeUpEntry> first;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_nCount; ++i) {
      if (!IsAmong(m_arEntries[i], receiver, ids)) {
        m_arEntries[kept++] = m_arEntries[i];
      } else if (!first) {
        first = m_arEntries[i];
      }
    }
    m_nCount = kept;
    return first;
  }
  bool HasHeld() const { return m_nHeld != 0; }
  // Since when the oldest that is held waits, in nanoseconds of the steady clock.
  std::int64_t HeldSince() const { return m_nHeldSince; }

  void PostHeld() {
    const std::size_t count = std::exchange(m_nHeld, 0);
    const auto held = m_arHeld;
    for (std::size_t i = 0; i < count; ++i) held[i].Post(held[i].Receiver, held[i].ID);
  }

 private:
  using TEntry = TWakeUpEntry;

  // The unhurried ones, if `unhurried` says what becomes of them, after the others: a wake-up call that finds its
  // receiver asleep takes the caller several microseconds, which a hand-over asked for later in the message would
  // otherwise wait for.
  void PostEach(std::span<const TEntry> entries, std::optional<TUnhurried> unhurried, std::int64_t handedAt) {
    for (const TEntry& entry : entries) {
      if (!entry.Unhurried) entry.Post(entry.Receiver, entry.ID);
    }
    if (!unhurried) return;
    bool handed = false;
    for (const TEntry& entry : entries) {
      if (!entry.Unhurried) continue;
      if (unhurried == TUnhurried::Hold) {
        Hold(entry);
      } else if (unhurried == TUnhurried::Hand && HandedWakeUps().Hand(entry, handedAt)) {
        handed = true;
      } else {
        entry.Post(entry.Receiver, entry.ID);
      }
    }
    // The loops that await the answer may all have gone to sleep, or closed, since the export looked: none would post
    // what it handed until one woke again.
    if (handed && g_nAwakeLoopsAwaitingAnswers.load(std::memory_order_seq_cst) == 0) HandedWakeUps().PostAll();
  }

  static bool IsAmong(const TEntry& entry, TReceiver receiver, std::span<const TMessageID> ids) {
    return entry.Receiver == receiver && std::ranges::find(ids, entry.ID) != ids.end();
  }

  void Hold(const TEntry& entry) {
    for (std::size_t i = 0; i < m_nHeld; ++i) {
      if (m_arHeld[i].Receiver == entry.Receiver && m_arHeld[i].ID == entry.ID) return;
    }
    if (m_nHeld == m_arHeld.size()) return entry.Post(entry.Receiver, entry.ID);
    if (m_nHeld == 0) m_nHeldSince = SteadyNanos(std::chrono::steady_clock::now());
    m_arHeld[m_nHeld++] = entry;
  }

  std::array<TEntry, 16> m_arEntries{};
  std::size_t m_nCount = 0;
  std::array<TEntry, 4> m_arHeld{};
  std::size_t m_nHeld = 0;
  std::int64_t m_nHeldSince = 0;
  void (*m_Prod)() = nullptr;
  bool m_bInMessage = false;
  bool m_bUnhurried = false;
  bool m_bOwedAtExit = false;

  // Only a message or an export adds wake-ups that wait, so the first that the thread takes makes its exit post what
  // is still owed then.
  static void OweAtExit();
};

class TRecentAddresses;

// What the loops keep for each thread. It needs neither construction nor destruction, so that a function finds all of
// it with one look-up of the thread's storage.
struct TThreadLoopState {
  TMessageLoop* CurrentLoop = nullptr;
  // When the message that the thread took last was posted.
  std::int64_t MessageTime = 0;
  // When the loop took that message, if it read the clock for its timers just before (TMessageLoop::CurrentTakeTime).
  std::int64_t TakeTime = 0;
  bool TakeTimeRead = false;
  // When a look of the thread's own loop that could not wait found nothing, as TakeTime (CurrentEmptyTime).
  std::int64_t EmptyTime = 0;
  bool EmptyTimeRead = false;
  TMessageEndPosts Posts;
  // While a TPostsWakeAtExportEnd lives on the thread, and while an outermost TMessageEndScope does, outside a
  // message of the thread's own loop: a host's thread inside an export.
  bool PostsWakeAtExportEnd = false;
  bool InExport = false;
  // While a TPostsRideWithNextWakeUp lives on the thread.
  bool PostsRide = false;
  // The receivers that the thread posted to last, while they live; null before its first post and after its end.
  TRecentAddresses* Recent = nullptr;
  bool RecentEnded = false;

  TThreadID CallingThreadID() {
    if (m_nThreadID == 0) m_nThreadID = GetCurrentThreadID();
    return m_nThreadID;
  }

 private:
  TThreadID m_nThreadID = 0;
};

constinit thread_local TThreadLoopState t_Loops;

// A thread that ends inside a message, or while it holds some wake-ups, still owes them.
void TMessageEndPosts::OweAtExit() {
  struct TAtExit {
    TAtExit() = default;
    TAtExit(const TAtExit&) = delete;
    TAtExit& operator=(const TAtExit&) = delete;
    ~TAtExit() {
      TMessageEndPosts& posts = t_Loops.Posts;
      posts.MessageEnded();
      posts.PostHeld();
    }
  };
  thread_local const TAtExit atExit;
}

struct TAddress {
  std::shared_ptr<TMessageLoop> Loop;
  std::shared_ptr<TLoopCallback> Window;
};

// Every receiver that is alive.
class TAddressBook {
 public:
  void Add(TReceiver receiver, TAddress address) {
    const std::lock_guard lock(m_Lock);
    m_dctAddresses.emplace(Key(receiver), std::move(address));
  }

  void Remove(TReceiver receiver) {
    std::unique_lock lock(m_Lock);
    const auto removed = m_dctAddresses.extract(Key(receiver));
    m_nRemovals.fetch_add(1, std::memory_order_release);
    lock.unlock();
  }

  TAddress Find(TReceiver receiver) const {
    const std::shared_lock lock(m_Lock);
    const auto found = m_dctAddresses.find(Key(receiver));
    return found != m_dctAddresses.end() ? found->second : TAddress{};
  }

  // Counts up as receivers leave the book: what was found while it stood still is still what the book holds.
  std::uint64_t Removals() const { return m_nRemovals.load(std::memory_order_acquire); }

  static std::uint64_t Key(TReceiver receiver) {
    return static_cast<std::uint64_t>(receiver.Window()) << 32 | receiver.ThreadID();
  }

 private:
  mutable std::shared_mutex m_Lock;
  std::unordered_map<std::uint64_t, TAddress> m_dctAddresses;
  std::atomic<std::uint64_t> m_nRemovals = 0;
};

TAddressBook& Addresses() {
  // Never destroyed: our threads may still post while a host that did not finalise is exiting.
  static TAddressBook& addresses = *new TAddressBook;
  return addresses;
}

// The receivers that one thread posted to last, as the address book had them: a post to one of them looks nothing up
// (neither the book's lock nor its map) while no receiver has left the book since. The first removal from the book
// empties them, so that a window that is gone or a thread that has ended is never posted to through them; and they
// hold neither a loop nor a window, so that neither outlives its last owner, nor the loop's descriptor its thread.
class TRecentAddresses {
 public:
  TRecentAddresses() { t_Loops.Recent = this; }
  ~TRecentAddresses() {
    t_Loops.Recent = nullptr;
    t_Loops.RecentEnded = true;
  }
  TRecentAddresses(const TRecentAddresses&) = delete;
  TRecentAddresses& operator=(const TRecentAddresses&) = delete;

  // The calling thread's; null while it ends.
  static TRecentAddresses* OfThread() {
    TThreadLoopState& state = t_Loops;
    if (state.Recent || state.RecentEnded) return state.Recent;
    thread_local TRecentAddresses recent;
    return state.Recent;
  }

  // No loop when the receiver is not in the book.
  TAddress Find(TReceiver receiver) {
    const TAddressBook& book = Addresses();
    const std::uint64_t key = TAddressBook::Key(receiver);
    // Read before the look-up below, so that a receiver that leaves the book meanwhile empties the slots at the next
    // post.
    if (StillInBook(book.Removals())) {
      for (const TSlot& slot : m_arSlots) {
        if (slot.Key != key) continue;
        TAddress found{slot.Loop.lock(), slot.Window.lock()};
        if (found.Loop && (found.Window || !receiver.IsWindow())) return found;
      }
    }
    return FindInBook(receiver, key);
  }

  // The loop of a thread that this one borrows (TBorrowedLoop), as the book has it; null when it is not there. Kept
  // apart from the receivers above, which it would otherwise push out: an export borrows the same loop each time.
  std::shared_ptr<TMessageLoop> FindLoop(TThreadID thread) {
    const TAddressBook& book = Addresses();
    const std::uint64_t key = TAddressBook::Key(thread);
    if (StillInBook(book.Removals()) && m_Borrowed.Key == key) {
      if (auto loop = m_Borrowed.Loop.lock()) return loop;
    }
    auto loop = book.Find(thread).Loop;
    if (loop) m_Borrowed = {.Key = key, .Loop = loop};
    return loop;
  }

 private:
  struct TSlot {
    std::uint64_t Key = 0;
    std::weak_ptr<TMessageLoop> Loop;
    std::weak_ptr<TLoopCallback> Window;
  };

  // Whether nothing has left the book since the slots were filled: otherwise they are emptied.
  bool StillInBook(std::uint64_t removals) {
    if (removals == m_nRemovals) [[likely]]
      return true;
    Forget(removals);
    return false;
  }

  // Out of line, as the look-up in the book below: a post that finds its receiver in the slots takes neither, and
  // saves the registers and the room on the stack that they need.
  [[gnu::noinline]] void Forget(std::uint64_t removals) {
    m_arSlots = {};
    m_Borrowed = {};
    m_nRemovals = removals;
  }

  // The receiver as the book has it, kept in the next slot if it is there.
  [[gnu::noinline]] TAddress FindInBook(TReceiver receiver, std::uint64_t key) {
    TAddress found = Addresses().Find(receiver);
    if (found.Loop)
      m_arSlots[std::exchange(m_nNext, (m_nNext + 1) % m_arSlots.size())] = {key, found.Loop, found.Window};
    return found;
  }

  // A thread posts to a few receivers, mostly: the threads and windows that it hands over to.
  std::array<TSlot, 4> m_arSlots{};
  TSlot m_Borrowed;
  std::size_t m_nNext = 0;
  std::uint64_t m_nRemovals = 0;
};

TWindowHandle NextWindowHandle() {
  // Far from the thread ids, so that a log line never leaves doubt about which of the two a number is.
  static constinit std::atomic<std::uint32_t> last = 0x1000'0000;
  return TWindowHandle{++last};
}

int OpenWakeDescriptor() {
  const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Cannot create a message loop");
  return descriptor;
}

std::string ReadableName(const std::type_info& type) {
  const std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), free);
  return name ? name.get() : type.name();
}

// Whether the unhurried wake-ups that a thread asks for wait further, on the thread whose own loop awaits answers
// (`awaits`): while an answer is awaited, for half a millisecond at most, as long as the wait for one lasts.
bool HoldsUnhurried(const TMessageEndPosts& posts, bool awaits,
                    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
  if (!awaits || AnswerAwaitedUntil() <= now) return false;
  return !posts.HasHeld() || SteadyNanos(now) - posts.HeldSince() < AnswerPatience();
}

// Whether the wake-ups that were handed to the loops that await answers wait further: while the answer is awaited,
// for half a millisecond at most.
bool HoldsHanded(std::chrono::steady_clock::time_point now) {
  return AnswerAwaitedUntil() > now && SteadyNanos(now) - HandedWakeUps().Since() < AnswerPatience();
}

// Whether the unhurried wake-ups that an export asked for go to the loops that await answers: while one is awaited
// and such a loop is there to post them. Returns the reading of the steady clock that found it awaited, or 0 if they
// do not. While no answer is awaited at all, the clock is not read.
std::int64_t HandsUnhurriedAt(const TMessageEndPosts& posts) {
  if (!posts.HasUnhurried() || g_nLoopsAwaitingAnswers.load(std::memory_order_relaxed) == 0) return 0;
  const auto until = AnswerAwaitedUntil();
  if (until == std::chrono::steady_clock::time_point{}) return 0;
  const auto now = std::chrono::steady_clock::now();
  return until > now ? SteadyNanos(now) : 0;
}

// How long a sleep may last that ends at `deadline`, from `now` (GetNanoTickCount, read for the timers). A loop without
// timers has no deadline, and sleeps the longest.
timespec TimeoutUntil(std::int64_t deadline, std::int64_t now) {
  constexpr std::int64_t Longest = std::chrono::nanoseconds(std::chrono::hours(1)).count();
  const std::int64_t nanos = deadline == INT64_MAX ? Longest : RealTimeUntil(deadline, now).count();
  return {.tv_sec = nanos / NanosPerSecond, .tv_nsec = nanos % NanosPerSecond};
}

void Deliver(TMessage& message, const TMessageHandler& onThreadMessage) {
  if (!message.IsThreadMessage()) return TMessageLoop::Dispatch(message);
  if (onThreadMessage) onThreadMessage(message);
}

}  // namespace

// Only a lack of memory throws here, and a process at a thread's end can do nothing about it.
TThreadLoopSlot::~TThreadLoopSlot() {  // NOLINT(bugprone-exception-escape)
  // A host's exit handlers run later still and may call in. What they start goes to a loop that never runs.
  // NOLINTNEXTLINE(bugprone-unhandled-exception-at-new)
  static const auto& afterExit = *new std::shared_ptr(std::make_shared<TMessageLoop>(0));
  afterExit->BindToCallingThread();
  Loop->Close();
}

void TMessage::ThrowWrongPayload(const std::type_info& wanted) const {
  throw EInvalidCast("Message " + std::to_string(m_nID) + " carries " +
                     (m_Payload ? ReadableName(m_Payload->Type()) : "nothing") + ", not " + ReadableName(wanted));
}

TPostResult TryPost(TReceiver receiver, TMessage& message) {
  TRecentAddresses* recent = TRecentAddresses::OfThread();
  TAddress address = recent ? recent->Find(receiver) : Addresses().Find(receiver);
  const auto result =
      address.Loop ? address.Loop->Accept(message, std::move(address.Window)) : TPostResult::NoSuchThread;
  return result == TPostResult::NoSuchThread && receiver.IsWindow() ? TPostResult::NoSuchWindow : result;
}

TReceiverAddress::TReceiverAddress(TReceiver receiver) : m_Receiver(receiver) {
  if (receiver.IsNone()) return;
  TAddress address = Addresses().Find(receiver);
  m_Loop = std::move(address.Loop);
  m_Window = std::move(address.Window);
}

TPostResult TryPost(const TReceiverAddress& address, TMessage& message) {
  const TPostResult gone = address.m_Receiver.IsWindow() ? TPostResult::NoSuchWindow : TPostResult::NoSuchThread;
  // A window's handle is never reused, and its destruction leaves its callback in a later generation.
  if (!address.m_Loop || (address.m_Window && address.m_Window->Generation != 1)) return gone;
  const auto result = address.m_Loop->Accept(message, std::shared_ptr(address.m_Window));
  return result == TPostResult::NoSuchThread ? gone : result;
}

bool PostTask(TThreadID thread, std::function<void()> task) {
  const auto loop = TMessageLoop::Find(thread);
  auto callback = std::make_shared<TLoopCallback>([task = std::move(task)](TMessage&) { task(); });
  TMessage message(PlainSignal);
  return loop && loop->Accept(message, std::move(callback)) == TPostResult::Posted;
}

TThreadID GetWindowThreadID(TWindowHandle window) {
  const TAddress address = Addresses().Find(window);
  return address.Loop ? address.Loop->ThreadID() : 0;
}

void PostAtMessageEnd(TReceiver receiver, TMessageID id, TWakeUpPost post) {
  TMessageEndPosts& posts = t_Loops.Posts;
  if (!posts.InMessage()) return post(receiver, id);
  posts.Add(receiver, id, post);
}

void PostUnhurriedAtMessageEnd(TReceiver receiver, TMessageID id, TWakeUpPost post) {
  TMessageEndPosts& posts = t_Loops.Posts;
  if (!posts.InMessage()) return post(receiver, id);
  posts.Add(receiver, id, post, true);
}

namespace {

// Whether the receiver's loop is awake, so that a post to it makes no wake-up call. It may fall asleep right after the
// look, and the post then wakes it.
bool IsAwakeReceiver(TReceiver receiver) {
  TRecentAddresses* recent = TRecentAddresses::OfThread();
  const TAddress address = recent ? recent->Find(receiver) : Addresses().Find(receiver);
  return address.Loop && !address.Loop->IsSleeping();
}

}  // namespace

bool PostIfAwake(TReceiver receiver, TMessageID id, TWakeUpPost post, std::span<const TMessageID> sameItems) {
  TMessageEndPosts& posts = t_Loops.Posts;
  const bool inMessage = posts.InMessage();
  if ((inMessage && posts.HoldsBack(receiver, sameItems)) || !IsAwakeReceiver(receiver)) return false;
  if (inMessage) posts.TakeOut(receiver, sameItems);
  post(receiver, id);
  return true;
}

bool BringForwardIfAwake(TReceiver receiver, std::span<const TMessageID> sameItems) {
  TMessageEndPosts& posts = t_Loops.Posts;
  if (!posts.InMessage() || !posts.Waits(receiver, sameItems) || posts.HoldsBack(receiver, sameItems) ||
      !IsAwakeReceiver(receiver)) {
    return false;
  }
  const std::optional<TWakeUpEntry> entry = posts.TakeOut(receiver, sameItems);
  entry->Post(entry->Receiver, entry->ID);
  return true;
}

void PostWakeUp(TReceiver receiver, TMessageID id) { Post(receiver, id); }

bool IsHandlingOwnMessage() { return t_Loops.Posts.InMessage(); }

std::int64_t TAnswerPace::Expected(std::int64_t now) {
  m_nDue.store(now + m_nPatience, std::memory_order_relaxed);
  return m_nLate.load(std::memory_order_relaxed) < kLateInARow ? now + m_nPatience : 0;
}

void TAnswerPace::Arrived(std::int64_t now) {
  const std::int64_t due = m_nDue.exchange(0, std::memory_order_relaxed);
  if (due == 0) return;
  if (now <= due) {
    m_nLate.store(0, std::memory_order_relaxed);
  } else if (m_nLate.load(std::memory_order_relaxed) < kLateInARow) {
    m_nLate.fetch_add(1, std::memory_order_relaxed);
  }
}

namespace {

// Made anew, with another patience, while a test has answers awaited until they arrive.
constinit TAnswerPace g_AnswerPace(c_nAnswerPatience);

// Whether the wait on after an answer pays, for the loops that await answers together: by how long after each answer
// the host sent its next request, which is what the wait is for. The gaps and the budget are in the library's clock
// (`tick`), the wait itself, and whether the request came within it, in the steady clock (`now`).
class TAfterAnswer {
 public:
  // A request that expects an answer: the wait after the last answer paid if the request came within it.
  void Requested(std::int64_t tick, std::int64_t now) {
    const std::lock_guard lock(m_Lock);
    if (m_nAnsweredAt == 0) return;
    const std::int64_t answeredAt = std::exchange(m_nAnsweredAt, 0);
    m_Rule.Gap(tick - answeredAt);
    if (m_nLength != 0 && now >= m_nUntil) m_Rule.Lapsed(answeredAt);
    m_nLength = 0;
  }
  // An awaited answer arrived: returns how long the loops wait on after it, 0 if they sleep.
  std::int64_t Answered(std::int64_t tick, std::int64_t now) {
    const std::lock_guard lock(m_Lock);
    // One that followed another without a request between: the wait after that one lapsed, if it was let wait.
    if (m_nAnsweredAt != 0 && m_nLength != 0 && now >= m_nUntil) m_Rule.Lapsed(m_nAnsweredAt);
    m_nAnsweredAt = tick;
    m_nLength = m_Rule.Allowed(tick);
    m_nUntil = now + m_nLength;
    if (m_nLength != 0) m_nBegun.fetch_add(1, std::memory_order_relaxed);
    return m_nLength;
  }
  std::uint64_t Begun() const { return m_nBegun.load(std::memory_order_relaxed); }
  // Forgets the gaps and the budget spent, as a test starts.
  void Reset() {
    const std::lock_guard lock(m_Lock);
    std::destroy_at(&m_Rule);
    std::construct_at(&m_Rule, c_nAfterAnswer);
    m_nAnsweredAt = 0;
    m_nLength = 0;
  }

 private:
  TBriefLock m_Lock;
  TAwakeWaitRule m_Rule{c_nAfterAnswer};
  std::int64_t m_nAnsweredAt = 0;  // of the last awaited answer, while no request has followed it
  std::int64_t m_nLength = 0;      // how long the loops were let wait on after it
  std::int64_t m_nUntil = 0;       // and until when, in the steady clock
  std::atomic<std::uint64_t> m_nBegun = 0;
};

TAfterAnswer& AfterAnswer() {
  // Never destroyed, as the address book: a host's thread may still send a request while the process exits.
  static TAfterAnswer& after = *new TAfterAnswer;
  return after;
}

}  // namespace

TAnswerPace& AnswerPace() { return g_AnswerPace; }

void ExpectAnswer() {
  // Those that watch sockets first: the request leaves through them, and the others see its answer later.
  // Before them those that have posts waiting, such as the request itself when its wake-up waited for the export's
  // end: the others have nothing to do until it has been handled. Woken first, they are not woken again.
  static constexpr auto watches = [](const TMessageLoop& loop) {
    const std::lock_guard lock(loop.m_Lock);
    return !loop.m_lstWatches.empty();
  };
  constexpr auto prod = [] {
    AwakeLoops().ForEach([&](TMessageLoop& loop) {
      if (loop.m_bHasEntries.load(std::memory_order_acquire)) loop.Prod();
    });
    AwakeLoops().ForEach([&](TMessageLoop& loop) {
      if (watches(loop)) loop.Prod();
    });
    AwakeLoops().ForEach([&](TMessageLoop& loop) {
      if (!watches(loop)) loop.Prod();
    });
  };
  const std::int64_t now = SteadyNanos(std::chrono::steady_clock::now());
  AfterAnswer().Requested(GetNanoTickCount(), now);
  HoldQueueTakerWakeUps(now);
  const std::int64_t until = AnswerPace().Expected(now);
  if (until == 0) return;
  // Loops that were awaiting one already are awake.
  if (g_nAnswerAwaitedUntil.exchange(until) > now) return;
  // A wake-up call takes the caller several microseconds, and the request that the caller is about to build and
  // hand over would wait for them: within a message or an export they are made at its end, once it is on its way.
  TMessageEndPosts& posts = t_Loops.Posts;
  if (!posts.InMessage()) return prod();
  // But a sleeping processor takes longer to wake than an export takes to build the request: inside one, the loops
  // that carry it out are woken now, when each finds a processor of its own, so that it finds them running. The one
  // that takes it first, which watches no socket, first.
  if (t_Loops.InExport) {
    const auto carriesOut = [](const TMessageLoop& loop) {
      return loop.m_AnswerWay.load(std::memory_order_relaxed) == TAnswerWay::OutAndBack && loop.IsSleeping();
    };
    unsigned sleeping = 0;
    AwakeLoops().ForEach([&](const TMessageLoop& loop) { sleeping += carriesOut(loop) ? 1 : 0; });
    if (sleeping != 0 && ProcessorsToSpareFor(sleeping)) {
      for (const bool withSockets : {false, true}) {
        AwakeLoops().ForEach([&](TMessageLoop& loop) {
          if (carriesOut(loop) && watches(loop) == withSockets) loop.Prod();
        });
      }
    }
  }
  posts.ProdAtEnd(prod);
}

// Ends the wait for the answer; the loops that waited for it awake wait on a moment (c_AfterAnswer) before they sleep.
void AnswerArrived() {
  const std::int64_t now = SteadyNanos(std::chrono::steady_clock::now());
  // The moment after it begins before the wait ends.
  const bool awaited = g_nAnswerAwaitedUntil.load() != 0;
  // Only while the host has sent its requests soon after their answers, with budget left.
  if (awaited) {
    const std::int64_t after = AfterAnswer().Answered(GetNanoTickCount(), now);
    g_nAwakeAfterAnswerUntil.store(after != 0 ? now + after : 0);
  }
  g_nAnswerAwaitedUntil.store(0);
  TAnswerPace& pace = AnswerPace();
  pace.Arrived(now);
  if (awaited && !pace.InTime()) g_nAwakeAfterAnswerUntil.store(0);
  ReleaseQueueTakerWakeUps();
}

// Times the live data from their receipt to what they bring, as the answers are timed: while those come late, as
// when the threads between wait longer for a processor than the loops would wait awake, the loops sleep.
TAnswerPace& LiveDataPace() {
  static constinit TAnswerPace pace(std::chrono::nanoseconds(c_LiveDataPatience).count());
  return pace;
}

// Whether a loop on the way of live data waits awake on after what they brought has come, at `now` of the steady
// clock.
bool WaitsAfterLiveData(std::int64_t now) {
  return LiveDataPace().InTime() && g_nNoWaitAfterLiveDataUntil.load(std::memory_order_relaxed) <= now;
}

void ExpectLiveData(const TReceiverAddress& next) {
  const std::int64_t tick = GetNanoTickCount();
  // Received on the socket of the calling thread's own loop: each receipt is what its rule times.
  TMessageLoop* own = t_Loops.CurrentLoop;
  if (own && own->m_lstWatches.empty()) own = nullptr;
  if (own) {
    own->m_bRejoinLiveSockets = tick - own->m_nLastLiveReceipt >= c_nRejoinAfterGap;
    own->m_nLastLiveReceipt = tick;
    own->m_AfterLiveData.Came(tick);
    own->m_nLiveDataTaken.fetch_add(1, std::memory_order_relaxed);
  }
  if (LiveDataPace().Expected(tick) == 0) return;
  const std::int64_t until =
      SteadyNanos(std::chrono::steady_clock::now()) + std::chrono::nanoseconds(c_LiveDataPatience).count();
  TMessageLoop* first = next.m_Loop.get();
  if (first) first->AwaitLiveData(until);
  LiveDataLoops().ForEach([&](TMessageLoop& loop) {
    if (&loop != first && loop.m_bAwakeForLiveData.load(std::memory_order_relaxed)) loop.AwaitLiveData(until);
  });
  // The socket's own loop looks at it without blocking for a moment, as the others wait on, for the next.
  if (own) own->WaitAfterLiveData(until - std::chrono::nanoseconds(c_LiveDataPatience).count(), tick);
}

void WatchLiveDataSocket(const TReceiverAddress& next, int descriptor, bool watch) {
  LiveSockets().Watch(descriptor, next.m_Loop.get(), watch);
  // Each sleeps again on what it is to sleep on now; none sleeps on a socket once it is no longer watched.
  if (next.m_Loop) next.m_Loop->Prod();
  LiveDataLoops().ForEach([&](TMessageLoop& loop) {
    if (&loop != next.m_Loop.get()) loop.Prod();
  });
}

TPostsWakeAtExportEnd::TPostsWakeAtExportEnd() : TThreadPostScope(t_Loops.PostsWakeAtExportEnd) {}

TPostsRideWithNextWakeUp::TPostsRideWithNextWakeUp() : TThreadPostScope(t_Loops.PostsRide) {}

TMessageEndScope::TMessageEndScope() : m_bOutermost(!t_Loops.Posts.InMessage()) {
  if (!m_bOutermost) return;
  t_Loops.Posts.MessageTaken();
  t_Loops.InExport = true;
}

TMessageEndScope::~TMessageEndScope() {
  if (!m_bOutermost) return;
  t_Loops.InExport = false;
  TMessageEndPosts& posts = t_Loops.Posts;
  const std::int64_t handedAt = HandsUnhurriedAt(posts);
  posts.MessageEnded(handedAt != 0 ? TMessageEndPosts::TUnhurried::Hand : TMessageEndPosts::TUnhurried::Post, handedAt);
}

TMessageLoop& TMessageLoop::Current() {
  if (!t_Loops.CurrentLoop) {
    thread_local const TThreadLoopSlot slot{Open(GetCurrentThreadID())};
    slot.Loop->BindToCallingThread();
  }
  return *t_Loops.CurrentLoop;
}

bool TMessageLoop::IsOwnLoopCurrent() {
  TThreadLoopState& state = t_Loops;
  return state.CurrentLoop && state.CurrentLoop->ThreadID() == state.CallingThreadID();
}

std::shared_ptr<TMessageLoop> TMessageLoop::Find(TThreadID thread) { return Addresses().Find(thread).Loop; }

std::int64_t TMessageLoop::CurrentMessageTime() {
  const std::int64_t time = t_Loops.MessageTime;
  return time != 0 ? time : GetNanoTickCount();
}

std::int64_t TMessageLoop::CurrentTakeTime() {
  const TThreadLoopState& state = t_Loops;
  return state.TakeTimeRead && state.Posts.InMessage() ? state.TakeTime : GetNanoTickCount();
}

std::int64_t TMessageLoop::CurrentEmptyTime() {
  const TThreadLoopState& state = t_Loops;
  return state.EmptyTimeRead ? state.EmptyTime : GetNanoTickCount();
}

TMessageLoop::TMessageLoop(TThreadID thread)
    : m_nThreadID(thread),
      m_nWakeDescriptor(OpenWakeDescriptor()),
      m_AfterLiveData(c_nAfterLiveData),
      m_AfterMessage(c_nSpin),
      m_ShortSleeps(c_nRideWithin) {
  m_OnClockJump.emplace([this] {
    std::unique_lock lock(m_Lock);
    Wake(lock);
  });
}

TMessageLoop::~TMessageLoop() {
  m_OnClockJump.reset();
  close(m_nWakeDescriptor);
}

std::shared_ptr<TMessageLoop> TMessageLoop::Open(TThreadID thread) {
  auto loop = std::make_shared<TMessageLoop>(thread);
  Addresses().Add(thread, {.Loop = loop});
  return loop;
}

void TMessageLoop::BindToCallingThread() { t_Loops.CurrentLoop = this; }

void TMessageLoop::Close() {
  Addresses().Remove(m_nThreadID);
  // Destroyed after the lock is released: a payload's destructor may post.
  TRingQueue<TEntry> undelivered;
  {
    const std::lock_guard lock(m_Lock);
    m_bClosed = true;
    m_nPosted = 0;
    m_nRiders = 0;
    undelivered.swap(m_qEntries);
    m_bHasEntries = false;
  }
  // Its thread posts no more of the wake-ups handed to the loops that await answers. Closed first, it is not set to
  // await them again meanwhile.
  SetAwakeForAnswers(false);
  SetAwakeForLiveData(false);
}

void TMessageLoop::Quit() {
  std::unique_lock lock(m_Lock);
  if (m_bClosed) return;
  TMessage quit;
  Append(quit, TEntryKind::Quit);
  Wake(lock);
}

void TMessageLoop::SetCapacity(std::size_t capacity) {
  const std::lock_guard lock(m_Lock);
  m_nCapacity = capacity;
}

std::size_t TMessageLoop::PendingCount() const {
  const std::lock_guard lock(m_Lock);
  return m_nPosted;
}

void TMessageLoop::SetAwakeForAnswers(bool awake, TAnswerWay way) {
  if (awake) m_AnswerWay.store(way, std::memory_order_relaxed);
  if (awake) {
    std::unique_lock lock(m_Lock);
    // A closed loop's thread looks at nothing more: counted among the awake ones, it would leave what an export hands
    // them waiting until the loop closed again, if it ever did.
    if (m_bClosed || m_bAwakeForAnswers.exchange(true)) return;
    ++g_nLoopsAwaitingAnswers;
    // A sleeping loop is counted once it is woken, or wakes.
    if (m_Sleep == TSleep::Awake) CountAwake();
    lock.unlock();
    AwakeLoops().Add(weak_from_this());
  }
  if (!awake && m_bAwakeForAnswers.exchange(false)) {
    --g_nLoopsAwaitingAnswers;
    AwakeLoops().Remove(weak_from_this());
    // What was handed to it, and would be posted by no other loop, is posted now.
    std::unique_lock lock(m_Lock);
    if (LeaveAwakeCount() && HandedWakeUps().Any()) {
      lock.unlock();
      HandedWakeUps().PostAll();
    }
  }
}

void TMessageLoop::CountAwake() {
  if (m_bCountedAwake || !m_bAwakeForAnswers.load(std::memory_order_relaxed)) return;
  m_bCountedAwake = true;
  g_nAwakeLoopsAwaitingAnswers.fetch_add(1, std::memory_order_seq_cst);
}

bool TMessageLoop::LeaveAwakeCount() {
  if (!std::exchange(m_bCountedAwake, false)) return false;
  return g_nAwakeLoopsAwaitingAnswers.fetch_sub(1, std::memory_order_seq_cst) == 1;
}

void TMessageLoop::SetAwakeForLiveData(bool awake) {
  if (awake && !m_bAwakeForLiveData.exchange(true)) LiveDataLoops().Add(weak_from_this());
  if (!awake && m_bAwakeForLiveData.exchange(false)) LiveDataLoops().Remove(weak_from_this());
}

// A sleeping loop is woken, but for one that sleeps on the sockets of live data, which the system wakes as it woke the
// caller; an awake one finds the time when it would sleep next.
void TMessageLoop::AwaitLiveData(std::int64_t until) {
  m_nLiveDataUntil.store(until, std::memory_order_relaxed);
  std::unique_lock lock(m_Lock);
  if (m_Sleep != TSleep::Awake && m_Sleep != TSleep::OnLiveSockets) Wake(lock);
}

// The system woke such a loop as it woke the caller, but ahead of the caller's read it may be given its processor only
// once the socket is empty, and would then sleep on: its wake-up descriptor, written here, keeps it awake. Its wake-up
// call costs little, the loop having been woken already.
void TMessageLoop::AwaitLiveDataFromSocket(std::int64_t until) {
  std::unique_lock lock(m_Lock);
  if (m_Sleep != TSleep::OnLiveSockets) return;
  m_nLiveDataUntil.store(until, std::memory_order_relaxed);
  m_nToldBySocket.fetch_add(1, std::memory_order_relaxed);
  Wake(lock);
}

// A loop that is woken for nothing looks at its queue, and waits awake if an answer is awaited.
void TMessageLoop::Prod() {
  std::unique_lock lock(m_Lock);
  Wake(lock);
}

bool TMessageLoop::IsSleeping() const {
  const std::lock_guard lock(m_Lock);
  return m_Sleep != TSleep::Awake;
}

TPostResult TMessageLoop::Accept(TMessage& message, std::shared_ptr<TLoopCallback>&& callback) {
  TThreadLoopState& state = t_Loops;
  const bool wakeAtEnd = state.PostsWakeAtExportEnd && state.InExport;
  const TMessageID id = message.ID();
  std::unique_lock lock(m_Lock);
  if (m_bClosed) return TPostResult::NoSuchThread;
  if (m_nPosted >= m_nCapacity) return TPostResult::QueueFull;
  // Windows and tasks have one generation only, so a post that races with the window's destruction is stale too.
  message.m_nGeneration = 1;
  if (callback && callback->OnPost) callback->OnPost(id);
  message.m_Callback = std::move(callback);
  Append(message, TEntryKind::Posted);
  ++m_nPosted;
  if (state.PostsRide) {
    m_nLastRider = m_qEntries.back().Message.PostTime();
    // Asleep, and due to wake soon enough: the entry is at the front of the queue, behind those that rode before it.
    if (m_Sleep != TSleep::Awake && m_nSleepUntil - m_nLastRider <= c_nRideWithin) {
      ++m_nRiders;
      m_nPostsThatRode.fetch_add(1, std::memory_order_relaxed);
      return TPostResult::Posted;
    }
  }
  if (!wakeAtEnd) {
    Wake(lock);
  } else {
    // An awake loop takes it meanwhile; a sleeping one sleeps on until the export's end, or until another post.
    lock.unlock();
    state.Posts.Add(m_nThreadID, id, ProdPosted);
  }
  return TPostResult::Posted;
}

void TMessageLoop::ProdPosted(TReceiver receiver, TMessageID) {
  if (const auto loop = Find(receiver.ThreadID())) loop->Prod();
}

void TMessageLoop::Append(TMessage& message, TEntryKind kind) {
  message.m_nPostTime = GetNanoTickCount();
  m_qEntries.emplace_back(message, kind);
  m_bHasEntries.store(true, std::memory_order_release);
}

void TMessageLoop::AppendSignal(TMessageID id, std::shared_ptr<TLoopCallback> callback) {
  TMessage message(id);
  message.m_nGeneration = callback->Generation;
  if (callback->QueuedGeneration.exchange(message.m_nGeneration) == message.m_nGeneration) return;
  message.m_Callback = std::move(callback);
  Append(message, TEntryKind::Signal);
}

// Releases the lock. Only a sleeping loop costs a system call. The word is changed under the lock, so a sleeper that
// has not reached its futex call yet returns from it at once.
void TMessageLoop::Wake(std::unique_lock<TBriefLock>& lock) {
  const TSleep sleep = std::exchange(m_Sleep, TSleep::Awake);
  // Woken, it is bound to look for what was handed to the loops that await answers: a hander that follows the wake-up
  // at once, as an export's end does, leaves the post to it.
  if (sleep != TSleep::Awake) CountAwake();
  if (sleep == TSleep::OnWord) m_nWakeWord.store(m_nWakeWord.load(std::memory_order_relaxed) + 1);
  lock.unlock();
  if (sleep == TSleep::OnWord) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_nWakeWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  } else if (sleep == TSleep::OnDescriptors || sleep == TSleep::OnLiveSockets) {
    eventfd_write(m_nWakeDescriptor, 1);
  }
}

std::optional<TMessage> TMessageLoop::Get() { return Next(true); }

std::optional<TMessage> TMessageLoop::TryGet() { return Next(false); }

std::optional<TMessage> TMessageLoop::GetAfterIdle(const std::function<void(std::int64_t)>& onIdle) {
  return Next(false, &onIdle);
}

std::optional<TMessage> TMessageLoop::Next(bool wait, const std::function<void(std::int64_t)>* onIdle) {
  TThreadLoopState& state = t_Loops;
  TMessageEndPosts& posts = state.Posts;
  // Whether the unhurried wake-ups that the thread asked for wait further as it comes back to its loop. The clock is
  // read only while an answer may be awaited.
  const auto holds = [&] {
    return (posts.HasUnhurried() || posts.HasHeld()) && g_nAnswerAwaitedUntil.load(std::memory_order_relaxed) != 0 &&
           m_bAwakeForAnswers.load(std::memory_order_relaxed) && m_nThreadID == state.CallingThreadID() &&
           HoldsUnhurried(posts, true);
  };
  // Coming back to its loop, the thread has handled its message.
  const bool hold = holds();
  posts.MessageEnded(hold ? TMessageEndPosts::TUnhurried::Hold : TMessageEndPosts::TUnhurried::Post);
  state.TakeTimeRead = false;
  state.EmptyTimeRead = false;
  if (!hold && posts.HasHeld()) posts.PostHeld();
  // What the live data brought came when it was posted; timed once it has been handled, off its way.
  // What rode with a wake-up was posted before the live data came, and brought by none.
  if (m_bAwakeForLiveData.load(std::memory_order_relaxed) && state.MessageTime != 0 && !m_bTookRider) {
    LiveDataPace().Arrived(std::exchange(state.MessageTime, 0));
  }
  std::unique_lock lock(m_Lock);
  while (!(wait && m_bQuit)) {
    // Read once for the round: until the loop sleeps or spins, the lock is held and its timers stay as they are. A
    // loop without timers reads nothing.
    std::int64_t now = 0;
    if (m_Timers.empty()) {
      m_bTimersRead = false;
    } else {
      now = QueueDueTimers();
    }
    // A loop with sockets to watch does not spin: it would see their data late. Nor does one that is not busy and
    // waits for nothing.
    if (wait && m_qEntries.empty() && m_lstWatches.empty() &&
        ((m_bBusy && m_bSpinWhenBusy) || m_bAwakeForAnswers.load(std::memory_order_relaxed) ||
         m_nLiveDataUntil.load(std::memory_order_relaxed) != 0 || m_nAfterLiveDataUntil != 0) &&
        SpinForEntries(lock, now)) {
      continue;
    }
    // A busy loop looks at its sockets once per round of the queue.
    if (m_qEntries.empty() || m_nEntriesBeforePoll == 0) {
      const bool awake = wait && m_qEntries.empty() && PollsAwake();
      const bool sleeps = wait && m_qEntries.empty() && !awake;
      // What was held for the end of an answer's wait, or handed to the loops that await it, is posted before the
      // loop sleeps. It leaves the count of the awake ones first: what is handed after its look is its hander's.
      if (sleeps) LeaveAwakeCount();
      const bool handed = m_bAwakeForAnswers.load(std::memory_order_relaxed) && HandedWakeUps().Any();
      if (sleeps && (posts.HasHeld() || handed)) {
        CountAwake();
        lock.unlock();
        posts.PostHeld();
        if (handed) HandedWakeUps().PostAll();
        lock.lock();
        continue;
      }
      // One without sockets has nothing to look at unless it sleeps.
      if (!m_lstWatches.empty()) {
        Poll(lock, sleeps, now);
      } else if (sleeps && !SleepOnLiveSockets(lock, now)) {
        SleepOnWord(lock, now);
      }
      m_nEntriesBeforePoll = m_qEntries.size();
      if (sleeps) CountAwake();
      if (awake && m_qEntries.empty()) {
        lock.unlock();
        const auto yielded = std::chrono::steady_clock::now();
        std::this_thread::yield();
        if (m_nAfterLiveDataUntil != 0 && YieldFoundMachineBusy(std::chrono::steady_clock::now() - yielded)) {
          NoWaitAfterLiveData(yielded);
        }
        lock.lock();
        // The yield may have lasted a while.
        m_bTimersRead = false;
      }
    }
    if (m_qEntries.empty()) {
      if (wait) continue;
      if (m_nThreadID == state.CallingThreadID()) {
        state.EmptyTime = m_nTimersReadAt;
        state.EmptyTimeRead = m_bTimersRead;
      }
      if (onIdle == nullptr) break;
      // The thread's own work, with the queue open to posts; then it waits as Get does, and what it held for an
      // answer is posted now if that no longer waits, as Get would have found on its return.
      lock.unlock();
      (*std::exchange(onIdle, nullptr))(m_bTimersRead ? m_nTimersReadAt : GetNanoTickCount());
      state.EmptyTimeRead = false;
      if (posts.HasHeld() && !holds()) posts.PostHeld();
      wait = true;
      lock.lock();
      continue;
    } else if (auto message = PopFront()) {
      // What comes while the loop waits on after live data ends that wait in time.
      m_nAfterLiveDataSince = 0;
      if (const std::int64_t live = m_nLiveDataUntil.load(std::memory_order_relaxed); live != 0 && !m_bTookRider) {
        LiveDataCame(live, state.MessageTime);
      }
      return message;
    }
  }
  return std::nullopt;
}

std::optional<TMessage> TMessageLoop::PopFront() {
  auto [message, kind] = std::move(m_qEntries.front());
  m_qEntries.pop_front();
  if (m_qEntries.empty()) m_bHasEntries.store(false, std::memory_order_relaxed);
  --m_nEntriesBeforePoll;
  m_bTookRider = m_nRiders != 0;
  if (m_bTookRider) --m_nRiders;
  switch (kind) {
    case TEntryKind::Quit: m_bQuit = true; return std::nullopt;
    case TEntryKind::Posted: --m_nPosted; break;
    case TEntryKind::Signal: {
      std::uint32_t queued = message.m_nGeneration;
      message.m_Callback->QueuedGeneration.compare_exchange_strong(queued, 0);
    }
  }
  TThreadLoopState& state = t_Loops;
  state.MessageTime = message.m_nPostTime;
  // Only a thread's own loop: one that a host thread borrows for an export is not its to return to.
  if (m_nThreadID == state.CallingThreadID()) {
    state.Posts.MessageTaken();
    state.TakeTime = m_nTimersReadAt;
    state.TakeTimeRead = m_bTimersRead;
  }
  return std::move(message);
}

// Out of line: most of the loop's readings find no timer due.
[[gnu::noinline]] void TTimerState::QueueDue(TMessageLoop& loop, std::int64_t now) {
  TMessageLoop::TTimerQueue& timers = loop.m_Timers;
  while (!timers.empty() && timers.begin()->first <= now) {
    TTimerState& timer = *timers.begin()->second;
    timer.Node = timers.extract(timers.begin());
    // Stopped: it stays out of the queue until it starts again.
    if (!timer.Armed) continue;
    if (timer.Due <= now) {
      const std::int64_t onSchedule = timer.Due + timer.Interval;
      timer.Due = onSchedule > now ? onSchedule : now + timer.Interval;
      loop.AppendSignal(TimerSignal, timer.shared_from_this());
    }
    timer.Node.key() = timer.Due;
    timer.Position = timers.insert(std::move(timer.Node));
  }
}

// Most readings find no timer due, and cost no more than the reading and one look at the first timer.
std::int64_t TMessageLoop::QueueDueTimers() {
  m_bTimersRead = !m_Timers.empty();
  if (m_Timers.empty()) return 0;
  const std::int64_t now = GetNanoTickCount();
  m_nTimersReadAt = now;
  if (m_Timers.begin()->first <= now) TTimerState::QueueDue(*this, now);
  return now;
}

// A loop with sockets to watch looks at them and at its wake descriptor, and sleeps on them if it waits.
void TMessageLoop::Poll(std::unique_lock<TBriefLock>& lock, bool wait, std::int64_t now) {
  // A loop watches a socket or two, mostly: their requests then stay on the stack. Each one used is filled in below.
  std::array<pollfd, 8> few;
  const std::size_t count = m_lstWatches.size() + 1;
  pollfd* room = few.data();
  if (count > few.size()) {
    thread_local std::vector<pollfd> many;
    many.resize(count);
    room = many.data();
  }
  const std::span<pollfd> requests(room, count);
  for (std::size_t i = 0; i + 1 < count; ++i) requests[i] = m_lstWatches[i]->Request();
  requests.back() = {.fd = m_nWakeDescriptor, .events = POLLIN, .revents = 0};

  timespec timeout = wait ? SleepTimeout(now) : timespec{};
  if (wait && std::exchange(m_bRejoinLiveSockets, false) && (timeout.tv_sec > 0 || timeout.tv_nsec > c_nRejoinWithin)) {
    timeout = {.tv_sec = 0, .tv_nsec = c_nRejoinWithin};
    m_nRejoins.fetch_add(1, std::memory_order_relaxed);
  }
  m_Sleep = wait ? TSleep::OnDescriptors : TSleep::Awake;
  lock.unlock();
  const bool lapsed = ppoll(requests.data(), requests.size(), &timeout, nullptr) == 0;
  if (wait && !lapsed) TellLiveSocketSleepers(requests.data(), requests.size() - 1);
  // A loop that watches sockets never spins, so how long it slept is not measured: it counts as not busy.
  if (wait) m_bBusy = false;
  if (eventfd_t wakeUps = 0; requests.back().revents != 0) eventfd_read(m_nWakeDescriptor, &wakeUps);
  lock.lock();
  m_Sleep = TSleep::Awake;
  if (wait) WokenAt(0, lapsed);

  for (std::size_t i = 0; i < std::min(m_lstWatches.size(), requests.size() - 1); ++i) {
    if (requests[i].revents == 0 || requests[i].fd != m_lstWatches[i]->Descriptor) continue;
    m_lstWatches[i]->SetReady(requests[i].revents);
    AppendSignal(PlainSignal, m_lstWatches[i]);
  }
  if (m_Timers.empty()) {
    m_bTimersRead = false;
  } else {
    QueueDueTimers();
  }
}

// Woken by a socket of live data, before the read: the loops that sleep on it too are told that what it brings comes.
// Nothing is looked up for a loop that has never received live data, as those of the routing and Info connections.
void TMessageLoop::TellLiveSocketSleepers(const pollfd* ready, std::size_t count) {
  if (m_nLastLiveReceipt == 0 || !LiveSockets().MaySleepOn(*this, true) || !LiveDataPace().InTime()) return;
  std::array<TMessageLoop*, 8> nexts{};
  const std::size_t found = LiveSockets().NextsOf(std::span(ready, count), nexts);
  if (found == 0) return;
  const std::int64_t until =
      SteadyNanos(std::chrono::steady_clock::now()) + std::chrono::nanoseconds(c_LiveDataPatience).count();
  // Outside the sockets' lock, which is taken after a loop's.
  for (TMessageLoop* next : std::span(nexts).first(found)) next->AwaitLiveDataFromSocket(until);
  LiveDataLoops().ForEach([&](TMessageLoop& loop) { loop.AwaitLiveDataFromSocket(until); });
}

// A loop without sockets sleeps on its word, until a wake-up changes it or its next timer falls due: a wake-up call
// then costs its caller less than a write to a descriptor would. How long it slept is measured only for a loop that
// spins when busy: no other looks at it.
void TMessageLoop::SleepOnWord(std::unique_lock<TBriefLock>& lock, std::int64_t now) {
  const timespec timeout = SleepTimeout(now);
  const std::uint32_t word = m_nWakeWord.load(std::memory_order_relaxed);
  // Read before the loop can be seen asleep: a message posted once it can came after this.
  const bool timed = m_bSpinWhenBusy;
  const std::int64_t asleep = timed ? GetNanoTickCount() : 0;
  m_Sleep = TSleep::OnWord;
  lock.unlock();
  const bool lapsed = syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&m_nWakeWord), FUTEX_WAIT_PRIVATE, word,
                              &timeout, nullptr, 0) == -1 &&
                      errno == ETIMEDOUT;
  lock.lock();
  m_Sleep = TSleep::Awake;
  const std::int64_t woken = QueueDueTimers();
  WokenAt(woken, lapsed);
  if (timed) Slept(asleep, woken);
}

// How long after the loop began to sleep the message that woke it came: by its post, not by the wake-up, whose wait
// for a processor says nothing of how close together messages come.
void TMessageLoop::Slept(std::int64_t asleep, std::int64_t woken) {
  const std::int64_t awake = woken != 0 ? woken : GetNanoTickCount();
  // What rode with the wake-up was not what woke the loop.
  const bool byPost = !m_qEntries.empty() && m_nRiders == 0;
  m_AfterMessage.Gap((byPost ? m_qEntries.front().Message.m_nPostTime : awake) - asleep);
  m_bBusy = m_AfterMessage.Allowed(awake) > 0;
}

timespec TMessageLoop::SleepTimeout(std::int64_t now) {
  m_nSleepUntil = m_Timers.empty() ? INT64_MAX : m_Timers.begin()->first;
  m_nAsleepSince = 0;
  bool bounded = false;
  if (m_nLastRider != 0) {
    if (now == 0) now = GetNanoTickCount();
    m_nAsleepSince = now;
    bounded = now - m_nLastRider < c_nRidersLately && m_ShortSleeps.Close();
    if (bounded) m_nSleepUntil = std::min(m_nSleepUntil, now + c_nRideWithin);
  }
  const timespec timeout = TimeoutUntil(m_nSleepUntil, now);
  // In real time too, so that what rode is not held by a clock that a test keeps still.
  constexpr timespec Ride{.tv_sec = c_nRideWithin / NanosPerSecond, .tv_nsec = c_nRideWithin % NanosPerSecond};
  const bool longer = timeout.tv_sec > Ride.tv_sec || (timeout.tv_sec == Ride.tv_sec && timeout.tv_nsec > Ride.tv_nsec);
  return bounded && longer ? Ride : timeout;
}

// Only a loop that posts have asked to ride with times its sleeps: for any other there is nothing to bound. A sleep
// that lasted its whole time and brought nothing counts as long, so that after a burst the loop sleeps unbounded again
// also on a clock that a test keeps still, which its bound in real time does not wait for.
void TMessageLoop::WokenAt(std::int64_t woken, bool lapsed) {
  m_nSleepUntil = INT64_MAX;
  if (m_nAsleepSince == 0) return;
  if (lapsed) m_nTimedSleepsThatLapsed.fetch_add(1, std::memory_order_relaxed);
  const std::int64_t slept = (woken != 0 ? woken : GetNanoTickCount()) - m_nAsleepSince;
  m_ShortSleeps.Gap(lapsed && m_qEntries.empty() ? std::max(slept, c_nRideWithin) : slept);
}

// While it has sockets of live data to sleep on (WatchLiveDataSocket), not since one woke it without bringing it what
// the data brought, and what the data bring comes in time. One that wakes it has it wait for that awake, as
// ExpectLiveData would.
bool TMessageLoop::SleepOnLiveSockets(std::unique_lock<TBriefLock>& lock, std::int64_t now) {
  const bool furtherOn = m_bAwakeForLiveData.load(std::memory_order_relaxed);
  if (!m_bLiveSocketsArmed || !LiveSockets().MaySleepOn(*this, furtherOn) || !LiveDataPace().InTime()) return false;
  thread_local std::vector<pollfd> requests;
  requests.clear();
  requests.push_back({.fd = m_nWakeDescriptor, .events = POLLIN, .revents = 0});
  LiveSockets().Requests(*this, furtherOn, requests);
  if (requests.size() == 1) return false;
  const timespec timeout = SleepTimeout(now);
  m_Sleep = TSleep::OnLiveSockets;
  lock.unlock();
  const bool timed = m_bSpinWhenBusy;
  const std::int64_t asleep = timed ? GetNanoTickCount() : 0;
  const bool lapsed = ppoll(requests.data(), requests.size(), &timeout, nullptr) == 0;
  if (eventfd_t wakeUps = 0; requests.front().revents != 0) eventfd_read(m_nWakeDescriptor, &wakeUps);
  const bool live =
      std::any_of(requests.begin() + 1, requests.end(), [](const pollfd& request) { return request.revents != 0; });
  lock.lock();
  m_Sleep = TSleep::Awake;
  const std::int64_t woken = QueueDueTimers();
  WokenAt(woken, lapsed);
  if (live) {
    m_nWokenBySocket.fetch_add(1, std::memory_order_relaxed);
    m_bLiveSocketsArmed = false;
    m_nLiveDataUntil.store(
        SteadyNanos(std::chrono::steady_clock::now()) + std::chrono::nanoseconds(c_LiveDataPatience).count(),
        std::memory_order_relaxed);
  }
  if (timed) Slept(asleep, woken);
  return true;
}

// Returns whether it spun. The lock was let go meanwhile, so the caller looks at its timers and its queue afresh: a
// message that came during the spin may have come after a timer fell due, and must not be handed out before that
// timer is queued. A loop with sockets to watch does not spin: it would see their data late. Nor does one spin past
// its next timer.
bool TMessageLoop::SpinForEntries(std::unique_lock<TBriefLock>& lock, std::int64_t now) {
  using std::chrono::steady_clock;
  const bool busy = m_bBusy && m_bSpinWhenBusy;
  const bool awaits = m_bAwakeForAnswers.load(std::memory_order_relaxed);
  std::int64_t live = m_nLiveDataUntil.load(std::memory_order_relaxed);
  if ((!busy && !awaits && live == 0 && m_nAfterLiveDataUntil == 0) || !m_lstWatches.empty()) return false;
  // No answer is awaited, nor a moment after one, as while answers come late: nothing to read the clock for.
  if (!busy && live == 0 && m_nAfterLiveDataUntil == 0 && AwakeForAnswersUntil() == steady_clock::time_point{}) {
    return false;
  }
  const auto start = steady_clock::now();
  // The wait of a busy loop, only as its rule allows.
  const std::int64_t busySince = busy ? GetNanoTickCount() : 0;
  const auto busyFor = busy ? std::chrono::nanoseconds(m_AfterMessage.Allowed(busySince)) : std::chrono::nanoseconds{};
  const auto liveUntil = [&] {
    return steady_clock::time_point(
        std::chrono::nanoseconds(std::max(m_nLiveDataUntil.load(std::memory_order_relaxed), m_nAfterLiveDataUntil)));
  };
  const auto sleeps = [&] {
    // What the live data brought has been and gone, or never came: the loop sleeps as before.
    if (live != 0 && live <= SteadyNanos(start)) {
      m_nLiveDataUntil.compare_exchange_strong(live, 0, std::memory_order_relaxed);
    }
    if (m_nAfterLiveDataUntil != 0 && m_nAfterLiveDataUntil <= SteadyNanos(start)) AfterLiveDataLapsed();
    return false;
  };
  // Nothing is waited for awake beyond this moment: the loop sleeps without working out when its next timer falls due.
  if (!busy && (!awaits || AwakeForAnswersUntil() <= start) && liveUntil() <= start) return sleeps();
  const auto timer =
      m_Timers.empty() ? steady_clock::time_point::max() : start + RealTimeUntil(m_Timers.begin()->first, now);
  // Read again as it spins: an answer's arrival ends the wait for it, and live data received meanwhile prolong it.
  const auto end = [&] {
    return std::min(std::max({start + busyFor, awaits ? AwakeForAnswersUntil() : start, liveUntil()}), timer);
  };
  if (end() <= start) return sleeps();
  if (busyFor.count() > 0) m_nWaitsWhenBusy.fetch_add(1, std::memory_order_relaxed);
  m_bBusy = false;
  lock.unlock();
  TMessageEndPosts& posts = t_Loops.Posts;
  bool queued = false;
  for (unsigned round = 1; !(queued = m_bHasEntries.load(std::memory_order_acquire)); ++round) {
#if defined(__x86_64__)
    __builtin_ia32_pause();
#endif
    if (round % 64 != 0) continue;
    const auto now = steady_clock::now();
    if (posts.HasHeld() && !HoldsUnhurried(posts, awaits, now)) posts.PostHeld();
    if (awaits && HandedWakeUps().Any() && !HoldsHanded(now)) HandedWakeUps().PostAll();
    // The loop that only carries the answer back has nothing else to do until it comes: it reads the machine for the
    // next export that expects one.
    if (awaits && m_AnswerWay.load(std::memory_order_relaxed) == TAnswerWay::Back &&
        g_bSpareProcessorsToRead.exchange(false, std::memory_order_relaxed)) {
      ReadSpareProcessors();
    }
    if (now >= end()) break;
    // A thread that this one has just woken is often given this processor, and would wait for the end of the spin:
    // every few microseconds the spin lets any thread that waits for the processor have it.
    std::this_thread::yield();
    if (m_nAfterLiveDataUntil != 0 && YieldFoundMachineBusy(steady_clock::now() - now)) NoWaitAfterLiveData(now);
  }
  lock.lock();
  // Spun until something came: still busy. Otherwise the waits that nothing ended took their processor for nothing.
  m_bBusy = queued;
  if (queued) {
    if (busy) m_AfterMessage.Gap(0);
    return true;
  }
  if (busy && busyFor.count() > 0) {
    m_AfterMessage.Lapsed(busySince);
    m_AfterMessage.Gap(busyFor.count());
  }
  if (m_nAfterLiveDataUntil != 0 && m_nAfterLiveDataUntil <= SteadyNanos(steady_clock::now())) AfterLiveDataLapsed();
  return true;
}

// Something came while the loop waited for what live data brought: most often that, unless more were received
// meanwhile. It waits on awake for the next, which covers those too.
void TMessageLoop::LiveDataCame(std::int64_t live, std::int64_t posted) {
  m_bLiveSocketsArmed = true;
  m_AfterLiveData.Came(posted);
  m_nLiveDataTaken.fetch_add(1, std::memory_order_relaxed);
  WaitAfterLiveData(SteadyNanos(std::chrono::steady_clock::now()), GetNanoTickCount());
  m_nLiveDataUntil.compare_exchange_strong(live, 0, std::memory_order_relaxed);
}

// Only while the machine is not busy, what they bring comes in time, and the loop's own rule finds that they have come
// closer together than the wait lasts, with budget left.
void TMessageLoop::WaitAfterLiveData(std::int64_t now, std::int64_t tick) {
  const std::int64_t length = WaitsAfterLiveData(now) ? m_AfterLiveData.Allowed(tick) : 0;
  m_nAfterLiveDataUntil = length != 0 ? now + length : 0;
  m_nAfterLiveDataSince = length != 0 ? tick : 0;
  if (length != 0) m_nWaitsAfterLiveData.fetch_add(1, std::memory_order_relaxed);
}

void TMessageLoop::AfterLiveDataLapsed() {
  if (const std::int64_t since = std::exchange(m_nAfterLiveDataSince, 0); since != 0) m_AfterLiveData.Lapsed(since);
  m_nAfterLiveDataUntil = 0;
}

namespace {

// Ends the wait for an answer under way, and the moment after the last, without an arrival, and has the next awaited
// for `patience`, with no answer so far counted as late. Only a test's thread, while no other expects an answer or
// sees one arrive: the pace is made anew in place.
void AwaitAnswersFor(std::chrono::nanoseconds patience) {
  g_nAnswerAwaitedUntil.store(0);
  g_nAwakeAfterAnswerUntil.store(0);
  g_nAnswerPatience.store(patience.count(), std::memory_order_relaxed);
  std::destroy_at(&g_AnswerPace);
  std::construct_at(&g_AnswerPace, patience.count());
  AfterAnswer().Reset();
  ReleaseQueueTakerWakeUps();
}

}  // namespace

std::uint64_t WaitsAfterAnswersBegun() { return AfterAnswer().Begun(); }

std::int64_t MachineReadForAnswersAt() { return g_nSpareProcessorsReadAt.load(std::memory_order_acquire); }

TAnswersAwaitedUntilTheyArrive::TAnswersAwaitedUntilTheyArrive() { AwaitAnswersFor(c_AwaitedUntilArrival); }

TAnswersAwaitedUntilTheyArrive::~TAnswersAwaitedUntilTheyArrive() { AwaitAnswersFor(c_AnswerPatience); }

std::optional<unsigned> ReadyThreadsIn(std::string_view loadavg) {
  std::size_t field = 0;
  for (int i = 0; i < 3 && field != std::string_view::npos; ++i) {
    field = loadavg.find(' ', field);
    if (field != std::string_view::npos) ++field;
  }
  unsigned ready = 0;
  if (field == std::string_view::npos ||
      std::from_chars(loadavg.data() + field, loadavg.data() + loadavg.size(), ready).ec != std::errc{}) {
    return std::nullopt;
  }
  return ready;
}

std::optional<double> MinuteLoadIn(std::string_view loadavg) {
  const std::string_view field = loadavg.substr(0, loadavg.find(' '));
  double load = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), load);
  if (field.empty() || error != std::errc{} || end != field.data() + field.size() || !(load >= 0)) return std::nullopt;
  return load;
}

TMachineSaidToBe::TMachineSaidToBe(const TMachineReadings& readings) {
  g_nSaidReadyThreads.store(readings.nReadyThreads, std::memory_order_relaxed);
  g_nSaidProcessors.store(readings.nProcessors, std::memory_order_relaxed);
  g_dSaidMinuteLoad.store(readings.dMinuteLoad, std::memory_order_relaxed);
  g_bSpareProcessorsToRead.store(false, std::memory_order_relaxed);
  g_nSpareProcessorsReadAt.store(0, std::memory_order_relaxed);
  g_nSaidYield.store(std::max<std::int64_t>(readings.Yield.count(), 0), std::memory_order_release);
  g_nNoWaitAfterLiveDataUntil.store(0, std::memory_order_relaxed);
}

TMachineSaidToBe::~TMachineSaidToBe() {
  g_nSaidYield.store(-1, std::memory_order_release);
  g_nSpareProcessorsReadAt.store(0, std::memory_order_relaxed);
  g_nNoWaitAfterLiveDataUntil.store(0, std::memory_order_relaxed);
}

// A yield that gave the processor away for long: the loops sleep after live data for a while, and this one now.
void TMessageLoop::NoWaitAfterLiveData(std::chrono::steady_clock::time_point now) {
  g_nNoWaitAfterLiveDataUntil.store(SteadyNanos(now) + std::chrono::nanoseconds(c_BusyMachineRest).count(),
                                    std::memory_order_relaxed);
  m_nAfterLiveDataUntil = 0;
}

// Whether a loop with sockets looks at them without blocking, rather than sleeping on them: while it awaits an answer,
// and for a moment after live data were received on them (ExpectLiveData). With no answer awaited, no moment after
// one and none after live data, the clock is not read.
bool TMessageLoop::PollsAwake() {
  if (m_lstWatches.empty()) return false;
  if (m_nAfterLiveDataUntil != 0) {
    if (SteadyNanos(std::chrono::steady_clock::now()) < m_nAfterLiveDataUntil) return true;
    AfterLiveDataLapsed();
  }
  if (!m_bAwakeForAnswers.load(std::memory_order_relaxed)) return false;
  const auto until = AwakeForAnswersUntil();
  return until != std::chrono::steady_clock::time_point{} && until > std::chrono::steady_clock::now();
}

void TMessageLoop::Dispatch(TMessage& message) {
  // Taken out first: the handler may destroy its own window or timer, or pass the message on.
  const auto callback = std::move(message.m_Callback);
  if (!callback) return;
  struct TRunningCall {
    explicit TRunningCall(std::atomic<int>& count) : Count(count) { ++Count; }
    ~TRunningCall() { --Count; }
    std::atomic<int>& Count;
  } running(callback->RunningCalls);
  if (callback->Generation == message.m_nGeneration) callback->Handler(message);
}

void TMessageLoop::Run(const TMessageHandler& onThreadMessage) {
  while (auto message = Get()) Deliver(*message, onThreadMessage);
}

std::size_t TMessageLoop::RunPending(const TMessageHandler& onThreadMessage) {
  std::size_t count = 0;
  for (; auto message = TryGet(); ++count) Deliver(*message, onThreadMessage);
  return count;
}

void TMessageLoop::Schedule(TTimerState& timer, std::int64_t interval) {
  std::unique_lock lock(m_Lock);
  timer.CancelQueued();
  timer.Interval = interval;
  timer.Due = GetNanoTickCount() + interval;
  timer.Armed = true;
  // Its place in the queue, if no later, serves: the loop wakes there and moves it on.
  if (timer.Node.empty() && timer.Position->first <= timer.Due) return;
  if (timer.Node.empty()) timer.Node = m_Timers.extract(timer.Position);
  timer.Node.key() = timer.Due;
  timer.Position = m_Timers.insert(std::move(timer.Node));
  if (timer.Position == m_Timers.begin()) Wake(lock);
}

void TMessageLoop::Unschedule(TTimerState& timer) {
  const std::lock_guard lock(m_Lock);
  if (timer.Node.empty()) timer.Node = m_Timers.extract(timer.Position);
  timer.Armed = false;
  timer.CancelQueued();
}

TBorrowedLoop::TBorrowedLoop(TThreadID thread) : m_Previous(t_Loops.CurrentLoop) {
  TRecentAddresses* recent = TRecentAddresses::OfThread();
  m_Loop = recent ? recent->FindLoop(thread) : TMessageLoop::Find(thread);
  if (m_Loop) t_Loops.CurrentLoop = m_Loop.get();
}

TBorrowedLoop::~TBorrowedLoop() {
  if (m_Loop) t_Loops.CurrentLoop = m_Previous;
}

TMessageWindow::TMessageWindow(TMessageHandler handler, TPostObserver onPost)
    : m_Callback(std::make_shared<TLoopCallback>(std::move(handler), std::move(onPost))), m_Handle(NextWindowHandle()) {
  Addresses().Add(m_Handle, {.Loop = TMessageLoop::Current().shared_from_this(), .Window = m_Callback});
}

TMessageWindow::~TMessageWindow() {
  Addresses().Remove(m_Handle);
  m_Callback->CancelQueued();
}

TLoopTimer::TLoopTimer(std::function<void()> onTick) : m_State(std::make_shared<TTimerState>(std::move(onTick))) {}

// Its place in the queue goes with it: the loop must not reach a timer that is gone.
TLoopTimer::~TLoopTimer() {
  const std::lock_guard lock(m_State->Lock);
  if (m_State->Loop) {
    m_State->Loop->Unschedule(*m_State);
    m_State->Loop.reset();
  } else {
    m_State->LeaveStoppedPlace(nullptr);
  }
  m_State->ThreadID = 0;
}

void TLoopTimer::Start(std::int64_t milliseconds) {
  TMessageLoop& loop = TMessageLoop::Current();
  const std::lock_guard lock(m_State->Lock);
  if (m_State->Loop.get() != &loop) {
    if (m_State->Loop) m_State->Loop->Unschedule(*m_State);
    if (auto same = m_State->Loop ? nullptr : m_State->LeaveStoppedPlace(&loop)) {
      m_State->Loop = std::move(same);
    } else {
      m_State->Loop = loop.shared_from_this();
      m_State->QueuedIn = m_State->Loop;
    }
    m_State->ThreadID = loop.ThreadID();
  }
  loop.Schedule(*m_State, std::max<std::int64_t>(milliseconds, 1) * NanosPerMilli);
}

void TLoopTimer::Stop() {
  const std::lock_guard lock(m_State->Lock);
  if (!m_State->Loop) return;
  m_State->Disarm();
  m_State->Loop.reset();
  m_State->ThreadID = 0;
}

void TLoopTimer::StopAndWait() {
  Stop();
  while (m_State->RunningCalls != 0) std::this_thread::yield();
}

TThreadID TLoopTimer::ThreadID() const { return m_State->ThreadID; }

TSocketWatch::TSocketWatch(int descriptor, TSocketReadiness wanted, std::function<void(TSocketReadiness)> onReady)
    : m_Loop(TMessageLoop::Current().shared_from_this()),
      m_State(std::make_shared<TSocketWatchState>(descriptor, wanted, std::move(onReady))) {
  std::unique_lock lock(m_Loop->m_Lock);
  m_Loop->m_lstWatches.push_back(m_State);
  m_Loop->Wake(lock);
}

TSocketWatch::~TSocketWatch() {
  const std::lock_guard lock(m_Loop->m_Lock);
  std::erase(m_Loop->m_lstWatches, m_State);
  m_State->CancelQueued();
}

void TSocketWatch::Want(TSocketReadiness wanted) {
  std::unique_lock lock(m_Loop->m_Lock);
  m_State->Wanted = wanted;
  m_Loop->Wake(lock);
}

}  // namespace velmar
