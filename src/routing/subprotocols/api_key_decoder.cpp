#include "routing/subprotocols/api_key_decoder.h"

#include <algorithm>

#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/safe_post.h"
#include "logging/log.h"
#include "net/connection_log.h"
#include "platform/encodings.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::uint8_t MsgToKrovanApiKey = 12;
constexpr std::size_t c_nBodyOffset = 7;

enum TApiKeyRequestType : std::uint8_t {
  aktAddAccount,
  aktCancelActiveAccount,
  aktGetAccountList,
  aktGetBrokerList,
  aktGetAccountStatus,
  aktCancelRequest,
  aktDeleteRequest,
  aktUpdateAccountName,
  aktGenerateRSAKey = 9,
};

enum TApiKeyAnswerType : std::uint8_t {
  akaResultApiGateway = 1,
  akaBrokerList,
  akaAccountList,
  akaAccountStatus,
  akaCancelRequest,
  akaDeleteRequest,
  akaUpdateAccount,
  akaStatusPemryAccount,
  akaGenerateRSAKey,
};

// The head of every request:
//    0  byte     STX
//    1  byte     outer id, 12
//    2  uint16   length of the whole frame
//    4  int64    request id
//   12  byte     inner type, TApiKeyRequestType
//   13  int64    the request id again
//   21  byte     version of the request
//   22           the body, and the ETX
// A str16 of this service, both ways, is Windows-1252 behind a uint16 count of its bytes.
class TApiKeyRequest : public TKrovanWriter {
 public:
  TApiKeyRequest(TFrameBuffer buffer, std::uint8_t innerType, std::int64_t nRequestID, std::uint8_t version)
      : TKrovanWriter(buffer, MsgToKrovanApiKey) {
    Fields(nRequestID, innerType, nRequestID, version);
  }
};

bool HasFilesThread() { return g_FilesThreadID != TThreadID{}; }

// The receiver owns the record; without the files thread it is dropped.
void PostToFilesThread(TMessageID id, auto&& record) {
  if (HasFilesThread()) SafePostThreadMessage(g_FilesThreadID, id, std::forward<decltype(record)>(record));
}

// The add and update requests share their body; only the update names the exchange's environment. Version 3:
//   account type       byte     TApiAccountType
//   broker id          int32
//   algorithm id       int32
//   for an exchange's account (atCripto):
//     account, key, secret, passphrase, description     str16 each
//     environment id   int32    the update only
//     key type         byte
//   for a broker's account:
//     account, name, document, key                      str16 each
std::size_t BuildAccountPacket(TFrameBuffer buffer, std::uint8_t innerType, const TApiAddAcount& r,
                               std::string_view heading) {
  TApiKeyRequest out(buffer, innerType, GetNextUniqueID(), 3);
  out.Fields(r.atAccountType, r.nBroker, r.nAlgorithmID);
  if (r.atAccountType == TApiAccountType::atCripto) {
    out.Fields(Ansi16(r.strAccount), Ansi16(r.strKey), Ansi16(r.strSecret), Ansi16(r.strPassphrase),
               Ansi16(r.strDescription));
    if (innerType == aktUpdateAccountName) out.Fields(r.nEnviromentID);
    out.Fields(r.akKeyType);
  } else {
    out.Fields(Ansi16(r.strAccount), Ansi16(r.strName), Ansi16(r.strDocument), Ansi16(r.strKey));
  }
  const std::size_t size = out.Finish();
  // Keys, secrets and passphrases stay out of the log.
  AppendLogApi("{}{} strAccount= {} Description= {}", heading, r.nBroker, r.strAccount, r.strDescription);
  return size;
}

}  // namespace

std::string MaskDocument(std::string_view document) {
  const std::u16string units = Utf8ToUtf16(document);
  const std::size_t length = units.size();
  if (length <= 1) return std::string(document);
  const std::size_t kept = length <= 4 ? 1 : length <= 8 ? 2 : 3;
  return Utf16ToUtf8(std::u16string_view(units).substr(0, kept)) + "***" +
         Utf16ToUtf8(std::u16string_view(units).substr(length - kept));
}

TApiKeyProtocolDecoder::TApiKeyProtocolDecoder()
    : m_arrBrokersChunks(std::make_unique<std::array<TChunk, c_nChunkSlots>>()) {}

std::size_t TApiKeyProtocolDecoder::BuildAddAccountPacket(TFrameBuffer buffer, const TApiAddAcount& request) const {
  return BuildAccountPacket(buffer, aktAddAccount, request, "TApiKeyProtocolDecoder.BuildAddAccountPacket Broker = ");
}

std::size_t TApiKeyProtocolDecoder::BuildUpdateAccountNamePacket(TFrameBuffer buffer,
                                                                 const TApiAddAcount& request) const {
  return BuildAccountPacket(buffer, aktUpdateAccountName, request,
                            "TApiKeyProtocolDecoder.BuildUpdateAccountNamePacket Broker = ");
}

// Version 1:
//   account            str16
//   routing broker id  int32
std::size_t TApiKeyProtocolDecoder::BuildCancelActiveAccountPacket(TFrameBuffer buffer,
                                                                   const TApiCancelAccount& request) const {
  return TApiKeyRequest(buffer, aktCancelActiveAccount, GetNextUniqueID(), 1)
      .Fields(Ansi16(request.strAccount), request.nRotBrokerID)
      .Finish();
}

// Version 1:
//   broker id          int32
//   account            str16
//   link request id    int32
std::size_t TApiKeyProtocolDecoder::BuildCancelRequestPacket(TFrameBuffer buffer,
                                                             const TApiCancelAccount& request) const {
  return TApiKeyRequest(buffer, aktCancelRequest, GetNextUniqueID(), 1)
      .Fields(request.nBrokerID, Ansi16(request.strAccount), request.nRequestID)
      .Finish();
}

// Version 1:
//   link request id    int32
std::size_t TApiKeyProtocolDecoder::BuildDeleteRequestPacket(TFrameBuffer buffer,
                                                             const TApiCancelAccount& request) const {
  return TApiKeyRequest(buffer, aktDeleteRequest, GetNextUniqueID(), 1).Fields(request.nRequestID).Finish();
}

// Version 2:
//   link request id    int32
std::size_t TApiKeyProtocolDecoder::BuildGetAccountStatusPacket(TFrameBuffer buffer, std::int32_t nRequestID) const {
  const std::size_t size =
      TApiKeyRequest(buffer, aktGetAccountStatus, GetNextUniqueID(), 2).Fields(nRequestID).Finish();
  AppendLogApi("TApiKeyProtocolDecoder.BuildGetAccountStatusPacket RequestID= {}", nRequestID);
  return size;
}

// Version 1, under the pending entry's id:
//   broker id          int32
std::size_t TApiKeyProtocolDecoder::BuildGenerateRSAKeyPacket(TFrameBuffer buffer,
                                                              const TApiKeyRSAPending& pending) const {
  const std::size_t size =
      TApiKeyRequest(buffer, aktGenerateRSAKey, pending.nRequestID, 1).Fields(pending.akrRequest.nBroker).Finish();
  AppendLogApi("TApiKeyProtocolDecoder.BuildGenerateRSAKey:{}", ApiKeyRSAPendingToString(pending));
  return size;
}

// Version 1, no body; its id marks the answers of this list.
std::size_t TApiKeyProtocolDecoder::BuildGetAccountListPacket(TFrameBuffer buffer) {
  m_nAccountListMessageID = GetNextUniqueID();
  // What a dropped connection left of an earlier list must not join the new one.
  m_lstAccountInfo.reset();
  return TApiKeyRequest(buffer, aktGetAccountList, m_nAccountListMessageID, 1).Finish();
}

// Version 3, no body; its id marks the chunks of this list.
std::size_t TApiKeyProtocolDecoder::BuildGetBrokerListPacket(TFrameBuffer buffer) {
  m_nBrokerListMessageID = GetNextUniqueID();
  return TApiKeyRequest(buffer, aktGetBrokerList, m_nBrokerListMessageID, 3).Finish();
}

void TApiKeyProtocolDecoder::ResetBrokersInfo() {
  m_nChunkCount = 0;
  m_nChunkSizeTotal = 0;
  for (TChunk& chunk : *m_arrBrokersChunks) chunk.nSize = -1;
}

TApiKeyRSAPending& TApiKeyProtocolDecoder::GetNewRequestRSA(const TApiKeyRSARequest& request) {
  return m_lstPendingApiKeyRSA.emplace_back(
      TApiKeyRSAPending{.nRequestID = GetNextUniqueID(), .akrRequest = request, .bSent = false});
}

// An answer of the service:
//    0  byte     STX
//    1  byte     outer id, 15
//    2  uint16   length of the whole frame
//    6  byte     inner type, TApiKeyAnswerType
//    7           the body, and the ETX
// A frame that ends at its head is dropped.
void TApiKeyProtocolDecoder::ProcessApiKeyMessage(TByteSpan frame) {
  if (frame.size() <= c_nBodyOffset) return;
  const std::uint8_t innerType = frame[c_nBodyOffset - 1];
  TKrovanReader in(frame.subspan(c_nBodyOffset, frame.size() - c_nBodyOffset - 1));
  // A body that runs past its frame, or holds what no record can, is dropped; the connection stays up.
  Guarded(
      [&] {
        switch (innerType) {
          case akaResultApiGateway: return DecodeResultApiGateway(in);
          case akaBrokerList: return DecodeBrokerListPacket(in);
          case akaAccountList: return DecodeAccountListPacket(in);
          case akaAccountStatus: return DecodeAccountStatusPacket(in);
          case akaCancelRequest: return DecodeCancelRequestPacket(in, WM_API_ROUTING_CANCEL_REQUEST_RETURN);
          case akaDeleteRequest: return DecodeCancelRequestPacket(in, WM_API_ROUTING_DELETE_REQUEST_RETURN);
          case akaUpdateAccount: return DecodeUpdateAccountRequestPacket(in);
          case akaStatusPemryAccount: return DecodeStatusPemryAccountPacket(in);
          case akaGenerateRSAKey: return DecodeGenerateRSAKeyPacket(in);
          default: return;
        }
      },
      [&](const std::string&) {
        AppendLogError("TApiKeyProtocolDecoder.ProcessApiKeyMessage : MsgID={} Size={} : {}", innerType, frame.size(),
                       DescribeCurrentException());
      });
}

// The result of an add-account request:
//   status             byte     0 or 1
//   message            str16
//   link request id    int32
//   onboard status     byte     TOnboardStatus, from newer servers
void TApiKeyProtocolDecoder::DecodeResultApiGateway(TKrovanReader& in) {
  TApiAccountResponse result;
  in.Fields(result.bStatus, Ansi16(result.strMessage), result.nRequestID);
  // Newer servers add the onboarding state.
  in.OptionalFields(result.osOnboardStatus);
  AppendLogApi("TApiKeyProtocolDecoder.DecodeResultApiGateway RequestID = {} strMessage= {} Status= {}",
               result.nRequestID, result.strMessage, BoolToStr(result.bStatus));
  PostToFilesThread(WM_API_ROUTING_ACCOUNT_ADD_RETURN, std::move(result));
}

// A chunk of the broker list:
//   request id         int64    of the last broker-list request, or the chunk is stale
//   chunk index        int32    0 to 100
//   chunk size         int32    at most 32,768
//   the chunk's bytes
//   last               byte     0 or 1
void TApiKeyProtocolDecoder::DecodeBrokerListPacket(TKrovanReader& in) {
  const std::int64_t nRequestID = in.Int64();
  if (nRequestID != m_nBrokerListMessageID) return ResetBrokersInfo();
  const std::int32_t nIndex = in.Int32();
  const std::int32_t nSize = in.Int32();
  if (nIndex < 0 || std::cmp_greater_equal(nIndex, c_nChunkSlots) || nSize < 0 ||
      std::cmp_greater(nSize, c_nChunkSize) || std::cmp_less(in.Remaining(), std::int64_t{nSize} + 1)) {
    return AppendLogError("TApiKeyProtocolDecoder.DecodeBrokerListPacket: bad chunk MsgID={} Chunk={} ChunkSize={}",
                          nRequestID, nIndex, nSize);
  }
  TChunk& chunk = (*m_arrBrokersChunks)[nIndex];
  const TByteSpan bytes = in.Bytes(nSize);
  std::ranges::copy(bytes, chunk.arData.begin());
  chunk.nSize = nSize;
  const bool bLast = in.Boolean();
  m_nChunkSizeTotal += nSize;
  ++m_nChunkCount;
  AppendLogApi("TApiKeyProtocolDecoder.DecodeBrokerListPacket: MsgID={} Chunk={} ChunkSize={} Last={}", nRequestID,
               nIndex, nSize, BoolToStr(bLast));
  if (bLast) DecodeBrokerList();
}

// The chunks joined in index order hold the brokers one after another, each:
//   (5 bytes)
//   crypto algorithm   int32
//   name               str16
//   key                int32
//   account pattern    str16    a regular expression
//   (1 byte)
//   instructions       str16
//   algorithm          str16
//   public key         str16
//   request rules      str16    JSON
//   (1 byte)
void TApiKeyProtocolDecoder::DecodeBrokerList() {
  TBytes joined;
  // A chunk that came again counts twice in the total, but the slots hold it once.
  joined.reserve(std::min<std::int64_t>(m_nChunkSizeTotal, c_nChunkSlots * c_nChunkSize));
  for (std::int32_t n = 0; n < m_nChunkCount; ++n) {
    if (n >= std::ssize(*m_arrBrokersChunks) || (*m_arrBrokersChunks)[n].nSize < 0) {
      AppendLogError("TApiKeyProtocolDecoder.DecodeBrokerList: chunk {} of {} is missing", n, m_nChunkCount);
      return ResetBrokersInfo();
    }
    const TChunk& chunk = (*m_arrBrokersChunks)[n];
    joined.insert(joined.end(), chunk.arData.begin(), chunk.arData.begin() + chunk.nSize);
  }
  ResetBrokersInfo();

  std::vector<TApiBrokerInfo> brokers;
  TKrovanReader in(joined);
  while (!in.AtEnd()) {
    TApiBrokerInfo& broker = brokers.emplace_back();
    std::string strRules;
    TApiCriptoAlgorithm& algorithm = broker.pCriptoAlgorithm.emplace();
    in.Fields(Reserved{5}, broker.nCriptoAlgorithmID, Ansi16(broker.strValue), broker.nKey, Ansi16(broker.strRegExp),
              Reserved{1}, Ansi16(broker.strInstructionMsg), Ansi16(algorithm.strAlgo), Ansi16(algorithm.strPublicKey),
              Ansi16(strRules), Reserved{1});
    ParseApiRequestRules(broker, strRules);
  }
  AppendLogApi("TApiKeyProtocolDecoder.DecodeBrokerList: Brokers={}", brokers.size());
  SafePostMessage(g_AccountManagerHandle, WM_API_ROUTING_BROKER_LIST_RETURN, std::move(brokers));
}

// One account of the account list:
//   request id         int64    of the last account-list request, or the list so far is dropped
//   broker id          int32
//   broker, account, name                               str16 each
//   status             int32    TApiAccountStatus
//   last update        double   a date-time
//   simulator          byte     0 or 1
//   API id             str16
//   routing broker id, environment id, instance id, link request id    int32 each
//   description        str16
//   back-office status int32
//   back-office text   str16
//   (1 byte)
//   last               byte     0 or 1
void TApiKeyProtocolDecoder::DecodeAccountListPacket(TKrovanReader& in) {
  const std::int64_t nRequestID = in.Int64();
  if (nRequestID != m_nAccountListMessageID) {
    m_lstAccountInfo.reset();
    return;
  }
  TApiAcountInfo account;
  bool bLast = false;
  in.Fields(account.nBrokerID, Ansi16(account.strBroker), Ansi16(account.strAccount), Ansi16(account.strName),
            As<std::int32_t>(account.asStatus), account.dtLastUpdate, account.bSimulator, Ansi16(account.strApiID),
            account.nRotBrokerID, account.nEnvironmentID, account.nInstanciaID, account.nRequestId,
            Ansi16(account.strDescription), account.nBackOffStatus, Ansi16(account.strBackOffDescription), Reserved{1},
            bLast);
  if (!m_lstAccountInfo) m_lstAccountInfo.emplace();
  m_lstAccountInfo->push_back(std::move(account));
  if (!bLast) return;
  AppendLogApi("TApiKeyProtocolDecoder.DecodeAccountListPacket ID= {} filesThread={}", nRequestID,
               BoolToStr(HasFilesThread()));
  PostToFilesThread(WM_API_ROUTING_ACCOUNT_LIST_RETURN, std::move(*m_lstAccountInfo));
  m_lstAccountInfo.reset();
}

// The state of a link request:
//   status             byte     0 or 1
//   link request id    int32
//   request status     int32    TApiAccountStatusReq
//   back-office status int32    TApiBackOfficeStatus
//   back-office text   str16
//   requested, updated, validated at                    double each, date-times
//   account id         str16
//   instance id        int32
//   reject reason      str16
void TApiKeyProtocolDecoder::DecodeAccountStatusPacket(TKrovanReader& in) {
  TApiAccountRequest request;
  in.Fields(request.bStatus, request.nRequestID, As<std::int32_t>(request.asrStatus),
            As<std::int32_t>(request.bsBackOfficeStatus), Ansi16(request.strBackOfficeDescription),
            request.dtRequestedAt, request.dtUpdatedAt, request.dtValidatedAt, Ansi16(request.strAccountID),
            request.nInstanciaSoftwareID, Ansi16(request.strRejectReason));
  AppendLogApi("TApiKeyProtocolDecoder.DecodeAccountStatusPacket RequestID= {} Status= {}BackStatus= {}{} Conta={}",
               request.nRequestID, EnumName(request.asrStatus), EnumName(request.bsBackOfficeStatus),
               request.nInstanciaSoftwareID, request.strAccountID);
  PostToFilesThread(WM_API_ROUTING_GET_ACCOUNT_STATUS_RETURN, std::move(request));
}

// The result of a cancel or delete request:
//   status             byte     0 or 1
//   message            str16
void TApiKeyProtocolDecoder::DecodeCancelRequestPacket(TKrovanReader& in, TMessageID answer) {
  TApiAccountResponse result;
  in.Fields(result.bStatus, Ansi16(result.strMessage));
  if (result.bStatus) PostToFilesThread(answer, std::move(result));
}

// The result of an account update:
//   status             byte     0 or 1
//   message            str16
//   link request id    int32
void TApiKeyProtocolDecoder::DecodeUpdateAccountRequestPacket(TKrovanReader& in) {
  TApiAccountResponse result;
  in.Fields(result.bStatus, Ansi16(result.strMessage), result.nRequestID);
  AppendLogApi("TApiKeyProtocolDecoder.DecodeUpdateAccountRequestPacket strMessage= {} Status= {}", result.strMessage,
               BoolToStr(result.bStatus));
  if (result.bStatus) PostToFilesThread(WM_API_ROUTING_UPDATE_ACCOUNT_NAME_RETURN, std::move(result));
}

// The onboarding state of an exchange's account:
//   broker id          int32
//   account id, name, description                      str16 each
//   onboard status     byte     TOnboardStatus
//   document           str16
void TApiKeyProtocolDecoder::DecodeStatusPemryAccountPacket(TKrovanReader& in) {
  TApiAccountResponse result;
  in.Fields(result.nBrokerID, Ansi16(result.strAccountID), Ansi16(result.strName), Ansi16(result.strDescription),
            result.osOnboardStatus, Ansi16(result.strDocument));
  AppendLogApi("TApiKeyProtocolDecoder.DecodeStatusPemryAccountPacket Broker= {} Account= {} Status= {} Document= {}",
               result.nBrokerID, result.strAccountID, Ord(result.osOnboardStatus), MaskDocument(result.strDocument));
  PostToFilesThread(WM_API_ROUTING_STATUS_PEMRYCRIPTO, std::move(result));
}

// The answer to an RSA key request:
//   request id         int64    of the pending entry
//   status             byte     0 or 1
//   public key         str16
void TApiKeyProtocolDecoder::DecodeGenerateRSAKeyPacket(TKrovanReader& in) {
  const std::int64_t nRequestID = in.Int64();
  TApiKeyRSAResult result;
  in.Fields(result.bStatus, Ansi16(result.strPublicKey));
  const auto found = std::ranges::find(m_lstPendingApiKeyRSA, nRequestID, &TApiKeyRSAPending::nRequestID);
  if (found == m_lstPendingApiKeyRSA.end())
    return AppendLogApi("TApiKeyProtocolDecoder.DecodeGenerateRSAKeyPacket: Request not Found={}", nRequestID);
  result.akrRequest = found->akrRequest;
  AppendLogApi("TApiKeyProtocolDecoder.DecodeGenerateRSAKeyPacket:{} FileThread= {}", ApiKeyRSAResultToString(result),
               BoolToStr(HasFilesThread()));
  if (result.bStatus) PostToFilesThread(WM_API_ROUTING_RSA_REQUEST_RETURN, std::move(result));
  RequestDone(nRequestID);
}

void TApiKeyProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  const auto found = std::ranges::find(m_lstPendingApiKeyRSA, nRequestID, &TApiKeyRSAPending::nRequestID);
  if (found == m_lstPendingApiKeyRSA.end())
    return AppendLogApi("TApiKeyProtocolDecoder.RequestDone: Not Found: {}", nRequestID);
  AppendLogApi("TApiKeyProtocolDecoder.RequestDone: {}", ApiKeyRSAPendingToString(*found));
  m_lstPendingApiKeyRSA.erase(found);
}

}  // namespace velmar
