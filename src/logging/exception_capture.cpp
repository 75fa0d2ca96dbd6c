/*
 * Turns reported errors, escaped exceptions and stack overflows into messages for the exception
 * thread, log lines and files, and limits how much a repeating failure can produce.
 * ReportSilentError goes through a replaceable callback, at first SilentException, which drops an
 * error, posts it bare or posts it with stacks. Escaped exceptions arrive through two handlers
 * that share HandleUnhandled, while Overflow writes to a file, the log and the registry. These
 * paths keep their counters and last times in g_State under one lock, so the limits apply to the
 * errors of all threads together.
 */
#include "logging/exception_capture.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/build_profile.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/registry_keys.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/message_loop.h"
#include "platform/number_text.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nReportIntervalSecs = 600;
constexpr std::int64_t c_nDeveloperReportIntervalSecs = 60;
constexpr std::int64_t c_nOverflowIntervalSecs = 300;
// Errors let through in one burst, the one that opens it included.
constexpr int c_nBurstLimit = 10;
// Log lines for unhandled exceptions before only those with a due report are still written;
// nothing here refills it.
constexpr int c_nLogBudget = 100;
constexpr std::int64_t c_nSlowStepMs = 10;
constexpr std::int64_t c_nSlowCallMs = 30;

// The intervals span the whole process, not one run of the library.
struct TCaptureState {
  // Held for every access to the fields below. The zero times make the first error of each kind
  // count as long overdue.
  TCriticalSection csException;
  TDateTime dtLstError = 0;
  // In ticks of GetNanoTickCount, unlike the TDateTime fields; 0 means that no burst has begun
  // yet.
  std::int64_t nBurstStart = 0;
  int nBurstCount = 0;
  TDateTime dtLastUnhandled = 0;
  std::int32_t nUnhandledNumber = 0;
  int nLogBudgetUsed = 0;
  TDateTime dtLastOverflow = 0;
};

constinit TCaptureState g_State;
// Null is allowed and makes ReportSilentError do nothing.
constinit std::atomic<TSilentErrorCallback> g_SilentErrorCallback = &TExceptionObject::SilentException;
// While set, it takes the errors that reach SilentException, ahead of the lock and the limits.
constinit std::atomic<TSilentErrorCallback> g_Diversion = nullptr;

// The limit itself counts as slow, so a limit of 0 always logs.
void LogIfSlow(const TStopwatch& watch, std::int64_t limitMs, std::string_view text) {
  if (watch.ElapsedMillis() < limitMs) return;
  AppendLogPerformance(text, PerformanceLogType::pltException, watch.ElapsedNanos());
}

// An empty stack gives no record, so has_value() on the result tells whether there are addresses
// to show.
std::optional<TExceptionStackRec> StackRecord(std::vector<std::uintptr_t> addresses) {
  if (addresses.empty()) return std::nullopt;
  return TExceptionStackRec{GetCurrentThreadID(), Now(), std::move(addresses)};
}

// The two captures are guarded and timed separately, so that a failure in the first still leaves
// the second to be tried.
void CaptureStacks(TExceptionParams& params) {
  TStopwatch watch;
  GuardedLog("TExceptionObject.SilentException : Exception on JclLastExceptStackList Error=",
             [&] { params.LastExceptionStack = StackRecord(LastExceptionStack()); });
  LogIfSlow(watch, c_nSlowStepMs, "TExceptionObject.SilentException : PopulateStacklist LastExceptionStack");

  watch.Restart();
  GuardedLog("TExceptionObject.SilentException : Exception on JclCreateThreadStackTraceFromID Error=",
             [&] { params.CurrentStack = StackRecord(CaptureStack()); });
  LogIfSlow(watch, c_nSlowStepMs, "TExceptionObject.SilentException : PopulateStacklist CurrentStack");
}

// False once the second that the burst began in has had its share of reports.
bool CountInBurst() {
  const std::int64_t now = GetNanoTickCount();
  // The window is fixed at its first error and does not slide. That error leaves the count at 0,
  // and the next nine raise it to 9, still under 10; the eleventh makes it 10 and gets false, as
  // do the rest until a second has passed since the start.
  if (g_State.nBurstStart != 0 && now - g_State.nBurstStart < NanosPerSecond) {
    return ++g_State.nBurstCount < c_nBurstLimit;
  }
  g_State.nBurstStart = now;
  g_State.nBurstCount = 0;
  return true;
}

// Moves dtLstError only when a report is due, so errors in between do not postpone the next one:
// with 600 seconds, errors at 0, 400 and 800 give reports at 0 and 800.
bool StartReportIfDue() {
  const TDateTime now = Now();
  const std::int64_t seconds = SecondsBetween(now, g_State.dtLstError);
  if (seconds < (IsDeveloperMode() ? c_nDeveloperReportIntervalSecs : c_nReportIntervalSecs)) return false;
  // Before the line is written, so that a failure to write it, which is reported here too, is not due again.
  const TDateTime previous = std::exchange(g_State.dtLstError, now);
  if (AppendLogError.Enabled()) {
    AppendLogError("TExceptionObject.SilentException : SecsBetween={} dtNow={} dtLstError={}", seconds,
                   DateTimeToLogStr(now), DateTimeToLogStr(previous));
  }
  return true;
}

// Called with the state's lock held, which both limit checks need.
void ForwardSilentException(TErrorSender sender, std::string_view text, TExceptionType type) {
  TExceptionParams params{.Sender = sender, .etType = type};
  try {
    // Both checks run before the decision, so a due report also counts in the burst. Of twelve
    // errors in a fresh second with a report due, the first is posted with stacks, the next nine
    // without, and the last two are dropped.
    const bool bWithinBurstLimit = CountInBurst();
    params.bSend = StartReportIfDue();
    if (!params.bSend && !bWithinBurstLimit) return;
    params.strMsg = text;
    if (params.bSend) CaptureStacks(params);

    const TStopwatch watch;
    Post(g_ExceptionThreadID.load(), WM_SILENT_EXCEPTION, std::move(params));
    LogIfSlow(watch, c_nSlowStepMs, "TExceptionObject.SilentException : SafePostThreadMessage ");
  } catch (const std::exception& error) {
    AppendLogError("TExceptionObject.SilentException : HasLastExcept={} HasCurrentStack={} Error={}",
                   BoolToLogText(params.LastExceptionStack.has_value()), BoolToLogText(params.CurrentStack.has_value()),
                   error.what());
    // The message goes out without parameters here, so its receiver must cope with having none.
    Post(g_ExceptionThreadID.load(), WM_SILENT_EXCEPTION);
  }
}

// Rethrowing is the way to get at the type and text behind an exception_ptr; a null one may not be
// rethrown and gets a fixed text.
TUnhandledException Describe(const std::exception_ptr& error) {
  if (!error) return {"NIL EXCEPTION", "NIL EXCEPTION"};
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return {CurrentExceptionClassName(), CurrentExceptionMessage()};
  }
}

void HandleUnhandled(const std::string& handler, const std::exception_ptr& error, const TThread* thread) {
  std::unique_lock lock(g_State.csException);
  const TDateTime now = Now();
  // The time moves at every unhandled exception, reported or not, so the interval is the quiet
  // time before this one. With exceptions at 0, 400 and 800 seconds, the last is not due by
  // interval, since only 400 seconds have passed.
  const bool bSendByInterval =
      SecondsBetween(now, std::exchange(g_State.dtLastUnhandled, now)) >= c_nReportIntervalSecs;

  TUnhandledException report = Describe(error);
  report.nErrorNumber = ++g_State.nUnhandledNumber;
  // The posting layer reports its own failures here, so it is not entered with the lock held.
  lock.unlock();

  // The first exception of the process is due whatever the interval says.
  const bool bDue = report.nErrorNumber < 2 || bSendByInterval || IsDeveloperMode();
  if (bDue) {
    GuardedLog(handler + " : Exception on JclLastExceptStackList Error=",
               [&] { report.LastExceptionStack = StackRecord(LastExceptionStack()); });
    // A known thread identifies the place by its id and name; without one, the report carries the
    // first caller in the library's own code, if a stack was captured.
    if (thread) {
      report.strThreadInfo = fmt::format("{} [{}]", thread->ThreadID(), thread->Name());
    } else if (report.LastExceptionStack) {
      report.nCallerAddress = FindFirstOwnCaller(report.LastExceptionStack->StackList);
    }
    SafePostThreadMessage(g_ExceptionThreadID.load(), WM_RAISE_EXCEPTION, report);
  }
  // Takes the lock itself, so it has to come after the unlock above.
  if (TakeExceptionLogBudget(bDue)) {
    AppendLogError("{} : SendByInterval={} Error={}", handler, BoolToLogText(bSendByInterval), report.strMessage);
  }
}

// Runs under Overflow's lock and guard. Addresses are written in decimal, one to a line, and the
// row of signs separates the entries of a day's file.
void WriteOverflowLog(std::span<const std::uintptr_t> stack) {
  std::string text = "StackOverflow " + GetVersionText32() + "\r\n";
  for (const std::uintptr_t address : stack) text += std::to_string(address) + "\r\n";
  text += std::string(43, '#') + "\r\n";

  const std::string folder = JoinPath(DataDirectory(), "Logs");
  ForceDirectories(folder);
  AppendTextToFile(JoinPath(folder, "LogStackOverflow_" + FormatDateTime("yyyy_mm_dd", Now()) + ".log"), text);
  AppendLogError("TExceptionObject.Overflow : STACKOVERFLOW \r\n{}", text);
}

// Not the standard library, an exception's constructor or one of the helpers that only throw.
bool IsOwnCode(const TCodeLocation& location) {
  const std::string& function = location.strFunction;
  return !function.starts_with("std::") && !location.strFile.starts_with("/usr/") &&
         !ContainsStr(function, "::Exception(") && !function.starts_with("velmar::Throw");
}

}  // namespace

bool detail::IsErrorSender(const void* sender) noexcept { return sender != nullptr; }

void TExceptionObject::SilentException(TErrorSender sender, std::string_view strMsg, TExceptionType etType) noexcept {
  // A diversion must not call SilentException while it is installed, or the two would call each
  // other without end.
  if (const TSilentErrorCallback diversion = g_Diversion) return diversion(sender, strMsg, etType);

  const TStopwatch whole;
  std::unique_lock lock(g_State.csException);
  const TStopwatch inside;
  ForwardSilentException(sender, strMsg, etType);
  const std::int64_t insideNs = inside.ElapsedNanos();
  lock.unlock();

  // `whole` includes the wait for the lock and `inside` does not, so the difference shows how long
  // other threads held this one up. Logging waits until the lock is released, and the text is
  // built only for a slow call; the 0 then lets it through.
  if (whole.ElapsedMillis() >= c_nSlowCallMs) {
    LogIfSlow(whole, 0, "TExceptionObject.SilentException : DelayInside=" + MicrosecondsToLogText(insideNs));
  }
}

void RaiseUnexpected(std::string_view text) noexcept { TExceptionObject::SilentException(nullptr, text); }

TSilentErrorCallback SetSilentErrorCallback(TSilentErrorCallback callback) {
  return g_SilentErrorCallback.exchange(callback);
}

void ReportSilentError(TErrorSender sender, std::string_view text, TExceptionType kind) noexcept {
  // The pointer is read once into a local, so another thread that sets null between the test and
  // the call does no harm.
  if (const TSilentErrorCallback callback = g_SilentErrorCallback) callback(sender, text, kind);
}

// Returns the previous diversion, so that a caller can put it back; null ends diverting.
TSilentErrorCallback DivertSilentExceptions(TSilentErrorCallback callback) { return g_Diversion.exchange(callback); }

std::string ExceptionReportKindToStr(TExceptionType kind) {
  switch (kind) {
    case TExceptionType::etException: return "Exception";
    case TExceptionType::etCriticalException: return "Critical Exception";
    case TExceptionType::etFeedback: return "Feedback";
    case TExceptionType::etBugReport: return "Bug report";
    default: return "Unknown";
  }
}

void InstallExceptionHandlers() { SetThreadExceptionHandler(&ExceptionThreadHandler); }

void RemoveExceptionHandlers() { SetThreadExceptionHandler(nullptr); }

void ExceptionHandler(std::exception_ptr error) noexcept {
  Guarded("TExceptionObject.ExceptionHandler",
          [&] { HandleUnhandled("TExceptionObject.ExceptionHandler", error, nullptr); });
}

void ExceptionThreadHandler(const TThread& thread, std::exception_ptr error) noexcept {
  Guarded("TExceptionObject.ExceptionThreadHandler",
          [&] { HandleUnhandled("TExceptionObject.ExceptionThreadHandler", error, &thread); });
}

std::int32_t UnhandledExceptionNumber() {
  const std::scoped_lock lock(g_State.csException);
  return g_State.nUnhandledNumber;
}

bool TakeExceptionLogBudget(bool bReportDue) {
  const std::scoped_lock lock(g_State.csException);
  // Due reports use up the budget too, but are still logged once it is spent: after 100 lines,
  // true comes back only for them.
  if (g_State.nLogBudgetUsed >= c_nLogBudget) return bReportDue;
  ++g_State.nLogBudgetUsed;
  return true;
}

void Overflow(std::span<const std::uintptr_t> stack) noexcept {
  const TStopwatch watch;
  {
    const std::scoped_lock lock(g_State.csException);
    const TDateTime now = Now();
    // Exactly 300 seconds is still too soon. The time is set before writing, so a failed write is
    // not tried again at the next overflow within the interval.
    if (SecondsBetween(now, g_State.dtLastOverflow) <= c_nOverflowIntervalSecs) return;
    g_State.dtLastOverflow = now;
    GuardedLog("TExceptionObject.Overflow : Error=", [&] { WriteOverflowLog(stack); });
  }
  try {
    TRegIniFile(ProgramRegistryKey()).WriteBool("MainForm", "StackOverflow", true);
  } catch (const std::exception&) {
    // The mark only prompts a report; the file and the error line already hold the facts.
  }
  LogIfSlow(watch, c_nSlowCallMs, "TExceptionObject.Overflow");
}

// Places beyond the captured depth stay 0, which StackAddressesToStr skips. The copy relies on
// CaptureStack giving no more than the requested number of addresses.
[[gnu::noinline]] TStackAddresses CaptureStackAddresses() {
  TStackAddresses addresses{};
  std::ranges::copy(CaptureStack(addresses.size(), 1), addresses.begin());
  return addresses;
}

std::string StackAddressesToStr(const TStackAddresses& addresses) {
  std::string text;
  for (const std::uintptr_t address : addresses) {
    // The line break comes before each address, so the text can be appended straight to a message,
    // and is empty when there are no addresses.
    if (address != 0) text += "\r\n" + IntToHex(address, 8);
  }
  return text;
}

// Gives 0 when the library is not among the loaded modules or no address lies in it.
std::uintptr_t FindFirstOwnCaller(std::span<const std::uintptr_t> stack) {
  const std::vector<TModuleInfo> modules = LoadedModules();
  const auto own = std::ranges::find(modules, LibraryLoadAddress(), &TModuleInfo::nBase);
  if (own == modules.end()) return 0;

  std::uintptr_t result = 0;
  for (const std::uintptr_t address : stack) {
    if (address < own->nBase || address > own->nBase + own->nSize) continue;
    // Kept even if the address cannot be located or is only a helper, so that without a recognised
    // own function the last address inside the library is returned.
    result = address;
    const std::optional<TCodeLocation> location = LocateAddress(address);
    if (location && IsOwnCode(*location)) break;
  }
  return result;
}

// Only Exception and types derived from it are swallowed; anything else reaches the caller.
void AppendTextToFile(const std::string& fileName, std::string_view text) {
  try {
    TFile(fileName, TFileMode::fmAppend).Write(text);
  } catch (const Exception&) {
    // Best effort: the callers are already dealing with a failure.
  }
}

}  // namespace velmar
