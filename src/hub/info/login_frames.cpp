#include "hub/info/login_frames.h"

#include <algorithm>

#include "core/build_profile.h"
#include "core/translator.h"
#include "hub/info/info_frames.h"
#include "platform/crypto.h"
#include "platform/encodings.h"
#include "platform/process.h"

namespace velmar {
namespace {

// Everything but the characters of the texts, and the SAML text's length.
constexpr std::size_t c_nFixedLoginSize = 45;

constexpr std::uint8_t c_nMinPinLength = 6;
constexpr std::uint8_t c_nMaxPinLength = 8;

const TEncryptedString& CredentialOf(const TLoginRec& login) {
  switch (login.LoginType) {
    case TLoginType::nltAppleToken:
    case TLoginType::nltGoogleToken: return login.SocialToken;
    case TLoginType::nltSAMLToken: return login.SAMLToken;
    case TLoginType::nltJWTToken: return login.JWTToken;
    default: return login.HashedPassword;
  }
}

void SkipText(TByteReader& in) { in.Skip(in.Word()); }

void SkipReservedHead(TByteReader& in) {
  in.Skip(in.Word() * sizeof(std::int32_t));
  for (auto count = in.Word(); count > 0 && !in.AtEnd(); --count) {
    in.Skip(sizeof(std::int32_t));
    SkipText(in);
    in.Skip(sizeof(std::int32_t) + 2);
  }
  SkipText(in);
}

// Each record starts with its own length, so that newer servers can add fields. After a bad one nothing can be found.
TServerExchanges ReadExchanges(TByteReader& in) {
  constexpr std::int32_t minRecordSize = 6;
  TServerExchanges exchanges;
  for (auto count = in.Word(); count > 0; --count) {
    const auto size = in.Int32();
    if (size < minRecordSize || !in.Has(size - sizeof size)) {
      in.Seek(in.Size());
      break;
    }
    exchanges.push_back({.nExchange = in.Byte(), .nFeedType = in.Byte()});
    in.Skip(size - minRecordSize);
  }
  return exchanges;
}

void ReadAcceptedTail(TByteReader& in, TInfoLoginAnswer& answer) {
  // Fields that this library has no use for.
  SkipText(in);
  in.Skip(1 + 1 + 8 + 2);
  SkipText(in);

  answer.bCarriesJWT = !in.Bytes(in.Word()).empty();
  answer.Info.nCurrency = in.Byte();
  answer.Info.arExchanges = ReadExchanges(in);
  answer.Info.dtPassExpiration = in.DateTime();
}

void ReadWrongAlgoTail(TByteReader& in, TInfoLoginAnswer& answer) {
  // A missing type must not read as 0, which would have the password sent in the clear.
  if (!in.Has(sizeof(std::int32_t))) return;
  answer.HashType = static_cast<TPasswordHashType>(in.Int32() & 0xFF);
  const auto param = in.Text(AnsiStr16);
  if (!in.Overran()) answer.HashParam.emplace(param);
}

}  // namespace

TInfoLoginFrame::TInfoLoginFrame(const TLoginRec& login, bool bHardLogin)
    : m_LoginRec(login),
      m_bHardLogin(bHardLogin),
      m_strComputerName(ComputerName()),
      m_strMacAddress(MacAddress()),
      m_strLogin(login.strLogin.GetText()),
      m_strCredential(CredentialOf(login).GetText()),
      m_strHashParam(login.PasswordHashParam.GetText()) {}

TInfoLoginFrame::~TInfoLoginFrame() {
  for (auto* secret : {&m_strLogin, &m_strCredential, &m_strHashParam}) SecureWipe(*secret);
}

std::size_t TInfoLoginFrame::Size() const {
  std::size_t size = c_nFixedLoginSize + (HasSAMLText() ? sizeof(std::uint16_t) : 0);
  for (const auto text : std::initializer_list<std::string_view>{
           m_strComputerName, m_strLogin, m_strCredential, m_strMacAddress, m_LoginRec.str2FAPin, m_strHashParam}) {
    size += Utf16Length(text);
  }
  return size;
}

void TInfoLoginFrame::Write(TByteWriter& out) const {
  BeginInfoFrame(out, TInfoRequest::Login);
  out.Byte(c_nInfoProtocolVersion);
  WriteReservedText(out);
  WriteReservedText(out);
  out.Write(c_LibraryVersion);
  WriteReservedText(out);
  out.Text(m_strComputerName, LowByteStr16);
  out.Byte(c_nProductCode);
  out.Write(CurrentLanguage());
  out.Write(BrivantoServiceType::nstInfo);
  out.Boolean(m_bHardLogin);
  out.Write(m_LoginRec.LoginType);
  out.Text(m_strLogin, LowByteStr16);
  out.Text(m_strCredential, AnsiStr16);
  out.Text(m_strMacAddress, LowByteStr8);
  out.Write(TClientPlatform::cpDesktop);
  out.Byte(c_nProductFamily);
  out.UInt32(0);  // the process of the application's window, of which there is none
  out.Text(m_LoginRec.str2FAPin, LowByteStr8);
  out.Boolean(m_LoginRec.bReqResendPin);
  WriteReservedText(out);
  // This edition has no SAML sign-on, so it has neither a request nor an address to name.
  if (HasSAMLText()) out.Text("", AnsiStr16);
  out.Byte(0);
  out.Int32(Ord(m_LoginRec.PasswordHashType));
  out.Text(m_strHashParam, AnsiStr16);
  EndInfoFrame(out);
}

TInfoLoginAnswer DecodeLoginResult(TByteSpan frame) {
  using enum TLoginResultCode;
  auto in = ReadInfoBody(frame, TShortRead::SkipToEnd);
  TInfoLoginAnswer answer;
  auto& info = answer.Info;
  info.LoginResult = in.ReadOr(actNone);
  info.strMessage = in.Text(Str16);
  info.nQtd2FA = c_nMinPinLength;
  SkipReservedHead(in);

  switch (info.LoginResult) {
    case actOK: ReadAcceptedTail(in, answer); break;
    case act2FA:
      info.nQtd2FA = std::clamp(in.Byte(), c_nMinPinLength, c_nMaxPinLength);
      info.csValidCharSet = in.Read<TCharSet>();
      break;
    case actSAMLRedirect:
      info.strSAMLRequestID = in.Text(AnsiStr16);
      info.strSAMLRedirectURL = in.Text(AnsiStr16);
      break;
    case actWrongAlgo: ReadWrongAlgoTail(in, answer); break;
    default: break;
  }
  return answer;
}

}  // namespace velmar
