#include "model/market/replay_records.h"

#include <ranges>

#include <fmt/format.h>

#include "core/enum_texts.h"
#include "core/log_text.h"

namespace velmar {

std::string ReplayActionToStr(TReplayAction action) { return EnumName(action); }

std::string ReplayResultToStr(TReplayStatus status) {
  return status == TReplayStatus::resUnknown ? "repUnknown" : EnumName(status);
}

std::string ReplayRoomActionToStr(TReplayRoomAction action) { return BareEnumName(action); }

std::string DaysRequestIntervalToStr(TDaysRequestInterval interval) { return BareEnumName(interval); }

std::string ReplayActionRequestToStr(const TReplayActionRequestRec& request) {
  return fmt::format("Exchange={} ReplayID={} Action={} Speed={} Date={} AgentID={}", BolsaToStr(request.nExchange),
                     request.nReplayID, ReplayActionToStr(request.Action), request.nSpeed,
                     DateTimeToLogStr(request.dtDate), request.nAgentID);
}

std::string ReplayRoomActionRequestToStr(const ReplayRoomActionRequestRec& request) {
  return fmt::format(R"(Exchange={} ReplayID={} RoomID="{}" Action={} ClientID="{}")", BolsaToStr(request.nExchange),
                     request.nReplayID, request.strRoomID, ReplayRoomActionToStr(request.Action), request.strClientID);
}

std::string AssetListRequestToStr(const DaysRequestRec& request) {
  std::string text = fmt::format(" Count={} Date={} Interval={}", request.arrAssetID.size(),
                                 DateTimeToLogStr(request.dtDate), DaysRequestIntervalToStr(request.driInterval));
  for (const TAssetIdentifier& asset : std::views::reverse(request.arrAssetID)) text += " AssetID=" + asset.ToString();
  return text;
}

}  // namespace velmar
