// A position asset's results: asked of the asset's calculation, cached per position type and close, re-expressed in
// the result mode; and the figures of one result.
#include "routing/positions/asset_results.h"

#include <exception>

#include <fmt/format.h>

#include "core/globals.h"
#include "loaders/asset.h"
#include "logging/silent_error.h"
#include "platform/date_time.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/roteamento_basic_asset.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

// Falls back to the same daily type as a default TResultSettings.
TDailyResultType DailyResultType(const TRotConfigManager* settings) {
  return settings ? settings->OrderEntry().DailyResultType() : TDailyResultType::drIntraDaily;
}

}  // namespace

// The calculations.

struct TAssetResults::TResultCache {
  using TField = double TAssetResults::*;

  // Pointers to members let one CachedResult serve both the open and the daily set of fields.
  bool TAssetResults::*bNeedCalc;
  TPositionType TAssetResults::*ptLast;
  TField dLastClose;
  bool TAssetResults::*bHas;
  // In the order of TPositionResult.
  TField Values[7];
};

namespace {

using TOwn = TAssetResults;
// This order must match the Values lists of c_Open and c_Daily: money, converted, gross, points,
// percent, pips, ticks. The cache fields in the class are declared with pips before percent, so
// copying that order would swap the two figures.
double TPositionResult::*const c_arResultFields[7] = {&TPositionResult::dResult,        &TPositionResult::dResultRS,
                                                      &TPositionResult::dResultRSGross, &TPositionResult::dResultPt,
                                                      &TPositionResult::dResultPerc,    &TPositionResult::dResultPip,
                                                      &TPositionResult::dResultTick};

}  // namespace

bool TAssetResults::CachedResult(const TResultCache& Cache, TPositionResult& Result,
                                 const TAssetIdentifier* pAssetIDRef, TPositionType ptPositionType, double dClose,
                                 const TCalculation& Calculate) {
  // Without a reference, a request that names an asset also takes this way and leaves the cache
  // untouched.
  if (pAssetIDRef && (!m_Asset.AssetReference() || *pAssetIDRef != m_Asset.AssetReference()->AssetID()))
    return Calculate(Result);
  // Any one difference is enough: a result cached at a close of 10.5 is calculated again when the
  // close is 10.6, even if nobody asked for a new calculation. The comparison is exact, without a
  // tolerance.
  if (this->*Cache.bNeedCalc || ptPositionType != this->*Cache.ptLast || dClose != this->*Cache.dLastClose) {
    // The key and the flag are written after the calculation returns. If it throws, they keep
    // their former values and a pending request for calculation stays pending. A false answer is
    // cached like a true one.
    this->*Cache.bHas = Calculate(Result);
    for (std::size_t i = 0; i < std::size(c_arResultFields); ++i) this->*Cache.Values[i] = Result.*c_arResultFields[i];
    this->*Cache.ptLast = ptPositionType;
    this->*Cache.bNeedCalc = false;
    this->*Cache.dLastClose = dClose;
  } else {
    for (std::size_t i = 0; i < std::size(c_arResultFields); ++i) Result.*c_arResultFields[i] = this->*Cache.Values[i];
  }
  return this->*Cache.bHas;
}

bool TAssetResults::GetOpenResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef,
                                  TPositionType ptPositionType, TResultMode rmMode) {
  static constexpr TResultCache c_Open{
      &TOwn::m_bOpenNeedCalcResult,
      &TOwn::m_ptOpenLastPositionType,
      &TOwn::m_dOpenLastClosePrice,
      &TOwn::m_bHasOpenResult,
      {&TOwn::m_dOpenResult, &TOwn::m_dOpenResultRS, &TOwn::m_dOpenResultRSGross, &TOwn::m_dOpenResultPt,
       &TOwn::m_dOpenResultPerc, &TOwn::m_dOpenResultPip, &TOwn::m_dOpenResultTick}};
  try {
    Result = {};
    // The type is resolved before the lookup, so ptUndefined and the type it stands for at the
    // moment share one cache entry.
    const TPositionType type = m_Asset.ResolvePositionType(ptPositionType);
    // Without a reference the close is 0, and that 0 serves as the cache key.
    const double dClose = m_Asset.AssetReference() ? m_Asset.GetClose(m_Asset.AssetReference(), true, {}) : 0;
    const bool bHas = CachedResult(c_Open, Result, pAssetIDRef, type, dClose, [&](TPositionResult& Fresh) {
      return m_Asset.CalculateOpenResult(Fresh, type, pAssetIDRef, {});
    });
    // The mode is applied to the caller's copy after the cache was filled. The cache thus keeps
    // the plain points, and requests in different modes can share one entry; applying it earlier
    // would store, say, a percentage as points.
    Result.dResultPt =
        GetResultByMode(rmMode, Result.dResultPerc, Result.dResultPip, Result.dResultTick, Result.dResultPt);
    return bHas;
  } catch (const std::exception& error) {
    ReportSilentError(&m_Asset, fmt::format("TRoteamentoBasicAsset.GetOpenResult : Error={}", error.what()));
    return false;
  }
}

// Works like the open result, with two additions: a failing close does not end the request, and an
// outdated quote does. Any exception that gets past the inner handler is reported and answered
// with false.
bool TAssetResults::GetDailyResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef,
                                   TPositionType ptPositionType, TResultMode rmMode) {
  static constexpr TResultCache c_Daily{
      &TOwn::m_bDailyNeedCalcResult,
      &TOwn::m_ptDailyLastPositionType,
      &TOwn::m_dDailyLastClosePrice,
      &TOwn::m_bHasDailyResult,
      {&TOwn::m_dDailyResult, &TOwn::m_dDailyResultRS, &TOwn::m_dDailyResultRSGross, &TOwn::m_dDailyResultPt,
       &TOwn::m_dDailyResultPerc, &TOwn::m_dDailyResultPip, &TOwn::m_dDailyResultTick}};
  try {
    Result = {};
    const TPositionType type = m_Asset.ResolvePositionType(ptPositionType);
    double dClose = 0;
    try {
      if (m_Asset.AssetReference()) dClose = m_Asset.GetClose(m_Asset.AssetReference(), true, {});
    } catch (const std::exception& error) {
      // The reference is chosen again on the next request; it stops telling this asset of its quotes first.
      m_Asset.ReleaseAssetReference();
      // The request goes on with a close of 0, the same key as for an asset without a reference.
      // The reference is read again below because it may have been released here.
      dClose = 0;
      ReportSilentError(&m_Asset, fmt::format("TRoteamentoBasicAsset.GetDailyResult1: {}", error.what()));
    }
    // A quote that still shows an earlier session has no daily result yet.
    TAsset* reference = m_Asset.AssetReference();
    // Applies only to these two exchange codes and to the intraday type. With a quote dated the
    // 4th and a server date of the 5th, the answer is false with all figures at zero. The return
    // comes before the cache, whose contents and flag stay as they were.
    if (reference && (reference->Bolsa() == 'B' || reference->Bolsa() == 'F') &&
        DailyResultType(m_Asset.Settings()) == TDailyResultType::drIntraDaily &&
        DateOf(reference->Quote().Date()) < DateOf(GetServerDateTime())) {
      return false;
    }
    const bool bHas = CachedResult(c_Daily, Result, pAssetIDRef, type, dClose, [&](TPositionResult& Fresh) {
      // The conversion outcome ends here; a caller that needs it uses the overload with ccrRes.
      TCurrencyConvertResult ccrRes = TCurrencyConvertResult::ccrOK;
      return m_Asset.CalculateDailyResult(Fresh, ccrRes, type, pAssetIDRef, {}, {});
    });
    Result.dResultPt =
        GetResultByMode(rmMode, Result.dResultPerc, Result.dResultPip, Result.dResultTick, Result.dResultPt);
    return bHas;
  } catch (const std::exception& error) {
    ReportSilentError(&m_Asset, fmt::format("TRoteamentoBasicAsset.GetDailyResult: {}", error.what()));
    return false;
  }
}

// The automatic figure goes to the one unit output that the asset's kind shows.
void TAssetResults::SpreadAutoFigure(TPositionResult& Result) const {
  // Taken first, because two of the branches below set dResultPt to 0. For an asset shown in pips,
  // a figure of 3 ends as 3 pips with 0 points and 0 percent. Ticks and the money figures are left
  // alone.
  const double dFigure = Result.dResultPt;
  if (IsPointsResultAssetID(m_Asset.DataLoader(), m_Asset.Settings(), m_Asset.AssetID())) {
    Result.dResultPerc = Result.dResultPip = 0;
  } else if (IsPipsResultAssetID(m_Asset.DataLoader(), m_Asset.Settings(), m_Asset.AssetID())) {
    Result.dResultPip = dFigure;
    Result.dResultPt = Result.dResultPerc = 0;
  } else {
    Result.dResultPerc = dFigure;
    Result.dResultPt = Result.dResultPip = 0;
  }
}

// rmAuto leaves the chosen figure in dResultPt, which is where SpreadAutoFigure looks for it, so
// the two calls must stay in this order.
bool TAssetResults::GetOpenResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef,
                                  TPositionType ptPositionType) {
  const bool bHas = GetOpenResult(Result, pAssetIDRef, ptPositionType, TResultMode::rmAuto);
  SpreadAutoFigure(Result);
  return bHas;
}

bool TAssetResults::GetDailyResult(TPositionResult& Result, const TAssetIdentifier* pAssetIDRef,
                                   TPositionType ptPositionType) {
  const bool bHas = GetDailyResult(Result, pAssetIDRef, ptPositionType, TResultMode::rmAuto);
  SpreadAutoFigure(Result);
  return bHas;
}

// Goes straight to the calculation, so it neither reads nor refreshes the cache, and an exception
// reaches the caller. Percent, pips and ticks are zeroed, leaving the money figures and the
// points.
bool TAssetResults::GetDailyResult(TPositionResult& Result, TCurrencyConvertResult& ccrRes,
                                   const std::string& strConversionCoin, const TWaitingPositionEvent& a_WaitingPosition,
                                   TPositionType ptPositionType) {
  Result = {};
  const bool bHas = m_Asset.CalculateDailyResult(Result, ccrRes, m_Asset.ResolvePositionType(ptPositionType), nullptr,
                                                 strConversionCoin, a_WaitingPosition);
  Result.dResultPerc = Result.dResultPip = Result.dResultTick = 0;
  return bHas;
}

// The figures of one result.

double TAssetResults::GetOpenPtsResult(TOrderSide Side, double dClose, double dAvg, double dCostPerUnit) {
  // The cost lowers the result on both sides. With an average of 10, a close of 12 and a cost of
  // 0.5, a buy gives 1.5 and a sell gives -2.5.
  return Side == TOrderSide::bosBuy ? dClose - dAvg - dCostPerUnit : dAvg - dClose - dCostPerUnit;
}

double TAssetResults::GetOpenPipsResult(TOrderSide Side, double dClose, double dAvg, double dPipDefinition,
                                        double dCostPerUnit) {
  // A missing pip size gives 0 instead of a division by zero. A gain of 0.0020 with a pip of
  // 0.0001 gives 20.
  if (dPipDefinition == 0) return 0;
  return GetOpenPtsResult(Side, dClose, dAvg, dCostPerUnit) / dPipDefinition;
}

double TAssetResults::GetTickResult(TOrderSide Side, double dClose, double dAvg, double dMinIncrement,
                                    double dCostPerUnit) {
  if (dMinIncrement == 0) return 0;
  return GetOpenPtsResult(Side, dClose, dAvg, dCostPerUnit) / dMinIncrement;
}

// The sign is turned for a sell, so the sign of dNotional matters. With a result of 50, an average
// of 100 and a notional of -10, the cost is -1000, the quotient -5 percent and a sell's answer 5.
double TAssetResults::GetOpenPercResult(TOrderSide Side, double dAvg, double dResult, double dNotional) {
  const double dCost = dNotional * dAvg;
  if (dCost == 0) return 0;
  const double dPerc = dResult / dCost * 100;
  return Side == TOrderSide::bosSell ? -dPerc : dPerc;
}

// A zero quantity or increment gives 0 even when the setting does not divide by them. With a
// result of 200, a quantity of 2, an increment of 5 and a multiplier of 10, averaging gives 200 /
// 10 / 10 = 2; without it the answer is 20.
double TAssetResults::GetDailyPtsResult(const TRotConfigManager* Settings, double dResult, double nQtd,
                                        const TAsset* AssetRef) {
  if (!AssetRef || AssetRef->ContractMultiplier() == 0 || AssetRef->QtdRotIncrement() == 0 || nQtd == 0) return 0;
  double dPoints = dResult;
  if (Settings && Settings->Results().UseResultPtsAvg()) dPoints /= nQtd * AssetRef->QtdRotIncrement();
  return dPoints / AssetRef->ContractMultiplier();
}

// The result is brought to one unit before it is counted in pips, and a negative quantity turns
// the sign.
double TAssetResults::GetDailyPipsResult(double dResult, double nQtd, double dAssetPipDef) {
  if (nQtd == 0 || dAssetPipDef == 0) return 0;
  return dResult / nQtd / dAssetPipDef;
}

// A result of 50 on 1000 gives 5; a base of 0 gives 0.
double TAssetResults::GetDailyPercResult(double dResult, double dOpRes) {
  return dOpRes == 0 ? 0 : dResult / dOpRes * 100;
}

// A result of 30 on a quantity of 3 with an increment of 0.5 is 30 / 1.5 = 20 ticks.
double TAssetResults::GetTickResultDaily(double dResult, double dQtd, double dInc) {
  if (dQtd == 0 || dInc == 0) return 0;
  return dResult / (dInc * dQtd);
}

double TAssetResults::GetResultByMode(TResultMode rmMode, double dPerc, double dPip, double dTick, double dPt) const {
  switch (rmMode) {
    case TResultMode::rmPercent: return dPerc;
    case TResultMode::rmPip: return dPip;
    case TResultMode::rmTick: return dTick;
    case TResultMode::rmPt: return dPt;
    default:
      // The default branch serves rmAuto and any mode not listed above. Pips are tested before
      // points, so an asset that passes both tests shows pips; percent is what remains.
      if (IsPipsResultAsset(m_Asset.Settings(), m_Asset.Asset())) return dPip;
      if (IsPointsResultAsset(m_Asset.Settings(), m_Asset.Asset())) return dPt;
      return dPerc;
  }
}

}  // namespace velmar
