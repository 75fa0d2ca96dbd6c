// The client of the version service, which says which version a user should run, and the HTTPS clients of the
// updater. Used on the update thread; each call makes its own client.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/build_profile.h"
#include "periphery/updates/update_data_types.h"
#include "platform/https.h"

namespace velmar {

// A client with the request that it will make: the address, "Connection: Keep-Alive" and the user's proxy.
struct TRestClient {
  std::unique_ptr<THttpClient> Client;
  THttpRequest Request;
};

TRestClient MakeRestClient(std::string_view url = {});

// What a check asks the version service.
struct TUpdateVersionQuery {
  std::string strServerURL;
  std::string strEdition;         // the route name of the edition
  std::string strRunningVersion;  // "1.0.0.1"
  bool bMandatory = false;
  bool bArchx64 = false;
  std::string strLanguage;  // "pt-BR", "en-US" or "es-ES"
  bool bDeveloper = false;
  TVelmarVersionType UpdateChannel = TVelmarVersionType::putStable;
  TVelmarVersionType BuildChannel = TVelmarVersionType::putStable;
};

// How a request went. The error text also accompanies a success, naming the address.
struct TVersionReadResult {
  bool bSuccess = false;
  std::int64_t nResponseSize = 0;
  std::uint32_t nLastError = 0;  // 12175 for a certificate that was refused
  std::string strError;
};

inline constexpr std::uint32_t c_nCertificateErrorCode = 12175;

// The whole address that the query asks for.
std::string UpdateVersionURL(const TUpdateVersionQuery& query);

// Nothing throws: a failure leaves `version` partly filled and says why in the result.
TVersionReadResult GetUpdateVersion(const TUpdateVersionQuery& query, TVelmarVersion& version);
TVersionReadResult ReadVersionDocument(const std::string& url, TVelmarVersion& version);

}  // namespace velmar
