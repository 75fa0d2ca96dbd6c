// One error report: the exception, a description of the library and its machine, the call stacks and the memory
// figures. The exception-report thread builds, saves and sends it.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logging/exception_capture.h"
#include "platform/https.h"
#include "platform/process.h"

namespace velmar {

// The reports that are on their way to the service that the setting "error_reports.server" names. They finish on the
// owning thread's loop; what is unfinished when this is destroyed is dropped.
class TErrorReportSender {
 public:
  // Does nothing while no server is set. Nobody hears how it went, and nothing is retried.
  void Post(std::string form);

 private:
  std::list<THttpClient> m_lstClients;
};

struct TErrorReportFacts {
  std::string strClassName = "NIL EXCEPTION";
  std::string strMessage = "NIL EXCEPTION";
  TExceptionType etType = TExceptionType::etException;
  bool bSilent = false;  // the error was handled
  bool bSendStatistic = true;
  std::int32_t nErrorNumber = 0;
  std::uintptr_t nCallerAddress = 0;
  std::string strThreadInfo;
  std::optional<TExceptionStackRec> LastExceptionStack;
  std::optional<TExceptionStackRec> CurrentStack;
  std::optional<std::vector<std::string>> StackLines;  // shown in place of both stacks
  TMemoryInfo Memory = QueryMemory();
};

class TExceptionObjectInternal {
 public:
  // Builds the first part of the text, and sends the usage statistics.
  explicit TExceptionObjectInternal(const TErrorReportFacts& facts);

  // Completes the text and saves it as "Erro.log" in the user folder.
  void CreateErrorDescription();
  // Writes the text to the error log, and posts it.
  void SendError(TErrorReportSender& sender) const;
  // Both of the above.
  void HandleRaiseException(TErrorReportSender& sender);

  std::string GetText() const;
  std::int32_t ErrorNumber() const { return m_nErrorNumber; }
  bool SilentMode() const { return m_bSilentMode; }

 private:
  bool IsFromUser() const;
  void AddExceptionLines(const TErrorReportFacts& facts);
  void AddStackAndMemoryInfo(const TErrorReportFacts& facts);
  void AddStacks(const TErrorReportFacts& facts);
  void AddStackRecLines(std::string_view title, const TExceptionStackRec& stack);
  void AddMemoryLines(const TMemoryInfo& memory);
  bool StackSectionContains(std::string_view part) const;
  void SendExceptionStatistic(const TErrorReportFacts& facts) const;

  std::vector<std::string> m_lstError;
  std::vector<std::string> m_lstStackList;
  std::string m_strVersion;
  std::int32_t m_nErrorNumber;
  bool m_bSilentMode;
  bool m_bLowVirtualMem = false;
  TExceptionType m_etType;
};

// The address in brackets, and then what is known of the code there.
std::string LocationText(std::uintptr_t address);

// Removes each run of eight or more upper-case hexadecimal digits and brackets that begins with "0", "(" or "[", unless
// it ends the text. Addresses differ between machines, and would keep one error from being counted as one.
std::string RemoveHexAddresses(std::string_view text);

}  // namespace velmar
