#include "core/proxy_settings.h"

#include "core/data_protection.h"
#include "core/registry_config.h"
#include "logging/log.h"
#include "platform/https.h"
#include "platform/number_text.h"
#include "platform/process.h"
#include "platform/text.h"

namespace velmar {
namespace {

struct TCredentialValues {
  std::string_view strPlain;  // as older versions stored it
  std::string_view strProtected;
};

constexpr TCredentialValues c_UserName{"ProxyUserName", "p2"};
constexpr TCredentialValues c_Password{"ProxyPassword", "p1"};
constexpr std::string_view c_strSelection = "ProxySelection";
constexpr std::string_view c_strDefaultHttpPort = "80";

const std::string& Preferences() { return RegistryKeys().strPreferences; }

bool StoreCredential(const TCredentialValues& values, std::string_view text) {
  TBytes data;
  const bool isProtected = ProtectText(text, data);
  return WriteRegBinary(TRegIniFile(Preferences()), values.strProtected, data) && isProtected;
}

std::string ReadCredential(const TCredentialValues& values) {
  std::string text = ReadRegString(Preferences(), values.strPlain, "");
  if (text.empty()) {
    UnprotectText(text, ReadRegBinary(TRegIniFile(Preferences()), values.strProtected));
  } else if (StoreCredential(values, text)) {
    DeleteRegValue(Preferences(), values.strPlain);
  }
  return text;
}

// The "host:port" of "http://user:password@host:port/". The rest is dropped here so that no log line can show it.
std::string SystemProxyText() {
  std::string text = Trim(EnvironmentVariable("https_proxy").value_or(""));
  if (text.empty()) text = Trim(EnvironmentVariable("http_proxy").value_or(""));
  if (const auto at = text.rfind('@'); at != text.npos) text.erase(0, at + 1);
  if (const auto scheme = text.find("://"); scheme != text.npos) text.erase(0, scheme + 3);
  return text.substr(0, text.find('/'));
}

std::string HostOf(std::string_view text) {
  const std::string_view host = TrimView(text);
  const bool isBracketedIPv6 = host.starts_with('[') && host.ends_with(']');
  return std::string(isBracketedIPv6 ? host.substr(1, host.size() - 2) : host);
}

std::optional<TProxyAddress> ReadSystemProxy(const TLogCategory& log, std::string_view module) {
  const auto logStep = [&](int step) { log("{}.GetIEProxyData : {}", module, step); };
  logStep(1);
  const std::string text = SystemProxyText();
  const std::size_t colon = text.find(':', text.starts_with('[') ? text.find(']') : 0);
  if (colon == text.npos) {
    logStep(5);
    if (text.empty()) return std::nullopt;
    return TProxyAddress{HostOf(text), std::string(c_strDefaultHttpPort)};
  }
  logStep(2);
  logStep(3);
  TProxyAddress address{HostOf(text.substr(0, colon)), Trim(text.substr(colon + 1))};
  log("RuvUtils.GetIEProxyData : 4{};{};{};", text, address.strHost, address.strPort);
  return address;
}

TProxy SelectedServer() {
  using enum TProxyConnectionType;
  switch (GetProxySelection()) {
    case TProxySelectionType::psUseIE: {
      const auto address = ReadProxyEnable() ? GetIEProxyData() : std::nullopt;
      return address ? TProxy{pcHTTP, address->strHost, StrToIntDef(address->strPort, -1)} : TProxy{};
    }
    case TProxySelectionType::psHTTP: return {pcHTTP, Trim(GetProxyServer()), GetProxyPort()};
    case TProxySelectionType::psSocks: return {pcSocks, GetProxySocksServer(), GetProxySocksPort()};
    default: return {};
  }
}

}  // namespace

TProxySelectionType GetProxySelection() {
  return TProxySelectionType{ReadRegInteger(Preferences(), c_strSelection, 0)};
}

void SetProxySelection(TProxySelectionType selection) {
  WriteRegInteger(Preferences(), c_strSelection, Ord(selection));
}

bool GetProxyAuthentication() { return ReadRegInteger(Preferences(), "ProxyAuthentication", 0) == 1; }

std::string GetProxyServer() { return ReadRegString(Preferences(), "ProxyServer", ""); }

std::int32_t GetProxyPort() { return ReadRegInteger(Preferences(), "ProxyPort", -1); }

std::string GetProxySocksServer() { return ReadRegString(Preferences(), "ProxySocksServer", ""); }

std::int32_t GetProxySocksPort() { return ReadRegInteger(Preferences(), "ProxySocksPort", -1); }

std::string GetProxyUserName() { return ReadCredential(c_UserName); }

std::string GetProxyPassword() { return ReadCredential(c_Password); }

void StoreProxyUserName(std::string_view text) { StoreCredential(c_UserName, text); }

void StoreProxyPassword(std::string_view text) { StoreCredential(c_Password, text); }

bool ReadProxyEnable() { return !SystemProxyText().empty(); }

std::optional<TProxyAddress> GetIEProxyData() { return ReadSystemProxy(AppendLogVelmar, "RuvUtils"); }

std::optional<TProxyAddress> ProxyUtilsCompU::GetIEProxyData() {
  return ReadSystemProxy(AppendLogComponents, "ProxyUtilsCompU");
}

TProxy GetSelectedProxy() {
  TProxy proxy = SelectedServer();
  if (proxy.Type != TProxyConnectionType::pcNone && GetProxyAuthentication()) {
    proxy.strUser = GetProxyUserName();
    proxy.strPassword = GetProxyPassword();
  }
  return proxy;
}

void ConfigureHttpProxy(THttpRequest& request) {
  request.Proxy = GetProxySelection() == TProxySelectionType::psSocks ? TProxy{} : GetSelectedProxy();
}

}  // namespace velmar
