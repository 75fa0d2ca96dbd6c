// The thread that owns one daily text log. Any thread queues texts, or what makes them; the writer formats them and
// follows the server's date from file to file. InitializeLogs creates the library's two, and FinalizeLogs ends them.
//
// A line joins the queue at once, in the order of the calls. A thread that writes several while it handles one message
// of its own loop wakes the writer once, when that message is done, or as soon as a batch is waiting for a writer that
// is not at work; the writer then takes all that waits. While a host's order, change or cancel is on its way to its
// answer, that wake-up waits for the answer (HoldQueueTakerWakeUps), so that the order's lines are formatted once the
// host has it. Lines that a thread leaves waiting, should it never come back to its loop, are taken at the writer's
// next tick.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/time_markers.h"
#include "logging/event_log_file.h"
#include "logging/log_sink.h"
#include "platform/locks.h"
#include "platform/thread.h"

namespace velmar {

// How a queued text goes: deleted, or only ended when it lies in the writer's own memory.
struct TQueuedTextEnd {
  bool bInPlace = false;

  TQueuedTextEnd() = default;
  explicit TQueuedTextEnd(bool inPlace) : bInPlace(inPlace) {}
  TQueuedTextEnd(std::default_delete<TLogText>) {}  // a text from the heap, as WriteText gives it
  void operator()(TLogText* text) const {
    if (bInPlace) {
      text->~TLogText();
    } else {
      delete text;
    }
  }
};

struct TEventMessageRec {
  std::int64_t nNanoTicks = 0;  // as GetNanoTickCount gave it at the call: its writer takes the milliseconds
  TThreadID ThreadID = 0;
  std::string Msg;
  // When set, the line's text, which the writer builds in place of Msg.
  std::unique_ptr<TLogText, TQueuedTextEnd> Text;
};

// Memory for the texts that wait in a queue: taken in turn, and given back all at once, in blocks that are kept for
// the next turn, so that a line's text costs neither its sender an allocation nor the writer a release.
class TQueuedTextMemory {
 public:
  // `size` bytes, aligned for any text: nearly always from the block that is being filled, in a few instructions.
  // Even none of them is a place of its own.
  void* Take(std::size_t size) {
    size = (std::max<std::size_t>(size, 1) + c_nAlignment - 1) / c_nAlignment * c_nAlignment;
    if (static_cast<std::size_t>(m_pEnd - m_pFree) < size) return TakeFromNextBlock(size);
    return std::exchange(m_pFree, m_pFree + size);
  }
  // All that was taken is free again. Blocks beyond the first few, and those made for one large text, go.
  void Clear();

 private:
  static constexpr std::size_t c_nAlignment = TCallLogText::c_nCopyAlignment;
  static constexpr std::size_t c_nBlockSize = 64 * 1024;
  static constexpr std::size_t c_nKeptBlocks = 2;

  void* TakeFromNextBlock(std::size_t size);
  void Fill(std::size_t block);

  struct TBlock {
    std::unique_ptr<std::byte[]> pBytes;
    std::size_t nSize = 0;
  };
  std::vector<TBlock> m_lstBlocks;
  // The block that is being filled and what is free of it; none before the first block is made.
  std::size_t m_nBlock = 0;
  std::byte* m_pFree = nullptr;
  std::byte* m_pEnd = nullptr;
};

// "2024_03_09", as the names of log files have it.
std::string LogFileDateText(const TServerTime& time);

class TEventWriter final : public ILogSink {
 public:
  // The files are named "<radical>_<date>.log"; with `bCreateEventDirectory` each day has a folder of its own.
  TEventWriter(std::string strRadical, std::string strLogDirectory, bool bCreateEventDirectory = false);

  void Start() { m_Thread.Start(); }
  // Returns once everything that was queued is in the file.
  void Stop() { m_Thread.Stop(); }
  // A TServerTimeMarker posted here with WM_CLOCK sets the writer's clock.
  TThreadID ThreadID() const { return m_Thread.ThreadID(); }

  void WriteMsg(std::string strMessage) override;
  void WriteText(std::unique_ptr<TLogText> text) override;
  void WriteCallText(const TCallLogText& text) override;
  void WriteMadeText(const TLineMaker& maker) override;

 private:
  void Execute();
  void HandleMessage(TMessage& message);
  void HandleEventMessage();
  void HandleTick();
  void Queue(TEventMessageRec event);
  template <class Add>
  void Enqueue(const Add& add);
  void Wake();

  bool HasQueuedEvents();
  void WriteEvent(const TEventMessageRec& event);
  // WriteEvent where a new day's file or a file's first lines may be due.
  void WriteEventOfNewFile(const TEventMessageRec& event, TWindowsTick time);
  // The event's line, once the file is the day's.
  void WriteEventLine(const TEventMessageRec& event, TWindowsTick time);
  // A new day's file, where the server's date has changed, or else the first lines of a file that has none yet.
  void StartFileIfDue(TWindowsTick time);
  void WriteLine(std::string_view text, TThreadID thread, TWindowsTick time);
  // The same for a text as it stands or one that the file makes in its place: `Text` is std::string_view or
  // const TLogText&.
  template <class Text>
  void WriteLineOf(Text text, TThreadID thread, TWindowsTick time);
  // The times of a tick other than the last line's where they lie in the seconds of the last ones, whose milliseconds
  // alone then change; false, with nothing changed, where they do not, or the clocks were read or set since.
  bool TakeTimesInSecond(TWindowsTick time);
  // WriteLine for a tick whose times TakeTimesInSecond does not take.
  template <class Text>
  void WriteLineAtOtherTimes(Text text, TThreadID thread, TWindowsTick time);
  // The times of a tick in another second of either clock, or after the clocks were read or set.
  void TakeOtherTimes(TWindowsTick time);

  void ReadClocks();
  TLocalTime LocalTimeAt(TWindowsTick ticks);
  TServerTime ServerTimeAt(TWindowsTick ticks);
  TServerTime ServerNow() const;
  std::string FilePath(const TServerTime& now) const;
  void OpenFile(const TServerTime& now);
  bool StartNewDayIfDue(TWindowsTick headerTime);
  void SetClock(const TServerTimeMarker& marker);

  TBriefLock m_csEvents;
  // Where the texts of the queue lie, and those of the writer's batch: both go before the lists that point there.
  TQueuedTextMemory m_QueuedTexts;
  TQueuedTextMemory m_BatchTexts;
  std::vector<TEventMessageRec> m_lstEvents;
  // The writer has taken a batch and looks at the queue again when it is through, so nobody need wake it.
  bool m_bTaking = false;

  const std::string m_strRadical;
  const std::string m_strLogDirectory;
  const bool m_bEventDirectory;

  // The writer thread's own.
  std::vector<TEventMessageRec> m_lstBatch;  // kept to hand its memory back to the queue
  TEventLogFile m_File;
  TDateTime m_dtAtualLog = 0;
  TServerTimeMarker m_stmLastServerTime = TServerTimeMarker::Default();
  // The open file was named by the machine's date, since no server had reported its time yet.
  bool m_bNamedByMachineClock = false;
  // "Now" for the texts of one pass or tick: the tick count and the local time, in milliseconds since the date epoch.
  struct {
    TWindowsTick nTicks = 0;
    std::int64_t nLocalMilliseconds = 0;
  } m_Now;
  // The origin of the last line, whose times are those of its tick until the server's clock is set, or the local
  // clock is read at another distance from the ticks; its seconds stand where that distance changes by less than one:
  // most lines of a pass share a few ticks, and most passes the seconds of the last one's last line.
  struct {
    bool bValid = false;
    TWindowsTick nTicks = 0;
    TLineOrigin Origin;
    // The ticks at which the seconds of both times began, while both lie in the calendar.
    bool bInSeconds = false;
    TWindowsTick nLocalSecondTick = 0;
    TWindowsTick nServerSecondTick = 0;
  } m_LastTimes;
  // The file's day is the server's at m_Now's ticks: StartNewDayIfDue has nothing to do until another file is opened,
  // the server's clock is set, or the clocks are read at or past the tick at which the server's day ends.
  bool m_bDayIsCurrent = false;
  TWindowsTick m_nDayEndTick = 0;
  TCalendarDays<TLocalTime> m_LocalDays;
  TCalendarDays<TServerTime> m_ServerDays;

  TThread m_Thread;
};

}  // namespace velmar
