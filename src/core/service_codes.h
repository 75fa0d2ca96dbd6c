// The one-byte codes that logins and connections exchange with the servers, and their texts. Usable from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(BrivantoServiceType, std::uint8_t, nstZephel = 0, nstZephelReplay = 13, nstKrovan = 19, nstInfo = 20,
            nstUnknown = 255);

VELMAR_ENUM(TLoginType, std::uint8_t, nltEmail = 0, nltDocument = 1, nltGeneric = 100, nltFacebookEmail = 102,
            nltGoogleEmail = 103, nltAppleToken = 104, nltFacebookToken = 105, nltGoogleToken = 106, nltSSOToken = 107,
            nltSAMLToken = 108, nltAnonymous = 109, nltJWTToken = 111, nltUnknown = 255);

VELMAR_ENUM(TLoginTokenType, std::uint8_t, lttJWTToken = 1, lttSocialToken = 2);

VELMAR_ENUM(TClientPlatform, std::uint8_t, cpDesktop, cpMobileIOS, cpMobileAndroid, cpWeb, cpMobileIOSBig,
            cpMobileAndroidBig, cpDesktopMac, cpPluginBookmap);

// The key of one connection in login requests and heartbeats.
struct TBrivantoServiceIdentifier {
  BrivantoServiceType nstService{};
  std::uint8_t nClientIndex = 0;  // 0 for the services that have a single connection

  auto operator<=>(const TBrivantoServiceIdentifier&) const = default;
};
static_assert(sizeof(TBrivantoServiceIdentifier) == 2);

struct TBrivantoServiceHeartbeat {
  TBrivantoServiceIdentifier ServiceID;
  double dtLastSent = 0;
  double dtLastReceive = 0;
  std::int32_t nMessagesSent = 0;
};

constexpr TBrivantoServiceIdentifier MakeKindPair(BrivantoServiceType service, std::uint8_t clientIndex) {
  return {service, clientIndex};
}
constexpr TBrivantoServiceIdentifier ServiceIdentifierOf(BrivantoServiceType service) { return {service, 0}; }

// The key text of requests and logs; "Unknown" for an unlisted code.
std::string LoginTypeToStr(TLoginType kind);
// Empty for an unlisted code.
std::string LoginTypeToDisplayStr(TLoginType kind);
// "1" for Google, "2" for Apple, otherwise empty.
std::string LoginTypeToSocialProviderCode(TLoginType kind);

// Empty for an unlisted code.
std::string ServerTypeToStr(BrivantoServiceType kind);
// The name that the user sees, translated.
std::string ServerTypeToDisplayStr(BrivantoServiceType kind);

// Both give the number for an unlisted code.
std::string ClientPlatformToStr(TClientPlatform platform);
std::string TokenTypeToStr(TLoginTokenType type);

constexpr bool IsNotSocialToken(TLoginTokenType type) { return type != TLoginTokenType::lttSocialToken; }

}  // namespace velmar
