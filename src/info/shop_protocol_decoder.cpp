#include "info/shop_protocol_decoder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/mailboxes.h"
#include "core/safe_post.h"
#include "hub/info/info_frames.h"
#include "logging/log.h"
#include "net/custom_client_processor.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Byte 4 of a shop frame.
enum TShopMessage : std::uint8_t {
  smChangeLanguage = 1,
  smVoskMigrateAccount = 13,
  smBrokerList = 14,
  smAccountList = 15,
  smAddAccount = 16,
  smCancelActiveAccount = 17,
  smCancelRequestAccount = 18,
  smDeleteRequestAccount = 19,
  smAccountStatus = 20,
  smAccountPendingList = 22,
};

constexpr std::size_t c_nMaxRequestFrame = 11'264;
constexpr std::uint8_t c_nRequestVersion = 0;
// Only the low byte of a list's item count counts.
constexpr std::uint16_t c_nItemCountMask = 0xFF;

bool WaitsForOneAnswer(std::uint8_t type) { return type == smBrokerList || type == smAccountList; }

// A short text has a one-byte length, so a longer one cannot go; it is refused rather than cut.
void ShortText(TByteWriter& out, std::string_view text) { out.Text(text, AnsiStr8); }

void WriteAddAccount(TByteWriter& out, const TAddAccountRequest& r) {
  out.Write(r.nAccountType);
  out.Int32(r.nBroker);
  ShortText(out, r.strAccount);
  if (r.nAccountType == TApiAccountType::atDefault) {
    for (const auto* text : {&r.strDocument, &r.strName, &r.strEmail, &r.strUserName}) ShortText(out, *text);
  } else if (r.nAccountType == TApiAccountType::atCripto) {
    out.Int32(r.nAlgorithmID);
    for (const auto* text : {&r.strKey, &r.strSecret, &r.strPassphrase, &r.strDescription}) ShortText(out, *text);
    out.Byte(r.nKeyType);
  }
}

template <class Record>
const Record& DataOf(const TShopServiceDataRequest::TData& data) {
  return std::get<Record>(data);
}

// The fields common to the three list answers.
struct TListHead {
  bool bLastPart = false;
  std::int16_t nStatus = 0;
  std::string strError;
  std::uint16_t nCount = 0;
};

TListHead ReadListHead(TByteReader& in) {
  TListHead head;
  head.bLastPart = in.Boolean();
  head.nStatus = in.Int16();
  head.strError = in.Text(AnsiStr8);
  head.nCount = in.Word() & c_nItemCountMask;
  return head;
}

// Each item starts with its own length, which counts that field too; what a newer server adds is skipped.
template <class ReadItem>
void ReadItems(TByteReader& in, std::uint16_t count, ReadItem&& readItem) {
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t start = in.Position();
    const std::uint16_t length = in.Word();
    if (length < sizeof length || !in.Has(length - sizeof length)) {
      throw EReadError(fmt::format("Item {} of {} claims {} bytes", i, count, length));
    }
    TByteReader item(in.Rest().first(length - sizeof length));
    readItem(item);
    in.Seek(start + length);
  }
}

TBrokerListRec ReadBroker(TByteReader& in) {
  TBrokerListRec broker;
  broker.nCriptoAlgorithmID = in.Int32();
  broker.strValue = in.Text(AnsiStr8);
  broker.nKey = in.Int32();
  broker.strRegExp = in.Text(AnsiStr8);
  broker.nCriptoByte = in.Byte();
  broker.strInstuctionMsg = in.Text(AnsiStr16);
  broker.strAlgo = in.Text(AnsiStr8);
  broker.strPublicKey = in.Text(AnsiStr8);
  broker.nRulesCount = in.Byte();
  for (std::uint8_t i = 0; i < broker.nRulesCount; ++i) {
    TRules& rule = broker.lstRules.emplace_back();
    rule.nRuleField = in.Byte();
    rule.bRequired = in.Boolean();
    rule.nType = in.Byte();
  }
  return broker;
}

TAccountListRec ReadAccount(TByteReader& in) {
  TAccountListRec account;
  account.nBrokerID = in.Int32();
  account.strBrokerName = in.Text(AnsiStr8);
  account.strAccountID = in.Text(AnsiStr8);
  account.strAccountName = in.Text(AnsiStr8);
  account.asStatus = in.Read<TApiAccountStatus>();
  account.dtLastUpdate = in.DateTime();
  account.bSimulator = in.Boolean();
  account.strApiID = in.Text(AnsiStr8);
  account.nRotBrokerID = in.Int32();
  account.nEnvironmentID = in.Int32();
  account.nInstanceID = in.Int32();
  account.nRequestID = in.Int32();
  account.strDescription = in.Text(AnsiStr8);
  account.nBackOffStatus = in.Int32();
  account.strBackOffDescription = in.Text(AnsiStr8);
  return account;
}

void PostToFilesThread(TMessageID id, auto&& record) {
  SafePostThreadMessage(g_FilesThreadID, id, std::forward<decltype(record)>(record));
}

}  // namespace

std::string ShopAccountStatusToText(TApiAccountStatus status) {
  static constexpr std::array<std::string_view, 6> c_arTexts = {"Approving", "Active",   "Inactive",
                                                                "Canceled",  "Rejected", "Processing"};
  const std::size_t value = Ord(status);
  if (value < c_arTexts.size()) return std::string(c_arTexts[value]);
  return value == 255 ? "None" : std::to_string(value);
}

std::string ShopAccountTypeToText(TApiAccountType type) {
  const auto value = Ord(type);
  if (value == 0) return "Default";
  if (value == 1) return "Cripto";
  return value == 255 ? "None" : std::to_string(value);
}

TShopServiceDataRequest* TShopProtocolDecoder::CreateRequest(std::uint8_t type, TShopServiceDataRequest::TData data,
                                                             TShopServiceDataRequest* existing) {
  if (existing) {
    existing->pData = std::move(data);
    return existing;
  }
  if (WaitsForOneAnswer(type) && m_dctMessageResponseWaiting.contains(type)) return nullptr;
  auto& request = *m_lstPendingMessages.emplace_back(std::make_unique<TShopServiceDataRequest>(
      TShopServiceDataRequest{.nInnerMessageID = type, .nRequestID = GetNextUniqueID(), .pData = std::move(data)}));
  if (WaitsForOneAnswer(type)) m_dctMessageResponseWaiting[type] = request.nRequestID;
  return &request;
}

bool TShopProtocolDecoder::Send(TShopServiceDataRequest& request, TWriteBody writeBody) {
  request.bSent = false;
  if (!m_Parent.IsSocketConnected()) return false;
  std::array<std::uint8_t, c_nMaxRequestFrame> buffer;
  TByteWriter out(buffer);
  BeginInfoFrame(out, TInfoRequest::Shop);
  out.Byte(request.nInnerMessageID);
  out.Byte(c_nRequestVersion);
  out.Int64(request.nRequestID);
  writeBody(out, request.pData);
  EndInfoFrame(out);
  request.bSent = m_Parent.SendMessageToServer(out.Written());
  return request.bSent;
}

void TShopProtocolDecoder::LogSent(std::string_view operation, const TShopServiceDataRequest& request,
                                   std::string_view extra) const {
  AppendLogVelmar("TShopProtocolDecoder.{}:  Sent={} RequestID={}{}", operation, BoolToStr(request.bSent),
                  request.nRequestID, extra);
}

void TShopProtocolDecoder::SendBrokerListRequest(TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smBrokerList, {}, existing);
  if (!request) return;
  Send(*request, [](TByteWriter&, const auto&) {});
  LogSent("SendBrokerListRequest", *request);
}

void TShopProtocolDecoder::SendAccountListRequest(TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smAccountList, {}, existing);
  if (!request) return;
  Send(*request, [](TByteWriter&, const auto&) {});
  AppendLogVelmar("TShopProtocolDecoder.SendAccountListRequest: Sent={} RequestID={}", BoolToStr(request->bSent),
                  request->nRequestID);
}

void TShopProtocolDecoder::SendAddAccountRequest(TAddAccountRequest record, TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smAddAccount, std::move(record), existing);
  GuardedLog("TShopProtocolDecoder.SendAddAccountRequest: Not sent Error=", [&] {
    Send(*request, [](TByteWriter& out, const auto& data) { WriteAddAccount(out, DataOf<TAddAccountRequest>(data)); });
  });
  LogSent("SendAddAccountRequest", *request);
}

void TShopProtocolDecoder::SendCancelActiveAccountRequest(TCancelActiveAccountRequest record,
                                                          TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smCancelActiveAccount, std::move(record), existing);
  const auto& data = DataOf<TCancelActiveAccountRequest>(request->pData);
  GuardedLog("TShopProtocolDecoder.SendCancelActiveAccountRequest: Not sent Error=", [&] {
    Send(*request, [](TByteWriter& out, const auto& data) {
      const auto& r = DataOf<TCancelActiveAccountRequest>(data);
      out.Int32(r.nEnvironmentID);
      ShortText(out, r.strAccountID);
    });
  });
  LogSent("SendCancelActiveAccountRequest", *request,
          fmt::format(" EnvironmentID={} AccountID={}", data.nEnvironmentID, data.strAccountID));
}

void TShopProtocolDecoder::SendCancelRequestAccountRequest(TCancelRequestAccountRequest record,
                                                           TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smCancelRequestAccount, std::move(record), existing);
  GuardedLog("TShopProtocolDecoder.SendCancelRequestAccountRequest: Not sent Error=", [&] {
    Send(*request, [](TByteWriter& out, const auto& data) {
      const auto& r = DataOf<TCancelRequestAccountRequest>(data);
      out.Int32(r.nBrokerID);
      ShortText(out, r.strAccountID);
      out.Int32(r.nSolicitacaoRoteamentoID);
    });
  });
  LogSent("SendCancelRequestAccountRequest", *request);
}

void TShopProtocolDecoder::SendDeleteRequestAccountRequest(TDeleteRequestAccountRequest record,
                                                           TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smDeleteRequestAccount, std::move(record), existing);
  Send(*request,
       [](TByteWriter& out, const auto& data) { out.Int32(DataOf<TDeleteRequestAccountRequest>(data).nRequestID); });
  LogSent("SendDeleteRequestAccountRequest", *request);
}

void TShopProtocolDecoder::SendAccountStatusRequest(TAccountStatusRequest record, TShopServiceDataRequest* existing) {
  auto* request = CreateRequest(smAccountStatus, std::move(record), existing);
  Send(*request, [](TByteWriter& out, const auto& data) { out.Int32(DataOf<TAccountStatusRequest>(data).nRequestID); });
  LogSent("SendAccountStatusRequest", *request);
}

void TShopProtocolDecoder::VoskMigrateAccount(std::int32_t nBrokerID, const std::string& strLogin,
                                              const std::string& strPassword, std::int64_t nRequestID) {
  bool bSent = false;
  if (m_Parent.IsSocketConnected()) {
    std::array<std::uint8_t, c_nMaxRequestFrame> buffer;
    TByteWriter out(buffer);
    BeginInfoFrame(out, TInfoRequest::Shop);
    out.Byte(smVoskMigrateAccount);
    out.Byte(c_nRequestVersion);
    out.Int64(nRequestID);
    out.Int32(nBrokerID);
    out.Text(strLogin, AnsiStr16);
    out.Text(strPassword, AnsiStr16);
    EndInfoFrame(out);
    bSent = m_Parent.SendMessageToServer(out.Written());
  }
  AppendLogConnection(
      fmt::format("TShopProtocolDecoder.VoskMigrateAccount: Sent={} RequestID={}", BoolToStr(bSent), nRequestID),
      BrivantoServiceType::nstInfo);
}

void TShopProtocolDecoder::ProcessShopMessage(TByteSpan frame) {
  TByteReader in = ReadInfoBody(frame);
  const std::uint8_t type = in.Byte();
  in.Skip(1);  // the version
  if (type == smChangeLanguage) return ProcessLanguageResult(in);
  const std::int64_t nRequestID = in.Int64();
  switch (type) {
    case smVoskMigrateAccount: return ProcessVoskMigrateAccount(in, nRequestID);
    case smBrokerList: return ProcessBrokerListResponse(in, nRequestID);
    case smAccountList:
    case smAccountPendingList: return ProcessAccountListResponse(in, nRequestID, type);
    case smAddAccount: return ProcessAddAccountResponse(in, nRequestID);
    case smCancelActiveAccount: return ProcessCancelActiveAccountResponse(in, nRequestID);
    case smCancelRequestAccount: return ProcessCancelRequestAccountResponse(in, nRequestID);
    case smDeleteRequestAccount: return ProcessDeleteRequestAccountResponse(in, nRequestID);
    case smAccountStatus: return ProcessAccountStatusResponse(in, nRequestID);
    default: return;
  }
}

void TShopProtocolDecoder::ProcessBrokerListResponse(TByteReader& in, std::int64_t nRequestID) {
  const TListHead head = ReadListHead(in);
  if (!m_lstBrokerList) m_lstBrokerList.emplace();
  ReadItems(in, head.nCount, [&](TByteReader& item) { m_lstBrokerList->push_back(ReadBroker(item)); });
  if (!head.bLastPart) return;
  PostToFilesThread(WM_SHOP_SERVICES_BROKER_LIST_RESPONSE, std::move(*std::exchange(m_lstBrokerList, std::nullopt)));
  RequestDone(nRequestID);
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessBrokerListResponse: MessageRequestID={} BrokerCount={} MessageStatus={} "
      "MessageError={}",
      nRequestID, head.nCount, head.nStatus, head.strError);
}

void TShopProtocolDecoder::ProcessAccountListResponse(TByteReader& in, std::int64_t nRequestID, std::uint8_t type) {
  const TListHead head = ReadListHead(in);
  if (!m_lstAccountList) m_lstAccountList.emplace();
  ReadItems(in, head.nCount, [&](TByteReader& item) { m_lstAccountList->push_back(ReadAccount(item)); });
  if (!head.bLastPart) return;
  const bool bPending = type == smAccountPendingList;
  PostToFilesThread(bPending ? WM_SHOP_SERVICES_ACCOUNT_PENDING_LIST_RESPONSE : WM_SHOP_SERVICES_ACCOUNT_LIST_RESPONSE,
                    std::move(*std::exchange(m_lstAccountList, std::nullopt)));
  RequestDone(nRequestID);
  AppendLogVelmar("TShopProtocolDecoder.{}: MessageRequestID={} AccountsCount={} MessageStatus={} MessageError={}",
                  bPending ? "ProcessAccountPendingListResponse" : "ProcessAccountListResponse", nRequestID,
                  head.nCount, head.nStatus, head.strError);
}

void TShopProtocolDecoder::ProcessAddAccountResponse(TByteReader& in, std::int64_t nRequestID) {
  TAddAccountResponse answer;
  answer.nAccountType = in.Read<TApiAccountType>();
  answer.nBroker = in.Int32();
  answer.strAccount = in.Text(AnsiStr8);
  answer.nSolicitacaoRoteamentoID = in.Int64();
  answer.asStatus = in.Read<TApiAccountStatus>();
  answer.nStatus = static_cast<std::uint16_t>(in.Int16());
  answer.strMessage = in.Text(AnsiStr8);
  if (answer.nAccountType == TApiAccountType::atCripto) answer.nOnboardStatus = in.Read<TOnboardStatus>();
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessAddAccountResponse: MessageRequestID={} AccountType={} Broker={} Account={} "
      "MessageStatus={} MessageError={}",
      nRequestID, ShopAccountTypeToText(answer.nAccountType), answer.nBroker, answer.strAccount, answer.nStatus,
      answer.strMessage);
  PostToFilesThread(WM_SHOP_SERVICES_ADD_ACCOUNT_RESPONSE, std::move(answer));
  RequestDone(nRequestID);
}

void TShopProtocolDecoder::ProcessCancelActiveAccountResponse(TByteReader& in, std::int64_t nRequestID) {
  TCancelActiveAccountResponse answer;
  answer.nRotBrokerID = in.Int32();
  answer.strAccountID = in.Text(AnsiStr8);
  answer.nStatus = static_cast<std::uint16_t>(in.Int16());
  answer.strMessage = in.Text(AnsiStr8);
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessCancelActiveAccountResponse: MessageRequestID={} RotBrokerID={} Account={} "
      "MessageStatus={} MessageError={}",
      nRequestID, answer.nRotBrokerID, answer.strAccountID, answer.nStatus, answer.strMessage);
  PostToFilesThread(WM_SHOP_SERVICES_CANCEL_ACTIVE_ACCOUNT_RESPONSE, std::move(answer));
  RequestDone(nRequestID);
}

void TShopProtocolDecoder::ProcessCancelRequestAccountResponse(TByteReader& in, std::int64_t nRequestID) {
  TCancelRequestAccountResponse answer;
  answer.nBrokerID = in.Int32();
  answer.strAccountID = in.Text(AnsiStr8);
  answer.nSolicitacaoRoteamentoID = in.Int32();
  answer.asStatus = in.Read<TApiAccountStatus>();
  answer.nStatus = static_cast<std::uint16_t>(in.Int16());
  answer.strMessage = in.Text(AnsiStr8);
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessCancelRequestAccountResponse: MessageRequestID={} BrokerID={} Account={} "
      "SolicitacaoRoteamentoID={} AccountStatus={} MessageStatus={} MessageError={}",
      nRequestID, answer.nBrokerID, answer.strAccountID, answer.nSolicitacaoRoteamentoID,
      ShopAccountStatusToText(answer.asStatus), answer.nStatus, answer.strMessage);
  PostToFilesThread(WM_SHOP_SERVICES_CANCEL_REQUEST_ACCOUNT_RESPONSE, std::move(answer));
  RequestDone(nRequestID);
}

void TShopProtocolDecoder::ProcessDeleteRequestAccountResponse(TByteReader& in, std::int64_t nRequestID) {
  TDeleteRequestAccountResponse answer;
  answer.nRequestID = in.Int32();
  answer.nStatus = static_cast<std::uint16_t>(in.Int16());
  answer.strMessage = in.Text(AnsiStr8);
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessDeleteRequestAccountResponse: MessageRequestID={} RequestID={} MessageStatus={} "
      "MessageError={}",
      nRequestID, answer.nRequestID, answer.nStatus, answer.strMessage);
  PostToFilesThread(WM_SHOP_SERVICES_DELETE_REQUEST_ACCOUNT_RESPONSE, std::move(answer));
  RequestDone(nRequestID);
}

void TShopProtocolDecoder::ProcessAccountStatusResponse(TByteReader& in, std::int64_t nRequestID) {
  TAccountStatusResponse answer;
  answer.nRequestID = in.Int32();
  answer.strAccountID = in.Text(AnsiStr8);
  answer.nStatus = static_cast<std::uint16_t>(in.Int16());
  answer.strMessage = in.Text(AnsiStr8);
  answer.asrStatus = in.Read<TApiAccountStatusReq>();
  answer.bsBackOfficeStatus = in.Read<TApiBackOfficeStatus>();
  answer.strBackOfficeDescription = in.Text(AnsiStr8);
  answer.dtRequestedAt = in.DateTime();
  answer.dtUpdatedAt = in.DateTime();
  answer.dtValidatedAt = in.DateTime();
  answer.nInstanciaSoftwareID = in.Int32();
  AppendLogVelmar(
      "TShopProtocolDecoder.ProcessAccountStatusResponse: MessageRequestID={} RequestID={} Account={} Status={} "
      "BackOfficeStatus={} MessageStatus={} MessageError={}",
      nRequestID, answer.nRequestID, answer.strAccountID, EnumName(answer.asrStatus),
      EnumName(answer.bsBackOfficeStatus), answer.nStatus, answer.strMessage);
  PostToFilesThread(WM_SHOP_SERVICES_ACCOUNT_STATUS_RESPONSE, std::move(answer));
  RequestDone(nRequestID);
}

void TShopProtocolDecoder::ProcessVoskMigrateAccount(TByteReader& in, std::int64_t nRequestID) {
  TVoskMigrateAccountResult result{.nRequestID = nRequestID};
  result.nResult = in.Int16();
  result.strResult = in.Text(AnsiStr16);
  AppendLogConnection(fmt::format("TShopProtocolDecoder.ProcessVoskMigrateAccount: RequestID={} Result={} "
                                  "Message=\"{}\"",
                                  nRequestID, result.nResult, result.strResult),
                      BrivantoServiceType::nstInfo);
  if (const TWindowHandle window = g_ApiResultsWindowHandle; window != NoWindow) {
    SafePostMessage(window, WM_VOSK_MIGRATE_ACCOUNT_RETURN, std::move(result));
  }
}

// Only a front end's main window takes the result, and the library has none.
void TShopProtocolDecoder::ProcessLanguageResult(TByteReader& in) {
  TShopResultLanguage result;
  result.bSuccess = in.Boolean();
  result.plLanguage = TVelmarLanguage{static_cast<std::uint8_t>(in.Word())};
  result.strMessage = in.Text(AnsiStr16);
  if (Ord(result.plLanguage) <= Ord(TVelmarLanguage::ES_ES) && MainWindowHandle != NoWindow) {
    SafePostMessage(MainWindowHandle, WM_INFO_CHANGE_LANGUAGE_RESULT, std::move(result));
  }
}

void TShopProtocolDecoder::RequestDone(std::int64_t nRequestID) {
  const auto low = static_cast<std::uint32_t>(nRequestID);
  const auto found = std::ranges::find_if(m_lstPendingMessages, [&](const auto& request) {
    return static_cast<std::uint32_t>(request->nRequestID) == low;
  });
  if (found == m_lstPendingMessages.end()) {
    return AppendLogVelmar("TShopProtocolDecoder.RequestDone: Not Found: {}", nRequestID);
  }
  AppendLogVelmar("TShopProtocolDecoder.RequestDone: {}", nRequestID);
  const std::uint8_t type = (*found)->nInnerMessageID;
  if (WaitsForOneAnswer(type)) {
    if (const auto waiting = m_dctMessageResponseWaiting.find(type);
        waiting != m_dctMessageResponseWaiting.end() && waiting->second == (*found)->nRequestID) {
      m_dctMessageResponseWaiting.erase(waiting);
    }
  }
  m_lstPendingMessages.erase(found);
}

}  // namespace velmar
