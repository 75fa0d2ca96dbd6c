#include "periphery/updates/version_reader.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/proxy_settings.h"
#include "logging/log.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

using nlohmann::json;

TProxy UpdateProxy() {
  TProxy proxy;
  switch (GetProxySelection()) {
    case TProxySelectionType::psUseIE: {
      if (!ReadProxyEnable()) return proxy;
      const auto system = ProxyUtilsCompU::GetIEProxyData();
      if (!system) return proxy;
      return {TProxyConnectionType::pcHTTP, system->strHost, StrToIntDef(system->strPort, -1)};
    }
    case TProxySelectionType::psHTTP:
      proxy = {TProxyConnectionType::pcHTTP, Trim(GetProxyServer()), GetProxyPort()};
      break;
    case TProxySelectionType::psSocks:
      proxy = {TProxyConnectionType::pcSocks, GetProxySocksServer(), GetProxySocksPort()};
      break;
    default: return proxy;
  }
  if (GetProxyAuthentication()) {
    proxy.strUser = ProxyUtilsCompU::GetProxyProviderText1();
    proxy.strPassword = ProxyUtilsCompU::GetProxyProviderText2();
  }
  return proxy;
}

const json& Required(const json& object, std::string_view key) {
  const auto member = object.find(key);
  if (member == object.end()) throw EConvertError(fmt::format("The key \"{}\" is missing", key));
  return *member;
}

std::int32_t RequiredInteger(const json& object, std::string_view key) {
  const json& value = Required(object, key);
  if (!value.is_number_integer()) throw EConvertError(fmt::format("The key \"{}\" holds no integer", key));
  const auto number = value.get<std::int64_t>();
  if (number < INT32_MIN || number > INT32_MAX) throw EConvertError(fmt::format("The key \"{}\" is too large", key));
  return static_cast<std::int32_t>(number);
}

std::uint32_t RequiredSize(const json& object, std::string_view key) {
  const json& value = Required(object, key);
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > UINT32_MAX) {
    throw EConvertError(fmt::format("The key \"{}\" holds no size", key));
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

std::string RequiredText(const json& object, std::string_view key) {
  const json& value = Required(object, key);
  if (!value.is_string()) throw EConvertError(fmt::format("The key \"{}\" holds no text", key));
  return value.get<std::string>();
}

bool RequiredBool(const json& object, std::string_view key) {
  const json& value = Required(object, key);
  if (!value.is_boolean()) throw EConvertError(fmt::format("The key \"{}\" holds no Boolean", key));
  return value.get<bool>();
}

// A change note that is no text spoils the whole list, but not the answer.
std::vector<std::string> ReadChanges(const json& document) {
  std::vector<std::string> changes;
  const auto list = document.find("changes");
  if (list == document.end() || !list->is_array()) return changes;
  for (const json& change : *list) {
    if (!change.is_string()) return {};
    changes.push_back(change.get<std::string>());
  }
  return changes;
}

std::vector<TVelmarVersionFile> ReadFiles(const json& document) {
  std::vector<TVelmarVersionFile> files;
  const auto list = document.find("files");
  if (list == document.end()) return files;
  if (!list->is_array()) throw EConvertError("The key \"files\" holds no array");
  for (const json& item : *list) {
    if (!item.is_object()) throw EConvertError("An element of \"files\" is no object");
    const auto install = item.find("install");
    files.push_back({.strFile = ReplaceStr(RequiredText(item, "file"), "/", "\\"),
                     .strMD5 = RequiredText(item, "md5"),
                     .nFileSize = RequiredSize(item, "size"),
                     .bInstall = install != item.end() && install->is_boolean() && install->get<bool>(),
                     .strURL = RequiredText(item, "url")});
  }
  return files;
}

void ReadVersion(const json& document, TVelmarVersion& version) {
  if (!document.is_object()) throw EConvertError("The answer is no JSON object");
  version.nMajor = RequiredInteger(document, "major");
  version.nMinor = RequiredInteger(document, "minor");
  version.nRelease = RequiredInteger(document, "release");
  version.nBuild = RequiredInteger(document, "build");
  version.strVideo = RequiredText(document, "video");
  version.lstChanges = ReadChanges(document);
  version.lstFiles = ReadFiles(document);
  version.strType = RequiredText(document, "version_type");
  version.bBugVersion = RequiredBool(document, "bugged");
  version.bIsLatest = RequiredBool(document, "is_latest");
}

std::string ChannelWord(TVelmarVersionType channel) { return VersionTypeToString(channel, false); }

}  // namespace

TRestClient MakeRestClient(std::string_view url) {
  TRestClient rest{std::make_unique<THttpClient>(), THttpRequest{.strUrl = std::string(url)}};
  rest.Request.Headers.push_back({"Connection", "Keep-Alive"});
  rest.Request.Proxy = UpdateProxy();
  if (rest.Request.Proxy.Type != TProxyConnectionType::pcNone) {
    AppendLogComponents("VelmarUpdateReaderU.MakeRestClient: [Proxy] Host={} Username={} {}",
                        rest.Request.Proxy.strHost, rest.Request.Proxy.strUser, rest.Request.Proxy.strPassword.size());
  }
  return rest;
}

std::string UpdateVersionURL(const TUpdateVersionQuery& query) {
  std::string url = query.strServerURL;
  if (!url.ends_with('/')) url += '/';
  const std::string build = ChannelWord(query.BuildChannel);
  const std::string update = ChannelWord(query.UpdateChannel);
  if (query.bMandatory) {
    url += fmt::format("version/{}/{}/{}/to/mandatory", query.strEdition, build, query.strRunningVersion);
  } else if (query.BuildChannel == query.UpdateChannel) {
    url += fmt::format("version/{}/{}/{}/to/latest", query.strEdition, update, query.strRunningVersion);
  } else {
    url += fmt::format("version/{}/{}/to/{}", query.strEdition, build, update);
  }
  url += "/" + query.strLanguage;
  if (query.bDeveloper) url += "_dev";
  if (query.bArchx64) url += "_x64";
  return url;
}

TVersionReadResult GetUpdateVersion(const TUpdateVersionQuery& query, TVelmarVersion& version) {
  return ReadVersionDocument(UpdateVersionURL(query), version);
}

TVersionReadResult ReadVersionDocument(const std::string& url, TVelmarVersion& version) {
  TVersionReadResult result{.strError = fmt::format("URL=\"{}\"", url)};
  try {
    TRestClient rest = MakeRestClient(url);
    const THttpResponse response = rest.Client->Send(rest.Request);
    if (response.Error != THttpError::heNone) {
      result.nLastError = response.Error == THttpError::heCertificate ? c_nCertificateErrorCode : 0;
      throw EInOutError(response.strError);
    }
    if (response.nStatus != 200) {
      result.strError =
          fmt::format("StatusCode={} ResponseText={} {}", response.nStatus, response.strReason, result.strError);
      return result;
    }
    result.nResponseSize = static_cast<std::int64_t>(response.strBody.size());
    const json document = json::parse(response.strBody, nullptr, false);
    if (document.is_discarded()) {
      result.strError = fmt::format("StatusCode={} ResponseText={} (JSON nil) {}", response.nStatus, response.strReason,
                                    result.strError);
      return result;
    }
    ReadVersion(document, version);
    result.bSuccess = true;
  } catch (const std::exception& error) {
    result.strError =
        fmt::format("Exception=\"{}\" LastErrorCode={} {}", error.what(), result.nLastError, result.strError);
  }
  return result;
}

}  // namespace velmar
