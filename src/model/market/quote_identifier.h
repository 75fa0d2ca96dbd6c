// The position of one quote (a trade or a bar) in a series. A plain value, used on every thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "platform/bytes.h"
#include "platform/date_time.h"

namespace velmar {

struct TAssetIdentifier;

// Ordered by date to the millisecond, then by number. A default-constructed one is the cleared identifier.
struct TQuoteIdentifier {
  static constexpr TDateTime c_dtInvalid = -35560;
  static constexpr std::uint32_t c_nLastNumber = 0xFFFFFFFF;

  TDateTime dtDate = 0;
  std::uint32_t nQuoteNumber = 0;  // among the quotes of the same time

  static constexpr TQuoteIdentifier Invalid() { return {c_dtInvalid, c_nLastNumber}; }

  constexpr bool IsValid() const { return dtDate != c_dtInvalid; }
  constexpr bool IsInvalid() const { return !IsValid(); }
  // A time of day without a date.
  bool IsNull() const { return IsTimeOnly(dtDate); }

  // The neighbours in the order, which cross into the adjacent millisecond at the ends of the numbers.
  TQuoteIdentifier Prior() const;
  TQuoteIdentifier Next() const;

  std::string ToString() const;
};

// -1, 0 or 1.
inline int CompareQuoteID(const TQuoteIdentifier& a, const TQuoteIdentifier& b) {
  if (const int byDate = a.dtDate == b.dtDate ? 0 : CompareDateTimeMS(a.dtDate, b.dtDate)) return byDate;
  return (a.nQuoteNumber > b.nQuoteNumber) - (a.nQuoteNumber < b.nQuoteNumber);
}

inline bool operator==(const TQuoteIdentifier& a, const TQuoteIdentifier& b) { return CompareQuoteID(a, b) == 0; }
inline std::weak_ordering operator<=>(const TQuoteIdentifier& a, const TQuoteIdentifier& b) {
  return CompareQuoteID(a, b) <=> 0;
}

// The identifier that a stored quote begins with: its date, then its number. Throws when the item is too short for
// both.
TQuoteIdentifier StoredQuoteID(TByteSpan item);

// Ties go by the assets' names.
int CompareQuoteIDAndAsset(const TQuoteIdentifier& qa, const TQuoteIdentifier& qb, const TAssetIdentifier& aa,
                           const TAssetIdentifier& ab);

}  // namespace velmar
