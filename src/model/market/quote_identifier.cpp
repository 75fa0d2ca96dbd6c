/*
 * Steps between neighbouring quote identifiers, reads them from stored items, and formats and
 * compares them.
 */
#include "model/market/quote_identifier.h"

#include <fmt/format.h>

#include "core/byte_reader.h"
#include "core/log_text.h"
#include "model/market/asset_keys.h"

namespace velmar {

static_assert(TQuoteIdentifier::c_dtInvalid == c_dtInvalidDate);

TQuoteIdentifier StoredQuoteID(TByteSpan item) {
  TByteReader in(item);
  const TDateTime date = in.DateTime();
  return {date, in.UInt32()};
}

// Number 0 at 10:00:00.005 is preceded by the last number at 10:00:00.004. A time without a date
// has no earlier millisecond to go to, so its number 0 yields the cleared identifier.
TQuoteIdentifier TQuoteIdentifier::Prior() const {
  if (nQuoteNumber > 0) return {dtDate, nQuoteNumber - 1};
  if (IsNull()) return {};
  return {IncMilliSecond(dtDate, -1), c_nLastNumber};
}

TQuoteIdentifier TQuoteIdentifier::Next() const {
  // Adding 1 to the last number would wrap to 0 within the same millisecond and sort before the
  // current identifier.
  if (nQuoteNumber == c_nLastNumber) return {IncMilliSecond(dtDate, 1), 0};
  return {dtDate, nQuoteNumber + 1};
}

std::string TQuoteIdentifier::ToString() const {
  if (IsInvalid()) return "01/01/1001(-1)";
  return fmt::format("{}({})", DateTimeMsToLogStr(dtDate), nQuoteNumber);
}

int CompareQuoteIDAndAsset(const TQuoteIdentifier& qa, const TQuoteIdentifier& qb, const TAssetIdentifier& aa,
                           const TAssetIdentifier& ab) {
  const int byQuote = CompareQuoteID(qa, qb);
  return byQuote != 0 ? byQuote : TAssetIdentifierComparer::Compare(aa, ab);
}

}  // namespace velmar
