/*
 * Exercises a broker from creation to destruction: the states of its services, the definitions it
 * accepts, and its risk groups, asset groups and permissions. Most tests apply a definition
 * through UpdateBrokerDefinition, usually a changed copy of one full record, then check both
 * whether it was reported as a change and what the broker now stores. Getters, the captured log
 * and the captured statistics serve as evidence. Some state is shared by all brokers, such as the
 * created count, the thermometer count, the challenge set and the agent table, so tests compare
 * against a starting value or rely on earlier brokers being gone.
 */
#include "routing/brokers/corretora.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/translator.h"
#include "model/routing/agent_table.h"
#include "model/routing/simulator_records.h"
#include "model/routing/treasury_records.h"
#include "platform/number_text.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/manager/routing_utils.h"
#include "support/log_capture.h"
#include "support/routing_owner.h"
#include "support/statistic_capture.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;
using enum TBrokerAccessType;

// Everything but the group and the order types keeps its default, so two calls with the same
// arguments give equal records.
BrokerPermissionRec Permission(TPermissionGroup group, std::vector<TOrderType> types = {}) {
  BrokerPermissionRec permission;
  permission.PermissionGroup = group;
  permission.arOrderType = std::move(types);
  return permission;
}

// A fresh record on each call, so a test may alter its copy freely. The table of single-field
// changes further down depends on these values: a row proves something only while its new value
// differs from the one set here.
BrokerDesc FullDefinition() {
  BrokerDesc broker;
  broker.strNome = "ALPHA";
  broker.strNomeCompleto = "Alpha Investimentos";
  broker.nAgenteID = 120;
  broker.nKrovanAgentID = 7001;
  broker.batAccessType = batDMA1;
  broker.lstPermission = {Permission(TPermissionGroup::bpgBovespa, {TOrderType::botLimit})};
  broker.bHasOCOSupport = true;
  broker.bAssumeControl = true;
  broker.bAuthenticatePasswd = true;
  broker.mtMarginAllowed = TMarginType::mtBoth;
  broker.pmPositionAllowed = TPositionMode::pmHedge;
  broker.btBrokerType = TBrokerType::btB3;
  return broker;
}

// The agent table is global and collects an entry for each broker defined with a routing agent.
// Resetting it here keeps one test's brokers from showing up in the next test's lookups.
class Corretora : public testing::Test {
 protected:
  Corretora() { UseLanguage(TVelmarLanguage::EN_US); }
  ~Corretora() override { KrovanAgentTable().Reset(); }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  test::TRoutingOwner m_Owner;
  TStatisticCapture m_Statistics;
};

// The two brokers are built under a fixed clock, so their ids can be worked out exactly apart from
// the random digits at the end.
TEST_F(Corretora, ACreatedBrokerHasItsDefaultsAndAFirstOrderIdFromTheClock) {
  const test::TTestClock clock(EncodeDateTime(2026, 12, 28, 15, 4, 5, 0));
  // The count runs on through the whole process, so the test measures from its current value
  // instead of expecting 0.
  const std::int64_t before = TCorretora::CreatedCount();
  const TCorretora first(m_Owner.BrokerServices(), 7);
  const TCorretora second(m_Owner.BrokerServices(), 8);
  EXPECT_EQ(TCorretora::CreatedCount(), before + 2);
  EXPECT_EQ(first.AgentID(), -1);
  EXPECT_EQ(first.KrovanAgentID(), -1);
  EXPECT_EQ(first.BrokerAccessType(), batUnknown);
  EXPECT_TRUE(first.CanSave());
  EXPECT_TRUE(first.Accounts().CanEraseAcc());
  EXPECT_TRUE(first.Definition().AuthenticatePasswd());
  EXPECT_EQ(first.Definition().MarginAllowed(), TMarginType::mtIsolated);
  EXPECT_EQ(first.Definition().PositionAllowed(), TPositionMode::pmOneWay);
  // 255 stands for a broker type that no definition has set yet.
  EXPECT_EQ(Ord(first.Definition().BrokerType()), 255);
  EXPECT_EQ(first.Capabilities().Permissions(), nullptr);
  EXPECT_EQ(first.Definition().RiskGroups(), nullptr);

  // Count, year, month, day, hour, minute, second, then two random digits.
  const auto lines = m_Log.Lines();
  std::vector<std::int64_t> ids;
  for (const auto& line : lines) {
    const auto at = line.find("LastVelmarID=");
    if (line.find("TCorretora.Create : CorretoraID=") == std::string::npos || at == std::string::npos) continue;
    // 13 is the length of "LastVelmarID=", so the number starts at at + 13 and runs to the first
    // character that is not a digit. If the digits end the line, the search returns npos; the
    // length is then still huge and substr cuts it at the end of the line.
    ids.push_back(StrToInt64(line.substr(at + 13, line.find_first_not_of("0123456789", at + 13) - at - 13)));
  }
  ASSERT_EQ(ids.size(), 2u);
  // The stamp has twelve digits, two for each part of the date and time, so multiplying the count
  // by 10^12 places it just in front.
  const std::int64_t stamp = 26'12'28'15'04'05LL;
  // Dividing by 100 drops the two random digits. With a count of 3, the result is 3261228150405.
  // The count wraps at 10,000, which keeps the whole id within 18 digits and so inside a signed
  // 64-bit integer.
  EXPECT_EQ(ids[0] / 100, (before % 10'000) * 1'000'000'000'000 + stamp);
  EXPECT_EQ(ids[1] / 100, ((before + 1) % 10'000) * 1'000'000'000'000 + stamp);
  // The random part runs from 0 to 98; 99 does not occur.
  EXPECT_LT(ids[0] % 100, 99);
  // Each creation reports one statistic, in order of creation, with the broker id after the flag.
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stServerHalvard), (std::vector<std::string>{"False|7|", "False|8|"}));
}

// The inner block ends the broker's life, so its closing line is in the log before the check reads
// it.
TEST_F(Corretora, ItsEndIsLoggedWithWhetherItMaySave) {
  {
    TCorretora broker(m_Owner.BrokerServices(), 7);
    broker.SetCanSave(false);
  }
  EXPECT_TRUE(m_Log.Contains("TCorretora.Destroy : CorretoraID=7 Feed=0 CanSave=False")) << m_Log.Text();
}

// A real state change restores the permission to erase accounts and drops the treasury definition,
// because what was learned before the change may no longer hold. Both are set up first so that the
// reset can be seen.
TEST_F(Corretora, TheRoutingStateResetsTheEraseFlagsAndKeepsItsLastValue) {
  test::TTestClock clock;
  TCorretora broker(m_Owner.BrokerServices(), 7);
  TesouroInfoRec treasury;
  broker.ServiceState().UpdateTesouroDefinition(treasury);
  broker.Accounts().SetCanEraseAcc(false);

  EXPECT_TRUE(broker.ServiceState().ChangeConnectionState(hcsConnecting, 0));
  EXPECT_EQ(broker.ServiceState().LastConnectionState(), hcsDisconnected);
  EXPECT_TRUE(broker.Accounts().CanEraseAcc());
  EXPECT_FALSE(broker.ServiceState().HasTesouro());
  // Moving from hcsDisconnected to hcsConnecting leaves the time at 0; the move to
  // hcsBrokerConnected below stamps it.
  EXPECT_EQ(broker.ServiceState().LastConnectionStateTime(), 0);

  // The exact comparison with GetNanoTickCount works because the test clock moves only when it is
  // told to.
  clock.Advance(std::chrono::seconds(3));
  EXPECT_TRUE(broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 0));
  EXPECT_EQ(broker.ServiceState().ConnectionState(), hcsBrokerConnected);
  EXPECT_EQ(broker.ServiceState().LastConnectionState(), hcsConnecting);
  EXPECT_EQ(broker.ServiceState().LastConnectionStateTime(), GetNanoTickCount());

  // The same state, and a version of 0, change nothing.
  broker.Accounts().SetCanEraseAcc(false);
  // The erase flag was just turned off and stays off, which shows that a repeated state skips the
  // reset altogether.
  EXPECT_FALSE(broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 0));
  EXPECT_FALSE(broker.Accounts().CanEraseAcc());
  // The state is the same, but version 3 replaces 0, and that alone counts as a change. The later
  // call with 0 is ignored and 3 is kept, so 0 means that no version was given.
  EXPECT_TRUE(broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 3));
  EXPECT_EQ(broker.ProtocolVersion(), 3);
  EXPECT_FALSE(broker.ServiceState().ChangeConnectionState(hcsBrokerConnected, 0));
  EXPECT_EQ(broker.ProtocolVersion(), 3);
}

// Each service keeps its own state apart from the routing state. A change is reported and logged
// when the value differs, so the repeated call returns false and the log holds a single line for
// it.
TEST_F(Corretora, OtherServicesReportAndLogTheirChanges) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  EXPECT_TRUE(broker.ServiceState().ChangeDumbarState(hcsConnected));
  EXPECT_FALSE(broker.ServiceState().ChangeDumbarState(hcsConnected));
  EXPECT_TRUE(broker.ServiceState().ChangeBrenicState(hcsBrokerConnected));
  EXPECT_TRUE(broker.ServiceState().ChangeTesouroState(hcsConnecting));
  EXPECT_TRUE(broker.ServiceState().ChangeWalletState(hcsBrokerDisconnected));
  EXPECT_TRUE(broker.ServiceState().ChangeBackOfficeState(hcsBrokerConnected));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.ChangeDumbarState : BrokerID=7 OldState=hcsDisconnected NewState=hcsConnected"));
  EXPECT_EQ(m_Log.Count("TCorretora.ChangeDumbarState"), 1);
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.ChangeBrenicState : BrokerID=7 OldState=hcsDisconnected "
                     "NewState=hcsBrokerConnected"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.ChangeTesouroState : BrokerID=7"));
  EXPECT_TRUE(m_Log.Contains("TCorretora.ChangeWalletState : BrokerID=7"));
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.ChangeBackOfficeState: BrokerID=7 HasBackOffice=False "
                     "OldState=hcsDisconnected NewState=hcsBrokerConnected"));

  using enum TBrokerConnectionService;
  // Every service was given a state that can be told from the default, so a lookup that read the
  // wrong field would show. The back office was set to hcsBrokerConnected, yet with HasBackOffice
  // false the answer is still hcsDisconnected.
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csDumbar), hcsConnected);
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csBrenic), hcsBrokerConnected);
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csTesouro), hcsConnecting);
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csWallet), hcsBrokerDisconnected);
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csBackOffice), hcsDisconnected);  // the routing state
  EXPECT_EQ(broker.ServiceState().GetStatusConnection(csScreener), hcsDisconnected);
}

// The text depends on the routing state as well as on the service asked about. While routing is
// fully down, the treasury also reports the missing server; once the server is reached, it speaks
// for its own state.
TEST_F(Corretora, TheErrorTextOfAServiceNamesWhatIsMissing) {
  using enum TBrokerConnectionService;
  TCorretora broker(m_Owner.BrokerServices(), 7);
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csKrovan), "No server connection");
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csTesouro), "No server connection");
  broker.ServiceState().ChangeConnectionState(hcsBrokerDisconnected, 0);
  broker.ServiceState().ChangeTesouroState(hcsConnected);
  broker.ServiceState().ChangeWalletState(hcsConnected);
  // hcsBrokerDisconnected means that the server answers but the broker does not, so the text moves
  // from the server to the broker.
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csKrovan), "No broker connection");
  // Treasury and wallet are both at hcsConnected here, but only the treasury has wording of its
  // own; the back office gives an empty text.
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csTesouro), "No treasure server connection");
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csWallet), "No server connection");
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csBackOffice), "");
  broker.ServiceState().ChangeDumbarState(hcsConnected);
  broker.ServiceState().ChangeBrenicState(hcsBrokerDisconnected);
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csDumbar), "No server connection");
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csBrenic), "No server connection");

  BrokerDesc stock = FullDefinition();
  // The state has not changed since the first routing check above. The access type alone turns "No
  // broker connection" into "No stock connection".
  stock.batAccessType = batBRVN_DMA2;
  broker.UpdateBrokerDefinition(stock);
  EXPECT_EQ(broker.ServiceState().GetMsgErrorConnection(csKrovan), "No stock connection");
}

// UpdateBrokerDefinition returns whether anything that counts has changed, so sending the same
// record twice gives true, then false.
TEST_F(Corretora, ADefinitionIsTakenOnceAndAnEqualOneIsNoChange) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  EXPECT_TRUE(broker.UpdateBrokerDefinition(FullDefinition()));
  EXPECT_EQ(broker.Nome(), "ALPHA");
  EXPECT_EQ(broker.NomeCompleto(), "Alpha Investimentos");
  EXPECT_EQ(broker.AgentID(), 120);
  EXPECT_EQ(broker.BrokerAccessType(), batDMA1);
  EXPECT_EQ(broker.Definition().MarginAllowed(), TMarginType::mtBoth);
  EXPECT_EQ(broker.Definition().PositionAllowed(), TPositionMode::pmHedge);
  ASSERT_NE(broker.Capabilities().Permissions(), nullptr);
  EXPECT_EQ(broker.Capabilities().Permissions()->size(), 1u);
  // The shared table maps a routing agent to the brokers that use it, so agent 7001 now lists
  // broker 7.
  EXPECT_EQ(KrovanAgentTable().InstancesOf(7001), std::vector<std::int32_t>{7});
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateBrokerDefinition  AddInstanceKrovanToKrovanAgentList 7 > 7001"));

  EXPECT_FALSE(broker.UpdateBrokerDefinition(FullDefinition()));

  // A permission record that differs only in bEnabled is the same.
  BrokerDesc enabled = FullDefinition();
  enabled.lstPermission[0].bEnabled = true;
  EXPECT_FALSE(broker.UpdateBrokerDefinition(enabled));

  // 255 keeps what is stored.
  BrokerDesc unset = FullDefinition();
  // The swing flag is the one real change in this record and accounts for the true result. mtNone
  // for the margin and 255 for the position leave the stored mtBoth and pmHedge alone.
  unset.bHasSwing = true;
  unset.mtMarginAllowed = TMarginType::mtNone;
  unset.pmPositionAllowed = TPositionMode{255};
  EXPECT_TRUE(broker.UpdateBrokerDefinition(unset));
  EXPECT_TRUE(broker.Definition().HasSwing());
  EXPECT_EQ(broker.Definition().MarginAllowed(), TMarginType::mtBoth);
  EXPECT_EQ(broker.Definition().PositionAllowed(), TPositionMode::pmHedge);
}

// Each compared field alone makes a change, is taken, and is no change the next time.
TEST_F(Corretora, EachComparedFieldOfADefinitionIsAChange) {
  // Each row has a name for the failure trace and a function that alters one field of a full
  // definition.
  const std::vector<std::pair<const char*, std::function<void(BrokerDesc&)>>> changes = {
      {"agent", [](auto& b) { b.nAgenteID = 121; }},
      {"access", [](auto& b) { b.batAccessType = batDMA2; }},
      {"oco", [](auto& b) { b.bHasOCOSupport = false; }},
      {"control", [](auto& b) { b.bAssumeControl = false; }},
      {"swing", [](auto& b) { b.bHasSwing = true; }},
      {"schedule", [](auto& b) { b.bScheduleEnabled = true; }},
      {"thermometer", [](auto& b) { b.bRiskThermometerEnabled = true; }},
      {"server risk", [](auto& b) { b.bServerHalvard = true; }},
      {"margin", [](auto& b) { b.mtMarginAllowed = TMarginType::mtCross; }},
      {"position", [](auto& b) { b.pmPositionAllowed = TPositionMode::pmBoth; }},
      {"password", [](auto& b) { b.bAuthenticatePasswd = false; }},
      {"margin in real time", [](auto& b) { b.bRealTimeMargin = true; }},
      {"routing agent", [](auto& b) { b.nKrovanAgentID = 7002; }},
      {"locate", [](auto& b) { b.bHasLocate = true; }},
      {"routes", [](auto& b) { b.bHasRoutes = true; }},
      {"action message", [](auto& b) { b.bHasActionMessage = true; }},
      {"buying power", [](auto& b) { b.bHasBuyingPower = true; }},
      {"broker type", [](auto& b) { b.btBrokerType = TBrokerType::btProp; }},
      {"permissions", [](auto& b) { b.lstPermission[0].bHasIceberg = true; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // A new broker for each row, so no earlier change can hide or cause a difference.
    TCorretora broker(m_Owner.BrokerServices(), 7);
    broker.UpdateBrokerDefinition(FullDefinition());
    BrokerDesc changed = FullDefinition();
    change(changed);
    EXPECT_TRUE(broker.UpdateBrokerDefinition(changed));
    // This second call is what proves that the field was stored. Had it been compared but not
    // taken, the same record would count as a change again.
    EXPECT_FALSE(broker.UpdateBrokerDefinition(changed));
  }
  // The balance in real time is not offered here, so the server's flag changes nothing.
  TCorretora broker(m_Owner.BrokerServices(), 7);
  broker.UpdateBrokerDefinition(FullDefinition());
  BrokerDesc balance = FullDefinition();
  balance.bRealTimeBalance = true;
  EXPECT_FALSE(broker.UpdateBrokerDefinition(balance));
  EXPECT_FALSE(broker.Definition().HasRealTimeBalance());
}

// A name counts as a change when the broker had none. Renaming a broker that already has one
// stores and logs the new name but returns false, so a caller that acts on the result alone will
// not notice it.
TEST_F(Corretora, ARenameOrAPendingBrokerCountsAsAChange) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  broker.UpdateBrokerDefinition(FullDefinition());
  BrokerDesc renamed = FullDefinition();
  renamed.strNome = "BETA";
  EXPECT_FALSE(broker.UpdateBrokerDefinition(renamed));  // it had a name already
  EXPECT_EQ(broker.Nome(), "BETA");
  EXPECT_TRUE(
      m_Log.Contains("TCorretora.UpdateBrokerDefinition : Corretora=BETA Completo=Alpha Investimentos "
                     "Empty=False"));

  // The record is the same one as before, so the pending mark alone makes the result true. Taking
  // the definition clears the mark and lets the broker be saved again.
  broker.SetIsPending(true);
  broker.SetCanSave(false);
  EXPECT_TRUE(broker.UpdateBrokerDefinition(renamed));
  EXPECT_FALSE(broker.IsPending());
  EXPECT_TRUE(broker.CanSave());
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateBrokerDefinition IsPending : Corretora=BETA BrokerID=7"));

  TCorretora unnamed(m_Owner.BrokerServices(), 8);
  BrokerDesc nameOnly;
  nameOnly.strNome = "GAMMA";
  // These values match the defaults of a new broker, checked in the first test. A blank record
  // would differ from them and be a change by itself, hiding the effect of the name.
  nameOnly.nAgenteID = -1;
  nameOnly.nKrovanAgentID = -1;
  nameOnly.bAuthenticatePasswd = true;
  nameOnly.btBrokerType = TBrokerType{255};
  EXPECT_TRUE(unnamed.UpdateBrokerDefinition(nameOnly));
  EXPECT_FALSE(unnamed.UpdateBrokerDefinition(nameOnly));
}

// The record's blank fields must not reach the broker: taken literally, they would wipe its name,
// agent and access type. Of the two modes, the margin is taken because it is set, while 255 keeps
// the stored position mode.
TEST_F(Corretora, APermissionsOnlyDefinitionTakesThePermissionsAndModesAlone) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  broker.UpdateBrokerDefinition(FullDefinition());

  // Such a definition leaves every other field blank.
  BrokerDesc permissions;
  permissions.bOnlyPermiss = true;
  permissions.lstPermission = {Permission(TPermissionGroup::bpgBMF, {TOrderType::botMarket})};
  permissions.mtMarginAllowed = TMarginType::mtCross;
  permissions.pmPositionAllowed = TPositionMode{255};
  EXPECT_TRUE(broker.UpdateBrokerDefinition(permissions));

  EXPECT_EQ(broker.Nome(), "ALPHA");
  EXPECT_EQ(broker.AgentID(), 120);
  EXPECT_EQ(broker.KrovanAgentID(), 7001);
  EXPECT_EQ(broker.BrokerAccessType(), batDMA1);
  EXPECT_TRUE(broker.Definition().AuthenticatePasswd());
  EXPECT_TRUE(broker.Definition().AssumeOCOControl());
  broker.ServiceState().ChangeBrenicState(hcsBrokerConnected);
  EXPECT_TRUE(broker.Definition().HasOCOSupport());
  EXPECT_EQ(broker.Definition().MarginAllowed(), TMarginType::mtCross);
  EXPECT_EQ(broker.Definition().PositionAllowed(), TPositionMode::pmHedge);
  ASSERT_NE(broker.Capabilities().Permissions(), nullptr);
  EXPECT_EQ(broker.Capabilities().Permissions()->at(0).PermissionGroup, TPermissionGroup::bpgBMF);
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateBrokerDefinition : CorretoraID=7 OnlyPermiss=True"));
  EXPECT_EQ(m_Statistics.Of(TVelmarStatisticType::stServerHalvard).size(), 3u);  // create, full, permissions

  // The same permissions again are no change.
  EXPECT_FALSE(broker.UpdateBrokerDefinition(permissions));
}

TEST_F(Corretora, TheAccessTypeDecidesTheKindOfBroker) {
  // One row for each access type, with the answers expected from the broker. In the last row,
  // agent 4090 makes a broker defined as batDMA2 show batDMA4, so the type read back can differ
  // from the one sent.
  struct TCase {
    TBrokerAccessType Access;
    std::int32_t nAgent;
    bool bTest, bSimulator, bSimulatorV1, bChallenge;
    TBrokerAccessType Shown;
  };
  const TCase cases[] = {
      {batTeste, 1, true, false, false, false, batTeste},
      {batSimulator, 1, true, true, true, false, batSimulator},
      {batSimulatorV2, 1, true, true, false, false, batSimulatorV2},
      {batChallenge, 1, false, false, false, true, batChallenge},
      {batDMA2, 4090, false, false, false, false, batDMA4},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(EnumName(test.Access));
    // The broker goes at the end of each pass. The last row depends on this: it expects no
    // challenge broker, although the row before it created one.
    TCorretora broker(m_Owner.BrokerServices(), 7);
    BrokerDesc definition = FullDefinition();
    definition.batAccessType = test.Access;
    definition.nAgenteID = test.nAgent;
    definition.nKrovanAgentID = 0;
    broker.UpdateBrokerDefinition(definition);
    EXPECT_EQ(broker.IsTest(), test.bTest);
    EXPECT_EQ(broker.IsSimulator(), test.bSimulator);
    EXPECT_EQ(broker.IsSimulatorV1(), test.bSimulatorV1);
    EXPECT_EQ(broker.HasSimulatorV2AccessType(), test.Access == batSimulatorV2);
    // False even in the batSimulatorV2 row: the access type alone does not make a broker a
    // second-version simulator, and HasSimulatorV2AccessType is the call that reports the type.
    EXPECT_FALSE(broker.IsSimulatorV2());
    EXPECT_EQ(broker.IsChallenge(), test.bChallenge);
    EXPECT_EQ(HasAnyChallengeBrokerOrAccount(), test.bChallenge);
    EXPECT_EQ(broker.BrokerAccessType(), test.Shown);
  }
  EXPECT_FALSE(HasAnyChallengeBrokerOrAccount());  // a broker leaves the set when it goes
  // No definition is applied here, so the id 9999 alone makes the broker a mocked one.
  EXPECT_TRUE(TCorretora(m_Owner.BrokerServices(), 9999).IsMocked());
}

// Each broker adds at most one to the shared count, however often the same definition arrives.
// Relative to the start, the count goes 1, 1, 0, 1 and back to 0 when the broker ends.
TEST_F(Corretora, TheThermometerCountFollowsTheBrokers) {
  const std::int64_t before = TBrokerDefinition::RiskThermometerCount();
  // No broker outlives its test, so none offers the thermometer now.
  EXPECT_EQ(before, 0);
  {
    TCorretora broker(m_Owner.BrokerServices(), 7);
    BrokerDesc definition = FullDefinition();
    definition.nKrovanAgentID = 0;
    definition.bRiskThermometerEnabled = true;
    broker.UpdateBrokerDefinition(definition);
    EXPECT_EQ(TBrokerDefinition::RiskThermometerCount(), before + 1);
    broker.UpdateBrokerDefinition(definition);
    EXPECT_EQ(TBrokerDefinition::RiskThermometerCount(), before + 1);
    definition.bRiskThermometerEnabled = false;
    broker.UpdateBrokerDefinition(definition);
    EXPECT_EQ(TBrokerDefinition::RiskThermometerCount(), before);
    // Switched on once more so that the broker ends while still counted; its destructor then has
    // to give the count back.
    definition.bRiskThermometerEnabled = true;
    broker.UpdateBrokerDefinition(definition);
  }
  EXPECT_EQ(TBrokerDefinition::RiskThermometerCount(), before);
}

// A blank record equals what a new broker holds, so the first call changes nothing.
TEST_F(Corretora, TheBackOfficeDefinitionChangesOnlyWhenAFieldDiffers) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  BackOfficeDesc backOffice;
  EXPECT_FALSE(broker.Definition().UpdateBackOfficeDefinition(backOffice));
  backOffice.bHasBackOffice = true;
  backOffice.strLogoURL = "https://logo";
  EXPECT_TRUE(broker.Definition().UpdateBackOfficeDefinition(backOffice));
  EXPECT_TRUE(broker.Definition().HasBackOffice());
  EXPECT_EQ(broker.Definition().LogoUrl(), "https://logo");
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateBackOfficeDefinition : Corretora=7 HasBackOffice=True"));
  EXPECT_FALSE(broker.Definition().UpdateBackOfficeDefinition(backOffice));
}

// A record with bValid false asks for the group to be removed. The 15 minutes are read back later
// to show that more than the id is copied.
KrovanRiskGroupRec Group(std::int32_t id, bool valid, std::string name = "G") {
  KrovanRiskGroupRec group;
  group.nGroupID = id;
  group.bValid = valid;
  group.strName = std::move(name);
  group.nZeragemMinutos = 15;
  return group;
}

// The stored list is null when there are no groups, so it is tested first, and the result is then
// empty. Ids come back in stored order.
std::vector<std::int32_t> GroupIDs(const TCorretora& broker) {
  std::vector<std::int32_t> ids;
  if (broker.Definition().RiskGroups()) {
    for (const auto& group : *broker.Definition().RiskGroups()) ids.push_back(group.nGroupID);
  }
  return ids;
}

// The first list a broker receives, and the first after each change of the routing state, is
// treated as complete: stored groups that it leaves out are erased. Later lists are partial.
TEST_F(Corretora, OnlyTheFirstRiskGroupListAfterAStateChangeErases) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  // Group 3 is invalid and was never stored, so it is simply not added.
  EXPECT_TRUE(broker.Definition().UpdateRiskGroupsList({Group(1, true), Group(2, true), Group(3, false)}));
  EXPECT_EQ(GroupIDs(broker), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(broker.Definition().RiskGroups()->at(0).nZeragemMinutos, 15);
  EXPECT_TRUE(m_Log.Contains("TCorretora.UpdateRiskGroupsList : BrokerID=7"));

  // Later lists add, update and delete, but erase nothing they leave out.
  EXPECT_TRUE(broker.Definition().UpdateRiskGroupsList({Group(2, true, "Renamed"), Group(4, true)}));
  EXPECT_EQ(GroupIDs(broker), (std::vector<std::int32_t>{1, 2, 4}));
  EXPECT_EQ(broker.Definition().RiskGroups()->at(1).strName, "Renamed");
  // Removing the unknown group 9 alters nothing, so the result is false; removing the stored group
  // 1 is a change.
  EXPECT_FALSE(broker.Definition().UpdateRiskGroupsList({Group(9, false)}));
  EXPECT_TRUE(broker.Definition().UpdateRiskGroupsList({Group(1, false)}));
  EXPECT_EQ(GroupIDs(broker), (std::vector<std::int32_t>{2, 4}));

  // The state change makes the next list count as complete again. The list held 2 and 4, and
  // naming only 4 now erases 2.
  broker.ServiceState().ChangeConnectionState(hcsConnected, 0);
  EXPECT_TRUE(broker.Definition().UpdateRiskGroupsList({Group(4, true)}));
  EXPECT_EQ(GroupIDs(broker), std::vector<std::int32_t>{4});
  EXPECT_TRUE(broker.Definition().UpdateRiskGroupsList({Group(4, false)}));
  EXPECT_EQ(broker.Definition().RiskGroups(), nullptr);  // an emptied list is dropped
}

// Each row pairs a flag of the incoming record with the stored flag it must end up in. One flag is
// set at a time, so a value copied into the wrong field fails its row.
TEST_F(Corretora, ARiskGroupTakesEveryFlagOfItsRecordWhenAddedAndWhenUpdated) {
  const std::pair<bool KrovanRiskGroupRec::*, bool RiskGroupDesc::*> flags[] = {
      {&KrovanRiskGroupRec::bEnabled, &RiskGroupDesc::bEnabled},
      {&KrovanRiskGroupRec::bHabilitadoBov, &RiskGroupDesc::bHabilitadoBov},
      {&KrovanRiskGroupRec::bHabilitadoBMF, &RiskGroupDesc::bHabilitadoBMF},
      {&KrovanRiskGroupRec::bHabilitadoOpc, &RiskGroupDesc::bHabilitadoOpc},
      {&KrovanRiskGroupRec::bHabilitadoFrac, &RiskGroupDesc::bHabilitadoFrac},
      {&KrovanRiskGroupRec::bHabilitadoTermo, &RiskGroupDesc::bHabilitadoTermo},
      {&KrovanRiskGroupRec::bHabilitadoIndices, &RiskGroupDesc::bHabilitadoIndices},
      {&KrovanRiskGroupRec::bVendaDescoberto, &RiskGroupDesc::bVendaDescoberto},
      {&KrovanRiskGroupRec::bVendaDescobertoOpc, &RiskGroupDesc::bVendaDescobertoOpc},
      {&KrovanRiskGroupRec::bHabilitadoTesouro, &RiskGroupDesc::bHabilitadoTesouro},
      {&KrovanRiskGroupRec::bHabilitadoOpcBMF, &RiskGroupDesc::bHabilitadoOpcBMF},
      {&KrovanRiskGroupRec::bHabilitadoETF, &RiskGroupDesc::bHabilitadoETF},
      {&KrovanRiskGroupRec::bZeragemEnabled, &RiskGroupDesc::bZeragemEnabled},
      {&KrovanRiskGroupRec::bZeragemBMF, &RiskGroupDesc::bZeragemBMF},
      {&KrovanRiskGroupRec::bZeragemBovespa, &RiskGroupDesc::bZeragemBovespa},
      {&KrovanRiskGroupRec::bRendaFixa, &RiskGroupDesc::bRendaFixa},
  };
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    const auto [given, stored] = flags[i];
    SCOPED_TRACE(i);
    TCorretora broker(m_Owner.BrokerServices(), 7);
    KrovanRiskGroupRec record = Group(1, true);
    record.*given = true;
    broker.Definition().UpdateRiskGroupsList({record});
    // Fatal, because the next line dereferences the list.
    ASSERT_NE(broker.Definition().RiskGroups(), nullptr);
    EXPECT_TRUE(broker.Definition().RiskGroups()->at(0).*stored);
    record.*given = false;
    // The group exists now, so this call takes the update path; the call above took the add path.
    // Both have to copy the flag.
    broker.Definition().UpdateRiskGroupsList({record});
    EXPECT_FALSE(broker.Definition().RiskGroups()->at(0).*stored);
  }
}

// The first two responses merge by key: 1 and 2, then 2 and 3, give three groups, with the newer
// name for 2. A full response replaces the lot and leaves only group 5.
TEST_F(Corretora, AssetGroupsMergeUnlessTheResponseIsFull) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  TKrovanSimAssetGroupsResponse response;
  response.dctAssetGroups = {{1, "Stocks"}, {2, "Futures"}};
  broker.Definition().UpdateAssetGroups(response);
  response.dctAssetGroups = {{2, "Index futures"}, {3, "Options"}};
  broker.Definition().UpdateAssetGroups(response);
  ASSERT_NE(broker.Definition().AssetGroups(), nullptr);
  EXPECT_EQ(broker.Definition().AssetGroups()->size(), 3u);
  EXPECT_EQ(broker.Definition().AssetGroups()->at(2), "Index futures");
  response.bFull = true;
  response.dctAssetGroups = {{5, "Crypto"}};
  broker.Definition().UpdateAssetGroups(response);
  EXPECT_EQ(broker.Definition().AssetGroups()->size(), 1u);
}

// With nothing stored, a null list and an empty one both compare equal, so neither would be taken
// for a change.
TEST_F(Corretora, PermissionsCompareEveryFieldButTheEnabledFlag) {
  TCorretora broker(m_Owner.BrokerServices(), 7);
  EXPECT_TRUE(broker.Capabilities().PermissionsEqual(nullptr));
  const std::vector<BrokerPermissionRec> none;
  EXPECT_TRUE(broker.Capabilities().PermissionsEqual(&none));

  std::vector<BrokerPermissionRec> stored = {Permission(TPermissionGroup::bpgBovespa, {TOrderType::botLimit}),
                                             Permission(TPermissionGroup::bpgOthers)};
  stored[1].arValidateType = {TOrderValidity::btfDay};
  broker.Capabilities().SetPermissions(&stored);
  EXPECT_FALSE(broker.Capabilities().PermissionsEqual(nullptr));
  EXPECT_TRUE(broker.Capabilities().PermissionsEqual(&stored));

  const std::vector<std::function<void(BrokerPermissionRec&)>> changes = {
      [](auto& p) { p.bEditStop = true; },
      [](auto& p) { p.bHasIceberg = true; },
      [](auto& p) { p.bHasFinancial = true; },
      [](auto& p) { p.bHasCrossMatch = true; },
      [](auto& p) { p.arStrategyType.push_back(TBrokerStrategyType::stDayTrade); },
      [](auto& p) { p.arValidateType.push_back(TOrderValidity::btfFillOrKill); },
      [](auto& p) { p.arOrderType = {TOrderType::botMarket}; },
      [](auto& p) { p.PermissionGroup = TPermissionGroup::bpgBMF; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    auto other = stored;
    // The change is made to the second record of a copy, so the comparison has to look beyond the
    // first, and each row starts again from the stored values.
    changes[i](other[1]);
    EXPECT_FALSE(broker.Capabilities().PermissionsEqual(&other)) << "change " << i;
  }
  // The remaining record is equal, so the difference in length alone decides.
  auto shorter = stored;
  shorter.pop_back();
  EXPECT_FALSE(broker.Capabilities().PermissionsEqual(&shorter));
  // Each permission ends with its own line break, the last one included.
  EXPECT_EQ(broker.Capabilities().PermissionsToText(), stored[0].ToString() + "\r\n" + stored[1].ToString() + "\r\n");

  // Storing an empty list leaves a null pointer, not an empty vector, so readers have to test the
  // pointer before using it.
  broker.Capabilities().SetPermissions(&none);
  EXPECT_EQ(broker.Capabilities().Permissions(), nullptr);
}

}  // namespace
}  // namespace velmar
