// The requests off the order road that log, choose their encoder or wait for an answer.
#include "core/log_text.h"
#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/translator.h"
#include "model/market/notifications.h"
#include "model/routing/back_office_records.h"
#include "platform/text.h"
#include "routing/protocol/krovan_processor.h"

namespace velmar {
namespace {

constexpr TColor c_clButtonFace = static_cast<TColor>(0xFF00'000FU);  // a colour of the system's theme
constexpr TColor c_clFailure = 0x40'40'FF;                            // blue, green, red

enum class TSimAnswer : std::uint8_t { Unknown, MoreToCome, Last };

TSimAnswer TakeSimRequest(auto& requests, std::int64_t nBrokerID, const std::string& strAccount,
                          std::int64_t nRequestID) {
  const auto account = requests.find({nBrokerID, strAccount});
  if (account == requests.end()) return TSimAnswer::Unknown;
  std::vector<std::int64_t>& ids = account->second;
  const auto found = std::ranges::find(ids, nRequestID);
  if (found == ids.end()) return TSimAnswer::Unknown;
  ids.erase(found);
  if (!ids.empty()) return TSimAnswer::MoreToCome;
  requests.erase(account);
  return TSimAnswer::Last;
}

const std::string& PopUpText(std::string_view key) { return Translate("TranslateUtilsU", key); }

}  // namespace

void TKrovanClientProcessor::SubscribePosition(const KrovanPositionRequest& request) {
  if (SendRequest(BuildSubscribePositionPacket, request).IsSent()) return;
  m_Log(
      "TKrovanClientProcessor.SubscribePosition: subscribe de posição descartado, socket não apto a enviar | "
      "BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanClientProcessor::SubscribePairPosition(const KrovanPairPositionRequest& request) {
  if (SendRequest(BuildPairPositionPacket, request).IsSent()) return;
  AppendLogError("TKrovanClientProcessor.SubscribePairPosition: Error | Connected={} | Logged={}",
                 BoolToStr(IsSocketConnected()), BoolToStr(m_bLogged));
}

void TKrovanClientProcessor::KrovanPasswordValidate(const KrovanPasswordValidateRec& request) {
  if (SendRequest(BuildPasswordValidatePacket, request).IsSent())
    AppendLogRoteamento("TKrovanClientProcessor.KrovanPasswordValidate");
}

// Simulator accounts live on the routing server; the others belong to the broker's back office.
void TKrovanClientProcessor::KrovanPositionModeRequest(const TPositionModeRequest& request) {
  if (request.bSimulator) {
    SendRequest(BuildPositionModeChange, request);
  } else {
    SendRequest(TBackOfficeProtocolDecoder::BuildPositionModeChange, request);
  }
}

void TKrovanClientProcessor::KrovanAccountConfigRequest(const TPositionModeRequest& request) {
  if (request.bSimulator) {
    SendRequest(BuildAccountConfigRequest, request);
  } else {
    SendRequest(TBackOfficeProtocolDecoder::BuildAccountConfigRequest, request);
  }
}

void TKrovanClientProcessor::KrovanNewSubscribePosition(const KrovanBackOfficeNewPositionRec& request) {
  if (CanSendMessage()) {
    SendRequest(TBackOfficeProtocolDecoder::BuildNewSubscribePosition, request);
    return;
  }
  m_Log(
      "TKrovanClientProcessor.KrovanNewSubscribePosition: subscribe de backoffice descartado, socket não apto a enviar "
      "| BrokerID={} CanSendMessage=False",
      request.nBrokerID);
}

void TKrovanClientProcessor::KrovanSendRiskLimitsSubscribe(const KrovanRiskLimitsSubscribeRec& request) {
  if (!CanSendMessage()) return;
  m_Log("TKrovanClientProcessor.KrovanSendRiskLimitsSubscribe : strAccount:{} bSubscribe:{}", request.strAccount,
        BoolToStr(request.bSubscribe));
  SendRequest(BuildRiskLimitsSubscribePacket, request);
}

void TKrovanClientProcessor::KrovanSendAccountChallengeSubscribe(const KrovanAccountChallengeSubscribeRec& request) {
  if (!CanSendMessage()) return;
  m_Log("TKrovanClientProcessor.KrovanSendAccountChallengeSubscribe : BrokerID={} strAccount={} bSubscribe={}",
        request.nBrokerID, request.strAccount, BoolToStr(request.bSubscribe));
  SendRequest(BuildAccountChallengeSubscribePacket, request);
}

void TKrovanClientProcessor::KrovanVelmarRiskInnerAction(const TVelmarRiskInnerAction& request) {
  if (SendRequest(BuildRequestVelmarRiskInnerAction, request).IsSent() &&
      request.Action == TRiskActionKind::praDelete) {
    AppendLogRoteamento("TKrovanClientProcessor.KrovanVelmarRiskInnerAction : {}", request.ToString());
  }
}

void TKrovanClientProcessor::ReplayRequest(const KrovanReplayRequest& request) {
  if (!SendRequest(BuildReplayRequest, request).IsSent()) return;
  m_Log("TKrovanClientProcessor.ReplayRequest: {} | {} {} AllSent: N/A", request.AssetID.ToString(), request.nBrokerID,
        request.nMessageID);
}

void TKrovanClientProcessor::WalletSearchQuery(const SearchQueryRequestRec& query) {
  SendRequest(BuildCopyTradeSearchQuery, query);
  AppendLogRoteamento("TKrovanClientProcessor.WalletSearchQuery Logged={} Connected={}", BoolToStr(m_bLogged),
                      BoolToStr(IsSocketConnected()));
}

// The server has no request for it.
void TKrovanClientProcessor::KrovanScreenerSearch(const TSearchServerParams&) {
  if (!CanSendMessage()) m_Log("TKrovanClientProcessor.KrovanScreenerSearch : Message={}", CannotSendText());
}

// Performance reports.

void TKrovanClientProcessor::KrovanPerformanceReportRequest(RequestPerformance& request) {
  if (TrySendRequest(BuildRequestHistoryOperationsPacket, request).IsSent()) return;
  LogReportFailure("KrovanPerformanceReportRequest");
  SafePostMessage(RoutingManagerHandle(), WM_PERFORMANCE_REQUEST_FAILED, std::move(request));
}

void TKrovanClientProcessor::KrovanSubscribeTodayOperations(const RequestPerformance& request) {
  if (!SendRequest(BuildSubscribeTodayOperationsPacket, request).IsSent())
    LogReportFailure("KrovanSubscribeTodayOperations");
}

void TKrovanClientProcessor::LogReportFailure(std::string_view operation) const {
  AppendLogVelmar("TKrovanClientProcessor.{} : Request failed  SocketConnected={} m_bLogged={}", operation,
                  BoolToStr(IsSocketConnected()), BoolToStr(m_bLogged));
}

// Simulator accounts.

void TKrovanClientProcessor::SimBalanceVariation(const TSimBalanceVariation& request) {
  if (!SendRequest(BuildSimBalanceVariation, request).IsSent()) return;
  m_Log("TKrovanClientProcessor.SimBalanceVariation: {} | {} {} | Bolsa = {} | Ticker = {} | Tipo = {}",
        request.strAccount, request.nBrokerID, request.nMessageID, request.nBolsa, request.strTicker,
        Ord(request.bvOpType));
}

void TKrovanClientProcessor::SimResetAccount(const TSimResetAccount& request) {
  if (!SendRequest(BuildSimResetAccount, request).IsSent()) return;
  m_Log("TKrovanClientProcessor.BuildSimResetAccount: {} | {} subAccount = {}", request.strAccount, request.nBrokerID,
        request.strSubAccount);
}

void TKrovanClientProcessor::SendSimRequest(TSimRequests& requests, auto encode, const auto& request) {
  if (SendRequest(encode, request).IsSent())
    requests[{request.nBrokerID, request.strAccount}].push_back(request.nRequestId);
}

void TKrovanClientProcessor::RequestChangeSimBalance(const TSimBalanceChangeToKrovan& request) {
  SendSimRequest(m_dctBalanceSimMwRqtID, BuildRequestChangeSimBalance, request);
}

void TKrovanClientProcessor::RequestSimRiskUpdate(const TSimRiskUpdateToKrovan& request) {
  SendSimRequest(m_dctRiskSimMwRqtID, BuildRequestSimRiskUpdate, request);
}

void TKrovanClientProcessor::RequestAssetRuleUpdate(const TSimAssetRuleUpdateToKrovan& request) {
  SendSimRequest(m_dctAssetRuleSimMwRqtID, BuildRequestAssetRuleUpdate, request);
}

// Every failure is shown; a success only when it answers the account's last request of its kind.
void TKrovanClientProcessor::ProcessSimMwResponse(bool bSuccess, std::int32_t nBrokerID, const std::string& strMessage,
                                                  std::int64_t nRequestID, const std::string& strAccount) {
  const std::pair<TSimRequests&, std::string_view> kinds[] = {{m_dctRiskSimMwRqtID, "tr_SuccessRisk"},
                                                              {m_dctBalanceSimMwRqtID, "tr_SuccessTransaction"},
                                                              {m_dctAssetRuleSimMwRqtID, "CostsUpdatedSuccessf"}};
  std::optional<GenericPopUp> popUp;
  for (const auto& [requests, successKey] : kinds) {
    const TSimAnswer answer = TakeSimRequest(requests, nBrokerID, strAccount, nRequestID);
    if (answer == TSimAnswer::Last) {
      popUp = {.strTitle = PopUpText("tr_Success"),
               .strMessage = PopUpText(successKey),
               .clColor = c_clButtonFace,
               .ntNotification = TNotificationType::ntInfo};
    }
    if (answer != TSimAnswer::Unknown) break;
  }
  AppendLogRoteamento(
      "TKrovanClientProcessor.ProcessSimMwResponse: bSuccess={} nBrokerID={} strAccount={} nReqId={} strMessage={}",
      BoolToStr(bSuccess), nBrokerID, strAccount, nRequestID, strMessage);
  if (!bSuccess)
    popUp = {.strTitle = PopUpText("Warning"),
             .strMessage = strMessage,
             .clColor = c_clFailure,
             .ntNotification = TNotificationType::ntError};
  if (popUp) SafePostMessage(MainWindowHandle, WM_NEW_POPUP, std::move(*popUp));
}

TDateTime TKrovanClientProcessor::ServerToExchangeTime(std::uint8_t nBolsa, TDateTime dtServer) const {
  if (const auto offset = m_dicExchangeTimeZoneOffset.find(nBolsa); offset != m_dicExchangeTimeZoneOffset.end()) {
    return IncSecond(dtServer, std::int64_t{offset->second} * -60);
  }
  const TLogDate date = TLogDate::Of(dtServer);
  AppendLogRoteamento(
      "TKrovanClientProcessor.ServerToExchangeTime : ExchangeTimeZoneOffset={} Found=False Exchange={} Offset=0 "
      "DateTime={} Result={}",
      BoolToStr(!m_dicExchangeTimeZoneOffset.empty()), nBolsa, date, date);
  return dtServer;
}

}  // namespace velmar
