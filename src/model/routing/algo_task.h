// An algorithmic order ("task") that the Dumbar server runs for the user: its parameters and its last status. Plain
// values, so a copy is deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/routing/account_description.h"
#include "model/routing/algo_participativa.h"
#include "platform/date_time.h"

namespace velmar {

struct TSpreadAsset {
  TAssetIdentifier AssetID;
  std::int64_t nTotalQuantity = 0;
  double dFinancial = 0;  // the size, when it is given as money
  TOrderSide bosSide = TOrderSide::bosUnknown;
  std::int64_t nMaxFishing = 0;
  std::int64_t nMinFishing = 0;
  TSpreadAssetConfigs nAssetConfig;
  TFishingRule frRule{};
};

struct TCashDistribution {
  std::string strTicker;
  std::int64_t nNewQtd = 0;
  std::uint8_t ccdDistType = 0;  // the server's code for ignore, distribute, receive or all
  TCorrectionRoutine crType{};
};

struct TSpreadRec {
  std::vector<TSpreadAsset> lstAssets;  // the legs
  bool bLastPrice = false;
  TSpreadStrategyType ssStrategy = TSpreadStrategyType::ssNone;
  double sTarget = 0;
  TSpreadConfigs nConfig;
  std::int64_t nAttachedFishing = 0;
  std::int64_t nAutomatic = 0;
  TCorrectionRoutine crRoutine = TCorrectionRoutine::crNone;
  double dCasado = 0;  // the combined price of ssRatioCasadoDolar
  std::int32_t nCorrectionMargin = 0;
  bool bManualQty = false;
  double dDiffStop = 0;
  TSpreadTargetConfigs nTargetConfig;
  double dSpreadGain = 0;
  double dSpreadLoss = 0;
  TFishingPriority ppPescaPriority{};
  double dExecutionProportion = 1.0;

  std::int32_t nBuyBroker = -1;
  std::string strBuyAccountID;
  std::string strBuySubAccountID;
  std::int32_t nSellBroker = -1;
  std::string strSellAccountID;
  std::string strSellSubAccountID;

  // Cash and carry only.
  std::int32_t nQtdInterventions = 0;
  std::uint8_t ccrTaxRate = 255;  // the server's code for the Selic, roll, fixed or interpolated rate
  double dFixedRate = 0;
  TCashCarryConfigs cccConfigs;
  std::vector<TCashDistribution> lstDistribution;
  double dMaxFinAtContras = 0;
};

// The partner broker's strategy, apart from its asset.
struct TBrisanParameters {
  std::int64_t nQtd = 0;
  bool bAllowReentry = false;
  double dTargetMin = 0;
  double dTargetMax = 0;
  std::int64_t nBookMinQtd = 0;
  double dMarketSharePerc = 0;
  std::int64_t nBreakeven = 0;
  std::int64_t nStopLoss = 0;
  std::int64_t nSpreadLoss = 0;
  bool bZeroPosition = false;                 // close the position at the end
  std::vector<std::int32_t> lstMarketMakers;  // broker ids
};

struct TCustomBrisanRec : TBrisanParameters {
  TAssetIdentifier AssetID;
};

struct TCustomRec {
  TCustomType tptType = TCustomType::tptUnknown;
  std::optional<TCustomBrisanRec> Brisan;

  std::string ToString() const;
};

struct TConditionalAsset {
  TAssetIdentifier AssetID;
  TOrderSide bosSide = TOrderSide::bosUnknown;
  std::int32_t nTotalQuantity = 0;
  double dPriceLimit = 0;
  bool bFinancial = false;  // the size is dFinancial, not nTotalQuantity
  double dFinancial = 0;
  std::int32_t nMaxApparentQty = 0;
  bool bKeepApparent = false;
  bool bMultipleOrders = false;
  bool bSniper = false;
};

struct TConditionalRec {
  std::vector<TConditionalAsset> lstAssets;
  std::uint8_t csStrategy = 0;
  double dStopLossTrigger = 0;
  double dStopLossLimit = 0;
};

// A basket that was imported from a file.
struct TBasketRec {
  std::string strPath;
  std::uint8_t itType = 0;  // the kind of import
  std::uint8_t bStrategy = 0;
  TExecutionStyle aesStyle{};
  std::vector<std::string> lstAssets;
  std::int32_t nSellBroker = 0;
  std::string strSellAccountID;
};

// A direct ticket: a cross between two accounts.
struct TBoletaDiretaRec {
  TAssetIdentifier AssetID;
  TAccountDescription AccBuyer;
  TAccountDescription AccSeller;
  std::string strInvestorID;
  bool bFinancial = false;  // the size is dFinancial, not nQtd
  double dFinancial = 0;
  double dPrice = 0;
  std::int64_t nQtd = 0;
  std::int32_t nCrossedIndicator = 0;
};

// How far the task has come in one of its assets.
struct TResponseAsset {
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  std::int64_t nTotalQuantity = 0;
  std::int64_t nExecutedQtd = 0;
  std::int64_t nRemainingQtd = 0;
  std::int64_t nOpenQtd = 0;
  double dOpenPrice = 0;
  double dAveragePrice = 0;
  TResponseAssetStatus asStatus = TResponseAssetStatus::asUnknown;
  std::string strReason;
  TOrderSide bosSide = TOrderSide::bosUnknown;
  std::int64_t nCrossQtd = 0;
  double dCrossFinancial = 0;
  double dExecutedFin = 0;

  void Clear() { *this = {}; }
};

// The server's report on a task.
struct TDumbarResp {
  TAlgoTaskStatus ctsStatus{};
  std::vector<TResponseAsset> lstAssets;
  std::string strMessage;
  TAlgoTaskType ttType{};

  // Participative tasks only.
  std::int64_t nRemainWouldQtd = 0;
  double dRemainFinancial = 0;
  double dAvgWouldPrice = 0;
  std::int64_t nExecQtdWould = 0;
  std::int64_t nOpenQtdWould = 0;
  double dOpenWouldPrice = 0;
  std::int64_t nQtdLate = 0;
  double dWouldFinancial = 0;

  // Spread tasks only.
  double dEffective = 0;
  double dSpreadMarket = 0;

  std::string ToString() const;
};

// Until the server has given it a task id, a task is known by its message id and local order id.
struct TTaskRec {
  std::int32_t nCorretoraID = 0;
  TFeedType ftFeedID = TFeedType::ftDefault;
  std::string strAccountID;
  std::string strName;
  std::string strOperatorID;
  std::string strDeskID;
  std::string strMemoID;
  std::int64_t nWalletID = 0;
  bool bUseTradingHour = false;
  bool bUseCrossMatch = false;
  bool bStartPaused = false;
  std::string strSenha;
  bool bHistory = false;
  std::int64_t nMessageID = -1;
  std::int64_t nVelmarID = -1;
  std::int64_t nTaskID = -1;
  std::vector<std::int64_t> lstCareID;
  TAlgoTaskType ttType = TAlgoTaskType::ttNone;
  std::string strSenderName;

  // Only the parameters of the task's own kind are present.
  std::optional<TParticipativaRec> Participativa;
  std::optional<TSpreadRec> Spread;
  std::optional<TCustomRec> Custom;
  std::optional<TBoletaDiretaRec> Direta;
  std::optional<TConditionalRec> Conditional;
  std::optional<TBasketRec> Basket;

  TDateTime dtCreation = 0;
  TDateTime dtClose = 0;
  TDateTime dtLastUpdate = 0;
  TDateTime dtStart = 0;
  TDateTime dtEnd = 0;
  TTaskSource tsSource = TTaskSource::atsUnknown;
  TBrokerStrategyType TradeStrategy{};
  bool bSendFractionalOrder = false;
  TAutomaticCheckboxes nAutomaticCheckbox;

  // The approval of a second user.
  TValidationStatus vsValidStatus = TValidationStatus::vsPending;
  std::string strValidationUser;
  TDateTime dtValidation = 0;

  std::optional<TDumbarResp> Status;

  // Resets all but the two names.
  void Clear();
  TParticipativaRec& NewParticipativa() { return Participativa.emplace(); }
  TSpreadRec& NewSpread() { return Spread.emplace(); }
  std::string ToString() const;
};

// The tickers of a task, joined by '|'.
std::string TaskAssetListToString(const TTaskRec& task);

}  // namespace velmar
