#include "platform/pooled_bytes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "platform/memory_pool.h"

namespace velmar {
namespace {

constexpr int c_nSmallestBits = 8;  // 256 bytes
constexpr int c_nClasses = 7;       // up to 16 KiB
constexpr std::size_t c_nLargestPiece = std::size_t{1} << (c_nSmallestBits + c_nClasses - 1);
// Pieces are cut 64 KiB at a time, and at least four at a time.
constexpr std::size_t c_nBlockBytes = 64 * 1024;
constexpr std::size_t c_nLeastBlockPieces = 4;

int ClassOf(std::size_t nSize) {
  return nSize <= (std::size_t{1} << c_nSmallestBits) ? 0 : std::bit_width(nSize - 1) - c_nSmallestBits;
}

using TPools = std::array<TMemoryPool*, c_nClasses>;

// Made on first use and never destroyed: a client thread may free the bytes of a last delivery while a host that did
// not finalise exits.
[[gnu::noinline]] const TPools& MadePools() {
  static const TPools pools = [] {
    TPools made{};
    for (int k = 0; k < c_nClasses; ++k) {
      const std::size_t size = std::size_t{1} << (c_nSmallestBits + k);
      made[k] = new TMemoryPool(size, std::max(c_nLeastBlockPieces, c_nBlockBytes / size));
    }
    return made;
  }();
  return pools;
}

// Set once the pools are made, so that a call looks at one word rather than saving the registers of their making.
constinit std::atomic<const TPools*> g_pPools = nullptr;

TMemoryPool& PoolOf(int nClass) {
  const TPools* pools = g_pPools.load(std::memory_order_acquire);
  if (!pools) [[unlikely]] {
    pools = &MadePools();
    g_pPools.store(pools, std::memory_order_release);
  }
  return *(*pools)[nClass];
}

}  // namespace

void* pooled_bytes::Allocate(std::size_t nSize) {
  if (nSize > c_nLargestPiece) return ::operator new(nSize);
  return PoolOf(ClassOf(nSize)).Take();
}

void pooled_bytes::Free(void* pPiece, std::size_t nSize) noexcept {
  if (nSize > c_nLargestPiece) return ::operator delete(pPiece);
  PoolOf(ClassOf(nSize)).Give(pPiece);
}

TPooledBytes::TPooledBytes(TByteSpan bytes) : m_nSize(bytes.size()) {
  if (bytes.empty()) return;
  m_pBytes = static_cast<std::uint8_t*>(pooled_bytes::Allocate(m_nSize));
  std::memcpy(m_pBytes, bytes.data(), m_nSize);
}

}  // namespace velmar
