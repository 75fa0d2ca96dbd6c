#include "api/order_entry_support.h"

#include "api/connector_thread.h"
#include "api/routing_lookups.h"
#include "core/md5.h"
#include "routing/brokers/corretora.h"

namespace velmar {

std::string PasswordDigest(const char16_t* password) { return GetMD5Text(Utf16ToUtf8(password)); }

TBrokerStrategyType DayTradeStrategy(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) {
  TConnectorThread* connector = g_ConnectorThread;
  const TCorretora* broker = GetCorretoraOfAccount(RoutingManager(), AccDesc);
  const bool dayTrade =
      connector && connector->Options().bUseDayTrade && broker && broker->Capabilities().HasDayTrade(AssetID.nBolsa);
  return dayTrade ? TBrokerStrategyType::stDayTrade : TBrokerStrategyType::stNormal;
}

}  // namespace velmar
