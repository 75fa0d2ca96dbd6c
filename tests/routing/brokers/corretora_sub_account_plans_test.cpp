// The pieces of a sub-account plan that a broker sends: asset classes with their per-asset rules, prefixes and the
// allowed-asset list, and what each refuses while the routing connection is down.
#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/routing/sub_account_requests.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "support/log_capture.h"
#include "support/recording_routing_feed.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Every test starts with broker 7 connected and one valid account, "A". Messages are read from
// m_Feed, and a refusal is read from the message argument, the return value or the log.
class CorretoraSubAccountPlans : public testing::Test {
 protected:
  CorretoraSubAccountPlans() {
    UseLanguage(TVelmarLanguage::EN_US);
    m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 3);
    AccountDesc account;
    account.strContaID = "A";
    account.strTitular = "Ana";
    account.bValid = true;
    std::string message;
    m_Broker.Accounts().UpdateAccountList({account}, message);
    // Connecting and listing an account may already have sent requests; they are dropped so the
    // tests count their own messages alone.
    m_Feed.Take();
  }
  ~CorretoraSubAccountPlans() override { ReleaseTranslator(); }

  // Profile 99 differs from the 7 of m_Plan, so a 7 in a sent message shows that the plan's number
  // was filled in on the way out.
  static SubAccountAsset AssetClass(TAssetClass assetClass, TAssetClassPermissions permission,
                                    std::vector<std::string> assets) {
    SubAccountAsset result{.nProfileID = 99, .acAssetClass = assetClass, .rpPermission = permission};
    // The names are moved out of the by-value list, and each rule gets nothing but its name,
    // leaving the enabled flag to the code under test.
    for (std::string& name : assets) result.lstAssetRisk.push_back({.strAssetName = std::move(name)});
    return result;
  }

  // The per-asset rules that went out, as name and enabled flag.
  std::vector<std::pair<std::string, bool>> SentRisks() {
    std::vector<std::pair<std::string, bool>> sent;
    // Taking the rules also removes them, so a second call without new traffic returns an empty
    // list. The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns
    // a value.
    for (const SubAssetRisk& risk : m_Feed.TakeAll<SubAssetRisk>(WM_KROVAN_SUBACCOUNT_ASSETRISK)) {
      EXPECT_EQ(risk.nProfileID, 7);
      EXPECT_EQ(risk.nBrokerID, 7);
      sent.emplace_back(risk.strAssetName, risk.bEnabled);
    }
    return sent;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRecordingRoutingFeed m_Feed;
  test::TRoutingOwner m_Owner;
  // Declared after m_Owner, so the services exist before the broker is built and are still there
  // when it is destroyed.
  TCorretora m_Broker{m_Owner.BrokerServices(), 7};
  const SubAccountPlanDesc m_Plan{.strNome = "Mesa", .nProfileID = 7, .RiskCurrency = TPropRiskCurrency::prcUSDT};
};

TEST_F(CorretoraSubAccountPlans, PerAssetRulesAreEnabledByTheClassPermission) {
  using enum TAssetClassPermissions;
  using Sent = std::vector<std::pair<std::string, bool>>;
  // The rows show that a listed asset is the exception to its class: where the class allows all,
  // its rules go out disabled, and where it allows none, they go out enabled. With acpFutOnlyPerp
  // on futures, BTC-PERP is already allowed and gets false, while BTCF26 is otherwise blocked and
  // gets true. The same permission on options disables both.
  struct TCase {
    TAssetClass Class;
    TAssetClassPermissions Permission;
    Sent Expected;
  };
  // Neither asset is known to a loader: the name alone tells a perpetual future.
  const TCase cases[] = {
      {TAssetClass::acFutures, acpFutOnlyPerp, {{"BTC-PERP", false}, {"BTCF26", true}}},
      {TAssetClass::acFutures, acpAllowNone, {{"BTC-PERP", true}, {"BTCF26", true}}},
      {TAssetClass::acSpot, acpAllowAll, {{"BTC-PERP", false}, {"BTCF26", false}}},
      {TAssetClass::acSpot, acpAllowNone, {{"BTC-PERP", true}, {"BTCF26", true}}},
      {TAssetClass::acOptions, acpFutOnlyPerp, {{"BTC-PERP", false}, {"BTCF26", false}}},
  };
  for (const TCase& c : cases) {
    std::string message;
    EXPECT_TRUE(m_Broker.SubAccountPlans().ConfigureAndSendAssetClassPacote(
        "A", m_Plan, AssetClass(c.Class, c.Permission, {"BTC-PERP", "BTCF26"}), message));
    const auto classes = m_Feed.TakeAll<SubAccountAsset>(WM_KROVAN_SUBACCOUNT_ASSETCLASS);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].strNome, "Mesa");
    EXPECT_EQ(classes[0].nProfileID, 7);
    EXPECT_EQ(classes[0].rcRiskCurrency, TPropRiskCurrency::prcUSDT);
    // The class message travels without its rules; each rule follows as a message of its own.
    EXPECT_TRUE(classes[0].lstAssetRisk.empty());
    EXPECT_EQ(SentRisks(), c.Expected) << static_cast<int>(c.Class) << " " << static_cast<int>(c.Permission);
  }
}

// The connection is stepped through its states to show which one each message needs. A class goes
// at hcsConnected, where the server is reached but the broker is not, while a rule needs
// hcsBrokerConnected.
TEST_F(CorretoraSubAccountPlans, AClassGoesWhileTheConnectionIsDownButItsRulesAreRefused) {
  std::string message;
  // An unknown class is refused before anything is sent, even with the connection fully up.
  EXPECT_FALSE(m_Broker.SubAccountPlans().ConfigureAndSendAssetClassPacote(
      "A", m_Plan, AssetClass(TAssetClass::acUnknown, TAssetClassPermissions::acpAllowAll, {"X"}), message));
  EXPECT_TRUE(m_Feed.Take().empty());

  m_Broker.ServiceState().ChangeConnectionState(hcsConnected, 3);
  // The result is true because the class went out. That its rules were refused shows only in the
  // message and the log, so a caller cannot rely on the return value for them.
  EXPECT_TRUE(m_Broker.SubAccountPlans().ConfigureAndSendAssetClassPacote(
      "A", m_Plan, AssetClass(TAssetClass::acSpot, TAssetClassPermissions::acpAllowAll, {"X", "Y"}), message));
  EXPECT_EQ(m_Feed.TakeAll<SubAccountAsset>(WM_KROVAN_SUBACCOUNT_ASSETCLASS).size(), 1u);
  EXPECT_TRUE(SentRisks().empty());
  EXPECT_EQ(message, "No broker connection");
  // One line for each refused rule, here X and Y.
  EXPECT_EQ(
      m_Log.Count("TCorretora.SendSubAccountAssetRisk : Corretora= BrokerID=7 Conta=A ERROR=No broker connection"), 2);

  m_Broker.ServiceState().ChangeConnectionState(hcsConnecting, 3);
  EXPECT_FALSE(m_Broker.SubAccountPlans().SendSubAccountPlanPrefix("A", {.strPrefix = "WIN"}, message));
  EXPECT_EQ(message, "No server connection");

  // With the connection back up, the unknown account is what stops the prefix. The empty feed
  // below covers both refused prefixes.
  m_Broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 3);
  EXPECT_FALSE(m_Broker.SubAccountPlans().SendSubAccountPlanPrefix("Z", {.strPrefix = "WIN"}, message));
  EXPECT_EQ(message, "Can not find account");
  EXPECT_TRUE(m_Feed.TakeAll<ForexPrefixRequest>(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX).empty());
}

// The caller's message id of -1 is replaced by a positive one, while the prefix, quantity and plan
// number arrive unchanged.
TEST_F(CorretoraSubAccountPlans, APrefixGoesWithANewMessageID) {
  std::string message;
  const AssetPrefix prefix{.nBrokerID = 7,
                           .strAccountID = "A",
                           .nPlanoID = 7,
                           .bHabilitado = true,
                           .nMessageID = -1,
                           .strPrefix = "WIN",
                           .nBolsa = 'F',
                           .nQtd = 5,
                           .bValid = true};
  EXPECT_TRUE(m_Broker.SubAccountPlans().SendSubAccountPlanPrefix("A", prefix, message));
  const auto sent = m_Feed.TakeAll<ForexPrefixRequest>(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_GT(sent[0].nMessageID, 0);
  EXPECT_EQ(sent[0].strPrefix, "WIN");
  EXPECT_EQ(sent[0].nQtd, 5);
  EXPECT_EQ(sent[0].nPlanoID, 7);
}

// All three calls return true, yet only the first sends anything, so true does not mean that a
// message went out.
TEST_F(CorretoraSubAccountPlans, AllowedAssetsGoForANumberedPlanAndWaitForOneWithout) {
  SubAccountPlanDesc plan = m_Plan;
  plan.lstAssetsAllowed = {{.AssetID = {"PETR4", 'B'}, .bEnabled = true}};
  std::string message;
  EXPECT_TRUE(m_Broker.SubAccountPlans().SendSubAccountPlanAssetList("A", plan, message));
  const auto sent = m_Feed.TakeAll<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nProfileID, 7);
  ASSERT_EQ(sent[0].lstAssetsAllowed.size(), 1u);
  EXPECT_EQ(sent[0].lstAssetsAllowed[0].strTicker, "PETR4");
  EXPECT_EQ(sent[0].lstAssetsAllowed[0].nBolsa, 'B');
  EXPECT_TRUE(sent[0].lstAssetsAllowed[0].bEnabled);
  EXPECT_EQ(sent[0].nBrokerID, 7);
  EXPECT_EQ(sent[0].strAccountID, "A");
  EXPECT_GT(sent[0].nMessageID, 0);

  // A profile id of -1 marks a plan that has no number yet. Its list is kept on the account as
  // pending and is looked up by plan name, since there is no number to find it by.
  plan.nProfileID = -1;
  EXPECT_TRUE(m_Broker.SubAccountPlans().SendSubAccountPlanAssetList("A", plan, message));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(m_Broker.Accounts()
                  .GetAccountByID("A", TAccountLookup::alFind, "")
                  ->SubAccountPlans()
                  .VerifyPendingPlanAssetList("Mesa"));

  // The number is restored first, so the empty list alone keeps this call from sending. It leaves
  // just a log line.
  plan.lstAssetsAllowed.clear();
  plan.nProfileID = 7;
  EXPECT_TRUE(m_Broker.SubAccountPlans().SendSubAccountPlanAssetList("A", plan, message));
  EXPECT_TRUE(m_Feed.Take().empty());
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.SendSubAccountPlanAssetList: Lista Vazia Corretora= BrokerID=7 Conta=A "
                     "nProfileID=7"));
}

// Broker, account and message id are overwritten: 1 becomes 7, "other" becomes "A" and 555 gives
// way to a new id. The remaining fields pass through, including profile 12, which no plan replaces
// on this path.
TEST_F(CorretoraSubAccountPlans, AnAssetRuleGoesAsTheCallerGaveIt) {
  const SubAssetRisk risk{.nBrokerID = 1,
                          .nMessageID = 555,
                          .strAccountID = "other",
                          .nProfileID = 12,
                          .acAssetClass = TAssetClass::acOptions,
                          .strAssetName = "PETRA30",
                          .bEnabled = true,
                          .bDelete = true,
                          .rpRiskPermission = TAssetRiskPermissions::arpQuotation,
                          .dtLastUpdate = 46000.5};
  std::string message;
  ASSERT_TRUE(m_Broker.SubAccountPlans().SendSubAccountAssetRisk("A", risk, message));
  const auto sent = m_Feed.TakeAll<SubAssetRisk>(WM_KROVAN_SUBACCOUNT_ASSETRISK);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nBrokerID, 7);
  EXPECT_EQ(sent[0].strAccountID, "A");
  EXPECT_GT(sent[0].nMessageID, 0);
  EXPECT_NE(sent[0].nMessageID, 555);
  EXPECT_EQ(sent[0].nProfileID, 12);
  EXPECT_EQ(sent[0].acAssetClass, TAssetClass::acOptions);
  EXPECT_EQ(sent[0].strAssetName, "PETRA30");
  EXPECT_TRUE(sent[0].bEnabled);
  EXPECT_TRUE(sent[0].bDelete);
  EXPECT_EQ(sent[0].rpRiskPermission, TAssetRiskPermissions::arpQuotation);
  EXPECT_EQ(sent[0].dtLastUpdate, 46000.5);

  // An empty account is refused with the same text as a missing broker connection.
  EXPECT_FALSE(m_Broker.SubAccountPlans().SendSubAccountAssetRisk("", risk, message)) << "a rule names its account";
  EXPECT_EQ(message, "No broker connection");
  EXPECT_TRUE(m_Feed.Take().empty());
}

// The optional last argument replaces the list that would be built from the plan. Message id 31
// and profile 9 are kept as given, the assets go in the caller's order, and the plan's PETR4 is
// not sent.
TEST_F(CorretoraSubAccountPlans, AListTheCallerBuiltGoesInsteadOfThePlans) {
  SubAccountPlanDesc plan = m_Plan;
  plan.lstAssetsAllowed = {{.AssetID = {"PETR4", 'B'}, .bEnabled = true}};
  SubAccountPlanListRequest request{.nBrokerID = 7, .nMessageID = 31, .strAccountID = "A", .nProfileID = 9};
  request.lstAssetsAllowed = {{"VALE3", 'B', false}, {"ITUB4", 'B', true}};
  std::string message;
  ASSERT_TRUE(m_Broker.SubAccountPlans().SendSubAccountPlanAssetList("A", plan, message, request));
  const auto sent = m_Feed.TakeAll<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nMessageID, 31);
  EXPECT_EQ(sent[0].nProfileID, 9);
  ASSERT_EQ(sent[0].lstAssetsAllowed.size(), 2u);
  EXPECT_EQ(sent[0].lstAssetsAllowed[0].strTicker, "VALE3");
  EXPECT_FALSE(sent[0].lstAssetsAllowed[0].bEnabled);
  EXPECT_EQ(sent[0].lstAssetsAllowed[1].strTicker, "ITUB4");
}

}  // namespace
}  // namespace velmar
