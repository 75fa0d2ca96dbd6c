#include "hub/pending_request.h"

#include <fmt/format.h>

#include "model/market/asset_identifier.h"

namespace velmar {

std::string ServerRequestTypeToStr(TServerRequestType type) { return EnumStem(type).value_or(EnumName(type)); }

std::string PendingRequestToString(const TPendingServerRequest& request) {
  return fmt::format("[{}] | Service={} Exchange={}{}{}", ServerRequestTypeToStr(request.srtRequestType),
                     ServerTypeToStr(request.nstService), BolsaToStr(request.nExchange),
                     request.strData.empty() ? "" : " | ", request.strData);
}

}  // namespace velmar
