#include "model/routing/risk_rules.h"

#include <gtest/gtest.h>

#include "model/routing/exposure_records.h"
#include "model/routing/risk_records.h"

namespace velmar {
namespace {

TEST(ControlRisk, DefaultsAreValid) {
  TControlRisk risk{.nOperationLimit = 9};
  risk.ResetDefault();
  const TControlRisk before = risk;
  risk.CheckAndValidateValues();
  EXPECT_EQ(risk, before);
  EXPECT_EQ(risk.nOperationLimit, 5);
  EXPECT_EQ(DecodeTime(risk.dtTimeLimit), (TTimeParts{17, 0, 0, 0}));
}

TEST(ControlRisk, RaisesLimitsThatAreTooSmall) {
  TControlRisk risk{.dGainPosition = 0,
                    .dLossPosition = -5,
                    .dDrawDown = 0.005,
                    .nConsecutiveLosses = 0,
                    .nOperationLimit = -1,
                    .dtTimeLimit = EncodeTime(0, 30, 0, 0),
                    .dtTimeDelayed = 0,
                    .dBatchQty = 0,
                    .dBatchPos = 0};
  risk.CheckAndValidateValues();
  EXPECT_EQ(risk, (TControlRisk{.dGainPosition = 0.01,
                                .dLossPosition = 0.01,
                                .dDrawDown = 0.01,
                                .nConsecutiveLosses = 1,
                                .nOperationLimit = 1,
                                .dtTimeLimit = EncodeTime(1, 0, 0, 0),
                                .dtTimeDelayed = EncodeTime(0, 1, 0, 0),
                                .dBatchQty = 0.01,
                                .dBatchPos = 0.01}));
}

TEST(ControlRisk, ComparesTimesOfDayAndIgnoresBookkeeping) {
  const TControlRisk defaults;
  EXPECT_EQ(defaults, (TControlRisk{.dtTimeLimit = 45000 + EncodeTime(17, 0, 0, 900),
                                    .dtControlTime = 45000,
                                    .wpWarnProximity = {.bDrawDown = true},
                                    .dtLastUpdate = 45000}));
  EXPECT_NE(defaults, TControlRisk{.dtTimeLimit = EncodeTime(17, 0, 1, 0)});
  EXPECT_NE(defaults, TControlRisk{.strRiskCurrency = "USD"});
}

TEST(ServerRiskRules, PrintOneLineForEachRule) {
  const TVelmarRiskInner rules{.strAccount = "ACC",
                               .pcCurrency = 1,
                               .bEnableMaxLoss = true,
                               .dMaxLoss = 250.5,
                               .bEnableMaxDrawDown = true,
                               .dMaxDrawDown = 80,
                               .nMaxConsecutiveLosses = 3,
                               .bEnableMaxClosedOperations = true,
                               .nMaxClosedOperations = 7,
                               .dtRejectOrders = 45000.5,
                               .bEnableRejectChanges = true,
                               .bPlotRisk = true,
                               .bEnableBatchQty = true,
                               .dBatchQty = 500,
                               .dBatchPos = 1000,
                               .RiskType = TRiskProfileType::prtSwing};
  EXPECT_EQ(rules.ToString(),
            " BrokerID=-1 MessageID=-1 AccountID=ACC SubAccountID= WalletID=-1 Currency=USD\r\n"
            " MarketPriceBaseline=False\r\n"
            " EnableMaxLoss=True MaxLoss=250.5\r\n"
            " EnableMaxGain=False MaxGain=-1\r\n"
            " EnableMaxDrawDown=True MaxDrawDown=80\r\n"
            " EnableMaxConsecutiveLosses=False MaxConsecutiveLosses=3\r\n"
            " EnableMaxClosedOperations=True MaxClosedOperations=7\r\n"
            " EnableRejectOrders=False RejectOrders=03/15/2023 12:00:00\r\n"
            " EnableBatchQty=True BatchQty=500\r\n"
            " EnableBatchPos=False BatchPos=1000\r\n"
            " EnableRejectChanges=True RejectChanges=12/30/1899\r\n"
            " BlockDay=False NotifyNear=False PlotRisk=True RiskType=prtSwing");
}

TEST(ControlRisk, PrintsEverySettingBehindItsLabel) {
  TControlRisk risk;
  risk.ResetDefault();
  EXPECT_EQ(risk.ToString(),
            " BlockMarketBelow=False BlockLossPosition=False BlockGainPosition=False GainPosition=100 LossPosition=100"
            " BlockDrawDown=False DrawDown=100 BlockConsecutiveLosses=False ConsecutiveLosses=3"
            " BlockOperationLimit=False OperationLimit=5 BlockTimeLimit=False TimeLimit=17:00:00 TypeEdit=CanEdit"
            " TimeDelayed=00:01:00 ControlTime=12/30/1899 NotifyProximity=False ShowPositions=True"
            " EnableBatchQty=False BatchQty=100000 BatchPosEnabled=False BatchPos=100000");
}

TEST(ServerRiskRules, SummaryAndActionTexts) {
  const TVelmarRiskInnerSummaryItem item{.strAccount = "ACC",
                                         .nWalletID = 3,
                                         .State = TRiskState::rsBlock,
                                         .BlockReason = TRiskBlockReason::rbrMaxLoss,
                                         .dtUntil = 45000.5,
                                         .strMessage = "Daily loss"};
  EXPECT_EQ(item.ToString(),
            " AccountID=ACC SubAccountID= WalletID=3 State=Block BlockReason=MaxLoss Until=03/15/2023 12:00:00"
            " Message=\"Daily loss\"");
  EXPECT_EQ((TVelmarRiskInnerSummary{.nBrokerID = 12, .nMessageID = 7, .lstItems = {item, {}}}.ToString()),
            " nBrokerID=12 nMessageID=7 nCount=2");
  EXPECT_EQ(TVelmarRiskInnerSummary{}.ToString(), " nBrokerID=-1 nMessageID=-1 nCount=0");

  const TVelmarRiskInnerAction action{
      .nBrokerID = 12, .nMessageID = 7, .strAccount = "ACC", .nWalletID = -1, .Action = TRiskActionKind{9}};
  EXPECT_EQ(action.ToString(),
            " nBrokerID=12 nMessageID=7 strAccount=ACC strSubAccount= nWalletID=-1 Action=praUndefined");
}

TEST(RiskNames, TreatUnlistedValuesEachInTheirWay) {
  EXPECT_EQ(ToString(TTypeMargem{9}), "tm?(9)");
  EXPECT_EQ(ToString(TZeroLevelType{5}), "zlt?(5)");
  EXPECT_EQ(ToString(TZeroLevelType{4}), "zltZeroed");
  EXPECT_EQ(ToString(TExchangeLimitMarginType{2}), "STechBMF");
  EXPECT_EQ(ToString(TExchangeLimitMarginType{3}), "Unknown");
  EXPECT_EQ(ToString(TOrderCloseMonitoringType{4}), "Unknown(4)");
  EXPECT_EQ(ToString(TTypeEditRisk{3}), "");
  EXPECT_EQ(ToString(TRiskState{255}), "Unknown");
  EXPECT_EQ(ToString(TRiskState{5}), "Undefined");
  EXPECT_EQ(RiskCurrencyToString(4), "USDT");
  EXPECT_EQ(RiskCurrencyToString(5), "Undefined");
  EXPECT_EQ(RiskCurrencyToString(255), "Unknown");
}

TEST(RiskMargin, KeyHoldsTheWholeUpdate) {
  const KrovanRiskMargemRec margin{.strAccountID = "ACC",
                                   .tmUpdate = TTypeMargem::tmL1,
                                   .dtLastUpdate = 45000.5,
                                   .dThreshold = 0.75,
                                   .dAllocThreshold = 2};
  EXPECT_EQ(margin.ToKey(), "ACC__4_2023/03/15 12:00:00.000_0.75_2");
}

}  // namespace
}  // namespace velmar
