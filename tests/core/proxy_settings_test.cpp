/*
 * Checks how stored preferences and the environment combine into the proxy that a connection uses.
 * Each test writes raw registry values or goes through the setters, then compares the resulting
 * proxy as one line of text. The stored selection picks the source: none, the system's variables,
 * the HTTP fields or the SOCKS fields. An HTTP request goes direct when the selected proxy is a
 * SOCKS one.
 */
#include "core/proxy_settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/registry_config.h"
#include "platform/https.h"
#include "platform/text.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TProxySelectionType;

// The user name is appended even to a direct proxy, so a leftover "ana" would give "directana" and
// fail a comparison with "direct".
std::string Describe(const TProxy& proxy) {
  if (proxy.Type == TProxyConnectionType::pcNone) return "direct" + proxy.strUser;
  return fmt::format("{} {} {} {}/{}", proxy.Type == TProxyConnectionType::pcHTTP ? "http" : "socks", proxy.strHost,
                     proxy.nPort, proxy.strUser, proxy.strPassword);
}

// The request starts with a proxy already set, so a direct result shows that ConfigureHttpProxy
// clears the old one and does not merely leave it alone.
std::string HttpProxy() {
  THttpRequest request{.Proxy = {TProxyConnectionType::pcHTTP, "stale"}};
  ConfigureHttpProxy(request);
  return Describe(request.Proxy);
}

class ProxySettings : public testing::Test {
 protected:
  TTempDataFolder m_Folder;
  TScopedEnvironment m_Https{"https_proxy", std::nullopt};
  TScopedEnvironment m_Http{"http_proxy", std::nullopt};
  const TRegistryKey m_Key{RegistryKeys().strPreferences};
};

TEST_F(ProxySettings, TheFirstReadStoresTheDefaults) {
  EXPECT_EQ(GetProxySelection(), psNone);
  EXPECT_EQ(GetProxyPort(), -1);
  EXPECT_EQ(GetProxyPassword(), "");
  EXPECT_EQ(m_Key.ReadString("ProxySelection"), "0");
  EXPECT_EQ(m_Key.ReadString("ProxyPort"), "-1");
}

TEST_F(ProxySettings, APlainPasswordMovesIntoProtectedStorage) {
  m_Key.WriteString("ProxyPassword", "hunter2");
  EXPECT_EQ(GetProxyPassword(), "hunter2");
  EXPECT_FALSE(m_Key.ValueExists("ProxyPassword"));
  // Zero bytes are dropped before the search, so a plain copy held as two-byte characters would be
  // found too.
  const TBytes stored = m_Key.ReadBinary("p1").value();
  std::string withoutZeros(AsChars(stored));
  std::erase(withoutZeros, '\0');
  EXPECT_FALSE(ContainsStr(withoutZeros, "hunter2"));
  EXPECT_EQ(GetProxyPassword(), "hunter2");

  StoreProxyPassword("");
  EXPECT_FALSE(m_Key.ValueExists("p1"));
}

TEST_F(ProxySettings, EachSelectionGivesItsOwnProxy) {
  const TScopedEnvironment system("http_proxy", "system:3128");
  m_Key.WriteString("ProxyServer", " web ");
  m_Key.WriteString("ProxyPort", "8080");
  m_Key.WriteString("ProxySocksServer", "socks");
  m_Key.WriteString("ProxySocksPort", "1080");
  StoreProxyUserName("ana");
  StoreProxyPassword("pw");
  SetProxySelection(psHTTP);
  // The stored user and password stay out of the proxy until ProxyAuthentication is "1".
  EXPECT_EQ(HttpProxy(), "http web 8080 /");

  m_Key.WriteString("ProxyAuthentication", "1");
  // Each row holds the selection, the selected proxy and the one an HTTP request gets. A selection
  // outside the enumerators, such as 9, counts as direct.
  const std::tuple<TProxySelectionType, std::string, std::string> cases[] = {
      {psNone, "direct", "direct"},
      {psUseIE, "http system 3128 ana/pw", "http system 3128 ana/pw"},
      {psHTTP, "http web 8080 ana/pw", "http web 8080 ana/pw"},
      {psSocks, "socks socks 1080 ana/pw", "direct"},
      {TProxySelectionType{9}, "direct", "direct"},
  };
  for (const auto& [selection, selected, forHttp] : cases) {
    SetProxySelection(selection);
    EXPECT_EQ(Describe(GetSelectedProxy()), selected);
    EXPECT_EQ(HttpProxy(), forHttp);
  }
}

TEST_F(ProxySettings, TheSystemProxyComesFromTheEnvironmentAndItsPasswordIsNeverLogged) {
  TLogCapture log;
  SetProxySelection(psUseIE);
  EXPECT_FALSE(ReadProxyEnable());
  EXPECT_EQ(HttpProxy(), "direct");

  const TScopedEnvironment fallback("http_proxy", "fallback:1");
  // Credentials end at the last "@", so a password may hold "/" and "@". Without a port 80 is
  // used, and an empty https_proxy gives way to http_proxy.
  for (const auto& [text, expected] : {std::pair{" gate : 8080 ", "http gate 8080 /"},
                                       {"http://ana:se/c@ret@gate:3128/", "http gate 3128 /"},
                                       {"http://[::1]:3128", "http ::1 3128 /"},
                                       {"http://gate", "http gate 80 /"},
                                       {"", "http fallback 1 /"}}) {
    const TScopedEnvironment variable("https_proxy", text);
    EXPECT_EQ(HttpProxy(), expected) << text;
  }
  EXPECT_TRUE(log.Contains("RuvUtils.GetIEProxyData : 4gate:3128;gate;3128;"));
  // Cutting the credentials at the first "@" would leave "ret@gate" in the log.
  EXPECT_FALSE(log.Contains("ret@"));
}

}  // namespace
}  // namespace velmar
