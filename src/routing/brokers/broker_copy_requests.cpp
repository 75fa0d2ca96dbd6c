// The broker's copy-trading and wallet requests: follow a strategy or change the follow, start or pause a copy, zero a
// copy wallet, move a position between two wallets. Each goes to the hub at once, which takes the record over.
#include <fmt/format.h>

#include "logging/log.h"
#include "model/ports/routing_feed.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/wallet_records.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/broker_copy_requests.h"
#include "routing/brokers/corretora.h"
#include "routing/common/corretora_texts.h"

namespace velmar {

// The checks of every copy-trading and wallet request: the wallet service, then the account.
TRoteamentoAccount* TBrokerCopyRequests::CopyRequestAccount(const TAccountDescription& AccDesc,
                                                            std::string& strMessage) {
  // Only the exact state hcsBrokerConnected passes. As the service is checked first, a caller with
  // both a closed service and an unknown account gets the text about the service.
  if (m_Corretora.ServiceState().WalletState() != TBrokerConnectionState::hcsBrokerConnected) {
    strMessage = m_Corretora.ServiceState().GetMsgErrorConnection(TBrokerConnectionService::csWallet);
    return nullptr;
  }
  // FindAccount only searches: a request for an unknown account is refused and does not add the
  // account to the broker.
  TRoteamentoAccount* account = m_Corretora.Accounts().FindAccount(AccDesc.strAccountID);
  if (!account) strMessage = CorretoraTexts().strErrorCantFindAccount;
  return account;
}

bool TBrokerCopyRequests::SendFollowStrategy(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                             std::int64_t nWalletID,
                                             std::unique_ptr<FollowStrategyRequestRec>& PWalletStrategyRisk,
                                             std::string& strMessage) {
  // The request is tested before it is dereferenced below. On false nothing in it has been changed
  // and the caller still owns it.
  if (!CopyRequestAccount(AccDesc, strMessage) || !PWalletStrategyRisk) return false;
  FollowStrategyRequestRec& request = *PWalletStrategyRisk;
  // The signal fields describe the strategy being followed, the follow fields the account that
  // follows it. The caller's other fields, such as nInstanceID, go out as they came. The message
  // id is set to -1 here, while SendFollowEdit takes a new one.
  request.nMessageID = -1;
  request.nSignalBrokerID = 0;
  request.nSignalUserID = nUserID;
  request.nSignalWalletID = nWalletID;
  request.nFollowBrokerID = AccDesc.nCorretoraID;
  request.strFollowAccountID = AccDesc.strAccountID;
  request.strFollowSubAccountID = AccDesc.strSubAccountID;
  request.nFollowWalletID = -1;
  AppendLogRoteamento(
      "TCorretora.SendFollowStrategy : InstanceID={} Corretora={} BrokerID={} Conta={} CopyUserID={} CopyWalletID={} "
      "MessageID={}",
      request.nInstanceID, m_Corretora.Nome(), m_Corretora.CorretoraID(), AccDesc.strAccountID, nUserID, nWalletID,
      request.nMessageID);
  // Taking the pointer leaves the caller's null, and the record is freed when this function ends.
  // The const applies to the pointer only, so the record's content can still be moved to the feed.
  const std::unique_ptr<FollowStrategyRequestRec> handed = std::move(PWalletStrategyRisk);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendFollowStrategy(std::move(*handed));
  return true;
}

bool TBrokerCopyRequests::SendFollowEdit(const TAccountDescription& AccDesc,
                                         std::unique_ptr<FollowStrategyRequestRec>& PWalletStrategyRisk,
                                         std::string& strMessage) {
  if (!CopyRequestAccount(AccDesc, strMessage) || !PWalletStrategyRisk) return false;
  FollowStrategyRequestRec& request = *PWalletStrategyRisk;
  AppendLogRoteamento("TCorretora.SendFollowEdit : Corretora={} BrokerID={} Conta={} WalletID={}", m_Corretora.Nome(),
                      m_Corretora.CorretoraID(), AccDesc.strAccountID, request.nSignalWalletID);
  // An edit changes only the message id; every other field is sent as the caller filled it. The id
  // has to be set before the pointer is taken below. The log line above is written earlier and so
  // does not show it.
  request.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(AccDesc.strAccountID, 0);
  const std::unique_ptr<FollowStrategyRequestRec> handed = std::move(PWalletStrategyRisk);
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendFollowEdit(std::move(*handed));
  return true;
}

// Start and pause name the follower wallet only.
bool TBrokerCopyRequests::SendCopyAction(std::string_view strOperation, const TAccountDescription& AccDesc,
                                         std::int64_t nInstanceID, std::int64_t nFollowWalletID, TCopyAction caAction) {
  // strOperation only names the caller in the log; what the hub is asked to do comes from
  // caAction. The checks are left to the callers, so this must run after CopyRequestAccount has
  // accepted the account.
  AppendLogRoteamento("TCorretora.{} : Corretora={} BrokerID={} Conta={}", strOperation, m_Corretora.Nome(),
                      m_Corretora.CorretoraID(), AccDesc.strAccountID);
  CopyTradeActionRec action;
  action.nInstanceID = nInstanceID;
  // The message id is -1 and the user is 0, so the instance, the follower wallet and the account
  // are what identify the copy.
  action.nMessageID = -1;
  action.nUserID = 0;
  action.nWalletID = nFollowWalletID;
  action.nBrokerID = m_Corretora.CorretoraID();
  action.strAccountID = AccDesc.strAccountID;
  action.strSubAccountID = AccDesc.strSubAccountID;
  action.caAction = caAction;
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendCopyTradeAction(std::move(action));
  return true;
}

bool TBrokerCopyRequests::SendStartTrading(const TAccountDescription& AccDesc, std::int64_t /*nUserID*/,
                                           std::int64_t nInstanceID, std::int64_t /*nSignalWalletID*/,
                                           std::int64_t nFollowWalletID, std::string& strMessage) {
  // The account is kept here, unlike in the other copy requests, because its Admission still has
  // to agree to the start.
  const TRoteamentoAccount* account = CopyRequestAccount(AccDesc, strMessage);
  if (!account) return false;
  // Only a start is held back by this check. SendStopTrading does not make it, so a copy can still
  // be paused when CanPlayCopy is false.
  if (!account->Admission().CanPlayCopy()) {
    strMessage = CorretoraTexts().strActiveRobotsOnThisAccount;
    return false;
  }
  return SendCopyAction("SendStartTrading", AccDesc, nInstanceID, nFollowWalletID, TCopyAction::caPlay);
}

bool TBrokerCopyRequests::SendStopTrading(const TAccountDescription& AccDesc, std::int64_t /*nUserID*/,
                                          std::int64_t nInstanceID, std::int64_t /*nSignalWalletID*/,
                                          std::int64_t nFollowWalletID, std::string& strMessage) {
  if (!CopyRequestAccount(AccDesc, strMessage)) return false;
  // Pausing needs just the wallet service and a known account, then takes the same path as a start
  // with caPause.
  return SendCopyAction("SendStopTrading", AccDesc, nInstanceID, nFollowWalletID, TCopyAction::caPause);
}

bool TBrokerCopyRequests::SendZeroTransferWallet(const TAccountDescription& AccDesc, std::int64_t nUserID,
                                                 std::int64_t nWalletID, std::int64_t nInstanceID,
                                                 const TAssetIdentifier& AssetId, std::string& strMessage) {
  if (!CopyRequestAccount(AccDesc, strMessage)) return false;
  // This is the same record that starts and pauses a copy. caTransfer tells the hub to zero the
  // wallet instead, and here the user id and the asset are filled in too.
  CopyTradeActionRec action;
  action.nMessageID = -1;
  action.nUserID = nUserID;
  action.nInstanceID = nInstanceID;
  action.nBrokerID = m_Corretora.CorretoraID();
  action.nWalletID = nWalletID;
  action.strAccountID = AccDesc.strAccountID;
  action.strSubAccountID = AccDesc.strSubAccountID;
  action.caAction = TCopyAction::caTransfer;
  action.AssetId = AssetId;
  AppendLogRoteamento(
      "TCorretora.SendZeroTransferWallet : InstanceID={} Corretora={} BrokerID={} Conta={} CopyUserID={} "
      "CopyWalletID={} Asset={}",
      nInstanceID, m_Corretora.Nome(), m_Corretora.CorretoraID(), AccDesc.strAccountID, nUserID, nWalletID,
      AssetId == TAssetIdentifier::Clear() ? std::string("All Assets") : AssetId.ToString());
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendCopyTradeAction(std::move(action));
  return true;
}

bool TBrokerCopyRequests::SendTransferWalletAsset(const TAccountDescription& Sender,
                                                  const TAccountDescription& Receiver, const TAssetIdentifier& AssetID,
                                                  std::int64_t nQtd, TOrderSide Side, double dPrice,
                                                  const std::string& /*strPassword*/, std::string& strMessage) {
  // Only the sender is checked. Of the receiver nothing but its wallet id is read further down, so
  // its account is neither looked up nor compared with the sender's.
  if (!CopyRequestAccount(Sender, strMessage)) return false;
  TransferWalletAssetRec transfer;
  // The message id is drawn for the sender's account and only after the check, so a refused
  // transfer uses none up.
  transfer.nMessageID = m_Corretora.OrderSupport().GetNewMessageID(Sender.strAccountID, 0);
  transfer.strAccountID = Sender.strAccountID;
  transfer.strSubAccountID = Sender.strSubAccountID;
  transfer.dPrice = dPrice;
  transfer.nQtd = nQtd;
  transfer.Side = Side;
  // The transfer carries two ids from OrderSupport: the message id above, which is also logged,
  // and this one, which appears only in the record.
  transfer.nVelmarID = m_Corretora.OrderSupport().GetNewVelmarID();
  // Broker, account and sub-account all come from the sender; the two wallet ids below give the
  // direction of the move.
  transfer.nBrokerID = Sender.nCorretoraID;
  transfer.nWalletSenderID = Sender.nWalletID;
  transfer.nWalletReceiverID = Receiver.nWalletID;
  transfer.AssetID = AssetID;
  AppendLogRoteamento(
      "TCorretora.SendTransferWalletAsset : Corretora={} BrokerID={} Conta={} WalletSenderID={} WalletReceiverID={} "
      "Ticker={} nQtd={} dPrice={} Side={} MessageID={}",
      m_Corretora.Nome(), m_Corretora.CorretoraID(), Sender.strAccountID, Sender.nWalletID, Receiver.nWalletID,
      AssetID.ToString(), nQtd, FloatToStrF(dPrice, TFloatFormat::ffNumber, 18, 2), ToString(Side),
      transfer.nMessageID);
  // The record is moved away here, so nothing may read its texts after this line.
  if (IRoutingFeed* feed = g_RoutingFeed) feed->SendTransferWalletAsset(std::move(transfer));
  return true;
}

}  // namespace velmar
