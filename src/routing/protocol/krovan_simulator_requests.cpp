/*
 * Sends simulator-account requests through the processor and turns their answers into pop-ups for
 * the user. Balance changes, risk updates and asset-rule updates go through SendSimRequest, which
 * files the request id under broker and account in the map of its kind. ProcessSimMwResponse later
 * looks for the answered id in those maps, removes it and decides from what is left whether a
 * success is worth showing. Balance variations and account resets are only sent and logged, so no
 * id of theirs is kept.
 */
#include "routing/protocol/krovan_simulator_requests.h"

#include "core/mailboxes.h"
#include "core/messages.h"
#include "core/translator.h"
#include "model/market/notifications.h"
#include "platform/text.h"
#include "routing/protocol/account_encoders.h"
#include "routing/protocol/krovan_processor.h"
#include "routing/protocol/risk_encoders.h"

namespace velmar {
namespace {

constexpr TColor c_clButtonFace = static_cast<TColor>(0xFF00'000FU);  // a colour of the system's theme
constexpr TColor c_clFailure = 0x40'40'FF;                            // blue, green, red

// Unknown leaves the map as it was; the other two mean that the id was found and removed, with or
// without others still waiting for the same broker and account.
enum class TSimAnswer : std::uint8_t { Unknown, MoreToCome, Last };

// The map's type is private to the class, so this free function takes it as auto.
TSimAnswer TakeSimRequest(auto& requests, std::int64_t nBrokerID, const std::string& strAccount,
                          std::int64_t nRequestID) {
  const auto account = requests.find({nBrokerID, strAccount});
  if (account == requests.end()) return TSimAnswer::Unknown;
  std::vector<std::int64_t>& ids = account->second;
  const auto found = std::ranges::find(ids, nRequestID);
  if (found == ids.end()) return TSimAnswer::Unknown;
  // Answers may come in any order, since the id is searched for and not taken from the front. With
  // 7 and 8 waiting, an answer to 8 leaves 7 and gives MoreToCome; the answer to 7 then gives
  // Last.
  ids.erase(found);
  if (!ids.empty()) return TSimAnswer::MoreToCome;
  // Drops the emptied entry, so that the map holds no empty lists; the ids reference dangles from
  // here on.
  requests.erase(account);
  return TSimAnswer::Last;
}

const std::string& PopUpText(std::string_view key) { return Translate("TranslateUtilsU", key); }

}  // namespace

void TKrovanSimulatorRequests::SimBalanceVariation(const TSimBalanceVariation& request) {
  if (!m_Processor.SendRequest(BuildSimBalanceVariation, request).IsSent()) return;
  m_Processor.Log()("TKrovanClientProcessor.SimBalanceVariation: {} | {} {} | Bolsa = {} | Ticker = {} | Tipo = {}",
                    request.strAccount, request.nBrokerID, request.nMessageID, request.nBolsa, request.strTicker,
                    Ord(request.bvOpType));
}

void TKrovanSimulatorRequests::SimResetAccount(const TSimResetAccount& request) {
  if (!m_Processor.SendRequest(BuildSimResetAccount, request).IsSent()) return;
  m_Processor.Log()("TKrovanClientProcessor.BuildSimResetAccount: {} | {} subAccount = {}", request.strAccount,
                    request.nBrokerID, request.strSubAccount);
}

void TKrovanSimulatorRequests::SendSimRequest(TSimRequests& requests, auto encode, const auto& request) {
  // An id is kept only once its request is sent: one that can get no answer would keep the list
  // from emptying and hold back the account's success pop-up.
  if (m_Processor.SendRequest(encode, request).IsSent())
    requests[{request.nBrokerID, request.strAccount}].push_back(request.nRequestId);
}

void TKrovanSimulatorRequests::RequestChangeSimBalance(const TSimBalanceChangeToKrovan& request) {
  SendSimRequest(m_dctBalanceSimMwRqtID, BuildRequestChangeSimBalance, request);
}

void TKrovanSimulatorRequests::RequestSimRiskUpdate(const TSimRiskUpdateToKrovan& request) {
  SendSimRequest(m_dctRiskSimMwRqtID, BuildRequestSimRiskUpdate, request);
}

void TKrovanSimulatorRequests::RequestAssetRuleUpdate(const TSimAssetRuleUpdateToKrovan& request) {
  SendSimRequest(m_dctAssetRuleSimMwRqtID, BuildRequestAssetRuleUpdate, request);
}

// Every failure is shown; a success only when it answers the account's last request of its kind.
void TKrovanSimulatorRequests::ProcessSimMwResponse(bool bSuccess, std::int32_t nBrokerID,
                                                    const std::string& strMessage, std::int64_t nRequestID,
                                                    const std::string& strAccount) {
  // The pairs hold references, so an id taken in the loop leaves the member map itself.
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
    // An id is taken from one kind at most, the first in the array's order that holds it.
    if (answer != TSimAnswer::Unknown) break;
  }
  AppendLogRoteamento(
      "TKrovanClientProcessor.ProcessSimMwResponse: bSuccess={} nBrokerID={} strAccount={} nReqId={} strMessage={}",
      BoolToStr(bSuccess), nBrokerID, strAccount, nRequestID, strMessage);
  // Runs whatever the search found, so a failure with an unknown id is shown too, and one that
  // answers the last request replaces the success prepared above. A success with an unknown id is
  // only logged.
  if (!bSuccess)
    popUp = {.strTitle = PopUpText("Warning"),
             .strMessage = strMessage,
             .clColor = c_clFailure,
             .ntNotification = TNotificationType::ntError};
  if (popUp) SafePostMessage(MainWindowHandle, WM_NEW_POPUP, std::move(*popUp));
}

void TKrovanSimulatorRequests::ClearData() {
  // An id left from before would keep its account's list from emptying, and later successes would
  // go unshown.
  m_dctRiskSimMwRqtID.clear();
  m_dctBalanceSimMwRqtID.clear();
  m_dctAssetRuleSimMwRqtID.clear();
}

}  // namespace velmar
