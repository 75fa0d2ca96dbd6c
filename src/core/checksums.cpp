#include "core/checksums.h"

#include <array>
#include <cstring>
#include <numeric>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

namespace {

// The sum of an ASCII text's bytes, which are its units, and whether it is ASCII at all.
struct TTextBytes {
  std::uint32_t nSum = 0;
  bool bAscii = true;
};

constexpr std::uint64_t c_nHighBits = 0x8080'8080'8080'8080U;

template <class Word>
std::uint64_t LoadWord(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Below sixteen bytes: a first and a last word, which overlap in a text that is not a whole number of them, and whose
// overlap is shifted out of the last. Nothing outside the text is read.
TTextBytes SumShortText(const char* at, std::size_t size) {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  if (size >= 8) {
    first = LoadWord<std::uint64_t>(at);
    if (size > 8) last = LoadWord<std::uint64_t>(at + size - 8) >> (8 * (16 - size));
  } else if (size >= 4) {
    first = LoadWord<std::uint32_t>(at);
    if (size > 4) last = LoadWord<std::uint32_t>(at + size - 4) >> (8 * (8 - size));
  } else {
    for (std::size_t i = 0; i < size; ++i) first |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  }
  return {SumOfBytes(first) + SumOfBytes(last), ((first | last) & c_nHighBits) == 0};
}

#if defined(__SSE2__) && defined(__x86_64__)
// Sixteen bytes at a time; the bytes after the last sixteen are taken as the text's last sixteen with those already
// summed masked off.
TTextBytes SumLongText(const char* at, std::size_t size) {
  alignas(16) static constexpr unsigned char c_TailMask[32] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  __m128i seen = zero;
  std::size_t done = 0;
  for (; size - done >= 16; done += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + done));
    seen = _mm_or_si128(seen, chunk);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(chunk, zero));
  }
  if (const std::size_t rest = size - done; rest > 0) {
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c_TailMask + rest));
    const __m128i chunk = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + size - 16)), mask);
    seen = _mm_or_si128(seen, chunk);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(chunk, zero));
  }
  const __m128i total = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
  return {static_cast<std::uint32_t>(_mm_cvtsi128_si64(total)), _mm_movemask_epi8(seen) == 0};
}
#else
// Eight bytes at a time; the bytes after the last eight are taken as the text's last word with those already summed
// shifted out.
TTextBytes SumLongText(const char* at, std::size_t size) {
  std::uint64_t bits = 0;
  std::uint32_t sum = 0;
  std::size_t done = 0;
  for (; size - done >= 8; done += 8) {
    const std::uint64_t word = LoadWord<std::uint64_t>(at + done);
    bits |= word;
    sum += SumOfBytes(word);
  }
  if (const std::size_t rest = size - done; rest > 0) {
    const std::uint64_t word = LoadWord<std::uint64_t>(at + size - 8) >> (8 * (8 - rest));
    bits |= word;
    sum += SumOfBytes(word);
  }
  return {sum, (bits & c_nHighBits) == 0};
}
#endif

// The last short text beyond ASCII that a thread summed, and its sum: every new order's message is the same text in the
// user's language, mostly Portuguese, and decoding it again was a quarter of the order's checksum.
struct TLastUnitSum {
  static constexpr std::size_t c_nLongest = 32;

  std::array<char, c_nLongest> arText{};
  std::size_t nSize = 0;  // 0: none yet, since the empty text is ASCII
  std::uint32_t nSum = 0;
};
thread_local constinit TLastUnitSum t_LastUnitSum;

std::uint32_t SumOfUnits(std::string_view text) {
  std::uint32_t sum = 0;
  ForEachUtf16Unit(text, [&](char16_t unit) { sum += unit; });
  return sum;
}

std::uint32_t SumOfUnitsOfShort(std::string_view text) {
  TLastUnitSum& last = t_LastUnitSum;
  if (text.size() == last.nSize && std::memcmp(text.data(), last.arText.data(), text.size()) == 0) return last.nSum;
  last.nSum = SumOfUnits(text);
  last.nSize = text.size();
  std::memcpy(last.arText.data(), text.data(), text.size());
  return last.nSum;
}

}  // namespace

std::uint32_t CheckSumText(std::string_view text) {
  // An ASCII text's units are its bytes, summed many at a time: most texts summed are ids, tickers and short messages.
  const TTextBytes bytes =
      text.size() < 16 ? SumShortText(text.data(), text.size()) : SumLongText(text.data(), text.size());
  if (bytes.bAscii) return bytes.nSum;
  return text.size() <= TLastUnitSum::c_nLongest ? SumOfUnitsOfShort(text) : SumOfUnits(text);
}

}  // namespace velmar
