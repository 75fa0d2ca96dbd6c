// One first-in-first-out queue per thread, and what it delivers: thread messages, window messages, timer ticks, socket
// events and tasks. A loop belongs to its thread and closes when that ends; any thread may post to it, and only the
// thread that runs it takes from it. Above this layer, post with core/safe_post.h and use the timers of core/timer.h.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/awake_wait.h"
#include "platform/clock.h"
#include "platform/locks.h"
#include "platform/message.h"
#include "platform/ring_queue.h"

struct pollfd;

namespace velmar {

using TMessageHandler = std::function<void(TMessage&)>;
// Told on the posting thread of each message that a window accepts, just before the message joins the queue and under
// the queue's lock: it must be brief, and must neither post nor throw.
using TPostObserver = std::function<void(TMessageID)>;

// The numbers are those that failure logs and error reports show.
enum class TPostResult : std::int32_t { Posted = 0, NoSuchWindow = 1400, NoSuchThread = 1444, QueueFull = 1816 };

// Never blocks. The message is moved from only when it was posted.
[[nodiscard]] TPostResult TryPost(TReceiver receiver, TMessage& message);

// False, and the payload is destroyed, when the receiver is gone or its queue is full.
template <class... Values>
bool Post(TReceiver receiver, TMessageID id, Values&&... payload) {
  TMessage message(id, std::forward<Values>(payload)...);
  return TryPost(receiver, message) == TPostResult::Posted;
}

struct TLoopCallback;
class TMessageLoop;

// Where a receiver is, looked up once, for a sender that posts to it often: its posts then look nothing up. Copies
// share what was found. Any thread may post through it.
class TReceiverAddress {
 public:
  // Looks the receiver up now. One that does not exist (yet, or any more) is not found, and nothing is posted to it.
  explicit TReceiverAddress(TReceiver receiver);

  TReceiver Receiver() const { return m_Receiver; }
  bool Found() const { return m_Loop != nullptr; }

 private:
  friend TPostResult TryPost(const TReceiverAddress& address, TMessage& message);
  friend void ExpectLiveData(const TReceiverAddress& next);
  friend void WatchLiveDataSocket(const TReceiverAddress& next, int descriptor, bool watch);

  TReceiver m_Receiver;
  std::shared_ptr<TMessageLoop> m_Loop;
  std::shared_ptr<TLoopCallback> m_Window;
};

// As TryPost above, to the receiver that was found: NoSuchWindow or NoSuchThread when it was not, or is gone since.
[[nodiscard]] TPostResult TryPost(const TReceiverAddress& address, TMessage& message);

// Runs `task` on that thread's loop, in order with its messages. False when the thread is gone or its queue is full.
bool PostTask(TThreadID thread, std::function<void()> task);

// The thread that a window belongs to; 0 when the window is gone.
TThreadID GetWindowThreadID(TWindowHandle window);

// How a wake-up that waited for the end of a message is posted. It must not throw.
using TWakeUpPost = void (*)(TReceiver receiver, TMessageID id);

// For a wake-up that may wait until the calling thread has handled the message of its own loop that it is handling:
// all those that it asks for meanwhile are then posted together, once each receiver and number, in the order of their
// first request, as soon as the thread comes back to its loop. A thread that handles no message of its own loop, such
// as a host's, posts at once. Payloads cannot wait: this is for the messages that tell a receiver to look at a queue.
void PostAtMessageEnd(TReceiver receiver, TMessageID id, TWakeUpPost post);
// Whether PostAtMessageEnd would wait on the calling thread.
bool IsHandlingOwnMessage();

// For a thread that is not handling a message of its own loop, such as a host's inside an export: while the outermost
// of these lives, PostAtMessageEnd waits as it would within a message, and what it asked for is posted when that one
// ends. Within a message of the thread's own loop it changes nothing: the message's end posts them.
class TMessageEndScope {
 public:
  TMessageEndScope();
  ~TMessageEndScope();
  TMessageEndScope(const TMessageEndScope&) = delete;
  TMessageEndScope& operator=(const TMessageEndScope&) = delete;

 private:
  bool m_bOutermost;
};

// How a thread's posts go while a scope of this kind lives on it: the scope raises the thread's own flag for that way
// of posting, and the outermost of nested ones lowers it as it ends. The thread's own, on its stack.
class TThreadPostScope {
 public:
  TThreadPostScope(const TThreadPostScope&) = delete;
  TThreadPostScope& operator=(const TThreadPostScope&) = delete;

 protected:
  explicit TThreadPostScope(bool& flag) : m_rFlag(flag), m_bOuter(!std::exchange(flag, true)) {}
  ~TThreadPostScope() {
    if (m_bOuter) m_rFlag = false;
  }

 private:
  bool& m_rFlag;
  bool m_bOuter;
};

// For a host's thread inside an export (TMessageEndScope), as it hands a request to the thread that carries it out:
// while it lives, what the thread posts joins its receiver's queue at once, and the receiver is woken only as the
// export ends, after the export has let go of what it holds. Woken at once, the receiver is often given the processor
// of the host's thread, which then waits for it, still holding those locks, while the receiver's own work leads other
// threads to wait for them in turn. Elsewhere, and on a thread within a message of its own loop, it changes nothing.
class TPostsWakeAtExportEnd : TThreadPostScope {
 public:
  TPostsWakeAtExportEnd();
};

// For a thread that hands a receiver what need not wake it, as the calculation thread hands the connector the day's
// quote that follows each trade: while it lives, what the thread posts joins its receiver's queue at once, and a
// receiver that sleeps and is due to wake within kWithin of the post anyway is left to take it then, with what woke
// it. Due so is a receiver whose next timer falls within that time, or one that has lately been woken closer together
// than that while such posts came to it: it then sleeps for that long at most, so that what rode with its next
// wake-up reaches it by then if nothing else comes first. Any other receiver, an awake one too, is posted to as
// elsewhere. Times in the library's clock, which tests drive.
class TPostsRideWithNextWakeUp : TThreadPostScope {
 public:
  static constexpr std::chrono::milliseconds kWithin{2};

  TPostsRideWithNextWakeUp();
};

// While an answer that a host waits for is on its way, such as an order's acceptance, the loops that it will pass
// wait for it awake rather than asleep (TMessageLoop::SetAwakeForAnswers): each hand-over then finds its receiver
// running, and costs neither a wake-up call nor the woken thread's wait for a processor. ExpectAnswer opens that
// wait, from any thread, and wakes those loops, first those that have posts waiting (the request, when its wake-up
// waited for the export's end: TPostsWakeAtExportEnd), then those that watch sockets: within a message or an export
// (TMessageEndScope) at its end, once the request is on its way, for a wake-up call takes its caller several
// microseconds; elsewhere at once. While an answer is awaited already they are awake, and are not woken again.
// Inside an export, on a machine with a processor to spare for each of them, the loops that carry the request out
// (TAnswerWay::OutAndBack) and sleep are woken at once instead, the one that takes the request first first: a sleeping
// processor takes longer to wake than the export takes to build the request, which then finds them running; a loop
// woken at once on a machine without one only queues behind the host's thread. The others are woken at the end.
// AnswerArrived ends the wait, as does the lapse of half a millisecond. Once an awaited answer has arrived, they wait
// awake a moment more, for the request that often follows it (a cancel, the next order), and then sleep as before.
// Once a few answers in a row have come after that lapse, the loops sleep while the next ones are awaited, and do not
// wait on after one, until one comes in time again (TAnswerPace). Real time, which tests do not drive: this trades
// processor time for latency, and changes nothing that a thread does.
void ExpectAnswer();
void AnswerArrived();

// Live data, such as a trade, come unasked, and pass several threads on their way to the host: the socket thread that
// receives them hands them to its client's, `next`, which hands what the host is to see to a loop further on
// (TMessageLoop::SetAwakeForLiveData). As soon as its socket is found readable, before it reads and decrypts what
// came, the socket thread calls ExpectLiveData: it wakes `next` first and then the loops further on, which wait for
// what the data bring awake, for a tenth of a millisecond at most or until something comes. Each woken thread waits
// for a processor much longer than the read takes, and the second wake-up call is made while the first waits: each
// hand-over then finds its receiver running, where each began its wait only when it was handed the data. It is done at
// once, within a message too. Once something has come, they wait on awake a quarter of a millisecond for the next live
// data, whose wake-up then costs no call and finds them running. Not while what they bring comes late, four times in a
// row after a tenth of a millisecond, timed by the post that hands it to a loop further on (as TAnswerPace does for
// answers): the threads in between wait longer for a processor then, and the waits would only take processors; the
// first in time has them woken again. Nor do they wait on for a twentieth of a second after a loop's yield, as it
// waits on, has given its processor to another thread for longer than it takes on an idle machine. The waits are in
// real time, which tests do not drive, and the pace in the library's clock: this trades processor time for latency,
// and changes nothing that a thread does.
void ExpectLiveData(const TReceiverAddress& next);

// The socket that live data are received on, from the thread that reads it, as the session opens (`watch`) and before
// the socket is closed: while it is watched, `next` and the loops further on (TMessageLoop::SetAwakeForLiveData) sleep
// on it as well as on their wake-ups, so that the system wakes them as it wakes the socket's own thread, side by side,
// and they wait awake for what the data bring as after ExpectLiveData, which then makes no wake-up call for them. A
// loop so woken sleeps on its wake-ups alone again until what the data bring has reached it: the socket stays
// readable until its thread has read it, and the data may bring the loop nothing, as a heartbeat does.
void WatchLiveDataSocket(const TReceiverAddress& next, int descriptor, bool watch);

// Whether the loops that await answers are worth waking for the next: not once kLateInARow answers in a row have come
// later than they wait awake, for then the wait only took their processors for its whole length and the answer still
// found them asleep, as it does when the line or the peer is slow (a distant server, or a busy one). Each answer is
// still timed against the patience, and the first that comes in time has the loops wait awake for the next. Times in
// nanoseconds of one clock; from any thread.
class TAnswerPace {
 public:
  static constexpr int kLateInARow = 4;

  explicit constexpr TAnswerPace(std::int64_t patience) noexcept : m_nPatience(patience) {}

  // An answer is expected from `now`: returns until when the loops wait awake for it, or 0 if they sleep.
  std::int64_t Expected(std::int64_t now);
  // An answer arrived at `now`. One arrived with nothing awaited, or after another that was awaited, is not timed.
  void Arrived(std::int64_t now);
  // Whether the loops wait awake for the next answer: not while answers come late.
  bool InTime() const { return m_nLate.load(std::memory_order_relaxed) < kLateInARow; }

 private:
  const std::int64_t m_nPatience;
  std::atomic<std::int64_t> m_nDue = 0;  // by when the awaited answer is in time; 0 while none is awaited
  std::atomic<int> m_nLate = 0;          // answers in a row that came after their time, up to kLateInARow
};

// Where a loop that awaits answers stands on their way: on the way back alone, as the thread that hands an answer to
// the host, or on the request's way out as well, as the threads that encode a request and write it to the wire.
enum class TAnswerWay : std::uint8_t { Back, OutAndBack };

struct TTimerState;
struct TSocketWatchState;

// A TThread has its loop from its construction; any other thread gets one when it first asks. The usual body is
// `loop.Run(handler)`, which is short for:
//
//   while (auto message = loop.Get()) message->IsThreadMessage() ? handler(*message) : loop.Dispatch(*message);
class TMessageLoop : public std::enable_shared_from_this<TMessageLoop> {
 public:
  // The calling thread's loop, or the one that a TBorrowedLoop has put in its place.
  static TMessageLoop& Current();
  // Whether the calling thread has a loop of its own already, and is not borrowing another.
  static bool IsOwnLoopCurrent();
  // Null when the thread has ended or has no loop.
  static std::shared_ptr<TMessageLoop> Find(TThreadID thread);
  // When the message that the calling thread took last was posted (GetNanoTickCount); now, if it never took one.
  static std::int64_t CurrentMessageTime();
  // While the calling thread handles a message of its own loop: when the loop took it (GetNanoTickCount), as the loop
  // read the clock for its timers then. Now, if it read none or the thread handles no such message.
  static std::int64_t CurrentTakeTime();
  // Right after the calling thread's TryGet found its own loop's queue empty: when the loop looked (GetNanoTickCount),
  // as it read the clock for its timers then. Now, if it read none, or until the thread next looks.
  static std::int64_t CurrentEmptyTime();

  explicit TMessageLoop(TThreadID thread);
  ~TMessageLoop();

  // From any thread.
  TThreadID ThreadID() const { return m_nThreadID; }
  // Get gives out what was posted before this call, and from then on nothing.
  void Quit();
  // Posts are refused while this many wait. There is no limit unless one is set.
  void SetCapacity(std::size_t capacity);
  std::size_t PendingCount() const;
  // Whether its thread sleeps until a post or a timer wakes it, rather than spinning or handling a message.
  bool IsSleeping() const;
  // On the loop's own thread. A busy loop waits awake for a moment before it sleeps, unless this turns that off: for
  // a thread that nobody waits for, such as a log writer, the wait only takes a processor from those that others do.
  void SetSpinWhenBusy(bool spin) { m_bSpinWhenBusy = spin; }
  // From any thread. Whether the loop waits awake while an answer is expected (ExpectAnswer): its thread spins, and
  // one with sockets to watch looks at them without blocking, until something comes or the wait ends. `way` tells
  // whether it carries the request out too.
  void SetAwakeForAnswers(bool awake, TAnswerWay way = TAnswerWay::Back);
  // From any thread. Whether the loop is woken as live data are received (ExpectLiveData) and waits awake for them.
  void SetAwakeForLiveData(bool awake);
  // From any thread, for tests: how often the loop has taken what live data brought while it waited for them, how
  // often it has then begun to wait on awake after them, as its rule let it, and how often a socket of live data woke
  // it (WatchLiveDataSocket); how often the socket's own thread, woken by it too, told it that what the data bring
  // comes; and, of a loop with sockets, how often it slept briefly to join its socket's sleepers again.
  struct TLiveDataWaits {
    std::uint64_t nTaken = 0;
    std::uint64_t nBegun = 0;
    std::uint64_t nWokenBySocket = 0;
    std::uint64_t nToldBySocket = 0;
    std::uint64_t nRejoins = 0;
  };
  TLiveDataWaits LiveDataWaits() const {
    return {m_nLiveDataTaken.load(std::memory_order_relaxed), m_nWaitsAfterLiveData.load(std::memory_order_relaxed),
            m_nWokenBySocket.load(std::memory_order_relaxed), m_nToldBySocket.load(std::memory_order_relaxed),
            m_nRejoins.load(std::memory_order_relaxed)};
  }
  // From any thread, for tests: how often the loop, busy, has begun to wait awake for its next message before it
  // sleeps, as its rule let it (SetSpinWhenBusy).
  std::uint64_t WaitsWhenBusy() const { return m_nWaitsWhenBusy.load(std::memory_order_relaxed); }

  // From any thread, for tests: how many posts have been left to ride with its next wake-up (TPostsRideWithNextWakeUp).
  std::uint64_t PostsThatRode() const { return m_nPostsThatRode.load(std::memory_order_relaxed); }
  // From any thread, for tests: how many of the sleeps that it timed for such posts ran their whole time without a
  // wake-up, as its bound in real time does on a clock that a test keeps still.
  std::uint64_t TimedSleepsThatLapsed() const { return m_nTimedSleepsThatLapsed.load(std::memory_order_relaxed); }

  // On the loop's own thread. Get blocks until there is a message and is empty after Quit; TryGet never blocks.
  std::optional<TMessage> Get();
  std::optional<TMessage> TryGet();
  // As TryGet and, when that finds nothing, `onIdle` and then Get, in one look: for a thread that does work of its own
  // each time its queue runs dry. `onIdle` is given when the loop found the queue empty (CurrentEmptyTime), and is
  // called with the queue open to posts; the loop then reads its timers again, so that one due meanwhile keeps its
  // place ahead of later posts.
  std::optional<TMessage> GetAfterIdle(const std::function<void(std::int64_t)>& onIdle);
  // Calls the window, timer, socket watch or task that the message is for, unless that was stopped or destroyed in
  // the meantime. Exceptions reach the caller. Does nothing with a thread message.
  static void Dispatch(TMessage& message);
  // Until Quit.
  void Run(const TMessageHandler& onThreadMessage = {});
  // Until nothing is waiting or due; returns how many messages that was.
  std::size_t RunPending(const TMessageHandler& onThreadMessage = {});

 private:
  friend class TThread;
  friend class TLoopTimer;
  friend class TSocketWatch;
  friend struct TThreadLoopSlot;
  friend struct TTimerState;
  friend TPostResult TryPost(TReceiver, TMessage&);
  friend TPostResult TryPost(const TReceiverAddress&, TMessage&);
  friend bool PostTask(TThreadID, std::function<void()>);
  friend void ExpectAnswer();
  friend void ExpectLiveData(const TReceiverAddress&);
  friend void WatchLiveDataSocket(const TReceiverAddress&, int, bool);

  using TTimerQueue = std::multimap<std::int64_t, TTimerState*>;
  enum class TEntryKind : std::uint8_t { Posted, Signal, Quit };
  struct TEntry {
    // Made in its slot, from a message that it moves from.
    TEntry(TMessage& message, TEntryKind kind) : Message(std::move(message)), Kind(kind) {}
    TMessage Message;
    TEntryKind Kind;
  };

  static std::shared_ptr<TMessageLoop> Open(TThreadID thread);
  void BindToCallingThread();
  void Close();

  TPostResult Accept(TMessage& message, std::shared_ptr<TLoopCallback>&& callback);
  // Moves from the message.
  void Append(TMessage& message, TEntryKind kind);
  void AppendSignal(TMessageID id, std::shared_ptr<TLoopCallback> callback);
  void Wake(std::unique_lock<TBriefLock>& lock);

  std::optional<TMessage> Next(bool wait, const std::function<void(std::int64_t)>* onIdle = nullptr);
  std::optional<TMessage> PopFront();
  // Returns its reading of GetNanoTickCount, taken only while the loop has timers; the lock held since, the calls
  // below reach the timers' times from it.
  std::int64_t QueueDueTimers();
  void Poll(std::unique_lock<TBriefLock>& lock, bool wait, std::int64_t now);
  void SleepOnWord(std::unique_lock<TBriefLock>& lock, std::int64_t now);
  // As SleepOnWord, on the sockets of live data too (WatchLiveDataSocket), when it has any to sleep on; returns whether
  // it slept.
  bool SleepOnLiveSockets(std::unique_lock<TBriefLock>& lock, std::int64_t now);
  // On its own thread, woken from its sleep by `ready`, the requests of its sockets.
  void TellLiveSocketSleepers(const ::pollfd* ready, std::size_t count);
  // After a sleep that began at `asleep`, woken at `woken` if the timers were read then (GetNanoTickCount).
  void Slept(std::int64_t asleep, std::int64_t woken);
  // Under the lock, as the loop goes to sleep at `now` (its reading for the timers; read here if it took none and
  // needs one): how long it sleeps at most; until when is kept for the posts that may ride with its next wake-up.
  timespec SleepTimeout(std::int64_t now);
  // Under the lock, as it wakes from a sleep, at `woken` if it read the clock for its timers then (GetNanoTickCount);
  // `lapsed` when the sleep lasted its whole time.
  void WokenAt(std::int64_t woken, bool lapsed);

  bool SpinForEntries(std::unique_lock<TBriefLock>& lock, std::int64_t now);
  bool PollsAwake();
  // Under the lock. The count of the loops that await answers and are awake (a loop that does not await is never in
  // it); leaving returns whether it was the last.
  void CountAwake();
  bool LeaveAwakeCount();
  void Prod();
  // The wake-up of a post that waited for the export's end (TPostsWakeAtExportEnd), as a TWakeUpPost.
  static void ProdPosted(TReceiver receiver, TMessageID id);
  // Until `until`, in nanoseconds of the steady clock, unless something comes first.
  void AwaitLiveData(std::int64_t until);
  // As AwaitLiveData, for a loop asleep on the sockets of live data alone, which the socket's own thread, woken by the
  // same data, tells so before it reads them (TMessageLoop::Poll).
  void AwaitLiveDataFromSocket(std::int64_t until);
  // On its own thread, as it takes a message while it waits for live data (`live`, m_nLiveDataUntil then), posted at
  // `posted` (GetNanoTickCount).
  void LiveDataCame(std::int64_t live, std::int64_t posted);
  // On its own thread: waits on awake after live data from `now`, in nanoseconds of the steady clock, as long as its
  // rule allows from `tick` (GetNanoTickCount), if at all.
  void WaitAfterLiveData(std::int64_t now, std::int64_t tick);
  // On its own thread, as the wait on after live data has ended without anything coming: charged to its budget.
  void AfterLiveDataLapsed();
  // On its own thread, when a yield as it waits on after live data has given its processor away for long.
  void NoWaitAfterLiveData(std::chrono::steady_clock::time_point now);

  void Schedule(TTimerState& timer, std::int64_t interval);
  void Unschedule(TTimerState& timer);

  const TThreadID m_nThreadID;
  const int m_nWakeDescriptor;

  // Posters hold it for an append; they and the loop's thread spin briefly rather than sleep on it.
  mutable TBriefLock m_Lock;
  // Its slots outlive the entries, so that a steady stream of posts allocates no room for them.
  TRingQueue<TEntry> m_qEntries;
  TTimerQueue m_Timers;
  std::vector<std::shared_ptr<TSocketWatchState>> m_lstWatches;
  std::size_t m_nPosted = 0;
  std::size_t m_nCapacity = SIZE_MAX;
  std::size_t m_nEntriesBeforePoll = 0;
  // The last reading of the clock for the timers, while nothing has waited since: what is taken next is taken then.
  std::int64_t m_nTimersReadAt = 0;
  bool m_bTimersRead = false;
  // Mirrors !m_qEntries.empty() for a loop that spins without the lock.
  std::atomic<bool> m_bHasEntries = false;
  // Its last messages came within the moment that it waits awake for them (m_AfterMessage): more is likely to come
  // soon, and is waited for awake first.
  bool m_bBusy = false;
  bool m_bSpinWhenBusy = true;
  std::atomic<bool> m_bAwakeForAnswers = false;
  std::atomic<TAnswerWay> m_AnswerWay = TAnswerWay::Back;
  // Whether it is in the count of the loops that await answers and are awake; guarded by the lock.
  bool m_bCountedAwake = false;
  std::atomic<bool> m_bAwakeForLiveData = false;
  // Until when it waits awake for what live data that were received bring, in nanoseconds of the steady clock; 0 once
  // something has come.
  std::atomic<std::int64_t> m_nLiveDataUntil = 0;
  // On its own thread: until when it waits on awake after what live data brought has come; 0 while it does not.
  std::int64_t m_nAfterLiveDataUntil = 0;
  // On its own thread: when that wait began, by GetNanoTickCount, while nothing has come within it; the rule below is
  // charged for it if nothing does.
  std::int64_t m_nAfterLiveDataSince = 0;
  // On its own thread: whether its waits on after live data pay, by the gaps between what those brought (or, on a
  // loop with sockets, between the live data received on them), and their budget.
  TAwakeWaitRule m_AfterLiveData;
  // On its own thread, for a loop with sockets: when live data were last received on them (GetNanoTickCount), and
  // whether its next sleep ends soon, so that it joins its socket's sleepers again after the loops further on.
  std::int64_t m_nLastLiveReceipt = 0;
  bool m_bRejoinLiveSockets = false;
  std::atomic<std::uint64_t> m_nLiveDataTaken = 0;
  std::atomic<std::uint64_t> m_nWokenBySocket = 0;
  std::atomic<std::uint64_t> m_nToldBySocket = 0;
  std::atomic<std::uint64_t> m_nRejoins = 0;
  // On its own thread: whether it sleeps on the sockets of live data; not after a wake-up by them until what the data
  // brought has reached it.
  bool m_bLiveSocketsArmed = true;
  std::atomic<std::uint64_t> m_nWaitsAfterLiveData = 0;
  // On its own thread: whether its wait awake for a moment before it sleeps pays, by how long after it began to wait
  // or sleep the next message came, and its budget.
  TAwakeWaitRule m_AfterMessage;
  std::atomic<std::uint64_t> m_nWaitsWhenBusy = 0;
  // Under the lock, while it sleeps: until when at most (GetNanoTickCount); INT64_MAX for as long as nothing wakes it.
  std::int64_t m_nSleepUntil = INT64_MAX;
  // Under the lock: when the last post that may ride with its next wake-up came, whether it rode or woke it; 0 before
  // the first. Only once such posts come does it time its sleeps, and only while they come sleep for kWithin at most.
  std::int64_t m_nLastRider = 0;
  // Under the lock: how many of the entries at the front of its queue rode with the wake-up that it is coming to, or
  // has had: neither what live data brought nor what woke it.
  std::size_t m_nRiders = 0;
  // On its own thread: whether the entry that it took last had ridden so.
  bool m_bTookRider = false;
  // Under the lock: when it began the sleep under way, while such posts come to it (GetNanoTickCount); 0 otherwise.
  std::int64_t m_nAsleepSince = 0;
  // On its own thread: whether its last sleeps were shorter than posts may ride, so that the next is likely to be.
  TAwakeWaitRule m_ShortSleeps;
  std::atomic<std::uint64_t> m_nPostsThatRode = 0;
  std::atomic<std::uint64_t> m_nTimedSleepsThatLapsed = 0;
  // How its thread sleeps, while it does: a loop without sockets to watch on m_nWakeWord, which a wake-up changes and
  // then wakes with a futex call; one with sockets in ppoll on them and on the wake descriptor, which a wake-up writes.
  enum class TSleep : std::uint8_t { Awake, OnWord, OnDescriptors, OnLiveSockets };
  TSleep m_Sleep = TSleep::Awake;
  std::atomic<std::uint32_t> m_nWakeWord = 0;
  bool m_bQuit = false;
  bool m_bClosed = false;

  std::optional<TClockJumpListener> m_OnClockJump;
};

// While it lives, the timers and windows that the calling thread starts belong to another thread's loop. This is how
// a host thread, which runs no loop, works inside an export. Without such a loop it changes nothing.
class TBorrowedLoop {
 public:
  explicit TBorrowedLoop(TThreadID thread);
  ~TBorrowedLoop();
  TBorrowedLoop(const TBorrowedLoop&) = delete;
  TBorrowedLoop& operator=(const TBorrowedLoop&) = delete;

 private:
  std::shared_ptr<TMessageLoop> m_Loop;
  TMessageLoop* m_Previous;
};

// A "hidden window": an address on the current loop with a handler of its own. Messages that are still queued when it
// is destroyed are dropped. The handler may destroy its own window.
class TMessageWindow {
 public:
  explicit TMessageWindow(TMessageHandler handler, TPostObserver onPost = {});
  ~TMessageWindow();
  TMessageWindow(const TMessageWindow&) = delete;
  TMessageWindow& operator=(const TMessageWindow&) = delete;

  TWindowHandle Handle() const { return m_Handle; }

 private:
  std::shared_ptr<TLoopCallback> m_Callback;
  TWindowHandle m_Handle;
};

// A repeating timer. A tick joins the queue like any message, and ticks that were missed count as one. Every member
// may be called from any thread, and from the callback, which may also destroy the timer.
class TLoopTimer {
 public:
  explicit TLoopTimer(std::function<void()> onTick);
  ~TLoopTimer();
  TLoopTimer(const TLoopTimer&) = delete;
  TLoopTimer& operator=(const TLoopTimer&) = delete;

  // Starts, or starts over, on the current loop. Allocates nothing.
  void Start(std::int64_t milliseconds);
  // Also cancels a tick that is already queued.
  void Stop();
  // Also waits for a callback that is running on another thread, so never call it from the callback.
  void StopAndWait();
  // The thread that it fires on; 0 when stopped.
  TThreadID ThreadID() const;

 private:
  std::shared_ptr<TTimerState> m_State;
};

struct TSocketReadiness {
  bool Read = false;
  bool Write = false;
};

// Calls back on the current loop for as long as a descriptor is ready in a wanted direction. An error or a hang-up
// makes it ready in every wanted direction. Use it on that loop's thread, where the callback may destroy it, and
// destroy it before closing the descriptor.
class TSocketWatch {
 public:
  TSocketWatch(int descriptor, TSocketReadiness wanted, std::function<void(TSocketReadiness)> onReady);
  ~TSocketWatch();
  TSocketWatch(const TSocketWatch&) = delete;
  TSocketWatch& operator=(const TSocketWatch&) = delete;

  void Want(TSocketReadiness wanted);

 private:
  std::shared_ptr<TMessageLoop> m_Loop;
  std::shared_ptr<TSocketWatchState> m_State;
};

}  // namespace velmar
