// Measures how a message loop spends its time, and writes what stands out to the performance log. The loop's thread
// creates and owns it; only the text buffer may be used from others. It is large, so keep it on the heap.
//
//   auto message = loop.GetAfterIdle([&](std::int64_t looked) { logger.OnApplicationIdle(looked); });
//   const std::int64_t start = logger.OnApplicationMessage(*message, TMessageLoop::CurrentTakeTime());
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "logging/log.h"

namespace velmar {

// What the logger keeps of a message.
struct TActivityMessage {
  TActivityMessage() = default;
  TActivityMessage(const TMessage& message) : nID(message.ID()), nPostTime(message.PostTime()) {}
  explicit TActivityMessage(TMessageID id, std::int64_t postTime = 0, std::uint32_t command = 0)
      : nID(id), nCommand(command), nPostTime(postTime) {}

  TMessageID nID = 0;
  std::uint32_t nCommand = 0;  // of a WM_SYSCOMMAND
  std::int64_t nPostTime = 0;  // 0 when it never was in a queue
};

class IActivityLogger {
 public:
  virtual ~IActivityLogger() = default;

  // The buffer keeps the last ten lines, each behind the server's time.
  virtual void LogString(std::string_view message) = 0;
  virtual void ClearBuffer() = 0;
  virtual std::string GetBuffer() const = 0;

  // Before each message is handled, and before waiting on an empty queue. Both end the block before them. A message's
  // block starts at `now`, a reading of the clock, unless a line was written at its start; it gives the reading that
  // it started the block at, for the message's own timing.
  virtual std::int64_t OnApplicationMessage(const TActivityMessage& message, std::int64_t now) = 0;
  // The idle block starts at `now`, a reading of the clock, unless a line was written at its start.
  virtual void OnApplicationIdle(std::int64_t now) = 0;
  virtual void AttachMainProcess() {}

  // A block nested in the open one. Neither allocates.
  virtual void MessagePushClock(const TActivityMessage& message) = 0;
  virtual void MessagePopClock() = 0;
};

class TActivityLogger final : public IActivityLogger {
 public:
  TActivityLogger(PerformanceLogType a_pltThread, int a_nClientIndex);

  void LogString(std::string_view message) override;
  void ClearBuffer() override;
  std::string GetBuffer() const override;
  std::int64_t OnApplicationMessage(const TActivityMessage& message, std::int64_t now) override;
  void OnApplicationIdle(std::int64_t now) override;
  void MessagePushClock(const TActivityMessage& message) override;
  void MessagePopClock() override;

 private:
  static constexpr TMessageID c_nFirstProgramMessage = 1024;
  static constexpr TMessageID c_nLastProgramMessage = 2274;

  // The totals of one message id, in nanoseconds. Exclusive time leaves out the blocks nested inside.
  struct TAnchor {
    std::uint32_t count = 0;
    std::int64_t exclusive = 0;
    std::int64_t inclusive = 0;
    std::int64_t maxExclusive = 0;
    std::int64_t maxInclusive = 0;

    void operator+=(const TAnchor& other);
  };

  // From WM_IDLE to WM_UNKNOWN. It remembers which entries were reached since it was cleared, so that a period's walk
  // and its clearing take those alone, and not the thousands of ids that a thread never sees.
  class TAnchors {
   public:
    TAnchor& operator[](TMessageID anchor) {
      const auto index = static_cast<std::size_t>(anchor - WM_IDLE);
      m_arReached[index / 64] |= std::uint64_t{1} << (index % 64);
      return m_Entries[index];
    }
    // Calls visit(id, entry) for each entry reached since the last Clear, in the order of the ids.
    template <class Visit>
    void ForEachReached(const Visit& visit) {
      for (std::size_t word = 0; word < m_arReached.size(); ++word) {
        for (std::uint64_t bits = m_arReached[word]; bits != 0; bits &= bits - 1) {
          const std::size_t index = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
          visit(static_cast<TMessageID>(WM_IDLE + static_cast<TMessageID>(index)), m_Entries[index]);
        }
      }
    }
    void Clear() {
      ForEachReached([](TMessageID, TAnchor& entry) { entry = {}; });
      m_arReached.fill(0);
    }

   private:
    static constexpr std::size_t c_nCount = WM_UNKNOWN - WM_IDLE + 1;
    std::array<TAnchor, c_nCount> m_Entries;
    std::array<std::uint64_t, (c_nCount + 63) / 64> m_arReached{};
  };

  struct TScore {
    double fracThreshold = 0;  // the share of a period above which the id overruns; 0 is none
    double lastAvg = 0;        // milliseconds per message
    std::uint32_t highFracOccurrences = 0;
    std::uint32_t highCountOccurrences = 0;
    std::uint32_t statisticTrigger = 0;

    std::string OccurrencesText() const;
  };

  struct TOpenBlock {
    TActivityMessage Message;
    TMessageID nAnchor = 0;
    std::int64_t nStartTime = 0;
    std::int64_t nTimeInQueue = 0;
    std::int64_t nInclusiveAtStart = 0;
    std::int64_t nExclusiveAtStart = 0;
  };

  struct TLogBlock {
    TMessageID nMsg = 0;
    TMessageID nAnchor = 0;
    std::int64_t nTimeInQueue = 0;
    std::int64_t nStartTime = 0;
    std::int64_t nEndTime = 0;
  };

  class TSummary;

  static bool IsProgramMessage(TMessageID id) { return id >= c_nFirstProgramMessage && id <= c_nLastProgramMessage; }
  TScore& ScoreOf(TMessageID id) { return m_arMsgScores[id - c_nFirstProgramMessage]; }

  static TMessageID AnchorOf(const TActivityMessage& message) {
    return message.nID >= 0 && message.nID < WM_UNKNOWN ? message.nID : WM_UNKNOWN;
  }
  // A block that starts at `now`, a reading of the clock.
  void OpenBlock(const TActivityMessage& message, TMessageID anchor, std::int64_t now);
  // Takes the innermost block off the stack: false when none is open, or when it lay beyond the stack, which only
  // counts it.
  bool PopBlock() { return m_nStackTop != 0 && --m_nStackTop < m_arStacks.size(); }
  // Closes the block that PopBlock took off at `now`, a reading of the clock. True when it wrote a line, after which
  // the clock has moved on.
  bool CloseBlock(std::int64_t now);
  void LogSlowMessage(const TActivityMessage& message, std::int64_t elapsed) const;
  // Whether a block of that anchor waited in the queue long enough to be reported.
  static bool LongInQueue(TMessageID anchor, std::int64_t timeInQueue);
  // True when it wrote a line.
  bool CheckQueueDelay(const TLogBlock& block);
  void LogQueueDelay(const TLogBlock& delayed, std::int64_t now) const;

  // The summaries that are due at `now`; true when any was.
  bool LogDueSummaries(std::int64_t now);
  void LogMessageStatistics(std::int64_t elapsed);
  void LogLongTermMessageStatistics(std::int64_t elapsed);
  std::string ScoreMessage(TMessageID id, const TAnchor& totals, std::int64_t elapsed);
  void WriteSummary(const std::string& head, const TSummary& summary) const;

  mutable std::mutex m_csBuffer;
  std::deque<std::string> m_lstBuffer;

  const TThreadID m_nThreadId;
  const PerformanceLogType m_pltThread;
  const int m_nClientIndex;
  std::int64_t m_nLastPerfLog;
  std::int64_t m_nLastMessageQueueDelay;
  std::int64_t m_nLastLongTermPerfLog;
  std::optional<TLogBlock> m_PendingQueueDelay;

  // Blocks nested deeper than the stack are counted here but not timed.
  std::size_t m_nStackTop = 0;
  std::array<TOpenBlock, 1024> m_arStacks;
  std::array<TScore, c_nLastProgramMessage - c_nFirstProgramMessage + 1> m_arMsgScores;
  TAnchors m_arAnchors;
  TAnchors m_arLongTermAnchors;
};

}  // namespace velmar
