/*
 * Runs the detectors as one chain over the base series and packs their lists into a record for the
 * main side. LoadParams must come first: it builds the detectors, joins the asset's adjustment
 * list and requests the daily series. A notification then leads to Pass, where swings feed the
 * market structure and its breaks feed the order blocks. AssembleResult only reads what the last
 * pass left in the detectors. A change of adjustments replaces the daily series and takes the same
 * notification path with a full computation.
 */
#include "indicators/market/smc_calc_sgdb.h"

#include <algorithm>

#include "calc/calc_adjust_manager.h"
#include "calc/calc_asset.h"
#include "calc/calc_daemon.h"
#include "indicators/framework/calc_indicator_manager.h"
#include "loaders/base_data_loader.h"
#include "series/calc_adjust_asset.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The internal level has a fixed swing length; only the swing level takes its length from the
// parameters.
constexpr std::int32_t c_nInternalSwingLength = 5;

// False when there is no daemon, so a notification is still processed without one.
bool ThreadEnding() {
  const TCalcDaemon* daemon = g_CalcDaemon;
  return daemon && daemon->Destroying();
}

// Integers, Booleans and enumerations take the low 32 bits of the value.
std::int32_t Low32(const ParamRec& p) { return static_cast<std::int32_t>(p.Value); }

// The last nMax unmitigated blocks of the list, in list order; none for a maximum of 0 or less.
void AppendUnmitigated(std::vector<TSMCOrderBlock>& out, const std::vector<TSMCOrderBlock>& blocks, std::int32_t nMax) {
  // Leaving here also keeps a negative maximum from becoming a huge unsigned number in the cast
  // below.
  if (nMax <= 0) return;
  // The pointers refer into blocks, so out must be another vector: a push_back could move the
  // elements they point to.
  std::vector<const TSMCOrderBlock*> open;
  for (const TSMCOrderBlock& b : blocks)
    if (!b.bMitigated) open.push_back(&b);
  // The surplus is skipped at the front: with 8 open blocks and a maximum of 5, nSkip is 3 and
  // open[3] .. open[7] are copied.
  const std::size_t nSkip = open.size() > static_cast<std::size_t>(nMax) ? open.size() - nMax : 0;
  for (std::size_t i = nSkip; i < open.size(); ++i) out.push_back(*open[i]);
}

}  // namespace

TSMCCalcSGDB::TSMCCalcSGDB(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itSMC, a_pdbData, std::move(lstParams), 0, 100, false) {}

TSMCCalcSGDB::~TSMCCalcSGDB() {
  ReleaseDaily();
  LeaveAdjustments();
  // The detectors give their sub-calculators back while the calculator is still whole.
  m_SwingDetector.reset();
  m_InternalDetector.reset();
  m_SwingStructure.reset();
  m_InternalStructure.reset();
  m_SwingOBDetector.reset();
  m_InternalOBDetector.reset();
  m_FVGDetector.reset();
  m_EqualHLDetector.reset();
  m_PreviousHLDetector.reset();
  m_PremiumDiscountCalc.reset();
}

// The detectors receive their lengths, limits and filters in their constructors, so a changed
// parameter takes effect only because they are rebuilt here.
void TSMCCalcSGDB::LoadParams() {
  TCalcIndicatorData::LoadParams();
  // A parameter that is not in the list leaves its field at the current value, at first the
  // default from the class.
  if (const ParamRec* p = FindParam("SwingLength")) m_nSwingLength = Low32(*p);
  if (const ParamRec* p = FindParam("MaxSwingOB")) m_nMaxSwingOB = Low32(*p);
  if (const ParamRec* p = FindParam("MaxInternalOB")) m_nMaxInternalOB = Low32(*p);
  if (const ParamRec* p = FindParam("FVGExtend")) m_nFVGExtend = Low32(*p);
  if (const ParamRec* p = FindParam("EqualHLBars")) m_nEqualHLBars = Low32(*p);
  if (const ParamRec* p = FindParam("EqualHLThreshold")) m_dEqualHLThreshold = p->AsDouble();
  if (const ParamRec* p = FindParam("OBFilter")) m_OBFilter = static_cast<TSMCOBFilter>(Low32(*p));
  if (const ParamRec* p = FindParam("OBMitigation")) m_OBMitigation = static_cast<TSMCOBMitigation>(Low32(*p));
  if (const ParamRec* p = FindParam("FVGAutoThreshold")) m_bFVGAutoThreshold = Low32(*p) != 0;
  if (const ParamRec* p = FindParam("ConfluenceFilter")) m_bConfluenceFilter = Low32(*p) != 0;

  // The old objects give their sub-calculators back before the new ones take theirs.
  m_SwingDetector.reset();
  m_InternalDetector.reset();
  m_SwingStructure.reset();
  m_InternalStructure.reset();
  m_SwingOBDetector.reset();
  m_InternalOBDetector.reset();
  m_FVGDetector.reset();
  m_EqualHLDetector.reset();
  m_PreviousHLDetector.reset();
  m_PremiumDiscountCalc.reset();
  // Without a base series the detectors stay null. Pass and AssembleResult test m_SwingDetector
  // alone, so all of them must be created together or not at all.
  if (m_pdbData) {
    TCustomCalcSGDB* prices = m_pdbData;
    m_SwingDetector = std::make_unique<TSMCSwingDetector>(m_nSwingLength, *prices);
    m_InternalDetector = std::make_unique<TSMCSwingDetector>(c_nInternalSwingLength, *prices);
    // The confluence filter never applies to the swing level; the parameter reaches the internal
    // structure only.
    m_SwingStructure = std::make_unique<TSMCMarketStructure>(TSMCStructureLevel::slSwing, *prices, false);
    m_InternalStructure =
        std::make_unique<TSMCMarketStructure>(TSMCStructureLevel::slInternal, *prices, m_bConfluenceFilter);
    m_SwingOBDetector = std::make_unique<TSMCOrderBlockDetector>(m_nMaxSwingOB, TSMCStructureLevel::slSwing,
                                                                 m_OBMitigation, m_OBFilter, *prices);
    m_InternalOBDetector = std::make_unique<TSMCOrderBlockDetector>(m_nMaxInternalOB, TSMCStructureLevel::slInternal,
                                                                    m_OBMitigation, m_OBFilter, *prices);
    m_FVGDetector = std::make_unique<TSMCFairValueGapDetector>(m_bFVGAutoThreshold, *prices);
    m_EqualHLDetector = std::make_unique<TSMCEqualHLDetector>(m_nEqualHLBars, m_dEqualHLThreshold, *prices);
    m_PreviousHLDetector = std::make_unique<TSMCPreviousHLDetector>();
    m_PremiumDiscountCalc = std::make_unique<TSMCPremiumDiscountCalc>();
  }

  // The earlier request and subscription are dropped first, so that a second load neither holds
  // two daily series nor subscribes twice.
  ReleaseDaily();
  LeaveAdjustments();
  const TAssetIdentifier asset = m_pdbData ? m_pdbData->AssetID() : TAssetIdentifier{};
  TCalcDaemon* daemon = g_CalcDaemon;
  if (!asset.IsCripto() && daemon) {
    if (TCalcAdjustManager* adjusts = daemon->AdjustManager()) {
      m_AdjustAsset = adjusts->GetAdjustAsset(asset);
      if (m_AdjustAsset) m_AdjustAsset->AddAdjustListSubscriber(this);
    }
  }
  RequestDaily();
}

// When the base series, the asset's calculator or its manager is missing, m_DailyPriceSGDB is left
// as it was. Both callers run ReleaseDaily before this, so it is then null.
void TSMCCalcSGDB::RequestDaily() {
  if (!m_pdbData) return;
  const TAssetIdentifier asset = m_pdbData->AssetID();
  TCalcAsset* calc = FindCalcAsset(asset, false);
  TCalcIndicatorManager* manager = calc ? calc->IndicatorManager() : nullptr;
  if (!manager) return;
  std::int32_t nFactor = m_pdbData->GetFactor();
  // The adjust manager may give the day level another factor than the base series has; without a
  // manager the base series' own factor is used.
  if (const TCalcAdjustManager* adjusts = calc->Daemon().AdjustManager())
    nFactor = adjusts->GetAdjustFactor(TDataSerieIdentifier(asset, TSerieLevel::lvDay, 1, nFactor));
  m_DailyPriceSGDB = manager->RequestPriceSGDB(TSerieLevel::lvDay, 1, nFactor, AssetIndexerOf(m_pdbData), false);
}

// The pointer is cleared first, so a second call returns at once. The manager is found through the
// daily series' own asset, so the base series is not needed here.
void TSMCCalcSGDB::ReleaseDaily() {
  TCustomCalcPriceSGDB* daily = std::exchange(m_DailyPriceSGDB, nullptr);
  if (!daily) return;
  TCalcAsset* calc = FindCalcAsset(daily->AssetID(), false);
  if (TCalcIndicatorManager* manager = calc ? calc->IndicatorManager() : nullptr) manager->UnrequestPriceSGDB(daily);
}

// The pointer is already null while the subscriber is being removed, and a repeated call does
// nothing.
void TSMCCalcSGDB::LeaveAdjustments() {
  if (m_AdjustAsset) std::exchange(m_AdjustAsset, nullptr)->RemoveAdjustListSubscriber(this);
}

void TSMCCalcSGDB::Pass(std::int32_t s, bool bProgress) {
  const auto progress = [&](std::int32_t n) {
    if (bProgress) NotificaProgress(n);
  };
  progress(10);
  // There was no base series at the last load: nothing is computed, but the progress still runs to
  // its end.
  if (!m_SwingDetector) {
    progress(80);
    return progress(100);
  }
  const std::int32_t Count = m_pdbData->GetSize();
  m_SwingDetector->Detect(s);
  m_InternalDetector->Detect(s);
  // The structures read the swing lists that the two calls above have just brought up to date. The
  // internal one also gets the swing-level list, to leave out breaks of a level that both share.
  m_SwingStructure->Analyze(m_SwingDetector->Swings(), nullptr, s);
  m_InternalStructure->Analyze(m_InternalDetector->Swings(), &m_SwingDetector->Swings(), s);
  progress(50);
  const TSerieLevel level = m_pdbData->GetLevel();
  // Order blocks are not searched for in trade and second series.
  if (level != TSerieLevel::lvTrade && level != TSerieLevel::lvSecond) {
    m_SwingOBDetector->Detect(m_SwingStructure->Breaks(), s);
    // Mitigation comes after detection so that the update already finds the blocks of this pass in
    // the list.
    m_SwingOBDetector->UpdateMitigation(s, Count);
    m_InternalOBDetector->Detect(m_InternalStructure->Breaks(), s);
    m_InternalOBDetector->UpdateMitigation(s, Count);
  }
  m_FVGDetector->Detect(s);
  m_FVGDetector->UpdateFill(s, Count);
  progress(60);
  m_EqualHLDetector->Detect(s);
  progress(70);
  // The daily series can be null here. This call and the next take no start bar, unlike the
  // detectors above.
  m_PreviousHLDetector->Detect(m_DailyPriceSGDB);
  m_PremiumDiscountCalc->Calculate(m_SwingDetector->Swings());
  progress(80);
  progress(100);
}

void TSMCCalcSGDB::CreateIndicatorValues() {
  Pass(0, true);
  NotificaProgress(100);
}

// Goes back by the swing length before recomputing. With a length of 50, a change at bar 1000 runs
// from bar 950, while one at bar 30 gives 0 and so a full computation with progress.
std::int32_t TSMCCalcSGDB::CreateIndicatorValuesRT(std::int32_t a_nStart) {
  const std::int32_t s = std::max(a_nStart - m_nSwingLength, 0);
  if (s == 0)
    CreateIndicatorValues();
  else
    Pass(s, false);
  return 0;
}

void TSMCCalcSGDB::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction a_atType, std::int32_t) {
  if (ThreadEnding()) return;
  // Either condition alone is enough for a full computation: a start of 0 whatever the action, or
  // caFull whatever the start.
  if (a_nStart != 0 && a_atType != TDataChangeAction::caFull)
    CreateIndicatorValuesRT(a_nStart);
  else
    CreateIndicatorValues();
  // The detectors are up to date by now; only the sending is left out.
  if (HasNoMain()) return;
  if (TBaseDataLoader* main = g_DataLoader) main->AddSMCFullSafe(AssembleResult());
}

void TSMCCalcSGDB::AdjustListChange(TCustomAdjustAsset& a_Sender) {
  if (&a_Sender != m_AdjustAsset) return TCalcIndicatorData::AdjustListChange(a_Sender);
  // The daily series is requested anew because its factor comes from the adjustments that have
  // just changed.
  ReleaseDaily();
  RequestDaily();
  // The start of 0 selects the full computation although the action is not caFull, and the new
  // record is sent from there.
  OnNewData(nullptr, 0, TDataChangeAction::caNothing, 0);
}

TSMCResult TSMCCalcSGDB::AssembleResult() const {
  TSMCResult result{.AssetID = m_pdbData ? m_pdbData->AssetID() : TAssetIdentifier{}, .nID = MainID()};
  if (!m_SwingDetector) return result;
  result.arSwings = m_SwingDetector->Swings();
  result.arStructure = m_SwingStructure->Breaks();
  // The internal breaks follow the swing-level ones, so the joined list is not one sequence in
  // quote order; the Level of a break tells them apart.
  const auto& internal = m_InternalStructure->Breaks();
  result.arStructure.insert(result.arStructure.end(), internal.begin(), internal.end());
  AppendUnmitigated(result.arOrderBlocks, m_SwingOBDetector->Blocks(), m_nMaxSwingOB);
  AppendUnmitigated(result.arOrderBlocks, m_InternalOBDetector->Blocks(), m_nMaxInternalOB);
  for (const TSMCFairValueGap& gap : m_FVGDetector->Gaps())
    if (!gap.bMitigated) result.arFairValueGaps.push_back(gap);
  result.arEqualHL = m_EqualHLDetector->EqualHL();
  result.arPreviousHL = m_PreviousHLDetector->Levels();
  const TSMCMarketStructure& swing = *m_SwingStructure;
  // A price of 0 stands for no swing yet, so the pair is sent only once both sides are known. With
  // a trend of 1 the low is strong and the high weak; with a trend of 0 neither is strong.
  if (swing.TopY() > 0 && swing.BtmY() > 0) {
    result.arStrongWeakHL.push_back({.QuoteIDHigh = swing.TopX(),
                                     .dHigh = swing.TopY(),
                                     .bStrongHigh = swing.Trend() == -1,
                                     .QuoteIDLow = swing.BtmX(),
                                     .dLow = swing.BtmY(),
                                     .bStrongLow = swing.Trend() == 1});
  }
  result.PremiumDiscount = m_PremiumDiscountCalc->Zone();
  // The flag follows from the top of the zone: one that is not above 0 is sent as absent.
  result.bHasPremDisc = result.PremiumDiscount.dPremiumTop > 0;
  return result;
}

}  // namespace velmar
