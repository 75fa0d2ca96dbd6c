/*
 * Adds up the results of single assets for a holder and passes on one asset's own answer to a
 * result query. For sums, the caller keeps the running totals and hands them in by reference, once
 * for each asset; they are only added to, so the caller must start them at zero. For a single
 * asset, the kind of query picks the asset's daily or open result, and the answer is copied to the
 * outputs that the caller asked for.
 */
#include "routing/positions/position_result_sums.h"

#include <utility>

#include "loaders/asset.h"
#include "routing/common/routing_utils.h"

namespace velmar {

// An asset's extra result goes to points, pips or percent by the way its results are shown.
void AddResultExtra(const TRoteamentoBasicAsset& Asset, double dExtra, double& dResultPt, double& dResultPerc,
                    double& dResultPip) {
  if (IsPointsResultAssetID(Asset.DataLoader(), Asset.ResultDisplay(), Asset.AssetID())) {
    dResultPt += dExtra;
  } else if (IsPipsResultAsset(Asset.ResultDisplay(), Asset.Asset())) {
    dResultPip += dExtra;
  } else {
    dResultPerc += dExtra;
  }
}

void AddAssetResult(const TRoteamentoBasicAsset& Asset, const TPositionResult& Result, double& dResult,
                    double& dResultRS, double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult += Result.dResult;
  dResultRS += Result.dResultRS;
  // The asset's extra result arrives in dResultPt whatever its unit, so it is sorted here: 12 from
  // a percent asset raises only dResultPerc.
  AddResultExtra(Asset, Result.dResultPt, dResultPt, dResultPerc, dResultPip);
}

// False, with the outputs untouched, without the asset; else the asset's own answer.
bool AnswerOfAsset(TRoteamentoBasicAsset* Asset, TResultKind Kind, const TResultOutputs& Out) {
  if (!Asset) return false;
  const TPositionType type = Kind == TResultKind::rkCustody ? TPositionType::ptCustody : TPositionType::ptUndefined;
  const bool spread = Out.dResultPerc != nullptr;
  TPositionResult result;
  bool answer = false;
  if (Kind == TResultKind::rkDaily) {
    answer = spread ? Asset->Results().GetDailyResult(result, nullptr, type)
                    : Asset->Results().GetDailyResult(result, nullptr, type, TResultMode::rmAuto);
  } else {
    answer = spread ? Asset->Results().GetOpenResult(result, nullptr, type)
                    : Asset->Results().GetOpenResult(result, nullptr, type, TResultMode::rmAuto);
  }
  // Runs when the answer is false as well, so a caller must check the return value before it uses
  // the outputs.
  for (const auto& [output, value] : {std::pair{Out.dResult, result.dResult},
                                      {Out.dResultRS, result.dResultRS},
                                      {Out.dResultRSGross, result.dResultRSGross},
                                      {Out.dResultPt, result.dResultPt},
                                      {Out.dResultPerc, result.dResultPerc},
                                      {Out.dResultPip, result.dResultPip}}) {
    if (output) *output = value;
  }
  return answer;
}

}  // namespace velmar
