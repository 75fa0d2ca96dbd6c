#include "platform/process.h"

#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <climits>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

std::mutex g_csCommandLine;
std::optional<std::vector<std::string>> g_CommandLineOverride;
// Negative while the process is taken for itself.
std::atomic<std::int64_t> g_nProcessUserOverride{-1};

std::string ReadSystemFile(const std::string& path) {
  try {
    return ReadFileText(path);
  } catch (const Exception&) {
    return {};
  }
}

// Removes the first piece from the text and returns it.
std::string_view TakeUntil(std::string_view& text, char separator) {
  const std::string_view piece = text.substr(0, text.find(separator));
  text.remove_prefix(std::min(piece.size() + 1, text.size()));
  return piece;
}

// The values of the lines "<name><separator><value>".
std::vector<std::string> FieldValues(std::string_view text, std::string_view name, char separator = ':') {
  std::vector<std::string> values;
  while (!text.empty()) {
    std::string_view line = TakeUntil(text, '\n');
    if (Trim(TakeUntil(line, separator)) == name) values.emplace_back(Trim(line));
  }
  return values;
}

std::string FieldValue(std::string_view text, std::string_view name, char separator = ':') {
  const auto values = FieldValues(text, name, separator);
  return values.empty() ? std::string() : values.front();
}

template <class T>
T LeadingNumber(std::string_view text) {
  T number{};
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

std::int64_t KilobyteField(std::string_view text, std::string_view name) {
  return LeadingNumber<std::int64_t>(FieldValue(text, name)) * 1024;
}

// The blank-separated columns of a line of clock ticks, as nanoseconds.
template <std::size_t Count>
std::array<std::int64_t, Count> TickColumns(std::string_view line, int firstColumn) {
  std::array<std::int64_t, Count> times{};
  for (int column = 0; column < firstColumn; ++column) TakeUntil(line, ' ');
  for (std::int64_t& time : times) {
    time = LeadingNumber<std::int64_t>(TakeUntil(line, ' ')) * (1'000'000'000 / sysconf(_SC_CLK_TCK));
  }
  return times;
}

std::string HardwareAddress(const ifaddrs& adapter) {
  if (!adapter.ifa_addr || adapter.ifa_addr->sa_family != AF_PACKET) return {};
  const auto& link = *reinterpret_cast<const sockaddr_ll*>(adapter.ifa_addr);
  const std::span bytes(link.sll_addr, 6);
  if (link.sll_halen != bytes.size() || std::ranges::count(bytes, 0) == std::ssize(bytes)) return {};
  return fmt::format("{:02X}", fmt::join(bytes, "-"));
}

}  // namespace

std::uint32_t CurrentProcessId() { return getpid(); }

std::vector<std::uint32_t> RunningProcessIds() {
  std::vector<std::uint32_t> ids;
  for (const TFileInfo& folder : ListDirectories("/proc")) {
    if (const auto id = LeadingNumber<std::uint32_t>(folder.strName)) ids.push_back(id);
  }
  std::ranges::sort(ids);
  return ids;
}

std::vector<std::string> CommandLineArguments() {
  if (const std::lock_guard lock(g_csCommandLine); g_CommandLineOverride) return *g_CommandLineOverride;
  const std::string commandLine = ReadSystemFile("/proc/self/cmdline");
  std::string_view rest = commandLine;
  TakeUntil(rest, '\0');
  std::vector<std::string> arguments;
  while (!rest.empty()) arguments.emplace_back(TakeUntil(rest, '\0'));
  return arguments;
}

void OverrideCommandLineForTests(std::optional<std::vector<std::string>> arguments) {
  const std::lock_guard lock(g_csCommandLine);
  g_CommandLineOverride = std::move(arguments);
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());  // NOLINT(concurrency-mt-unsafe): nothing here sets the environment
  return value ? std::optional<std::string>(value) : std::nullopt;
}

std::string ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The kernel's map names the file in full, even if the host loaded it by a relative path and has moved since.
std::string LibraryPath() {
  const auto here = reinterpret_cast<std::uintptr_t>(&LibraryPath);
  const std::string map = ReadSystemFile("/proc/self/maps");
  for (std::string_view rest = map; !rest.empty();) {
    const std::string_view line = TakeUntil(rest, '\n');
    const char* const lineEnd = line.data() + line.size();
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    const char* const dash = std::from_chars(line.data(), lineEnd, start, 16).ptr;
    if (dash != lineEnd) std::from_chars(dash + 1, lineEnd, end, 16);
    const std::size_t path = line.find('/');
    if (start <= here && here < end && path != line.npos) return std::string(line.substr(path));
  }
  const auto location = LocateAddress(here);
  return location ? location->strModule : ExecutablePath();
}

std::uint32_t ProcessUserId() {
  const std::int64_t user = g_nProcessUserOverride.load(std::memory_order_relaxed);
  return user < 0 ? geteuid() : static_cast<std::uint32_t>(user);
}

void OverrideProcessUserForTests(std::optional<std::uint32_t> user) {
  g_nProcessUserOverride.store(user ? std::int64_t{*user} : -1, std::memory_order_relaxed);
}

std::string HostName() {
  std::array<char, HOST_NAME_MAX + 1> name{};
  gethostname(name.data(), name.size() - 1);
  return name.data();
}

std::string ComputerName() {
  const auto host = HostName();
  return UpperCase(LeftStr(host.substr(0, host.find('.')), 15));
}

std::string UserName() {
  passwd entry{};
  passwd* found = nullptr;
  std::array<char, 4096> texts;
  getpwuid_r(ProcessUserId(), &entry, texts.data(), texts.size(), &found);
  return found ? found->pw_name : "";
}

std::string MacAddress() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return {};
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> adapters(first, freeifaddrs);
  std::string idle;
  for (const ifaddrs* adapter = first; adapter; adapter = adapter->ifa_next) {
    std::string address = HardwareAddress(*adapter);
    if (!address.empty() && (adapter->ifa_flags & IFF_RUNNING)) return address;
    if (idle.empty()) idle = address;
  }
  return idle;
}

TOperatingSystemInfo QueryOperatingSystem() {
  utsname names{};
  uname(&names);
  TOperatingSystemInfo info{names.sysname, FieldValue(ReadSystemFile("/etc/os-release"), "PRETTY_NAME", '='),
                            names.release};
  std::erase(info.strDistribution, '"');
  std::string_view release = names.release;
  info.nMajor = LeadingNumber<int>(TakeUntil(release, '.'));
  info.nMinor = LeadingNumber<int>(release);
  return info;
}

TMemoryInfo QueryMemory() {
  constexpr rlim_t kUserAddressSpace = rlim_t{1} << 47;
  rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
  getrlimit(RLIMIT_AS, &limit);
  const std::string system = ReadSystemFile("/proc/meminfo");
  const std::string process = ReadSystemFile("/proc/self/status");
  const std::int64_t mapped = KilobyteField(process, "VmSize");
  return {.nTotalPhysical = KilobyteField(system, "MemTotal"),
          .nAvailablePhysical = KilobyteField(system, "MemAvailable"),
          .nAvailableVirtual = static_cast<std::int64_t>(std::min(limit.rlim_cur, kUserAddressSpace)) - mapped,
          .nProcessResident = KilobyteField(process, "VmRSS"),
          .nProcessPeakResident = KilobyteField(process, "VmHWM"),
          .nProcessVirtual = mapped,
          .nTotalSwap = KilobyteField(system, "SwapTotal"),
          .nAvailableSwap = KilobyteField(system, "SwapFree")};
}

TProcessorInfo QueryProcessor() {
  const std::string text = ReadSystemFile("/proc/cpuinfo");
  const auto packages = FieldValues(text, "physical id");
  const auto coreIds = FieldValues(text, "core id");
  std::set<std::pair<std::string, std::string>> cores;
  for (std::size_t i = 0; i < std::min(packages.size(), coreIds.size()); ++i) cores.emplace(packages[i], coreIds[i]);
  const auto logical = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  return {.strBrand = FieldValue(text, "model name"),
          .dMegahertz = LeadingNumber<double>(FieldValue(text, "cpu MHz")),
          .nPhysicalCores = cores.empty() ? logical : static_cast<int>(cores.size()),
          .nLogicalProcessors = logical};
}

TCpuTimes SystemCpuTimes() {
  const auto [user, nice, kernel, idle, ioWait, interrupts, softInterrupts] =
      TickColumns<7>(FieldValue(ReadSystemFile("/proc/stat"), "cpu", ' '), 0);
  return {user + nice, kernel + interrupts + softInterrupts, idle + ioWait};
}

std::optional<TCpuTimes> ProcessCpuTimes(std::uint32_t processId) {
  const std::string line = ReadSystemFile(fmt::format("/proc/{}/stat", processId));
  // The program's name, in brackets, may itself hold blanks and brackets.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == line.npos) return std::nullopt;
  const auto [user, kernel] = TickColumns<2>(std::string_view(line).substr(nameEnd), 12);
  return TCpuTimes{user, kernel};
}

}  // namespace velmar
