#include "routing/manager/failing_allocations.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace velmar::test {
namespace {

// Constant-initialised, so that an allocation made before a thread's storage is set up reads them safely.
thread_local std::size_t t_nFailFrom = SIZE_MAX;
thread_local int t_nSpared = 0;
thread_local int t_nFailed = 0;

void* Allocate(std::size_t nSize) {
  if (nSize >= t_nFailFrom && t_nSpared-- == 0) {
    t_nSpared = 0;
    ++t_nFailed;
    throw std::bad_alloc();
  }
  if (void* const memory = std::malloc(nSize == 0 ? 1 : nSize)) return memory;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t nSize) noexcept {
  try {
    return Allocate(nSize);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

TFailingAllocations::TFailingAllocations(std::size_t nFrom, int nSpared)
    : m_nFromBefore(std::exchange(t_nFailFrom, nFrom)),
      m_nSparedBefore(std::exchange(t_nSpared, nSpared)),
      m_nFailedBefore(t_nFailed) {}

TFailingAllocations::~TFailingAllocations() {
  t_nFailFrom = m_nFromBefore;
  t_nSpared = m_nSparedBefore;
}

int TFailingAllocations::Failed() const { return t_nFailed - m_nFailedBefore; }

}  // namespace velmar::test

// Every form that allocates or frees without an alignment of its own is replaced, so that all of them agree on malloc
// and free, the sanitizers' checks of matching pairs included; the aligned forms stay the standard ones.
void* operator new(std::size_t nSize) { return velmar::test::Allocate(nSize); }
void* operator new[](std::size_t nSize) { return velmar::test::Allocate(nSize); }
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept { return velmar::test::AllocateOrNull(nSize); }
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept { return velmar::test::AllocateOrNull(nSize); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
