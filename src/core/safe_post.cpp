#include "core/safe_post.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/guarded.h"
#include "core/post_retry.h"
#include "core/timer.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/message_loop.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::uint32_t RetryIntervalMs = 100;
constexpr std::int64_t BackPressureSleepMs = 500;
constexpr int MaxDeliveryAttempts = 10;
constexpr std::size_t BacklogLogStep = 100;
constexpr int ThreadReportThreshold = 1000;
constexpr std::int64_t StackLogInterval = 10 * NanosPerSecond;
constexpr std::size_t CallerStackDepth = 24;
constexpr std::size_t CurrentStackDepth = 64;

// Each return address on a line of its own.
std::string CaptureCallerStack(std::size_t depth) {
  std::string text;
  for (const auto address : CaptureStack(depth, 1)) text += fmt::format("\r\n{:08X}", address);
  return text;
}

std::string ReceiverText(TReceiver receiver) {
  return receiver.IsWindow() ? fmt::format(" Handle={}", receiver.Window())
                             : fmt::format(" ThreadID={}", receiver.ThreadID());
}

struct PendingMsgRecord {
  TReceiver Receiver;
  TMessage Message;
  int nAge = 0;  // failed attempts
};

// The undelivered messages of one thread and its windows.
struct TSpilloverMessageQueue {
  explicit TSpilloverMessageQueue(TVelmarTimer::TTimerEvent retry)
      : Timer(TVelmarTimer::Disabled("TSpilloverMessageQueue.m_tTimer", RetryIntervalMs, std::move(retry))) {}

  std::deque<PendingMsgRecord> Queue;
  TVelmarTimer Timer;
};

// What has to wait until the posting lock is free, because writing a log or destroying a payload may post in turn.
// Declared before the lock guard, it runs right after the release.
class TAfterUnlock {
 public:
  ~TAfterUnlock() {
    for (const auto& action : m_lstActions) Guarded("TSafeMessageObject", action);
  }

  void Do(std::function<void()> action) { m_lstActions.push_back(std::move(action)); }
  void Log(std::string line) {
    Do([line = std::move(line)] { AppendLogComponentsMessage(line); });
  }
  void Report(std::string text) {
    Do([text = std::move(text)] { ReportSilentError(nullptr, text); });
  }
  void Destroy(TMessage message) { m_lstDropped.push_back(std::move(message)); }

 private:
  std::vector<std::function<void()>> m_lstActions;
  std::vector<TMessage> m_lstDropped;
};

// The last deliveries, as numbers only: their texts are built when a failure needs them. A post that finds nothing
// waiting records itself here without the posting lock, so every field is an atomic of its own; a text that reads
// them while posts go on may mix two neighbouring posts, as one that took the lock after either might show.
class TDeliveryHistory {
 public:
  void Record(TReceiver receiver, TMessageID id) {
    if (receiver.IsWindow() && receiver.Window() == Load(m_DataLoader)) {
      Store(m_nLastDataLoaderMsg, id);
    } else if (receiver.IsWindow() && receiver.Window() == Load(m_CalcDataLoader)) {
      Store(m_nLastCalcDataLoaderMsg, id);
    } else if (!receiver.IsWindow() && receiver.ThreadID() == Load(m_nCalcDaemon)) {
      Store(m_nLastCalcDaemonMsg, id);
    } else if (receiver.IsWindow()) {
      Store(m_nLastOtherHandleID, receiver.Window());
      Store(m_nLastOtherHandleMsg, id);
    } else {
      Store(m_nLastOtherThreadID, receiver.ThreadID());
      Store(m_nLastOtherThreadMsg, id);
    }
  }

  void RecordFirstAttempt(TReceiver receiver, TMessageID id) {
    Record(receiver, id);
    Store(m_nLastSender, GetCurrentThreadID());
    Store(m_LastWindow, receiver.Window());
    Store(m_nLastThread, receiver.ThreadID());
    Store(m_nLastMsg, id);
  }

  // The well-known receivers. A registration of none matches no post.
  void SetDataLoader(TWindowHandle window) { Store(m_DataLoader, window); }
  void SetCalcDataLoader(TWindowHandle window) { Store(m_CalcDataLoader, window); }
  void SetCalcDaemon(TThreadID thread) { Store(m_nCalcDaemon, thread); }

  TMessageID LastDataLoaderMsg() const { return Load(m_nLastDataLoaderMsg); }
  TMessageID LastCalcDataLoaderMsg() const { return Load(m_nLastCalcDataLoaderMsg); }
  TMessageID LastCalcDaemonMsg() const { return Load(m_nLastCalcDaemonMsg); }

  std::string LastMsgSendText() const {
    const TThreadID sender = Load(m_nLastSender);
    if (sender == 0) return {};
    return fmt::format(" CurThreadID={} Handle={} ThreadID={} Message={}", sender, Load(m_LastWindow),
                       Load(m_nLastThread), GetWindowMessageName(Load(m_nLastMsg)));
  }

  void Log(TMessageID firstWaiting, TAfterUnlock& after) const {
    const auto name = GetWindowMessageName;
    for (const std::string& line : {
             "última msg enviada : " + LastMsgSendText(),
             "primeira mensagem acumulada : " + name(firstWaiting),
             std::string("LastSentMessages:"),
             "Main = " + name(WM_NULL),
             "DataLoader = " + name(Load(m_nLastDataLoaderMsg)),
             "CalcDataLoader = " + name(Load(m_nLastCalcDataLoaderMsg)),
             "CalcDaemon = " + name(Load(m_nLastCalcDaemonMsg)),
             "TradingRoom = " + name(WM_NULL),
             fmt::format("OtherHandleID = {}", Load(m_nLastOtherHandleID)),
             "OtherHandleMsg = " + name(Load(m_nLastOtherHandleMsg)),
             fmt::format("OtherThreadID = {}", Load(m_nLastOtherThreadID)),
             "OtherThreadMsg = " + name(Load(m_nLastOtherThreadMsg)),
         }) {
      after.Log("TSafeMessageObject.InnerPostMessage : " + line);
    }
  }

  void Clear() {
    for (auto* field : {&m_DataLoader, &m_CalcDataLoader, &m_LastWindow, &m_nLastOtherHandleID})
      Store(*field, NoWindow);
    for (auto* field : {&m_nCalcDaemon, &m_nLastOtherThreadID, &m_nLastSender, &m_nLastThread}) Store(*field, 0u);
    for (auto* field : {&m_nLastDataLoaderMsg, &m_nLastCalcDataLoaderMsg, &m_nLastCalcDaemonMsg, &m_nLastOtherHandleMsg,
                        &m_nLastOtherThreadMsg, &m_nLastMsg}) {
      Store(*field, TMessageID{0});
    }
  }

 private:
  template <class T>
  static T Load(const std::atomic<T>& field) {
    return field.load(std::memory_order_relaxed);
  }
  template <class T>
  static void Store(std::atomic<T>& field, std::type_identity_t<T> value) {
    field.store(value, std::memory_order_relaxed);
  }

  std::atomic<TWindowHandle> m_DataLoader = NoWindow;
  std::atomic<TWindowHandle> m_CalcDataLoader = NoWindow;
  std::atomic<TThreadID> m_nCalcDaemon = 0;

  std::atomic<TMessageID> m_nLastDataLoaderMsg = 0;
  std::atomic<TMessageID> m_nLastCalcDataLoaderMsg = 0;
  std::atomic<TMessageID> m_nLastCalcDaemonMsg = 0;
  std::atomic<TMessageID> m_nLastOtherHandleMsg = 0;
  std::atomic<TMessageID> m_nLastOtherThreadMsg = 0;
  std::atomic<TWindowHandle> m_nLastOtherHandleID = NoWindow;
  std::atomic<TThreadID> m_nLastOtherThreadID = 0;

  std::atomic<TThreadID> m_nLastSender = 0;
  std::atomic<TWindowHandle> m_LastWindow = NoWindow;
  std::atomic<TThreadID> m_nLastThread = 0;
  std::atomic<TMessageID> m_nLastMsg = 0;
};

void LogBacklog(const TSpilloverMessageQueue& spillover, TAfterUnlock& after) {
  std::map<std::uint32_t, int> perReceiver;
  std::map<TMessageID, int> perMessage;
  for (const auto& [receiver, message, age] : spillover.Queue) {
    ++perReceiver[receiver.IsWindow() ? Ord(receiver.Window()) : receiver.ThreadID()];
    ++perMessage[message.ID()];
  }
  for (const auto& [receiver, count] : perReceiver) {
    after.Log(fmt::format("InnerPostMessage Handle/Thread {} Count={}", receiver, count));
  }
  for (const auto& [id, count] : perMessage) {
    after.Log(fmt::format("InnerPostMessage MsgID {} Count={}", GetWindowMessageName(id), count));
  }
}

TReceiver ReceiverOf(TReceiver receiver) { return receiver; }
TReceiver ReceiverOf(const TReceiverAddress& address) { return address.Receiver(); }

class TSafeMessageObject {
 public:
  // False when the message has to wait.
  bool InnerPostMessage(TReceiver receiver, TMessage& message);
  // Posts at once and returns true when no thread has messages waiting, which a post without the lock could then
  // overtake, and the receiver accepts it. Otherwise leaves the message as it was. `to` is a TReceiver or a
  // TReceiverAddress.
  template <class Receiver>
  bool TryPostAtOnce(const Receiver& to, TMessage& message) {
    // A thread's own posts see its refusals, so what it posts later never overtakes what waits.
    if (m_nSpillovers.load(std::memory_order_acquire) != 0) return false;
    const TMessageID id = message.ID();
    if (TryPost(to, message) != TPostResult::Posted) return false;
    m_History.RecordFirstAttempt(ReceiverOf(to), id);
    return true;
  }

  void SetCriticalErrorHandle(TWindowHandle window, TMessageID id) {
    const std::lock_guard lock(m_Lock);
    m_MainThreadHandle = window;
    m_nMainMessageID = id;
  }

  // Without the lock: see TDeliveryHistory.
  TDeliveryHistory& History() { return m_History; }
  std::uint64_t LockedPosts() const { return m_nLockedPosts.load(std::memory_order_relaxed); }

  void SetBlacklisted(TReceiver receiver, bool listed) {
    const std::lock_guard lock(m_DropBlacklistLock);
    if (!receiver.IsWindow()) {
      m_hsThreadDropBlacklist.insert(receiver.ThreadID());
    } else if (listed) {
      m_hsHandleDropBlacklist.insert(receiver.Window());
    } else {
      m_hsHandleDropBlacklist.erase(receiver.Window());
    }
  }

  void Reset();

 private:
  using TSpilloverMap = std::unordered_map<TThreadID, TSpilloverMessageQueue>;

  TSpilloverMessageQueue& OpenSpillover(TThreadID thread, TMessageID firstWaiting, TAfterUnlock& after);
  void ReportRefusal(TReceiver receiver, TMessageID id, TPostResult error, std::size_t waiting, TAfterUnlock& after);
  bool TryFlushQueue(TThreadID thread, TSpilloverMessageQueue& spillover, TAfterUnlock& after);
  void AgeOldest(TSpilloverMessageQueue& spillover, TAfterUnlock& after);
  void OnTimerPendingDataFunc(TThreadID thread);
  // Frees an emptied queue. Under the lock.
  void Release(TSpilloverMap::iterator entry, TAfterUnlock& after);

  std::mutex m_Lock;
  TSpilloverMap m_dctPendingMsgs;
  // Its size, which TryPostAtOnce reads without the lock. Written under the lock.
  std::atomic<std::size_t> m_nSpillovers = 0;
  // Posts that went through InnerPostMessage; only the slow path counts, so the fast one shares no counter.
  std::atomic<std::uint64_t> m_nLockedPosts = 0;
  TDeliveryHistory m_History;
  TWindowHandle m_MainThreadHandle = NoWindow;
  TMessageID m_nMainMessageID = 0;
  std::int64_t m_CountTryPending = 0;  // posts in a row that found older messages stuck
  std::int64_t m_nLastStackLogClock = 0;

  std::mutex m_DropBlacklistLock;
  std::unordered_set<TWindowHandle> m_hsHandleDropBlacklist;
  std::unordered_set<TThreadID> m_hsThreadDropBlacklist;
};

bool TSafeMessageObject::InnerPostMessage(TReceiver receiver, TMessage& message) {
  m_nLockedPosts.fetch_add(1, std::memory_order_relaxed);
  // The messages of windows that are gone gather under thread 0, where they hold up nobody.
  const TThreadID thread = receiver.IsWindow() ? GetWindowThreadID(receiver.Window()) : receiver.ThreadID();
  const TMessageID id = message.ID();
  TAfterUnlock after;
  std::unique_lock lock(m_Lock);

  const auto existing = m_dctPendingMsgs.find(thread);
  const bool bHadWaiting = existing != m_dctPendingMsgs.end();
  bool mayPost = true;
  if (bHadWaiting) {
    ++m_CountTryPending;
    existing->second.Timer.SetEnabled(false);
    mayPost = TryFlushQueue(thread, existing->second, after);
  }

  auto error = TPostResult::Posted;
  if (mayPost) {
    m_CountTryPending = 0;
    if (bHadWaiting) {
      error = TryPost(receiver, message);
    } else {
      // Nothing waits for this thread, so the post needs no lock. Held, it would make every other post of the
      // process wait while the receiver is woken, and for as long as the waking thread is then kept off its processor.
      lock.unlock();
      error = TryPost(receiver, message);
      lock.lock();
    }
    if (error == TPostResult::Posted) {
      m_History.RecordFirstAttempt(receiver, id);
      if (bHadWaiting) Release(existing, after);
      return true;
    }
    after.Do([=] { LogLostPost(receiver, id, error); });
  }

  TSpilloverMessageQueue& spillover = OpenSpillover(thread, id, after);
  spillover.Queue.push_back({receiver, std::move(message)});
  if (spillover.Queue.size() % BacklogLogStep == 0) LogBacklog(spillover, after);
  if (receiver.IsWindow() || m_CountTryPending > ThreadReportThreshold) {
    ReportRefusal(receiver, id, error, spillover.Queue.size(), after);
  }
  spillover.Timer.SetEnabled(true);
  return false;
}

TSpilloverMessageQueue& TSafeMessageObject::OpenSpillover(TThreadID thread, TMessageID firstWaiting,
                                                          TAfterUnlock& after) {
  const auto [entry, isNew] = m_dctPendingMsgs.try_emplace(thread, [this, thread] { OnTimerPendingDataFunc(thread); });
  m_nSpillovers.store(m_dctPendingMsgs.size(), std::memory_order_release);
  if (isNew) m_History.Log(firstWaiting, after);
  return entry->second;
}

void TSafeMessageObject::ReportRefusal(TReceiver receiver, TMessageID id, TPostResult error, std::size_t waiting,
                                       TAfterUnlock& after) {
  after.Log(fmt::format("TSafeMessageObject.InnerPostMessage: SysErrorCode={} Enviado ao main:{} MsgID={}", Ord(error),
                        ReceiverText(receiver), GetWindowMessageName(id)));
  if (m_MainThreadHandle == NoWindow || m_nMainMessageID <= 0) return;
  Post(m_MainThreadHandle, m_nMainMessageID,
       TCriticalErrorMsgDescription{.aHandle = receiver.Window(),
                                    .nThreadID = receiver.ThreadID(),
                                    .nNextMsg = id,
                                    .nLastDataLoaderMsg = m_History.LastDataLoaderMsg(),
                                    .nLastCalcDataLoaderMsg = m_History.LastCalcDataLoaderMsg(),
                                    .nLastCalcDaemonMsg = m_History.LastCalcDaemonMsg(),
                                    .nLastSysErrCode = Ord(error),
                                    .nCountPending = static_cast<std::int32_t>(waiting),
                                    .strLastMsgSend = m_History.LastMsgSendText()});
}

// Whether the queue is empty afterwards.
bool TSafeMessageObject::TryFlushQueue(TThreadID thread, TSpilloverMessageQueue& spillover, TAfterUnlock& after) {
  auto& queue = spillover.Queue;
  while (!queue.empty()) {
    if (queue.size() % BacklogLogStep == 0) {
      after.Log(fmt::format("TSafeMessageObject.TryFlushQueue : (ThreadID={}) mensagens acumuladas : {}", thread,
                            queue.size()));
    }
    PendingMsgRecord& oldest = queue.front();
    const TMessageID id = oldest.Message.ID();
    if (TryPost(oldest.Receiver, oldest.Message) != TPostResult::Posted) {
      AgeOldest(spillover, after);
      break;
    }
    m_History.Record(oldest.Receiver, id);
    queue.pop_front();
  }
  return queue.empty();
}

void TSafeMessageObject::AgeOldest(TSpilloverMessageQueue& spillover, TAfterUnlock& after) {
  PendingMsgRecord& oldest = spillover.Queue.front();
  const std::string subject = ReceiverText(oldest.Receiver) + " Msg=" + GetWindowMessageName(oldest.Message.ID());
  if (++oldest.nAge < MaxDeliveryAttempts) {
    after.Log("TSafeMessageObject.TryFlushQueue: tentou reenviar lista : primeira msg da lista" + subject);
  } else {
    const std::string dropped = "TSafeMessageObject.TryFlushQueue: Dropped message" + subject;
    after.Report(dropped);
    after.Log(dropped);
    after.Destroy(std::move(oldest.Message));
    spillover.Queue.pop_front();
  }

  if (const std::int64_t now = GetNanoTickCount(); now - m_nLastStackLogClock > StackLogInterval) {
    m_nLastStackLogClock = now;
    after.Do([] { AppendLogComponentsMessage("CurrentStack: " + CaptureCallerStack(CurrentStackDepth)); });
  }
}

void TSafeMessageObject::OnTimerPendingDataFunc(TThreadID thread) {
  AppendLogComponentsMessage("TSafeMessageObject.OnTimerPendingDataFunc");
  TAfterUnlock after;
  const std::lock_guard lock(m_Lock);
  const auto entry = m_dctPendingMsgs.find(thread);
  if (entry == m_dctPendingMsgs.end()) return;
  bool emptied = true;
  Guarded(
      [&] { emptied = TryFlushQueue(thread, entry->second, after); },
      [&](const std::string& error) { after.Report("TSafeMessageObject.SafePostThreadMessage Exception=" + error); });
  if (!emptied) return;
  entry->second.Timer.SetEnabled(false);
  // A post to that thread frees its emptied queue. A thread that is gone, or the gone windows' thread 0, gets no post
  // that could, and its queue would keep every post of the process on the locked path: it goes now.
  if (thread == 0 || !TMessageLoop::Find(thread)) Release(entry, after);
}

void TSafeMessageObject::Release(TSpilloverMap::iterator entry, TAfterUnlock& after) {
  const TThreadID thread = entry->first;
  m_dctPendingMsgs.erase(entry);
  m_nSpillovers.store(m_dctPendingMsgs.size(), std::memory_order_release);
  after.Log(fmt::format("TSafeMessageObject.InnerPostMessage (ThreadID={}) : esvaziamos a lista", thread));
}

void TSafeMessageObject::Reset() {
  TSpilloverMap undelivered;
  const std::scoped_lock lock(m_Lock, m_DropBlacklistLock);
  undelivered.swap(m_dctPendingMsgs);
  m_nSpillovers.store(0, std::memory_order_release);
  m_History.Clear();
  m_MainThreadHandle = NoWindow;
  m_nMainMessageID = 0;
  m_CountTryPending = 0;
  m_nLastStackLogClock = 0;
  m_hsHandleDropBlacklist.clear();
  m_hsThreadDropBlacklist.clear();
}

TSafeMessageObject& Poster() {
  // Never destroyed: our threads may still post while a host that did not finalise is exiting.
  static TSafeMessageObject& poster = *new TSafeMessageObject;
  return poster;
}

void LogMissingReceiver(TReceiver receiver, TMessageID id) {
  AppendLogError("{}: [EmptyHandle] | Message={}", receiver.IsWindow() ? "SafePostMessage" : "SafePostThreadMessage",
                 GetWindowMessageName(id));
  if (!AppendLogCompError.Enabled()) return;
  AppendLogCompError("TSafeMessageObject.InnerPostMessage: Invalid Handle and ThreadId\r\n" +
                     CaptureCallerStack(CallerStackDepth));
}

}  // namespace

void SafePost(TReceiver receiver, TMessage message, bool bCanSleep) {
  if (receiver.IsNone()) return LogMissingReceiver(receiver, message.ID());
  if (Poster().TryPostAtOnce(receiver, message)) return;
  if (!Poster().InnerPostMessage(receiver, message) && bCanSleep) Sleep(BackPressureSleepMs);
}

void SafePost(const TReceiverAddress& address, TMessage message, bool bCanSleep) {
  if (Poster().TryPostAtOnce(address, message)) return;
  SafePost(address.Receiver(), std::move(message), bCanSleep);
}

void SetCriticalErrorHandle(TWindowHandle window, TMessageID id) { Poster().SetCriticalErrorHandle(window, id); }

void SetSafeMessageMainHandle(TWindowHandle dataLoader) { Poster().History().SetDataLoader(dataLoader); }
void SetSafeMessageCalcHandle(TWindowHandle calcDataLoader) { Poster().History().SetCalcDataLoader(calcDataLoader); }
void SetSafeMessageCalcThread(TThreadID calcDaemon) { Poster().History().SetCalcDaemon(calcDaemon); }

void AddThreadToDropBlacklist(TThreadID thread) { Poster().SetBlacklisted(thread, true); }
void AddHandleToDropBlacklist(TWindowHandle window) { Poster().SetBlacklisted(window, true); }
void RemoveHandleFromDropBlacklist(TWindowHandle window) { Poster().SetBlacklisted(window, false); }

void ResetSafePosting() { Poster().Reset(); }

std::uint64_t LockedPostCount() { return Poster().LockedPosts(); }

}  // namespace velmar
