// Whether the machine has processors to spare, as the loops that wait awake ask after a yield that took long; and
// what a test says of the machine in place of what the loops find.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace velmar {

// What a loop finds of the machine after a yield: how long the yield gave its processor away, and how many threads
// were ready to run against how many processors the machine has; and, for a host's thread that may wake loops at
// once as it expects an answer, the load averaged over the last minute.
struct TMachineReadings {
  std::chrono::nanoseconds Yield{};
  unsigned nReadyThreads = 0;
  unsigned nProcessors = 1;
  double dMinuteLoad = 0;
};

// The threads ready to run that a text of /proc/loadavg counts, the reader among them: the part before the '/' of its
// fourth field, "ready/all". None where the text has no such number.
std::optional<unsigned> ReadyThreadsIn(std::string_view loadavg);
// The load averaged over the last minute that such a text gives: its first field. None where it has no such number.
std::optional<double> MinuteLoadIn(std::string_view loadavg);

// For tests, which cannot make a machine busy or quiet at will: while it lasts, every loop takes `readings` for what
// it finds after each of its yields, whatever the yield and the machine really do. As it starts and again as it ends,
// it ends the rest from waiting awake that an earlier finding of a busy machine gave the loops. One at a time.
class TMachineSaidToBe {
 public:
  explicit TMachineSaidToBe(const TMachineReadings& readings);
  ~TMachineSaidToBe();
  TMachineSaidToBe(const TMachineSaidToBe&) = delete;
  TMachineSaidToBe& operator=(const TMachineSaidToBe&) = delete;
};

}  // namespace velmar
