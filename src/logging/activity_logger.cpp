/*
 * Times a message loop as a stack of blocks and reports where the time went. Each message or idle
 * wait closes the block before it and opens its own, while MessagePushClock and MessagePopClock
 * nest further blocks inside. Closing a block adds its time to the totals of its id and may report
 * a slow message or a long wait in the queue. The arrival of a message also triggers the periodic
 * summaries, which score the program's messages, fold the short totals into the long-term ones and
 * clear them. Only the text buffer is locked; the stack and the totals rely on a single thread.
 */
#include "logging/activity_logger.h"

#include <algorithm>
#include <vector>

#include "core/globals.h"
#include "core/guarded.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nSlowMessageNs = 500 * NanosPerMilli;
constexpr std::int64_t c_nLongQueueWaitNs = NanosPerSecond;
constexpr std::int64_t c_nReportIntervalNs = 10 * NanosPerSecond;
constexpr std::int64_t c_nLongTermIntervalNs = 30 * 60 * NanosPerSecond;
constexpr std::int64_t c_nBusySummaryNs = 5 * NanosPerSecond;
// Messages of one id in a reporting period: 200 in ten seconds is 20 a second.
constexpr std::uint32_t c_nHighCount = 200;
constexpr double c_dHighFraction = 0.3;
constexpr double c_dHighAverageMs = 10;
constexpr std::size_t c_nBufferLines = 10;

// Ids without an entry keep a threshold and a trigger of 0: they are judged by c_dHighFraction
// alone.
struct TScoreDefault {
  TMessageID nID;
  double fracThreshold;
  std::uint32_t statisticTrigger;
};

// ScoreOf indexes by id without a check, so an id listed here must lie between
// c_nFirstProgramMessage and c_nLastProgramMessage.
constexpr TScoreDefault c_arScoreDefaults[] = {
    {WM_INTRA_SIGNAL, 0.7, 10}, {WM_QUOTE_SIGNAL, 0.6, 10},       {WM_DATASERIE_QUOTE_SIGNAL, 0.7, 10},
    {WM_TINY_BOOK, 0.7, 5},     {WM_BOOK_UPDATE, 0.7, 10},        {WM_PRICE_BOOK_UPDATE, 0.7, 10},
    {WM_PLAYER_TRADE, 0.6, 5},  {WM_DATA_SERIE_HISTORY, 0.7, 10}, {WM_REQUEST_SERIE, 0.7, 10},
    {WM_QUOTE_SERIE, 0.6, 10},  {WM_INDICATOR_SERIE, 0.7, 10},
};

constexpr std::pair<std::uint32_t, const char*> c_arSystemCommands[] = {
    {1, "SCF_ISSECURE"},     {0xF000, "SC_SIZE"},         {0xF010, "SC_MOVE"},        {0xF020, "SC_MINIMIZE"},
    {0xF030, "SC_MAXIMIZE"}, {0xF040, "SC_NEXTWINDOW"},   {0xF050, "SC_PREVWINDOW"},  {0xF060, "SC_CLOSE"},
    {0xF070, "SC_VSCROLL"},  {0xF080, "SC_HSCROLL"},      {0xF090, "SC_MOUSEMENU"},   {0xF100, "SC_KEYMENU"},
    {0xF120, "SC_RESTORE"},  {0xF130, "SC_TASKLIST"},     {0xF140, "SC_SCREENSAVE"},  {0xF150, "SC_HOTKEY"},
    {0xF160, "SC_DEFAULT"},  {0xF170, "SC_MONITORPOWER"}, {0xF180, "SC_CONTEXTHELP"},
};

// A code that is not in the table comes out as a decimal number.
std::string SystemCommandName(std::uint32_t command) {
  for (const auto& [code, name] : c_arSystemCommands) {
    if (code == command) return name;
  }
  return std::to_string(command);
}

// There is no mouse pointer, so its position is always the origin.
std::string MessageText(const TActivityMessage& message) {
  std::string text = GetWindowMessageName(message.nID);
  if (message.nID == WM_SYSCOMMAND) text += " (" + SystemCommandName(message.nCommand) + ")";
  return text + " [0, 0]";
}

double Micros(std::int64_t nanos) { return static_cast<double>(nanos) / NanosPerMicro; }

// Both sides are converted before dividing, as a whole-number division would turn each share below
// 1 into 0.
double Fraction(std::int64_t part, std::int64_t whole) {
  return static_cast<double>(part) / static_cast<double>(whole);
}

double Percent(std::int64_t part, std::int64_t whole) { return Fraction(part, whole) * 100; }

}  // namespace

// One period's totals by category. Paints and timers are system messages too.
class TActivityLogger::TSummary {
 public:
  void Add(TMessageID anchor, const TAnchor& totals) {
    (anchor == WM_IDLE ? Idle : IsProgramMessage(anchor) ? Program : System) += totals;
    if (anchor == WM_PAINT) Paints += totals;
    if (anchor == WM_TIMER) Timers += totals;
  }

  // Paints and Timers are left out because System already contains them; adding them would count
  // their time twice.
  std::int64_t Measured() const { return Program.exclusive + System.exclusive + Idle.exclusive; }
  std::uint32_t MessageCount() const { return Program.count + System.count; }

  TAnchor Program;
  TAnchor System;
  TAnchor Idle;
  TAnchor Paints;
  TAnchor Timers;
  std::string strDetails;
};

// Counts and times add up, but a maximum stays that of a single block: 3 ms and 8 ms give 8, not
// 11.
void TActivityLogger::TAnchor::operator+=(const TAnchor& other) {
  count += other.count;
  exclusive += other.exclusive;
  inclusive += other.inclusive;
  maxExclusive = std::max(maxExclusive, other.maxExclusive);
  maxInclusive = std::max(maxInclusive, other.maxInclusive);
}

// Each part starts with a space, so the text can be appended as it is. The counters run from the
// logger's creation and are not reset with a period.
std::string TActivityLogger::TScore::OccurrencesText() const {
  std::string text;
  if (highFracOccurrences != 0) text += fmt::format(" HighFracOccurrences={}", highFracOccurrences);
  if (highCountOccurrences != 0) text += fmt::format(" HighCountOccurrences={}", highCountOccurrences);
  return text;
}

// All three report marks start at the same reading, so neither a summary nor a queue delay is
// written in the first ten seconds.
TActivityLogger::TActivityLogger(PerformanceLogType a_pltThread, int a_nClientIndex)
    : m_nThreadId(GetCurrentThreadID()),
      m_pltThread(a_pltThread),
      m_nClientIndex(a_nClientIndex),
      m_nLastPerfLog(GetNanoTickCount()),
      m_nLastMessageQueueDelay(m_nLastPerfLog),
      m_nLastLongTermPerfLog(m_nLastPerfLog) {
  for (const TScoreDefault& entry : c_arScoreDefaults) {
    ScoreOf(entry.nID) = {.fracThreshold = entry.fracThreshold, .statisticTrigger = entry.statisticTrigger};
  }
}

// The line is formatted before the lock is taken, which keeps the time under it short.
void TActivityLogger::LogString(std::string_view message) {
  std::string line = fmt::format("{} {}", FormatDateTime("[dd/mm/yyyy hh:nn:ss:zzz]", GetServerDateTime()), message);
  const std::scoped_lock lock(m_csBuffer);
  if (m_lstBuffer.size() == c_nBufferLines) m_lstBuffer.pop_front();
  m_lstBuffer.push_back(std::move(line));
}

void TActivityLogger::ClearBuffer() {
  const std::scoped_lock lock(m_csBuffer);
  m_lstBuffer.clear();
}

std::string TActivityLogger::GetBuffer() const {
  const std::scoped_lock lock(m_csBuffer);
  return fmt::format("{}", fmt::join(m_lstBuffer, "\r\n"));
}

// One reading of the clock ends the block before and starts the message's, unless a line was written between them:
// the clock is read again after any line, so that the time of writing it is nobody's.
std::int64_t TActivityLogger::OnApplicationMessage(const TActivityMessage& message, std::int64_t now) {
  // The stack and the totals have no lock, so a call from another thread must leave before it
  // touches them.
  if (GetCurrentThreadID() != m_nThreadId) return now;
  Guarded(
      [&] {
        // Closing comes before the summaries, so that the block just ended is counted in the
        // period it belongs to.
        if (PopBlock() && CloseBlock(now)) now = GetNanoTickCount();
        if (LogDueSummaries(now)) now = GetNanoTickCount();
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this, error + " Msg:" + GetWindowMessageName(message.nID));
        now = GetNanoTickCount();
      });
  // Outside the guard, so that a block is opened even after a failure and the next call finds one
  // to close.
  OpenBlock(message, AnchorOf(message), now);
  return now;
}

// Summaries are not looked at here. A quiet loop writes them when its next message arrives, so a
// period can last longer than its nominal length.
void TActivityLogger::OnApplicationIdle(std::int64_t now) {
  if (PopBlock() && CloseBlock(now)) now = GetNanoTickCount();
  OpenBlock({}, WM_IDLE, now);
}

// Leaves the open block on the stack as the parent. Pair it with MessagePopClock before the loop's
// next message, which takes only one block off.
void TActivityLogger::MessagePushClock(const TActivityMessage& message) {
  OpenBlock(message, AnchorOf(message), GetNanoTickCount());
}

void TActivityLogger::OpenBlock(const TActivityMessage& message, TMessageID anchor, std::int64_t now) {
  // Counts even when the stack is full, so that pushes and pops stay paired. With 1024 blocks
  // open, the next push only raises the counter to 1025; its pop lowers it to 1024 and times
  // nothing, and the pop after that closes slot 1023.
  if (m_nStackTop++ >= m_arStacks.size()) return;
  // The wait is cut to whole milliseconds: 1000.9 ms becomes 1000 and does not exceed
  // c_nLongQueueWaitNs, so a wait counts as long from 1001 ms. A message that was in no queue
  // waited 0.
  const std::int64_t waitedMs = message.nPostTime == 0 ? 0 : (now - message.nPostTime) / NanosPerMilli;
  const TAnchor& totals = m_arAnchors[anchor];
  // The totals at the start are kept so that CloseBlock can tell this block's share from what its
  // id had gathered before.
  m_arStacks[m_nStackTop - 1] = {message, anchor, now, waitedMs * NanosPerMilli, totals.inclusive, totals.exclusive};
}

void TActivityLogger::MessagePopClock() {
  if (PopBlock()) CloseBlock(GetNanoTickCount());
}

bool TActivityLogger::LongInQueue(TMessageID anchor, std::int64_t timeInQueue) {
  return anchor != WM_IDLE && timeInQueue > c_nLongQueueWaitNs;
}

bool TActivityLogger::CloseBlock(std::int64_t now) {
  // PopBlock has already lowered the counter, so the closed block is the one just above the top,
  // and its slot stays intact until the next OpenBlock.
  const TOpenBlock& block = m_arStacks[m_nStackTop];
  const std::int64_t elapsed = now - block.nStartTime;
  // The parent will add its whole duration when it closes, so the nested time is taken off in
  // advance. A parent of 10 ms with a nested block of 4 ms gets -4 now and +10 later, which leaves
  // 6. Until then its total may be negative.
  if (m_nStackTop > 0) m_arAnchors[m_arStacks[m_nStackTop - 1].nAnchor].exclusive -= elapsed;

  TAnchor& totals = m_arAnchors[block.nAnchor];
  totals.exclusive += elapsed;
  // Set, not added to, so that a block nested in one of its own kind does not count twice.
  totals.inclusive = block.nInclusiveAtStart + elapsed;
  ++totals.count;
  // The difference from the start is this block's own time, net of nested blocks of other ids: the
  // 6 ms of the example above.
  totals.maxExclusive = std::max(totals.maxExclusive, totals.exclusive - block.nExclusiveAtStart);
  totals.maxInclusive = std::max(totals.maxInclusive, elapsed);

  // The elapsed time includes nested blocks, so a slow nested block makes its parent slow as well.
  const bool slow = elapsed >= c_nSlowMessageNs && block.nAnchor != WM_IDLE;
  if (slow) LogSlowMessage(block.Message, elapsed);
  // Most blocks waited in no queue for long, nor does an earlier one wait to be reported: nothing to look at.
  if (!m_PendingQueueDelay && !LongInQueue(block.nAnchor, block.nTimeInQueue)) return slow;
  // The check stands first because a true slow on the left would skip it, and the delay would go
  // unrecorded.
  return CheckQueueDelay({block.Message.nID, block.nAnchor, block.nTimeInQueue, block.nStartTime, now}) || slow;
}

void TActivityLogger::LogSlowMessage(const TActivityMessage& message, std::int64_t elapsed) const {
  const bool waitsForUser =
      IsOneOf(message.nID, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_SYSCOMMAND);
  // Messages that may wait for the user are logged too, but not marked as exceeding the limit.
  AppendLogPerformance("MessageActivity: " + MessageText(message), m_pltThread, elapsed,
                       {.nConnection = m_nClientIndex, .bExceeded = !waitsForUser});
}

bool TActivityLogger::CheckQueueDelay(const TLogBlock& block) {
  // While a delay is pending, later ones are not recorded: the first long wait is the one
  // reported.
  if (!m_PendingQueueDelay && LongInQueue(block.nAnchor, block.nTimeInQueue)) {
    m_PendingQueueDelay = block;
  }
  // Reporting waits until the outermost block closes, so that the line is not written, and its
  // time not measured, inside an open block.
  if (!m_PendingQueueDelay || m_nStackTop > 0) return false;
  // Emptied before the interval is checked, so a delay that comes too soon is dropped, not
  // postponed. After a report at 12 s, one at 15 s is lost and one at 23 s is written.
  const TLogBlock delayed = *std::exchange(m_PendingQueueDelay, std::nullopt);
  if (block.nEndTime - m_nLastMessageQueueDelay < c_nReportIntervalNs) return false;
  m_nLastMessageQueueDelay = block.nEndTime;
  LogQueueDelay(delayed, block.nEndTime);
  return true;
}

void TActivityLogger::LogQueueDelay(const TLogBlock& delayed, std::int64_t now) const {
  // The moment of reporting may be later than the end of the delayed block. If it waited 1200 ms,
  // ran for 30 and is reported 50 after its start, the line gives in microseconds 1250000 since
  // posted, 50000 since started and 20000 since ended.
  const std::int64_t sinceStarted = now - delayed.nStartTime;
  AppendLogPerformance(
      Format("%s - MessageQueueDelay: %s | SincePosted=%.0n TimeInQueue=%.0n SinceStarted=%.0n TimeTaken=%.0n "
             "SinceEnded=%.0n",
             EnumStem(m_pltThread).value_or(""),
             GetWindowMessageName(delayed.nMsg != 0 ? delayed.nMsg : delayed.nAnchor),
             Micros(sinceStarted + delayed.nTimeInQueue), Micros(delayed.nTimeInQueue), Micros(sinceStarted),
             Micros(delayed.nEndTime - delayed.nStartTime), Micros(now - delayed.nEndTime)),
      PerformanceLogType::pltThreads, 0);
}

bool TActivityLogger::LogDueSummaries(std::int64_t now) {
  if (now - m_nLastPerfLog < c_nReportIntervalNs) return false;
  // The exchange moves the mark before anything is written, so a summary that throws is not tried
  // again at the next message. It also yields the real length of the period.
  GuardedSilent("TActivityLogger.LogMessageStatistics: ",
                [&] { LogMessageStatistics(now - std::exchange(m_nLastPerfLog, now)); });
  // Reached only when a short summary was due, so the long-term totals already include the latest
  // period.
  if (now - m_nLastLongTermPerfLog < c_nLongTermIntervalNs) return true;
  GuardedSilent("TActivityLogger.LogLongTermMessageStatistics: ",
                [&] { LogLongTermMessageStatistics(now - std::exchange(m_nLastLongTermPerfLog, now)); });
  return true;
}

void TActivityLogger::LogMessageStatistics(std::int64_t elapsed) {
  TSummary sum;
  m_arAnchors.ForEachReached([&](TMessageID anchor, const TAnchor& totals) {
    if (totals.count == 0) return;
    sum.Add(anchor, totals);
    // Only program messages have a score; ScoreOf would index outside its array for other ids.
    if (IsProgramMessage(anchor)) sum.strDetails += ScoreMessage(anchor, totals, elapsed);
    m_arLongTermAnchors[anchor] += totals;
  });
  // Cleared only after the totals are copied into the sum and the long-term entries, and before
  // writing, so that a failure to write does not count the period twice.
  m_arAnchors.Clear();
  // Other is the time that no closed block accounts for, such as that spent writing lines. With 10
  // s elapsed, 2 s Velmar, 1 s System and 6.5 s Idle, it is 5%. The last count leaves out idle
  // blocks.
  WriteSummary(Format("MessageActivity: Velmar=%.2f%% (%d) | System=%.2f%% (%d) | Idle=%.2f%% (%d) | Other=(%.2f%%) | "
                      "Elapsed=%.0n (%d)",
                      Percent(sum.Program.exclusive, elapsed), sum.Program.count,
                      Percent(sum.System.exclusive, elapsed), sum.System.count, Percent(sum.Idle.exclusive, elapsed),
                      sum.Idle.count, Percent(elapsed - sum.Measured(), elapsed), Micros(elapsed), sum.MessageCount()),
               sum);
}

// Returns the id's detail line, which is empty unless it stood out in this period.
std::string TActivityLogger::ScoreMessage(TMessageID id, const TAnchor& totals, std::int64_t elapsed) {
  TScore& score = ScoreOf(id);
  const double average = Fraction(totals.exclusive, NanosPerMilli) / totals.count;
  const double fraction = Fraction(totals.exclusive, elapsed);
  // Without an earlier average the present one stands in, so a first period does not count as
  // slowed down and the ratio sent below is 1 instead of a division by 0.
  const double previous = score.lastAvg == 0 ? average : score.lastAvg;
  score.lastAvg = average;

  // After an average of 15 ms, 40 ms counts as slowed down and 25 ms does not.
  const bool slowedDown = average > c_dHighAverageMs && average > 2 * previous;
  // With a threshold of 0.7, a share of 0.75 overruns at once, while 0.4 does so only if the id
  // also slowed down. Without a threshold 0.4 is enough.
  const bool overruns = score.fracThreshold > 0
                            ? fraction > score.fracThreshold || (fraction > c_dHighFraction && slowedDown)
                            : fraction > c_dHighFraction;
  // Compared for equality, so the statistic goes out at the occurrence that reaches the trigger
  // and not at those after it. An average of 47 ms after one of 15 is sent as 50 and 3.
  if (overruns && ++score.highFracOccurrences == score.statisticTrigger) {
    SendStatistic(TVelmarStatisticType::stMessageTime, GetWindowMessageName(id),
                  std::to_string(Round(average / 10) * 10), std::to_string(Round(average / previous)));
  }
  const bool frequent = totals.count >= c_nHighCount;
  if (frequent) ++score.highCountOccurrences;
  if (!overruns && !frequent) return {};

  return Format("\r\n%s: Total=%.0n (%d) Frac=%.2f%% Avg=%.0n LastAvg=%.0n", GetWindowMessageName(id),
                Micros(totals.exclusive), totals.count, fraction * 100, average * 1000, previous * 1000) +
         score.OccurrencesText();
}

void TActivityLogger::LogLongTermMessageStatistics(std::int64_t elapsed) {
  std::vector<TMessageID> seen;
  m_arLongTermAnchors.ForEachReached([&](TMessageID anchor, const TAnchor& totals) {
    if (totals.count != 0) seen.push_back(anchor);
  });
  // Largest exclusive time first; the stable sort keeps ids with equal times in the order of their
  // numbers.
  std::ranges::stable_sort(seen, std::greater(), [this](TMessageID id) { return m_arLongTermAnchors[id].exclusive; });

  TSummary sum;
  for (const TMessageID anchor : seen) {
    const TAnchor& totals = m_arLongTermAnchors[anchor];
    sum.Add(anchor, totals);
    sum.strDetails += Format("\r\n%s: Total=%.0n (%d) Frac=%.2f%%", GetWindowMessageName(anchor),
                             Micros(totals.exclusive), totals.count, Percent(totals.exclusive, elapsed));
    // These counts date from the logger's creation, unlike the totals beside them, which cover
    // this period.
    if (IsProgramMessage(anchor)) sum.strDetails += ScoreOf(anchor).OccurrencesText();
  }
  // The sum and its detail lines hold copies, so the entries can be cleared before the summary is
  // written.
  m_arLongTermAnchors.Clear();
  WriteSummary(Format("LongTermMessageActivity: Velmar=%.0n (%d) | System=%.0n (%d) | Idle=%.0n (%d) | Other=%.0n | "
                      "Elapsed=%.0n (%d)",
                      Micros(sum.Program.exclusive), sum.Program.count, Micros(sum.System.exclusive), sum.System.count,
                      Micros(sum.Idle.exclusive), sum.Idle.count, Micros(elapsed - sum.Measured()), Micros(elapsed),
                      sum.MessageCount()),
               sum);
}

void TActivityLogger::WriteSummary(const std::string& head, const TSummary& sum) const {
  // Gives no text for a category without blocks, which keeps it out of the line.
  const auto part = [](std::string_view label, const TAnchor& totals) {
    return totals.count == 0 ? "" : Format(" | %s=%.0n (%d)", label, Micros(totals.exclusive), totals.count);
  };
  // Idle time and system messages other than paints and timers do not make a period busy. Below
  // five seconds a duration of 0 is passed: 6 s of program messages are passed as 6 s, 3 s as 0.
  const std::int64_t busiest = std::max({sum.Program.exclusive, sum.Paints.exclusive, sum.Timers.exclusive});
  AppendLogPerformance(head + part("Paints", sum.Paints) + part("Timer", sum.Timers) + sum.strDetails, m_pltThread,
                       busiest >= c_nBusySummaryNs ? busiest : 0, {.bAggregated = true, .nConnection = m_nClientIndex});
}

}  // namespace velmar
