/*
 * Builds a broker, gives it its first order id, and keeps its identity, access type and
 * permissions in line with the definitions that arrive. Creation has two steps: the constructor
 * sets up the ids, and AfterCreate then loads the stored state. A definition first settles the
 * name and the pending mark, then is compared with what is known, and only a difference reaches
 * TakeDefinition and the permission set. The access type also decides whether the broker's id
 * belongs to the challenge set, which the destructor leaves.
 */
#include "routing/brokers/corretora.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "core/globals.h"
#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "logging/usage_statistics.h"
#include "model/routing/agent_table.h"
#include "model/routing/simulator_records.h"
#include "platform/clock.h"
#include "routing/accounts/roteamento_account.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// Counts creations and never goes down, so a broker made after another was destroyed still gets a
// different count. Atomic, so that two constructions cannot draw the same value.
std::atomic<std::int64_t> s_nCreatedCount = 0;

// The agent code under which the routing server shows a direct-access broker of the fourth kind.
constexpr std::int32_t c_nDMA4AgentID = 4090;

// From the left, in decimal: the count of brokers made before (up to four digits), then year, month, day, hour,
// minute, second and a random number, two digits each.
std::int64_t FirstVelmarID(std::int64_t nCreatedBefore, TDateTime dtServer) {
  // Seeded once per thread, on the first call there; later calls continue the same sequence.
  thread_local std::minstd_rand generator(static_cast<std::uint32_t>(GetNanoTickCount()));
  const TDateParts date = DecodeDate(dtServer);
  const TTimeParts time = DecodeTime(dtServer);
  // The upper bound of 98 keeps the number within its two digits, so it cannot spill into the
  // seconds.
  const std::int64_t random = std::uniform_int_distribution<std::int64_t>(0, 98)(generator);
  // With 12 brokers made before, on 2024-03-05 at 14:07:09 and a random 42, the result is
  // 1224030514070942. The modulo keeps the count to four digits, which holds the total below 10^18
  // and so inside 64 bits; the 10,000th earlier broker brings the count back to 0.
  return (nCreatedBefore % 10'000) * 100'000'000'000'000 + (date.nYear % 100) * 1'000'000'000'000LL +
         date.nMonth * 10'000'000'000LL + date.nDay * 100'000'000LL + time.nHour * 1'000'000LL +
         time.nMinute * 10'000LL + time.nSecond * 100LL + random;
}

}  // namespace

// This and the two getters below ask the services anew on each call and keep nothing, so callers
// must be ready for null settings or a null loader.
TRotConfigManager* TCorretora::Settings() const { return m_Services.Settings(); }

TBaseDataLoader* TCorretora::DataLoader() const { return m_Services.DataLoader(); }

IAccountServices& TCorretora::AccountServices() const { return m_Services.AccountServices(); }

TCorretora::TCorretora(IBrokerServices& Services, std::int32_t nCorretoraID)
    : m_Services(Services), m_nCorretoraID(nCorretoraID) {
  // Takes the count before adding itself: the first broker gets 0.
  const std::int64_t createdBefore = s_nCreatedCount++;
  // The same moment serves as the creation time and as the date part of the first id.
  m_dtCreate = GetServerDateTime();
  const std::int64_t nFirstVelmarID = FirstVelmarID(createdBefore, m_dtCreate);
  // Order ids continue from this number, so it must be set before the broker makes any.
  m_OrderSupport.SetLastVelmarID(nFirstVelmarID);
  // No definition has come yet, so the flags logged here are the members' initial values.
  AppendLogRoteamento(
      "TCorretora.Create : CorretoraID={} Feed={} HasOCOSupport={} AssumeControl={} HasSwing={} HasBackOffice={} "
      "AccessType={} AuthenticatePasswd={} LastVelmarID={}\r\n Permissions={} IsTest={} IsTestBroker={} LogoUrl={} "
      "HasRendaFixa={}",
      m_nCorretoraID, m_ftFeedID, BoolToLogText(m_Definition.OCOSupport()),
      BoolToLogText(m_Definition.AssumeOCOControl()), BoolToLogText(m_Definition.HasSwing()),
      BoolToLogText(m_Definition.HasBackOffice()), EnumName(m_batAccessType),
      BoolToLogText(m_Definition.AuthenticatePasswd()), nFirstVelmarID, m_Capabilities.PermissionsToText(),
      BoolToLogText(IsTest()), BoolToLogText(m_Definition.IsTestBroker()), m_Definition.LogoUrl(),
      BoolToLogText(m_Definition.HasRendaFixa()));
  SendStatistic(TVelmarStatisticType::stServerHalvard, BoolToLogText(m_Definition.ServerHalvard()),
                std::to_string(m_nCorretoraID));
}

TCorretora::~TCorretora() {
  // Takes the id out whatever the access type was, so that no challenge entry outlives the broker.
  UpdateChallengeBrokerSet(m_nCorretoraID, false);
  AppendLogRoteamento("TCorretora.Destroy : CorretoraID={} Feed={} CanSave={}", m_nCorretoraID, m_ftFeedID,
                      BoolToLogText(m_bCanSave));
  // The accounts loaded from the file go first, then the broker's accounts and operators: the broker's last members.
}

// Kept apart from the constructor, so whoever makes a broker must call this afterwards or its
// stored state is not loaded.
void TCorretora::AfterCreate() { m_Files.LoadFromFile(); }

std::int64_t TCorretora::CreatedCount() { return s_nCreatedCount; }

TBrokerAccessType TCorretora::BrokerAccessType() const {
  // The agent code outweighs the access type received. IsTest and IsSimulator below read the
  // stored type directly and do not see this replacement.
  return m_nAgentID == c_nDMA4AgentID ? TBrokerAccessType::batDMA4 : m_batAccessType;
}

bool TCorretora::IsTest() const {
  using enum TBrokerAccessType;
  // Wider than IsSimulator: batTeste is a test broker but no simulator.
  return IsOneOf(m_batAccessType, batTeste, batSimulator, batSimulatorV2);
}

bool TCorretora::IsSimulator() const {
  using enum TBrokerAccessType;
  return IsOneOf(m_batAccessType, batSimulator, batSimulatorV2);
}

// Definitions.

bool TCorretora::UpdateBrokerDefinition(const BrokerDesc& Broker) {
  // Stands before the early return, so that the first definition starts the position subscription
  // even if it changes nothing else.
  if (!m_PositionSubscriptions.GetPositionRequested()) m_PositionSubscriptions.SubscribePositions();
  bool changed = false;
  // A message of permissions only is kept out, as its blank names would replace the real ones.
  if (!Broker.bOnlyPermiss && (Broker.strNome != m_strNome || Broker.strNomeCompleto != m_strNomeCompleto)) {
    const bool wasUnnamed = m_strNome.empty();
    m_strNome = Broker.strNome;
    m_strNomeCompleto = Broker.strNomeCompleto;
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition : Corretora={} Completo={} Empty={}", m_strNome,
                        m_strNomeCompleto, BoolToLogText(wasUnnamed));
    // Only the first naming counts as a change for the caller. Going from no name to "Alfa" gives
    // true; going from "Alfa" to "Beta" is stored and logged but does not by itself give true.
    changed = wasUnnamed;
  }
  // A pending broker is confirmed by its first definition, of either kind, and may be saved from
  // then on.
  if (m_bIsPending) {
    m_bIsPending = false;
    m_bCanSave = true;
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition IsPending : Corretora={} BrokerID={}", m_strNome,
                        m_nCorretoraID);
    changed = true;
  }

  // Stays false for a message of permissions only, which leaves the decision to the permissions
  // alone.
  bool differs = false;
  if (Broker.bOnlyPermiss) {
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition : CorretoraID={} OnlyPermiss=True", m_nCorretoraID);
  } else {
    // A field added to the definition must be compared here too, or a change in it alone goes
    // unnoticed. The real-time balance has no counterpart in the message: while it is set, a full
    // definition counts as different.
    differs =
        Broker.nAgenteID != m_nAgentID || Broker.batAccessType != m_batAccessType ||
        Broker.bHasOCOSupport != m_Definition.OCOSupport() ||
        Broker.bAssumeControl != m_Definition.AssumeOCOControl() || Broker.bHasSwing != m_Definition.HasSwing() ||
        Broker.bScheduleEnabled != m_Definition.ScheduleEnabled() ||
        Broker.bRiskThermometerEnabled != m_Definition.RiskThermometerEnabled() ||
        Broker.bServerHalvard != m_Definition.ServerHalvard() ||
        Broker.mtMarginAllowed != m_Definition.MarginAllowed() ||
        Broker.pmPositionAllowed != m_Definition.PositionAllowed() ||
        Broker.bAuthenticatePasswd != m_Definition.AuthenticatePasswd() ||
        Broker.bRealTimeMargin != m_Definition.HasRealTimeMargin() || Broker.nKrovanAgentID != m_nKrovanAgentID ||
        m_Definition.HasRealTimeBalance() || Broker.bHasLocate != m_Definition.HasLocate() ||
        Broker.bHasRoutes != m_Definition.HasRoutes() || Broker.bHasActionMessage != m_Definition.HasActionMessage() ||
        Broker.bHasBuyingPower != m_Definition.HasBuyingPower() || Broker.btBrokerType != m_Definition.BrokerType();
  }

  // Nothing new to take, but the agent is registered all the same, and the answer still reports a
  // first name or a confirmed pending broker.
  if (!differs && m_Capabilities.PermissionsEqual(&Broker.lstPermission)) {
    RegisterKrovanAgent();
    return changed;
  }

  // A definition of permissions only leaves its other fields blank: they must not wipe what the full one gave.
  if (Broker.bOnlyPermiss) {
    m_Definition.TakeMarginAndPositionModes(Broker);
  } else {
    TakeDefinition(Broker);
  }
  // Done for both kinds of message, and before the log line, which prints the new permissions.
  m_Capabilities.SetPermissions(&Broker.lstPermission);
  AppendLogRoteamento(
      "TCorretora.UpdateBrokerDefinition : Corretora={} BrokerID={} AccessType={} HasOCOSupport={} HasSwing={} "
      "AssumeControl={} Permissions={} ScheduleEnabled={} RiskThermometerEnabled={} ServerHalvard={} "
      "MarginAllowed={} PositionAllowed={} AuthenticatePasswd={} RealTimeMargin={} KrovanAgentID={} HasLocate={} "
      "HasRoutes={} HasActionMessage={} HasBuyingPower={} BrokerType={}",
      m_strNome, m_nCorretoraID, EnumName(m_batAccessType), BoolToLogText(m_Definition.OCOSupport()),
      BoolToLogText(m_Definition.HasSwing()), BoolToLogText(m_Definition.AssumeOCOControl()),
      m_Capabilities.PermissionsToText(), BoolToLogText(m_Definition.ScheduleEnabled()),
      BoolToLogText(m_Definition.RiskThermometerEnabled()), BoolToLogText(m_Definition.ServerHalvard()),
      ToString(m_Definition.MarginAllowed()), ToString(m_Definition.PositionAllowed()),
      BoolToLogText(m_Definition.AuthenticatePasswd()), BoolToLogText(m_Definition.HasRealTimeMargin()),
      m_nKrovanAgentID, BoolToLogText(m_Definition.HasLocate()), BoolToLogText(m_Definition.HasRoutes()),
      BoolToLogText(m_Definition.HasActionMessage()), BoolToLogText(m_Definition.HasBuyingPower()),
      Ord(m_Definition.BrokerType()));
  SendStatistic(TVelmarStatisticType::stServerHalvard, BoolToLogText(m_Definition.ServerHalvard()),
                std::to_string(m_nCorretoraID));
  // Must follow TakeDefinition, which may have brought another agent number.
  RegisterKrovanAgent();
  return true;
}

// For full definitions only: it overwrites each field it handles, blank or not.
void TCorretora::TakeDefinition(const BrokerDesc& Broker) {
  m_nAgentID = Broker.nAgenteID;
  m_batAccessType = Broker.batAccessType;
  // Follows the type just stored: a broker that becomes batChallenge enters the set, and one that
  // turns into another type leaves it.
  UpdateChallengeBrokerSet(m_nCorretoraID, m_batAccessType == TBrokerAccessType::batChallenge);
  m_nKrovanAgentID = Broker.nKrovanAgentID;
  m_Definition.TakeDefinition(Broker);
}

void TCorretora::RegisterKrovanAgent() const {
  // Zero or a negative number means that the broker has no such agent. Since this also runs for
  // unchanged definitions, the same pair may be added many times.
  if (m_nKrovanAgentID <= 0) return;
  AddInstanceKrovanToKrovanAgentList(m_nKrovanAgentID, m_nCorretoraID);
  AppendLogRoteamento("TCorretora.UpdateBrokerDefinition  AddInstanceKrovanToKrovanAgentList {} > {}", m_nCorretoraID,
                      m_nKrovanAgentID);
}

}  // namespace velmar
