// Memory that runs short on purpose, for the tests of what the routing manager does when a text cannot be copied.
// This program's allocation functions are its own (failing_allocations.cpp): while a TFailingAllocations lives, every
// allocation of at least the size that it names, on the thread that made it, fails with std::bad_alloc, but for as
// many of the first of them as it spares. Every other allocation, on any thread, is served as the standard one would
// serve it.
#pragma once

#include <cstddef>

namespace velmar::test {

class TFailingAllocations {
 public:
  explicit TFailingAllocations(std::size_t nFrom, int nSpared = 0);
  ~TFailingAllocations();
  TFailingAllocations(const TFailingAllocations&) = delete;
  TFailingAllocations& operator=(const TFailingAllocations&) = delete;

  // The allocations that failed on this thread while it lived.
  int Failed() const;

 private:
  std::size_t m_nFromBefore;
  int m_nSparedBefore, m_nFailedBefore;
};

}  // namespace velmar::test
