// The calculators of one asset of the calculation thread and the price series that they share, each counted. A
// request gets an existing equal calculator with one more reference, or a new one from the factory; the last release
// frees it. The manager also runs the continuation slices of stepped calculations, the history-against-real-time
// self-test and the frequency changes of the asset's series. The asset owns it; only the calculation thread uses it.
//
// A strategy program's machine owns a manager of its own, without a calculation asset, on the thread that runs the
// program: it makes calculators only over the series it is given (the program's series, or a calculator of its own)
// and serves their sub-calculators over the same series, so that every request by level, offset and factor, which
// needs the asset's data, gives null.
//
// The bodies: calc_indicator_manager.cpp (requests, releases, series), _work.cpp (continuation, self-test, frequency,
// settlement preview) and calc_indicator_factory.cpp (the factory).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "indicators/framework/calc_indicator_data.h"
#include "model/market/asset_keys.h"
#include "model/market/indicator_type.h"
#include "model/market/param_rec.h"
#include "model/market/serie_identifier.h"

namespace velmar {

class TCalcAdjustmentData;
class TCalcAsset;
class TCustomCalcPriceSGDB;
struct ReplayActionRec;

// Phase one of a calculator of one type: its class's constructor with the constants that the type needs. Phase two,
// Initialize, is the factory's.
using TCalculatorConstructor = TCalcIndicatorPtr (*)(std::int32_t nID, IndicatorType a_itType,
                                                     TCustomCalcSGDB* a_pdbData, ParamArray lstParams);

// Each folder of calculators enters its types at start-up, before the calculation thread runs; afterwards the table
// is only read. A type entered again takes the later constructor.
void RegisterIndicatorCalculator(IndicatorType a_itType, TCalculatorConstructor a_Constructor);
// Empties the table; for tests.
void ClearIndicatorCalculators();
bool HasIndicatorCalculator(IndicatorType a_itType);

class TCalcIndicatorManager {
 public:
  explicit TCalcIndicatorManager(TCalcAsset& Asset);
  // A program's manager, without a calculation asset.
  TCalcIndicatorManager();
  ~TCalcIndicatorManager();
  TCalcIndicatorManager(const TCalcIndicatorManager&) = delete;
  TCalcIndicatorManager& operator=(const TCalcIndicatorManager&) = delete;

  // Null for a program's manager.
  TCalcAsset* Asset() const { return m_Asset; }
  std::int32_t IndicatorCount() const { return static_cast<std::int32_t>(m_lstIndicators.size()); }
  std::int32_t SGDBCount() const { return static_cast<std::int32_t>(m_lstSGDBs.size()); }
  bool DestroyingAsset() const { return m_bDestroyingAsset; }
  void SetDestroyingAsset(bool Value) { m_bDestroyingAsset = Value; }
  std::int32_t AdjustRequestCount() const { return m_nAdjustRequest; }
  // The settlement preview while it is requested; null otherwise and for an exchange without previews.
  TCalcAdjustmentData* AdjustmentData() const { return m_AdjustmentData.get(); }

  // Requests. Each takes the parameter list; a returned calculator lives until its last reference is dropped. Null
  // for a type without a calculator, and for an asset without data.

  // Over the asset's price series of that level, offset and factor, for the main-side indicator a_nID (-1: none).
  TCalcIndicatorData* RequestIndicatorDataSerie(std::int32_t a_nID, TSerieLevel a_Level, std::int32_t a_nOffset,
                                                std::int32_t a_nFactor, IndicatorType a_itpIndicator,
                                                ParamArray a_lstParam, const TAssetIndexer* a_AssetIndexer);
  // Over a given base series, which the caller keeps alive: a price series or another calculator. It is shared only
  // with the calculators over that same series.
  TCalcIndicatorData* RequestIndicatorDataSerie(std::int32_t a_nID, TCustomCalcSGDB& a_SGDB,
                                                IndicatorType a_itpIndicator, ParamArray a_lstParam,
                                                const TAssetIndexer* a_AssetIndexer);
  // The calculator of that key, with one more reference.
  TCalcIndicatorData* RequestIndicatorDataSerie(std::int32_t a_nID);
  void UnrequestIndicatorDataSerie(std::int32_t a_nID);
  void UnrequestIndicatorDataSerie(const TCalcIndicatorData* a_Indicator);
  // The calculator of that key, without a reference; null when absent.
  TCalcIndicatorData* FindIndicator(std::int32_t a_nKey) const;

  // A shared price series of the asset; it lives until its last reference is dropped.
  TCustomCalcPriceSGDB* RequestPriceSGDB(TSerieLevel a_Level, std::int32_t a_nOffset, std::int32_t a_nFactor,
                                         const TAssetIndexer* a_AssetIndexer, bool a_bMainRequest);
  // A series that is not the manager's is ignored.
  void UnrequestPriceSGDB(const TCustomCalcSGDB* a_SGDB);

  void RefreshIndicator(std::int32_t a_nID);
  void RefreshAllIndicators();
  void SetStartFromGoBack(const ReplayActionRec& a_repActionRec);
  // One slice of a stepped calculation.
  void ContinueCalc(std::int32_t a_nID);
  // The self-test of every calculator of those types; a later calculator of a type overwrites an earlier result.
  std::map<IndicatorType, bool> CalcIndicatorCompare(const std::vector<IndicatorType>& a_lstIndType);
  void NotifyFrequencyChanged(const TDataSerieIdentifier& a_DataSerieID, TFrequencySerieUpdate a_fsuFrequency);
  // Tells the main side of every calculator that it is complete.
  void FullProgressAll();
  void RequestAdjustmentData();
  void UnRequestAdjustmentData();

  // The factory: null for a type without a calculator. a_Reference is what the manager took for the calculator;
  // a_Maker, when given, the manager that makes it, which serves its sub-calculators when it is a program's.
  static TCalcIndicatorPtr CreateIndicatorByType(std::int32_t nID, TCustomCalcSGDB* a_pdbData, IndicatorType a_itType,
                                                 ParamArray lstParams, TBaseSerieReference a_Reference,
                                                 TCalcIndicatorManager* a_Maker = nullptr);

  // The next calculator ID of the process.
  static std::int32_t NewIndicatorID();

 private:
  struct TIndicatorEntry {
    TCalcIndicatorPtr Indicator;
    std::int32_t nRefCount = 0;
    std::vector<std::int32_t> lstMainIDs;  // every main-side requester that still holds a reference
  };

  struct TSGDBEntry {
    std::unique_ptr<TCustomCalcPriceSGDB> SGDB;
    std::int32_t nRefCount = 0;
  };

  using TIndicatorList = std::vector<std::unique_ptr<TIndicatorEntry>>;

  bool HasData();
  TCalcIndicatorData* ShareOrCreate(std::int32_t a_nID, TSerieLevel a_Level, std::int32_t a_nOffset,
                                    std::int32_t a_nFactor, IndicatorType a_itpIndicator, ParamArray a_lstParam,
                                    const TAssetIndexer* a_AssetIndexer, TCustomCalcSGDB* a_SGDB);
  TSGDBEntry* FindPriceSGDB(const TCustomCalcSGDB* a_SGDB);
  TIndicatorList::iterator FindEntry(std::int32_t a_nKey);
  TIndicatorList::iterator FindEntry(const TCalcIndicatorData* a_Indicator);
  void DropReference(TIndicatorList::iterator Entry, std::int32_t a_nMainID);
  static void Bind(TIndicatorEntry& Entry, std::int32_t a_nID);
  bool ShouldReleaseMemory(const TCalcIndicatorData& Indicator) const;
  void FreeIndicators(bool bStrategiesOnly);

  TCalcAsset* m_Asset = nullptr;  // null for a program's manager
  TIndicatorList m_lstIndicators;
  std::vector<TSGDBEntry> m_lstSGDBs;
  std::int32_t m_nAdjustRequest = 0;
  std::unique_ptr<TCalcAdjustmentData> m_AdjustmentData;
  bool m_bDestroyingAsset = false;
};

// The calculation thread's asset of that identifier, created with its data when asked and missing; null when the
// thread does not run or does not know the asset, and on any other thread.
TCalcAsset* FindCalcAsset(const TAssetIdentifier& AssetID, bool bCreate);
// The indicator manager of the calculation thread's asset, without creating the asset.
TCalcIndicatorManager* FindCalcIndicatorManager(const TAssetIdentifier& AssetID);

}  // namespace velmar
