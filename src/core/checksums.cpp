#include "core/checksums.h"

#include <cstring>
#include <numeric>

#include "platform/encodings.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::size_t c_ChunkSize = 16'384;
constexpr std::size_t c_BlockSize = 64;
constexpr std::size_t c_GroupSize = 16;

std::uint32_t PlainSum(TByteSpan bytes) { return std::accumulate(bytes.begin(), bytes.end(), std::uint32_t{0}); }

}  // namespace

std::uint32_t CheckSumBuffer(TByteSpan bytes) {
  return bytes.size() < c_ChunkSize ? PlainSum(bytes) : CheckSumStream(bytes);
}

std::uint32_t CheckSumStream(TByteSpan bytes) {
  std::uint32_t sum = PlainSum(bytes);
  const std::size_t in_blocks = bytes.size() - bytes.size() % c_BlockSize;
  for (std::size_t group = 0; group < in_blocks; group += c_GroupSize) sum += bytes[group + 7] - bytes[group + 9];
  return sum;
}

std::uint32_t CheckSumStream(TFile& file) {
  std::uint32_t sum = 0;
  TBytes chunk(c_ChunkSize);
  while (const auto count = file.Read(chunk)) sum += CheckSumStream(TByteSpan(chunk).first(count));
  return sum;
}

std::uint32_t CheckSumFile(const std::string& path) {
  TFile file(path, TFileMode::fmOpenRead);
  return CheckSumStream(file);
}

std::uint32_t CheckSumText(std::string_view text) {
  // An ASCII text's units are its bytes, summed eight at a time: most texts summed are ids, tickers and short
  // messages. The bytes after the last whole word make one word more, read in pieces of four, two and one that stay
  // inside the text.
  constexpr std::uint64_t c_nHighBits = 0x8080'8080'8080'8080U;
  const char* at = text.data();
  std::size_t left = text.size();
  std::uint64_t bits = 0;
  std::uint32_t sum = 0;
  for (; left >= sizeof bits; left -= sizeof bits, at += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    bits |= word;
    sum += SumOfBytes(word);
  }
  if (left > 0) {
    std::uint64_t word = 0;
    if (left & 4U) {
      std::uint32_t piece = 0;
      std::memcpy(&piece, at, sizeof piece);
      word = piece;
      at += sizeof piece;
    }
    if (left & 2U) {
      std::uint16_t piece = 0;
      std::memcpy(&piece, at, sizeof piece);
      word = word << 16U | piece;
      at += sizeof piece;
    }
    if (left & 1U) word = word << 8U | static_cast<unsigned char>(*at);
    bits |= word;
    sum += SumOfBytes(word);
  }
  if ((bits & c_nHighBits) == 0) return sum;
  sum = 0;
  ForEachUtf16Unit(text, [&](char16_t unit) { sum += unit; });
  return sum;
}

}  // namespace velmar
