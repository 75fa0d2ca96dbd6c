#include "api/order_entry_support.h"

#include <array>
#include <cstdint>

#include "api/connector_thread.h"
#include "api/routing_lookups.h"
#include "core/md5.h"
#include "routing/brokers/corretora.h"

namespace velmar {

// A password of plain ASCII, as most are, is its own ANSI text: its units are digested from the stack as bytes. Any
// other, and a long one, is converted first.
std::string PasswordDigest(const char16_t* password) {
  if (password) {
    std::array<std::uint8_t, 64> bytes{};
    std::size_t length = 0;
    while (length < bytes.size() && password[length] != 0 && password[length] < 0x80) {
      bytes[length] = static_cast<std::uint8_t>(password[length]);
      ++length;
    }
    if (password[length] == 0) return GetMD5TextOfAnsi(TByteSpan(bytes.data(), length));
  }
  return GetMD5Text(Utf16ToUtf8(password));
}

TBrokerStrategyType DayTradeStrategy(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID) {
  TConnectorThread* connector = g_ConnectorThread;
  const TRoteamentoManager* routing = RoutingManager();
  const TCorretora* broker = routing ? GetCorretoraOfAccount(*routing, AccDesc) : nullptr;
  const bool dayTrade =
      connector && connector->Options().bUseDayTrade && broker && broker->Capabilities().HasDayTrade(AssetID.nBolsa);
  return dayTrade ? TBrokerStrategyType::stDayTrade : TBrokerStrategyType::stNormal;
}

}  // namespace velmar
