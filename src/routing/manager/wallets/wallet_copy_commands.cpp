// The wallet manager's copy-trading commands: follow a strategy, start and stop copies, searches, and the copies asked
// for whose wallet has not come yet. Each checks what it can here and hands its request to a broker or the hub; one
// that needs the routing password while none is held waits at the password gate.
#include "routing/manager/wallets/wallet_copy_commands.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/safe_post.h"
#include "core/translator.h"
#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "platform/clock.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/routing_brokers.h"
#include "routing/manager/routing_password.h"
#include "routing/manager/wallets/copy_trading_manager.h"
#include "routing/manager/wallets/wallet_manager.h"
#include "routing/manager/wallets/wallet_notifications.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"
#include "routing/positions/wallet_strategy.h"
#include "routing/positions/wallet_utils.h"

namespace velmar {
namespace {

constexpr std::string_view c_strModule = "WalletManagerU";
constexpr std::int64_t c_nFloodMilliseconds = 200;

const std::string& Text(std::string_view key) { return Translate(c_strModule, key); }

bool IsServiceConnected(TBrokerConnectionState State) {
  return State >= TBrokerConnectionState::hcsConnected && State <= TBrokerConnectionState::hcsBrokerConnected;
}

bool SameWaitingCopy(const FavoriteStrat& Entry, std::int64_t nUserID, std::int64_t nWalletID,
                     std::int64_t nInstanceID) {
  return Entry.nInstanceID == nInstanceID && Entry.nUserID == nUserID && Entry.nWalletID == nWalletID;
}

// A stop or start that waits for the routing password was confirmed already.
TParamRequestPool ConfirmedCopyAction(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                      std::int64_t nInstanceID, std::int64_t nSignalWalletID) {
  TParamRequestPool param;
  param.AccDesc = AccDesc;
  param.nUserID = nUserID;
  param.nInstanceID = nInstanceID;
  param.nSignalWalletID = nSignalWalletID;
  param.nWalletID = 0;
  param.bCheckPassword = true;
  return param;
}

}  // namespace

bool TWalletCopyCommands::NeedsPasswordNow(const TAccountDescription& AccDesc) const {
  return m_RoutingPassword.Password().empty() && NeedsRoutingPassword(m_Brokers, AccDesc);
}

// Following.

TRotResultType TWalletCopyCommands::SendFollowStrategy(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                                       std::int64_t nWalletID,
                                                       std::unique_ptr<FollowStrategyRequestRec> PWalletStrategyRisk,
                                                       bool bPrivateWallet) {
  if (!PWalletStrategyRisk) return TRotResultType::rrFail;
  // The request goes to the routing client thread once handed on: what is read of it afterwards is copied first.
  const bool bCreate = PWalletStrategyRisk->bCreate;
  const std::int64_t nInstanceID = PWalletStrategyRisk->nInstanceID;
  AppendLogRoteamento(
      "TWalletManager.SendFollowStrategy : InstanceID={} UserID={} WalletID={} RiskWalletID={} bPrivate={}",
      nInstanceID, nUserID, nWalletID, PWalletStrategyRisk->nSignalWalletID, BoolToLogText(bPrivateWallet));

  if (NeedsPasswordNow(AccDesc)) {
    TParamRequestPool param;
    param.AccDesc = AccDesc;
    param.nUserID = nUserID;
    param.nWalletID = nWalletID;
    param.nSignalWalletID = 0;
    param.bCheckPassword = false;
    param.wsStrategy = std::move(PWalletStrategyRisk);
    param.bPrivateWallet = bPrivateWallet;
    // Without the password the request is dropped with the parameters.
    RunOrQueueRequest(std::move(param), [this](TParamRequestPool& Param, bool bProceed) {
      if (bProceed) {
        SendFollowStrategy(Param.AccDesc, Param.nUserID, Param.nWalletID, std::move(Param.wsStrategy),
                           Param.bPrivateWallet);
      }
    });
    return TRotResultType::rrPending;
  }

  TWalletStrategy* strategy = nullptr;
  TCorretora* broker = nullptr;
  std::string strMessage;
  TRotResultType result = TRotResultType::rrFail;
  if (!bPrivateWallet) strategy = m_Manager.CopyQueries().GetStrategyByID(nUserID, nWalletID);
  if (bPrivateWallet || strategy) {
    broker = m_Brokers.FindBroker(AccDesc.nCorretoraID);
    if (broker &&
        broker->CopyRequests().SendFollowStrategy(AccDesc, nUserID, nWalletID, PWalletStrategyRisk, strMessage)) {
      result = TRotResultType::rrSucess;
      if (bCreate && strategy) AddWaitingCopy(strategy->UserID(), strategy->WalletID(), nInstanceID);
    }
  }
  if (result == TRotResultType::rrFail) {
    if (!broker) strMessage = Text("ErrorCantComplete");
    AppendLogRoteamento("TWalletManager.SendFollowStrategy : Corretora={} WalletID={} ERROR={}",
                        broker ? broker->Nome() : std::string(), AccDesc.nWalletID, strMessage);
  }
  return result;
}

// Waiting copies.

void TWalletCopyCommands::AddWaitingCopy(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID) {
  m_lstWaitingCopy.push_back({.nInstanceID = nInstanceID, .nUserID = nUserID, .nWalletID = nWalletID, .nBrokerID = -1});
}

bool TWalletCopyCommands::RemoveWaitingCopy(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID) {
  return std::erase_if(m_lstWaitingCopy, [&](const FavoriteStrat& entry) {
           return SameWaitingCopy(entry, nUserID, nWalletID, nInstanceID);
         }) > 0;
}

bool TWalletCopyCommands::IsWaitingCopy(const TWalletStrategy* Strategy) const {
  if (!Strategy) return false;
  return std::ranges::any_of(m_lstWaitingCopy, [&](const FavoriteStrat& entry) {
    return SameWaitingCopy(entry, Strategy->UserID(), Strategy->WalletID(), Strategy->InstanceID());
  });
}

// The service refused a follow.
void TWalletCopyCommands::ProcessRemoveWaiting(FavoriteStrat& Waiting) {
  if (RemoveWaitingCopy(Waiting.nUserID, Waiting.nWalletID, Waiting.nInstanceID)) {
    TWalletNotifications::NotifyWalletListChange(m_Manager.WalletSubscribers());
  }
}

bool TWalletCopyCommands::ResendPendingEditFollow(std::int64_t nUserID, std::int64_t nWalletID,
                                                  std::int64_t nInstanceID) {
  bool bFound = false;
  for (std::size_t index = m_lstPendingEditAcc.size(); index-- > 0;) {
    const FollowStrategyRequestRec* request = m_lstPendingEditAcc[index].pFollowStrat.get();
    if (!request || request->nInstanceID != nInstanceID || request->nSignalUserID != nUserID ||
        request->nSignalWalletID != nWalletID) {
      continue;
    }
    TPendingEditAcc entry = std::move(m_lstPendingEditAcc[index]);
    m_lstPendingEditAcc.erase(m_lstPendingEditAcc.begin() + static_cast<std::ptrdiff_t>(index));
    bFound = true;
    const std::int64_t nSignalUserID = entry.pFollowStrat->nSignalUserID;
    const std::int64_t nSignalWalletID = entry.pFollowStrat->nSignalWalletID;
    SendFollowStrategy(entry.AccDesc, nSignalUserID, nSignalWalletID, std::move(entry.pFollowStrat), false);
  }
  return bFound;
}

// Stopping and starting copies.

bool TWalletCopyCommands::BeginCopyAction(std::string_view strCommand, const TAccountDescription& AccDesc,
                                          std::int64_t nUserID, std::int64_t nInstanceID, std::int64_t nSignalWalletID,
                                          bool bSkipConfirmation, TCorretora*& Broker, std::string& strMessage) {
  Broker = m_Brokers.FindBroker(AccDesc.nCorretoraID);
  AppendLogRoteamento("TWalletManager.{} : InstanceID={} UserID={} nSignalWalletID={} nFollowWalletID={}", strCommand,
                      nInstanceID, nUserID, nSignalWalletID, AccDesc.nWalletID);
  if (!Broker) {
    strMessage = Text("ErrorCantComplete");
    return false;
  }
  if (!(bSkipConfirmation || ConfirmCopyTradingChange())) {
    strMessage = Text("ErrorUserAbort");
    return false;
  }
  return true;
}

bool TWalletCopyCommands::SendStopTrading(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                          std::int64_t nInstanceID, std::int64_t nSignalWalletID,
                                          const IRequestSender* Sender, bool bSkipConfirmation, bool bSkipPass) {
  TCorretora* broker = nullptr;
  std::string strMessage;
  bool bSent = false;
  if (BeginCopyAction("SendStopTrading", AccDesc, nUserID, nInstanceID, nSignalWalletID, bSkipConfirmation, broker,
                      strMessage)) {
    if (!bSkipPass && NeedsPasswordNow(AccDesc)) {
      RunOrQueueRequest(ConfirmedCopyAction(AccDesc, nUserID, nInstanceID, nSignalWalletID),
                        [this, Sender](TParamRequestPool& Param, bool bProceed) {
                          if (bProceed) {
                            SendStopTrading(Param.AccDesc, Param.nUserID, Param.nInstanceID, Param.nSignalWalletID,
                                            Sender, Param.bCheckPassword, false);
                          }
                        });
      return false;
    }
    bSent = broker->CopyRequests().SendStopTrading(AccDesc, nUserID, nInstanceID, nSignalWalletID, AccDesc.nWalletID,
                                                   strMessage);
  }
  if (!bSent) {
    AppendLogRoteamento("TWalletManager.SendStopTrading : Corretora={} BrokerID={} ERROR={}",
                        broker ? broker->Nome() : std::string(), AccDesc.nCorretoraID, strMessage);
  }
  return bSent;
}

// Stops every running copy of the account that holds the asset; the user confirmed it already.
void TWalletCopyCommands::SendStopTradingWithParam(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID,
                                                   const IRequestSender* Sender) {
  std::vector<TWalletPosition*> copies;
  for (const auto& [nWalletID, wallet] : m_Manager.Wallets()) {
    if (TWalletCopyQueries::IsRunningCopyOfAsset(*wallet, AccDesc, AssetID,
                                                 {TWalletType::wtSignalFollower, TWalletType::wtFollowerMAM})) {
      copies.push_back(wallet.get());
    }
  }
  for (TWalletPosition* wallet : copies) {
    SendStopTrading(wallet->GetAccDesc(), wallet->UserID(), wallet->CopyFields().InstanceID(),
                    wallet->CopyFields().SignalWalletID(), Sender, true, true);
  }
}

// A copy that the risk rules paused stays paused while its daily result is at a limit. A result that is not a number
// counts as a gain, and blocks.
bool TWalletCopyCommands::IsBlockedByRisk(const TAccountDescription& AccDesc) const {
  TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc);
  if (!wallet || wallet->CopyFields().CopyStatus() != TWalletRunStatus::wssPausedByRisk) return false;
  double dResult = 0;
  double dResultRS = 0;
  double dResultRSGross = 0;
  double dResultPt = 0;
  double dResultPerc = 0;
  double dResultPip = 0;
  if (!wallet->GetDailyResult(dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc, dResultPip)) return false;
  if (std::isnan(dResult) || dResult > 0) return !(wallet->CopySettings().DailyGainLimit() > dResult);
  return !(std::abs(wallet->CopySettings().DailyLossLimit()) > std::abs(dResult));
}

bool TWalletCopyCommands::SendStartTrading(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                           std::int64_t nInstanceID, std::int64_t nSignalWalletID,
                                           const IRequestSender* Sender, bool bSkipConfirmation) {
  if (IsBlockedByRisk(AccDesc)) {
    AppendLogRoteamento("TWalletManager.SendStartTrading : BlockByRisk : {}", AccDesc.ToString());
    return false;
  }
  const TDateTime now = Now();
  const bool bFlooding = MilliSecondsBetween(m_dtLastSendAction, now) < c_nFloodMilliseconds;
  TCorretora* broker = nullptr;
  std::string strMessage;
  bool bSent = false;
  if (BeginCopyAction("SendStartTrading", AccDesc, nUserID, nInstanceID, nSignalWalletID, bSkipConfirmation, broker,
                      strMessage)) {
    if (bFlooding) {
      strMessage = Text("tr_FloodProtect");
    } else if (NeedsPasswordNow(AccDesc)) {
      RunOrQueueRequest(ConfirmedCopyAction(AccDesc, nUserID, nInstanceID, nSignalWalletID),
                        [this, Sender](TParamRequestPool& Param, bool bProceed) {
                          if (bProceed) {
                            SendStartTrading(Param.AccDesc, Param.nUserID, Param.nInstanceID, Param.nSignalWalletID,
                                             Sender, Param.bCheckPassword);
                          }
                        });
      return false;
    } else if (const TWalletPosition* wallet = m_Manager.GetWalletByDescription(AccDesc);
               wallet && wallet->CopyFields().SignalEnabled()) {
      bSent = broker->CopyRequests().SendStartTrading(AccDesc, nUserID, nInstanceID, nSignalWalletID, AccDesc.nWalletID,
                                                      strMessage);
    } else {
      strMessage = Text("SignalIsDisabled");
    }
  }
  if (!bSent) {
    AppendLogRoteamento("TWalletManager.SendStartTrading : Corretora={} BrokerID={} ERROR={}",
                        broker ? broker->Nome() : std::string(), AccDesc.nCorretoraID, strMessage);
  }
  m_dtLastSendAction = now;
  return bSent;
}

// The routing-password gate.

void TWalletCopyCommands::RunOrQueueRequest(TParamRequestPool Param, TRequestProcedure Procedure) {
  if (m_RoutingPassword.GetSenhaMD5(nullptr, Param.AccDesc, true, std::string(), 0) != c_nPasswordReady) {
    Procedure(Param, false);
    return;
  }
  m_lstRequestPool.push_back({std::move(Param), std::move(Procedure)});
}

// The requests that wait now: one that a procedure queues again waits for the next result.
void TWalletCopyCommands::AuthResult(std::uint8_t Result) {
  std::deque<TProcedureRequestPool> waiting = std::exchange(m_lstRequestPool, {});
  for (TProcedureRequestPool& request : waiting) {
    request.rpProcedure(request.rpParam, Result == 0 && !m_RoutingPassword.Password().empty());
  }
}

void TWalletCopyCommands::Clear() {
  m_lstWaitingCopy.clear();
  m_lstRequestPool.clear();
  m_lstPendingEditAcc.clear();
}

// Searches and catalogue subscriptions go only while the copy-trading service is up.
bool TWalletCopyCommands::StrategySearchQuery(SearchQueryRequestRec Search) {
  const std::string strType = RequestTypeToString(Search.rtRequestType);
  if (!IsServiceConnected(m_Manager.SarvellState())) {
    AppendLogRoteamento(
        "TWalletManager.StrategySearchQuery : Error=Pesquisa não enviada : nRequestID={} rtRequestType={}",
        Search.nMessageID, strType);
    return false;
  }
  AppendLogRoteamento("TWalletManager.StrategySearchQuery : nRequestID={} nCount={} rtRequestType={}",
                      Search.nMessageID, Search.nCount, strType);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->StrategySearchQuery(std::move(Search));
  return true;
}

}  // namespace velmar
