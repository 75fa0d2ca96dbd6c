// The manifest of download hosts and the choice among them.
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/json_integer.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "periphery/updates/update_manager.h"
#include "periphery/updates/version_reader.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strManifestPath = "desktop/brivanto/ota/";
constexpr std::string_view c_strManifestFile = "providers.json";
constexpr std::string_view c_strUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 "
    "Safari/537.36 Edg/144.0.0.0";
// The weights of the manifest's own copy, host by host; a host beyond them is a reserve.
constexpr double c_arEmbeddedWeights[] = {0.7, 0.3, 0.0};
constexpr std::int32_t c_nEmbeddedVersion = 1;

std::string WithSlash(std::string host) {
  if (!host.ends_with('/')) host += '/';
  return host;
}

std::string WithSlashIfAny(const std::string& host) { return host.empty() ? host : WithSlash(host); }

}  // namespace

std::optional<std::string> TNewUpdateManager::TryGetManifestFromURL() {
  std::vector<std::string> locations;
  for (const std::string& host : m_Hosts.lstManifestHosts) {
    locations.push_back(WithSlash(host) + std::string(c_strManifestPath));
  }
  if (locations.empty()) return std::nullopt;
  TRestClient rest = MakeRestClient();
  rest.Request.Headers.push_back({"User-Agent", std::string(c_strUserAgent)});
  while (!locations.empty()) {
    const auto index = static_cast<std::size_t>(m_Random(static_cast<std::int64_t>(locations.size())));
    const std::string location = std::move(locations[index]);
    locations.erase(locations.begin() + static_cast<std::ptrdiff_t>(index));
    rest.Request.strUrl = "https://" + location + std::string(c_strManifestFile);
    const THttpResponse response = rest.Client->Send(rest.Request);
    if (response.Error != THttpError::heNone) {
      AppendLogError("TNewUpdateManager.TryGetManifestFromURL: [Remote] | URL=\"{}\" Error=\"{}\"", rest.Request.strUrl,
                     response.strError);
    } else if (response.nStatus == 200) {
      return response.strBody;
    }
  }
  return std::nullopt;
}

std::optional<TUpdateConfig> TNewUpdateManager::TryDeserializeManifest(std::string_view text) {
  try {
    return DeserializeUpdateConfig(*m_Serializer, text);
  } catch (const std::exception& error) {
    AppendLogError("TNewUpdateManager.TryDeserializeManifest: {}", error.what());
    return std::nullopt;
  }
}

std::string TNewUpdateManager::EmbeddedManifest() const {
  nlohmann::json providers = nlohmann::json::array();
  for (std::size_t i = 0; i < m_Hosts.lstProviderHosts.size(); ++i) {
    const double weight = i < std::size(c_arEmbeddedWeights) ? c_arEmbeddedWeights[i] : 0.0;
    providers.push_back({{"url", WithSlash(m_Hosts.lstProviderHosts[i])}, {"weight", weight}});
  }
  return nlohmann::json{{"version", c_nEmbeddedVersion}, {"providers", std::move(providers)}}.dump();
}

void TNewUpdateManager::LoadManifest() {
  std::optional<TUpdateConfig> config;
  if (const std::optional<std::string> fetched = TryGetManifestFromURL()) config = TryDeserializeManifest(*fetched);
  if (!config) config = TryDeserializeManifest(EmbeddedManifest());
  m_VersionConfig = std::move(config);
}

bool TNewUpdateManager::TryChooseFileProvider(std::string& host) {
  if (!m_VersionConfig) LoadManifest();
  host.clear();
  const std::size_t count = m_VersionConfig ? m_VersionConfig->m_lstProviders.size() : 0;
  if (count == 0) {
    AppendLogError("TNewUpdateManager.TryChooseFileProvider: [NoProvider] | Version={}",
                   m_VersionConfig ? m_VersionConfig->m_nVersion : 0);
    return false;
  }
  if (count == 1) {
    host = m_VersionConfig->m_lstProviders.front().m_strUrl;
    AppendLogWarning("TNewUpdateManager.TryChooseFileProvider: [SingleProvider] | Provider=\"{}\"", host);
    return false;
  }
  host = m_VersionConfig->ExtractRandomProvider(m_Random).value_or(TUpdateProvider{}).m_strUrl;
  AppendLogUpdater("TNewUpdateManager.TryChooseFileProvider: [Success] | Provider=\"{}\"", host);
  return true;
}

std::string TNewUpdateManager::GetServerURL() {
  if (m_strProvider.empty()) {
    TryChooseFileProvider(m_strProvider);
    SendStatistic(TVelmarStatisticType::stUpdateProvider, "brivanto", m_strProvider);
  }
  const std::string host = m_strProvider.empty() ? WithSlashIfAny(m_Hosts.strDefaultDownloadHost) : m_strProvider;
  return (m_bUseHTTPS ? "https://" : "http://") + host;
}

}  // namespace velmar
