// Bytes that one thread makes and another frees: what a socket thread and its client thread hand each other. Such a
// piece nearly always came from the allocator's slow path; one of up to 16 KiB, as the frames of orders, their
// reports and most deliveries are, is cut from a pool of its size class instead (platform/memory_pool.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/bytes.h"

namespace velmar {

namespace pooled_bytes {

// A piece of 256 bytes or of the next power of two up to 16 KiB, aligned for any type; a larger one comes from the
// heap. The pools live as long as the process.
void* Allocate(std::size_t nSize);
void Free(void* pPiece, std::size_t nSize) noexcept;

}  // namespace pooled_bytes

// A copy of some bytes, in a piece of the pools. It can be moved, not copied.
class TPooledBytes {
 public:
  TPooledBytes() = default;
  explicit TPooledBytes(TByteSpan bytes);
  TPooledBytes(TPooledBytes&& other) noexcept
      : m_pBytes(std::exchange(other.m_pBytes, nullptr)), m_nSize(std::exchange(other.m_nSize, 0)) {}
  TPooledBytes& operator=(TPooledBytes&& other) noexcept {
    std::swap(m_pBytes, other.m_pBytes);
    std::swap(m_nSize, other.m_nSize);
    return *this;
  }
  ~TPooledBytes() {
    if (m_pBytes) pooled_bytes::Free(m_pBytes, m_nSize);
  }

  const std::uint8_t* data() const { return m_pBytes; }
  std::size_t size() const { return m_nSize; }
  bool empty() const { return m_nSize == 0; }
  const std::uint8_t* begin() const { return m_pBytes; }
  const std::uint8_t* end() const { return m_pBytes + m_nSize; }

 private:
  std::uint8_t* m_pBytes = nullptr;  // none while empty
  std::size_t m_nSize = 0;
};

}  // namespace velmar
