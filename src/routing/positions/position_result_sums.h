// How a holder of assets, an account or a wallet, answers its result queries from its assets' results. Connector
// thread.
#pragma once

#include <cstdint>

#include "routing/positions/roteamento_basic_asset.h"

namespace velmar {

// An asset's extra result goes to points, pips or percent by the way its results are shown.
void AddResultExtra(const TRoteamentoBasicAsset& Asset, double dExtra, double& dResultPt, double& dResultPerc,
                    double& dResultPip);
void AddAssetResult(const TRoteamentoBasicAsset& Asset, const TPositionResult& Result, double& dResult,
                    double& dResultRS, double& dResultPt, double& dResultPerc, double& dResultPip);

// What the per-asset forms ask an asset, and where its answer goes; a null output is not written.
enum class TResultKind : std::uint8_t { rkCustody, rkOpen, rkDaily };
struct TResultOutputs {
  double* dResult = nullptr;
  double* dResultRS = nullptr;
  double* dResultRSGross = nullptr;
  double* dResultPt = nullptr;
  double* dResultPerc = nullptr;  // with these two the asset spreads its extra result itself
  double* dResultPip = nullptr;
};

// False, with the outputs untouched, without the asset; else the asset's own answer.
bool AnswerOfAsset(TRoteamentoBasicAsset* Asset, TResultKind Kind, const TResultOutputs& Out);

}  // namespace velmar
