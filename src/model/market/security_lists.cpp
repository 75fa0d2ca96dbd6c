#include "model/market/security_lists.h"

#include "core/enum_texts.h"
#include "model/market/asset_keys.h"

namespace velmar {

std::string SecurityListTypeToStr(TSecurityListType type) { return EnumName(type); }

std::string SearchResultTypeToStr(TSearchResultType type) { return BareEnumName(type); }

int TSecurityAssetIDComparer::Compare(const TSecurityAssetID& left, const TSecurityAssetID& right) {
  return TAssetIdentifierComparer::Compare(left.AssetID, right.AssetID);
}

}  // namespace velmar
