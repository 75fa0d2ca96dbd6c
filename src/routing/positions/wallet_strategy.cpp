// A published strategy: what the catalogue entries and the details records bring, its chart data by period, and its
// live positions with the day's result over them.
#include "routing/positions/wallet_strategy.h"
#include "routing/positions/wallet_strategy_asset.h"

#include <fmt/format.h>

#include "logging/log.h"
#include "platform/number_text.h"
#include "routing/common/routing_utils.h"
#include "routing/positions/position_services.h"
#include "routing/positions/wallet_services.h"

namespace velmar {

// Holds one strategy's state, filled by three kinds of record: catalogue entries, details and
// charts, each writing its own set of fields, so that the strategy shows a mix of the latest of
// each. Real-time packets go to the live position of their asset, created by the first packet that
// shows a quantity, and a change logs the day's result added up over the positions. Questions
// about instance and favourite go to the wallet manager's services with the ids stored here. Both
// services are held by reference and must outlive the strategy.
std::string MakeStrategyKey(std::int64_t nUserID, std::int64_t nWalletID) {
  return fmt::format("{}_{}", nUserID, nWalletID);
}

TWalletStrategy::TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices)
    : m_Services(Services), m_WalletServices(WalletServices) {}

TWalletStrategy::TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices,
                                 const WalletStrategyRec& PWalletStrategy)
    : TWalletStrategy(Services, WalletServices) {
  // The delegated constructor has already given the members their defaults, so what an entry does
  // not carry, such as the creation date and the operating hours, stays 0 until details arrive.
  UpdateWalletStrategyFull(PWalletStrategy);
  m_bPlayOnFollow = false;
}

// The details carry no broker or account.
TWalletStrategy::TWalletStrategy(IPositionServices& Services, IWalletServices& WalletServices,
                                 const StrategyInfoResultRec& PWalletInfo)
    : TWalletStrategy(Services, WalletServices) {
  // The details update leaves the ids alone, so they are set here; otherwise KeyCode would give
  // "0_0" for a strategy built this way.
  m_nUserID = PWalletInfo.nUserID;
  m_nWalletID = PWalletInfo.nWalletID;
  UpdateWalletStrategyAdminInfo(PWalletInfo);
  m_bPlayOnFollow = false;
}

// Defined here, where TWalletStrategyAsset is complete: the header only declares it, and the
// unique_ptr list needs the full type to delete its positions.
TWalletStrategy::~TWalletStrategy() = default;

TRotConfigManager* TWalletStrategy::Settings() const { return m_Services.Settings(); }

const IResultDisplaySettings* TWalletStrategy::ResultDisplay() const { return m_Services.ResultDisplay(); }

// Leaves the charts, the dates, the traded assets and the live positions as they were, so a
// catalogue refresh does not disturb the day in progress.
void TWalletStrategy::UpdateWalletStrategyFull(const WalletStrategyRec& PWalletStrategy) {
  const WalletStrategyRec& rec = PWalletStrategy;
  m_nInstanceID = rec.nInstanceID;
  m_nUserID = rec.nUserID;
  m_nWalletID = rec.nWalletID;
  m_nBrokerID = rec.nBrokerID;
  m_strAccount = rec.strAccount;
  m_strSubAccount = rec.strSubAccount;
  m_strStrategyName = rec.strStrategyName;
  m_strTrader = rec.strTrader;

  TakeAllowedMarkets(rec);
  m_ptPlanType = rec.ptPlanType;
  m_pcCurrency = rec.pcCurrency;
  m_dFollowCost = rec.dFollowCost;
  m_Statistics.UpdateFromCatalogue(rec);
  m_nFollowersTotal = rec.nFollowers;
  m_nMaxFollowers = rec.nMaxFollowers;
  m_bEnabled = rec.bEnabled;
  m_bVisible = rec.bVisible;

  m_dRecommendedFinancial = rec.dRecommendedFinancial;
  m_dRecommendedMin = rec.dRecommendedMin;
  m_nStoreID = rec.nStoreID;
  m_apType = rec.apType;

  // A search result carries no description.
  if (!rec.bFromSearch) m_strStrategyDescription = rec.strStrategyDescription;

  // Replaced whole, not merged: an asset class missing from the record disappears, and AssetID()
  // may change with it.
  m_dctAssets = rec.dctAssets;
  m_lstAllowedBrokers = rec.lstAllowedBrokers;
  m_lstAssetGroups = rec.lstAssetGroups;
}

// Broker, account and the catalogue's published results stay as they were.
void TWalletStrategy::UpdateWalletStrategyAdminInfo(const StrategyInfoResultRec& PInfo) {
  m_strStrategyName = PInfo.strStrategyName;
  m_strStrategyDescription = PInfo.strStrategyDefinition;
  m_apType = PInfo.apType;
  m_nStoreID = PInfo.nStoreID;
  m_ptPlanType = PInfo.ptPlanType;

  m_Statistics.UpdateFromDetails(PInfo);
  m_dtCreate = PInfo.dtCreation;
  m_dtUpdate = PInfo.dtUpdate;
  m_dRecommendedFinancial = PInfo.dRecommendedFinancial;
  // The same field that a catalogue entry fills from dRecommendedMin, so the later of the two
  // records wins.
  m_dRecommendedMin = PInfo.dMinimumFinancial;
  m_dtStartOperation = PInfo.dtStartOperationTime;
  m_dtEndOperation = PInfo.dtEndOperationTime;

  m_bDayTradeStrat = PInfo.bDayTradeStrat;

  m_dctAssets = PInfo.dctAssets;
  m_lstAllowedBrokers = PInfo.lstAllowedBrokers;
  m_lstTradedAssets = PInfo.lstTradedAssets;
  m_lstAssetGroups = PInfo.lstAssetGroups;
}

void TWalletStrategy::UpdateWalletStrategyChartInfo(ChartInfoResultRec& PChartInfo) {
  // The first record of a period creates its entry; a later one for the same number of days
  // overwrites it.
  WalletStrategyChartInfo& chart = m_dctChartInfo[PChartInfo.nDaysCount];
  // The entry may hold the counts of an earlier record. Without the reset, a period with 12
  // positive days received twice would show 24.
  chart.nDaysPositive = 0;
  chart.nDaysNegative = 0;
  chart.nDays = PChartInfo.nDaysCount;
  chart.lstDailyResults = std::move(PChartInfo.lstDailyResults);
  // A moved-from vector has no promised content, so this gives the caller's record a list known to
  // be empty.
  PChartInfo.lstDailyResults.clear();
  // A day of exactly 0 counts on neither side: results of 1.5, 0 and -0.3 give one positive and
  // one negative day out of three.
  for (const ChartDailyResultRec& day : chart.lstDailyResults) {
    if (day.dResult > 0) ++chart.nDaysPositive;
    if (day.dResult < 0) ++chart.nDaysNegative;
  }
}

bool TWalletStrategy::UpdateStrategyRealTime(const RealTimePacket& RTPacket) {
  if (RTPacket.AssetID == TAssetIdentifier::Clear()) {
    AppendLogError("TWalletStrategy.UpdateStrategyRealTime : Error : CLEAR ASSETID");
    return false;
  }
  bool changed = false;
  const auto held = std::ranges::find_if(m_lstStratPosition, [&](const std::unique_ptr<TWalletStrategyAsset>& asset) {
    return asset->AssetID() == RTPacket.AssetID;
  });
  if (held != m_lstStratPosition.end()) {
    // An existing position also takes a packet whose quantities are all 0, so it can fall to zero;
    // it stays in the list.
    changed = (*held)->UpdateStrategyRealTime(RTPacket);
  } else if (RTPacket.nOpenQtd != 0 || RTPacket.nDailyBuyQtd != 0 || RTPacket.nDailySellQtd != 0) {
    // Reached only with some quantity, so an empty packet for an unknown asset adds nothing. The
    // constructor applies the packet itself and drops the answer, hence the explicit true.
    m_lstStratPosition.push_back(std::make_unique<TWalletStrategyAsset>(*this, RTPacket));
    changed = true;
  }
  if (changed) LogDailyResult();
  return changed;
}

bool TWalletStrategy::GetDailyResult(TStrategyDailyResult& Result) const {
  Result = {};
  bool found = false;
  // Read once, so that every position in this pass is classified against the same loader.
  TBaseDataLoader* loader = m_Services.DataLoaderSlot().load();
  for (const std::unique_ptr<TWalletStrategyAsset>& asset : m_lstStratPosition) {
    double dResult = 0;
    double dResultRS = 0;
    double dResultPt = 0;
    // A position without a result adds nothing and does not make the answer true.
    if (!asset->GetDailyResult(dResult, dResultRS, dResultPt)) continue;
    found = true;
    Result.dResult += dResult;
    Result.dResultRS += dResultRS;
    // The position returns its third figure in points, pips or percent, depending on the asset.
    // Sorting it here keeps the units apart: 12 points and 1.5 percent stay 12 and 1.5, not 13.5.
    // The order of the tests must match the one in TWalletStrategyAsset::GetDailyResult.
    if (IsPointsResultAssetID(loader, ResultDisplay(), asset->AssetID())) {
      Result.dResultPt += dResultPt;
    } else if (IsPipsResultAssetID(loader, ResultDisplay(), asset->AssetID())) {
      Result.dResultPip += dResultPt;
    } else {
      Result.dResultPerc += dResultPt;
    }
  }
  return found;
}

void TWalletStrategy::LogDailyResult() const {
  TStrategyDailyResult result;
  // Nothing is logged while no position has a result. The count in the line below covers all held
  // positions, also those that gave none.
  if (!GetDailyResult(result)) return;
  AppendLogRoteamento(
      "TWalletStrategy.LogDailyResult: nWalletID={} nUserID={} dDailyResult={} dDailyResultRS={} dDailyResultPt={} "
      "dDailyResultPerc={} dDailyResultPip={} TradedAssetsCount={}",
      m_nWalletID, m_nUserID, FloatToStr(result.dResult), FloatToStr(result.dResultRS), FloatToStr(result.dResultPt),
      FloatToStr(result.dResultPerc), FloatToStr(result.dResultPip), m_lstStratPosition.size());
}

void TWalletStrategy::DateChanged() {
  for (const std::unique_ptr<TWalletStrategyAsset>& asset : m_lstStratPosition) asset->DateChanged();
}

TAccountDescription TWalletStrategy::AccDesc() const {
  // A strategy built from details alone gives broker 0 and empty account texts here until a
  // catalogue entry fills them.
  return TAccountDescription(m_nBrokerID, m_strAccount, m_strSubAccount, m_nWalletID);
}

std::string TWalletStrategy::KeyPlan() const {
  // Store id 42 gives "42", while user 42 on a free or unknown plan gives "P42"; the prefix keeps
  // the two kinds of number from colliding.
  if (m_ptPlanType != TCopyPlanType::cptFree && m_ptPlanType != TCopyPlanType::cptUnknown) {
    return fmt::format("{}", m_nStoreID);
  }
  return fmt::format("P{}", m_nUserID);
}

std::string TWalletStrategy::KeyCode() const { return MakeStrategyKey(m_nUserID, m_nWalletID); }

TAssetIdentifier TWalletStrategy::AssetID() const {
  // The size test comes first, so begin() is never read on an empty map. One class holding two
  // assets also gives the cleared identifier.
  if (m_dctAssets.size() != 1 || m_dctAssets.begin()->second.size() != 1) return TAssetIdentifier::Clear();
  const TradedAssetRec& asset = m_dctAssets.begin()->second.front();
  // Only ticker and exchange are known here; the other parts keep their cleared values.
  TAssetIdentifier id = TAssetIdentifier::Clear();
  id.strTicker = asset.strTicker;
  id.nBolsa = asset.nBolsa;
  return id;
}

std::string TWalletStrategy::InstanceName() const { return m_WalletServices.InstanceName(m_nInstanceID); }

bool TWalletStrategy::Favorite() const {
  // The ids go in the order broker, user, wallet, instance; all are integers, so the compiler
  // would accept them swapped.
  return m_WalletServices.IsFavorite(m_nBrokerID, m_nUserID, m_nWalletID, m_nInstanceID);
}

TBrokerConnectionState TWalletStrategy::InstanceConnectionState() const {
  return m_WalletServices.InstanceConnectionState(m_nInstanceID);
}

bool TWalletStrategy::IsValidInstance() const { return m_WalletServices.IsValidInstance(m_nInstanceID); }

}  // namespace velmar
