// The results of a wallet as the sums of its assets' results, the open and daily positions that the routing server
// sends, and the wallet's operation-performance reports.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/globals.h"
#include "core/guarded.h"
#include "loaders/asset.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/exchange_manager.h"
#include "model/ports/replay_manager.h"
#include "model/ports/routing_feed.h"
#include "model/routing/performance_records.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/text.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/wallet_asset_position.h"
#include "routing/positions/wallet_position.h"

namespace velmar {
namespace {

using enum TPositionType;

}  // namespace

// Results. A wallet sums all its assets, shown or not.

bool TWalletPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  // Unlike the results below, the custody value has its own summing helper and gives only two
  // amounts.
  return SumCustodyValues(dResult, dResultRS);
}

bool TWalletPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt, double& dResultPerc,
                                       double& dResultPip) {
  // The shared summing helper also fills a gross amount, which this signature does not offer, so
  // it is dropped here.
  double gross = 0;
  return SumAssetResults(TResultKind::rkCustody, false, dResult, dResultRS, gross, dResultPt, dResultPerc, dResultPip);
}

bool TWalletPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                    double& dResultPerc, double& dResultPip) {
  // The open and daily sums take the same path as custody and differ only in the kind passed, so a
  // change in the helper reaches all three.
  return SumAssetResults(TResultKind::rkOpen, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

bool TWalletPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross, double& dResultPt,
                                     double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkDaily, false, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

// The per-asset forms look the key up as it is given.

bool TWalletPosition::GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                       double& dResultPt) {
  // Only the wanted outputs are named; the omitted ones keep the struct's defaults. FindAsset does
  // not create, so its null for an unknown asset goes on to AnswerOfAsset.
  return AnswerOfAsset(FindAsset(AssetID), TResultKind::rkCustody,
                       {.dResult = &dResult, .dResultRS = &dResultRS, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkOpen,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                    double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                    double& dResultPip) {
  // Fills the struct by position. All six entries are pointers to double, so reordering its fields
  // would swap results without any complaint from the compiler.
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkOpen,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID), TResultKind::rkDaily,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TWalletPosition::GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                     double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                     double& dResultPip) {
  // Positional like the full open form, and bound to the same field order.
  return AnswerOfAsset(FindAsset(a_AssetID), TResultKind::rkDaily,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

// Positions from the server.

bool TWalletPosition::ClearAccountPositions(TKrovanResultType ResultType) {
  // The two end messages split the assets: one clears replay assets, the other all the rest. Any
  // other result type clears nothing and returns false.
  const bool bReplayEnd = ResultType == TKrovanResultType::hrtPositionReplayEnd;
  if (!bReplayEnd && ResultType != TKrovanResultType::hrtPositionEnd) return false;
  bool bHadOpen = false;
  WalkAssets([&](TRoteamentoWalletAsset& asset) {
    if (IsReplayExchange(asset.AssetID().nBolsa) != bReplayEnd) return;
    // The open position must be read before the clear below wipes it. The call stands left of the
    // "or", so it runs for each asset, and one true answer is kept to the end.
    bHadOpen = asset.HasOpenPosition(ptUndefined) || bHadOpen;
    asset.ClearAccountPosition();
  });
  return bHadOpen;
}

TRotResultType TWalletPosition::UpdateDailyPosition(const AccountTotalPositionRec& PPosition) {
  // Set before the checks, so a refused position also leaves the flag up. CalculateTickerPosition
  // lowers it when it recalculates.
  m_bNeedUpdate = true;
  // Tested before GetAsset, which would otherwise add an asset to the wallet for a replay that is
  // not active.
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  // Fails both when the asset has no descriptor and when the asset itself refuses the position.
  return asset && asset->UpdateDailyPosition(PPosition) ? TRotResultType::rrSucess : TRotResultType::rrFail;
}

TRotResultType TWalletPosition::UpdateOpenPosition(const AccountOpenPositionRec& PPosition) {
  // Marks the arrival itself, ahead of the checks, so it counts even if the position is then
  // refused.
  m_Flags.RcvdFromServer();
  m_bNeedUpdate = true;
  if (IsReplayExchange(PPosition.AssetID.nBolsa) && !HasActiveReplay(PPosition.AssetID)) return TRotResultType::rrFail;
  TRoteamentoWalletAsset* asset = GetAsset(PPosition.AssetID);
  if (!asset || !asset->UpdateOpenPosition(PPosition)) return TRotResultType::rrFail;
  // Reached only after the asset took the position; the failures above leave this flag untouched.
  m_Flags.SetUpdatedFullPosition(true);
  return TRotResultType::rrSucess;
}

}  // namespace velmar
