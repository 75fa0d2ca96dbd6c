// What the files thread measures of the machine for its health log that platform/process.h does not: the time the
// disks are busy, the input and output of this process, and the names of the running programs. Any thread. What
// cannot be read is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar {

struct TProcessIoCounters {
  std::uint64_t nReadOperations = 0;
  std::uint64_t nWriteOperations = 0;
  std::uint64_t nReadBytes = 0;
  std::uint64_t nWriteBytes = 0;
};
std::optional<TProcessIoCounters> ReadProcessIoCounters();

// The executable names of the running processes, as they are.
std::vector<std::string> RunningProcessNames();

// The share of time that the whole disks were busy between two collections, averaged over the disks, in percent.
class TDiskTimeCounter {
 public:
  // False when the system keeps no disk statistics.
  bool Open();
  // The first collection after Open only takes the starting point, and gives 0.
  std::optional<double> Collect();

 private:
  struct TSample {
    std::uint64_t nBusyMilliseconds = 0;
    std::size_t nDisks = 0;
    std::int64_t nTakenAtMilliseconds = 0;
  };
  static std::optional<TSample> Sample();

  std::optional<TSample> m_Last;
};

}  // namespace velmar
