// The wallet manager's copy-trading commands: follow a strategy, start and stop copies, searches of the catalogue, the
// copies asked for whose wallet has not come yet, and the routing-password gate where a command waits while no
// password is held. Part of the wallet manager that owns it, on the connector thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/asset_identifier.h"
#include "model/routing/account_description.h"
#include "model/routing/account_enums.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "platform/date_time.h"

namespace velmar {

class IRequestSender;
class TCorretora;
class TRoutingBrokers;
class TRoutingPassword;
class TWalletManager;
class TWalletPosition;
class TWalletStrategy;

// The parameters of a copy-trading command that waits for the routing password.
struct TParamRequestPool {
  TAccountDescription OldAccDesc;
  TAccountDescription AccDesc;
  std::int64_t nInstanceID = 0;
  std::int64_t nUserID = 0;
  std::int64_t nWalletID = 0;
  std::int64_t nSignalWalletID = 0;
  bool bCheckPassword = false;                           // stop and start: the command was confirmed
  std::unique_ptr<FollowStrategyRequestRec> wsStrategy;  // follow only
  bool bPrivateWallet = false;
  TWalletPosition* WalletPosition = nullptr;  // not owned
};

// Sends the request when bProceed, else drops it.
using TRequestProcedure = std::function<void(TParamRequestPool& Param, bool bProceed)>;

struct TProcedureRequestPool {
  TParamRequestPool rpParam;
  TRequestProcedure rpProcedure;
};

// A follow that waits until the old copy wallet of its account is gone.
struct TPendingEditAcc {
  TAccountDescription AccDesc;
  std::unique_ptr<FollowStrategyRequestRec> pFollowStrat;
};

class TWalletCopyCommands {
 public:
  // The brokers send the commands and the routing password gates them; both belong to the routing manager that owns
  // the wallet manager.
  TWalletCopyCommands(TWalletManager& Manager, const TRoutingBrokers& Brokers, const TRoutingPassword& Password)
      : m_Manager(Manager), m_Brokers(Brokers), m_RoutingPassword(Password) {}
  TWalletCopyCommands(const TWalletCopyCommands&) = delete;
  TWalletCopyCommands& operator=(const TWalletCopyCommands&) = delete;

  TRotResultType SendFollowStrategy(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nWalletID,
                                    std::unique_ptr<FollowStrategyRequestRec> PWalletStrategyRisk, bool bPrivateWallet);
  bool SendStopTrading(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nInstanceID,
                       std::int64_t nSignalWalletID, const IRequestSender* Sender, bool bSkipConfirmation,
                       bool bSkipPass);
  void SendStopTradingWithParam(const TAccountDescription& AccDesc, const TAssetIdentifier& AssetID,
                                const IRequestSender* Sender);
  bool SendStartTrading(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nInstanceID,
                        std::int64_t nSignalWalletID, const IRequestSender* Sender, bool bSkipConfirmation);
  bool IsWaitingCopy(const TWalletStrategy* Strategy) const;
  bool StrategySearchQuery(SearchQueryRequestRec Search);
  void AddWaitingCopy(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID);
  bool RemoveWaitingCopy(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID);
  bool ResendPendingEditFollow(std::int64_t nUserID, std::int64_t nWalletID, std::int64_t nInstanceID);
  bool NeedsPasswordNow(const TAccountDescription& AccDesc) const;
  bool IsBlockedByRisk(const TAccountDescription& AccDesc) const;
  // The service refused a follow; the owner's window procedure hands it over.
  void ProcessRemoveWaiting(FavoriteStrat& Waiting);

  // The routing-password gate.
  void RunOrQueueRequest(TParamRequestPool Param, TRequestProcedure Procedure);
  // 0 means that the routing password is valid.
  void AuthResult(std::uint8_t Result);
  // What waits is dropped, when the owner goes.
  void Clear();

 private:
  // How stopping and starting a copy begin: the broker of the account, the command's log line, and the refusals of a
  // missing broker and of a change the user did not confirm. False, with the refusal in strMessage, when one applies;
  // Broker is the account's broker either way, null when there is none.
  bool BeginCopyAction(std::string_view strCommand, const TAccountDescription& AccDesc, std::int64_t nUserID,
                       std::int64_t nInstanceID, std::int64_t nSignalWalletID, bool bSkipConfirmation,
                       TCorretora*& Broker, std::string& strMessage);

  TWalletManager& m_Manager;  // the owner
  const TRoutingBrokers& m_Brokers;
  const TRoutingPassword& m_RoutingPassword;
  std::vector<FavoriteStrat> m_lstWaitingCopy;
  std::deque<TProcedureRequestPool> m_lstRequestPool;
  std::vector<TPendingEditAcc> m_lstPendingEditAcc;
  TDateTime m_dtLastSendAction = 0;
};

}  // namespace velmar
