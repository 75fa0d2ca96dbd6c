#include "api/order_entry_support.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "api/connector_thread.h"
#include "api/routing_lookups.h"
#include "core/md5.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_password.h"

namespace velmar {

// A password of plain ASCII, as most are, is its own ANSI text: its units are digested from the stack as bytes. Any
// other, and a long one, is converted first. The host gives its password with every order: the routing manager's
// digest is taken when the text's fingerprint tells that it is this text's.
std::string PasswordDigest(const char16_t* password) {
  if (password) {
    std::array<std::uint8_t, 64> bytes{};
    std::size_t length = 0;
    // One comparison a unit ends the copy at the NUL and at the first unit beyond ASCII alike.
    for (std::uint32_t unit = 0; length < bytes.size() && (unit = password[length]) - 1 < 0x7F; ++length) {
      bytes[length] = static_cast<std::uint8_t>(unit);
    }
    if (password[length] == 0) {
      const TByteSpan text(bytes.data(), length);
      TRoteamentoManager* routing = RoutingManager();
      if (!routing) return GetMD5TextOfAnsi(text);
      TRoutingPasswordState& kept = routing->RoutingPassword().State();
      const TRoutingPasswordState::TFingerprint fingerprint = TRoutingPasswordState::Fingerprint(text);
      if (std::optional<std::string> digest = kept.DigestOf(fingerprint)) return std::move(*digest);
      std::string digest = GetMD5TextOfAnsi(text);
      kept.NoteDigestOf(fingerprint, digest);
      return digest;
    }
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
