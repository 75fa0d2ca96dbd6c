#include "platform/pooled_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/bytes.h"

namespace velmar {
namespace {

// A piece goes back to the pool of its size class, and the next piece of that class is the one given back, whichever
// thread gives it and takes it; a piece of another class is not. Each class holds its largest size whole.
TEST(PooledBytes, APieceGivenBackIsTheNextOfItsSizeClass) {
  struct TClass {
    std::size_t nGiven, nTaken;
    bool bSame;
  };
  for (const TClass& c :
       {TClass{1, 256, true}, TClass{300, 512, true}, TClass{257, 400, true}, TClass{16'384, 9'000, true},
        TClass{256, 257, false}, TClass{8'192, 8'193, false}, TClass{300, 200, false}}) {
    void* given = pooled_bytes::Allocate(c.nGiven);
    std::memset(given, 0x5A, c.nGiven);
    std::thread([&] { pooled_bytes::Free(given, c.nGiven); }).join();
    void* taken = pooled_bytes::Allocate(c.nTaken);
    EXPECT_EQ(taken == given, c.bSame) << c.nGiven << " then " << c.nTaken;
    pooled_bytes::Free(taken, c.nTaken);
  }
}

// Pieces taken together never overlap, the largest size of each class included, and they are aligned for any type.
TEST(PooledBytes, PiecesTakenTogetherHoldTheirBytesApart) {
  for (const std::size_t size : {256u, 1'024u, 16'384u, 16'385u, 100'000u}) {
    std::vector<std::uint8_t*> pieces;
    for (int k = 0; k < 20; ++k) {
      auto* piece = static_cast<std::uint8_t*>(pooled_bytes::Allocate(size));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % alignof(std::max_align_t), 0u);
      std::memset(piece, k, size);
      pieces.push_back(piece);
    }
    for (int k = 0; k < 20; ++k) {
      EXPECT_TRUE(std::all_of(pieces[k], pieces[k] + size, [&](std::uint8_t byte) { return byte == k; }))
          << size << " " << k;
      pooled_bytes::Free(pieces[k], size);
    }
  }
}

// A copy holds the bytes as they were, and a move takes them along and leaves none behind; none is a copy too.
TEST(PooledBytes, ACopyKeepsItsBytesWhereverItIsMoved) {
  for (const std::size_t size : {0u, 1u, 300u, 16'384u, 20'000u}) {
    TBytes source(size);
    for (std::size_t i = 0; i < size; ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const TBytes expected = source;
    TPooledBytes copy(source);
    std::ranges::fill(source, 0);
    EXPECT_EQ(copy.size(), size);
    EXPECT_EQ(copy.empty(), size == 0);
    TPooledBytes moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    TPooledBytes assigned;
    assigned = std::move(moved);
    const TByteSpan held = assigned;
    EXPECT_EQ(TBytes(held.begin(), held.end()), expected) << size;
  }
}

}  // namespace
}  // namespace velmar
