#include "logging/event_log_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/byte_reader.h"
#include "core/pseudo_rng.h"
#include "logging/log.h"
#include "platform/clock.h"
#include "platform/digit_pairs.h"
#include "platform/exceptions.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/thread.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace velmar {
namespace {

constexpr std::size_t c_nBufferSize = 32'768;  // characters
constexpr std::size_t c_nLongLine = 31'130;    // 95 % of the buffer
// What is kept for a later file while none can be opened.
constexpr std::size_t c_nMaxUnwrittenBytes = 4 << 20;
// The most that is moved to the file of the server's day once its clock is known.
constexpr std::int64_t c_nMaxMovedBytes = 64 << 20;

constexpr std::size_t c_nTagWidth = 17;
constexpr std::size_t c_nThreadColumnEnd = 5;
constexpr int c_nOpenAttempts = 6;
constexpr int c_nOpenRetryStepMs = 50;

std::optional<TFile> TryOpen(const std::string& path) {
  try {
    ForceDirectories(ExtractFilePath(path));
    return TFile(path, TFileMode::fmAppend, TFileShare::fsExclusive);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::optional<TFile> OpenWithRetries(const std::string& path) {
  // A file that cannot be created will not become creatable by waiting; one that is held may be let go.
  if (!FileExists(path)) return TryOpen(path);
  for (int attempt = 1; attempt < c_nOpenAttempts; ++attempt) {
    if (auto file = TryOpen(path)) return file;
    Sleep(attempt * c_nOpenRetryStepMs);
  }
  return TryOpen(ChangeFileExt(path, "") + "_B.log");
}

constexpr std::size_t c_nCheckColumnSize = 10;  // " #" and eight hexadecimal digits
constexpr std::string_view c_strCheckRoom = "          ";
static_assert(c_strCheckRoom.size() == c_nCheckColumnSize);
constexpr std::uint64_t c_nChainPrime = 0x100'0000'01B3U;
constexpr std::chrono::sys_days c_DateEpoch = std::chrono::year(1899) / 12 / 30;

// The three digits of each number below 1,000, and a space: a clock's milliseconds are copied, where their division
// by 100 and 10 took four times the instructions. The space is the one that follows them in the columns.
constexpr std::array<std::array<char, 4>, 1'000> c_arDigitThrees = [] {
  std::array<std::array<char, 4>, 1'000> threes{};
  for (int value = 0; value < 1'000; ++value) {
    threes[value] = {static_cast<char>('0' + value / 100), static_cast<char>('0' + value / 10 % 10),
                     static_cast<char>('0' + value % 10), ' '};
  }
  return threes;
}();

// Writes the three digits of `value`, below 1,000, at `out`.
void PutThreeDigits(char* out, unsigned value) { std::memcpy(out, c_arDigitThrees[value].data(), 3); }
// The same, and the space behind them, which a clock's milliseconds have in the columns: one copy of four bytes.
void PutMillisecondsColumn(char* out, unsigned value) { std::memcpy(out, c_arDigitThrees[value].data(), 4); }

// The eight lowercase hexadecimal digits of a value, the first in the lowest byte: each nibble is spread to a byte of
// its own, the highest lowest, and the bytes of ten and more are moved on to the letters.
std::uint64_t HexDigitsOf(std::uint32_t value) {
  static_assert(std::endian::native == std::endian::little, "the first digit must be the lowest byte");
  std::uint64_t nibbles = value;
  nibbles = (nibbles | nibbles << 16) & 0x0000'FFFF'0000'FFFFU;
  nibbles = (nibbles | nibbles << 8) & 0x00FF'00FF'00FF'00FFU;
  nibbles = (nibbles | nibbles << 4) & 0x0F0F'0F0F'0F0F'0F0FU;
  nibbles = __builtin_bswap64(nibbles);
  const std::uint64_t letters = (nibbles + 0x0606'0606'0606'0606U) >> 4 & 0x0101'0101'0101'0101U;
  return nibbles + 0x3030'3030'3030'3030U + letters * ('a' - '0' - 10);
}

// The two lowercase hexadecimal digits of each byte, one after the other.
constexpr std::array<char, 512> c_arHexPairs = [] {
  constexpr std::string_view c_strDigits = "0123456789abcdef";
  std::array<char, 512> pairs{};
  for (std::size_t value = 0; value < 256; ++value) {
    pairs[2 * value] = c_strDigits[value >> 4];
    pairs[2 * value + 1] = c_strDigits[value & 0xF];
  }
  return pairs;
}();

// "#" and the thread's id in four hexadecimal digits: the id's first four, or all of them with zeros in front. The
// digits beyond the first four are shifted out, four bits each, and the two bytes left are written a pair at a time,
// where spreading the id's nibbles over a word took twice the instructions.
void WriteThreadColumn(char* at, TThreadID thread) {
  static_assert(sizeof(TThreadID) <= sizeof(std::uint32_t));
  constexpr int c_nShownBits = 16;
  // No shift up to sixteen bits, then four more for each digit that begins in the bits beyond them.
  const int shift = (std::max(static_cast<int>(std::bit_width(thread)), c_nShownBits) - (c_nShownBits - 3)) & ~3;
  const auto shown = static_cast<std::uint32_t>(thread >> shift);
  at[0] = '#';
  std::memcpy(at + 1, c_arHexPairs.data() + 2 * std::size_t{shown >> 8}, 2);
  std::memcpy(at + 3, c_arHexPairs.data() + 2 * std::size_t{shown & 0xFF}, 2);
}

// The columns that precede a line's text, the same for every line of one text, with room for the check value behind
// the thread column. Written out by hand: this runs for every text, and a general formatter took most of the time of
// a short one.
class TLinePrefix {
 public:
  // Fields of five digits each take 80.
  static constexpr std::size_t c_nMostSize = 90;

  explicit TLinePrefix(const TLineOrigin& origin) {
    ThreadColumn(origin.ThreadID);
    Text(c_strCheckRoom);
    Char(' ');
    Padded(origin.LocalTime.wDay, 2);
    Char('/');
    Padded(origin.LocalTime.wMonth, 2);
    Char(' ');
    Clock(origin.LocalTime);
    Text(" | ");
    Clock(origin.ServerTime);
    Text(" : ");
  }

  std::string_view View() const { return {m_arText.data(), m_nSize}; }

 private:
  void ThreadColumn(TThreadID thread) {
    WriteThreadColumn(m_arText.data() + m_nSize, thread);
    m_nSize += c_nThreadColumnEnd;
  }

  template <class Time>
  void Clock(const Time& time) {
    Padded(time.wHour, 2);
    Char(':');
    Padded(time.wMinute, 2);
    Char(':');
    Padded(time.wSecond, 2);
    Char('.');
    Padded(time.wMilliseconds, 3);
  }

  // At least `width` digits, with leading zeros.
  void Padded(std::uint16_t value, std::size_t width) {
    // A calendar time's fields fit their columns; only other values take the long way.
    if (width == 2 && value < 100) {
      Char(static_cast<char>('0' + value / 10));
      Char(static_cast<char>('0' + value % 10));
      return;
    }
    if (width == 3 && value < 1'000) {
      PutThreeDigits(m_arText.data() + m_nSize, value);
      m_nSize += 3;
      return;
    }
    char digits[5];
    std::size_t count = 0;
    for (unsigned rest = value; count == 0 || rest != 0; rest /= 10)
      digits[count++] = static_cast<char>('0' + rest % 10);
    for (std::size_t i = count; i < width; ++i) Char('0');
    while (count > 0) Char(digits[--count]);
  }

  void Char(char c) { m_arText[m_nSize++] = c; }
  void Text(std::string_view text) {
    std::copy(text.begin(), text.end(), m_arText.begin() + static_cast<std::ptrdiff_t>(m_nSize));
    m_nSize += text.size();
  }

  std::array<char, c_nMostSize> m_arText;
  std::size_t m_nSize = 0;
};

// Writes the columns of the origin at the start of `columns`, and returns their size. Away from the columns' rewriting,
// which the lines of a writer mostly take.
template <std::size_t Size>
[[gnu::noinline]] std::size_t PutColumns(std::array<char, Size>& columns, const TLineOrigin& origin) {
  const TLinePrefix prefix(origin);
  const std::string_view text = prefix.View();
  static_assert(Size >= TLinePrefix::c_nMostSize);
  std::copy(text.begin(), text.end(), columns.begin());
  return text.size();
}

// Where the clocks lie in the columns while each of the thread's and the date's fields takes its narrowest width: "#"
// and four digits, the room for the check value, " dd/mm ", then "hh:mm:ss.mmm | hh:mm:ss.mmm : ".
constexpr std::size_t c_nLocalClockStart = c_nThreadColumnEnd + c_nCheckColumnSize + 7;
constexpr std::size_t c_nServerClockStart = c_nLocalClockStart + 15;
// Where their milliseconds stand, behind "hh:mm:ss.".
constexpr std::size_t c_nLocalMillisecondsStart = c_nLocalClockStart + 9;
constexpr std::size_t c_nServerMillisecondsStart = c_nServerClockStart + 9;

template <class Time>
bool FitsSecondColumns(const Time& time) {
  return time.wHour < 100 && time.wMinute < 100 && time.wSecond < 100;
}

template <class Time>
bool FitsClockColumn(const Time& time) {
  return FitsSecondColumns(time) && time.wMilliseconds < 1'000;
}

// The hour, the minute and the second of a time as one word, which two times of one second share.
template <class Time>
std::uint64_t SecondOf(const Time& time) {
  static_assert(offsetof(Time, wMinute) == offsetof(Time, wHour) + 2 &&
                offsetof(Time, wSecond) == offsetof(Time, wHour) + 4 &&
                offsetof(Time, wMilliseconds) == offsetof(Time, wHour) + 6);
  std::uint64_t fields;
  std::memcpy(&fields, &time.wHour, sizeof fields);
  return fields & 0x0000'FFFF'FFFF'FFFFU;  // without the milliseconds, the last field
}

// Whether the origin's date and clocks fit the columns of their narrowest widths, so that the next origin's may be
// written over them.
bool FitsColumns(const TLineOrigin& origin) {
  return origin.LocalTime.wDay < 100 && origin.LocalTime.wMonth < 100 && FitsClockColumn(origin.LocalTime) &&
         FitsClockColumn(origin.ServerTime);
}

// The origins in full: a thread and two times, whose fields are all the bytes they have. The times are compared as
// one piece of 32 bytes, each of whose words lies in one of them, as a caller mostly writes them.
bool IsSameOrigin(const TLineOrigin& last, const TLineOrigin& next) {
  static_assert(offsetof(TLineOrigin, ServerTime) == offsetof(TLineOrigin, LocalTime) + sizeof(TLocalTime) &&
                std::has_unique_object_representations_v<TLocalTime> &&
                std::has_unique_object_representations_v<TServerTime>);
  return last.ThreadID == next.ThreadID &&
         std::memcmp(&last.LocalTime, &next.LocalTime, sizeof(TLocalTime) + sizeof(TServerTime)) == 0;
}

// A clock's columns written over the last one's, which fit them: only the milliseconds where the second is the same.
template <class Time>
void RewriteClock(char* at, const Time& last, const Time& next) {
  if (SecondOf(next) != SecondOf(last)) {
    PutTwoDigits(at, next.wHour);
    PutTwoDigits(at + 3, next.wMinute);
    PutTwoDigits(at + 6, next.wSecond);
  }
  PutMillisecondsColumn(at + c_nLocalMillisecondsStart - c_nLocalClockStart, next.wMilliseconds);
}

// Whether a clock fits the columns that the last one's fitted, as it does when their second is the same.
template <class Time>
bool FitsAfter(const Time& last, const Time& next) {
  return next.wMilliseconds < 1'000 && (SecondOf(next) == SecondOf(last) || FitsSecondColumns(next));
}

// The columns of a text whose origin differs from the last one's in its thread and clocks alone, written over the last
// one's in place, whose columns fit (FitsColumns): each of them has a fixed width. False, with nothing changed, when
// its date differs or a field is wider than its column. Where it is true, the next origin's columns fit too.
bool RewriteColumns(char* columns, const TLineOrigin& last, const TLineOrigin& next) {
  if (next.LocalTime.wDay != last.LocalTime.wDay || next.LocalTime.wMonth != last.LocalTime.wMonth ||
      !FitsAfter(last.LocalTime, next.LocalTime) || !FitsAfter(last.ServerTime, next.ServerTime)) {
    return false;
  }
  if (next.ThreadID != last.ThreadID) WriteThreadColumn(columns, next.ThreadID);
  RewriteClock(columns + c_nLocalClockStart, last.LocalTime, next.LocalTime);
  RewriteClock(columns + c_nServerClockStart, last.ServerTime, next.ServerTime);
  return true;
}

// Where the first byte at or after `from` that is no line break stands, or the end.
std::size_t SkipLineBreaks(std::string_view text, std::size_t from) {
  while (from < text.size() && (text[from] == '\r' || text[from] == '\n')) ++from;
  return from;
}

#if defined(__x86_64__)
// Asked once, as the library loads: a processor does not change its instructions while the library runs. A line
// copied before that takes the other way, which finds the same break; the check values' digits, eight at a time, take
// it too.
const bool g_bHasWideCopy = []() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// Which of thirty-two bytes are line breaks: each byte's low half picks the break that it could be, which only that
// break equals; a byte of 0x80 or more picks zero, which it is not, and so does a zero.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LineBreaksIn(__m256i bytes) {
  constexpr char c_cNone = static_cast<char>(0x80);
  const __m256i breaks =
      _mm256_setr_epi8(c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, '\n',
                       c_cNone, c_cNone, '\r', c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone, c_cNone,
                       c_cNone, c_cNone, c_cNone, c_cNone, '\n', c_cNone, c_cNone, '\r', c_cNone, c_cNone);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(breaks, bytes), bytes);
}

// Copies thirty-two bytes from `in` to `out`, and gives those that are line breaks.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i CopyThirtyTwo(const char* in, char* out) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
  return LineBreaksIn(bytes);
}

[[gnu::target("avx2"), gnu::always_inline]] inline unsigned MaskOf(__m256i breaks) {
  return static_cast<unsigned>(_mm256_movemask_epi8(breaks));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LineBreaksAt(const char* at) {
  return LineBreaksIn(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
}

// Where the first line break of the text from `begin` to `end` stands, or `end`, for a text of at least one byte
// behind thirty-two or more that are no line breaks: it is read sixty-four bytes at a time, then its last thirty-two
// at once, with bytes before it where it is shorter.
[[gnu::target("avx2")]] const char* FindLineBreakWide(const char* begin, const char* end) {
  const char* at = begin;
  for (; end - at > 64; at += 64) {
    const __m256i first = LineBreaksAt(at);
    const __m256i second = LineBreaksAt(at + 32);
    const __m256i either = _mm256_or_si256(first, second);
    if (!_mm256_testz_si256(either, either)) {
      const std::uint64_t found = MaskOf(first) | std::uint64_t{MaskOf(second)} << 32;
      return at + std::countr_zero(found);
    }
  }
  if (end - at > 32) {
    if (const unsigned found = MaskOf(LineBreaksAt(at))) return at + std::countr_zero(found);
    at += 32;
  }
  // The last thirty-two bytes, of which those before `at` were looked at already or are no part of the text.
  const char* const last = end - 32;
  const unsigned found = MaskOf(LineBreaksAt(last)) >> (at - last);
  return found ? at + std::countr_zero(found) : end;
}

// CopyToLineBreak for a rest of thirty-two bytes or more, sixty-four at a time while there are as many.
[[gnu::target("avx2")]] std::size_t CopyToLineBreakWide(char* out, std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t at = from;
  for (; size - at >= 64; at += 64) {
    const __m256i first = CopyThirtyTwo(data + at, out + (at - from));
    const __m256i second = CopyThirtyTwo(data + at + 32, out + (at - from) + 32);
    const __m256i either = _mm256_or_si256(first, second);
    if (!_mm256_testz_si256(either, either)) {
      const std::uint64_t found = MaskOf(first) | std::uint64_t{MaskOf(second)} << 32;
      return at + static_cast<std::size_t>(std::countr_zero(found));
    }
  }
  if (size - at >= 32) {
    if (const unsigned found = MaskOf(CopyThirtyTwo(data + at, out + (at - from))))
      return at + static_cast<std::size_t>(std::countr_zero(found));
    at += 32;
  }
  if (at == size) return size;
  // The last thirty-two bytes, of which those before `at` were copied and looked at already.
  const std::size_t last = size - 32;
  const unsigned found = MaskOf(CopyThirtyTwo(data + last, out + (last - from))) >> (at - last);
  return found ? at + static_cast<std::size_t>(std::countr_zero(found)) : size;
}
#endif

#if defined(__x86_64__)
// HexDigitsOf of eight values at once. Each value's bytes are put highest first, each byte's two halves picked from a
// table of the digits, and the halves of each byte interleaved, highest first: the digits of the first two values of
// a lane, then those of its other two.
[[gnu::target("avx2")]] void HexDigitsOfEight(const std::array<std::uint32_t, 8>& values,
                                              std::array<std::uint64_t, 8>& digits) {
  const __m256i highFirst = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5,
                                             4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i table =
      _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', '0', '1', '2',
                       '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
  const __m256i halves = _mm256_set1_epi8(0x0F);
  const __m256i bytes =
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values.data())), highFirst);
  const __m256i high = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halves));
  const __m256i low = _mm256_shuffle_epi8(table, _mm256_and_si256(bytes, halves));
  const __m256i firstTwo = _mm256_unpacklo_epi8(high, low);  // values 0 and 1, then 4 and 5
  const __m256i lastTwo = _mm256_unpackhi_epi8(high, low);   // values 2 and 3, then 6 and 7
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.data()), _mm256_permute2x128_si256(firstTwo, lastTwo, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(digits.data() + 4),
                      _mm256_permute2x128_si256(firstTwo, lastTwo, 0x31));
}
#endif

// Copies the text from `from` on to `out` up to its first line break or its end, and returns where that stands. The
// breaks are looked for in the bytes that are copied, many at a time: most texts hold none, and are read once. The
// copy may go on past the break, but never past the text's end: the bytes from `out` on for the rest of the text may
// change.
[[gnu::always_inline]] inline std::size_t CopyToLineBreak(char* out, std::string_view text, std::size_t from) {
  const char* const data = text.data();
  const std::size_t size = text.size();
#if defined(__x86_64__)
  if (size - from >= 32 && g_bHasWideCopy) [[likely]]
    return CopyToLineBreakWide(out, text, from);
  if (size - from >= 16) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto copy = [&](std::size_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (at - from)), bytes);
      return static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
    };
    std::size_t at = from;
    for (; size - at >= 16; at += 16) {
      if (const unsigned found = copy(at)) return at + static_cast<std::size_t>(std::countr_zero(found));
    }
    if (at == size) return size;
    // The last sixteen bytes, of which those before `at` were copied and looked at already.
    const std::size_t last = size - 16;
    const unsigned found = copy(last) >> (at - last);
    return found ? at + static_cast<std::size_t>(std::countr_zero(found)) : size;
  }
#endif
  std::size_t at = from;
  for (; at < size && data[at] != '\r' && data[at] != '\n'; ++at) out[at - from] = data[at];
  return at;
}

// The chain's step over one byte, with the prime in a register. A byte changes only the state's lowest byte before
// the product, so that on x86-64 it is xor-ed into that byte straight from memory: two instructions a byte, where the
// compiler's load, xor and product take three.
[[gnu::always_inline]] inline void ChainStep(std::uint64_t& chain, const unsigned char& byte, std::uint64_t prime) {
#if defined(__x86_64__)
  asm("xorb %1, %b0\n\timulq %2, %0" : "+r"(chain) : "m"(byte), "r"(prime) : "cc");
#else
  chain = (chain ^ byte) * prime;
#endif
}

#if defined(__x86_64__)
// Asked once, of the processor itself, as the library loads: a processor does not change its instructions while the
// library runs. A line summed before that takes the other way, which gives the same sums.
// NOLINTNEXTLINE(cert-err58-cpp): the compiler's __get_cpuid, a C function, throws nothing
const bool g_bHasVectorSums = []() noexcept {
  constexpr unsigned c_nSsse3Bit = 1U << 9;  // leaf 1, ecx
  constexpr unsigned c_nSse41Bit = 1U << 19;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & c_nSsse3Bit) != 0 && (ecx & c_nSse41Bit) != 0;
}();
#endif

// Both of a line's running sums, over its bytes in order.
class TLineSums {
 public:
  explicit TLineSums(std::uint64_t chain) : m_nChain(chain) {}

  // In line: a line's thread column is a few bytes, and the call cost as much as they did.
  [[gnu::always_inline]] void Add(std::string_view bytes) {
    const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = next + bytes.size();
    std::uint32_t seed = m_nSeed;
    std::uint64_t chain = m_nChain;
    std::uint64_t bits = m_nBits;
    const std::uint64_t prime = c_nChainPrime;
#if defined(__x86_64__)
    if (end - next >= 32 && HasWideSums()) {
      const TWideSums sums = AddThirtyTwos(next, end, seed, chain);
      m_nSeed = sums.nSeed;
      m_nChain = sums.nChain;
      m_nBits = bits | (sums.bAscii ? 0 : 0x80);
      return;
    }
    if (end - next >= 16 && HasVectorSums()) {
      next = AddSixteens(next, end, seed, chain, bits);
    }
#endif
    for (; end - next >= 8; next += 8) {
      // Unrolled: a loop of eight around two instructions spent as much again on its counting.
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) ChainStep(chain, next[i], prime);
      std::uint64_t word;
      std::memcpy(&word, next, sizeof word);
      seed = seed * c_nSeedFactor8 + SeedOfEight(word);
      bits |= word;
    }
    const auto step = [&](const unsigned char& byte) {
      seed = seed * c_nSeedFactor + byte;
      ChainStep(chain, byte, prime);
      bits |= byte;
    };
    // The last bytes, fewer than eight, without a loop's counting: each case falls through to the next.
    switch (end - next) {
      case 7: step(*next++); [[fallthrough]];  // NOLINT(bugprone-branch-clone)
      case 6: step(*next++); [[fallthrough]];
      case 5: step(*next++); [[fallthrough]];
      case 4: step(*next++); [[fallthrough]];
      case 3: step(*next++); [[fallthrough]];
      case 2: step(*next++); [[fallthrough]];
      case 1: step(*next++); [[fallthrough]];
      default: break;
    }
    m_nSeed = seed;
    m_nChain = chain;
    m_nBits = bits;
  }

  std::uint32_t Seed() const { return m_nSeed; }
  std::uint64_t Chain() const { return m_nChain; }
  // No byte so far has its high bit set.
  bool IsAscii() const { return (m_nBits & 0x8080'8080'8080'8080U) == 0; }

 private:
  static constexpr std::uint32_t c_nSeedFactor = 31;
  static constexpr std::uint32_t c_nSeedFactor2 = c_nSeedFactor * c_nSeedFactor;
  static constexpr std::uint32_t c_nSeedFactor4 = c_nSeedFactor2 * c_nSeedFactor2;
  static constexpr std::uint32_t c_nSeedFactor8 = c_nSeedFactor4 * c_nSeedFactor4;
  static constexpr std::uint32_t c_nSeedFactor12 = c_nSeedFactor8 * c_nSeedFactor4;
  static constexpr std::uint32_t c_nSeedFactor16 = c_nSeedFactor8 * c_nSeedFactor8;
  static constexpr std::uint32_t c_nSeedFactor20 = c_nSeedFactor16 * c_nSeedFactor4;
  static constexpr std::uint32_t c_nSeedFactor24 = c_nSeedFactor16 * c_nSeedFactor8;
  static constexpr std::uint32_t c_nSeedFactor28 = c_nSeedFactor24 * c_nSeedFactor4;
  static constexpr std::uint32_t c_nSeedFactor32 = c_nSeedFactor16 * c_nSeedFactor16;
  // 31 to the power of each run's length below thirty-two.
  static constexpr std::array<std::uint32_t, 32> c_arSeedPowers = [] {
    std::array<std::uint32_t, 32> powers{};
    std::uint32_t power = 1;
    for (std::uint32_t& entry : powers) entry = std::exchange(power, power * c_nSeedFactor);
    return powers;
  }();
  // Read from `length` on, the mask of the last `length` bytes of sixteen.
  static constexpr std::array<unsigned char, 32> c_arLastRunMask = [] {
    std::array<unsigned char, 32> mask{};
    for (std::size_t i = 16; i < mask.size(); ++i) mask[i] = 0xFF;
    return mask;
  }();
  // The same for runs of thirty-two.
  static constexpr std::array<unsigned char, 64> c_arLastWideRunMask = [] {
    std::array<unsigned char, 64> mask{};
    for (std::size_t i = 32; i < mask.size(); ++i) mask[i] = 0xFF;
    return mask;
  }();

 public:
#if defined(__x86_64__)
  static bool HasVectorSums() { return g_bHasVectorSums; }
  static bool HasWideSums() { return g_bHasWideCopy; }

  // The chain over the last `count` bytes before `end`, fewer than sixteen, each read at its distance from the end
  // without a loop's counting: a pointer moved on byte by byte, with the prime made anew in each case, took two more
  // instructions a byte. The empty statement hides the prime's value, so that it stays in its register.
  [[gnu::always_inline]] static void ChainLastBytes(std::uint64_t& chain, const unsigned char* end, std::size_t count,
                                                    std::uint64_t prime) {
    asm("" : "+r"(prime));
    switch (count) {
      case 15: ChainStep(chain, end[-15], prime); [[fallthrough]];
      case 14: ChainStep(chain, end[-14], prime); [[fallthrough]];
      case 13: ChainStep(chain, end[-13], prime); [[fallthrough]];
      case 12: ChainStep(chain, end[-12], prime); [[fallthrough]];
      case 11: ChainStep(chain, end[-11], prime); [[fallthrough]];
      case 10: ChainStep(chain, end[-10], prime); [[fallthrough]];
      case 9: ChainStep(chain, end[-9], prime); [[fallthrough]];
      case 8: ChainStep(chain, end[-8], prime); [[fallthrough]];
      case 7: ChainStep(chain, end[-7], prime); [[fallthrough]];
      case 6: ChainStep(chain, end[-6], prime); [[fallthrough]];
      case 5: ChainStep(chain, end[-5], prime); [[fallthrough]];
      case 4: ChainStep(chain, end[-4], prime); [[fallthrough]];
      case 3: ChainStep(chain, end[-3], prime); [[fallthrough]];
      case 2: ChainStep(chain, end[-2], prime); [[fallthrough]];
      case 1: ChainStep(chain, end[-1], prime); [[fallthrough]];
      default: break;
    }
  }

  // What AddThirtyTwos gives, in two registers.
  struct TWideSums {
    std::uint64_t nChain;
    std::uint32_t nSeed;
    bool bAscii;
  };

  // The sums after the bytes from `next` to `end`, at least thirty-two, where the processor has AVX2, as AddSixteens
  // makes them: thirty-two at a time in the eight lanes of one register, which hold the fours of a run as AddSixteens'
  // four lanes do, each weighted at the end by 31 to the power of the bytes that follow it in the run, the seed so far
  // in the last. The vector's work is then a third of a byte's instructions, where it took three quarters.
  [[gnu::target("avx2")]] static TWideSums AddThirtyTwos(const unsigned char* next, const unsigned char* end,
                                                         std::uint32_t seed, std::uint64_t chain) {
    const __m256i byteFactors = _mm256_set1_epi16(static_cast<short>(1 << 8 | c_nSeedFactor));  // first byte lowest
    const __m256i pairFactors = _mm256_set1_epi32(static_cast<int>(1U << 16 | c_nSeedFactor2));
    const __m256i runFactors = _mm256_set1_epi32(static_cast<int>(c_nSeedFactor32));
    const __m256i fourFactors = _mm256_setr_epi32(static_cast<int>(c_nSeedFactor28), static_cast<int>(c_nSeedFactor24),
                                                  static_cast<int>(c_nSeedFactor20), static_cast<int>(c_nSeedFactor16),
                                                  static_cast<int>(c_nSeedFactor12), static_cast<int>(c_nSeedFactor8),
                                                  static_cast<int>(c_nSeedFactor4), 1);
    const std::uint64_t prime = c_nChainPrime;
    __m256i seen = _mm256_setzero_si256();
    __m256i sums = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(seed));
    std::uint64_t running = chain;
    for (const unsigned char* const last = end - 32; next <= last; next += 32) {
#pragma GCC unroll 32
      for (int i = 0; i < 32; ++i) ChainStep(running, next[i], prime);
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next));
      const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, byteFactors), pairFactors);
      sums = _mm256_add_epi32(_mm256_mullo_epi32(sums, runFactors), fours);
      seen = _mm256_or_si256(seen, bytes);
    }
    // The last run, of fewer than thirty-two, read as the last thirty-two bytes with those before it made zeros.
    if (const std::size_t rest = static_cast<std::size_t>(end - next); rest > 0) {
      const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c_arLastWideRunMask.data() + rest));
      const __m256i bytes = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(end - 32)), keep);
      const __m256i fours = _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, byteFactors), pairFactors);
      const __m256i restFactors = _mm256_set1_epi32(static_cast<int>(c_arSeedPowers[rest]));
      sums = _mm256_add_epi32(_mm256_mullo_epi32(sums, restFactors), fours);
      seen = _mm256_or_si256(seen, bytes);
      if (rest >= 16) {
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) ChainStep(running, next[i], prime);
      }
      ChainLastBytes(running, end, rest % 16, prime);
    }
    const __m256i weighted = _mm256_mullo_epi32(sums, fourFactors);
    const __m128i quarters = _mm_add_epi32(_mm256_castsi256_si128(weighted), _mm256_extracti128_si256(weighted, 1));
    const __m128i halves = _mm_add_epi32(quarters, _mm_shuffle_epi32(quarters, 0x4E));
    const __m128i total = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0xB1));
    return {running, static_cast<std::uint32_t>(_mm_cvtsi128_si32(total)), _mm256_movemask_epi8(seen) == 0};
  }

  // The sums over all the bytes, of which there are at least sixteen, sixteen at a time; returns the end. The seed's
  // share of sixteen bytes is made in the lanes of one register: each byte times 31 or 1 and added to its neighbour,
  // each pair times 31^2 or 1 and added to its neighbour, so that each lane holds a four of the run. No lane outgrows
  // its width: a pair is below 2^13 and a four below 2^23. Each lane keeps the running sum of its fours, times 31^16 a
  // run; only at the end is each lane multiplied by 31 to the power of the bytes that follow it in a run, and the
  // lanes added. The seed so far stands in the last lane, whose factor is 1. The last run, of fewer than sixteen, is
  // read as the last sixteen bytes with those before it made zeros, so that it stands where a whole run's end would,
  // and the sums so far are multiplied by 31 to the power of its length. The chain, where each byte depends on the one
  // before, goes byte by byte.
  [[gnu::target("ssse3,sse4.1")]] static const unsigned char* AddSixteens(const unsigned char* next,
                                                                          const unsigned char* end, std::uint32_t& seed,
                                                                          std::uint64_t& chain, std::uint64_t& bits) {
    const __m128i byteFactors = _mm_set1_epi16(static_cast<short>(1 << 8 | c_nSeedFactor));  // first byte lowest
    const __m128i pairFactors = _mm_set1_epi32(static_cast<int>(1U << 16 | c_nSeedFactor2));
    const __m128i runFactors = _mm_set1_epi32(static_cast<int>(c_nSeedFactor16));
    const __m128i fourFactors = _mm_setr_epi32(static_cast<int>(c_nSeedFactor12), static_cast<int>(c_nSeedFactor8),
                                               static_cast<int>(c_nSeedFactor4), 1);
    const std::uint64_t prime = c_nChainPrime;
    __m128i seen = _mm_setzero_si128();
    __m128i sums = _mm_setr_epi32(0, 0, 0, static_cast<int>(seed));
    std::uint64_t running = chain;
    for (const unsigned char* const last = end - 16; next <= last; next += 16) {
#pragma GCC unroll 16
      for (int i = 0; i < 16; ++i) ChainStep(running, next[i], prime);
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
      const __m128i fours = _mm_madd_epi16(_mm_maddubs_epi16(bytes, byteFactors), pairFactors);
      sums = _mm_add_epi32(_mm_mullo_epi32(sums, runFactors), fours);
      seen = _mm_or_si128(seen, bytes);
    }
    if (const std::size_t rest = static_cast<std::size_t>(end - next); rest > 0) {
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c_arLastRunMask.data() + rest));
      const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)), keep);
      const __m128i fours = _mm_madd_epi16(_mm_maddubs_epi16(bytes, byteFactors), pairFactors);
      const __m128i restFactors = _mm_set1_epi32(static_cast<int>(c_arSeedPowers[rest]));
      sums = _mm_add_epi32(_mm_mullo_epi32(sums, restFactors), fours);
      seen = _mm_or_si128(seen, bytes);
      ChainLastBytes(running, end, rest, prime);
    }
    const __m128i weighted = _mm_mullo_epi32(sums, fourFactors);
    const __m128i halves = _mm_add_epi32(weighted, _mm_shuffle_epi32(weighted, 0x4E));
    const __m128i total = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0xB1));
    seed = static_cast<std::uint32_t>(_mm_cvtsi128_si32(total));
    chain = running;
    bits |= static_cast<std::uint64_t>(_mm_cvtsi128_si64(seen)) |
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(seen, seen)));
    return end;
  }
#endif
 private:
  // What eight bytes, the first in the lowest, add to the seed after it has been multiplied by 31^8: the sum of each
  // byte times 31 to the power of the bytes after it. Pairs and then fours are summed side by side in the lanes of one
  // word, which none of them outgrows (a pair's sum is below 2^16 and a four's below 2^32).
  static std::uint32_t SeedOfEight(std::uint64_t word) {
    static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
    constexpr std::uint64_t c_nByteLanes = 0x00FF'00FF'00FF'00FFU;
    constexpr std::uint64_t c_nPairLanes = 0x0000'FFFF'0000'FFFFU;
    const std::uint64_t pairs = (word & c_nByteLanes) * c_nSeedFactor + ((word >> 8) & c_nByteLanes);
    const std::uint64_t fours = (pairs & c_nPairLanes) * c_nSeedFactor2 + ((pairs >> 16) & c_nPairLanes);
    return static_cast<std::uint32_t>(fours) * c_nSeedFactor4 + static_cast<std::uint32_t>(fours >> 32);
  }

  std::uint32_t m_nSeed = 0;
  std::uint64_t m_nChain;
  std::uint64_t m_nBits = 0;  // the bytes so far, or-ed together
};

std::string TagOf(std::string_view text) {
  if (!text.starts_with('#') || Utf16Length(text) <= c_nTagWidth) return "";
  // A line break this early must not be repeated inside the continuation lines.
  const std::string tag = LeftStr(text, c_nTagWidth);
  return tag.substr(0, tag.find_first_of("\r\n"));
}

}  // namespace

static_assert(c_nCalendarStart == (std::chrono::sys_days(std::chrono::year(1601) / 1 / 1) - c_DateEpoch).count() *
                                      std::int64_t{MSecsPerDay});
static_assert(c_nCalendarEnd == (std::chrono::sys_days(std::chrono::year(10000) / 1 / 1) - c_DateEpoch).count() *
                                    std::int64_t{MSecsPerDay});

template <class Time>
Time CalendarTimeAt(std::int64_t milliseconds) {
  using namespace std::chrono;
  if (!IsInCalendar(milliseconds)) return {};
  // Floored, for the days before the epoch.
  const std::int64_t day = milliseconds / MSecsPerDay - (milliseconds % MSecsPerDay < 0 ? 1 : 0);
  const std::int64_t time = milliseconds - day * MSecsPerDay;
  const sys_days date = c_DateEpoch + days(day);
  const year_month_day calendar(date);
  const auto field = [](auto value) { return static_cast<std::uint16_t>(value); };
  return {field(static_cast<int>(calendar.year())),
          field(static_cast<unsigned>(calendar.month())),
          field(weekday(date).c_encoding()),
          field(static_cast<unsigned>(calendar.day())),
          field(time / 3'600'000),
          field(time / 60'000 % 60),
          field(time / 1'000 % 60),
          field(time % 1'000)};
}

template TLocalTime CalendarTimeAt(std::int64_t milliseconds);
template TServerTime CalendarTimeAt(std::int64_t milliseconds);

// A day of the calendar lies in it whole, since the calendar's ends are midnights.
template <class Time>
Time TCalendarDays<Time>::AtOtherSecond(std::int64_t milliseconds) {
  if (milliseconds < m_nDayStart || milliseconds >= m_nDayEnd) {
    m_Date = CalendarTimeAt<Time>(milliseconds);
    if (!IsInCalendar(milliseconds)) {
      m_nDayEnd = m_nDayStart;
      return m_Date;
    }
    m_nDayStart = milliseconds - ((m_Date.wHour * 60 + m_Date.wMinute) * 60 + m_Date.wSecond) * std::int64_t{1'000} -
                  m_Date.wMilliseconds;
    m_nDayEnd = m_nDayStart + MSecsPerDay;
    m_nSecondStart = milliseconds - m_Date.wMilliseconds;
    m_Second = m_Date;
    return m_Date;
  }
  const std::int64_t time = milliseconds - m_nDayStart;
  Time result = m_Date;
  result.wHour = static_cast<std::uint16_t>(time / 3'600'000);
  result.wMinute = static_cast<std::uint16_t>(time / 60'000 % 60);
  result.wSecond = static_cast<std::uint16_t>(time / 1'000 % 60);
  result.wMilliseconds = static_cast<std::uint16_t>(time % 1'000);
  m_nSecondStart = milliseconds - result.wMilliseconds;
  m_Second = result;
  return result;
}

template class TCalendarDays<TLocalTime>;
template class TCalendarDays<TServerTime>;

TLineCheckChain::TLineSeed TLineCheckChain::Advance(std::string_view head, std::string_view tail) {
  bool ascii = false;
  return Advance(head, tail, ascii);
}

TLineCheckChain::TLineSeed TLineCheckChain::Advance(std::string_view head, std::string_view tail, bool& ascii) {
  std::uint64_t chain = 0;
  std::uint32_t seed = 0;
#if defined(__x86_64__)
  // The writer's lines come in one piece, nearly all of thirty-two bytes or more, whose sums stay in registers.
  if (tail.empty() && head.size() >= 32 && TLineSums::HasWideSums()) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    const TLineSums::TWideSums sums = TLineSums::AddThirtyTwos(bytes, bytes + head.size(), 0, m_nPrevChecksum);
    chain = sums.nChain;
    seed = sums.nSeed;
    ascii = sums.bAscii;
  } else
#endif
  {
    TLineSums sums(m_nPrevChecksum);
    sums.Add(head);
    if (!tail.empty()) sums.Add(tail);
    chain = sums.Chain();
    seed = sums.Seed();
    ascii = sums.IsAscii();
  }
  m_nPrevChecksum = chain == 0 ? 1 : chain;  // 0 stands for the start
  return {m_nPrevChecksum, seed};
}

// The writer's lines come in one piece, nearly all of thirty-two bytes or more, whose sums stay in registers: their
// way, without the call that costs about a tenth of what the sums do.
[[gnu::always_inline]] inline TLineCheckChain::TLineSeed TLineCheckChain::AdvanceLine(std::string_view line,
                                                                                      bool& ascii) {
#if defined(__x86_64__)
  if (line.size() >= 32 && TLineSums::HasWideSums()) [[likely]] {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const TLineSums::TWideSums sums = TLineSums::AddThirtyTwos(bytes, bytes + line.size(), 0, m_nPrevChecksum);
    m_nPrevChecksum = sums.nChain == 0 ? 1 : sums.nChain;  // 0 stands for the start
    ascii = sums.bAscii;
    return {m_nPrevChecksum, sums.nSeed};
  }
#endif
  return Advance(line, {}, ascii);
}

std::uint64_t TLineCheckChain::WordOf(TLineSeed line) {
  const auto [high, low] = TPseudoRNG::FirstTwo(line.nSeed, 0, UINT32_MAX);
  return line.nChain ^ (std::uint64_t{high} << 32 | low);
}

std::array<std::uint64_t, 8> TLineCheckChain::WordsOf(const std::array<std::uint64_t, 8>& chains,
                                                      const std::array<std::uint32_t, 8>& seeds) {
  std::array<std::uint64_t, 8> words = TPseudoRNG::FirstTwoOfEight(seeds);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] ^= chains[i];
  return words;
}

std::uint32_t TLineCheckChain::CheckOf(std::uint64_t word) {
  const TSha256Digest digest = Sha256(RecordBytes(word));
  return TByteReader(digest).UInt32();
}

void TLineBuffer::Erase(std::size_t size) {
  std::memmove(m_Bytes.data(), m_Bytes.data() + size, m_nSize - size);
  m_nSize -= size;
}

// At least doubled, so that the lines of a file that cannot be opened are not copied once each. The bytes that are
// kept are those up to the buffer's own size.
void TLineBuffer::Grow(std::size_t size) {
  m_Bytes.resize(m_nSize);
  m_Bytes.reserve(std::max({m_nSize + size, 2 * m_Bytes.capacity(), 2 * c_nBufferSize}));
}

void TEventLogFile::Open(const std::string& path) {
  Flush();
  m_File.reset();
  m_File = OpenWithRetries(path);
  m_nOwnStart = m_File ? m_File->Size() : 0;
  m_Chain.Restart();
}

bool TEventLogFile::MoveTo(const std::string& path) {
  Flush();
  if (!m_File || m_File->Size() - m_nOwnStart > c_nMaxMovedBytes) return false;
  std::optional<TFile> target = OpenWithRetries(path);
  if (!target) return false;
  const std::int64_t targetStart = target->Size();
  try {
    TBytes own(static_cast<std::size_t>(m_File->Size() - m_nOwnStart));
    m_File->Seek(m_nOwnStart);
    if (m_File->Read(own) != own.size()) return false;
    target->Write(own);
  } catch (const Exception&) {
    try {
      target->Resize(targetStart);
    } catch (const Exception&) {
      // The lines are then in both files, which is better than in neither.
    }
    return false;
  }
  try {
    m_File->Resize(m_nOwnStart);
    if (m_nOwnStart == 0) DeleteFile(m_File->Path());
  } catch (const Exception&) {
    // As above.
  }
  m_File = std::move(target);
  m_nOwnStart = targetStart;
  return true;
}

// In line in both callers: the call would cost a good part of what it does.
[[gnu::always_inline]] inline void TEventLogFile::AppendText(std::string_view text) {
  // Nearly every text starts with a byte above both line breaks, which one test finds.
  const std::size_t from = !text.empty() && static_cast<unsigned char>(text[0]) > '\r' ? 0 : SkipLineBreaks(text, 0);
  if (from == text.size()) return;
  const std::size_t start = m_strBuffer.Size();
  const std::size_t end = PutLine(text, from, {});
  EndLine(start);
  // Nearly every text is of one line, whose end is then all that there was to do.
  if (end != text.size()) [[unlikely]]
    AppendContinuations(text, end);
}

[[gnu::always_inline]] inline std::size_t TEventLogFile::FindLineBreak(std::size_t textStart) {
  const char* const begin = m_strBuffer.Data() + textStart;
  const char* const end = m_strBuffer.Data() + m_strBuffer.Size();
#if defined(__x86_64__)
  // The columns, which hold no line break, are longer than thirty-two bytes even at their narrowest.
  static_assert(c_nServerClockStart >= 32);
  if (g_bHasWideCopy) [[likely]]
    return static_cast<std::size_t>(FindLineBreakWide(begin, end) - begin);
#endif
  return std::min(std::string_view(begin, static_cast<std::size_t>(end - begin)).find_first_of("\r\n"),
                  static_cast<std::size_t>(end - begin));
}

// In line in both callers, as AppendText is. The columns are copied as a whole number of sixteen bytes, as PutLine
// copies them. A text with a line break is rare: it takes its way apart.
[[gnu::always_inline]] inline void TEventLogFile::AppendMadeText(const TLogText& text) {
  constexpr std::size_t c_nShortColumns = 64;
  const std::size_t start = m_strBuffer.Size();
  char* const out = m_strBuffer.Room(m_arLastPrefix.size());
  if (m_nLastPrefixSize <= c_nShortColumns) {
    std::memcpy(out, m_arLastPrefix.data(), c_nShortColumns);
  } else {
    std::memcpy(out, m_arLastPrefix.data(), m_arLastPrefix.size());
  }
  const std::size_t textStart = start + m_nLastPrefixSize;
  m_strBuffer.Resize(textStart);
  try {
    m_strBuffer.MakeText([&](fmt::memory_buffer& bytes) { text.FormatTo(bytes); });
  } catch (...) {
    m_strBuffer.Resize(start);
    throw;
  }
  const std::size_t end = m_strBuffer.Size();
  if (end == textStart) [[unlikely]]
    return m_strBuffer.Resize(start);
  if (const std::size_t firstBreak = FindLineBreak(textStart); firstBreak != end - textStart) [[unlikely]]
    return AppendBrokenText(start, textStart, firstBreak);
  char* const lineBreak = m_strBuffer.Room(2);
  lineBreak[0] = '\r';
  lineBreak[1] = '\n';
  m_strBuffer.Resize(end + 2);
  EndLine(start);
}

// Away from the lines' way, whose registers it would take. A text that starts with a piece, as nearly all do, has its
// first line in place already, and one that ends with its line breaks has no other: only a rest is laid out, from a
// copy of the text, as AppendText would go on.
[[gnu::noinline]] void TEventLogFile::AppendBrokenText(std::size_t start, std::size_t textStart,
                                                       std::size_t firstBreak) {
  const std::string_view made(m_strBuffer.Data() + textStart, m_strBuffer.Size() - textStart);
  const bool bRest = SkipLineBreaks(made, firstBreak) != made.size();
  if (firstBreak == 0 || bRest) m_strBrokenText.assign(made);
  if (firstBreak == 0) {
    m_strBuffer.Resize(start);
    return AppendText(m_strBrokenText);
  }
  m_strBuffer.Room(2);  // a break that ends the text may be a single byte
  m_strBuffer.Resize(textStart + firstBreak + 2);
  char* const lineBreak = m_strBuffer.Data() + textStart + firstBreak;
  lineBreak[0] = '\r';
  lineBreak[1] = '\n';
  EndLine(start);
  if (bRest) AppendContinuations(m_strBrokenText, firstBreak);
}

void TEventLogFile::Append(std::string_view text, const TLineOrigin& origin) {
  if (!m_LastOrigin || !IsSameOrigin(*m_LastOrigin, origin)) TakeOrigin(origin);
  AppendText(text);
}

void TEventLogFile::Append(const TLogText& text, const TLineOrigin& origin) {
  if (!m_LastOrigin || !IsSameOrigin(*m_LastOrigin, origin)) TakeOrigin(origin);
  AppendMadeText(text);
}

// Where the last origin's columns are of their narrowest widths, and the new milliseconds fit them too, the thread
// column and the milliseconds are written over them: the second, the date and the columns' places stand.
[[gnu::always_inline]] inline bool TEventLogFile::TakeOriginInSecond(const TLineOrigin& origin) {
  const std::uint16_t local = origin.LocalTime.wMilliseconds;
  const std::uint16_t server = origin.ServerTime.wMilliseconds;
  if (!m_bLastFits || local >= 1'000 || server >= 1'000) [[unlikely]]
    return false;
  TLineOrigin& last = *m_LastOrigin;
  if (origin.ThreadID != last.ThreadID) {
    WriteThreadColumn(m_arLastPrefix.data(), origin.ThreadID);
    last.ThreadID = origin.ThreadID;
  }
  PutMillisecondsColumn(m_arLastPrefix.data() + c_nLocalMillisecondsStart, local);
  PutMillisecondsColumn(m_arLastPrefix.data() + c_nServerMillisecondsStart, server);
  last.LocalTime.wMilliseconds = local;
  last.ServerTime.wMilliseconds = server;
  return true;
}

void TEventLogFile::AppendInSecond(std::string_view text, const TLineOrigin& origin) {
  if (!TakeOriginInSecond(origin)) [[unlikely]]
    return Append(text, origin);
  AppendText(text);
}

void TEventLogFile::AppendInSecond(const TLogText& text, const TLineOrigin& origin) {
  if (!TakeOriginInSecond(origin)) [[unlikely]]
    return Append(text, origin);
  AppendMadeText(text);
}

void TEventLogFile::TakeOrigin(const TLineOrigin& origin) {
  if (!m_bLastFits || !RewriteColumns(m_arLastPrefix.data(), *m_LastOrigin, origin)) {
    m_nLastPrefixSize = PutColumns(m_arLastPrefix, origin);
    m_bLastFits = FitsColumns(origin);
  }
  m_LastOrigin = origin;
}

void TEventLogFile::AppendContinuations(std::string_view text, std::size_t from) {
  from = SkipLineBreaks(text, from);
  if (from == text.size()) return;
  const std::string continuation = TagOf(text) + "    ";
  do {
    const std::size_t start = m_strBuffer.Size();
    const std::size_t end = PutLine(text, from, continuation);
    EndLine(start);
    from = SkipLineBreaks(text, end);
  } while (from < text.size());
}

// In line in both callers: the call would cost a good part of what it does.
[[gnu::always_inline]] inline std::size_t TEventLogFile::PutLine(std::string_view text, std::size_t from,
                                                                 std::string_view continuation) {
  // The columns are copied as a whole number of sixteen bytes, which the room takes before the text writes over them.
  constexpr std::size_t c_nShortColumns = 64;
  char* out = m_strBuffer.Room(m_arLastPrefix.size() + continuation.size() + (text.size() - from) + 2);
  if (m_nLastPrefixSize <= c_nShortColumns) {
    std::memcpy(out, m_arLastPrefix.data(), c_nShortColumns);
  } else {
    std::memcpy(out, m_arLastPrefix.data(), m_arLastPrefix.size());
  }
  out += m_nLastPrefixSize;
  if (!continuation.empty()) {
    std::memcpy(out, continuation.data(), continuation.size());
    out += continuation.size();
  }
  const std::size_t end = CopyToLineBreak(out, text, from);
  out += end - from;
  // Two bytes, which a copy of a text would take through a call.
  out[0] = '\r';
  out[1] = '\n';
  m_strBuffer.Resize(static_cast<std::size_t>(out + 2 - m_strBuffer.Data()));
  return end;
}

// The check value covers the line as it is without it and its line break. In line in its callers, as PutLine is.
[[gnu::always_inline]] inline void TEventLogFile::EndLine(std::size_t start) {
  // Every line holds its columns, which are longer than the thread's, the check value's and the line break.
  const std::size_t size = m_strBuffer.Size() - start;
  char* const begin = m_strBuffer.Data() + start;
  // The sums run over the thread column and the text in one piece: the column is copied to the end of the room of
  // the check value, which that value takes before any byte of the line leaves the buffer.
  static_assert(c_nCheckColumnSize >= c_nThreadColumnEnd);
  char* const room = begin + c_nCheckColumnSize;
  std::memcpy(room, begin, c_nThreadColumnEnd);
  bool ascii = false;
  const TLineCheckChain::TLineSeed line = m_Chain.AdvanceLine({room, size - c_nCheckColumnSize - 2}, ascii);
  // The count is read once: the stores to the lists could otherwise change it, for all that the compiler knows.
  const std::size_t pending = m_nPendingChecks;
  m_arPendingStarts[pending] = start;
  m_arPendingChains[pending] = line.nChain;
  m_arPendingSeeds[pending] = line.nSeed;
  m_nPendingChecks = pending + 1;

  // The thread column is ASCII, so that only the text can hold more bytes than characters. The text is made out of
  // the line's place only here, which the sums' call would otherwise have to keep.
  const std::size_t chars = ascii ? size
                                  : c_nThreadColumnEnd + c_nCheckColumnSize + 2 +
                                        Utf16Length({begin + c_nThreadColumnEnd + c_nCheckColumnSize,
                                                     size - c_nThreadColumnEnd - c_nCheckColumnSize - 2});
  if (m_nBufferedChars + chars >= c_nBufferSize) {
    WriteOut(start);
    start = m_strBuffer.Size() - size;
  }
  if (!m_File && start > c_nMaxUnwrittenBytes) {
    if (m_nPendingChecks > 0 && m_arPendingStarts[m_nPendingChecks - 1] == start) --m_nPendingChecks;
    m_strBuffer.Resize(start);
    return;
  }
  m_nBufferedChars += chars;
  if (m_nPendingChecks == m_arPendingStarts.size()) WriteChecks();
  if (chars >= c_nLongLine) Flush();
}

// The check value goes in after the thread column.
void TEventLogFile::WriteChecks() {
  if (m_nPendingChecks == 0) return;
  // The digests of the few lines of a quiet writer may be made one by one, which the digests' own code decides.
  // The draws of the few lines of a quiet writer are made one by one, where those of eight cost about four lines'.
  constexpr std::size_t c_nMostDrawnAlone = 3;
  std::array<std::uint64_t, 8> words;
  if (m_nPendingChecks > c_nMostDrawnAlone) {
    words = TLineCheckChain::WordsOf(m_arPendingChains, m_arPendingSeeds);
  } else {
    words = {};
    for (std::size_t i = 0; i < m_nPendingChecks; ++i)
      words[i] = TLineCheckChain::WordOf({m_arPendingChains[i], m_arPendingSeeds[i]});
  }
  const std::array<std::uint32_t, 8> checks = Sha256HeadsOfFirstWords(words, m_nPendingChecks);
  std::array<std::uint64_t, 8> digits;
#if defined(__x86_64__)
  if (m_nPendingChecks > 2 && g_bHasWideCopy) {
    HexDigitsOfEight(checks, digits);
  } else
#endif
  {
    for (std::size_t i = 0; i < m_nPendingChecks; ++i) digits[i] = HexDigitsOf(checks[i]);
  }
  for (std::size_t i = 0; i < m_nPendingChecks; ++i) {
    char* column = m_strBuffer.Data() + m_arPendingStarts[i] + c_nThreadColumnEnd;
    *column++ = ' ';
    *column++ = '#';
    std::memcpy(column, &digits[i], sizeof digits[i]);
  }
  m_nPendingChecks = 0;
}

void TEventLogFile::Flush() { WriteOut(m_strBuffer.Size()); }

// Without a file the lines stay, for a later one.
void TEventLogFile::WriteOut(std::size_t size) {
  WriteChecks();
  if (!m_File || size == 0) return;
  try {
    m_File->Write(m_strBuffer.View().substr(0, size));
  } catch (const Exception&) {
    // The log is the only place where a full disk could be reported.
  }
  m_strBuffer.Erase(size);
  m_nBufferedChars = 0;
  m_dtLastWrite = Now();
}

}  // namespace velmar
