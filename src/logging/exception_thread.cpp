/*
 * Takes error messages off one thread's queue and turns them into error reports and log lines.
 * Execute loops over the queue and hands thread messages to ProcessMessage, which picks a handler
 * by message number; other messages go to TMessageLoop::Dispatch. A single TErrorReportSender
 * lives on Execute's stack as long as the loop runs and is lent to the handlers by reference.
 * Handlers move the payload out of the message, so it can be read only once.
 */
#include "logging/exception_thread.h"

#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "logging/error_report.h"
#include "logging/log.h"

namespace velmar {
namespace {

using enum TExceptionType;

// It spans the whole process, not one run of the library.
constinit std::atomic<std::int32_t> g_nSilentErrorNumber = 0;

// A missing payload, or one whose taking throws, still yields parameters: a fixed text,
// etException, bSend false and no stacks. Such a message is counted and may be logged, but causes
// no report.
TExceptionParams TakeSilentParams(TMessage& message) {
  if (!message.HasPayload()) return {.strMsg = "TExceptionObjectInternal.SilentException : NIL PARAM"};
  try {
    auto params = message.Take<TExceptionParams>();
    params.strMsg += " | " + LocationText(params.PointerMsg);
    return params;
  } catch (const std::exception& error) {
    return {.strMsg = std::string("TExceptionObjectInternal.SilentException : INVALID PARAM: ") + error.what()};
  }
}

void ProcessSilentException(TMessage& message, TErrorReportSender& sender) {
  TExceptionParams params = TakeSilentParams(message);
  // Counted before the choice to send, so unsent errors use up numbers too: if only the first and
  // third errors are sent, their reports carry 1 and 3.
  const std::int32_t number = ++g_nSilentErrorNumber;
  const bool bSend = params.bSend || IsOneOf(params.etType, etCriticalException, etFeedback, etBugReport);
  if (bSend) {
    // The stacks are moved, but strMsg is copied because the log line below still reads it.
    TExceptionObjectInternal report({.strClassName = "Exception",
                                     .strMessage = params.strMsg,
                                     .etType = params.etType,
                                     .bSilent = true,
                                     .nErrorNumber = number,
                                     .LastExceptionStack = std::move(params.LastExceptionStack),
                                     .CurrentStack = std::move(params.CurrentStack)});
    report.HandleRaiseException(sender);
  }
  if (TakeExceptionLogBudget(bSend)) {
    AppendLogError("TExceptionObjectInternal.SilentException : bSend={} {}", BoolToLogText(bSend), params.strMsg);
  }
}

// With a payload the number is the one it brought; without one, a number is fetched here and the
// other facts keep their defaults.
TErrorReportFacts UnhandledFacts(TMessage& message) {
  if (!message.HasPayload()) return {.nErrorNumber = UnhandledExceptionNumber()};
  auto error = message.Take<TUnhandledException>();
  return {.strClassName = std::move(error.strClassName),
          .strMessage = std::move(error.strMessage),
          .nErrorNumber = error.nErrorNumber,
          .nCallerAddress = error.nCallerAddress,
          .strThreadInfo = std::move(error.strThreadInfo),
          .LastExceptionStack = std::move(error.LastExceptionStack)};
}

void ProcessRaiseException(TMessage& message, TErrorReportSender& sender) {
  TExceptionObjectInternal(UnhandledFacts(message)).HandleRaiseException(sender);
}

void ProcessSendStackOverflow(TMessage& message, TErrorReportSender& sender) {
  auto [stack, lines] = message.Take<TExceptionStackRec, std::vector<std::string>>();
  TExceptionObjectInternal report({.strClassName = "Exception",
                                   .strMessage = "EStackOverflow : SENT ON STARTUP",
                                   .LastExceptionStack = std::move(stack),
                                   .StackLines = std::move(lines)});
  report.CreateErrorDescription();
  report.SendError(sender);
}

// The limit is exclusive: exactly one second logs nothing, one nanosecond more does.
void LogIfSlow(const TStopwatch& watch, std::string_view text, PerformanceLogType area) {
  if (const std::int64_t elapsed = watch.ElapsedNanos(); elapsed > NanosPerSecond) {
    AppendLogPerformance(text, area, elapsed);
  }
}

void ProcessMessage(TMessage& message, TErrorReportSender& sender) {
  const TStopwatch watch;
  const std::string name = GetWindowMessageName(message.ID());
  // A message number without a case falls through the switch and does nothing.
  GuardedSilent("TExceptionObjectThread.ProcessMessage: Message: " + name + " | ", [&] {
    switch (message.ID()) {
      case WM_SILENT_EXCEPTION: return ProcessSilentException(message, sender);
      case WM_RAISE_EXCEPTION: return ProcessRaiseException(message, sender);
      case WM_SEND_STACK_OVERFLOW: return ProcessSendStackOverflow(message, sender);
    }
  });
  LogIfSlow(watch, "TExceptionObjectThread.ProcessMessage(" + name + ")", PerformanceLogType::pltThreads);
}

}  // namespace

TExceptionObjectThread::TExceptionObjectThread() {
  m_Thread.SetPriority(TThreadPriority::tpLowest);
  // The thread is still suspended here, so Execute cannot run before its ID is published.
  g_ExceptionThreadID = m_Thread.ThreadID();
}

TExceptionObjectThread::~TExceptionObjectThread() {
  // Cleared before the wait in Stop, so the ID no longer names a thread that is ending.
  g_ExceptionThreadID = 0;
  m_Thread.Stop();
}

void TExceptionObjectThread::Execute() {
  TErrorReportSender sender;
  while (auto message = m_Thread.Loop().Get()) {
    GuardedSilent(
        fmt::format("TExceptionObjectThread.Execute : Process message failed Msg={} Error=", message->ID()),
        [&] { message->IsThreadMessage() ? ProcessMessage(*message, sender) : TMessageLoop::Dispatch(*message); });
  }
}

std::unique_ptr<TExceptionObjectThread> CreateExceptionObjectThread() {
  const TStopwatch watch;
  std::unique_ptr<TExceptionObjectThread> thread;
  // The lambda assigns to the outer pointer, which stays null if the constructor throws.
  GuardedLog("TExceptionObjectThread.CreateExceptionObjectThread : Error=",
             [&] { thread = std::make_unique<TExceptionObjectThread>(); });
  LogIfSlow(watch, "TExceptionObjectThread : ", PerformanceLogType::pltException);
  return thread;
}

}  // namespace velmar
