/*
 * Describes the program, its connections and its machine in three blocks of lines, each closed by
 * a separator. The connection block works on one snapshot of the login records, while the others
 * ask the settings and the system at the time of the call. Values out of the ordinary are marked
 * up in colour or bold, and several lines hold fixed figures to keep the expected layout.
 */
#include "logging/error_report_header.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/build_profile.h"
#include "core/globals.h"
#include "core/translator.h"
#include "logging/connection_diagnostics.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace velmar {
namespace {

using TLines = std::vector<std::string>;

constexpr std::size_t c_nSeparatorLength = 150;
constexpr std::string_view c_strDevelopmentVersion = "6.0.0.0";

// A developer's mode, the development version and a language other than PT_BR are highlighted, so
// that such reports stand out from those of ordinary clients.
std::string InfoLine(std::string_view version) {
  const TVelmarLanguage language = CurrentLanguage();
  const std::string languageCode = UpperCase(LanguageToLocaleStr(language));
  return fmt::format(
      "Info            : {} - {} (Classic) - {} - {}", IsDeveloperMode() ? InColor("darkblue", "Developer") : "Client",
      version == c_strDevelopmentVersion ? InColor("darkblue", version) : std::string(version),
      language == TVelmarLanguage::PT_BR ? languageCode : "<b>" + languageCode + "</b>", InColor("red", "32 bits"));
}

// The service expects the lines about the desktop program from every product. Here their figures never change.
void AddProgramLines(TLines& lines, std::string_view version) {
  lines.push_back(InfoLine(version));
  lines.push_back("Prog Path       : " + DataDirectory() + " ");
  lines.push_back("Run Path        : " + ExtractFilePath(ExecutablePath()) + " ");
  lines.push_back("Warsaw          : Not installed - Protection active");
  lines.push_back("LoginInfos      : FirstLogin=False FreshInstall=False ImportedConfig=False");
  lines.push_back("Janelas: 0 - GDI Objects: 0 - User Objects: 0Not installed ExtendedHours:0 ExtendedDailyHours:0");
}

std::string ElapsedText(TDateTime start) {
  // A start of 0 means not logged in; written as a negation, the test also catches a value that is
  // not a number.
  if (!(start > 0)) return "-";
  // Logins are stamped by the server's clock, so the difference is taken on that clock too, and
  // one that runs behind the stamp gives 0, not a negative time. The unit is days: 1.25 gives "1
  // days " and then the time of day for the remaining quarter.
  const TDateTime elapsed = std::max(GetServerDateTime() - start, 0.0);
  return (elapsed >= 1 ? fmt::format("{} days ", Trunc(elapsed)) : "") + TimeToStr(elapsed);
}

std::string ServerText(const TConnectionTime& connection) {
  return connection.strServer.empty() ? "-" : connection.strServer;
}

void AddConnectionLines(TLines& lines) {
  // One copy serves all the lines, so they agree with each other and the records are not locked
  // while the text is made.
  const TConnectionTimes times = g_ConnectionDiagnostics.Snapshot();
  lines.push_back(Format("Tempo : %s > Application Running", ElapsedText(0)));
  // Without clients there are no such lines, while the two connections below have theirs even when
  // logged out, with "-" for time and server.
  for (const auto& [index, zephel] : times.Zephel) {
    lines.push_back(Format("Tempo : %s - Servidor : %s (%s) > ZephelProxy ( %s )", ElapsedText(zephel.dtLogin),
                           ServerText(zephel), zephel.strExchanges, "23"));
  }
  lines.push_back(Format("Tempo : %s - Servidor : %s > KrovanProxy ( %s )", ElapsedText(times.Krovan.dtLogin),
                         ServerText(times.Krovan), "42"));
  lines.push_back(Format("Tempo : %s - Servidor : %s > InfoProxy ( %s )", ElapsedText(times.Info.dtLogin),
                         ServerText(times.Info), "19"));
}

// 18 for the kernel release "6.1.18-amd64".
int KernelPatchLevel(std::string_view release) {
  const std::vector<std::string> parts = Split(release, '.');
  // Fewer than three parts, or a third part that does not begin with a digit, gives 0.
  return parts.size() < 3 ? 0 : StrToIntDef(parts[2].substr(0, parts[2].find_first_not_of("0123456789")), 0);
}

std::string SystemLine() {
  const TOperatingSystemInfo system = QueryOperatingSystem();
  // The build is written in hexadecimal, so a patch level of 18 reads 12. The system's name is red
  // for each major version but 10.
  return Format("Sistema    : %s %s, Version: %d.%d, Build: %x, Service Pack: %s, Release: %s",
                system.nMajor == 10 ? system.strName : InColor("red", system.strName),
                system.strDistribution + " [64 Bits]", system.nMajor, system.nMinor,
                KernelPatchLevel(system.strRelease), "", " " + system.strRelease);
}

// Clock rates are sold in halves and thirds of 100 MHz.
std::int64_t UsualFrequency(double megahertz) {
  const std::int64_t measured = Round(megahertz);
  const std::int64_t rest = measured % 100;
  const auto distance = [rest](std::int64_t step) { return std::abs(step - rest); };
  // 2,394 MHz has a rest of 94, which is nearest to 100, and becomes 2,400. Of two equally near
  // steps the first wins: 2,658 lies 8 from both 50 and 66, and becomes 2,650.
  return measured - rest + std::ranges::min({0, 33, 50, 66, 100}, {}, distance);
}

// Every 64-bit processor has MMX, and none has the division fault.
std::string ProcessorLine() {
  const TProcessorInfo processor = QueryProcessor();
  // The maker is the brand's text up to its first space or bracket, or all of it if it has
  // neither.
  const std::string maker = processor.strBrand.substr(0, processor.strBrand.find_first_of(" ("));
  return Format("Processador: %s, %s, %d MHz %s%s", maker, processor.strBrand, UsualFrequency(processor.dMegahertz),
                "MMX", "");
}

void AddMachineLines(TLines& lines) {
  lines.push_back(SystemLine());
  lines.push_back(fmt::format("Build      :{}", c_LibraryVersion.nBuild));
  lines.push_back(ProcessorLine());
  lines.push_back(Format("Monitor    : %dx%d pixels, %d bpp", 0, 0, 32));
}

}  // namespace

std::vector<std::string> ErrorReportHeader(std::string_view version) {
  TLines lines;
  AddProgramLines(lines, version);
  lines.push_back(ReportSeparator());
  AddConnectionLines(lines);
  lines.push_back(ReportSeparator());
  AddMachineLines(lines);
  lines.push_back(ReportSeparator());
  return lines;
}

std::string ReportSeparator() { return std::string(c_nSeparatorLength, '-'); }

std::string InColor(std::string_view color, std::string_view text) {
  return fmt::format(R"(<b><span style="color:{}">{}</span></b>)", color, text);
}

}  // namespace velmar
