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
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

std::atomic<std::int64_t> s_nCreatedCount = 0;
std::atomic<std::int64_t> s_nRiskThermometerCount = 0;

// The agent code under which the routing server shows a direct-access broker of the fourth kind.
constexpr std::int32_t c_nDMA4AgentID = 4090;

// From the left, in decimal: the count of brokers made before (up to four digits), then year, month, day, hour,
// minute, second and a random number, two digits each.
std::int64_t FirstVelmarID(std::int64_t nCreatedBefore, TDateTime dtServer) {
  thread_local std::minstd_rand generator(static_cast<std::uint32_t>(GetNanoTickCount()));
  const TDateParts date = DecodeDate(dtServer);
  const TTimeParts time = DecodeTime(dtServer);
  const std::int64_t random = std::uniform_int_distribution<std::int64_t>(0, 98)(generator);
  return (nCreatedBefore % 10'000) * 100'000'000'000'000 + (date.nYear % 100) * 1'000'000'000'000LL +
         date.nMonth * 10'000'000'000LL + date.nDay * 100'000'000LL + time.nHour * 1'000'000LL +
         time.nMinute * 10'000LL + time.nSecond * 100LL + random;
}

}  // namespace

TRotConfigManager* TCorretora::Settings() const { return m_Roteamento ? m_Roteamento->Settings() : m_SettingsAlone; }

TBaseDataLoader* TCorretora::DataLoader() const { return DataLoaderOf(m_Roteamento); }

TCorretora::TCorretora(TRoteamentoManager* Roteamento, std::int32_t nCorretoraID, TRotConfigManager* Settings)
    : m_Roteamento(Roteamento),
      m_SettingsAlone(Settings),
      m_nCorretoraID(nCorretoraID),
      m_mtMarginAllowed(IsPositionModeBolsa(GetBolsaByBrokerID(nCorretoraID, false)) ? TMarginType::mtCross
                                                                                     : TMarginType::mtIsolated) {
  const std::int64_t createdBefore = s_nCreatedCount++;
  m_dtCreate = GetServerDateTime();
  m_nLastVelmarID = FirstVelmarID(createdBefore, m_dtCreate);
  AppendLogRoteamento(
      "TCorretora.Create : CorretoraID={} Feed={} HasOCOSupport={} AssumeControl={} HasSwing={} HasBackOffice={} "
      "AccessType={} AuthenticatePasswd={} LastVelmarID={}\r\n Permissions={} IsTest={} IsTestBroker={} LogoUrl={} "
      "HasRendaFixa={}",
      m_nCorretoraID, m_ftFeedID, BoolToLogText(m_bHasOCOSupport), BoolToLogText(m_bAssumeControl),
      BoolToLogText(m_bHasSwing), BoolToLogText(m_bHasBackOffice), EnumName(m_batAccessType),
      BoolToLogText(m_bAuthenticatePasswd), m_nLastVelmarID, m_Capabilities.PermissionsToText(),
      BoolToLogText(IsTest()), BoolToLogText(m_bTestBroker), m_strLogoURL, BoolToLogText(m_bHasRendaFixa));
  SendStatistic(TVelmarStatisticType::stServerHalvard, BoolToLogText(m_bServerHalvard), std::to_string(m_nCorretoraID));
}

TCorretora::~TCorretora() {
  UpdateChallengeBrokerSet(m_nCorretoraID, false);
  if (m_bRiskThermometerEnabled) --s_nRiskThermometerCount;
  AppendLogRoteamento("TCorretora.Destroy : CorretoraID={} Feed={} CanSave={}", m_nCorretoraID, m_ftFeedID,
                      BoolToLogText(m_bCanSave));
  // Accounts and operators go while the rest of the broker, which they may still read, is whole.
  m_lstAccountsLoadedFromFile.reset();
  m_dctAccounts.Clear();
  m_dctOperatorGHP.Clear();
}

void TCorretora::AfterCreate() { LoadFromFile(); }

std::int64_t TCorretora::CreatedCount() { return s_nCreatedCount; }
std::int64_t TCorretora::RiskThermometerCount() { return s_nRiskThermometerCount; }

TBrokerAccessType TCorretora::BrokerAccessType() const {
  return m_nAgentID == c_nDMA4AgentID ? TBrokerAccessType::batDMA4 : m_batAccessType;
}

bool TCorretora::HasOCOSupport() const {
  return m_bHasOCOSupport && m_ServiceState.BrenicState() == hcsBrokerConnected;
}

bool TCorretora::IsTest() const {
  using enum TBrokerAccessType;
  return IsOneOf(m_batAccessType, batTeste, batSimulator, batSimulatorV2);
}

bool TCorretora::IsSimulator() const {
  using enum TBrokerAccessType;
  return IsOneOf(m_batAccessType, batSimulator, batSimulatorV2);
}

// Definitions.

bool TCorretora::UpdateBrokerDefinition(const BrokerDesc& Broker) {
  if (!m_PositionSubscriptions.GetPositionRequested()) m_PositionSubscriptions.SubscribePositions();
  bool changed = false;
  if (!Broker.bOnlyPermiss && (Broker.strNome != m_strNome || Broker.strNomeCompleto != m_strNomeCompleto)) {
    const bool wasUnnamed = m_strNome.empty();
    m_strNome = Broker.strNome;
    m_strNomeCompleto = Broker.strNomeCompleto;
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition : Corretora={} Completo={} Empty={}", m_strNome,
                        m_strNomeCompleto, BoolToLogText(wasUnnamed));
    changed = wasUnnamed;
  }
  if (m_bIsPending) {
    m_bIsPending = false;
    m_bCanSave = true;
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition IsPending : Corretora={} BrokerID={}", m_strNome,
                        m_nCorretoraID);
    changed = true;
  }

  bool differs = false;
  if (Broker.bOnlyPermiss) {
    AppendLogRoteamento("TCorretora.UpdateBrokerDefinition : CorretoraID={} OnlyPermiss=True", m_nCorretoraID);
  } else {
    differs = Broker.nAgenteID != m_nAgentID || Broker.batAccessType != m_batAccessType ||
              Broker.bHasOCOSupport != m_bHasOCOSupport || Broker.bAssumeControl != m_bAssumeControl ||
              Broker.bHasSwing != m_bHasSwing || Broker.bScheduleEnabled != m_bScheduleEnabled ||
              Broker.bRiskThermometerEnabled != m_bRiskThermometerEnabled ||
              Broker.bServerHalvard != m_bServerHalvard || Broker.mtMarginAllowed != m_mtMarginAllowed ||
              Broker.pmPositionAllowed != m_pmPositionAllowed || Broker.bAuthenticatePasswd != m_bAuthenticatePasswd ||
              Broker.bRealTimeMargin != m_bHasRealTimeMargin || Broker.nKrovanAgentID != m_nKrovanAgentID ||
              m_bHasRealTimeBalance || Broker.bHasLocate != m_bHasLocate || Broker.bHasRoutes != m_bHasRoutes ||
              Broker.bHasActionMessage != m_bHasActionMessage || Broker.bHasBuyingPower != m_bHasBuyingPower ||
              Broker.btBrokerType != m_btBrokerType;
  }

  if (!differs && m_Capabilities.PermissionsEqual(&Broker.lstPermission)) {
    RegisterKrovanAgent();
    return changed;
  }

  // A definition of permissions only leaves its other fields blank: they must not wipe what the full one gave.
  if (Broker.bOnlyPermiss) {
    TakeMarginAndPositionModes(Broker);
  } else {
    TakeDefinition(Broker);
  }
  m_Capabilities.SetPermissions(&Broker.lstPermission);
  AppendLogRoteamento(
      "TCorretora.UpdateBrokerDefinition : Corretora={} BrokerID={} AccessType={} HasOCOSupport={} HasSwing={} "
      "AssumeControl={} Permissions={} ScheduleEnabled={} RiskThermometerEnabled={} ServerHalvard={} "
      "MarginAllowed={} PositionAllowed={} AuthenticatePasswd={} RealTimeMargin={} KrovanAgentID={} HasLocate={} "
      "HasRoutes={} HasActionMessage={} HasBuyingPower={} BrokerType={}",
      m_strNome, m_nCorretoraID, EnumName(m_batAccessType), BoolToLogText(m_bHasOCOSupport), BoolToLogText(m_bHasSwing),
      BoolToLogText(m_bAssumeControl), m_Capabilities.PermissionsToText(), BoolToLogText(m_bScheduleEnabled),
      BoolToLogText(m_bRiskThermometerEnabled), BoolToLogText(m_bServerHalvard), ToString(m_mtMarginAllowed),
      ToString(m_pmPositionAllowed), BoolToLogText(m_bAuthenticatePasswd), BoolToLogText(m_bHasRealTimeMargin),
      m_nKrovanAgentID, BoolToLogText(m_bHasLocate), BoolToLogText(m_bHasRoutes), BoolToLogText(m_bHasActionMessage),
      BoolToLogText(m_bHasBuyingPower), Ord(m_btBrokerType));
  SendStatistic(TVelmarStatisticType::stServerHalvard, BoolToLogText(m_bServerHalvard), std::to_string(m_nCorretoraID));
  RegisterKrovanAgent();
  return true;
}

void TCorretora::TakeDefinition(const BrokerDesc& Broker) {
  m_nAgentID = Broker.nAgenteID;
  m_batAccessType = Broker.batAccessType;
  UpdateChallengeBrokerSet(m_nCorretoraID, m_batAccessType == TBrokerAccessType::batChallenge);
  m_bHasOCOSupport = Broker.bHasOCOSupport;
  m_bAssumeControl = Broker.bAssumeControl;
  m_bHasSwing = Broker.bHasSwing;
  m_bScheduleEnabled = Broker.bScheduleEnabled;
  TakeRiskThermometer(Broker.bRiskThermometerEnabled);
  m_bServerHalvard = Broker.bServerHalvard;
  TakeMarginAndPositionModes(Broker);
  m_bAuthenticatePasswd = Broker.bAuthenticatePasswd;
  m_bHasRealTimeBalance = false;  // this library shows no real-time balance
  m_bHasRealTimeMargin = Broker.bRealTimeMargin;
  m_nKrovanAgentID = Broker.nKrovanAgentID;
  m_bHasLocate = Broker.bHasLocate;
  m_bHasRoutes = Broker.bHasRoutes;
  m_bHasActionMessage = Broker.bHasActionMessage;
  m_bHasBuyingPower = Broker.bHasBuyingPower;
  m_btBrokerType = Broker.btBrokerType;
}

void TCorretora::TakeRiskThermometer(bool bEnabled) {
  if (bEnabled == m_bRiskThermometerEnabled) return;
  m_bRiskThermometerEnabled = bEnabled;
  s_nRiskThermometerCount += m_bRiskThermometerEnabled ? 1 : -1;
}

// 255 stands for a value the server did not give.
void TCorretora::TakeMarginAndPositionModes(const BrokerDesc& Broker) {
  if (Broker.mtMarginAllowed != TMarginType::mtNone) m_mtMarginAllowed = Broker.mtMarginAllowed;
  if (Ord(Broker.pmPositionAllowed) != 255) m_pmPositionAllowed = Broker.pmPositionAllowed;
}

void TCorretora::RegisterKrovanAgent() const {
  if (m_nKrovanAgentID <= 0) return;
  AddInstanceKrovanToKrovanAgentList(m_nKrovanAgentID, m_nCorretoraID);
  AppendLogRoteamento("TCorretora.UpdateBrokerDefinition  AddInstanceKrovanToKrovanAgentList {} > {}", m_nCorretoraID,
                      m_nKrovanAgentID);
}

bool TCorretora::UpdateBackOfficeDefinition(const BackOfficeDesc& BackOffice) {
  if (BackOffice.bHasBackOffice == m_bHasBackOffice && BackOffice.bHasNotas == m_bHasNotas &&
      BackOffice.bHasExtratoCC == m_bHasExtratoCC && BackOffice.bHasBalance == m_bHasBalance &&
      BackOffice.bHasProventos == m_bHasProventos && BackOffice.bHasRelCorretagem == m_bHasRelCorretagem &&
      BackOffice.bTestBroker == m_bTestBroker && BackOffice.strLogoURL == m_strLogoURL &&
      BackOffice.bHasRendaFixa == m_bHasRendaFixa) {
    return false;
  }
  m_bHasBackOffice = BackOffice.bHasBackOffice;
  m_bHasNotas = BackOffice.bHasNotas;
  m_bHasExtratoCC = BackOffice.bHasExtratoCC;
  m_bHasBalance = BackOffice.bHasBalance;
  m_bHasProventos = BackOffice.bHasProventos;
  m_bHasRelCorretagem = BackOffice.bHasRelCorretagem;
  m_bTestBroker = BackOffice.bTestBroker;
  m_strLogoURL = BackOffice.strLogoURL;
  m_bHasRendaFixa = BackOffice.bHasRendaFixa;
  m_DataRequests.SubscribeBackOffice();
  AppendLogRoteamento(
      "TCorretora.UpdateBackOfficeDefinition : Corretora={} HasBackOffice={} HasNotas={} HasExtratoCC={} "
      "HasBalance={} HasProventos={} HasRelCorretagem={} IsTestBroker={} LogoUrl={} HasRendaFixa={}",
      m_nCorretoraID, BoolToLogText(m_bHasBackOffice), BoolToLogText(m_bHasNotas), BoolToLogText(m_bHasExtratoCC),
      BoolToLogText(m_bHasBalance), BoolToLogText(m_bHasProventos), BoolToLogText(m_bHasRelCorretagem),
      BoolToLogText(m_bTestBroker), m_strLogoURL, BoolToLogText(m_bHasRendaFixa));
  return true;
}

namespace {

void TakeRiskGroupValues(RiskGroupDesc& group, const KrovanRiskGroupRec& record) {
  group.strName = record.strName;
  group.bEnabled = record.bEnabled;
  group.bHabilitadoBov = record.bHabilitadoBov;
  group.bHabilitadoBMF = record.bHabilitadoBMF;
  group.bHabilitadoOpc = record.bHabilitadoOpc;
  group.bHabilitadoFrac = record.bHabilitadoFrac;
  group.bHabilitadoTermo = record.bHabilitadoTermo;
  group.bHabilitadoIndices = record.bHabilitadoIndices;
  group.bVendaDescoberto = record.bVendaDescoberto;
  group.bVendaDescobertoOpc = record.bVendaDescobertoOpc;
  group.bHabilitadoTesouro = record.bHabilitadoTesouro;
  group.bHabilitadoOpcBMF = record.bHabilitadoOpcBMF;
  group.bHabilitadoETF = record.bHabilitadoETF;
  group.bZeragemEnabled = record.bZeragemEnabled;
  group.bZeragemBMF = record.bZeragemBMF;
  group.bZeragemBovespa = record.bZeragemBovespa;
  group.nZeragemMinutos = record.nZeragemMinutos;
  group.bRendaFixa = record.bRendaFixa;
}

}  // namespace

bool TCorretora::UpdateRiskGroupsList(const std::vector<KrovanRiskGroupRec>& lstGroups) {
  bool changed = false;
  if (m_bCanEraseRisk && m_lstRiskGroups) {
    changed =
        std::erase_if(*m_lstRiskGroups, [&](const RiskGroupDesc& group) {
          return std::ranges::none_of(lstGroups, [&](const auto& record) { return record.nGroupID == group.nGroupID; });
        }) > 0;
  }
  for (const KrovanRiskGroupRec& record : lstGroups) {
    if (!m_lstRiskGroups) m_lstRiskGroups = std::make_unique<std::vector<RiskGroupDesc>>();
    auto& groups = *m_lstRiskGroups;
    const auto stored =
        std::ranges::find_if(groups, [&](const RiskGroupDesc& group) { return group.nGroupID == record.nGroupID; });
    if (stored != groups.end()) {
      changed = true;
      if (record.bValid) {
        TakeRiskGroupValues(*stored, record);
      } else {
        groups.erase(stored);
      }
    } else if (record.bValid) {
      RiskGroupDesc& group = groups.emplace_back();
      group.nGroupID = record.nGroupID;
      group.bValid = true;
      TakeRiskGroupValues(group, record);
      changed = true;
    }
  }
  if (m_lstRiskGroups && m_lstRiskGroups->empty()) m_lstRiskGroups.reset();
  m_bCanEraseRisk = false;
  if (changed) AppendLogRoteamento("TCorretora.UpdateRiskGroupsList : BrokerID={}", m_nCorretoraID);
  return changed;
}

void TCorretora::UpdateAssetGroups(const TKrovanSimAssetGroupsResponse& pAssetGroups) {
  if (!m_dctAssetGroups) m_dctAssetGroups = std::make_unique<std::unordered_map<std::uint8_t, std::string>>();
  if (pAssetGroups.bFull) m_dctAssetGroups->clear();
  for (const auto& [id, name] : pAssetGroups.dctAssetGroups) (*m_dctAssetGroups)[id] = name;
}

TCorretora* GetCorretoraOfAccount(const TRoteamentoManager* Routing, const TAccountDescription& Description) {
  if (g_bMarketDataOnly || !Routing) return nullptr;
  return Routing->FindBroker(Description.nCorretoraID);
}

}  // namespace velmar
