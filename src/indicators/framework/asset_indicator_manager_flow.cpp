// The holders of structured results, and the deliveries that reach them. Each delivery checks the holder's class
// first: results for an ID that no holder of that class has are dropped.
#include <memory>

#include "indicators/framework/asset_indicator_manager.h"
#include "indicators/framework/flow_result_data.h"
#include "indicators/framework/profile_data.h"
#include "indicators/framework/smc_data.h"
#include "indicators/framework/strategy_result_data.h"

namespace velmar {
namespace {

// Holder has to derive from TIndicatorData, since the result converts to a pointer to that base.
template <class Holder>
std::unique_ptr<TIndicatorData> Make(TCustomAsset& Asset, TAssetIndicatorManager* Manager,
                                     TIndicatorDataRequest Request) {
  return std::make_unique<Holder>(Asset, Manager, std::move(Request));
}

}  // namespace

std::unique_ptr<TIndicatorData> TAssetIndicatorManager::NewHolder(TIndicatorDataRequest a_Request) {
  using enum IndicatorType;
  switch (a_Request.itpIndicator) {
    case itVolumeProfile: return Make<TVolumeProfileData>(m_Asset, this, std::move(a_Request));
    case itTPOProfile: return Make<TTPOProfileData>(m_Asset, this, std::move(a_Request));
    case itSMC: return Make<TSMCData>(m_Asset, this, std::move(a_Request));
    case itAlarmStrategy: return Make<TAlarmStrategyData>(m_Asset, this, std::move(a_Request));
    case itSelectStrategy: return Make<TSelectStrategyData>(m_Asset, this, std::move(a_Request));
    case itTradeStrategy: return Make<TTradeStrategyData>(m_Asset, this, std::move(a_Request));
    case itCandleAgressor: return Make<TCandleAgressorData>(m_Asset, this, std::move(a_Request));
    case itTradeDetectorPrice: return Make<TTradeDetectorData>(m_Asset, this, std::move(a_Request));
    case itBoletada: return Make<TBoletadaData>(m_Asset, this, std::move(a_Request));
    case itPowerMeter: return Make<TPowerMeterData>(m_Asset, this, std::move(a_Request));
    case itAgentAsset: return Make<TAgentAssetData>(m_Asset, this, std::move(a_Request));
    case itAgentAssetTimeLine: return Make<TAgentAssetTimelineData>(m_Asset, this, std::move(a_Request));
    default: return Make<TIndicatorData>(m_Asset, this, std::move(a_Request));
  }
}

// Null comes back in two cases that the deliveries treat alike: no holder has the ID, as
// dynamic_cast of a null pointer is null, or the holder found is of another class. The cast looks
// at the object itself, so the indicator type is not consulted, and a class derived from Holder
// passes as well.
template <class Holder>
Holder* TAssetIndicatorManager::HolderAs(std::int32_t a_nID) const {
  return dynamic_cast<Holder*>(FindIndicator(a_nID));
}

void TAssetIndicatorManager::AddVolumeProfile(std::vector<VolumeProfileResultRec> lstIndicator) {
  // front() on an empty vector is undefined, so this test must come before the lookup. The other
  // list deliveries follow the same pattern: the first record's ID finds one holder, and the whole
  // batch is moved into it.
  if (lstIndicator.empty()) return;
  if (auto* holder = HolderAs<TVolumeProfileData>(lstIndicator.front().nID))
    holder->AddProfile(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddMarketProfile(std::vector<MarketProfileResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  // Both profile classes have an AddProfile, each for its own record type, so the class named in
  // the cast must fit the records.
  if (auto* holder = HolderAs<TTPOProfileData>(lstIndicator.front().nID)) holder->AddProfile(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddCandleAgressor(std::vector<CandleAgressorResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  // TTradeDetectorData has an AddCandles too, so here as well the cast decides which kind of
  // candle record is accepted.
  if (auto* holder = HolderAs<TCandleAgressorData>(lstIndicator.front().nID))
    holder->AddCandles(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddTradeDetector(std::vector<CandleDetectorResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  if (auto* holder = HolderAs<TTradeDetectorData>(lstIndicator.front().nID))
    holder->AddCandles(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddBoletada(std::vector<BoletadaResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  if (auto* holder = HolderAs<TBoletadaData>(lstIndicator.front().nID)) holder->AddBoletada(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddAgentAsset(std::vector<AgentAssetResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  if (auto* holder = HolderAs<TAgentAssetData>(lstIndicator.front().nID)) holder->AddAgents(std::move(lstIndicator));
}

void TAssetIndicatorManager::AddAgentAssetTimeline(std::vector<AgentAssetTimelineResultRec> lstIndicator) {
  if (lstIndicator.empty()) return;
  // The timeline has a holder class of its own. If the ID belongs to a holder that is only a
  // TAgentAssetData, the cast gives null and the batch is dropped.
  if (auto* holder = HolderAs<TAgentAssetTimelineData>(lstIndicator.front().nID)) {
    holder->AddTimeline(std::move(lstIndicator));
  }
}

void TAssetIndicatorManager::AddPowerMeter(const PowerMeterResultRec& Indicator) {
  // A single record always has an ID to look up, so neither this delivery nor those below need a
  // test for empty input.
  if (auto* holder = HolderAs<TPowerMeterData>(Indicator.nID)) holder->AddData(Indicator);
}

void TAssetIndicatorManager::AddSMC(TSMCResult Indicator) {
  // The ID is read in the condition, before the result is moved into the holder. A result that
  // finds no holder dies with the parameter.
  if (auto* holder = HolderAs<TSMCData>(Indicator.nID)) holder->AddData(std::move(Indicator));
}

void TAssetIndicatorManager::NotifyAlarmStrategy(const AlarmStrategyResultRec& Indicator) {
  // Needs a TAlarmStrategyData, while NotifyAlarm below accepts holders of other classes too.
  if (auto* holder = HolderAs<TAlarmStrategyData>(Indicator.nIndicatorID)) holder->AddAlarm(Indicator);
}

void TAssetIndicatorManager::NotifyAlarm(const AlarmResultRec& Indicator) {
  // This cast asks for an ability instead of one result class: a holder that is also an
  // IIndicatorAlarmHolder gets the alarm. dynamic_cast finds that base even when TIndicatorData
  // does not derive from it.
  if (auto* holder = HolderAs<IIndicatorAlarmHolder>(Indicator.nIndicatorID)) holder->AddAlarm(Indicator);
}

void TAssetIndicatorManager::NotifySelectStrategy(const IndicatorSelectResultRec& Indicator) {
  // Only the selected state travels on; the holder does not see the rest of the record.
  if (auto* holder = HolderAs<TSelectStrategyData>(Indicator.nID)) holder->SetSelected(Indicator.Selected);
}

void TAssetIndicatorManager::NotifyTradeStrategy(const IndicatorTradeResultRec& Indicator) {
  if (auto* holder = HolderAs<TTradeStrategyData>(Indicator.nID)) holder->SetTrades(Indicator);
}

void TAssetIndicatorManager::NotifyStrategyXRay(const IndicatorXRaysRec& Indicator) {
  // Uses the same holder class as NotifyTradeStrategy, so one holder receives its trades and its
  // X-ray variables through separate calls.
  if (auto* holder = HolderAs<TTradeStrategyData>(Indicator.nID)) holder->SetXRayVars(Indicator);
}

}  // namespace velmar
