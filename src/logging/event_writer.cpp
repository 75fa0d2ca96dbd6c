#include "logging/event_writer.h"

#include "core/build_profile.h"
#include "core/guarded.h"
#include "core/messages.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/unhurried_post.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace velmar {
namespace {

// Means this only to a writer thread; elsewhere the number is WM_ROTATE_LOGS.
constexpr TMessageID c_nDrainMessage = 1524;

// Lines that wake a writer at once, even in the middle of a message.
constexpr std::size_t c_nBatchLines = 64;
constexpr std::size_t c_nKeptBatchCapacity = 4'096;
constexpr std::int64_t c_nTickMs = 5'000;
constexpr std::int64_t c_nFlushAfterSecs = 4;

// Whether two times differ in their milliseconds at most, the last of their fields.
template <class Time>
bool IsSameSecond(const Time& last, const Time& next) {
  static_assert(offsetof(Time, wMilliseconds) == sizeof(Time) - sizeof(std::uint16_t) &&
                std::has_unique_object_representations_v<Time>);
  return std::memcmp(&last, &next, offsetof(Time, wMilliseconds)) == 0;
}

template <class Body>
bool Reporting(std::string_view prefix, const Body& body) {
  return Guarded(body, [&](const std::string& error) { ReportSilentError(nullptr, std::string(prefix) + error); });
}

}  // namespace

std::string LogFileDateText(const TServerTime& time) {
  return fmt::format("{:04}_{:02}_{:02}", time.wYear, time.wMonth, time.wDay);
}

TEventWriter::TEventWriter(std::string strRadical, std::string strLogDirectory, bool bCreateEventDirectory)
    : m_strRadical(std::move(strRadical)),
      m_strLogDirectory(std::move(strLogDirectory)),
      m_bEventDirectory(bCreateEventDirectory),
      m_Thread("Velmar.TEventWriter", [this] { Execute(); }) {
  m_Thread.SetPriority(TThreadPriority::tpLower);
}

// In line, as the whole of a line's way under the lock.
template <class Add>
[[gnu::always_inline]] inline void TEventWriter::Enqueue(const Add& add) {
  std::unique_lock lock(m_csEvents);
  add();
  const std::size_t waiting = m_lstEvents.size();
  const bool bTaking = m_bTaking;
  lock.unlock();
  WakeQueueTaker(*this, c_nDrainMessage, bTaking, waiting, c_nBatchLines);
}

void TEventWriter::WriteMsg(std::string strMessage) {
  Queue({GetNanoTickCount(), GetCurrentThreadID(), std::move(strMessage), nullptr});
}

void TEventWriter::WriteText(std::unique_ptr<TLogText> text) {
  Queue({GetNanoTickCount(), GetCurrentThreadID(), {}, std::move(text)});
}

// The blocks after the one being filled are those kept from earlier turns, or else a new one.
void* TQueuedTextMemory::TakeFromNextBlock(std::size_t size) {
  static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= c_nAlignment);
  for (std::size_t next = m_pEnd ? m_nBlock + 1 : m_nBlock; next < m_lstBlocks.size(); ++next) {
    if (m_lstBlocks[next].nSize >= size) {
      Fill(next);
      return std::exchange(m_pFree, m_pFree + size);
    }
  }
  const std::size_t blockSize = std::max(size, c_nBlockSize);
  m_lstBlocks.push_back({std::make_unique_for_overwrite<std::byte[]>(blockSize), blockSize});
  Fill(m_lstBlocks.size() - 1);
  return std::exchange(m_pFree, m_pFree + size);
}

void TQueuedTextMemory::Fill(std::size_t block) {
  m_nBlock = block;
  m_pFree = m_lstBlocks[block].pBytes.get();
  m_pEnd = m_pFree + m_lstBlocks[block].nSize;
}

// Nearly always the texts of a turn took the first block alone, which is one of those kept: nothing goes then.
void TQueuedTextMemory::Clear() {
  if (m_nBlock == 0 && !m_lstBlocks.empty() && m_lstBlocks[0].nSize == c_nBlockSize) return Fill(0);
  std::erase_if(m_lstBlocks, [](const TBlock& block) { return block.nSize != c_nBlockSize; });
  if (m_lstBlocks.size() > c_nKeptBlocks) m_lstBlocks.resize(c_nKeptBlocks);
  m_nBlock = 0;
  m_pFree = m_pEnd = nullptr;
  if (!m_lstBlocks.empty()) Fill(0);
}

// The text is copied into the queue's own memory, under the queue's lock, as the lines of other threads are.
void TEventWriter::WriteCallText(const TCallLogText& text) {
  WriteMadeText({text.CopySize(),
                 [](void* place, const void* call) { return static_cast<const TCallLogText*>(call)->CopyTo(place); },
                 &text});
}

// The line is made straight in the queue's own memory, under the queue's lock, as the lines of other threads are.
void TEventWriter::WriteMadeText(const TLineMaker& maker) {
  const std::int64_t time = GetNanoTickCount();
  const TThreadID thread = GetCurrentThreadID();
  Enqueue([&] {
    std::unique_ptr<TLogText, TQueuedTextEnd> text(maker.Make(m_QueuedTexts.Take(maker.nSize), maker.pCall),
                                                   TQueuedTextEnd(true));
    // Made in its place, with no record to move there.
    TEventMessageRec& event = m_lstEvents.emplace_back();
    event.nNanoTicks = time;
    event.ThreadID = thread;
    event.Text = std::move(text);
  });
}

void TEventWriter::Queue(TEventMessageRec event) {
  Enqueue([&] { m_lstEvents.push_back(std::move(event)); });
}

// A wake-up that is lost is made good by the next tick.
void TEventWriter::Wake() { Post(ThreadID(), c_nDrainMessage); }

void TEventWriter::Execute() {
  // Nothing waits for the writer: it sleeps as soon as it has taken what waits.
  m_Thread.Loop().SetSpinWhenBusy(false);
  TLoopTimer tick([this] { HandleTick(); });
  tick.Start(c_nTickMs);
  OpenFile(ServerNow());
  WriteMsg(fmt::format("TEventWriter.Execute Started | ThreadID={0} (#{0:08x})", ThreadID()));

  while (auto message = m_Thread.Loop().Get()) {
    Reporting("TEventWriter.Execute: Exception=", [&] { HandleMessage(*message); });
  }

  while (HasQueuedEvents()) HandleEventMessage();
  m_File.Flush();
}

void TEventWriter::HandleMessage(TMessage& message) {
  if (!message.IsThreadMessage()) return TMessageLoop::Dispatch(message);
  if (message.ID() == c_nDrainMessage) HandleEventMessage();
  if (message.ID() == WM_CLOCK) SetClock(message.Get<TServerTimeMarker>());
}

// The lines written before any server reported its time belong to the server's day, not to the machine's: they go
// along to its file, so that one file holds the day.
void TEventWriter::SetClock(const TServerTimeMarker& marker) {
  m_stmLastServerTime = marker;
  m_LastTimes.bValid = m_LastTimes.bInSeconds = false;
  m_bDayIsCurrent = false;
  if (!marker.IsSynchronized() || !std::exchange(m_bNamedByMachineClock, false)) return;
  const TServerTime now = ServerNow();
  if (DateOf(now.ToDateTime()) == m_dtAtualLog || !m_File.MoveTo(FilePath(now))) return;
  m_dtAtualLog = DateOf(now.ToDateTime());
}

// A pass takes what waits, and what comes meanwhile waits for the next pass, so that ticks and clock updates get
// their turn during a flood.
void TEventWriter::HandleEventMessage() {
  {
    const std::scoped_lock lock(m_csEvents);
    m_lstBatch.swap(m_lstEvents);
    std::swap(m_BatchTexts, m_QueuedTexts);
    m_bTaking = !m_lstBatch.empty();
  }
  ReadClocks();
  for (const TEventMessageRec& event : m_lstBatch) {
    Reporting("TEventWriter.HandleEventMessage : ERROR=", [&] { WriteEvent(event); });
  }
  m_lstBatch.clear();
  m_BatchTexts.Clear();
  // After a flood, the memory goes rather than stays with both lists.
  if (m_lstBatch.capacity() > c_nKeptBatchCapacity) std::vector<TEventMessageRec>().swap(m_lstBatch);
  std::unique_lock lock(m_csEvents);
  if (m_lstEvents.empty()) {
    m_bTaking = false;
    return;
  }
  lock.unlock();
  Wake();
}

void TEventWriter::HandleTick() {
  if (SecondsBetween(Now(), m_File.LastWrite()) >= c_nFlushAfterSecs) m_File.Flush();
  ReadClocks();
  StartNewDayIfDue(m_Now.nTicks);
  // Lines whose wake-up waits for an answer on its way are taken when it comes.
  if (HasQueuedEvents() && !QueueTakerWakeUpsHeld()) Wake();
}

bool TEventWriter::HasQueuedEvents() {
  const std::scoped_lock lock(m_csEvents);
  return !m_lstEvents.empty();
}

// Nearly always the file's day is current and the file has lines already, which two tests find without a call. Every
// call that is left is the last thing done, so that the line's way saves no registers.
void TEventWriter::WriteEvent(const TEventMessageRec& event) {
  const TWindowsTick time = event.nNanoTicks / NanosPerMilli;
  if (!m_bDayIsCurrent || m_File.IsUntouched()) [[unlikely]]
    return WriteEventOfNewFile(event, time);
  WriteEventLine(event, time);
}

[[gnu::noinline]] void TEventWriter::WriteEventOfNewFile(const TEventMessageRec& event, TWindowsTick time) {
  StartFileIfDue(time);
  WriteEventLine(event, time);
}

[[gnu::always_inline]] inline void TEventWriter::WriteEventLine(const TEventMessageRec& event, TWindowsTick time) {
  if (!event.Text) return WriteLine(event.Msg, event.ThreadID, time);
  WriteLineOf<const TLogText&>(*event.Text, event.ThreadID, time);
}

// Away from the lines' way, whose registers it would take.
[[gnu::noinline]] void TEventWriter::StartFileIfDue(TWindowsTick time) {
  if (StartNewDayIfDue(time) || !m_File.IsUntouched()) return;
  const TWindowsTick now = GetTickCount64();
  WriteLine("********** FirstEntry **********", ThreadID(), time);
  WriteLine(fmt::format("Session Uptime (64-bit)={} | System Uptime (32-bit)={} | System Uptime (64-bit)={}",
                        TicksSinceStart(now), GetTickCount(), now),
            ThreadID(), time);
}

// The kept origin is the last line's, which the file has: a line of its tick, or of another in both its clocks'
// seconds, tells the file that only the thread and the milliseconds may differ. The line's origin is the kept one
// with the line's thread, set in place rather than copied for each line.
template <class Text>
[[gnu::always_inline]] inline void TEventWriter::WriteLineOf(Text text, TThreadID thread, TWindowsTick time) {
  if (!(m_LastTimes.bValid && m_LastTimes.nTicks == time) && !TakeTimesInSecond(time)) [[unlikely]]
    return WriteLineAtOtherTimes<Text>(text, thread, time);
  m_LastTimes.Origin.ThreadID = thread;
  m_File.AppendInSecond(text, m_LastTimes.Origin);
}

void TEventWriter::WriteLine(std::string_view text, TThreadID thread, TWindowsTick time) {
  WriteLineOf<std::string_view>(text, thread, time);
}

// A tick in the seconds of both clocks' last times changes their milliseconds alone, which are set in place: most
// ticks of a pass are a few milliseconds apart. Both clocks move with the ticks, so that a tick lies in a second of
// theirs when it is less than a second past the tick at which that second began. Both clocks' seconds are known only
// while their times lie in the calendar, whose fields are those of their milliseconds; a second that begins there
// also ends there, since the calendar's ends are whole seconds. In line in WriteLine: the call cost a good part of it.
[[gnu::always_inline]] inline bool TEventWriter::TakeTimesInSecond(TWindowsTick time) {
  if (!m_LastTimes.bInSeconds) return false;
  const std::uint64_t inLocal =
      static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(m_LastTimes.nLocalSecondTick);
  const std::uint64_t inServer =
      static_cast<std::uint64_t>(time) - static_cast<std::uint64_t>(m_LastTimes.nServerSecondTick);
  if (inLocal >= 1'000 || inServer >= 1'000) return false;
  m_LastTimes.nTicks = time;
  m_LastTimes.Origin.LocalTime.wMilliseconds = static_cast<std::uint16_t>(inLocal);
  m_LastTimes.Origin.ServerTime.wMilliseconds = static_cast<std::uint16_t>(inServer);
  return true;
}

// Apart from the milliseconds' way, which then saves no registers: the only calls left on it are the file's, each
// the last thing that it does. The first line of a pass mostly lies in the seconds of the last pass's last line,
// whose origin the file has.
template <class Text>
[[gnu::noinline]] void TEventWriter::WriteLineAtOtherTimes(Text text, TThreadID thread, TWindowsTick time) {
  const TLocalTime lastLocal = m_LastTimes.Origin.LocalTime;
  const TServerTime lastServer = m_LastTimes.Origin.ServerTime;
  TakeOtherTimes(time);
  m_LastTimes.Origin.ThreadID = thread;
  if (IsSameSecond(lastLocal, m_LastTimes.Origin.LocalTime) && IsSameSecond(lastServer, m_LastTimes.Origin.ServerTime))
    return m_File.AppendInSecond(text, m_LastTimes.Origin);
  m_File.Append(text, m_LastTimes.Origin);
}

void TEventWriter::TakeOtherTimes(TWindowsTick time) {
  const std::int64_t local = m_Now.nLocalMilliseconds + (time - m_Now.nTicks);
  const std::int64_t server = m_stmLastServerTime.ProjectToMilliseconds(time);
  // Outside the calendar the local time is read afresh for each line.
  m_LastTimes.bValid = IsInCalendar(m_Now.nLocalMilliseconds);
  m_LastTimes.nTicks = time;
  m_LastTimes.Origin.LocalTime = LocalTimeAt(time);
  m_LastTimes.Origin.ServerTime = ServerTimeAt(time);
  m_LastTimes.bInSeconds = m_LastTimes.bValid && IsInCalendar(local) && server != 0;
  m_LastTimes.nLocalSecondTick = time - m_LastTimes.Origin.LocalTime.wMilliseconds;
  m_LastTimes.nServerSecondTick = time - m_LastTimes.Origin.ServerTime.wMilliseconds;
}

// The local time when the text was queued: the local time now less the ticks since, as TimeAtTick has it, by way of
// milliseconds. A clock outside the calendar, whose fields count as its first day, takes the way of the fields.
TLocalTime TEventWriter::LocalTimeAt(TWindowsTick ticks) {
  if (!IsInCalendar(m_Now.nLocalMilliseconds)) return TimeAtTick(ticks);
  return m_LocalDays.At(m_Now.nLocalMilliseconds + (ticks - m_Now.nTicks));
}

// Once for what the writer takes at a time rather than for each text: the local time goes through the time zone. Both
// clocks of one moment, since each line's local time is this one less the ticks since. Where the local clock stands
// where the ticks have taken it since the last reading, each tick has the local time that it had then, and the last
// line's times stand; the file's day stands until the server's ends. A local clock that stands a few milliseconds
// from there, as the two clocks' whole milliseconds do from one reading to the next, begins its seconds as many ticks
// earlier: the last line's second stands for the ticks that it then takes.
void TEventWriter::ReadClocks() {
  constexpr std::int64_t c_nMostKeptShift = 999;
  const TClockReading now = ReadClocksTogether();
  const TWindowsTick ticks = now.TickCount64();
  const std::int64_t local = now.LocalMilliseconds();
  if (const std::int64_t shift = (local - ticks) - (m_Now.nLocalMilliseconds - m_Now.nTicks); shift != 0) {
    m_LastTimes.bValid = false;
    if (shift >= -c_nMostKeptShift && shift <= c_nMostKeptShift) {
      m_LastTimes.nLocalSecondTick -= shift;
    } else {
      m_LastTimes.bInSeconds = false;
    }
  }
  if (!IsInCalendar(local)) m_LastTimes.bValid = m_LastTimes.bInSeconds = false;
  m_Now.nTicks = ticks;
  m_Now.nLocalMilliseconds = local;
  if (ticks >= m_nDayEndTick) m_bDayIsCurrent = false;
}

// ProjectToTick(ticks), by way of milliseconds; those are 0 outside the calendar, where the fields are all zeros.
TServerTime TEventWriter::ServerTimeAt(TWindowsTick ticks) {
  const std::int64_t milliseconds = m_stmLastServerTime.ProjectToMilliseconds(ticks);
  return milliseconds != 0 ? m_ServerDays.At(milliseconds) : m_stmLastServerTime.ProjectToTick(ticks);
}

TServerTime TEventWriter::ServerNow() const { return m_stmLastServerTime.ProjectToTick(GetTickCount64()); }

std::string TEventWriter::FilePath(const TServerTime& now) const {
  const std::string date = LogFileDateText(now);
  const std::string folder = m_bEventDirectory ? JoinPath(m_strLogDirectory, "Logs_" + date) : m_strLogDirectory;
  return JoinPath(folder, fmt::format("{}_{}.log", m_strRadical, date));
}

void TEventWriter::OpenFile(const TServerTime& now) {
  m_File.Open(FilePath(now));
  m_dtAtualLog = DateOf(now.ToDateTime());
  m_bDayIsCurrent = false;
  m_bNamedByMachineClock = !m_stmLastServerTime.IsSynchronized();
}

// Asked for every line, so the date is projected without calendar fields until it changes. The server's day ends at
// its next midnight, as the ticks reach it. Outside the calendar, where its time is 0, it is looked at again at the
// next reading of the clocks.
bool TEventWriter::StartNewDayIfDue(TWindowsTick headerTime) {
  if (m_bDayIsCurrent) return false;
  const TWindowsTick ticks = m_Now.nTicks;
  if (DateOf(m_stmLastServerTime.ProjectToDateTime(ticks)) == m_dtAtualLog) {
    const std::int64_t server = m_stmLastServerTime.ProjectToMilliseconds(ticks);
    const std::int64_t intoDay = (server % MSecsPerDay + MSecsPerDay) % MSecsPerDay;  // floored, before the epoch too
    m_nDayEndTick = server != 0 ? ticks + (MSecsPerDay - intoDay) : ticks + 1;
    m_bDayIsCurrent = true;
    return false;
  }
  const TServerTime now = m_stmLastServerTime.ProjectToTick(ticks);
  if (DateOf(now.ToDateTime()) == m_dtAtualLog) return false;
  OpenFile(now);
  WriteLine(fmt::format("********** VelmarVersion {} **********", GetVersionText()), ThreadID(), headerTime);
  return true;
}

}  // namespace velmar
