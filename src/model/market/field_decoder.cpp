/*
 * Turns the integers of a market-data message into prices, dates and item counts. Prices are
 * scaled by a power of ten. Dates travel as differences between decimal codes, so the reader must
 * carry the last code from one field to the next, and DateTimeToInt64 produces what
 * GetDateFromBuffer adds back.
 */
#include "model/market/field_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr std::int64_t c_nNoPrice = std::numeric_limits<std::int64_t>::min();

constexpr auto c_PowersOfTen = [] {
  std::array<Extended, 20> powers{};
  for (std::size_t digits = 0; digits < powers.size(); ++digits)
    powers[digits] = IntPower(10, static_cast<int>(digits));
  return powers;
}();

// A negative count becomes a huge size in the cast, so it goes to IntPower and does not index
// before the table.
Extended PowerOfTen(std::int32_t digits) {
  return static_cast<std::size_t>(digits) < c_PowersOfTen.size() ? c_PowersOfTen[digits] : IntPower(10, digits);
}

// 25 December 2024, 14:30:05.123 becomes 25122024143005123.
std::int64_t DateCode(TDateTime value) {
  const auto date = DecodeDate(value);
  const auto time = DecodeTime(value);
  const std::int64_t day = (date.nDay * 100 + date.nMonth) * 10'000 + date.nYear;
  return (((day * 100 + time.nHour) * 100 + time.nMinute) * 100 + time.nSecond) * 1000 + time.nMilliSecond;
}

}  // namespace

double TProtocolFieldDecoder::GetFloatFromBuffer(std::int32_t nDigits) {
  const auto units = GetInt64FromBuffer();
  // The smallest integer marks an absent price and must be caught before scaling. Otherwise 12345
  // with two digits gives 123.45.
  if (units == c_nNoPrice) return NegInfinity;
  return static_cast<double>(static_cast<double>(units) / PowerOfTen(nDigits));
}

TDateTime TProtocolFieldDecoder::GetDateFromBuffer(std::int64_t& nDateAsInt64, std::int64_t nLastDate) {
  const auto delta = static_cast<std::uint64_t>(GetInt64FromBuffer());
  // Added as unsigned, because a damaged difference may overflow, which is undefined for signed
  // integers.
  nDateAsInt64 = static_cast<std::int64_t>(static_cast<std::uint64_t>(nLastDate) + delta);
  return GetDateFromInt64(nDateAsInt64);
}

// Takes the parts off the right end, so the order of the calls is fixed. What remains in nValue at
// the end is the day.
TDateTime TProtocolFieldDecoder::GetDateFromInt64(std::int64_t nValue) {
  const auto take = [&nValue](int base) { return static_cast<int>(std::exchange(nValue, nValue / base) % base); };
  const int millisecond = take(1000);
  const int second = take(100);
  const int minute = take(100);
  const int hour = take(100);
  const int year = take(10'000);
  const int month = take(100);
  return EncodeDateTime(year, month, static_cast<int>(nValue), hour, minute, second, millisecond);
}

std::int64_t TProtocolFieldDecoder::DateTimeToInt64(TDateTime dtLastValue, TDateTime dtValue) {
  return DateCode(dtValue) - (dtLastValue == 0 ? 0 : DateCode(dtLastValue));
}

std::uint16_t TProtocolFieldDecoder::GetCountFromBuffer(std::size_t nItemSize) {
  const std::uint16_t count = m_Reader.Word();
  // Measured after the count itself is read. With 10 bytes left and items of 4 there is room for
  // 2, so a count of 3 throws. An item size of 0 is taken as 1 to avoid dividing by zero.
  if (const std::size_t room = m_Reader.Remaining() / std::max<std::size_t>(nItemSize, 1); count > room) {
    throw EReadError(
        fmt::format("A count of {} items of {} bytes in {} bytes", count, nItemSize, m_Reader.Remaining()));
  }
  return count;
}

}  // namespace velmar
