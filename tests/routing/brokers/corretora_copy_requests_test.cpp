// What a broker sends for following strategies, for starting and pausing copies, and for moving positions between
// wallets, and when it refuses.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/translator.h"
#include "model/routing/account_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/order_records.h"
#include "model/routing/wallet_records.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "routing/settings/rot_config_manager.h"
#include "support/log_capture.h"
#include "support/recording_routing_feed.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Each test starts with broker 7 connected to the wallet service, account A1 registered, and feed
// and log emptied. The routing connection is a separate state that is not raised here, so tests of
// confirmations raise it themselves.
class CorretoraCopyRequests : public testing::Test {
 protected:
  // One confirmation or consent went out, from broker 7, with these fields.
  void ExpectOneConfirmation(TMessageID id, std::int64_t nMessageID, const std::string& strAccount,
                             const std::string& strResultID, bool bConfirm) {
    const auto sent = m_Feed.TakeAll<ConfirmationRec>(id);
    // A failed ASSERT leaves only this helper, which keeps sent[0] from being read on an empty
    // list; the calling test carries on.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].nMessageID, nMessageID);
    EXPECT_EQ(sent[0].nBrokerID, 7);
    EXPECT_EQ(sent[0].strAccount, strAccount);
    EXPECT_EQ(sent[0].strResultID, strResultID);
    EXPECT_EQ(sent[0].bConfirm, bConfirm);
  }

  CorretoraCopyRequests() {
    UseLanguage(TVelmarLanguage::EN_US);
    m_Broker.SetNome("Ponte");
    m_Broker.ServiceState().ChangeWalletState(hcsBrokerConnected);
    // Only A1 is registered, so the refusal test can use "ZZ" as an unknown account.
    m_Broker.Accounts().GetAccountByID("A1", TAccountLookup::alFindOrCreate, "Test");
    // Discards what the set-up above may have posted or logged. Both calls have to come last,
    // since the tests count messages from zero.
    m_Feed.Take();
    m_Log.Take();
  }
  ~CorretoraCopyRequests() override { ReleaseTranslator(); }

  // Message ID 555 and follow wallet 777 are recognisable values that show what each sender does
  // with the caller's fields: a follow replaces both with -1, while an edit replaces 555 and keeps
  // 777. The request is a unique_ptr because a successful follow takes it from the caller.
  static std::unique_ptr<FollowStrategyRequestRec> Follow() {
    auto request = std::make_unique<FollowStrategyRequestRec>();
    request->bCreate = true;
    request->nInstanceID = 3;
    request->nMessageID = 555;
    request->nFollowWalletID = 777;
    request->dMultiplier = 2;
    return request;
  }

  // Returns a value, so it cannot use ASSERT. When nothing was sent it records the failure and
  // hands back a default record instead of reading the front of an empty list.
  CopyTradeActionRec SentAction() {
    auto actions = m_Feed.TakeAll<CopyTradeActionRec>(WM_WALLET_STRATEGY_ACTION);
    EXPECT_EQ(actions.size(), 1u);
    return actions.empty() ? CopyTradeActionRec{} : actions.front();
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRecordingRoutingFeed m_Feed;
  test::TRoutingOwner m_Owner;
  // Its initialiser uses m_Owner, so it must be declared after it; it is then also destroyed
  // first.
  TCorretora m_Broker{m_Owner.BrokerServices(), 7};
  // Broker 7, account A1, sub-account S1, wallet 42; the tests look for these values in the
  // records sent.
  const TAccountDescription m_Follower{7, "A1", "S1", 42};
  std::string m_strMessage;
};

TEST_F(CorretoraCopyRequests, EveryRequestNeedsTheWalletServiceAndTheAccount) {
  const TAccountDescription unknown(7, "ZZ");
  const TAssetIdentifier asset = TAssetIdentifier::FromString("PETR4_66_0");
  // Runs all six senders with one account and collects their answers, so a single comparison
  // covers them. The same request is offered to the follow and then to the edit, which works only
  // because a refused follow leaves it in place.
  const auto requests = [&](const TAccountDescription& account) {
    std::vector<bool> answers;
    auto follow = Follow();
    answers.push_back(m_Broker.CopyRequests().SendFollowStrategy(account, 15, 7, follow, m_strMessage));
    answers.push_back(m_Broker.CopyRequests().SendFollowEdit(account, follow, m_strMessage));
    answers.push_back(m_Broker.CopyRequests().SendStartTrading(account, 15, 3, 7, 42, m_strMessage));
    answers.push_back(m_Broker.CopyRequests().SendStopTrading(account, 15, 3, 7, 42, m_strMessage));
    answers.push_back(m_Broker.CopyRequests().SendZeroTransferWallet(account, 15, 42, 3, asset, m_strMessage));
    answers.push_back(m_Broker.CopyRequests().SendTransferWalletAsset(account, m_Follower, asset, 10,
                                                                      TOrderSide::bosBuy, 1, "", m_strMessage));
    EXPECT_NE(follow, nullptr) << "a refused follow stays the caller's";
    return answers;
  };
  // One false for each sender in the lambda; adding a sender there means raising this count.
  const std::vector<bool> refused(6, false);

  EXPECT_EQ(requests(unknown), refused);
  // The wallet service is connected at this point, so the refusal comes from the account alone.
  // All six calls share m_strMessage, so the text compared is the one left after the last of them.
  EXPECT_EQ(m_strMessage, "Can not find account");

  // Being connected to the server is not enough: hcsConnected and hcsBrokerConnecting refuse just
  // like hcsDisconnected.
  for (const TBrokerConnectionState state : {hcsDisconnected, hcsConnected, hcsBrokerConnecting}) {
    m_Broker.ServiceState().ChangeWalletState(state);
    EXPECT_EQ(requests(m_Follower), refused);
    EXPECT_EQ(m_strMessage, "No server connection");
  }
  // Covers both rounds, since nothing was taken from the feed in between: neither the refusals nor
  // the wallet state changes posted a message.
  EXPECT_TRUE(m_Feed.Take().empty());
}

TEST_F(CorretoraCopyRequests, AFollowAlwaysGoesWithoutMessageIDAndFollowWallet) {
  auto follow = Follow();
  ASSERT_TRUE(m_Broker.CopyRequests().SendFollowStrategy(m_Follower, 15, 8, follow, m_strMessage));
  // Success takes ownership, so the caller's pointer is null from here on.
  EXPECT_EQ(follow, nullptr);

  auto sent = m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW);
  ASSERT_EQ(sent.size(), 1u);
  // The caller's 555 and 777 are both overwritten with -1.
  EXPECT_EQ(sent[0].nMessageID, -1);
  EXPECT_EQ(sent[0].nFollowWalletID, -1);
  // The strategy's side carries user 15 and wallet 8 from the arguments but broker 0; broker 7
  // appears only on the follower's side.
  EXPECT_EQ(sent[0].nSignalBrokerID, 0);
  EXPECT_EQ(sent[0].nSignalUserID, 15);
  EXPECT_EQ(sent[0].nSignalWalletID, 8);
  EXPECT_EQ(sent[0].nFollowBrokerID, 7);
  EXPECT_EQ(sent[0].strFollowAccountID, "A1");
  EXPECT_EQ(sent[0].strFollowSubAccountID, "S1");
  // Fields that no argument supplies, such as the create flag and the multiplier, pass through
  // from the caller's request.
  EXPECT_TRUE(sent[0].bCreate);
  EXPECT_EQ(sent[0].dMultiplier, 2);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.SendFollowStrategy : InstanceID=3 Corretora=Ponte BrokerID=7 Conta=A1 "
                     "CopyUserID=15 CopyWalletID=8 MessageID=-1"));
}

TEST_F(CorretoraCopyRequests, AFollowEditTakesAMessageIDOfTheAccount) {
  auto edit = Follow();
  // SendFollowEdit has no parameters for the strategy's user or wallet, so the wallet must be set
  // in the request; it shows up as WalletID=8 in the log line.
  edit->nSignalWalletID = 8;
  ASSERT_TRUE(m_Broker.CopyRequests().SendFollowEdit(m_Follower, edit, m_strMessage));
  auto sent = m_Feed.TakeAll<FollowStrategyRequestRec>(WM_WALLET_STRATEGY_FOLLOW_EDIT);
  ASSERT_EQ(sent.size(), 1u);
  // An edit gets a fresh positive ID, where a new follow goes out with -1.
  EXPECT_GT(sent[0].nMessageID, 0);
  EXPECT_NE(sent[0].nMessageID, 555);
  EXPECT_EQ(sent[0].nFollowWalletID, 777) << "an edit keeps the caller's identity fields";
  EXPECT_TRUE(m_Log.Contains("TCorretora.SendFollowEdit : Corretora=Ponte BrokerID=7 Conta=A1 WalletID=8"));
}

// Starting and pausing build the same record apart from the action, so one table drives both. Of
// the arguments 15, 3, 8 and 42, only instance 3 and wallet 42 reach the record; user 15 and
// wallet 8 do not.
TEST_F(CorretoraCopyRequests, StartAndPauseNameTheFollowerWalletOnly) {
  struct Case {
    bool bStart;
    TCopyAction caAction;
    const char* strLog;
  };
  for (const Case& test : {Case{true, TCopyAction::caPlay, "TCorretora.SendStartTrading : Corretora=Ponte"},
                           Case{false, TCopyAction::caPause, "TCorretora.SendStopTrading : Corretora=Ponte"}}) {
    const bool sent = test.bStart ? m_Broker.CopyRequests().SendStartTrading(m_Follower, 15, 3, 8, 42, m_strMessage)
                                  : m_Broker.CopyRequests().SendStopTrading(m_Follower, 15, 3, 8, 42, m_strMessage);
    ASSERT_TRUE(sent);
    // Also checks that exactly one action was posted in this round.
    const CopyTradeActionRec action = SentAction();
    EXPECT_EQ(action.caAction, test.caAction);
    EXPECT_EQ(action.nInstanceID, 3);
    EXPECT_EQ(action.nMessageID, -1);
    // Zero although user 15 was passed; zeroing a wallet, tested below, does send the user.
    EXPECT_EQ(action.nUserID, 0);
    EXPECT_EQ(action.nWalletID, 42);
    EXPECT_EQ(action.nBrokerID, 7);
    EXPECT_EQ(action.strAccountID, "A1");
    EXPECT_EQ(action.strSubAccountID, "S1");
    EXPECT_TRUE(m_Log.Contains(std::string(test.strLog) + " BrokerID=7 Conta=A1"));
  }
}

TEST_F(CorretoraCopyRequests, ZeroingACopyWalletOfEveryAssetSendsTheClearedIdentifier) {
  ASSERT_TRUE(
      m_Broker.CopyRequests().SendZeroTransferWallet(m_Follower, 15, 42, 3, TAssetIdentifier::Clear(), m_strMessage));
  const CopyTradeActionRec all = SentAction();
  EXPECT_EQ(all.caAction, TCopyAction::caTransfer);
  // The cleared identifier stands for every asset: it travels as it is and is logged as "All
  // Assets".
  EXPECT_EQ(all.AssetId, TAssetIdentifier::Clear());
  EXPECT_EQ(all.nUserID, 15);
  EXPECT_EQ(all.nWalletID, 42);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.SendZeroTransferWallet : InstanceID=3 Corretora=Ponte BrokerID=7 Conta=A1 "
                     "CopyUserID=15 CopyWalletID=42 Asset=All Assets"));

  // A specific asset goes out unchanged and is logged by its own text.
  const TAssetIdentifier asset = TAssetIdentifier::FromString("PETR4_66_0");
  ASSERT_TRUE(m_Broker.CopyRequests().SendZeroTransferWallet(m_Follower, 15, 42, 3, asset, m_strMessage));
  EXPECT_EQ(SentAction().AssetId, asset);
  EXPECT_TRUE(m_Log.Contains("Asset=" + asset.ToString()));
}

TEST_F(CorretoraCopyRequests, ATransferGoesFromTheSendersWalletToTheReceivers) {
  // Same account as the sender but with wallet 43 and no sub-account. The record has room for one
  // account, and the S1 expected below shows that it is the sender's.
  const TAccountDescription receiver(7, "A1", "", 43);
  const TAssetIdentifier asset = TAssetIdentifier::FromString("PETR4_66_0");
  ASSERT_TRUE(m_Broker.CopyRequests().SendTransferWalletAsset(m_Follower, receiver, asset, 300, TOrderSide::bosSell,
                                                              12.5, "pw", m_strMessage));
  auto sent = m_Feed.TakeAll<TransferWalletAssetRec>(WM_WALLET_TRANSFER_ASSET);
  ASSERT_EQ(sent.size(), 1u);
  const TransferWalletAssetRec& transfer = sent[0];
  // Both IDs are generated by the call, so the test can only require them to be positive; the log
  // check below reuses the message ID actually sent.
  EXPECT_GT(transfer.nMessageID, 0);
  EXPECT_GT(transfer.nVelmarID, 0);
  EXPECT_EQ(transfer.strAccountID, "A1");
  EXPECT_EQ(transfer.strSubAccountID, "S1");
  EXPECT_EQ(transfer.strSenha, "") << "the password is not sent";
  EXPECT_EQ(transfer.nWalletSenderID, 42);
  EXPECT_EQ(transfer.nWalletReceiverID, 43);
  EXPECT_EQ(transfer.nBrokerID, 7);
  EXPECT_EQ(transfer.nQtd, 300);
  EXPECT_EQ(transfer.Side, TOrderSide::bosSell);
  EXPECT_EQ(transfer.dPrice, 12.5);
  EXPECT_TRUE(
      m_Log.Contains(fmt::format("TCorretora.SendTransferWalletAsset : Corretora=Ponte BrokerID=7 Conta=A1 "
                                 "WalletSenderID=42 WalletReceiverID=43 Ticker={} nQtd=300 dPrice=12.50 "
                                 "Side={} MessageID={}",
                                 asset.ToString(), ToString(TOrderSide::bosSell), transfer.nMessageID)));
}

// The wallet service is connected from the fixture on, yet all three calls are refused until the
// routing connection is up. SendPasswordValidate reports refusal as false and returns its ID
// through a reference, while the two confirmations return the ID itself, or -1 when refused.
TEST_F(CorretoraCopyRequests, PasswordAndConfirmationsNeedTheRoutingConnection) {
  std::int64_t nMessageID = 99;
  EXPECT_FALSE(m_Broker.Confirmations().SendPasswordValidate("digest", nMessageID, m_strMessage));
  EXPECT_FALSE(m_strMessage.empty());
  EXPECT_EQ(m_Broker.Confirmations().SendOrderConfirmation("A1", "R1", true, m_strMessage), -1);
  EXPECT_FALSE(m_strMessage.empty());
  EXPECT_EQ(m_Broker.Confirmations().SendRLPConfirmation("A1", "R1", true, m_strMessage), -1);
  EXPECT_TRUE(m_Feed.Take().empty());

  m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 1);
  // Drops anything the state change posted, so the counts below cover just the calls under test.
  m_Feed.Take();
  ASSERT_TRUE(m_Broker.Confirmations().SendPasswordValidate("digest", nMessageID, m_strMessage));
  // A successful call also clears the text left by the earlier refusals.
  EXPECT_TRUE(m_strMessage.empty());
  auto validations = m_Feed.TakeAll<KrovanPasswordValidateRec>(WM_KROVAN_PASSWORD_VALIDATE);
  ASSERT_EQ(validations.size(), 1u);
  EXPECT_EQ(validations[0].nMessageID, nMessageID);
  EXPECT_EQ(validations[0].strPassword, "digest");
  EXPECT_EQ(validations[0].nBrokerID, 7);

  // Answering no is still a message to send: bConfirm false goes out and is logged as
  // Confirmation=False.
  const std::int64_t nConfirmation = m_Broker.Confirmations().SendOrderConfirmation("A1", "R1", false, m_strMessage);
  ExpectOneConfirmation(WM_KROVAN_CONFIRMATION_RESPONSE, nConfirmation, "A1", "R1", false);
  EXPECT_TRUE(m_Log.Contains(fmt::format(
      "TCorretora.SendOrderConfirmation: BrokerID=7 AccountID=A1 ResultID=R1 Confirmation=False MessageID={}",
      nConfirmation)));

  // Empties the log so that the search for "RLP" below sees only what the consent call writes.
  m_Log.Take();
  const std::int64_t nConsent = m_Broker.Confirmations().SendRLPConfirmation("A1", "R2", true, m_strMessage);
  EXPECT_NE(nConsent, -1);
  // The consent uses the same record type as an order confirmation but goes out under its own
  // message ID.
  ExpectOneConfirmation(WM_BACKOFFICE_RLP_CONFIRMATION_RESP, nConsent, "A1", "R2", true);
  EXPECT_FALSE(m_Log.Contains("RLP")) << "the consent writes no line";
}

TEST_F(CorretoraCopyRequests, ABrokerWithoutPasswordAuthenticationValidatesNothing) {
  // With the connection up, the password setting is the only reason left to refuse.
  m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 1);
  m_Broker.Definition().SetAuthenticatePasswd(false);
  m_Feed.Take();
  std::int64_t nMessageID = 99;
  // Starts non-empty to show that the text is cleared. This refusal gives no reason, unlike the
  // one for a missing connection, and leaves the message ID at 99.
  m_strMessage = "old";
  EXPECT_FALSE(m_Broker.Confirmations().SendPasswordValidate("digest", nMessageID, m_strMessage));
  EXPECT_EQ(m_strMessage, "");
  EXPECT_EQ(nMessageID, 99);
  EXPECT_TRUE(m_Feed.Take().empty());
}

// Stands outside the fixture because the owner must be built with a settings object, which the
// fixture's owner does not get.
TEST(CorretoraPasswordValidate, AValidationSentShowsTheLoginMessageOnce) {
  UseLanguage(TVelmarLanguage::EN_US);
  TTempDataFolder folder;
  test::TRecordingRoutingFeed feed;
  // The owner receives a pointer to it, so it is declared first and outlives both owner and
  // broker.
  TRotConfigManager settings;
  test::TRoutingOwner owner{&settings};
  TCorretora broker{owner.BrokerServices(), 7};
  std::int64_t nMessageID = 0;
  std::string strMessage;

  ASSERT_FALSE(broker.Confirmations().SendPasswordValidate("digest", nMessageID, strMessage));
  EXPECT_FALSE(settings.Session().ShowLoginMessage()) << "a refused validation changes nothing";

  broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 1);
  ASSERT_TRUE(broker.Confirmations().SendPasswordValidate("digest", nMessageID, strMessage));
  // The flag was false after the refusal above, so it is the accepted validation that turns it on.
  EXPECT_TRUE(settings.Session().ShowLoginMessage());
  // With no fixture destructor to do it, the test releases the translator itself.
  ReleaseTranslator();
}

}  // namespace
}  // namespace velmar
