// The result holders of the indicators that the main side computes on one asset, and the entry through which the
// calculation thread's results reach them. A holder that nobody listens to any more waits 30 seconds among the
// pending ones before it is freed, and still receives its results meanwhile. It also owns the asset's settlement
// preview. The asset owns it; only the connector thread uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "indicators/framework/indicator_data.h"
#include "model/market/asset_listeners.h"
#include "model/market/indicator_results.h"
#include "model/market/smc_types.h"

namespace velmar {

class TAdjustmentData;
class TCustomAsset;

class TAssetIndicatorManager final : public IAssetReleasable {
 public:
  // A holder waits this long after its last listener left.
  static constexpr std::int64_t c_nReleaseDelayMs = 30'000;

  explicit TAssetIndicatorManager(TCustomAsset& Asset);
  ~TAssetIndicatorManager();
  TAssetIndicatorManager(const TAssetIndicatorManager&) = delete;
  TAssetIndicatorManager& operator=(const TAssetIndicatorManager&) = delete;

  // Null unless the asset's exchange has a settlement preview.
  TAdjustmentData* AdjustmentData() const { return m_AdjustmentData.get(); }
  std::int32_t IndicatorCount() const { return static_cast<std::int32_t>(m_lstIndicators.size()); }
  std::int32_t GetIndicatorCount() const { return IndicatorCount(); }
  std::int32_t PendingCount() const {
    return m_lstPendingRelease ? static_cast<std::int32_t>(m_lstPendingRelease->size()) : 0;
  }
  const std::vector<std::unique_ptr<TIndicatorData>>& LstIndicators() const { return m_lstIndicators; }

  // The holder of that main-side ID, first among the active ones, then among the pending ones; null when none.
  TIndicatorData* FindIndicator(std::int32_t a_nID) const;
  // Whether an active or a pending holder has that type.
  bool HasIndicator(IndicatorType itpIndicator) const;
  // Shows the active holders as loading again; with a_bExtendedHourChange only those whose bars the change touches.
  void ResetIndicatorsProgress(bool a_bExtendedHourChange);
  // Frees every pending holder now.
  void ReleasePending();
  // Frees the pending holders whose time has come; true when none is left waiting.
  bool ReleaseObjects() override;

  // Attaching. A request that no active or pending holder serves creates a holder, which asks the calculation thread
  // for its values. The holder lives until it is released.
  TIndicatorData* GetIndicatorDataSerie(TIndicatorDataRequest a_Request, IIndicatorDataListener* Subscriber);
  // The holder of that main-side ID, with one more listener; null when none.
  TIndicatorData* GetIndicatorDataSerie(std::int32_t a_nID, IIndicatorDataListener* Subscriber);
  // The listener leaves; a holder left without listeners is freed at once (bImmediate) or waits among the pending
  // ones. True when the holder was let go.
  bool ReleaseIndicatorDataSerie(TIndicatorData* Indicator, IIndicatorDataListener* Subscriber, bool bImmediate);

  // Deliveries, each the records of one indicator of this asset. Records for an ID that no holder has are dropped.
  void AddIndicatorSerie(std::vector<IndicatorResultRec> lstIndicator);
  void AddIndicatorColor(std::vector<IndicatorColorResultRec> lstIndicator);
  void AddIndicatorWidth(std::vector<IndicatorWidthResultRec> lstIndicator);
  void AddIndicatorType(std::vector<IndicatorTypeResultRec> lstIndicator);
  void AddIndicatorStyle(std::vector<IndicatorStyleResultRec> lstIndicator);
  void AddIndicatorText(std::vector<IndicatorTextResultRec> lstIndicator);
  void AddIndicadorStudyLines(std::vector<IndicatorResultRec> lstIndicator);
  void AddIndicatorProgress(std::int32_t nID, std::int32_t nProgress);
  void AddVolumeProfile(std::vector<VolumeProfileResultRec> lstIndicator);
  void AddMarketProfile(std::vector<MarketProfileResultRec> lstIndicator);
  void AddCandleAgressor(std::vector<CandleAgressorResultRec> lstIndicator);
  void AddTradeDetector(std::vector<CandleDetectorResultRec> lstIndicator);
  void AddBoletada(std::vector<BoletadaResultRec> lstIndicator);
  void AddAgentAsset(std::vector<AgentAssetResultRec> lstIndicator);
  void AddAgentAssetTimeline(std::vector<AgentAssetTimelineResultRec> lstIndicator);
  void AddPowerMeter(const PowerMeterResultRec& Indicator);
  void AddSMC(TSMCResult Indicator);
  void NotifyAlarmStrategy(const AlarmStrategyResultRec& Indicator);
  // To the holder of its indicator when that holder shows alarms; nothing otherwise.
  void NotifyAlarm(const AlarmResultRec& Indicator);
  void NotifySelectStrategy(const IndicatorSelectResultRec& Indicator);
  // To the holder of a trading strategy's results; nothing for another holder.
  void NotifyTradeStrategy(const IndicatorTradeResultRec& Indicator);
  void NotifyStrategyXRay(const IndicatorXRaysRec& Indicator);

  // The next main-side indicator ID of the process.
  static std::int32_t NewMainIndicatorID();

 private:
  struct PendingReleaseRec {
    std::unique_ptr<TIndicatorData> Indicator;
    TDateTime dtRelease = 0;
  };

  // The holder of the first record's ID, or null for an empty list.
  template <class Record>
  TIndicatorData* HolderOf(const std::vector<Record>& lstIndicator) const;
  // The holder of that ID when it is a Holder, else null.
  template <class Holder>
  Holder* HolderAs(std::int32_t a_nID) const;
  // The holder that shows results of the request's type (asset_indicator_manager_flow.cpp).
  std::unique_ptr<TIndicatorData> NewHolder(TIndicatorDataRequest a_Request);
  void LogSlowDelivery(std::string_view strOperation, const TIndicatorData* Indicator, std::size_t nRecords,
                       std::int64_t ns) const;
  bool ResetsOnExtendedHourChange(const TIndicatorData& Indicator) const;
  void StopReleaseSubscription();

  TCustomAsset& m_Asset;
  std::vector<std::unique_ptr<TIndicatorData>> m_lstIndicators;
  std::optional<std::vector<PendingReleaseRec>> m_lstPendingRelease;  // while something waits
  std::unique_ptr<TAdjustmentData> m_AdjustmentData;
};

}  // namespace velmar
