/*
 * Checks what a broker answers about validities, order types, icebergs, stop edits, day trade and
 * UTC, both from the permission entries it was defined with and from fallbacks keyed by agent
 * code. Every test gets brokers from the fixture, which applies a definition to a real TCorretora,
 * and then queries Capabilities(), mostly with a one-byte exchange code. List names come back
 * translated, so the fixture selects English before anything is compared. Two tests also build a
 * TCorretora directly, because they vary its name or its connection state instead of its
 * permissions.
 */
#include <gtest/gtest.h>

#include "core/translator.h"
#include "model/market/exchange_manager.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/brokers/corretora.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using enum TOrderValidity;
using enum TOrderType;
using enum TPermissionGroup;

// The tests pair each code with one permission group: 'B' is answered from bpgBovespa entries, 'F'
// from bpgBMF and 'N' from bpgOthers.
constexpr std::uint8_t c_nBovespa = 'B';
constexpr std::uint8_t c_nBMF = 'F';
constexpr std::uint8_t c_nOther = 'N';

// Leaves every other field at its default, so a test that fills one list sees the effect of that
// list.
BrokerPermissionRec Permission(TPermissionGroup group) {
  BrokerPermissionRec permission;
  permission.PermissionGroup = group;
  return permission;
}

class CorretoraCapabilities : public testing::Test {
 protected:
  CorretoraCapabilities() {
    UseLanguage(TVelmarLanguage::EN_US);
    // The members are already constructed when this body runs, so the global gets a live manager.
    g_ExchangeManager = &m_Exchanges;
  }
  // Runs before the members are destroyed, so the global is cleared while m_Exchanges still
  // exists.
  ~CorretoraCapabilities() override { g_ExchangeManager = nullptr; }

  // A broker with these permissions and agent code, as the routing server defines it.
  std::unique_ptr<TCorretora> Broker(std::vector<BrokerPermissionRec> permissions, std::int32_t agent = 1,
                                     std::int32_t brokerID = 7, TBrokerAccessType access = TBrokerAccessType::batDMA1) {
    auto broker = std::make_unique<TCorretora>(m_Owner.BrokerServices(), brokerID);
    BrokerDesc definition;
    definition.strNome = "Broker";
    definition.nAgenteID = agent;
    definition.batAccessType = access;
    // The parameter is a copy, so a test can build several brokers from the same permission
    // record.
    definition.lstPermission = std::move(permissions);
    broker->UpdateBrokerDefinition(definition);
    return broker;
  }

  // Members are built in this order and destroyed in reverse, so the folder exists before the
  // owner and outlives it.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRoutingOwner m_Owner;
  TExchangeManager m_Exchanges;
};

// Takes any list of (name, value) pairs, here validities and order types. It keeps the list order,
// so comparing its result checks the order as well as the names.
std::vector<std::string> Names(const auto& list) {
  std::vector<std::string> names;
  for (const auto& [name, value] : list) names.push_back(name);
  return names;
}

// With no entries, the validity list, market orders and stop edits fall back to rules by agent
// code. Order types, CanSendOrder, HasValidity and iceberg have no such fallback and answer empty
// or false.
TEST_F(CorretoraCapabilities, WithoutPermissionsTheAgentTablesDecide) {
  const auto broker = Broker({});
  EXPECT_EQ(Names(broker->Capabilities().GetListValidity(c_nBovespa)),
            (std::vector<std::string>{"Today", "Until", "Fill or Kill", "Good till cancelled"}));
  const auto list = broker->Capabilities().GetListValidity(c_nBovespa);
  EXPECT_EQ(list[1].second, btfGoodTillDate);
  EXPECT_EQ(list[3].second, btfGoodTillCancel);
  // Agent 308 gets a shorter default list than agent 1, without "Fill or Kill" and "Good till
  // cancelled".
  EXPECT_EQ(Names(Broker({}, 308)->Capabilities().GetListValidity(c_nBovespa)),
            (std::vector<std::string>{"Today", "Until"}));
  EXPECT_TRUE(broker->Capabilities().GetListOrderTypes(c_nBovespa).empty());
  EXPECT_FALSE(broker->Capabilities().CanSendOrder(c_nBovespa, botLimit));
  // The default list above offers "Today", yet HasValidity is false: the fallback entries do not
  // count for it.
  EXPECT_FALSE(broker->Capabilities().HasValidity(c_nBovespa, btfDay));
  EXPECT_FALSE(broker->Capabilities().HasIceberg(c_nBovespa));

  struct TCase {
    std::int32_t nAgent;
    bool bMarketOnB, bMarketOnF, bEditStop;
  };
  // Four different outcomes: market orders on 'B' only with or without stop edits, no market
  // orders at all, and no restriction. Agents 37 and 115 share one.
  const TCase cases[] = {{232, true, false, true},
                         {37, true, false, false},
                         {90, false, false, true},
                         {1, true, true, true},
                         {115, true, false, false}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.nAgent);
    const auto agent = Broker({}, test.nAgent);
    EXPECT_EQ(agent->Capabilities().HasMarketOrder(c_nBovespa), test.bMarketOnB);
    EXPECT_EQ(agent->Capabilities().HasMarketOrder(c_nBMF), test.bMarketOnF);
    EXPECT_EQ(agent->Capabilities().CanEditStop(c_nBovespa), test.bEditStop);
  }
}

TEST_F(CorretoraCapabilities, EveryAgentOfTheTablesHasItsOwnMarketAndStopRules) {
  struct TCase {
    std::int32_t nAgent;
    bool bMarketOnB, bMarketOnF, bEditStop;
  };
  // The rows follow four patterns. For example, 3 has market orders on 'B' only and may edit
  // stops, 37 is the same without stop edits, 15 has no market orders but may edit stops, and 2
  // may do everything.
  const TCase cases[] = {
      {3, true, false, true},   {37, true, false, false}, {74, true, false, false},  {82, true, false, false},
      {86, true, false, false}, {88, true, false, false}, {115, true, false, false}, {186, true, false, true},
      {227, true, false, true}, {232, true, false, true}, {262, true, false, true},  {386, true, false, true},
      {15, false, false, true}, {90, false, false, true}, {93, false, false, true},  {107, false, false, true},
      {2, true, true, true},    {38, true, true, true},   {85, true, true, true},    {308, true, true, true},
      {4090, true, true, true}, {0, true, true, true}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.nAgent);
    const auto agent = Broker({}, test.nAgent);
    EXPECT_EQ(agent->Capabilities().HasMarketOrder(c_nBovespa), test.bMarketOnB);
    EXPECT_EQ(agent->Capabilities().HasMarketOrder(c_nBMF), test.bMarketOnF);
    // 'N' shares the 'F' column: agent 232 has market orders on 'B' but on neither of the other
    // two.
    EXPECT_EQ(agent->Capabilities().HasMarketOrder(c_nOther), test.bMarketOnF);
    EXPECT_EQ(agent->Capabilities().CanEditStop(c_nBovespa), test.bEditStop);
    // The stop rule depends on the agent and not on the exchange, so 'B' and 'N' share one column.
    EXPECT_EQ(agent->Capabilities().CanEditStop(c_nOther), test.bEditStop);
  }
}

TEST_F(CorretoraCapabilities, ValiditiesComeFromTheFirstEntryOfTheGroupAndSkipTwo) {
  BrokerPermissionRec first = Permission(bpgOthers);
  // Four validities go in and two come out: btfAtTheClose and btfGoodForAuction are left out of
  // the list, and the test below finds HasValidity false for btfAtTheClose too.
  first.arValidateType = {btfDay, btfAtTheClose, btfGoodForAuction, btfGoodTillCancel};
  first.bEditStop = false;
  first.bHasIceberg = true;
  BrokerPermissionRec second = Permission(bpgOthers);
  second.arValidateType = {btfFillOrKill};
  second.bEditStop = true;
  const auto broker = Broker({first, second}, 37);

  const auto list = broker->Capabilities().GetListValidity(c_nOther);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Today", "Good till cancelled"}));
  EXPECT_EQ(list[0].second, btfDay);
  EXPECT_EQ(list[1].second, btfGoodTillCancel);
  EXPECT_TRUE(broker->Capabilities().HasValidity(c_nOther, btfGoodTillCancel));
  EXPECT_FALSE(broker->Capabilities().HasValidity(c_nOther, btfAtTheClose));
  EXPECT_FALSE(broker->Capabilities().HasValidity(c_nOther, btfFillOrKill));  // only in the second entry
  // The second entry's true is not used.
  EXPECT_FALSE(broker->Capabilities().CanEditStop(c_nOther));
  EXPECT_TRUE(broker->Capabilities().HasIceberg(c_nOther));
  // The iceberg flag alone does not permit sending one: HasIceberg is true here while
  // CanSendIceberg stays false.
  EXPECT_FALSE(broker->Capabilities().CanSendIceberg(c_nOther));
  // Another group falls back to the defaults.
  EXPECT_EQ(broker->Capabilities().GetListValidity(c_nBovespa).size(), 4u);
  EXPECT_FALSE(broker->Capabilities().CanEditStop(c_nBovespa));  // agent 37
}

// Unlike validities, order types are collected across all entries of the group, in entry order.
// The bpgBovespa entry between the two bpgBMF ones must not leak in, so botStop stays out.
TEST_F(CorretoraCapabilities, OrderTypesJoinEveryEntryOfTheGroupAndTheLastDecidesMarketOrders) {
  BrokerPermissionRec first = Permission(bpgBMF);
  first.arOrderType = {botMarket, botLimit};
  BrokerPermissionRec other = Permission(bpgBovespa);
  other.arOrderType = {botStop};
  BrokerPermissionRec last = Permission(bpgBMF);
  last.arOrderType = {botStopLimit};
  const auto broker = Broker({first, other, last});

  const auto types = broker->Capabilities().GetListOrderTypes(c_nBMF);
  EXPECT_EQ(Names(types), (std::vector<std::string>{"Market", "Limit", "Stop Limit"}));
  EXPECT_EQ(types[2].second, botStopLimit);
  // CanSendOrder goes by the joined list, so a market order is accepted here although
  // HasMarketOrder is false below.
  EXPECT_TRUE(broker->Capabilities().CanSendOrder(c_nBMF, botMarket));
  EXPECT_TRUE(broker->Capabilities().CanSendOrder(c_nBMF, botStopLimit));
  EXPECT_FALSE(broker->Capabilities().CanSendOrder(c_nBMF, botStop));
  EXPECT_FALSE(broker->Capabilities().HasMarketOrder(c_nBMF));  // the last entry lists no market order
  // Agent 1 would have market orders here without permissions; an entry that lists only botStop
  // overrides that.
  EXPECT_FALSE(broker->Capabilities().HasMarketOrder(c_nBovespa));

  // Agent 232 has market orders on 'F' only when a permission lists them.
  BrokerPermissionRec market = Permission(bpgBMF);
  market.arOrderType = {botMarket};
  EXPECT_TRUE(Broker({market}, 232)->Capabilities().HasMarketOrder(c_nBMF));
}

TEST_F(CorretoraCapabilities, DayTrade) {
  BrokerPermissionRec dayTrade = Permission(bpgBovespa);
  dayTrade.arStrategyType = {TBrokerStrategyType::stNormal, TBrokerStrategyType::stDayTrade};
  const BrokerPermissionRec normal = Permission(bpgBovespa);

  EXPECT_TRUE(Broker({dayTrade})->Capabilities().HasDayTrade(c_nBovespa));
  // An entry after the first is enough, unlike validities, which stop at the first entry of the
  // group.
  EXPECT_TRUE(Broker({normal, dayTrade})->Capabilities().HasDayTrade(c_nBovespa));
  EXPECT_FALSE(Broker({dayTrade, normal})->Capabilities().HasDayTrade(c_nBMF));
  // Broker 54, and agent 85 below, are refused even though the entry lists day trade.
  EXPECT_FALSE(Broker({dayTrade}, 1, 54)->Capabilities().HasDayTrade(c_nBovespa));
  EXPECT_FALSE(Broker({dayTrade}, 85)->Capabilities().HasDayTrade(c_nBovespa));
  EXPECT_FALSE(Broker({normal}, 308)->Capabilities().HasDayTrade(c_nBovespa));
  // Agent 4090 and the simulator access type grant day trade with no entry at all; the plain
  // broker after them shows that it is not the default.
  EXPECT_TRUE(Broker({}, 4090)->Capabilities().HasDayTrade(c_nBovespa));
  EXPECT_TRUE(Broker({}, 1, 7, TBrokerAccessType::batSimulator)->Capabilities().HasDayTrade(c_nBovespa));
  EXPECT_FALSE(Broker({})->Capabilities().HasDayTrade(c_nBovespa));

  // IsDayTrade goes by the broker's name, not its permissions, and the match is case-sensitive:
  // "XDayTrade" passes and "Daytrade" does not.
  TCorretora named(m_Owner.BrokerServices(), 7);
  for (const auto& [name, expected] : std::vector<std::pair<std::string, bool>>{
           {"XDayTrade", true}, {"Daytrade", false}, {"DayTrade Plus", true}, {"", false}}) {
    named.SetNome(name);
    EXPECT_EQ(named.Capabilities().IsDayTrade(), expected) << name;
  }
}

TEST_F(CorretoraCapabilities, UTCBrokersAndTheReachOfTheRoutingServer) {
  EXPECT_TRUE(Broker({}, 1, 88)->Capabilities().BrokerUseUTC());  // its main exchange is international
  EXPECT_FALSE(Broker({Permission(bpgBovespa)})->Capabilities().BrokerUseUTC());
  // One bpgOthers entry is enough, even beside a bpgBovespa one.
  EXPECT_TRUE(Broker({Permission(bpgBovespa), Permission(bpgOthers)})->Capabilities().BrokerUseUTC());

  using enum TBrokerConnectionState;
  TCorretora broker(m_Owner.BrokerServices(), 7);
  // The routing server counts as reachable from hcsConnected on, even while the broker behind it
  // is disconnected; only hcsConnecting and hcsDisconnected refuse.
  for (const auto& [state, reachable] :
       std::vector<std::pair<TBrokerConnectionState, bool>>{{hcsConnecting, false},
                                                            {hcsConnected, true},
                                                            {hcsBrokerDisconnected, true},
                                                            {hcsBrokerConnecting, true},
                                                            {hcsBrokerConnected, true},
                                                            {hcsDisconnected, false}}) {
    broker.ServiceState().ChangeConnectionState(state, 0);
    EXPECT_EQ(broker.Capabilities().CanSendKrovanRequest(), reachable) << ToString(state);
  }
}

}  // namespace
}  // namespace velmar
