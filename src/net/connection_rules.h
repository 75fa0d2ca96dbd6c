// The fixed rules of the server connections: which lists, files, ports, transport and tokens belong to a service in
// an edition of the product. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/build_profile.h"
#include "model/session/connection_types.h"

namespace velmar {

enum class TProductEdition : std::uint8_t { peVelmar, peMarlow, peTessen, peHalvard, peCripto, peQuillon };

// The defaults are those of this build.
struct TProductProfile {
  TProductEdition Edition = TProductEdition::peVelmar;
  bool bAlpha = false;
  bool bAPIProduct = IsVelmarAPI();
};

inline constexpr TProductProfile c_ProductProfile;

class TConnectionBusinessRules {
 public:
  TConnectionBusinessRules() = delete;

  // The stored server list. Its folder is created when missing.
  static std::string GetServerFilePath(BrivantoServiceType service, TConnectionMode mode,
                                       const TProductProfile& profile = {});
  static std::string GetServerFileName(BrivantoServiceType service, const TProductProfile& profile = {});
  // The built-in list: "VelmarServerInfo".
  static std::string GetServerDefaultName(BrivantoServiceType service, const TProductProfile& profile = {});
  static std::int32_t GetServerDefaultPort(BrivantoServiceType service, const TProductProfile& profile = {});

  // The address is the setting "staging_servers.<service name>"; a market-data port depends on the exchanges.
  static std::string GetStagingAddress(BrivantoServiceType service);
  static std::int32_t GetStagingPort(BrivantoServiceType service, TServerExchangeSpan exchanges,
                                     const TProductProfile& profile = {});

  // The market-data servers speak plain TCP only.
  static constexpr bool UsesSSL(BrivantoServiceType service) {
    return IsOneOf(service, BrivantoServiceType::nstKrovan, BrivantoServiceType::nstInfo);
  }

  static constexpr bool SupportsToken(BrivantoServiceType service, TLoginTokenType kind,
                                      const TProductProfile& profile = {}) {
    return kind == TLoginTokenType::lttJWTToken && IsZephelService(service) &&
           IsOneOf(profile.Edition, TProductEdition::peQuillon, TProductEdition::peHalvard);
  }
};

}  // namespace velmar
