// The log texts of the wallet and copy-trading records.
#include <fmt/format.h>

#include <algorithm>

#include "model/market/currency.h"
#include "model/routing/copy_strategy_records.h"
#include "model/routing/copy_trade_records.h"
#include "model/routing/record_text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strLineBreak = "\r\n";
constexpr std::size_t c_nMaxListedItems = 401;

std::string ShortTime(TDateTime time) { return FormatDateTime("t", time); }

// The first items, each followed by a blank.
template <class Item, class Describe>
std::string ListText(const std::vector<Item>& items, Describe describe) {
  std::string text;
  for (std::size_t i = 0; i < std::min(items.size(), c_nMaxListedItems); ++i) text += describe(items[i]) + ' ';
  return text;
}

// A plan's two ways of entering have the numbers of the order types.
std::string AsOrderType(TCopyOrderStrategy strategy) { return ToString(static_cast<TOrderType>(strategy)); }

void AddHours(TRecordText& text, TDateTime start, TDateTime end) {
  text.Add(" dtStartOperation=", ShortTime(start)).Add(" dtEndOperation=", ShortTime(end));
}

void AddMarkets(TRecordText& text, const TAllowedMarkets& markets) {
  text.Add(" bAllowSpot=", markets.bAllowSpot)
      .Add(" bAllowFuture=", markets.bAllowFuture)
      .Add(" bAllowOptions=", markets.bAllowOptions)
      .Add(" bAllowOptionSell=", markets.bAllowOptionSell);
}

void AddLimits(TRecordText& text, const TWalletLimits& limits) {
  text.Add(" pcCurrency=", CurrencySymbol(limits.pcCurrency))
      .Add(" dTotalLossLimit=", limits.dTotalLossLimit)
      .Add(" dDailyLossLimit=", limits.dDailyLossLimit)
      .Add(" dMonthlyLossLimit=", limits.dMonthlyLossLimit)
      .Add(" dDailyGainLimit=", limits.dDailyGainLimit)
      .Add(" dDailyDrawdown=", limits.dDailyDrawdown)
      .Add(" dMonthlyDrawdown=", limits.dMonthlyDrawdown);
}

void AddCopyOrders(TRecordText& text, const TCopyRules& rules) {
  text.Add(" cosEntryStrategy=", OrderCloseTypeToString(rules.cosEntryStrategy))
      .Add(" dEntrySpread=", rules.dEntrySpread)
      .Add(" nEntrySpreadTimer=", rules.nEntrySpreadTimer)
      .Add(" cosOutStrategy=", OrderCloseTypeToString(rules.cosOutStrategy))
      .Add(" dOutSpread=", rules.dOutSpread)
      .Add(" nOutSpreadTimer=", rules.nOutSpreadTimer)
      .Add(" bCopyWhenFollow=", rules.bCopyWhenFollow)
      .Add(" bFollowInverted=", rules.bFollowInverted);
}

void AddStatistics(TRecordText& text, const StrategyInfoResultRec& info) {
  text.Add(" dMaxDrawDown=", info.dMaxDrawDown)
      .Add(" nOperations=", info.nOperations)
      .Add(" nPositiveTrades=", info.nPositiveTrades)
      .Add(" nNegativeTrades=", info.nNegativeTrades)
      .Add(" dBiggestGain=", info.dBiggestGain)
      .Add(" dBiggestLoss=", info.dBiggestLoss)
      .Add(" dAverageResult=", info.dAverageResult)
      .Add(" nAvgContractSize=", info.nAvgContractSize)
      .Add(" nPositiveDays=", info.nPositiveDays)
      .Add(" nNegativeDays=", info.nNegativeDays)
      .Add(" nTradedDays=", info.nTradedDays)
      .Add(" nAvgTradesWeek=", info.nAvgTradesWeek)
      .Add(" nAvgTradeTime=", info.nAvgTradeTime);
}

void AddPeriodResults(TRecordText& text, const StrategyInfoResultRec& info) {
  text.Add(" dWeekResultSpotPct=", info.dWeekResultSpotPct)
      .Add(" dMonthResultSpotPct=", info.dMonthResultSpotPct)
      .Add(" dYearResultSpotPct=", info.dYearResultSpotPct)
      .Add(" dWeekResultFuturesPts=", info.dWeekResultFuturesPts)
      .Add(" dMonthResultFuturesPts=", info.dMonthResultFuturesPts)
      .Add(" dYearResultFuturesPts=", info.dYearResultFuturesPts)
      .Add(" dWeekResultFuturesPips=", info.dWeekResultFuturesPips)
      .Add(" dMonthResultFuturesPips=", info.dMonthResultFuturesPips)
      .Add(" dYearResultFuturesPips=", info.dYearResultFuturesPips);
}

}  // namespace

std::string TNewWallet::ToString() const {
  TRecordText text;
  text.Add(" nInstanceID=", nInstanceID)
      .Add(" nMessageID=", nMessageID)
      .Add(" strWalletName=", strWalletName)
      .Add(" nWalletID=", nWalletID)
      .Add(" wtWallet=", velmar::ToString(wtWallet))
      .Add(" nUserID=", nUserID)
      .Add(" BrokerID=", nBrokerID)
      .Add(" AccountID=", strAccountID)
      .Add(" SubAccountID=", strSubAccountID)
      .Add(" wssStatus=", WalletRunStatusToString(wssStatus))
      .Add(" bFromThisLicense=", bFromThisLicense);
  text.SeparatedBy(c_strLineBreak)
      .Add(" bDelete=", bDelete)
      .Add(" dOperationalLimit=", dOperationalLimit)
      .Add(" dMarginFutures=", dMarginFutures)
      .Add(" dMarginSpot=", dMarginSpot)
      .Add(" dMarginOptions=", dMarginOptions);
  AddHours(text, dtStartOperation, dtEndOperation);
  AddMarkets(text, *this);
  text.Add(" bVisible=", bVisible)
      .Add(" bEnabled=", bEnabled)
      .Add(" nChatID=", nChatID)
      .Add(" nChatAdminID=", nChatAdminID)
      .Add(" dCostToFollow=", dCostToFollow)
      .Add(" nMaxFollowers=", nMaxFollowers)
      .Add(" dRecommendedFinancial=", dRecommendedFinancial)
      .Add(" dMinimumFinancial=", dMinimumFinancial)
      .Add(" strWalletDescription=", strWalletDescription)
      .Add(" asApprovalStatus=", Ord(asApprovalStatus))
      .Add(" nSignalUserID=", nSignalUserID)
      .Add(" nSignalWalletID=", nSignalWalletID);
  AddLimits(text, *this);
  text.Add(" dMultiplier=", dMultiplier);
  AddCopyOrders(text, *this);
  text.Add(" bPlayOnFollow=", bPlayOnFollow)
      .Add(" bSignalEnabled=", bSignalEnabled)
      .Add(" bMaxSpreadEnabled=", bMaxSpreadEnabled)
      .Add(" nMaxSpreadValue=", nMaxSpreadValue)
      .Add(" tstTickSpreadType=", TickSpreadTypeToString(tstTickSpreadType))
      .Add(" bDayTradeStrat=", bDayTradeStrat)
      .Add(" nTotalFollowersMultp=", dTotalFollowersMultp)
      .Add(" nTotalInvertedFollowersMultp=", dTotalInvertedFollowersMultp)
      .Add(" nPlanID=", nPlanID)
      .Add(" strTitular=", strTitular);
  if (dctAssets) text.Add(" dctAssets.Count=", dctAssets->size());
  return text.Take();
}

std::string FollowStrategyRequestRec::ToString() const {
  TRecordText text;
  text.Add(" bCreate=", bCreate)
      .Add(" nInstanceID=", nInstanceID)
      .Add(" nMessageID=", nMessageID)
      .Add(" nSignalUserID=", nSignalUserID)
      .Add(" nSignalWalletID=", nSignalWalletID)
      .Add(" nFollowBrokerID=", nFollowBrokerID)
      .Add(" strFollowAccountID=", strFollowAccountID)
      .Add(" strFollowSubAccountID=", strFollowSubAccountID);
  AddHours(text, dtStartOperation, dtEndOperation);
  AddLimits(text, *this);
  text.Add(" dFinancialTotal=", dFinancialTotal)
      .Add(" dMarginFutures=", dMarginFutures)
      .Add(" dMarginSpot=", dMarginSpot)
      .Add(" dOptionsLimit=", dOptionsLimit)
      .Add(" dMultiplier=", dMultiplier);
  AddMarkets(text, *this);
  AddCopyOrders(text, *this);
  return text.Add(" bMaxSpreadEnabled=", bMaxSpreadEnabled)
      .Add(" nMaxSpreadValue=", nMaxSpreadValue)
      .Add(" bPlayOnFollow=", bPlayOnFollow)
      .Take();
}

std::string WalletStrategyRec::ToString() const {
  return TRecordText()
      .Add("nInstanceID=", nInstanceID)
      .Add(" nUserID=", nUserID)
      .Add(" nStoreID=", nStoreID)
      .Add(" nWalletID=", nWalletID)
      .Add(" strStrategyName=", strStrategyName)
      .Add(" nBrokerID=", nBrokerID)
      .Add(" ptPlanType=", CopyPlanTypeToString(ptPlanType))
      .Add(" bEnabled=", bEnabled)
      .Add(" bVisible=", bVisible)
      .Add(" bRemoveWallet=", bRemove)
      .Take();
}

std::string StrategyInfoResultRec::ToString() const {
  TRecordText text;
  text.Add("nMessageID=", nMessageID)
      .Add(" nUserID=", nUserID)
      .Add(" nWalletID=", nWalletID)
      .Add(" nBrokerID=", nBrokerID)
      .Add(" strAccountID=", strAccountID)
      .Add(" strSubAccountID=", strSubAccountID)
      .Add(" strStrategyName=", strStrategyName)
      .Add(" tfTypeFollow=", CopyKindToString(apType));
  text.SeparatedBy("\n\r")
      .Add(" nStoreID=", nStoreID)
      .Add(" Brokers=", ListText(lstAllowedBrokers, [](std::int32_t id) { return std::to_string(id); }))
      .Add(" ptPlanType=", CopyPlanTypeToString(ptPlanType));
  AddStatistics(text, *this);
  text.Add(" dtCreation=", DateTimeToStr(dtCreation))
      .Add(" dtUpdate=", DateTimeToStr(dtUpdate))
      .Add(" dtStartOperationTime=", ShortTime(dtStartOperationTime))
      .Add(" dtEndOperationTime=", ShortTime(dtEndOperationTime))
      .Add(" dRecommendedFinancial=", dRecommendedFinancial)
      .Add(" dMinimumFinancial=", dMinimumFinancial);
  AddPeriodResults(text, *this);
  return text.Add(" dAssetsUnderManagement=", dAssetsUnderManagement)
      .Add(" nStars=", nStars)
      .Add(" nRatingAmount=", nRatingAmount)
      .Add(" bDayTradeStrat=", bDayTradeStrat)
      .Add(" AssetGroups=", ListText(lstAssetGroups, BrivantoTypeToStr))
      .Take();
}

std::string TCopySubAccountRequest::ToString() const {
  return TRecordText()
      .Add(" InstanceID=", InstanceID)
      .Add(" MessageID=", MessageID)
      .Add(" Create=", Create)
      .Add(" Follower=", fmt::format("({}, {}, {})", FollowerBrokerID, FollowerAccountID, FollowerSubAccountID))
      .Add(" Signal=", fmt::format("({}, {}, {})", SignalBrokerID, SignalAccountID, SignalSubAccountID))
      .Add(" Create=", CopyWhenFollow)
      .Add(" RiskGroupID=", PlanID)
      .Take();
}

std::string TCopySubAccountPlanDescription::ToString() const {
  return TRecordText()
      .SeparatedBy(c_strLineBreak)
      .Add("\r\n InstanceID=", InstanceID)
      .Add(" MessageID=", MessageID)
      .Add(" PlanID=", ID)
      .Add(" Name=", Name)
      .Add(" Inverted=", Inverted)
      .Add(" Deleted=", Deleted)
      .Add(" StartOperation=", ShortTime(StartOperation))
      .Add(" EndOperation=", ShortTime(EndOperation))
      .Add(" OpenStrategy=", AsOrderType(OpenStrategy))
      .Add(" CloseStrategy=", AsOrderType(CloseStrategy))
      .Add(" OpenSpread=", OpenSpread)
      .Add(" OpenSpreadTime=", OpenSpreadTime)
      .Add(" CloseSpread=", CloseSpread)
      .Add(" CloseSpreadTime=", CloseSpreadTime)
      .Add(" PriceCurrency=", CurrencySymbol(PriceCurrency))
      .Add(" GainLimit=", GainLimit)
      .Add(" LossLimit=", LossLimit)
      .Add(" MonthlyLossLimit=", MonthlyLossLimit)
      .Add(" DailyDrawdown=", DailyDrawdown)
      .Add(" MonthlyDrawdown=", MonthlyDrawdown)
      .Add(" OperationalLimit=", OperationalLimit)
      .Add(" FuturesMargin=", FuturesMargin)
      .Add(" SpotMargin=", SpotMargin)
      .Add(" OptionsMargin=", OptionsMargin)
      .Add(" Multiplier=", Multiplier)
      .Add(" Spot=", Spot)
      .Add(" Futures=", Futures)
      .Add(" Options=", Options)
      .Add(" OptionsShortselling=", OptionsShortselling)
      .Take();
}

std::string TCopySubAccountPlanActionRequest::ToString() const {
  return fmt::format("\r\n MessageID={}\r\n InstanceID={}\r\n PlanID={}", MessageID, InstanceID, PlanID);
}

std::string TCopyPositionResumeRequest::ToString() const {
  return TRecordText()
      .SeparatedBy(c_strLineBreak)
      .Add("\r\n MessageID=", MessageID)
      .Add(" InstanceID=", InstanceID)
      .Add(" BrokerID=", nBrokerID)
      .Add(" WalletID=", nWalletID)
      .Add(" Account=", strAccount)
      .Add(" SubAccount=", strSubAccount)
      .Add(" Subscribe=", bSubscribe)
      .Take();
}

}  // namespace velmar
