#include "routing/protocol/krovan_login.h"

#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/translator.h"
#include "model/ports/roteamento_manager.h"
#include "net/connection_utils.h"
#include "net/custom_client.h"
#include "platform/crypto.h"
#include "platform/encodings.h"
#include "platform/process.h"
#include "platform/text.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanLogin = 6;
constexpr std::uint8_t MsgToKrovanPreLogin = 23;
constexpr std::uint8_t c_nLoginFormat = 42;
constexpr std::size_t c_nMaxLoginSize = 4001;
constexpr TVelmarVersionType c_UpdateChannel = TVelmarVersionType::putBeta;
constexpr std::string_view c_strAuthSender = "TKrovanClientProcessor.ProcessAuthResult";

// The credentials in the clear and the frame that holds them, for no longer than it takes to send it.
class TLoginFrame {
 public:
  TLoginFrame(const TLoginRec& login, bool bUseToken) : m_Login(login) {
    using enum TLoginType;
    m_lstTexts.reserve(2);
    if (login.LoginType == nltSSOToken) {
      m_lstTexts.push_back(login.strTokenSSO.GetText());
      return;
    }
    const bool bToken = bUseToken || IsOneOf(login.LoginType, nltAppleToken, nltFacebookToken, nltGoogleToken);
    m_lstTexts.push_back(login.strLogin.GetText());
    m_lstTexts.push_back(bToken ? login.GetToken() : login.HashedPassword.GetText());
  }

  ~TLoginFrame() {
    for (std::string& text : m_lstTexts) SecureWipe(text);
    SecureWipe(m_arBuffer);
  }

  bool LacksName() const { return m_Login.LoginType != TLoginType::nltSSOToken && m_lstTexts.front().empty(); }

  std::size_t Size() const {
    std::size_t size = 19;  // all but the texts
    for (const std::string& text : m_lstTexts) size += sizeof(std::uint16_t) + Utf16Length(text);
    return size;
  }

  // The login, after the frame's length (TKrovanWriter):
  //   format             byte     always 42
  //   library version    4 bytes  major, minor, release, build
  //   language           byte     TVelmarLanguage
  //   service            byte     BrivantoServiceType, the routing server's
  //   hard login         byte
  //   login type         byte     TLoginType
  //   texts              each a uint16 count of UTF-16 units and the low byte of each: the SSO token alone, or the
  //                      login and then the token or the hashed password
  //   platform           byte     TClientPlatform
  //   process id         uint32
  // Valid for as long as this object lives.
  TByteSpan Build(bool bHardLogin) {
    const TLibraryVersion version = TCustomClientProcessor::GetClientVersionBytes();
    TKrovanWriter out(m_arBuffer, MsgToKrovanLogin);
    out.Fields(c_nLoginFormat, version.nMajor, version.nMinor, version.nRelease, version.nBuild, CurrentLanguage(),
               BrivantoServiceType::nstKrovan, bHardLogin, m_Login.LoginType);
    for (const std::string& text : m_lstTexts) out.Fields(InForm(text, LowByteStr16));
    return TByteSpan(m_arBuffer).first(out.Fields(m_Login.Platform, CurrentProcessId()).Finish());
  }

 private:
  const TLoginRec& m_Login;
  std::vector<std::string> m_lstTexts;
  std::array<std::uint8_t, c_nMaxLoginSize> m_arBuffer;
};

template <class ID>
std::vector<ID> ReadIDs(TKrovanReader& in) {
  std::vector<ID> ids(in.CheckedCount(in.Word(), sizeof(ID)));
  for (ID& id : ids) in.Fields(id);
  return ids;
}

}  // namespace

bool TKrovanLogin::HasLogin() const {
  if (m_Processor.Login().strLogin.IsEmpty()) return !m_Processor.Login().strTokenSSO.IsEmpty();
  return !m_Processor.Login().HashedPassword.IsEmpty() || m_Processor.Login().HasToken(TLoginTokenType::lttJWTToken);
}

void TKrovanLogin::DoLogIn(std::string_view sender) {
  m_Processor.ClearData();
  const bool bExpired = m_Processor.Login().IsTokenExpired();
  const bool bHasLogin = HasLogin();
  m_Processor.Log()(
      "TKrovanClientProcessor.DoLogIn: Sender={} Expired={} HasLogin={} Logged={} QuasiLogged={} Logging={}{}", sender,
      BoolToStr(bExpired), BoolToStr(bHasLogin), BoolToStr(m_Processor.Logged()), BoolToStr(m_Processor.QuasiLogged()),
      BoolToStr(m_Processor.Logging()), m_Processor.GetLoginLogText());
  if (!bHasLogin || bExpired) {
    m_Processor.SetQuasiLogged(false);
    m_Processor.SetLogged(false);
    return TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged,
                                                 "TKrovanClientProcessor.DoLogIn", m_Processor.Parent());
  }
  if (m_Processor.Logging()) return AppendLogError("TKrovanClientProcessor.DoLogIn: [Error] Waiting for LoginResult");
  SendPreLoginMessage();
  SendLoginMessage();
}

// What goes before the login, after the frame's length:
//   reserved           1 byte
//   update channel     byte     TVelmarVersionType
void TKrovanLogin::SendPreLoginMessage() {
  std::array<std::uint8_t, 7> frame;
  TKrovanWriter(frame, MsgToKrovanPreLogin).Fields(Reserved{1}, c_UpdateChannel).Finish();
  if (!m_Processor.SendMessageToServer(frame))
    return m_Processor.Log()("TKrovanClientProcessor.SendPreLoginMessage: Not Sent");
  m_Processor.Log()("TKrovanClientProcessor.SendPreLoginMessage: Version={}",
                    VersionTypeToString(c_UpdateChannel, true));
}

void TKrovanLogin::SendLoginMessage() {
  const bool bUseToken = m_Processor.Parent().HasTokenSupport();
  TLoginFrame frame(m_Processor.Login(), bUseToken);
  if (frame.Size() > c_nMaxLoginSize || frame.LacksName()) {
    return m_Processor.Log()("TKrovanClientProcessor.SendLoginMessage: Length ({}) > Buffer ({}) |{}", frame.Size(),
                             c_nMaxLoginSize, m_Processor.GetLoginLogText());
  }
  m_Processor.MarkLogging();
  if (!m_Processor.SendMessageToServer(frame.Build(m_Processor.HardLogin()))) {
    return m_Processor.Log()("TKrovanClientProcessor.SendLoginMessage: Not Sent | HardLogin: {}",
                             BoolToStr(m_Processor.HardLogin()));
  }
  m_Processor.Log()("TKrovanClientProcessor.SendLoginMessage: UseToken={}{} AccessType={}", BoolToStr(bUseToken),
                    m_Processor.GetLoginLogText(), ClientPlatformToStr(m_Processor.Login().Platform));
}

// The server's answer to the login, from the frame's start:
//   4  byte     TLoginResultCode
//   5  str16    a text for the user, Latin-1
//      uint16   the number of brokers that the user may route to, and their ids, int32 each
//      uint16   the number of copy-service instances that the user may reach, and their ids, int64 each; a message
//               that ends before the count has none
void TKrovanLogin::ProcessAuthResult(TByteSpan frame) {
  m_Processor.ClearLogging();
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  const auto result = in.Read<TLoginResultCode>();
  const std::string strMessage = in.Text(Str16);
  auto brokers = ReadIDs<std::int32_t>(in);
  auto copyInstances = in.Has(sizeof(std::uint16_t)) ? ReadIDs<std::int64_t>(in) : std::vector<std::int64_t>();
  PostGrants(std::move(brokers), std::move(copyInstances));

  const auto loginFlags = [this] {
    return fmt::format("HardLogout={} HardLogin={} HasTokenSupport={} HasNewToken={}",
                       BoolToStr(m_Processor.HardLogout()), BoolToStr(m_Processor.HardLogin()),
                       BoolToStr(m_Processor.Parent().HasTokenSupport()), BoolToStr(m_Processor.HasNewToken()));
  };
  m_Processor.Log()(
      "TKrovanClientProcessor.ProcessAuthResult: Start | LoginResult={} WrongTokenAtt={} WasLogged={} Logged={} "
      "QuasiLogged={} {}",
      LoginResultToString(result), m_Processor.WrongTokenAttempts(), BoolToStr(m_Processor.WasLogged()),
      BoolToStr(m_Processor.Logged()), BoolToStr(m_Processor.QuasiLogged()), loginFlags());
  if (result == TLoginResultCode::actOK) {
    AcceptLogin();
  } else if (IsOneOf(result, TLoginResultCode::actInvalidToken, TLoginResultCode::actWrongToken)) {
    m_Processor.HandleLoginResultWrongToken();
  } else {
    RefuseLogin(result, strMessage);
  }
  m_Processor.SetLastLoginResult(result);
  m_Processor.Log()(
      "TKrovanClientProcessor.ProcessAuthResult: End | Message=\"{}\" LoginResult={} WrongTokenAtt={} WasLogged={} "
      "Logged={} {}",
      strMessage, LoginResultToString(result), m_Processor.WrongTokenAttempts(), BoolToStr(m_Processor.WasLogged()),
      BoolToStr(m_Processor.Logged()), loginFlags());
}

void TKrovanLogin::PostGrants(std::vector<std::int32_t> brokers, std::vector<std::int64_t> copyInstances) {
  if (!brokers.empty()) {
    m_Processor.Log()("TKrovanClientProcessor.ProcessAuthResult: Brokers={}", brokers.size());
    if (g_IRoteamento) {
      SafePostMessage(m_Processor.RoutingManagerHandle(), WM_LOGIN_BROKER_LIST, std::move(brokers));
    } else {
      SafePostMessage(MainWindowHandle, WM_SET_HAS_ROTEAMENTO, std::move(brokers));
    }
  }
  if (!copyInstances.empty()) {
    m_Processor.Log()("TKrovanClientProcessor.ProcessAuthResult: Copy Instances={}", copyInstances.size());
    SafePostMessage(m_Processor.WalletManagerHandle(), WM_WALLET_INSTANCE_ALLOWED, std::move(copyInstances));
  }
}

void TKrovanLogin::AcceptLogin() {
  m_Processor.SetWasLogged(true);
  m_Processor.SetQuasiLogged(true);
  m_Processor.SetLogged(true);
  m_Processor.SetHasNewToken(false);
  m_Processor.ClearHardLogin();
  m_Processor.MarkHardLogout(false);
  m_Processor.ResetWrongTokenAttempts();
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedLogged, c_strAuthSender, m_Processor.Parent());
  m_Processor.Log()("TKrovanClientProcessor.ProcessAuthResult: OK");
  m_Processor.RequestAfterReconnect();
}

void TKrovanLogin::RefuseLogin(TLoginResultCode result, const std::string& strMessage) {
  m_Processor.SetLogged(false);
  m_Processor.SetQuasiLogged(result == TLoginResultCode::actExpiredPass);
  m_Processor.MarkHardLogout(true);
  TLoginResultState state = m_Processor.FillLoginResultState(result);
  state.strActMsg = strMessage;
  SafePostMessage(g_LoginManagerHandle, WM_LOGIN_FAIL, std::move(state));
  m_Processor.SetWasLogged(false);
  TConnectionUtils::SendConnectionState(TConnectionState::csConnectedNotLogged, c_strAuthSender, m_Processor.Parent());
}

// The server ends the session, from the frame's start:
//   4  reserved 1 byte
//   5  byte     TLoginResultCode
//   6  str16    a text for the user, ANSI
//      byte     action type, when the message holds it; 0 otherwise
//      byte     message type, the same
void TKrovanLogin::ProcessHardlogout(TByteSpan frame) {
  THardLogoutRec logout{.nstService = m_Processor.GetServiceType(), .nClientIndex = m_Processor.GetClientIndex()};
  TKrovanReader in = TKrovanReader::OfFrame(frame);
  in.Fields(Reserved{1}, logout.actResult, Ansi16(logout.strMessage));
  in.OptionalFields(logout.atActionType, logout.mtMessageType);
  m_Processor.MarkHardLogout(true);
  m_Processor.Log()("TKrovanClientProcessor.ProcessHardlogout : HardLogoutResult={} Message={}",
                    LoginResultToString(logout.actResult), logout.strMessage);
  SafePostMessage(g_LoginManagerHandle, WM_HARD_LOGOUT, std::move(logout));
}

}  // namespace velmar
