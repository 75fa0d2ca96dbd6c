/*
 * Turns the facts of one error into a text, saves it and posts it as a form. The constructor
 * collects two lists, the error lines and the stack and memory lines, and sends the usage
 * statistics. CreateErrorDescription then adds the version and the header and joins the second
 * list to the first, after which SendError can log and post the whole. Searches of the stack
 * section and the low-memory flag depend on lines gathered earlier, so the order of the steps
 * matters.
 */
#include "logging/error_report.h"

#include <algorithm>

#include "core/build_profile.h"
#include "core/guarded.h"
#include "core/log_text.h"
#include "core/proxy_settings.h"
#include "core/user_folder.h"
#include "logging/error_report_header.h"
#include "logging/log.h"
#include "logging/statistic_config.h"
#include "logging/usage_statistics.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using enum TExceptionType;

constexpr std::int64_t c_nLowFreeMemoryKB = 1'000'000;
constexpr std::int64_t c_nLowTotalMemoryKB = 8'000'000;
constexpr std::size_t c_nMaxStatisticLength = 255;
constexpr std::size_t c_nMinAddressLength = 8;
// Of the unnamed types, the only one that is described like an exception.
constexpr TExceptionType c_etLast{255};

std::string WholeNumberText(std::int64_t number) { return Format("%.0n", static_cast<Extended>(number)); }

// With the default limit of 0, no amount from zero up turns red. 512,000,000 bytes are 500,000 kb,
// which is red under a limit of 1,000,000.
std::string KilobytesText(std::int64_t bytes, std::int64_t redBelowKB = 0) {
  const std::int64_t kilobytes = bytes / 1024;
  const std::string text = WholeNumberText(kilobytes) + " kb";
  return kilobytes < redBelowKB ? InColor("red", text) : text;
}

std::string FreeDiskSpaceText() {
  const std::int64_t bytes = FreeDiskSpace(DataDirectory());
  return bytes > 0 ? WholeNumberText(bytes / (1024 * 1024)) + " MB" : " - ";
}

std::int64_t MemoryLoadPercent(const TMemoryInfo& memory) {
  const std::int64_t total = memory.nTotalPhysical;
  // Multiplied before dividing, since the quotient of two integers would drop the fraction: 4,000
  // free of 16,000 gives 1,200,000 / 16,000 = 75.
  return total > 0 ? (total - memory.nAvailablePhysical) * 100 / total : 0;
}

bool HasAddresses(const std::optional<TExceptionStackRec>& stack) { return stack && !stack->StackList.empty(); }

// Makes the text by which equal errors are counted together. An unhandled error with a known
// address is named by its place in the code, others by their message. "Access violation at
// 00ABCDEF in lib+1C" loses the offset from the last plus sign on, then the address, and becomes
// "Access violation at  in lib".
std::string NormalisedMessage(const TErrorReportFacts& facts) {
  const bool hasLocation = !facts.bSilent && facts.nCallerAddress != 0;
  std::string text = hasLocation ? DescribeAddress(facts.nCallerAddress) : facts.strMessage;
  if (ContainsStr(text, "Access violation")) {
    const std::size_t offset = text.rfind('+');
    text = RemoveHexAddresses(text.substr(0, offset == 0 ? text.npos : offset));
  }
  return LeftStr(text, c_nMaxStatisticLength);
}

}  // namespace

void TErrorReportSender::Post(std::string form) {
  const std::string server = SettingText("error_reports.server");
  if (server.empty()) return;
  THttpRequest request{
      .Method = THttpMethod::hmPost,
      .strUrl = BuildUrl(server) + "software/error/",
      .Headers = {{"User-Agent", "Brivanto/2024 (velmar/5)"}, {"Content-Type", "application/x-www-form-urlencoded"}},
      .strBody = std::move(form)};
  ConfigureHttpProxy(request);

  // It joins the list only once it has started; the splice keeps the iterator valid.
  std::list<THttpClient> started(1);
  const auto client = started.begin();
  // The callback erases through the iterator, so it must not run before the splice below. It also
  // holds `this`, so the sender must stay in place while a request is under way. If the start
  // throws, the local list drops the client and m_lstClients is untouched.
  client->SendAsync(std::move(request), [this, client](const THttpResponse&) { m_lstClients.erase(client); });
  m_lstClients.splice(m_lstClients.end(), started);
}

// Types outside both branches get no lines here, and their text begins with what
// CreateErrorDescription adds. The first test relies on the order of the enumeration's values up
// to etInfo.
TExceptionObjectInternal::TExceptionObjectInternal(const TErrorReportFacts& facts)
    : m_nErrorNumber(facts.nErrorNumber), m_bSilentMode(facts.bSilent), m_etType(facts.etType) {
  if (IsFromUser()) {
    m_bSilentMode = true;
    m_lstError = {ExceptionReportKindToStr(m_etType) + ": " + facts.strMessage, ReportSeparator()};
    AddStackAndMemoryInfo(facts);
  } else if (m_etType <= etInfo || m_etType == c_etLast) {
    AddExceptionLines(facts);
    AddStackAndMemoryInfo(facts);
    // Searches the lines that the call above has just gathered, so it cannot come earlier.
    m_bSilentMode = m_bSilentMode || StackSectionContains("Detour_UxTheme_OpenThemeDataForDPI");
  }
  // Comes last because AddMemoryLines must have set the low-memory flag that tells the two kinds
  // of crash apart.
  if (facts.bSendStatistic) SendExceptionStatistic(facts);
}

bool TExceptionObjectInternal::IsFromUser() const { return IsOneOf(m_etType, etFeedback, etBugReport); }

void TExceptionObjectInternal::AddExceptionLines(const TErrorReportFacts& facts) {
  m_lstError = {"Exception class : " + facts.strClassName, "Exception Msg : " + facts.strMessage,
                facts.strThreadInfo.empty() ? "Exception Addr: " + IntToHex(facts.nCallerAddress)
                                            : "Thread: " + facts.strThreadInfo,
                ReportSeparator()};
}

void TExceptionObjectInternal::AddStackAndMemoryInfo(const TErrorReportFacts& facts) {
  if (!IsFromUser()) {
    // A failure while gathering the stacks becomes a line of the report, behind those already
    // collected, and the memory figures still follow.
    Guarded([&] { AddStacks(facts); },
            [this](const std::string& error) {
              m_lstStackList.push_back(error.empty() ? "FAIL IN GETTING STACK TREE : Unknown Error"
                                                     : "FAIL IN GETTING STACK TREE: " + error);
            });
  }
  m_lstStackList.push_back(ReportSeparator());
  AddMemoryLines(facts.Memory);
}

void TExceptionObjectInternal::AddStacks(const TErrorReportFacts& facts) {
  const bool hasAddresses = HasAddresses(facts.LastExceptionStack) || HasAddresses(facts.CurrentStack);
  SendStatistic(TVelmarStatisticType::stExceptionStack, hasAddresses ? "Present" : "Missing");

  if (facts.StackLines) {
    // Replaces the whole list, which is still empty at this point. Lines added before this would
    // be lost.
    m_lstStackList = *facts.StackLines;
  } else {
    if (facts.LastExceptionStack) AddStackRecLines("LAST EXCEPTION STACK:", *facts.LastExceptionStack);
    if (facts.LastExceptionStack && facts.CurrentStack) m_lstStackList.push_back(ReportSeparator());
    if (facts.CurrentStack) AddStackRecLines("CURRENT STACK:", *facts.CurrentStack);
  }
  // Looks through whichever lines were chosen above, ready-made or built from addresses.
  if (StackSectionContains("Unknown function at TMethodImplementationIntercept")) {
    SendStatistic(TVelmarStatisticType::stUnknownFuncException, "");
  }
  m_lstStackList.push_back(ReportSeparator());
}

void TExceptionObjectInternal::AddStackRecLines(std::string_view title, const TExceptionStackRec& stack) {
  m_lstStackList.emplace_back(title);
  m_lstStackList.push_back(
      Format("Lista da pilha, gerada %s, ThreadID %.8x", DateTimeToLogStr(stack.TimeStamp), stack.ThreadID));
  for (const std::uintptr_t address : stack.StackList) m_lstStackList.push_back(LocationText(address));
}

void TExceptionObjectInternal::AddMemoryLines(const TMemoryInfo& memory) {
  // The same limit that colours the free virtual memory red below, so the flag and the text agree.
  m_bLowVirtualMem = memory.nAvailableVirtual / 1024 < c_nLowFreeMemoryKB;
  m_lstStackList.push_back("Free Disk Space        : " + FreeDiskSpaceText());
  // The last figure is the desktop program's, which never runs on this system.
  m_lstStackList.push_back(
      fmt::format("Mem Load          : {} % ... - Memoria Em Uso (Platform) :  - ", MemoryLoadPercent(memory)));
  // The total of the virtual memory is the sum of what is free and what the process has taken.
  m_lstStackList.push_back(Join(
      std::array{
          Format("Mem Fisica Livre / Total  : %s / %s ", KilobytesText(memory.nAvailablePhysical, c_nLowFreeMemoryKB),
                 KilobytesText(memory.nTotalPhysical, c_nLowTotalMemoryKB)),
          Format("Mem PageFile Livre / Total  : %s / %s", KilobytesText(memory.nAvailableSwap),
                 KilobytesText(memory.nTotalSwap)),
          Format("Mem Virtual Livre / Total  : %s / %s", KilobytesText(memory.nAvailableVirtual, c_nLowFreeMemoryKB),
                 KilobytesText(memory.nAvailableVirtual + memory.nProcessVirtual))},
      " - "));
}

bool TExceptionObjectInternal::StackSectionContains(std::string_view part) const {
  return std::ranges::any_of(m_lstStackList, [&](const std::string& line) { return ContainsStr(line, part); });
}

void TExceptionObjectInternal::SendExceptionStatistic(const TErrorReportFacts& facts) const {
  const std::string_view handledKind = m_etType == etInfo ? "Info" : "Silent";
  const std::string_view crashKind = m_bLowVirtualMem ? "Crash LowVirtualMemory" : "Crash";
  // Goes by the silence that the facts state, not by m_bSilentMode, which the constructor may have
  // switched on since. The type etInfo makes a difference only for a handled error.
  SendStatistic(TVelmarStatisticType::stException, facts.bSilent ? handledKind : crashKind, facts.strClassName,
                NormalisedMessage(facts));
}

// Meant for one call per report: another would append the number, the header and the stacks a
// second time.
void TExceptionObjectInternal::CreateErrorDescription() {
  m_strVersion = GetVersionText();
  if (!IsFromUser()) {
    m_lstError.push_back(fmt::format("{} - Error Number : {}",
                                     m_bSilentMode ? "SILENT MODE" : "!WARNING! - NOT SILENT MODE", m_nErrorNumber));
    m_lstError.push_back(ReportSeparator());
  }
  std::ranges::move(ErrorReportHeader(m_strVersion), std::back_inserter(m_lstError));
  m_lstError.push_back(Trim(Join(m_lstStackList, "\r\n")));

  // A file that cannot be written costs only a log line, so the report can still be sent.
  Guarded([this] { ReplaceFile(JoinPath(GetUserDirPath(), "Erro.log"), GetText()); },
          [](const std::string&) {
            AppendLogError("TExceptionObjectInternal.CreateErrorDescription : Não pode salvar arquivo de erro");
          });
}

std::string TExceptionObjectInternal::GetText() const {
  return m_lstError.empty() ? "" : Join(m_lstError, "\r\n") + "\r\n";
}

// Needs CreateErrorDescription first, which sets the version and completes the text. The text is
// logged before it is posted, so it is kept locally even if nothing arrives.
void TExceptionObjectInternal::SendError(TErrorReportSender& sender) const {
  GuardedLog("TExceptionObjectInternal.SendError : ", [&] {
    const std::string text = GetText();
    AppendLogError("Exception:  Version={} SilentMode={:d}\r\n{}\r\n", m_strVersion, m_bSilentMode, text);
    // The service takes the values as they stand, without percent-encoding.
    sender.Post(fmt::format("strVersion={}&str_error={}&bSilentMode={:d}&nErrorType={}", m_strVersion, text,
                            m_bSilentMode, Ord(m_etType)));
  });
}

void TExceptionObjectInternal::HandleRaiseException(TErrorReportSender& sender) {
  CreateErrorDescription();
  SendError(sender);
  if (!m_bSilentMode) AppendLogError("TExceptionObjectInternal.HandleRaiseException : Exception not handled");
}

std::string LocationText(std::uintptr_t address) {
  const std::string text = "[" + IntToHex(address, 8) + "]";
  // Address 0 gives only "[00000000]", with no attempt to describe code there.
  return address == 0 ? text : text + " " + DescribeAddress(address);
}

std::string RemoveHexAddresses(std::string_view text) {
  std::string result;
  for (;;) {
    const std::size_t start = text.find_first_of("(0[");
    const std::size_t end = text.find_first_not_of("0123456789ABCDEF()[]", start);
    // Reached when no run is left and also when a run lasts to the end of the text, which is
    // therefore kept.
    if (end == text.npos) return result.append(text);
    // In "at 00ABCDEF in" the run has eight characters, so only "at " is taken over. In "(0x1F)"
    // it is "(0", two characters, and stays. A run has at least its first character, so each pass
    // shortens the text and the loop ends.
    result.append(text.substr(0, end - start >= c_nMinAddressLength ? start : end));
    text.remove_prefix(end);
  }
}

}  // namespace velmar
