#include "platform/resource_readings.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"

namespace velmar {
namespace {

std::string ReadText(const std::string& path) {
  try {
    return ReadFileText(path);
  } catch (...) {
    return {};
  }
}

// Whole disks have a "device" link in their sysfs entry; partitions and virtual devices of their own do not count.
bool IsWholeDisk(const std::string& name) {
  std::error_code error;
  const std::filesystem::path entry = std::filesystem::path("/sys/block") / name;
  return std::filesystem::exists(entry / "device", error) && !name.starts_with("loop") && !name.starts_with("ram");
}

}  // namespace

std::optional<TProcessIoCounters> ReadProcessIoCounters() {
  std::istringstream in(ReadText("/proc/self/io"));
  TProcessIoCounters counters;
  int found = 0;
  std::string name;
  std::uint64_t value = 0;
  while (in >> name >> value) {
    if (name == "syscr:") counters.nReadOperations = value, ++found;
    if (name == "syscw:") counters.nWriteOperations = value, ++found;
    if (name == "rchar:") counters.nReadBytes = value, ++found;
    if (name == "wchar:") counters.nWriteBytes = value, ++found;
  }
  if (found < 4) return std::nullopt;
  return counters;
}

std::vector<std::string> RunningProcessNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string pid = it->path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string name = ReadText(it->path().string() + "/comm");
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

bool TDiskTimeCounter::Open() {
  m_Last.reset();
  return Sample().has_value();
}

std::optional<TDiskTimeCounter::TSample> TDiskTimeCounter::Sample() {
  const std::string text = ReadText("/proc/diskstats");
  if (text.empty()) return std::nullopt;
  TSample sample{.nTakenAtMilliseconds = GetTickCount64()};
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string major;
    std::string minor;
    std::string name;
    fields >> major >> minor >> name;
    // After the name: reads, merged, sectors, ms; writes, merged, sectors, ms; in flight; then io_ticks.
    std::uint64_t values[10] = {};
    for (auto& value : values) fields >> value;
    if (!fields || !IsWholeDisk(name)) continue;
    sample.nBusyMilliseconds += values[9];
    ++sample.nDisks;
  }
  return sample;
}

std::optional<double> TDiskTimeCounter::Collect() {
  const auto now = Sample();
  if (!now) return std::nullopt;
  const auto last = std::exchange(m_Last, now);
  if (!last) return 0.0;
  const std::int64_t elapsed = now->nTakenAtMilliseconds - last->nTakenAtMilliseconds;
  if (elapsed <= 0 || now->nDisks == 0 || now->nDisks != last->nDisks) return 0.0;
  const double busy = static_cast<double>(now->nBusyMilliseconds - last->nBusyMilliseconds);
  return std::min(100.0, 100.0 * busy / static_cast<double>(elapsed) / static_cast<double>(now->nDisks));
}

}  // namespace velmar
