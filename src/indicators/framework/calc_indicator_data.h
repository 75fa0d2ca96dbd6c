// The base of every indicator calculator. A calculator is itself a calculated series, so other calculators can be
// built on it. The base owns the output lines and aligns them with the bars of the base series; reads the framework's
// own parameter keys; chooses between a full recalculation and a tail update on each notification of the base series;
// delivers new values and progress to the main side; aligns the values of an indicator computed on another asset,
// level or period (a custom asset) onto the bars of the base series; and accounts for stepped calculations.
//
// A calculator supplies its formula in CreateIndicatorValues (the whole history) and usually CreateIndicatorValuesRT
// (a tail update), and reads its own keys in LoadParams after calling the inherited one. The factory creates it in two
// phases: the constructor sets defaults, then Initialize reads the parameters and computes. The indicator manager of
// its asset owns it, through TCalcIndicatorPtr, whose deleter unregisters it while it is still whole. Only the
// calculation thread touches one.
//
// The bodies: calc_indicator_data.cpp (life, parameters, identity, values), _update.cpp (the update step, delivery
// and progress) and _custom.cpp (the custom-asset alignment).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/subscriber_list.h"
#include "indicators/framework/calc_indicator_sgdb.h"
#include "model/market/asset_keys.h"
#include "model/market/asset_listeners.h"
#include "model/market/indicator_data_types.h"
#include "model/market/indicator_results.h"
#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"
#include "series/custom_adjust_asset.h"

namespace velmar {

class TCalcAdjustAsset;
class TCalcAsset;
class TCalcIndicatorData;
struct ReplayActionRec;

// Unregisters the calculator and then frees it.
struct TCalcIndicatorDeleter {
  void operator()(TCalcIndicatorData* Indicator) const noexcept;
};
using TCalcIndicatorPtr = std::unique_ptr<TCalcIndicatorData, TCalcIndicatorDeleter>;

// Phase one of a calculator: its constructor.
template <class TCalc, class... Args>
TCalcIndicatorPtr MakeCalculator(Args&&... args) {
  return TCalcIndicatorPtr(std::make_unique<TCalc>(std::forward<Args>(args)...).release());
}

// A key above this is a calculator ID; any other key is a main-side indicator ID.
inline constexpr std::int32_t c_nLastMainIndicatorID = 9'999'999;
inline bool IsCalculatorID(std::int32_t nKey) { return nKey > c_nLastMainIndicatorID; }

// A series that is not itself a calculator: a price series or a view over one.
bool IsPriceSerie(const TCustomCalcSGDB* Serie);
// The indexer of a price series; null for any other series and for a series without one.
const TAssetIndexer* AssetIndexerOf(const TCustomCalcSGDB* Serie);

class TCalcIndicatorData : public TCalcIndicatorSGDB, public IAdjustListNotifiable {
 public:
  // Phase one: keeps the arguments and sets the framework's defaults. nID is the calculator ID, pdbData the series to
  // compute over (a price series or another calculator; not owned), lstParams the parameters, nArrayValuesQtd the
  // number of output lines, Priority the calculator's place among the listeners of its series.
  TCalcIndicatorData(std::int32_t nID, IndicatorType a_itType, TCustomCalcSGDB* pdbData, ParamArray lstParams,
                     std::int32_t nArrayValuesQtd, std::int32_t Priority, bool a_bWaitForNewData);
  ~TCalcIndicatorData() override;

  // Phase two, called once by the factory: reads the parameters (a failure there is reported and thrown), subscribes
  // to the data series and, unless it waits for data, computes the whole history.
  void Initialize();

  // How many calculators are alive in the process.
  static std::int64_t LiveCount();

  // Properties.

  bool IsIndicatorResult() const override { return true; }
  bool WaitingForNewData() const override { return m_bWaitingForNewData; }
  std::int32_t ID() const { return m_nID; }
  std::int32_t MainID() const { return m_nMainID; }
  // Binds the calculator to another main-side indicator, which receives all lines and 100 % at once; -1 unbinds it.
  void SetMainID(std::int32_t Value);
  // A class whose type follows its parameters answers it here, whatever the factory stamped.
  virtual IndicatorType IndType() const { return m_itType; }
  // The factory stamps the requested type on classes that serve several.
  void SetIndType(IndicatorType Value) { m_itType = Value; }
  bool LastValue() const { return m_bLastValue; }
  TIndicatorMode IndicatorMode() const { return m_imMode; }
  bool DoubleValued() const { return m_bDoubleValued; }
  std::int32_t Progress() const { return m_nProgress; }
  bool ContinueCalc() const { return m_bCalcFull; }
  std::int32_t CalcToIndex() const { return m_nCalcToIndex; }
  std::int32_t IndicesProcessed() const { return m_nIndicesProcessed; }
  void SetIndicesProcessed(std::int32_t Value) { m_nIndicesProcessed = Value; }
  // Nanoseconds spent so far in the running stepped calculation.
  std::int64_t ActualCalcDelay() const { return m_nActualCalcDelay; }
  void SetActualCalcDelay(std::int64_t Value) { m_nActualCalcDelay = Value; }
  bool DestroyingAsset() const { return m_bDestroyingAsset; }
  void SetDestroyingAsset(bool Value) { m_bDestroyingAsset = Value; }
  bool RobotIndicator() const { return m_bRobotIndicator; }
  std::int32_t Priority() const { return m_nPriority; }
  bool CustomSGDB() const { return m_bCustomSGDB; }
  const ParamArray& Params() const { return m_lstParams; }
  const TDoubleListArray& Values() const { return m_arValues; }
  // The catalogue's name of the type, or the type's enumerator without its prefix.
  std::string Name() const;

  // For the manager, the calculation thread and other calculators.

  // False while the calculator waits for data or runs a stepped calculation.
  bool CanNotifyFullProgress() const override { return !m_bWaitingForNewData && !m_bCalcFull; }
  void StopWaitingForNewData() override { m_bWaitingForNewData = false; }
  // The bars of the base series.
  std::int32_t Count();
  std::string ToString();
  // Delivers all current lines to the main side.
  void NotifyFullDataToMain();
  // The progress that goes to the main side now: 100 once computed, before that 0.8 of the base series' loading and
  // 0.2 of the calculation's own (weighted otherwise for a series of its own, OwnSerieProgress); -1 when none goes (no
  // main side, partial progress silenced, or a last-value mode).
  std::int32_t MainProgress() const;
  // The listeners of the strategy runtime, told when the calculator goes. They are not owned.
  void AddVMNotifiable(IVMNotifiable* a_Notifiable) { m_lstVMs.Add(a_Notifiable); }
  void RemoveVMNotifiable(const IVMNotifiable* a_Notifiable) { m_lstVMs.Remove(a_Notifiable); }

  // IAdjustListNotifiable: the adjustments of the custom asset changed.
  void AdjustListChange(TCustomAdjustAsset& a_Sender) override;

  // The operations of TCustomCalcSGDB that the base answers itself.

  std::int32_t GetValidSize() override;
  TCustomAsset* GetAsset() override;
  bool GetValue(const TCustomCalcSGDB* Sender, double& a_dValue) override;
  bool GetDoubleValue(const TCustomCalcSGDB* Sender, double& a_dValue1, double& a_dValue2) override;
  bool GetIndicatorValues(const TCustomCalcSGDB* Sender, std::vector<double>& a_arValues) override;
  bool GetAvgIndicatorValues(const TCustomCalcSGDB* Sender, double& a_sValue) override;
  void OnNewProgress(std::int32_t nProgress) override;
  void FullProgress() override;

  // TCalcIndicatorSGDB.

  using TCalcIndicatorSGDB::OnNewData;
  void OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                 std::int32_t a_nExtra) override;
  void OnNewDataSmoothArray(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                            std::int32_t a_nExtra) override;

  // The virtual operations that this class adds, in their order.

  // Recomputes every output line over the whole data series.
  virtual void CreateIndicatorValues() = 0;
  // Recomputes from bar nStart of the data series on. The result is the first index of line 0 whose value changed (0
  // for everything), or a negative number when nothing changed; with several lines, the earliest bar that changed in
  // any line, as an index of line 0, and 0 when it lies before line 0's first value (TLineChanges keeps that count).
  // Positions that the update added to line 0 go out whatever the result says.
  virtual std::int32_t CreateIndicatorValuesRT(std::int32_t nStart);
  // Not called by the framework; a few calculators compute only the last bar here.
  virtual void RecalcIndicatorValues() { CreateIndicatorValues(); }
  // Reads the framework's keys; a calculator calls this first and then reads its own.
  virtual void LoadParams();
  virtual std::string StrategyName() const { return {}; }
  // The strategy's name as logs write it.
  virtual std::string StrategyNameLog() const { return {}; }
  // Records the calculation's own progress, 0 to 100.
  virtual void NotificaProgress(std::int32_t nProgress);
  // A calculator that computes over a series of its own answers true, with that series or null while it has none;
  // the main side then sees 0.4 of that series' loading, 0.1 of the base's and 0.5 of the calculation's own, or
  // without it 0.4 of the base's loading and 0.6 of the calculation's own.
  virtual bool OwnSerieProgress(TCustomCalcSGDB*& a_pdbOwn) const {
    a_pdbOwn = nullptr;
    return false;
  }
  // Whether this calculator serves a request for that type over a price series of that level, offset, factor and
  // indexer, with those parameters.
  virtual bool Equals(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor, IndicatorType a_itType,
                      const ParamArray& a_lstParams, const TAssetIndexer* a_AssetIndexer);
  // Whether both calculators have base series with the same identifier.
  virtual bool EqualSerie(TCalcIndicatorData& Indicator);
  // The value of line nItemIndex at bar nPos of the series.
  virtual bool GetBasicItem(std::int32_t nPos, double& dValue, std::int64_t nItemIndex);
  // Stepped calculators compute their next slice here and call this one.
  virtual void ContinueCreateIndicatorValues() { m_nIndicesProcessed += c_nIndicesPerSlice; }
  // Stepped calculators drop their working memory here.
  virtual void IndicatorReleaseMemory() {}
  virtual void PrepareReplayAction(const ReplayActionRec&) {}
  // Compares a history calculation with a real-time one, to 5 decimals, and logs the outcome to the test log.
  virtual bool CompareCalcHistRT();
  virtual void RefreshIndicator() {}

  // The work that the base counts for each slice of a stepped calculation.
  static constexpr std::int32_t c_nIndicesPerSlice = 40'960;

 protected:
  // The output lines, in the bars of the data series; the calculator's formula writes them.
  TDoubleListArray& Lines() { return m_arValues; }
  // The base-aligned lines with a custom asset, else the output lines.
  TDoubleListArray& GetCurrentValues() { return m_bCustomSGDB ? m_arBaseValues : m_arValues; }
  // The series that the current lines belong to: the base series with a custom asset, else the data series.
  TCustomCalcSGDB* ReferenceSerie() const { return m_bCustomSGDB ? m_pdbBase : m_pdbData; }
  // The index in current line a_nLine of the value under the cursor of the reference series: count + cursor - size,
  // at most count - 1; 0 without that line or series.
  std::int32_t GetActualValueIndex(std::int32_t a_nLine);
  // Puts the cursor of the reference series on its first bar plus nPos; false, leaving it, when nPos lies outside its
  // valid size.
  bool MoveReferenceTo(std::int32_t nPos);
  bool HasNoMain() const { return m_nMainID < 0; }
  // Whether progress below 100 may still be reported: the first calculation has not ended.
  bool FirstCalc() const { return m_bFirstCalc; }
  // The asset of the custom series the calculator runs on; empty when it runs on its own asset.
  TAssetIdentifier CustomAssetID() const { return m_bCustomSGDB ? m_CustomAssetID : TAssetIdentifier{}; }
  // Delivery after a calculation: dataIndex is the first changed index of the output lines, index that of the
  // current lines, notifyStart 0 for a delivery of everything.
  void NotifyNewValues(std::int32_t dataIndex, std::int32_t index, std::int32_t notifyStart, TDataChangeAction reason);
  // Aligns the custom values onto the base series. The result is the first changed index of the current lines, or a
  // negative number when nothing changed.
  std::int32_t MapCustomValues(std::int32_t dataStart, std::int32_t calcResult);
  // Reads the key's value when the list has it; a later entry wins.
  const ParamRec* FindParam(std::string_view Name) const;

  // Sub-calculators. A calculator of type a_itType from the indicator manager of the data series' asset (or from the
  // program's manager that made this one), with no main-side counterpart, over the data series itself, so that both
  // read one cursor: shared with the manager's calculators over that same series (its own price series, a view such
  // as Heikin-Ashi candles, another calculator or a series that is not the manager's), never with one over another
  // series of the same level, offset and factor.
  // Null without a calculation asset, manager or data. It stays requested until ReleaseSubCalculator or the
  // calculator's end, which gives back, latest first, what was got.
  TCalcIndicatorData* RequestSubCalculator(IndicatorType a_itType, ParamArray a_lstParams);
  // The same over the asset's shared price series of another level, offset, factor and indexer.
  TCalcIndicatorData* RequestSubCalculator(IndicatorType a_itType, ParamArray a_lstParams, TSerieLevel a_Level,
                                           std::int32_t a_nOffset, std::int32_t a_nFactor,
                                           const TAssetIndexer* a_AssetIndexer);
  // Gives one back now, no longer listening to it; null is ignored.
  void ReleaseSubCalculator(const TCalcIndicatorData* a_Calculator);
  // A calculator that owns calculators of its own, not shared through the manager, frees them here: they read its
  // series, which are given back right after.
  virtual void FreeOwnCalculators() {}

  // For stepped calculators.
  void SetContinueCalc(bool Value) { m_bCalcFull = Value; }
  void SetCalcToIndex(std::int32_t Value) { m_nCalcToIndex = Value; }
  // Suspends a stepped calculation at nIndex and asks the daemon for the next step.
  void ContinueAt(std::int32_t nIndex);
  void SetOffSet(std::int32_t Value) { m_nOffSet = Value; }
  std::int32_t OffSet() const { return m_nOffSet; }
  void SetDoubleValued(bool Value) { m_bDoubleValued = Value; }
  // A calculator whose lines are whole sets, not series, hands over every line even where the mode asks for the last.
  void SetLastValue(bool Value) { m_bLastValue = Value; }
  void SetRobotIndicator(bool Value) { m_bRobotIndicator = Value; }
  // For a calculator whose parameters decide how many lines it has: nCount fresh lines, and as many base-aligned ones
  // with a custom asset.
  void SetLineCount(std::size_t nCount);

 private:
  friend struct TCalcIndicatorDeleter;
  friend struct TCalcIndicatorDataProbe;

  // One line's state of the interpolating alignment.
  struct TInterpolation {
    std::int32_t nLastBaseIndex = -1;
    std::int32_t nLastDataIndex = -1;
    double dLastValue = 0;
    std::int32_t nPendingBaseIndex = -1;
    double dPendingValue = 0;
  };

  // Where each line of the custom series starts: the custom bars before its first value, and the first base bar
  // that a custom bar with a value stands at or before.
  struct TCustomWalk {
    std::vector<std::int32_t> arLag;
    std::vector<std::int32_t> arFirst;
  };

  // calc_indicator_data.cpp
  // The destruction steps that need the whole calculator, in their order.
  void Unregister() noexcept;
  void ReleaseVMs();
  void FreeParams();
  void ReleaseCustomSerie();
  void ReleaseSubCalculators();
  void UseBaseIndicator();
  void UseCustomSerie();
  TCustomCalcSGDB* RequestCustomSerie(TCalcAsset& Asset);
  // The manager that serves the sub-calculators: the program's manager that made the calculator, else the
  // calculation thread's manager of the data series' asset, which is created with its data when missing; null
  // without one.
  TCalcIndicatorManager* SubCalculatorManager() const;

  // calc_indicator_data_update.cpp
  void SendValuesToMain(std::int32_t index, std::int32_t notifyStart, TDataChangeAction reason);
  void SendWholeToMain();
  void ReportFullRecalc(std::int32_t notifyStart);
  void NotifyDelayCalc();
  std::int32_t TranslateStartToCustom(std::int32_t a_nStart);
  template <class Calculate>
  void RunUpdateStep(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType, Calculate&& calculate);

  // calc_indicator_data_custom.cpp
  void BringToSameQuote();
  void AdvanceTogether();
  void WritePair(const TCustomWalk& Walk, bool bFull);
  void WritePending(std::size_t i);
  void WriteRamp(std::size_t i, std::int32_t nFrom, double dFrom, std::int32_t nTo, double dTo);

  bool m_bWaitingForNewData = false;
  std::int32_t m_nID = 0;
  std::int32_t m_nMainID = -1;
  ParamArray m_lstParams;
  TListSubscriber<IVMNotifiable> m_lstVMs;
  bool m_bCustomSGDB = false;
  TAssetIdentifier m_CustomAssetID;
  std::int32_t m_nCustomOffset = 0;
  std::int32_t m_nCustomFactor = 0;
  TSerieLevel m_CustomInterval{};
  bool m_bInterpolate = true;
  TCalcAdjustAsset* m_AdjustAsset = nullptr;  // not owned
  std::int32_t m_nOffSet = 0;                 // the value shown at a bar was computed that many bars earlier
  IndicatorType m_itType{};
  bool m_bLastValue = false;
  TIndicatorMode m_imMode = TIndicatorMode::imNormal;
  TDoubleListArray m_arValues;
  TDoubleListArray m_arBaseValues;  // only with a custom asset
  bool m_bFirstCalc = true;         // progress below 100 may be reported
  bool m_bDoubleValued = false;
  std::int32_t m_nProgress = 0;
  bool m_bCalcFull = false;
  std::int32_t m_nCalcToIndex = 0;
  std::int32_t m_nIndicesProcessed = 0;
  std::int32_t m_bCountFullRecalc = 0;  // full recalculations reported in real time, up to 5
  std::int32_t m_nLastCalcIndex = -1;
  std::int64_t m_nActualCalcDelay = 0;
  bool m_bDestroyingAsset = false;
  bool m_bRobotIndicator = false;
  std::int32_t m_nPriority = 0;
  std::vector<TInterpolation> m_arInterpolation;  // one per line
  bool m_bDelayNotified = false;

  // Kept from the constructor's arguments for Initialize.
  std::int32_t m_nArrayValuesQtd = 0;
  bool m_bWaitForNewData = false;
  TCustomCalcSGDB* m_CustomSerie = nullptr;  // the custom asset's series that was taken for this calculator
  // What RequestSubCalculator got, with the asset whose manager gave it.
  struct TSubCalculator {
    const TCalcIndicatorData* Calculator;
    std::int32_t nID;  // given back by its ID, which finds nothing once the manager freed it
    TAssetIdentifier AssetID;
  };
  std::vector<TSubCalculator> m_lstSubCalculators;
  bool m_bUnregistered = false;
};

}  // namespace velmar
