// The user's choice of proxy, kept under the registry's preferences key. Any thread; nothing here throws. Reading a
// value that is missing stores its default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/enum_names.h"
#include "platform/proxy.h"

namespace velmar {

struct THttpRequest;

// psUseIE is the system's proxy: the one that the variable https_proxy names, or else http_proxy.
VELMAR_ENUM(TProxySelectionType, std::int32_t, psNone, psUseIE, psHTTP, psSocks);

TProxySelectionType GetProxySelection();
void SetProxySelection(TProxySelectionType selection);
// Whether the proxy needs the user name and password.
bool GetProxyAuthentication();

// A port that was never set is -1.
std::string GetProxyServer();
std::int32_t GetProxyPort();
std::string GetProxySocksServer();
std::int32_t GetProxySocksPort();

// The credentials are stored protected; one that is found in plain text is moved there. An empty text removes it.
std::string GetProxyUserName();
std::string GetProxyPassword();
void StoreProxyUserName(std::string_view text);
void StoreProxyPassword(std::string_view text);

struct TProxyAddress {
  std::string strHost;
  std::string strPort;
};

// Whether the system names a proxy, and where that is.
bool ReadProxyEnable();
std::optional<TProxyAddress> GetIEProxyData();

// The selected proxy, of whatever kind, with the credentials if it needs them.
TProxy GetSelectedProxy();
// The same for a request, except that a SOCKS proxy is not used.
void ConfigureHttpProxy(THttpRequest& request);

// The update service reads the same settings, but writes to the component log.
namespace ProxyUtilsCompU {
std::optional<TProxyAddress> GetIEProxyData();
inline std::string GetProxyProviderText1() { return GetProxyUserName(); }
inline std::string GetProxyProviderText2() { return GetProxyPassword(); }
}  // namespace ProxyUtilsCompU

}  // namespace velmar
