#include "model/market/iv_rank.h"

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "core/log_text.h"
#include "platform/text.h"

namespace velmar {

bool SameIVRankRequestRange(const TIVRankRequest& a, const TIVRankRequest& b) {
  return a.AssetID == b.AssetID && a.dtStart == b.dtStart && CompareDateTimeMS(a.dtEnd, b.dtEnd) == 0;
}

std::string IVRankTypeToStr(TIVRankSubscribeType type) { return BareEnumNameOr(type, ""); }

std::string IVRankKeyToStr(const TIVRankKey& key) {
  std::string text = "IVRankType=" + IVRankTypeToStr(key.stType);
  if (key.stType == TIVRankSubscribeType::stMaturity) text += " Maturity=" + DateTimeToLogStr(key.dtMaturity);
  return text;
}

std::string IVRankRequestToStr(const TIVRankRequest& request) {
  return fmt::format("AssetID={} Subscribe={} Type={} Maturity={} Start={} End={}", request.AssetID.ToString(),
                     BoolToStr(request.bSubscribe), IVRankTypeToStr(request.stType),
                     DateTimeToLogStr(request.dtMaturity), DateTimeToLogStr(request.dtStart),
                     DateTimeToLogStr(request.dtEnd));
}

}  // namespace velmar
