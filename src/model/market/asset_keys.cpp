/*
 * Orders assets by their whole displayed text, with exchange and feed where shown.
 */
#include "model/market/asset_keys.h"

#include "platform/text.h"

namespace velmar {

int TAssetIdentifierComparer::Compare(const TAssetIdentifier& left, const TAssetIdentifier& right) {
  return AnsiCompareStr(left.ToString(), right.ToString());
}

}  // namespace velmar
