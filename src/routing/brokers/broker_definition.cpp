// What the routing server's definitions say a broker offers, taken as they come: the broker definition's order
// support and modes, the back-office definition's reports, the risk groups and the simulator's asset groups.
#include "routing/brokers/broker_definition.h"

#include <algorithm>
#include <atomic>

#include "logging/log.h"
#include "model/routing/simulator_records.h"
#include "routing/brokers/corretora.h"
#include "routing/common/routing_utils.h"

namespace velmar {
namespace {

// Shared by the brokers of the process, and atomic so that threads can change and read it without
// a lock. Each definition adds at most one, which TakeRiskThermometer and the destructor ensure.
std::atomic<std::int64_t> s_nRiskThermometerCount = 0;

// Copies the values but neither nGroupID nor bValid. The caller sets those two when it adds a
// group.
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

// Until a definition names a margin type, the exchange derived from the broker id decides: cross
// margin where positions follow the exchange mode, isolated otherwise. The broker's id must
// therefore be set before this member is built.
TBrokerDefinition::TBrokerDefinition(TCorretora& Broker)
    : m_Corretora(Broker),
      m_mtMarginAllowed(IsPositionModeBolsa(GetBolsaByBrokerID(Broker.CorretoraID(), false))
                            ? TMarginType::mtCross
                            : TMarginType::mtIsolated) {}

TBrokerDefinition::~TBrokerDefinition() {
  // Takes back the one that this broker added, so the count does not outlive it.
  if (m_bRiskThermometerEnabled) --s_nRiskThermometerCount;
}

std::int64_t TBrokerDefinition::RiskThermometerCount() { return s_nRiskThermometerCount; }

// Turns false while the service is down, although the defined flag stays set. OCOSupport gives the
// flag alone.
bool TBrokerDefinition::HasOCOSupport() const {
  return m_bHasOCOSupport && m_Corretora.ServiceState().BrenicState() == TBrokerConnectionState::hcsBrokerConnected;
}

// Overwrites what earlier definitions or the broker file left, except for margin and position
// modes that the record does not give.
void TBrokerDefinition::TakeDefinition(const BrokerDesc& Broker) {
  m_bHasOCOSupport = Broker.bHasOCOSupport;
  m_bAssumeControl = Broker.bAssumeControl;
  m_bHasSwing = Broker.bHasSwing;
  m_bScheduleEnabled = Broker.bScheduleEnabled;
  TakeRiskThermometer(Broker.bRiskThermometerEnabled);
  m_bServerHalvard = Broker.bServerHalvard;
  TakeMarginAndPositionModes(Broker);
  m_bAuthenticatePasswd = Broker.bAuthenticatePasswd;
  // Also replaces a true value that the broker file may have restored.
  m_bHasRealTimeBalance = false;  // this library shows no real-time balance
  m_bHasRealTimeMargin = Broker.bRealTimeMargin;
  m_bHasLocate = Broker.bHasLocate;
  m_bHasRoutes = Broker.bHasRoutes;
  m_bHasActionMessage = Broker.bHasActionMessage;
  m_bHasBuyingPower = Broker.bHasBuyingPower;
  m_btBrokerType = Broker.btBrokerType;
}

void TBrokerDefinition::TakeRiskThermometer(bool bEnabled) {
  // Keeps the count right when a value is repeated. From a count of 2, enabling gives 3, enabling
  // again leaves 3, and disabling gives 2.
  if (bEnabled == m_bRiskThermometerEnabled) return;
  m_bRiskThermometerEnabled = bEnabled;
  s_nRiskThermometerCount += m_bRiskThermometerEnabled ? 1 : -1;
}

// 255 stands for a value the server did not give.
void TBrokerDefinition::TakeMarginAndPositionModes(const BrokerDesc& Broker) {
  // Each mode is judged by itself. A record with mtNone and a valid position mode keeps the stored
  // margin and replaces the position mode.
  if (Broker.mtMarginAllowed != TMarginType::mtNone) m_mtMarginAllowed = Broker.mtMarginAllowed;
  if (Ord(Broker.pmPositionAllowed) != 255) m_pmPositionAllowed = Broker.pmPositionAllowed;
}

// Returns false without a log line or a subscription when nothing differs. A new field has to go
// into both the comparison and the assignments, or its changes pass unnoticed.
bool TBrokerDefinition::UpdateBackOfficeDefinition(const BackOfficeDesc& BackOffice) {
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
  // Must follow the assignments, since it reads HasBackOffice from this object.
  m_Corretora.DataRequests().SubscribeBackOffice();
  AppendLogRoteamento(
      "TCorretora.UpdateBackOfficeDefinition : Corretora={} HasBackOffice={} HasNotas={} HasExtratoCC={} "
      "HasBalance={} HasProventos={} HasRelCorretagem={} IsTestBroker={} LogoUrl={} HasRendaFixa={}",
      m_Corretora.CorretoraID(), BoolToLogText(m_bHasBackOffice), BoolToLogText(m_bHasNotas),
      BoolToLogText(m_bHasExtratoCC), BoolToLogText(m_bHasBalance), BoolToLogText(m_bHasProventos),
      BoolToLogText(m_bHasRelCorretagem), BoolToLogText(m_bTestBroker), m_strLogoURL, BoolToLogText(m_bHasRendaFixa));
  return true;
}

// Merges a list into the stored groups by id. With groups 1, 2 and 3 stored and erasing allowed, a
// list of 2 valid, 3 invalid and 4 valid drops 1 in the sweep, updates 2, erases 3 and adds 4,
// which leaves 2 and 4.
bool TBrokerDefinition::UpdateRiskGroupsList(const std::vector<KrovanRiskGroupRec>& lstGroups) {
  bool changed = false;
  // The sweep runs for the first list and again after SetCanEraseRisk(true). Otherwise a list is
  // taken as partial, and groups that it does not name stay.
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
      // A known group counts as changed even if its values are the same.
      changed = true;
      if (record.bValid) {
        TakeRiskGroupValues(*stored, record);
      } else {
        // Invalidates the iterator, which is not used again for this record.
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
  // An empty list is released, so callers of RiskGroups need to test just for null.
  if (m_lstRiskGroups && m_lstRiskGroups->empty()) m_lstRiskGroups.reset();
  // The permission serves one list, even if that list erased nothing.
  m_bCanEraseRisk = false;
  if (changed) AppendLogRoteamento("TCorretora.UpdateRiskGroupsList : BrokerID={}", m_Corretora.CorretoraID());
  return changed;
}

// A full response replaces the map and a partial one adds or renames. With 1 and 2 stored, a
// partial response for 2 and 3 leaves 1, 2 and 3, while a full one leaves 2 and 3.
void TBrokerDefinition::UpdateAssetGroups(const TKrovanSimAssetGroupsResponse& pAssetGroups) {
  if (!m_dctAssetGroups) m_dctAssetGroups = std::make_unique<std::unordered_map<std::uint8_t, std::string>>();
  if (pAssetGroups.bFull) m_dctAssetGroups->clear();
  for (const auto& [id, name] : pAssetGroups.dctAssetGroups) (*m_dctAssetGroups)[id] = name;
}

}  // namespace velmar
