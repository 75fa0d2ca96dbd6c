#include "core/service_codes.h"

#include <algorithm>

#include "core/translator.h"

namespace velmar {
namespace {

struct TLoginTypeRow {
  TLoginType Kind;
  const char* Display;
  const char* SocialProvider = "";
};

constexpr TLoginTypeRow c_arLoginTypes[] = {
    {TLoginType::nltEmail, "User Email"},
    {TLoginType::nltDocument, "Document"},
    {TLoginType::nltGeneric, "Generic"},
    {TLoginType::nltFacebookEmail, "Facebook"},
    {TLoginType::nltGoogleEmail, "Google", "1"},
    {TLoginType::nltAppleToken, "Apple", "2"},
    {TLoginType::nltFacebookToken, "Facebook Token"},
    {TLoginType::nltGoogleToken, "Google Token", "1"},
    {TLoginType::nltSSOToken, "SSO Token"},
    {TLoginType::nltSAMLToken, "SAML Token"},
    {TLoginType::nltAnonymous, "Anonymous"},
    {TLoginType::nltJWTToken, "JWT Token"},
    {TLoginType::nltUnknown, "Unknown"},
};

TLoginTypeRow RowOf(TLoginType kind) {
  const auto row = std::ranges::find(c_arLoginTypes, kind, &TLoginTypeRow::Kind);
  return row != std::end(c_arLoginTypes) ? *row : TLoginTypeRow{kind, ""};
}

}  // namespace

std::string LoginTypeToStr(TLoginType kind) { return IsKnownEnum(kind) ? EnumName(kind).substr(3) : "Unknown"; }

std::string LoginTypeToDisplayStr(TLoginType kind) { return RowOf(kind).Display; }

std::string LoginTypeToSocialProviderCode(TLoginType kind) { return RowOf(kind).SocialProvider; }

std::string ServerTypeToStr(BrivantoServiceType kind) { return IsKnownEnum(kind) ? EnumName(kind).substr(3) : ""; }

std::string ServerTypeToDisplayStr(BrivantoServiceType kind) {
  using enum BrivantoServiceType;
  switch (kind) {
    case nstZephel: return Translate("InitializationManagerU", "ZephelPanel");
    case nstZephelReplay: return ServerTypeToDisplayStr(nstZephel) + " Replay";
    case nstKrovan: return Translate("InitializationManagerU", "KrovanPanel");
    case nstInfo: return "Info";
    default: return "Unknown";
  }
}

std::string ClientPlatformToStr(TClientPlatform platform) {
  return EnumName(platform).substr(IsKnownEnum(platform) ? 2 : 0);
}

std::string TokenTypeToStr(TLoginTokenType type) { return EnumName(type).substr(IsKnownEnum(type) ? 3 : 0); }

}  // namespace velmar
