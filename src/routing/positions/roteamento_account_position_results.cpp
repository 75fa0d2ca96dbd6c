// The results of an account as the sums of its assets' results, the day's result in the risk currency that the risk
// rules measure, the value of the position per ticker, and the earliest market start of the account's exchanges.
#include <fmt/format.h>

#include <algorithm>

#include "core/globals.h"
#include "loaders/asset.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "model/calendar/after_date_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/market_session.h"
#include "model/ports/replay_manager.h"
#include "platform/number_text.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/manager/routing_utils.h"
#include "routing/positions/position_result_sums.h"
#include "routing/positions/replay_state.h"
#include "routing/positions/roteamento_account_asset.h"
#include "routing/positions/roteamento_account_position.h"

namespace velmar {
namespace {

// The exchange whose session start counts when the account holds nothing: BM&F.
constexpr std::uint8_t c_nBMFExchange = 'F';

}  // namespace

bool TRoteamentoAccountPosition::GetCustodyValue(double& dResult, double& dResultRS) {
  return SumCustodyValues(dResult, dResultRS);
}

bool TRoteamentoAccountPosition::GetCustodyResult(double& dResult, double& dResultRS, double& dResultPt,
                                                  double& dResultPerc, double& dResultPip) {
  // SumAssetResults must have somewhere to write the gross money figure, so it goes into a local
  // that is thrown away. The false argument lets hidden assets count too, unlike the open and
  // daily sums below.
  double gross = 0;
  return SumAssetResults(TResultKind::rkCustody, false, dResult, dResultRS, gross, dResultPt, dResultPerc, dResultPip);
}

bool TRoteamentoAccountPosition::GetCustodyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                                  double& dResultPt) {
  // The gross money result is dropped.
  return AnswerOfAsset(FindAsset(AssetID, 0), TResultKind::rkCustody,
                       {.dResult = &dResult, .dResultRS = &dResultRS, .dResultPt = &dResultPt});
}

// The open and the daily sums count only the assets that are shown.

bool TRoteamentoAccountPosition::GetOpenResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                               double& dResultPt, double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkOpen, true, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

bool TRoteamentoAccountPosition::GetDailyResult(double& dResult, double& dResultRS, double& dResultRSGross,
                                                double& dResultPt, double& dResultPerc, double& dResultPip) {
  return SumAssetResults(TResultKind::rkDaily, true, dResult, dResultRS, dResultRSGross, dResultPt, dResultPerc,
                         dResultPip);
}

// The per-asset forms look the key up as it is given: a fractional-lot ticker does not find its whole-lot asset.

bool TRoteamentoAccountPosition::GetOpenResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID, 0), TResultKind::rkOpen,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TRoteamentoAccountPosition::GetOpenResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                               double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                               double& dResultPip) {
  // Without field names the pointers bind in the order the struct declares its fields. All six are
  // pointers to double, so a field moved in that struct would still compile here and deliver
  // figures under the wrong name.
  return AnswerOfAsset(FindAsset(a_AssetID, 0), TResultKind::rkOpen,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

bool TRoteamentoAccountPosition::GetDailyResult(const TAssetIdentifier& AssetID, double& dResult, double& dResultRS,
                                                double& dResultRSGross, double& dResultPt) {
  return AnswerOfAsset(
      FindAsset(AssetID, 0), TResultKind::rkDaily,
      {.dResult = &dResult, .dResultRS = &dResultRS, .dResultRSGross = &dResultRSGross, .dResultPt = &dResultPt});
}

bool TRoteamentoAccountPosition::GetDailyResult(const TAssetIdentifier& a_AssetID, double& dResult, double& dResultRS,
                                                double& dResultRSGross, double& dResultPt, double& dResultPerc,
                                                double& dResultPip) {
  return AnswerOfAsset(FindAsset(a_AssetID, 0), TResultKind::rkDaily,
                       {&dResult, &dResultRS, &dResultRSGross, &dResultPt, &dResultPerc, &dResultPip});
}

// Returns true only if at least one shown asset that is neither collateral nor replayed was added
// and no conversion stopped the walk. After a stop the outputs still hold the sums of the assets
// walked so far, so read them only when the answer is true.
bool TRoteamentoAccountPosition::GetDailyRiskResult(const TWaitingPositionEvent& a_WaitingPosition, double& dResult,
                                                    double& dResultRS, double& dResultPt, double& dResultPerc,
                                                    double& dResultPip, TPositionType ptPositionType) {
  // The figures are built up asset by asset, so whatever the caller passed in must be wiped first.
  dResult = dResultRS = dResultPt = dResultPerc = dResultPip = 0;
  bool available = false;
  // Asked once before the walk, so the history text is formatted only when the optional log is on.
  const bool logging = AppendLogRotOptional.Enabled();
  std::string log = "TRoteamentoAccountPosition.GetDailyRiskResult dResultRS history:";
  const std::string& riskCurrency = ControlRisk().strRiskCurrency;
  // The admission asks this on every order: the walk copies nothing.
  for (std::size_t index = 0; index < m_dctAssets.Count(); ++index) {
    auto* asset = static_cast<TRoteamentoAccountAsset*>(m_dctAssets.At(index).second.get());
    if (!asset) continue;
    TPositionResult result;
    TCurrencyConvertResult conversion = TCurrencyConvertResult::ccrOK;
    // This runs before the filter below, so an asset that would not be counted can still stop the
    // walk through a failed conversion.
    asset->Results().GetDailyResult(result, conversion, riskCurrency, a_WaitingPosition, ptPositionType);
    // The conversion state matters only when the caller gave a waiting event. Without one, the
    // asset's result is taken as it came. A fallback rate is accepted like a regular one.
    if (a_WaitingPosition && conversion != TCurrencyConvertResult::ccrOK &&
        conversion != TCurrencyConvertResult::ccrFallBackMoment) {
      available = false;
      AppendLogError("TRoteamentoAccountPosition.GetDailyRiskResult : Result=False ccrRes={} AccountAsset.AssetID={}",
                     CurrencyConvertResultToString(conversion), asset->AssetID().ToFileName());
      // One asset without a rate leaves the total incomplete, so the walk ends here and overrides
      // the true that earlier assets may have set.
      break;
    }
    // Collateral, replayed and hidden assets stay out of the risk figure. If all assets are of
    // these kinds, the answer is false with zero sums.
    if (asset->GetIsCollateral() || IsReplayExchange(asset->AssetID().nBolsa) || !asset->GetIsVisible()) continue;
    available = true;
    AddAssetResult(*asset, result, dResult, dResultRS, dResultPt, dResultPerc, dResultPip);
    // Each history line shows the asset's own money result followed by the running total after it.
    // Assets with a zero result are left out.
    if (logging && result.dResultRS != 0) {
      log +=
          fmt::format("\n\r{} sTempResultRS={} dResultRS={}", asset->AssetID().strTicker, result.dResultRS, dResultRS);
    }
  }
  if (logging) AppendLogRotOptional(log);
  return available;
}

void TRoteamentoAccountPosition::CalculateTickerPosition() {
  // With no assets, or with ticker positions switched off, neither the update flag nor the map is
  // touched.
  if (m_dctAssets.IsEmpty() || !m_bUseTickerPosition) return;
  m_bNeedUpdate = false;
  // The values below are added to the entries, so the map must start empty or each recalculation
  // would add to the previous one.
  m_dctTickerPosition.clear();
  WalkAssets([&](TRoteamentoAccountAsset& asset) {
    // Both values are requested for the whole open quantity of the configured position type, but
    // only the second one is stored.
    double value = 0, valueRS = 0;
    asset.GetActualValuePosition(value, valueRS, TPositionType::ptUndefined, TRoteamentoBasicAsset::c_nWholePosition,
                                 "");
    // Assets of one ticker under different keys share one entry.
    const std::string ticker = asset.Asset() ? asset.Asset()->AssetID().strTicker : asset.AssetID().strTicker;
    // A new ticker starts at zero. Two assets with the same ticker worth 1000 and 500 give one
    // entry of 1500. The loaded asset's ticker is preferred, and the key's ticker serves while no
    // asset is loaded.
    m_dctTickerPosition[ticker] += valueRS;
  });
}

TDateTime TRoteamentoAccountPosition::GetLimitMarketTime() const {
  const TDateTime now = GetServerDateTime();
  IReplayManager* replay = g_ReplayManager;
  // A test broker with a running replay does not follow the exchange sessions. The limit is one
  // minute before the server time, so it has already passed whenever it is asked.
  if (m_Corretora && m_Corretora->IsTest() && replay && replay->HasActiveReplay()) {
    return now - 60 * OneSecond;
  }
  TBaseDataLoader* loader = DataLoaderOf(Roteamento());
  // Sessions come from the data loader, and 0 stands for no known start.
  if (!loader) return 0;
  TCustomAfterDateManager& sessions = loader->AfterManager();
  const auto startOf = [&](std::uint8_t nBolsa, std::string_view ticker) {
    TMarketSession session;
    sessions.GetSession(nBolsa, session, ticker, now);
    return session.GetOpenTime();
  };
  // The BM&F start is the upper bound even for an account that holds other assets. If BM&F opens
  // at 9:00, a holding on an exchange that opens at 10:00 leaves 9:00, and one that opens at 8:00
  // gives 8:00.
  TDateTime earliest = startOf(c_nBMFExchange, "");
  WalkAssets([&](const TRoteamentoAccountAsset& asset) {
    // The ticker is left empty, so the exchange is asked about and not the single asset. Several
    // holdings on one exchange repeat the same question without changing the minimum.
    earliest = std::min(earliest, startOf(asset.AssetID().nBolsa, ""));
  });
  return earliest;
}

}  // namespace velmar
