// What error reports carry to the exception-report thread, and the call-stack tools behind them. Any thread.
// Code that only reports an error needs no more than logging/silent_error.h.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logging/silent_error.h"
#include "platform/date_time.h"
#include "platform/message.h"

namespace velmar {

class TThread;

struct TExceptionStackRec {
  TThreadID ThreadID = 0;
  TDateTime TimeStamp = 0;
  std::vector<std::uintptr_t> StackList;  // return addresses, innermost first
};

// The payload of WM_SILENT_EXCEPTION. A message without one means that the report could not be put together.
struct TExceptionParams {
  TErrorSender Sender;
  std::string strMsg;
  TExceptionType etType = TExceptionType::etException;
  bool bSend = false;  // a report is due, and only then are there stacks
  std::optional<TExceptionStackRec> LastExceptionStack;
  std::optional<TExceptionStackRec> CurrentStack;
  // The faulting instruction of an access violation. An address quoted in an error text may come from a server, so it
  // is never read and this stays 0.
  std::uintptr_t PointerMsg = 0;
};

// The payload of WM_RAISE_EXCEPTION: what only the failing thread knows of an exception that nobody caught.
struct TUnhandledException {
  std::string strClassName;
  std::string strMessage;
  std::uintptr_t nCallerAddress = 0;  // 0 when unknown, and for an exception that ended a thread
  std::optional<TExceptionStackRec> LastExceptionStack;
  std::int32_t nErrorNumber = 0;
  std::string strThreadInfo;  // of the thread that it ended, if any
};

// Routes the exceptions that escape the library's own threads to ExceptionThreadHandler.
void InstallExceptionHandlers();
void RemoveExceptionHandlers();

void ExceptionHandler(std::exception_ptr error) noexcept;
void ExceptionThreadHandler(const TThread& thread, std::exception_ptr error) noexcept;
std::int32_t UnhandledExceptionNumber();

// Error lines about exceptions share a budget of 100, which a due report may exceed. True when one may be written.
bool TakeExceptionLogBudget(bool bReportDue);

// Notes a stack overflow for the next start to report, at most once in five minutes.
void Overflow(std::span<const std::uintptr_t> stack) noexcept;

// Gives every silent exception to `callback`, unthrottled, in place of the report thread; null ends that. Returns the
// callback that it replaced.
TSilentErrorCallback DivertSilentExceptions(TSilentErrorCallback callback);

// The caller's return addresses; the entries past the outermost are 0.
using TStackAddresses = std::array<std::uintptr_t, 24>;
TStackAddresses CaptureStackAddresses();
// Each address on a line of its own, the line break in front.
std::string StackAddressesToStr(const TStackAddresses& addresses);

// The first address in the library's own code, past the standard library and the exception machinery; failing that
// the last one inside the library, or 0.
std::uintptr_t FindFirstOwnCaller(std::span<const std::uintptr_t> stack);

// Does nothing when the file cannot be opened.
void AppendTextToFile(const std::string& fileName, std::string_view text);

}  // namespace velmar
