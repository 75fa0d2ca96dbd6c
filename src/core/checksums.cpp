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
  // messages.
  constexpr std::uint64_t c_nHighBits = 0x8080'8080'8080'8080U;
  std::uint64_t bits = 0;
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + sizeof bits <= text.size(); i += sizeof bits) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    bits |= word;
    sum += SumOfBytes(word);
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    bits |= byte;
    sum += byte;
  }
  if ((bits & c_nHighBits) == 0) return sum;
  sum = 0;
  ForEachUtf16Unit(text, [&](char16_t unit) { sum += unit; });
  return sum;
}

}  // namespace velmar
