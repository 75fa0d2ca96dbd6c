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

namespace {

constexpr std::size_t c_nStackPassword = 64;

// The units of the text as bytes, up to the first that is the NUL or beyond ASCII, or up to the room's end; gives how
// many. One comparison a unit tells both, four units a pass: no unit after the NUL is read.
std::size_t CopyAsciiUnits(const char16_t* text, std::array<std::uint8_t, c_nStackPassword>& bytes) {
  const auto take = [&](std::size_t at) {
    const std::uint32_t unit = text[at];
    if (unit - 1 >= 0x7F) return false;
    bytes[at] = static_cast<std::uint8_t>(unit);
    return true;
  };
  static_assert(c_nStackPassword % 4 == 0);
  for (std::size_t length = 0; length < bytes.size(); length += 4) {
    if (!take(length)) return length;
    if (!take(length + 1)) return length + 1;
    if (!take(length + 2)) return length + 2;
    if (!take(length + 3)) return length + 3;
  }
  return bytes.size();
}

}  // namespace

// A password of plain ASCII, as most are, is its own ANSI text: its units are digested from the stack as bytes. Any
// other, and a long one, is converted first. The host gives its password with every order: the routing manager's
// digest is taken when the text's fingerprint tells that it is this text's.
std::string PasswordDigest(const char16_t* password) {
  if (password) {
    std::array<std::uint8_t, c_nStackPassword> bytes;
    const std::size_t length = CopyAsciiUnits(password, bytes);
    if (length < bytes.size() && password[length] == 0) {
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
