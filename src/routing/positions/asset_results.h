// A position asset's results: asked of the asset's calculation, cached per position type and close, re-expressed in
// the result mode, and the figures of one result. Connector thread only; the position asset owns it.
#pragma once

#include <functional>
#include <string>

#include "model/market/asset_identifier.h"
#include "model/market/currency_converter_base.h"
#include "model/routing/order_enums.h"
#include "model/routing/position_enums.h"
#include "routing/positions/waiting_position.h"

namespace velmar {

class TAsset;
class TRoteamentoBasicAsset;
class TRotConfigManager;

// The seven figures of a result. Every result operation zeroes them first.
struct TPositionResult {
  double dResult = 0;         // in the currency that prices the reference asset
  double dResultRS = 0;       // converted into the conversion coin or the view currency
  double dResultRSGross = 0;  // converted, before brokerage is taken off
  double dResultPt = 0;       // points per unit net of brokerage; a getter leaves the figure of its result mode here
  double dResultPerc = 0;     // percent of the position's cost
  double dResultPip = 0;
  double dResultTick = 0;  // minimum price increments
};

class TAssetResults {
 public:
  explicit TAssetResults(TRoteamentoBasicAsset& Asset) : m_Asset(Asset) {}
  TAssetResults(const TAssetResults&) = delete;
  TAssetResults& operator=(const TAssetResults&) = delete;

  // The full form caches per position type and close; a pAssetIDRef that names another asset than the reference
  // asks for a result priced against that asset, which is never cached.
  bool GetOpenResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType,
                     TResultMode rmMode);
  // In rmAuto, with the automatic figure spread over points, percent and pips.
  bool GetOpenResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType);
  bool GetDailyResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType,
                      TResultMode rmMode);
  bool GetDailyResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType);
  // Not cached: dResultPt is the calculation's points.
  bool GetDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes, const std::string& strConversionCoin,
                      const TWaitingPositionEvent& a_WaitingPosition, TPositionType ptPositionType);

  // The cached open or daily result is calculated again on the next request.
  void NeedOpenCalculation() { m_bOpenNeedCalcResult = true; }
  void NeedDailyCalculation() { m_bDailyNeedCalcResult = true; }
  bool OpenNeedsCalculation() const { return m_bOpenNeedCalcResult; }
  bool DailyNeedsCalculation() const { return m_bDailyNeedCalcResult; }

  // The figures of one result.
  static double GetOpenPtsResult(TOrderSide Side, double dClose, double dAvg, double dCostPerUnit);
  static double GetOpenPipsResult(TOrderSide Side, double dClose, double dAvg, double dPipDefinition,
                                  double dCostPerUnit);
  static double GetTickResult(TOrderSide Side, double dClose, double dAvg, double dMinIncrement, double dCostPerUnit);
  static double GetOpenPercResult(TOrderSide Side, double dAvg, double dResult, double dNotional);
  static double GetDailyPtsResult(const TRotConfigManager* Settings, double dResult, double nQtd,
                                  const TAsset* AssetRef);
  static double GetDailyPipsResult(double dResult, double nQtd, double dAssetPipDef);
  static double GetDailyPercResult(double dResult, double dOpRes);
  static double GetTickResultDaily(double dResult, double dQtd, double dInc);
  double GetResultByMode(TResultMode rmMode, double dPerc, double dPip, double dTick, double dPt) const;

 private:
  // The fields of one result cache, the open or the daily one.
  struct TResultCache;
  using TCalculation = std::function<bool(TPositionResult& Result)>;
  // The result of the type and close: the cached one, or Calculate's, which then fills the cache. A request priced
  // against another asset than the reference is calculated and leaves the cache alone.
  bool CachedResult(const TResultCache& Cache, TPositionResult& Result, const TAssetIdentifier* pAssetIDRef,
                    TPositionType ptPositionType, double dClose, const TCalculation& Calculate);
  void SpreadAutoFigure(TPositionResult& Result) const;

  TRoteamentoBasicAsset& m_Asset;  // the owner

  // One set for the daily and one for the open result.
  bool m_bDailyNeedCalcResult = true;
  TPositionType m_ptDailyLastPositionType = TPositionType::ptUndefined;
  double m_dDailyResult = 0;
  double m_dDailyResultRS = 0;
  double m_dDailyResultRSGross = 0;
  double m_dDailyResultPt = 0;
  double m_dDailyResultPip = 0;
  double m_dDailyResultPerc = 0;
  double m_dDailyResultTick = 0;
  bool m_bHasDailyResult = false;
  bool m_bOpenNeedCalcResult = true;
  double m_dOpenLastClosePrice = 0;
  double m_dDailyLastClosePrice = 0;
  TPositionType m_ptOpenLastPositionType = TPositionType::ptUndefined;
  double m_dOpenResult = 0;
  double m_dOpenResultRS = 0;
  double m_dOpenResultRSGross = 0;
  double m_dOpenResultPt = 0;
  double m_dOpenResultPip = 0;
  double m_dOpenResultPerc = 0;
  double m_dOpenResultTick = 0;
  bool m_bHasOpenResult = false;
};

}  // namespace velmar
