// The broker's messages about sub-accounts, risk rules, simulator accounts and OCO strategies, from frames written
// out by hand.
#include "krovan_fixture.h"
#include "model/routing/challenge_records.h"
#include "model/routing/risk_rules.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "order_records.h"
#include "support/krovan_rules_frames.h"

namespace velmar::test {
namespace {

using testing::ElementsAre;
using testing::Field;

// Common ground of the tests below: Receive feeds a frame built by hand into the client, and
// m_Manager records what the client posts by message id or hands over by operation. A test sends
// frames, takes what came out and compares it field by field. Discard returns how many results
// nobody took, so a zero from it right after a Receive means that the message is still being
// collected or was dropped. Taking a result removes it, so the order of Receive and take calls
// matters.
class RulesMessages : public TConnectedBrokerFixture {
 protected:
  // The one payload that was posted alone.
  template <class Payload>
  Payload PostedAlone(TMessageID id) {
    // Taking the payloads also clears them, so a second call for the same id sees just what was
    // posted since.
    auto posts = m_Manager.TakePosted<Payload>(id);
    // EXPECT and not ASSERT, because the fatal macros of GoogleTest return without a value and
    // cannot stand in a function that returns a Payload.
    EXPECT_EQ(posts.size(), 1U);
    // With nothing posted the failure is already recorded, and a default Payload is returned so
    // that posts[0] is not read from an empty vector. Payload must therefore be default
    // constructible.
    return posts.empty() ? Payload{} : std::move(posts[0]);
  }

  // Counterpart of PostedAlone for records that reach the manager through one of its operations
  // and not as a posted message. It returns however many there are; callers use .at(0), which
  // throws on an empty vector and so fails the test instead of reading past its end.
  template <class Record>
  std::vector<Record> Handed(TRecordingRoutingManager::TOperation operation) {
    return m_Manager.Take<Record>(operation);
  }

  // Every cut of the message short of its mandatory end raises and hands nothing on.
  void ExpectEveryCutRefused(TBrokerMessage type, const TFields& body, std::size_t nMandatory) {
    // Sends the prefixes of 0 to nMandatory - 1 bytes; with nMandatory 10 the longest cut has 9
    // bytes. The whole message is left out because it would be accepted. nMandatory must not
    // exceed the size of the body, since first() on a span has that as its precondition.
    for (std::size_t size = 0; size < nMandatory; ++size) {
      EXPECT_THROW(Receive(type, TFields().Raw(TByteSpan(body.Bytes()).first(size))), Exception)
          << int{Code(type)} << " cut to " << size;
    }
    // Checked once after the loop, so it covers what any of the cuts may have let through. It
    // needs a manager with nothing left in it from before the call, or those leftovers are counted
    // too.
    EXPECT_EQ(m_Manager.Discard(), 0U) << int{Code(type)};
  }
};

// Sets just what tells the messages of a list apart. The account, the holder's name and the plan
// number come from the defaults of SubAccountInfo, and the assertions of the next test rely on
// those values.
TFields SubAccount(std::string_view id, bool bList, bool bLast) {
  return SubAccountInfo{.strSubAccountID = std::string(id), .bList = bList, .bLast = bLast}.Body();
}

// bList says that a sub-account belongs to a list, and bLast closes that list. S1 and S2 are sent
// as a list and come out together; S3 is sent outside one and is posted although its bLast is
// false.
TEST_F(RulesMessages, ASubAccountListWaitsForItsLastAndASingleSubAccountGoesAtOnce) {
  Receive(TBrokerMessage::SubAccount, SubAccount("S1", true, false));
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::SubAccount, SubAccount("S2", true, true));
  const auto list = Posted<KrovanSubAccountReturn>(WM_KROVAN_SUBACCOUNT_LIST_RETURN);
  EXPECT_EQ(list.strAccountID, "A");
  ASSERT_EQ(list.lstSubAccounts.size(), 2U);
  const SubAccountDesc& first = list.lstSubAccounts[0];
  // Comparing whole tuples checks the fields in one assertion. The plan number has four different
  // bytes, so a reader with the wrong byte order would give 0x04030201 and be noticed. The name
  // must have become UTF-8 on the way.
  EXPECT_EQ(std::tuple(first.strSubAccountID, first.strNomeTitular, first.bValid, first.bHabilitado,
                       first.nSubAccountPlanoID, Ord(first.ResetType)),
            std::tuple("S1", "Jo\u00E3o", true, false, 0x0102'0304, 0));
  EXPECT_EQ(list.lstSubAccounts[1].strSubAccountID, "S2");

  Receive(TBrokerMessage::SubAccount, SubAccount("S3", false, false));
  // Exactly one element: S1 and S2 left with their own list and are not posted again along with
  // S3.
  EXPECT_THAT(Posted<KrovanSubAccountReturn>(WM_KROVAN_SUBACCOUNT_LIST_RETURN).lstSubAccounts,
              ElementsAre(Field(&SubAccountDesc::strSubAccountID, "S3")));

  // The account, the holder's name, the validity and the plan number are blanked together, and
  // such a sub-account posts nothing. It is dropped quietly: an exception from Receive would fail
  // the test.
  Receive(
      TBrokerMessage::SubAccount,
      SubAccountInfo{
          .strAccountID = "", .strSubAccountID = "S4", .strNomeTitular = "", .bValid = false, .nSubAccountPlanoID = 0}
          .Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // The whole message is mandatory here, so the limit is its full size and even a cut by one byte
  // has to raise.
  ExpectEveryCutRefused(TBrokerMessage::SubAccount, SubAccount("S5", false, false),
                        SubAccount("S5", false, false).Size());

  // A prefix of no account is dropped; the account's own list holds only its own.
  Receive(TBrokerMessage::SubAccountPrefix, SubAccountPrefix{.strAccount = "", .strPrefix = "WDO"}.Body());
  Receive(TBrokerMessage::SubAccountPrefix, SubAccountPrefix{.strAccount = "A", .strPrefix = "WIN"}.Body());
  // The list of prefixes is closed by an end of series for the account and not by a flag in the
  // prefix itself. Both prefixes are sent before it, so that WDO would show beside WIN if it had
  // been attached to account A.
  Receive(SeriesEnd("A", TSeries::SubAccountPrefixes, 1));
  EXPECT_THAT(Posted<std::vector<ForexPrefixRequest>>(WM_KROVAN_SUBACCOUNT_PLAN_PREFIX_RETURN),
              ElementsAre(Field(&ForexPrefixRequest::strPrefix, "WIN")));
}

// A plan up to its largest interest-rate position, the part that every server sends.
TFields PlanHead(bool bList, bool bLast) { return SubAccountPlan{.bList = bList, .bLast = bLast}.Body(); }

// A plan is a mandatory head followed by optional groups. The test goes from the head alone,
// through a group that is one byte short, to a plan with its groups complete, and compares what
// the receiver fills in with what it reads.
TEST_F(RulesMessages, APlanTakesItsTrailingGroupsOnlyWhenTheyAreWhole) {
  Receive(TBrokerMessage::Plan, PlanHead(false, false));
  auto plans = Posted<KrovanSubAccountPlanReturn>(WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN).lstSubAccountPlans;
  ASSERT_EQ(plans.size(), 1U);
  // Refers into plans, which is assigned again further down. It must not be read after that
  // assignment.
  const SubAccountPlanDesc& bare = plans[0];
  EXPECT_EQ(std::tuple(bare.strNome, bare.nProfileID, bare.nPosicaoMaximaMiniBMF, bare.curLimitePerdaDiaria.nUnits,
                       bare.curLimitePerdaMes.nUnits, bare.bHabilitadoBovespa, bare.bHabilitadoBMF,
                       bare.bVendaDescoberto, bare.bHabilitadoOpcoes),
            std::tuple("P", 7, 8, 10'000, 20'000, true, false, true, true));
  // The limits carry different numbers, so two fields read in the wrong order would show up as
  // swapped values.
  EXPECT_EQ(std::tuple(bare.nLongCapitalPosition, bare.nShortCapitalPosition, bare.nLongCapitalPositionOpcoes,
                       bare.nShortCapitalPositionOpcoes, bare.curLimiteDrawdownDiario.nUnits,
                       bare.curLimiteDrawdownMensal.nUnits, bare.bValid, bare.nPosicaoMaximaDIBMF),
            std::tuple(1, 2, 3, 4, 30'000, 40'000, true, 9));
  // What a plan has when its trailing groups are absent: switches off and limits zero, except for
  // the minutes of zeroing, which are 15. The next case uses that 15 to tell a default from a
  // value that was read.
  EXPECT_EQ(std::tuple(bare.bZeragemEnabled, bare.bZeragemBMF, bare.bZeragemBovespa, bare.nZeragemMinutos,
                       bare.bBloqueiaPrecoMedio, bare.curLimitePerdaTotal.nUnits, bare.curLimiteGanhoTotal.nUnits,
                       bare.nLimiteNumeroOperacoes, bare.dOperationalLimit, bare.bAllowedAllAssets),
            std::tuple(false, false, false, 15, false, 0, 0, 0, 0.0, false));

  // Six of the seven bytes of the zeroing group are no group.
  Receive(TBrokerMessage::Plan, PlanHead(false, false).U8(1).U8(1).U8(1).U8(20).Zeros(2));
  // The three flags, the 20 and two zeros make six bytes, so the minutes lack their last byte. The
  // result is 15 and not 20: the incomplete group is left aside, and the plan itself is still
  // posted without an exception.
  EXPECT_EQ(Posted<KrovanSubAccountPlanReturn>(WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN)
                .lstSubAccountPlans.at(0)
                .nZeragemMinutos,
            15);

  // The groups follow each other in a fixed order, with the operational limit and the switch for
  // all assets at the end. The test sends them together so that each one is read from behind the
  // one before it.
  Receive(TBrokerMessage::Plan, SubAccountPlan{.ZeroingRules = Zeroing{},
                                               .Blocks = PlanBlocks{},
                                               .curOperationalLimit = 1'234'500,
                                               .bAllowedAllAssets = true}
                                    .Body());
  plans = Posted<KrovanSubAccountPlanReturn>(WM_KROVAN_SUBACCOUNT_PLAN_LIST_RETURN).lstSubAccountPlans;
  ASSERT_EQ(plans.size(), 1U);
  const SubAccountPlanDesc& full = plans[0];
  // 20 minutes came from the message, as opposed to the default of 15 above.
  EXPECT_EQ(std::tuple(full.bZeragemEnabled, full.bZeragemBMF, full.bZeragemBovespa, full.nZeragemMinutos),
            std::tuple(true, false, true, 20));
  EXPECT_EQ(std::tuple(full.bBloqueiaPrecoMedio, full.curLimitePerdaTotal.nUnits, full.curLimiteGanhoTotal.nUnits,
                       full.nLimitePerdasConsecutivas, full.nLimiteNumeroOperacoes, full.dtHorarioBloqueio,
                       Ord(full.RiskCurrency)),
            std::tuple(true, 50'000, 60'000, 5, 6, 0.5, 2));
  // The limit travels as an integer of ten-thousandths and is kept as a double: 1'234'500 / 10'000
  // = 123.45.
  EXPECT_EQ(std::tuple(full.dOperationalLimit, full.bAllowedAllAssets), std::tuple(123.45, true));

  // The mandatory end is the end of the head. From there on a short message is a plan with fewer
  // groups and not an error, as the six bytes above showed.
  ExpectEveryCutRefused(TBrokerMessage::Plan, PlanHead(false, false), PlanHead(false, false).Size());
}

// As with SubAccount, the fields not set here come from the builder's defaults, which the next
// test expects by value. A changed default has to be changed in the assertions too.
TFields AssetClass(std::string_view name, bool bList, bool bLast) {
  return SubAccountAssetClass{.strNome = std::string(name), .bList = bList, .bLast = bLast}.Body();
}

TFields PnlBlock(std::string_view name, bool bList, bool bLast) {
  return SubAccountPnlBlock{.strNome = std::string(name), .bList = bList, .bLast = bLast}.Body();
}

// The messages of both kinds are sent interleaved to show that they are collected apart: the last
// asset class releases the asset classes and leaves the result limits waiting.
TEST_F(RulesMessages, AssetClassesAndResultLimitsOfAPlanComeInListsOfTheirOwn) {
  Receive(TBrokerMessage::AssetClass, AssetClass("Futuros", true, false));
  Receive(TBrokerMessage::PnlBlock, PnlBlock("Plano", true, false));
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::AssetClass, AssetClass("Opcoes", true, true));
  const auto classes = Posted<KrovanSubAccountAssetClassReturn>(WM_KROVAN_SUBACCOUNT_ASSETCLASS);
  // Futuros and Opcoes, but not the block named Plano that arrived between them.
  ASSERT_EQ(classes.lstAssetClass.size(), 2U);
  const SubAccountAsset& futures = classes.lstAssetClass[0];
  // The numbers of the message arrive as enumerators here. The two margins differ, so that a swap
  // of buying and selling would be seen.
  EXPECT_EQ(std::tuple(futures.strAccountID, futures.strNome, futures.nProfileID, futures.curMarginBuy.nUnits,
                       futures.curMarginSell.nUnits, futures.bDelete, futures.acAssetClass, futures.rcRiskCurrency,
                       futures.bAllow, futures.bAllowShortSelling, futures.rpPermission),
            std::tuple("A", "Futuros", 3, 15'000, 25'000, false, TAssetClass::acFutures, TPropRiskCurrency::prcUSDT,
                       true, false, TAssetClassPermissions::acpFutOnlyPerp));

  // This block is outside a list and neither does it say that it is the last, yet it is posted at
  // once, and it takes the waiting block along: Plano and Plano 2 make the two entries checked
  // below. A single sub-account, in contrast, was sent when nothing was waiting.
  Receive(TBrokerMessage::PnlBlock, PnlBlock("Plano 2", false, false));
  // Result limits use the same payload type as whole plans. Just the message id tells the receiver
  // which of the two it has got.
  const auto blocks = Posted<KrovanSubAccountPlanReturn>(WM_KROVAN_SUBACCOUNT_PNLBLOCK).lstSubAccountPlans;
  ASSERT_EQ(blocks.size(), 2U);
  const SubAccountPlanDesc& block = blocks[0];
  EXPECT_EQ(std::tuple(block.strNome, block.RiskCurrency, block.nProfileID, block.nLimiteNumeroOperacoes,
                       block.nLimitePerdasConsecutivas),
            std::tuple("Plano", TPropRiskCurrency::prcUSD, 3, 4, 5));
  // The six limits are numbered 1 to 6 in the order of this tuple: a daily, a monthly and a total
  // pair. The daily and monthly pairs hold a loss and a drawdown, the total pair a loss and a
  // gain.
  EXPECT_EQ(std::tuple(block.curLimitePerdaDiaria.nUnits, block.curLimiteDrawdownDiario.nUnits,
                       block.curLimitePerdaMes.nUnits, block.curLimiteDrawdownMensal.nUnits,
                       block.curLimitePerdaTotal.nUnits, block.curLimiteGanhoTotal.nUnits, block.bBloqueiaPrecoMedio),
            std::tuple(1, 2, 3, 4, 5, 6, true));
  EXPECT_EQ(blocks[1].strNome, "Plano 2");

  ExpectEveryCutRefused(TBrokerMessage::AssetClass, AssetClass("F", false, false),
                        AssetClass("F", false, false).Size());
  ExpectEveryCutRefused(TBrokerMessage::PnlBlock, PnlBlock("P", false, false), PnlBlock("P", false, false).Size());
}

// Plain brokerage rules have no closing flag that releases them in this test. They wait until the
// last message with prefix rules arrives and leave in the same payload. Crypto rules form a list
// of their own with its own last flag.
TEST_F(RulesMessages, TheLastPrefixBrokerageHandsOverThePlainRulesWithIt) {
  Receive(TBrokerMessage::Brokerage, SubAccountBrokerage{.Rule = {.dtStart = 45'000}}.Body());
  Receive(TBrokerMessage::Brokerage, SubAccountBrokerage{.Rule = {.dtStart = 45'001}}.Body());
  // One default entry serves for the three prefix rules, as their number is what matters first;
  // the third is then compared with the defaults.
  const BrokeragePrefixRule prefix;
  Receive(TBrokerMessage::BrokeragePrefix, SubAccountBrokeragePrefixes{.bLast = false, .lstRules = {prefix}}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // Fewer than 35 bytes after the last entry are no entry.
  Receive(TBrokerMessage::BrokeragePrefix,
          SubAccountBrokeragePrefixes{.bLast = true, .lstRules = {prefix, prefix}}.Body().Zeros(34));
  // The 34 spare bytes behind the entries neither raise nor hold back the list.
  const auto rules = Posted<KrovanSubAccountBrokerageReturn>(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN);
  EXPECT_EQ(rules.strAccountID, "A");
  ASSERT_EQ(rules.lstBrokerages.size(), 2U);
  // The second rule is examined because its start, 45'001, differs from the 45'000 of the first:
  // that proves the order of arrival is kept. The brokerage is compared in its raw units.
  EXPECT_EQ(std::tuple(rules.lstBrokerages[1].strAccountID, rules.lstBrokerages[1].curBrokerage.nUnits,
                       rules.lstBrokerages[1].sISSTax, rules.lstBrokerages[1].sEmoluments,
                       rules.lstBrokerages[1].dtStart, rules.lstBrokerages[1].nMessageID),
            std::tuple("A", 12'345, 0.05, 0.0025, 45'001.0, 0));
  // One entry from the first message and two from the last; the 34 trailing zeros add no fourth.
  ASSERT_EQ(rules.lstBrokeragesPrefix.size(), 3U);
  const KrovanSubAccountBrokeragePrefixRec& entry = rules.lstBrokeragesPrefix[2];
  EXPECT_EQ(std::tuple(entry.strAccountID, entry.nBolsa, entry.strPrefix, entry.bValid, entry.bPerOrder,
                       entry.curBrokerage.nUnits, entry.dtStart),
            std::tuple("A", 'F', "WIN", true, true, 12'345, 45'002.0));
  EXPECT_TRUE(rules.lstCriptoBrokerages.empty());

  // The next list starts empty.
  Receive(TBrokerMessage::BrokeragePrefix, SubAccountBrokeragePrefixes{.bLast = true}.Body());
  // A last message without entries still posts a payload, and that payload shows that both lists
  // were emptied when they were handed over.
  const auto empty = Posted<KrovanSubAccountBrokerageReturn>(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN);
  EXPECT_TRUE(empty.lstBrokerages.empty() && empty.lstBrokeragesPrefix.empty());

  Receive(TBrokerMessage::CriptoBrokerage, SubAccountCriptoBrokerage{.bLast = false}.Body());
  // Sent between the two crypto messages so that a plain rule is waiting when the crypto list
  // closes. It must not leave with that list, which is why lstBrokerages is expected to be empty
  // below.
  Receive(TBrokerMessage::Brokerage, SubAccountBrokerage{.strAccountID = "C"}.Body());
  Receive(TBrokerMessage::CriptoBrokerage, SubAccountCriptoBrokerage{.bLast = true}.Body());
  const auto crypto = Posted<KrovanSubAccountBrokerageReturn>(WM_KROVAN_SUBACCOUNT_BROKERAGE_RETURN);
  EXPECT_TRUE(crypto.lstBrokerages.empty());
  ASSERT_EQ(crypto.lstCriptoBrokerages.size(), 2U);
  EXPECT_EQ(std::tuple(crypto.lstCriptoBrokerages[0].nAssetClass, crypto.lstCriptoBrokerages[0].CostCurrency,
                       crypto.lstCriptoBrokerages[0].dtStart),
            std::tuple(TAssetClass::acSpot, TPropRiskCurrency::prcBTC, 45'003.0));
  // Kept in a variable so that the body and the size given to the check come from the same
  // message.
  const TFields cripto = SubAccountCriptoBrokerage{.bLast = true}.Body();
  ExpectEveryCutRefused(TBrokerMessage::CriptoBrokerage, cripto, cripto.Size());
}

// Losses are collected until a message with bLast. The properties of a sub-account have no such
// wait and are posted as soon as they arrive.
TEST_F(RulesMessages, LossLimitsWaitForTheLastAndABlockGoesAtOnce) {
  Receive(TBrokerMessage::Losses, SubAccountLosses{.dtLastUpdate = 45'000.5}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(
      TBrokerMessage::Losses,
      SubAccountLosses{.strSubAccountID = "S2", .curMaxMonthlyLoss = 30, .curMaxTotalLoss = 40, .bLast = true}.Body());
  const auto losses = Posted<std::vector<KrovanSubAccountLosses>>(WM_KROVAN_SUBACCOUNT_LOSSES);
  ASSERT_EQ(losses.size(), 2U);
  // S1, 10 and 20 are defaults of the builder, and the second message sets other values, so a
  // mix-up of the two entries would be noticed.
  EXPECT_EQ(std::tuple(losses[0].strSubAccountID, losses[0].curMaxMonthlyLoss.nUnits, losses[0].curMaxTotalLoss.nUnits,
                       losses[0].dtLastUpdate),
            std::tuple("S1", 10, 20, 45'000.5));
  // The second message was built without a time of update, and 0.0 is what the record then holds.
  // The 45'000.5 of the first must not be carried over to it.
  EXPECT_EQ(std::tuple(losses[1].strSubAccountID, losses[1].dtLastUpdate), std::tuple("S2", 0.0));

  Receive(TBrokerMessage::SubAccountProp, SubAccountProp{}.Body());
  // Posted with a second value, the broker's number, so the result is a tuple. PostedAlone takes a
  // single payload type and does not fit here.
  const auto props = m_Manager.TakePosted<SubAccountPropDesc, std::int32_t>(WM_KROVAN_SUBACCOUNT_PROPINFO_RETURN);
  ASSERT_EQ(props.size(), 1U);
  EXPECT_EQ(std::tuple(std::get<0>(props[0]).strAccountID, std::get<0>(props[0]).bBlocked, std::get<1>(props[0])),
            std::tuple("A", true, c_nBroker));
}

// Parts of a list belong together when the account and the profile agree. The first part says that
// it is not the last; the second closes the list by the builder's default.
TEST_F(RulesMessages, PlanAssetsOfOneAccountAndProfileJoinUntilTheLast) {
  Receive(TBrokerMessage::PlanAssetList,
          PlanAssetList{.nProfileID = 3, .lstAssets = {{.strTicker = "X"}}, .bLast = false}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(
      TBrokerMessage::PlanAssetList,
      PlanAssetList{.nProfileID = 3, .lstAssets = {{.strTicker = "Y", .nExchange = 'F'}, {.strTicker = "Z"}}}.Body());
  const auto plan = Posted<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST);
  // The message id is -1, as the list is not the answer to a numbered request.
  EXPECT_EQ(std::tuple(plan.nBrokerID, plan.nMessageID, plan.strAccountID, plan.nProfileID),
            std::tuple(c_nBroker, -1, "A", 3));
  // The assets of the later part follow those of the earlier one, in the order sent.
  EXPECT_THAT(plan.lstAssetsAllowed,
              ElementsAre(Field(&AssetAllowedRequest::strTicker, "X"), Field(&AssetAllowedRequest::strTicker, "Y"),
                          Field(&AssetAllowedRequest::strTicker, "Z")));
  EXPECT_EQ(std::tuple(plan.lstAssetsAllowed[1].nBolsa, plan.lstAssetsAllowed[1].bEnabled), std::tuple('F', true));

  // A count that the message cannot hold is refused before anything is sized by it.
  EXPECT_THROW(Receive(TBrokerMessage::PlanAssetList, TFields().I32(0).Text8("A").I32(3).I32(3).Text8("X").U8('B')),
               Exception);
  // A negative count is refused as well. It needs its own case because -1 is below any limit
  // derived from the bytes that are left, and would become a huge size if it were converted to an
  // unsigned type.
  EXPECT_THROW(Receive(TBrokerMessage::PlanAssetList, TFields().I32(0).Text8("A").I32(3).I32(-1).U8(1)), Exception);
  // The next list of the same account and profile starts again.
  Receive(TBrokerMessage::PlanAssetList, PlanAssetList{.nProfileID = 3, .lstAssets = {{.strTicker = "W"}}}.Body());
  // The refused messages named the same account and profile, and the first of them contained a
  // readable asset X. That W stands alone shows that they left nothing behind, and that X, Y and Z
  // went with the earlier list.
  const auto next = Posted<SubAccountPlanListRequest>(WM_KROVAN_SUBACCOUNT_ASSETLIST);
  EXPECT_EQ(std::tuple(next.strAccountID, next.nProfileID, next.nMessageID), std::tuple("A", 3, -1));
  EXPECT_THAT(next.lstAssetsAllowed, ElementsAre(Field(&AssetAllowedRequest::strTicker, "W")));
}

// A risk account up to its prefixes flag.
RiskAccount RulesOf(std::string_view account, bool bPrefixesFollow) {
  // The limits are numbered 1 to 9 in order, so a field read from the wrong place shows up by its
  // value. The struct is returned rather than its bytes, so that RiskAccountWithMargin can still
  // add the optional parts before the body is written.
  return RiskAccount{.Limits = {.strAccount = std::string(account),
                                .bEnabled = true,
                                .curBovCapitalPerOrder = 1,
                                .curBovLongCapitalMargin = 2,
                                .curBovShortCapitalMargin = 3,
                                .curBovOptionsCapitalPerOrder = 4,
                                .curBovOptionsLongCapitalMargin = 5,
                                .curBovOptionsShortCapitalMargin = 6,
                                .nBalanceLimitRatio = 7,
                                .nPositionLimitRatio = 8,
                                .curMarginBMF = 9},
                     .bPrefixesFollow = bPrefixesFollow,
                     .Margin = std::nullopt};
}

// Ends right after the prefixes flag. That makes it the mandatory part for the cuts, and a base to
// which a test can append a margin state byte by byte.
TFields RiskAccountRules(std::string_view account, bool bPrefixesFollow) {
  return RulesOf(account, bPrefixesFollow).Body();
}

// The rules of account A with a margin state of the given kind and its bonds.
TFields RiskAccountWithMargin(TTypeMargem tmUpdate) {
  // Prefixes must not follow, otherwise the account would wait for them and nothing would be
  // posted for the test to look at.
  RiskAccount risk = RulesOf("A", false);
  // The kind is written as one byte. The times and the threshold keep the builder's defaults, so
  // frames made with different kinds differ in that byte alone.
  risk.Margin = RiskMarginUpdate{.tmUpdate = static_cast<std::uint8_t>(tmUpdate)};
  risk.Bonds = RiskAccountBonds{};
  return risk.Body();
}

// Four messages for the same account: without a margin state, with one that carries a threshold,
// with one of another kind, and with one that is a byte short. Each is posted on its own, as no
// prefixes follow and no history is open.
TEST_F(RulesMessages, TheMarginStateOfARiskAccountIsTakenOnlyAsAWhole) {
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("A", false));
  // The payload is a map by account. at() throws if A is not in it, which ends the test before a
  // default record can be compared.
  KrovanRiskAccountRec risk = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN).at("A");
  EXPECT_EQ(std::tuple(risk.nGroupID, risk.bEnabled, risk.bHabilitadoOperarNegativo, risk.curBovCapitalPerOrder.nUnits,
                       risk.curBovOptionsShortCapitalMargin.nUnits, risk.nBalanceLimitRatio, risk.nPositionLimitRatio,
                       risk.curMarginBMF.nUnits, risk.nMessageID),
            std::tuple(2, true, false, 1, 6, 7, 8, 9, 0));
  // Without a margin state its fields and those of the bonds are zero. The short margin state at
  // the end of the test is measured against this.
  EXPECT_EQ(std::tuple(Ord(risk.tmUpdate), risk.dtLastUpdate, risk.dThreshold, risk.dtLastUpdateThreshold,
                       risk.nBondsRatio, risk.bRendaFixa),
            std::tuple(0, 0.0, 0.0, 0.0, 0, false));

  Receive(TBrokerMessage::RiskAccount, RiskAccountWithMargin(TTypeMargem::tmThreshold));
  risk = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN).at("A");
  EXPECT_EQ(std::tuple(risk.tmUpdate, risk.dtLastUpdate, risk.dThreshold, risk.dtLastUpdateThreshold, risk.nBondsRatio,
                       risk.bRendaFixa),
            std::tuple(TTypeMargem::tmThreshold, 1.0, 5.0, 6.0, 4, true));

  // Other kinds of update leave the threshold and its time as they were, and what follows is read after them.
  Receive(TBrokerMessage::RiskAccount, RiskAccountWithMargin(TTypeMargem::tmZeroFail));
  risk = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN).at("A");
  // The frame carries the same 5.0 and 6.0 as the one before, but for this kind they are not
  // taken: the threshold is -1.0 and its time 0.0. The bonds ratio of 4 proves that the bytes were
  // still consumed, since the bonds come after them.
  EXPECT_EQ(std::tuple(risk.tmUpdate, risk.dtLastUpdate, risk.dThreshold, risk.dtLastUpdateThreshold, risk.nBondsRatio,
                       risk.bRendaFixa),
            std::tuple(TTypeMargem::tmZeroFail, 1.0, -1.0, 0.0, 4, true));

  // 24 of the 25 bytes of a margin state.
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("A", false).U8(3).Double(1).Double(5).Zeros(7));
  risk = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN).at("A");
  // One byte for the kind, two doubles and seven zeros make 1 + 8 + 8 + 7 = 24. The kind 3 and the
  // time 1.0 were complete in themselves and are still not taken, so the margin state is applied
  // as a whole or not at all.
  EXPECT_EQ(std::tuple(Ord(risk.tmUpdate), risk.dtLastUpdate, risk.dThreshold), std::tuple(0, 0.0, 0.0));

  ExpectEveryCutRefused(TBrokerMessage::RiskAccount, RiskAccountRules("A", false), RiskAccountRules("A", false).Size());
}

// The three quantities and the margin differ from each other, so that a swapped pair would show.
// The exchange and the switches come from the defaults of RiskPrefix.
krovan::RiskPrefix Prefix(std::string_view prefix) {
  return {.strPrefix = std::string(prefix), .nPerOrder = 10, .nLongLimit = 20, .nShortLimit = 30, .nMarginRaw = 40};
}

// The flag at the end of the rules decides: with it set, the account is held back until a prefix
// message for it says that it is the last.
TEST_F(RulesMessages, ARiskAccountWhosePrefixesFollowWaitsForTheirLast) {
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("A", true));
  Receive(TBrokerMessage::RiskPrefixes,
          RiskPrefixes{.strAccount = "A", .bLast = false, .lstPrefixes = {Prefix("WIN"), Prefix("WDO")}}.Body());
  Receive(TBrokerMessage::RiskPrefixes,
          RiskPrefixes{.strAccount = "B", .lstPrefixes = {Prefix("IND")}}.Body());  // no such account
  // Neither the open part for A nor the closed one for B posts anything. The latter has no account
  // waiting for it and must not release that of A.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::RiskPrefixes, RiskPrefixes{.lstPrefixes = {Prefix("DOL")}}.Body());
  const auto accounts = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN);
  // B does not appear in the map: a prefix message does not create an account.
  ASSERT_EQ(accounts.size(), 1U);
  const auto& prefixes = accounts.at("A").lstPrefixRisk;
  // WIN and WDO from the first message and DOL from the last. IND, which was sent for B in
  // between, would make it four.
  ASSERT_EQ(prefixes.size(), 3U);
  // The account of a prefix is stated once per message and is copied into the entries. The margin
  // is sent as a raw integer and arrives unchanged as units.
  EXPECT_EQ(std::tuple(prefixes[0].strAccount, prefixes[0].strPrefix, prefixes[0].nBolsa, prefixes[0].bEnabled,
                       prefixes[0].nQtdPerOrder, prefixes[0].nQtdLongLimit, prefixes[0].nQtdShortLimit,
                       prefixes[0].curMargin.nUnits, prefixes[0].bValid, prefixes[0].nMessageID),
            std::tuple("A", "WIN", 'F', true, 10, 20, 30, 40, true, 0));
  EXPECT_EQ(prefixes[2].strPrefix, "DOL");

  // A prefix message without its account's rules is passed over, and a part of an entry is an overrun.
  Receive(TBrokerMessage::RiskPrefixes, RiskPrefixes{.lstPrefixes = {Prefix("WIN")}}.Body());
  // Account A was known a moment ago, but its rules have been handed over, so it is no longer
  // waiting. The message is ignored without an exception, although it says that it is the last.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // The rules are sent again so that the account is waiting. Without that the broken prefix
  // message could be passed over before its entry is examined.
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("A", true));
  EXPECT_THROW(Receive(TBrokerMessage::RiskPrefixes, TFields().Text8("A").U8(1).Text8("WIN").U8('F')), Exception);
  // The broken message had its last flag set and an account to release, and still nothing is
  // posted: the entries are read before the account goes out.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Every other flag on, from the first.
krovan::RiskGroup Group(std::int32_t nGroupID) {
  // The byte C9 in the name belongs to the broker's single-byte character set; the client is
  // expected to turn it into the UTF-8 form of U+00C9. Flags not named here stay off.
  return {.nGroupID = nGroupID,
          .strName = "Grupo \xC9",
          .bValid = true,
          .bEnabled = true,
          .bHabilitadoBMF = true,
          .bHabilitadoOpc = true,
          .bHabilitadoTermo = true,
          .bVendaDescobertoOpc = true,
          .bHabilitadoOpcBMF = true};
}

TFields RiskGroupRules(std::int32_t nGroupID) { return Group(nGroupID).Body(); }

// With no history open a group is not collected but posted at once, in a vector of one.
TEST_F(RulesMessages, ARiskGroupOutsideAHistoryGoesAtOnceWithItsOptionalParts) {
  Receive(TBrokerMessage::RiskGroup, RiskGroupRules(4));
  auto groups = Posted<std::vector<KrovanRiskGroupRec>>(WM_KROVAN_RISK_GROUP_RETURN);
  ASSERT_EQ(groups.size(), 1U);
  // Refers into groups, which is assigned again below, so it must not be used after that.
  const KrovanRiskGroupRec& bare = groups[0];
  // The twelve flags from bEnabled on alternate in the order of the message. A reader that skips
  // or repeats a byte shifts the pattern and nearly every value after it is wrong.
  EXPECT_EQ(
      std::tuple(bare.nGroupID, bare.strName, bare.bValid, bare.bEnabled, bare.bHabilitadoBov, bare.bHabilitadoBMF,
                 bare.bVendaDescoberto, bare.bHabilitadoOpc, bare.bHabilitadoFrac, bare.bHabilitadoTermo,
                 bare.bHabilitadoIndices, bare.bVendaDescobertoOpc, bare.bHabilitadoETF, bare.bHabilitadoOpcBMF),
      std::tuple(4, "Grupo \u00C9", true, true, false, true, false, true, false, true, false, true, false, true));
  // A group without the zeroing part has -1 minutes, whereas a sub-account plan without it has 15.
  // The two defaults are independent.
  EXPECT_EQ(std::tuple(bare.nZeragemMinutos, bare.bRendaFixa, bare.bHabilitadoTesouro, bare.nMessageID),
            std::tuple(-1, false, false, 0));

  krovan::RiskGroup zeroing = Group(5);
  // Just the minutes are set; the three switches come from the defaults of Zeroing, the same ones
  // that the plan test expects. The fixed-income flag stands behind this part, so it is read
  // correctly only if the part was consumed.
  zeroing.ZeroingRules = Zeroing{.nZeragemMinutos = 30};
  zeroing.bRendaFixa = true;
  Receive(TBrokerMessage::RiskGroup, zeroing.Body());
  groups = Posted<std::vector<KrovanRiskGroupRec>>(WM_KROVAN_RISK_GROUP_RETURN);
  ASSERT_EQ(groups.size(), 1U);
  EXPECT_EQ(std::tuple(groups[0].bZeragemEnabled, groups[0].bZeragemBMF, groups[0].bZeragemBovespa,
                       groups[0].nZeragemMinutos, groups[0].bRendaFixa),
            std::tuple(true, false, true, 30, true));
  ExpectEveryCutRefused(TBrokerMessage::RiskGroup, RiskGroupRules(4), RiskGroupRules(4).Size());
}

// A history is opened by a message with bEnded false and closed by one with bEnded true. What
// arrives between them is held back, even an account without prefixes and a group, which would go
// at once outside a history.
TEST_F(RulesMessages, DuringARiskHistoryAccountsPrefixesAndGroupsWaitForItsEnd) {
  Receive(TBrokerMessage::RiskHistory,
          RiskHistory{.nMessageID = 1, .nGroups = 1, .nAccounts = 2, .bEnded = false}.Body());
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("A", false));
  // B is completed by its prefix message while the history is open. Without the history that
  // message would have posted it.
  Receive(TBrokerMessage::RiskAccount, RiskAccountRules("B", true));
  Receive(TBrokerMessage::RiskPrefixes, RiskPrefixes{.strAccount = "B", .lstPrefixes = {Prefix("WIN")}}.Body());
  Receive(TBrokerMessage::RiskGroup, RiskGroupRules(1));
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::RiskHistory, RiskHistory{.nMessageID = 1, .nGroups = 1, .nAccounts = 2}.Body());
  // The two accounts share one message and the group follows in a second. The order is part of the
  // check, as ElementsAre compares by position.
  EXPECT_THAT(m_Manager.TakePostedIDs(), ElementsAre(WM_KROVAN_RISK_ACCOUNT_RETURN, WM_KROVAN_RISK_GROUP_RETURN));
  // A second history, opened and closed with nothing in between.
  Receive(TBrokerMessage::RiskHistory,
          RiskHistory{.nMessageID = 1, .nGroups = 1, .nAccounts = 2, .bEnded = false}.Body());
  Receive(TBrokerMessage::RiskHistory, RiskHistory{.nMessageID = 1, .nGroups = 1, .nAccounts = 2}.Body());
  const auto accounts = Posted<TRiskAccountMap>(WM_KROVAN_RISK_ACCOUNT_RETURN);
  // The message is posted even though nothing was received, and A and B of the first history are
  // not in it. The two accounts that the history announces are not waited for or demanded.
  EXPECT_TRUE(accounts.empty());
}

// These messages have no list and no closing flag: one frame makes one posted record.
TEST_F(RulesMessages, MarginStatesLimitsAndZeroingWatchesGoOneByOne) {
  Receive(TBrokerMessage::MarginState, MarginState{}.Body());
  KrovanRiskMargemRec margin = PostedAlone<KrovanRiskMargemRec>(WM_KROVAN_RISK_INFO_MARGEM);
  // The allocation threshold and the level are optional at the end of the message. Left out, they
  // read as 0.0 and 0.
  EXPECT_EQ(std::tuple(margin.nBrokerID, margin.strAccountID, margin.strSubAccountID, margin.tmUpdate,
                       margin.dtLastUpdate, margin.dThreshold, margin.dAllocThreshold, Ord(margin.zltLevel)),
            std::tuple(c_nBroker, "A", "S", TTypeMargem::tmThreshold, 1.0, 2.0, 0.0, 0));
  // Both optional fields are present, with values that differ from the defaults checked before.
  Receive(TBrokerMessage::MarginState, MarginState{.dAllocThreshold = 3, .zltLevel = 2}.Body());
  margin = PostedAlone<KrovanRiskMargemRec>(WM_KROVAN_RISK_INFO_MARGEM);
  EXPECT_EQ(std::tuple(margin.dAllocThreshold, Ord(margin.zltLevel)), std::tuple(3.0, 2));

  Receive(TBrokerMessage::RiskLimits, RiskLimits{}.Body());
  const auto update = PostedAlone<KrovanRiskLimitsUpdateRec>(WM_KROVAN_RISK_LIMITS_RESULT);
  // The message id is negative, so it has to be read as a signed number. The amounts run from 1.0
  // to 11.0 over the two tuples, in the order in which they are listed.
  EXPECT_EQ(std::tuple(update.nMessageID, update.strAccountID, update.dTotalGuarantee, update.dFinancialBalance,
                       update.dAssetWallet, update.dOperationalLimit, update.dPercentualCustody),
            std::tuple(-9, "A", 1.0, 2.0, 3.0, 4.0, 5.0));
  EXPECT_EQ(std::tuple(update.dLossLimitToZero, update.dPercentualToZero, update.dBruteResult, update.dUpdatedBalance,
                       update.dLossLimit, update.dtUpdatedDate),
            std::tuple(6.0, 7.0, 8.0, 9.0, 10.0, 11.0));

  const TFields monitor = ZeroingMonitor{}.Body();
  Receive(TBrokerMessage::ZeroingMonitor, monitor);
  const auto watch = PostedAlone<KrovanRiskZeroingMonitorRec>(WM_KROVAN_RISK_ZEROING_MONITOR);
  EXPECT_EQ(std::tuple(watch.nBrokerID, watch.nBolsa, watch.strTicker, watch.dtCloseTime, watch.strAccount,
                       watch.strSubAccount, Ord(watch.OrderCloseMonitoring)),
            std::tuple(c_nBroker, 'F', "WIN", 45'000.75, "A", "S", 1));
  // A bad zeroing watch is dropped without giving up the connection.
  for (std::size_t size = 0; size < monitor.Size(); ++size) {
    // The opposite of ExpectEveryCutRefused: the cuts from 0 bytes to one byte short must not
    // raise. The count after the loop confirms that none of them posted a half-read watch.
    EXPECT_NO_THROW(Receive(TBrokerMessage::ZeroingMonitor, TFields().Raw(TByteSpan(monitor.Bytes()).first(size))));
  }
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// The rules are a single message that is posted at once, while the summary is collected over
// several messages until the last.
TEST_F(RulesMessages, TheUsersOwnRiskRulesAndTheirSummary) {
  Receive(TBrokerMessage::RiskRules, RiskRules{}.Body());
  const auto rules = Posted<TVelmarRiskInner>(WM_KROVAN_RISK_INFO);
  // The wallet number does not fit into 32 bits. Cut down to them, 0x1'0000'0002 would read as 2.
  EXPECT_EQ(std::tuple(rules.nBrokerID, rules.nMessageID, rules.strAccount, rules.strSubAccount, rules.nWalletID,
                       rules.bMarketPriceBaseline),
            std::tuple(c_nBroker, 5, "A", "S", 0x1'0000'0002, true));
  // Each switch is paired with its limit, and the limit is kept even where the switch is off, as
  // with the gain of 200.0 and the 6 closed operations.
  EXPECT_EQ(std::tuple(rules.bEnableMaxLoss, rules.dMaxLoss, rules.bEnableMaxGain, rules.dMaxGain,
                       rules.bEnableMaxDrawDown, rules.dMaxDrawDown, rules.bEnableMaxConsecutiveLosses,
                       rules.nMaxConsecutiveLosses, rules.bEnableMaxClosedOperations, rules.nMaxClosedOperations),
            std::tuple(true, 100.0, false, 200.0, true, 300.0, true, 4, false, 6));
  EXPECT_EQ(std::tuple(rules.bEnableRejectOrders, rules.dtRejectOrders, rules.bEnableRejectChanges,
                       rules.dtRejectChanges, rules.bNotifyNear, rules.bPlotRisk, static_cast<int>(rules.pcCurrency)),
            std::tuple(true, 0.5, false, 0.75, true, false, 2));
  EXPECT_EQ(std::tuple(rules.bEnableBatchQty, rules.dBatchQty, rules.bEnableBatchPos, rules.dBatchPos,
                       Ord(rules.RiskType), rules.bBlockDay),
            std::tuple(true, 10.0, false, 20.0, 1, true));
  ExpectEveryCutRefused(TBrokerMessage::RiskRules, RiskRules{}.Body(), RiskRules{}.Body().Size());

  // Each item states its length, itself included; the next one starts that many bytes on.
  Receive(TBrokerMessage::RiskSummary,
          RiskSummary{.nMessageID = 7, .lstItems = {RiskSummaryItem{.nPadding = 3}, RiskSummaryItem{}}}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::RiskSummary, RiskSummary{.nMessageID = 8, .bLast = true}.Body());
  const auto summaries = Posted<std::vector<TVelmarRiskInnerSummary>>(WM_KROVAN_RISK_SUMMARY);
  ASSERT_EQ(summaries.size(), 2U);
  // The messages stay separate entries, each with its own id, and are not merged into one. The
  // closing message counts as an entry as well, so there are two.
  EXPECT_EQ(std::tuple(summaries[0].nMessageID, summaries[0].lstItems.size(), summaries[1].nMessageID),
            std::tuple(7, 2U, 8));
  const TVelmarRiskInnerSummaryItem& second = summaries[0].lstItems.at(1);
  // The second item reads correctly, which shows that the padding of the first was skipped.
  EXPECT_EQ(std::tuple(second.strAccount, second.nWalletID, Ord(second.State), second.dtUntil, second.strMessage,
                       Ord(second.BlockReason)),
            std::tuple("A", 3, 1, 0.5, "m", 2));
  // An item whose stated length is shorter than its own length field.
  EXPECT_THROW(Receive(TBrokerMessage::RiskSummary,
                       TFields().I64(7).U8(0).I32(1).U8(1).U16(1).Append(RiskSummaryItem{}.Content())),
               Exception);
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Simulator messages begin with a layout version. A version above the known one is ignored without
// an exception, and so is a message that is too short: neither ends the connection, unlike the
// cuts of the account messages.
TEST_F(RulesMessages, SimulatorSettingsOfANewerLayoutArePassedOver) {
  using enum TRecordingRoutingManager::TOperation;
  Receive(TBrokerMessage::SimRisk, SimRisk{.nVersion = 3}.Body());
  // Nothing is handed over, and no exception was raised either.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::SimRisk, SimRisk{}.Body());
  const auto risk = Handed<TKrovanSimRiskUpdateRec>(SafeAddSimRiskUpdateResponse).at(0);
  EXPECT_EQ(std::tuple(risk.nBrokerID, risk.strAccountID, risk.dMaxGainRule, risk.dLossDrawDown, risk.nLeverage,
                       risk.nProfileID, risk.dMaxFinancialExposure),
            std::tuple(c_nBroker, "A", 1.0, 5.0, 6, 7, 8.0));
  EXPECT_EQ(std::tuple(risk.bCheckGain, risk.bCheckLoss, risk.bCheckQtyExposure, risk.bTrailing, risk.bIsBlocked,
                       risk.bChargeSwap, risk.pcTradedCurrency, risk.bRiskEnabled),
            std::tuple(true, false, true, true, false, false, 3, true));
  // A bad one is dropped and the connection stays.
  for (std::size_t size = 0; size < SimRisk{}.Body().Size(); ++size) {
    // The body is built anew for each cut. The temporary lives until the end of the full
    // expression, so the span into it is valid while Receive runs.
    EXPECT_NO_THROW(Receive(TBrokerMessage::SimRisk, TFields().Raw(TByteSpan(SimRisk{}.Body().Bytes()).first(size))));
  }

  // Marked as full and last, so it would be handed over at once if its version were accepted. It
  // must also leave no rule behind, which the count of two further down confirms.
  Receive(TBrokerMessage::SimAssetRules,
          SimAssetRules{.nVersion = 1, .lstRulesConfig = {{}}, .bFull = true, .bLast = true}.Body());
  Receive(TBrokerMessage::SimAssetRules, SimAssetRules{.lstRulesConfig = {{.lstMultipliers = {0.5, 0.25}}}}.Body());
  // A part for another account, sent while A is still open. The lists are kept by account: closing
  // that of A neither includes group 9 nor releases B.
  Receive(TBrokerMessage::SimAssetRules,
          SimAssetRules{.strAccountID = "B", .lstRulesConfig = {{.nGroupID = 9}}}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::SimAssetRules,
          SimAssetRules{.lstRulesConfig = {{.nGroupID = 2}}, .bFull = true, .bLast = true}.Body());
  const auto rules = Handed<TKrovanSimAssetRuleResponse>(SafeAddSimAssetRuleResponse);
  ASSERT_EQ(rules.size(), 1U);
  // One rule from each of the two accepted parts for A, in the order sent. The flag bFull was set
  // in the closing part alone, and the response has it.
  EXPECT_EQ(std::tuple(rules[0].nBrokerId, rules[0].strAccountID, rules[0].bFull, rules[0].lstRulesConfig.size()),
            std::tuple(c_nBroker, "A", true, 2U));
  const TKrovanSimAssetRuleConfig& first = rules[0].lstRulesConfig[0];
  EXPECT_EQ(std::tuple(first.bActive, first.nExposureQty, first.dBaseCommission, first.dBuySwap, first.dSellSwap,
                       first.nGroupID, Ord(first.ctCommissionType), Ord(first.stSwapType)),
            std::tuple(true, 50, 1.5, 2.5, 3.5, 1, 1, 2));
  EXPECT_THAT(first.lstMultipliers, ElementsAre(0.5, 0.25));
  // Account A's list was handed over and starts again.
  Receive(TBrokerMessage::SimAssetRules, SimAssetRules{.bLast = true}.Body());
  // A closing message without rules still gives a response, here with an empty list, which shows
  // that the earlier rules were cleared when they were handed over.
  EXPECT_THAT(Handed<TKrovanSimAssetRuleResponse>(SafeAddSimAssetRuleResponse).at(0).lstRulesConfig,
              testing::IsEmpty());
  // Three multipliers announced and one sent.
  Receive(TBrokerMessage::SimAssetRules,
          SimAssetRules{.lstRulesConfig = {{.lstMultipliers = {0.5}, .nMultipliers = 3}}, .bFull = true, .bLast = true}
              .Body());
  // The message said that it was the last, yet no response is given and no exception is raised:
  // the rules that it breaks off in are not handed over in part.
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// Groups are collected under their id until a last message. A message that repeats an id already
// held is refused as a whole, and the groups collected before it stay.
TEST_F(RulesMessages, AssetGroupsJoinUntilTheLastAndADuplicateLeavesThemAsTheyWere) {
  using enum TRecordingRoutingManager::TOperation;
  // The literal is split because a hexadecimal escape takes in all hex digits that follow. Written
  // in one piece, the e of "es" would become part of \xF5. The bytes E7 and F5 are expected back
  // as UTF-8.
  Receive(TBrokerMessage::AssetGroups, SimAssetGroups{.lstGroups = {{1,
                                                                     "A\xE7\xF5"
                                                                     "es"}},
                                                      .bLast = false}
                                           .Body());
  // A newer layout is passed over even though it would close the list. Otherwise group 2 would be
  // named New in the result.
  Receive(TBrokerMessage::AssetGroups, SimAssetGroups{.nVersion = 1, .lstGroups = {{2, "New"}}}.Body());
  // Group 3 is new but stands in the same message as the repeated id 1. The result has neither
  // group 3 nor the name Again, so the message is checked before anything of it is kept. It does
  // not close the list either.
  Receive(TBrokerMessage::AssetGroups, SimAssetGroups{.lstGroups = {{3, "Fx"}, {1, "Again"}}}.Body());
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(TBrokerMessage::AssetGroups, SimAssetGroups{.lstGroups = {{2, "Futuros"}}}.Body());
  const auto response = Handed<TKrovanSimAssetGroupsResponse>(SafeAddSimAssetGroupsResponse).at(0);
  EXPECT_EQ(std::tuple(response.nBrokerId, response.bFull), std::tuple(c_nBroker, true));
  // The map is ordered by its key, so the positions are those of the ids. The pairs are spelled
  // out with the map's own element type, whose key is const.
  EXPECT_THAT(response.dctAssetGroups, ElementsAre(std::pair<const std::uint8_t, std::string>(1, "A\u00E7\u00F5es"),
                                                   std::pair<const std::uint8_t, std::string>(2, "Futuros")));
  // Id 1 was used in the list before. It is accepted here because that list was handed over, and
  // one entry shows that nothing of it remains.
  Receive(TBrokerMessage::AssetGroups, SimAssetGroups{.lstGroups = {{1, "Outra"}}}.Body());
  EXPECT_EQ(Handed<TKrovanSimAssetGroupsResponse>(SafeAddSimAssetGroupsResponse).at(0).dctAssetGroups.size(), 1U);

  Receive(TBrokerMessage::SimReset, SimAccountReset{}.Body());
  const auto reset = PostedAlone<TSimResetAccount>(WM_SIMRESETACCOUNT_RESULT);
  // This record keeps the broker's number in 64 bits. The cast gives both tuples the same type at
  // that place.
  EXPECT_EQ(std::tuple(reset.nBrokerID, reset.nMessageID, reset.strAccount, reset.strSubAccount),
            std::tuple(std::int64_t{c_nBroker}, 0, "A", "S"));
  EXPECT_NO_THROW(Receive(TBrokerMessage::SimReset, TFields().Text8("A")));  // without its sub-account
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// A failed change of a simulator's balance is shown to the user, unless its layout is newer than we know.
TEST_F(RulesMessages, ABalanceChangeAnswerOfANewerLayoutHasNoEffect) {
  // Wraps the same body in an answer of the given version, so that the version is the sole
  // difference between the two first cases.
  const auto answer = [&](std::int32_t nVersion) {
    Receive(RiskServiceAnswer(TRiskAnswer::SimChangeBalance, nVersion, SimChangeBalanceResult{}.Body()));
  };
  // The effect is observed through the log, where a pop-up leaves a line. The count runs on over
  // the test and is not reset, so the values expected below are totals: 0, then 1, and still 1.
  const auto popUps = [&] { return m_Log.Count("[EmptyHandle] | Message=WM_NEW_POPUP"); };
  // The newer layout is sent first, while the count is still zero.
  answer(1);
  EXPECT_EQ(popUps(), 0);
  answer(0);
  EXPECT_EQ(popUps(), 1);
  // A short one is dropped and the connection stays.
  EXPECT_NO_THROW(Receive(RiskServiceAnswer(TRiskAnswer::SimChangeBalance, 0, TFields().I32(1).I32(c_nBroker))));
  EXPECT_EQ(popUps(), 1);
}

// The price of an order for a broker that has not yet said its protocol version goes out in ten-thousandths.
TEST_F(RulesMessages, AnOrderForABrokerOfNoKnownVersionSendsItsPriceScaled) {
  // The order goes out to the peer, so this test needs a logged-in connection to read from and not
  // just the manager.
  auto peer = LogIn();
  constexpr std::int32_t c_nUnknownBroker = 99;
  KrovanNewOrderRec order = PetrLimitBuy(1, c_nUnknownBroker);
  // The expected bytes are a default request in which just the price and the broker are changed.
  // The order has to agree with that request in the rest, the wallet included.
  order.nWalletID = 7;
  RoteamentoSendOrder(order);
  // The price in ten-thousandths: 10.0312 x 10'000 = 100'312.
  TBytes expected = NewOrderRequest{.Terms = {.nScaledPrice = 100'312}}.Bytes();
  // Patches one byte in place of building the frame for another broker. That works because 99 fits
  // into a byte; a larger number would need the neighbouring bytes changed too.
  expected[4] = c_nUnknownBroker;
  peer.Expect(expected);
}

// These answers share one envelope with a kind, a version and a body. The kind selects the reader
// and the message id under which the record is posted.
TEST_F(RulesMessages, TheRiskServicesAnswersGoEachToItsReceiver) {
  Receive(RiskServiceAnswer(TRiskAnswer::ExchangeLimitResult, 0, ExchangeLimitResult{}.Body()));
  const auto changed = PostedAlone<KrovanAccountExchangeLimitResultRec>(WM_KROVAN_EXCHANGE_LIMIT_RETURN);
  EXPECT_EQ(
      std::tuple(changed.nBrokerID, changed.strRequestID, changed.strAccount, changed.bSuccess, changed.strMessage),
      std::tuple(c_nBroker, "r1", "A", true, "ok"));

  Receive(RiskServiceAnswer(TRiskAnswer::ExchangeLimitValues, 0, ExchangeLimitValues{}.Body()));
  const auto limits = PostedAlone<TKrovanAccountExchangeLimitValueResult>(WM_KROVAN_GET_EXCHANGE_LIMIT_RETURN);
  // The amounts are numbered 1.0 to 7.0, so a field that is read out of turn is recognised by its
  // value.
  EXPECT_EQ(std::tuple(limits.strAccount, limits.dFinancial, limits.dAvailableFinancial, limits.dBMFClosedPnl,
                       limits.dLimitWarratiesBalance, limits.dMaxAcceptableLoss, limits.dAllocatedBMFLimit,
                       limits.dZeroingPercentage),
            std::tuple("A", 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0));

  Receive(RiskServiceAnswer(TRiskAnswer::ExchangeLimitSummary, 0, ExchangeLimitSummary{}.Body()));
  const auto summary = PostedAlone<TKrovanAccountExchangeLimitSummary>(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_SUMMARY);
  EXPECT_EQ(std::tuple(summary.nBrokerID, Ord(summary.MarginType)), std::tuple(c_nBroker, 1));

  Receive(RiskServiceAnswer(TRiskAnswer::ChallengeInfo, 2, ChallengeInfo{}.Body()));
  const auto info = PostedAlone<KrovanAccountChallengeInfoRec>(WM_KROVAN_ACCOUNT_CHALLENGE_INFO_RESULT);
  // The version of the envelope, 2, is passed on in the record. The answer to a balance change, in
  // contrast, is ignored from version 1 on.
  EXPECT_EQ(
      std::tuple(info.nVersion, info.nBrokerID, info.strAccount, info.strRiskName, info.dInitialBalance, info.dBalance,
                 info.dTodayResult, info.dTotalResult, info.nProfileID, info.bIsBlocked, info.strBlockedMessage),
      std::tuple(2, c_nBroker, "A", "Risco", 1000.0, 1100.0, 50.0, 100.0, 3, true, "why"));

  Receive(RiskServiceAnswer(TRiskAnswer::ChallengeUpdate, 1, ChallengeUpdate{}.Body()));
  const auto update = PostedAlone<KrovanAccountChallengeUpdateRec>(WM_KROVAN_ACCOUNT_CHALLENGE_RESULT);
  // The challenge number needs more than 32 bits and the user's challenge number is negative, so
  // both the width and the sign of the fields are put to the test.
  EXPECT_EQ(std::tuple(update.nVersion, update.strAccount, update.nChallengeID, update.strChallengeName,
                       Ord(update.Status), update.nFase, update.nUserChallengeID, update.bActive),
            std::tuple(1, "A", 0x1'0000'0004, "Desafio", 2, 3, -6, true));

  // The document of the terms in two chunks, the second of which has the last word on the request and the text.
  Receive(RiskServiceAnswer(TRiskAnswer::ExchangeLimitTerms, 0, ExchangeLimitTermsChunk{}.Body()));
  // The first chunk is kept and not posted, since it does not say that it is the last.
  EXPECT_EQ(m_Manager.Discard(), 0U);
  Receive(
      RiskServiceAnswer(TRiskAnswer::ExchangeLimitTerms, 0,
                        ExchangeLimitTermsChunk{
                            .strRequestID = "r2", .bSuccess = true, .strMessage = "ok", .strChunk = "de", .bLast = true}
                            .Body()));
  const auto terms =
      PostedAlone<TKrovanAccountExchangeLimitTermsResultRec>(WM_KROVAN_ACCOUNT_EXCHANGE_LIMIT_TERMS_RETURN);
  // The bytes of both chunks are joined in the order of arrival, 3 + 2 = 5 for "abcde". The
  // request id, the success flag and the text are those of the closing chunk.
  EXPECT_EQ(std::tuple(terms.nBrokerID, terms.strRequestID, terms.bSuccess, terms.strMessage, terms.nFileSize,
                       std::string(terms.arFile.begin(), terms.arFile.end())),
            std::tuple(c_nBroker, "r2", true, "ok", 5, "abcde"));
  // A chunk that states more bytes than it has.
  EXPECT_THROW(
      Receive(RiskServiceAnswer(
          TRiskAnswer::ExchangeLimitTerms, 0,
          ExchangeLimitTermsChunk{.strRequestID = "r", .bSuccess = true, .nChunkSize = 9, .bLast = true}.Body())),
      Exception);

  // The body is a valid one for another kind, so that the unknown kind alone is the reason for
  // passing it over. The zero after it also covers the refused chunk above, which had claimed to
  // be the last.
  Receive(RiskServiceAnswer(TRiskAnswer::Unknown, 0, ExchangeLimitResult{}.Body()));
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// The gain rule's delta in both slots, and a loss rule with a stop rule.
OcoDefinition Definition(double dtHour, std::string_view name = "oco") {
  // The number does not fit into 32 bits. The gain side is switched on and the loss side is left
  // at its default, though both have a rule; the change test checks that the two are kept apart.
  return OcoDefinition{.nStrategyID = 0x1'0000'0004,
                       .strName = std::string(name),
                       .bGain = true,
                       .bCloseAtHour = true,
                       .dtHour = dtHour,
                       .lstGain = {{.nOrderType = 2, .dFirstDelta = 3, .dSecondDelta = 4, .dStopOffset = 5}},
                       .lstLoss = {{.nOrderType = 4,
                                    .dFirstDelta = 6,
                                    .dSecondDelta = 7,
                                    .Stop = StopRule{.bBreakEven = true, .dTrailStep = 8, .nPriceAdjust = 1}}}};
}

// The three messages go through three different operations of the manager, one record each, and
// none waits for another.
TEST_F(RulesMessages, AStrategysResultOrderAndChangeGoToTheManager) {
  using enum TRecordingRoutingManager::TOperation;
  // The accented bytes are in the broker's single-byte character set. In "n\xE3o" no split is
  // needed, because o is not a hex digit.
  Receive(TBrokerMessage::StrategyResult, StrategyResult{.Key = {.strClOrdID = "C\xE7"}, .strMsg = "n\xE3o"}.Body());
  const auto result = Handed<StrategyResultRec>(SafeAddFullStrategy).at(0);
  EXPECT_EQ(std::tuple(result.nBrokerID, result.nVelmarID, result.strAccountID, result.strSubAccountID,
                       result.strClOrdID, result.nStrategyID, result.nMessageID, result.srStatus, result.strMsg),
            std::tuple(c_nBroker, -1, "A", "S", "C\u00E7", 4, 9, StrategyRequestStatus::srRejected, "n\u00E3o"));

  Receive(TBrokerMessage::StrategyOrder, StrategyOrder{}.Body());
  const auto order = Handed<StrategyOrderRec>(SafeAddStrategyOrder).at(0);
  // The message id and the rule's component index are -1 in the record, while the rule index of 1
  // is a real position.
  EXPECT_EQ(std::tuple(order.nBrokerID, order.nMessageID, order.strClOrdID, order.nStrategyID, order.nVelmarID,
                       order.ooType, order.oetExecType, order.nRuleIndex, order.nRuleCompIndex),
            std::tuple(c_nBroker, -1, "C", 4, 77, TOCOOrderType::ooLoss, TOrderExecType::oetClosedStrategy, 1, -1));

  Receive(TBrokerMessage::StrategyChange, StrategyChange{.Strategy = Definition(0.75)}.Body());
  const auto change = Handed<StrategyReturnRec>(SafeAddOCOStrategyModification).at(0);
  // The closing hour of 0.75 is a valid time, so its switch stays on. The loss side is off, and
  // yet its rule is delivered, as the lookup further down shows.
  EXPECT_EQ(
      std::tuple(change.strClOrdID, change.Strategy.nStrategyID, change.Strategy.strName, change.Strategy.bEnabledGain,
                 change.Strategy.bEnabledLoss, change.Strategy.bEnableHour, change.Strategy.dtHourClose),
      std::tuple("C", 0x1'0000'0004, "oco", true, false, true, 0.75));
  const StrategyOrderRule& gain = change.Strategy.lstProfitRules.at(0);
  // Without a stop rule in the message the switch is off and the nested stop rule keeps its zero.
  // The order type arrives as an enumerator, 2 being the limit order.
  EXPECT_EQ(std::tuple(gain.OrderType, gain.dPriceDelta, gain.dStopDelta, gain.dStopOffset, gain.bUseStopRule,
                       gain.StopRule.dTrailFreq),
            std::tuple(TOrderType::botLimit, 3.0, 4.0, 5.0, false, 0.0));
  const StrategyOrderRule& loss = change.Strategy.lstLossRules.at(0);
  // The stop rule is present and switches the break-even on and the trailing off. The trail step
  // of 8.0 is kept all the same: a switch that is off does not clear its value.
  EXPECT_EQ(std::tuple(loss.dPriceDelta, loss.dStopDelta, loss.bUseStopRule, loss.StopRule.bEnabledBreak,
                       loss.StopRule.bEnabledTrail, loss.StopRule.dTrailFreq, Ord(loss.StopRule.PriceAdjust)),
            std::tuple(6.0, 7.0, true, true, false, 8.0, 1));

  // A closing time that is no date-time switches the closing hour off.
  Receive(TBrokerMessage::StrategyChange, StrategyChange{.Strategy = Definition(1e300)}.Body());
  const auto offHour = Handed<StrategyReturnRec>(SafeAddOCOStrategyModification).at(0);
  // The message had the switch on. It is the unusable 1e300 that turns it off and puts the time at
  // 0.0, while the strategy as a whole is still handed over.
  EXPECT_EQ(std::tuple(offHour.Strategy.bEnableHour, offHour.Strategy.dtHourClose), std::tuple(false, 0.0));
}

// An entry of the list of all active strategies, whose stated length may announce a wallet id.
TFields SizedEntry(std::string_view clOrdID, std::optional<std::int64_t> nWalletID) {
  // SizedFields puts a length before the entry. With a wallet number the length covers it; without
  // one the length ends before it, and that is how the reader can tell the two forms apart.
  return ActiveStrategy{.strClOrdID = std::string(clOrdID), .StrategyRec = Definition(0), .nWalletID = nWalletID}
      .SizedFields();
}

// Takes the entries as ready bytes, so that a test can mix sized, plain and deliberately broken
// ones in the same list.
TFields ActiveStrategyList(std::int64_t nMessageID, std::vector<TFields> entries, std::uint8_t nStatus) {
  return ActiveStrategies{.nMessageID = nMessageID, .lstEntries = std::move(entries), .nStatus = nStatus}.Body();
}

// Parts with status 2 keep the list open and are joined; status 1 closes it. The older message has
// entries without a length and is closed by status 4 here.
TEST_F(RulesMessages, ActiveStrategiesJoinUntilAStatusClosesTheList) {
  using enum TRecordingRoutingManager::TOperation;
  Receive(TBrokerMessage::ActiveStrategies, ActiveStrategyList(1, {SizedEntry("C1", std::nullopt)}, 2));
  Receive(TBrokerMessage::ActiveStrategies, ActiveStrategyList(2, {SizedEntry("C2", 0x1'0000'0005)}, 2));
  EXPECT_EQ(m_Manager.Discard(), 0U);
  // The closing part has no entries of its own; it only releases what the two parts before it
  // brought.
  Receive(TBrokerMessage::ActiveStrategies, ActiveStrategyList(3, {}, 1));
  const auto active = Handed<ActiveStrategiesRec>(SafeAddActiveStrategies);
  ASSERT_EQ(active.size(), 1U);
  // The record takes the message id of the part that closed the list, 3, and not that of the
  // first.
  EXPECT_EQ(std::tuple(active[0].nBrokerID, active[0].strAccountID, active[0].nMessageID),
            std::tuple(c_nBroker, "A", 3));
  ASSERT_EQ(active[0].lstActiveStrategies.size(), 2U);
  const ActiveStrategyRec& first = active[0].lstActiveStrategies[0];
  // An entry whose length announces no wallet has wallet 0. Its strategy rules were read in full,
  // as the one loss rule shows.
  EXPECT_EQ(std::tuple(first.strSubAccountID, first.strClOrdID, first.nStrategyID, first.nWalletID,
                       first.StrategyRec.lstLossRules.size()),
            std::tuple("S", "C1", 0x1'0000'0004, 0, 1U));
  // The wallet is read in 64 bits; in 32 it would be 5.
  EXPECT_EQ(active[0].lstActiveStrategies[1].nWalletID, 0x1'0000'0005);

  // Fields gives the entry without a length in front, which is the layout of the older message.
  // Two equal entries are sent so that the second is found only if the first was consumed exactly.
  const TFields plain = ActiveStrategy{.strClOrdID = "C3", .StrategyRec = Definition(0)}.Fields();
  Receive(TBrokerMessage::OldActiveStrategies, ActiveStrategyList(4, {plain, plain}, 4));
  const auto old = Handed<ActiveStrategiesRec>(SafeAddActiveStrategies).at(0);
  ASSERT_EQ(old.lstActiveStrategies.size(), 2U);
  // The older layout cannot state a wallet, and -1 marks that. In the newer one an entry without a
  // wallet has 0.
  EXPECT_EQ(std::tuple(old.lstActiveStrategies[1].strClOrdID, old.lstActiveStrategies[1].nWalletID),
            std::tuple("C3", -1));

  // A stated length of nothing announces no wallet; only a negative one is refused.
  Receive(
      TBrokerMessage::ActiveStrategies,
      ActiveStrategyList(
          5, {TFields().I32(0).Append(ActiveStrategy{.strClOrdID = "C4", .StrategyRec = Definition(0)}.Fields())}, 1));
  // The entry is read in full in spite of its stated length of 0, so the length is used to look
  // for the wallet and not to limit the entry.
  EXPECT_EQ(Handed<ActiveStrategiesRec>(SafeAddActiveStrategies).at(0).lstActiveStrategies.at(0).nWalletID, 0);
  EXPECT_THROW(Receive(TBrokerMessage::ActiveStrategies, ActiveStrategyList(5, {TFields().I32(-1).Text8("S")}, 1)),
               Exception);
  EXPECT_EQ(m_Manager.Discard(), 0U);

  // A count of rules that the message cannot hold is refused before anything is sized by it.
  EXPECT_THROW(
      Receive(TBrokerMessage::StrategyChange,
              TFields().Text8("A").Text8("S").Text8("C").I64(4).Text8("o").Zeros(3).Double(0).U8(0).I32(0x7FFF'FFFF)),
      Exception);
  EXPECT_EQ(m_Manager.Discard(), 0U);
}

// An answer with the active strategies ends its request, whatever part of the list it is: only the other request is
// left unanswered when the minute runs out.
TEST_F(RulesMessages, AnActiveStrategiesAnswerEndsItsRequest) {
  // The requests are sent over a real connection, as it is their timing out that the test watches.
  auto peer = LogIn();
  for (const std::int64_t id : {1, 2}) {
    RoteamentoRequestActiveOCOStrategies(c_nBroker, "A", id);
    // Waits until the request has reached the peer, so that both are pending before the answer
    // comes.
    peer.ExpectId(Code(TToServer::BrokerRequest));
  }
  // Answers request 1 with status 2, a part after which the list is still open. If the request
  // were to end with the list, 1 would be named in the reason below as well.
  Receive(TBrokerMessage::ActiveStrategies, ActiveStrategyList(1, {}, 2));
  // The result does not matter here; the manager is just cleared.
  m_Manager.Discard();
  // Moves the time on by the minute after which an unanswered request makes the client give up the
  // connection.
  Pass(peer, 60s);
  auto reason = sandbox::ReadBody(peer.ExpectId(Code(TToServer::CloseReason)));
  // The code comes before the text in the body and the reader moves along it, so the two must be
  // read in this order.
  EXPECT_EQ(reason.U8(), 11);
  // Matched by its end, because the text before the list of ids is of no interest here. Id 2 alone
  // is named, so request 1 had been taken off the list.
  EXPECT_THAT(reason.Text16(), testing::EndsWith(" MessageIDs =  2(0)"));
}

}  // namespace
}  // namespace velmar::test
