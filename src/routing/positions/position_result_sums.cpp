#include "routing/positions/position_result_sums.h"

#include <utility>

#include "loaders/asset.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/roteamento_basic_position.h"

namespace velmar {

// An asset's extra result goes to points, pips or percent by the way its results are shown.
void AddResultExtra(const TRoteamentoBasicAsset& Asset, double dExtra, double& dResultPt, double& dResultPerc,
                    double& dResultPip) {
  if (IsPointsResultAssetID(Asset.DataLoader(), Asset.Settings(), Asset.AssetID())) {
    dResultPt += dExtra;
  } else if (IsPipsResultAsset(Asset.Settings(), Asset.Asset())) {
    dResultPip += dExtra;
  } else {
    dResultPerc += dExtra;
  }
}

void AddAssetResult(const TRoteamentoBasicAsset& Asset, const TPositionResult& Result, double& dResult,
                    double& dResultRS, double& dResultPt, double& dResultPerc, double& dResultPip) {
  dResult += Result.dResult;
  dResultRS += Result.dResultRS;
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

bool TRoteamentoBasicPosition::SumAssetResults(TResultKind Kind, bool bVisibleOnly, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                               double& dResultPip) const {
  dResult = dResultRS = dResultRSGross = dResultPt = dResultPerc = dResultPip = 0;
  const TPositionType type = Kind == TResultKind::rkCustody ? TPositionType::ptCustody : TPositionType::ptUndefined;
  bool counted = false;
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    TRoteamentoBasicAsset* asset = m_dctAssets.At(index).second.get();
    if (!asset || (bVisibleOnly && !asset->Kind().GetIsVisible())) continue;
    TPositionResult result;
    const bool answered = Kind == TResultKind::rkDaily
                              ? asset->Results().GetDailyResult(result, nullptr, type, TResultMode::rmAuto)
                              : asset->Results().GetOpenResult(result, nullptr, type, TResultMode::rmAuto);
    if (!answered) continue;
    AddAssetResult(*asset, result, dResult, dResultRS, dResultPt, dResultPerc, dResultPip);
    dResultRSGross += result.dResultRSGross;
    counted = true;
  }
  return counted;
}

bool TRoteamentoBasicPosition::SumCustodyValues(double& dResult, double& dResultRS) const {
  dResult = dResultRS = 0;
  bool counted = false;
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    TRoteamentoBasicAsset* asset = m_dctAssets.At(index).second.get();
    if (!asset || IsPointsResultAssetID(DataLoader(), Settings(), asset->AssetID())) continue;
    double value = 0;
    double valueRS = 0;
    if (!asset->GetActualValuePosition(value, valueRS, TPositionType::ptCustody,
                                       TRoteamentoBasicAsset::c_nWholePosition, {})) {
      continue;
    }
    dResult += value;
    dResultRS += valueRS;
    counted = true;
  }
  return counted;
}

}  // namespace velmar
