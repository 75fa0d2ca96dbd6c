// The broker's copy-trading and wallet requests: follow a strategy or change the follow, start or pause a copy, zero a
// copy wallet, move a position between two wallets. Each needs the wallet service and the account, and answers at
// once; a refusal sends nothing and leaves its text. What goes, goes to the hub, which takes the record over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/routing/order_enums.h"
#include "model/routing/wallet_enums.h"

namespace velmar {

class TCorretora;
class TRoteamentoAccount;
struct FollowStrategyRequestRec;
struct TAccountDescription;
struct TAssetIdentifier;

class TBrokerCopyRequests {
 public:
  explicit TBrokerCopyRequests(TCorretora& Broker) : m_Corretora(Broker) {}
  TBrokerCopyRequests(const TBrokerCopyRequests&) = delete;
  TBrokerCopyRequests& operator=(const TBrokerCopyRequests&) = delete;

  // A follow that went out passes its request to the hub, leaving the pointer null; a refused one stays the caller's.
  bool SendFollowStrategy(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nWalletID,
                          std::unique_ptr<FollowStrategyRequestRec>& PWalletStrategyRisk, std::string& strMessage);
  bool SendFollowEdit(const TAccountDescription& AccDesc,
                      std::unique_ptr<FollowStrategyRequestRec>& PWalletStrategyRisk, std::string& strMessage);
  // Start or pause the copy of the follower wallet; the strategy's user and signal wallet are not sent.
  bool SendStartTrading(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nInstanceID,
                        std::int64_t nSignalWalletID, std::int64_t nFollowWalletID, std::string& strMessage);
  bool SendStopTrading(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nInstanceID,
                       std::int64_t nSignalWalletID, std::int64_t nFollowWalletID, std::string& strMessage);
  // The cleared asset identifier zeroes every asset of the wallet.
  bool SendZeroTransferWallet(const TAccountDescription& AccDesc, std::int64_t nUserID, std::int64_t nWalletID,
                              std::int64_t nInstanceID, const TAssetIdentifier& AssetId, std::string& strMessage);
  // Moves a quantity from the sender's wallet to the receiver's, in the sender's account. The password is not used.
  bool SendTransferWalletAsset(const TAccountDescription& Sender, const TAccountDescription& Receiver,
                               const TAssetIdentifier& AssetID, std::int64_t nQtd, TOrderSide Side, double dPrice,
                               const std::string& strPassword, std::string& strMessage);

 private:
  // The account of a request once the wallet service is up; null with a text otherwise.
  TRoteamentoAccount* CopyRequestAccount(const TAccountDescription& AccDesc, std::string& strMessage);
  bool SendCopyAction(std::string_view strOperation, const TAccountDescription& AccDesc, std::int64_t nInstanceID,
                      std::int64_t nFollowWalletID, TCopyAction caAction);

  TCorretora& m_Corretora;  // the owner
};

}  // namespace velmar
