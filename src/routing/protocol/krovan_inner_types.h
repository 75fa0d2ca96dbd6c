// The inner types of the routing protocol: what a broker message, a broker request, a request to the server's risk
// service or its answer is. Each direction numbers its messages apart, so the same number names one thing going out and
// another coming in (a request of type 3 changes an order; a message of type 3 reports one).
//
// Constants only; any thread may use them.
#pragma once

#include <cstdint>

#include "core/enum_names.h"

namespace velmar {

// One enumerator a line, as the protocol lists them.
// clang-format off

// Of the broker messages that the server sends under outer id 5. The names are those that the alive report prints;
// 72 to 76 have none there, and go by their decoders.
VELMAR_ENUM(TKrovanBrokerMessage, std::uint8_t,
            MsgKrovanLoginResultSignal = 0,
            MsgKrovanAccountInfoSignal = 1,
            MsgKrovanMessageResultSignal = 2,
            MsgKrovanOrder = 3,
            MsgKrovanOrderEventList = 4,
            MsgKrovanOrderTradeList = 5,
            MsgKrovanOrderChecksumResult = 6,
            MsgKrovanBrokerInfo = 7,
            MsgKrovanChangePasswordResult = 8,
            MsgKrovanResult = 10,
            MsgKrovanSubAccountInfoSignal = 11,
            MsgKrovanSubAccountPlanSignal = 12,
            MsgKrovanTradeChecksumResult = 14,
            MsgKrovanRiskAccount = 15,
            MsgKrovanRiskPrefix = 16,
            MsgKrovanRiskGroup = 17,
            MsgKrovanRiskHistoryResult = 18,
            MsgKrovanSubAccountBrokerageResult = 19,
            MsgKrovanSubAccountBrokeragePrefixResult = 20,
            MsgKrovanSubAccountGroupSignal = 21,
            MsgKrovanSubAccountPropSignal = 22,
            MsgKrovanOpenPosition = 24,
            MsgKrovanResultPosition = 25,
            MsgKrovanConfirmationRequest = 26,
            MsgKrovanHistoryOperation = 27,
            MsgKrovanUpdateOperation = 28,
            MsgKrovanOCOStrategy = 29,
            MsgKrovanSubAccountPrefix = 31,
            MsgKrovanUpdateInfoRisk = 32,
            MsgKrovanActiveOCOStrategyReturnDeprecated = 37,
            MsgKrovanOCOStrategyOrder = 38,
            MsgKrovanOCOStrategyReturn = 39,
            MsgKrovanOCOPositionReturn = 40,
            MsgKrovanSubAccountLosses = 45,
            MsgKrovanBrokerPermission = 46,
            MsgKrovanRealTimeBalance = 47,
            RealTimeOperationHistoryChanged = 48,
            MsgKrovanUpdateRiskLimits = 50,
            MsgKrovanSubAccountAssetClass = 51,
            MsgKrovanSubAccountPnlBlock = 52,
            MsgKrovanSubAccountAssetRisk = 53,
            CryptoSimAccountResetReturn = 54,
            MsgKrovanSubAccountCriptoBrokerageResult = 55,
            MsgCryptoSimPositionModeResult = 56,
            MsgCryptoSimConfigResult = 57,
            MsgKrovanTotalTraded = 58,
            MsgKrovanOperadorInfo = 59,
            MsgKrovanVelmarRiskInnerSummary = 61,
            MsgKrovanVelmarRiskInnerInfo = 62,
            MsgKrovanSubAccountAssetList = 63,
            MsgKrovanAllActiveStrategies = 64,
            MsgKrovanRealTimeMargin = 65,
            MsgKrovanNewTradeHistoryList = 68,
            MsgKrovanAccountInfoList = 69,
            MsgKrovanQuoteResponse = 70,
            MsgKrovanEasyToBorrowAssets = 71,
            SimRiskUpdate = 72,
            SimAssetRuleUpdate = 73,
            AssetGroupsUpdate = 74,
            Routes = 75,
            SinacorWalletList = 76,
            MsgKrovanRiskZeroingMonitor = 84);

// Of the requests to a broker, under outer id 4; each is named for its encoder. The server tells the two requests of
// types 51 and of 53 apart by their bodies.
VELMAR_ENUM(TKrovanBrokerRequest, std::uint8_t,
            NewOrder = 1,
            OrderCancel = 2,
            OrderChange = 3,
            OrderHistory = 4,
            EventHistory = 5,
            PasswordChange = 6,
            OrderChecksum = 7,
            SubAccountDesc = 8,
            SubAccountPlanDesc = 9,
            SubAccount = 10,
            SubAccountLimitReset = 11,
            TradeChecksum = 13,
            AccountList = 14,
            RiskSubscribe = 15,
            RiskAccountEdit = 16,
            RiskPrefixEdit = 17,
            RiskGroupEdit = 18,
            SubAccountBrokerage = 20,
            SubAccountBrokeragePrefix = 21,
            SubAccountGroupDesc = 22,
            SubAccountGroupInsertion = 23,
            SubAccountPropEdit = 24,
            ResetPassword = 26,
            SubscribePosition = 27,
            ConfirmOrder = 28,
            PasswordValidate = 29,
            SubscribeTodayOperations = 32,
            HistoryOperations = 33,
            SetTradePrice = 34,
            PositionStrategy = 35,
            OrderStrategy = 36,
            CloseSub = 37,
            SubAccountPlanPrefix = 38,
            OCOStrategyChange = 39,
            OCOStrategies = 40,
            Replay = 45,
            SimBalanceVariation = 48,
            SimResetAccount = 51,
            WalletTransfer = SimResetAccount,
            ClientCurrency = 52,
            PairPosition = 53,
            RiskLimitsSubscribe = PairPosition,
            SubAccountAssetClass = 54,
            SubAccountPnlBlock = 55,
            SubAccountAssetRisk = 56,
            SubAccountCriptoBrokerage = 57,
            PositionModeChange = 59,
            AccountConfig = 60,
            SubscribeAccount = 61,
            BoletaDireta = 62,
            VelmarRiskInnerCreate = 63,
            VelmarRiskInnerAction = 64,
            SubAccountPlanAssetList = 65,
            TradeHistory = 67,
            ChangeAccountName = 68,
            Quote = 70,
            OrderAction = 72,
            SinacorWalletList = 73,
            RiskAllocation = 93);

// Of the requests to the server's risk service, under outer id 21.
VELMAR_ENUM(TKrovanRiskServiceRequest, std::uint8_t,
            ChangeSimBalance = 0,
            SimRiskUpdate = 2,
            AssetRuleUpdate = 4,
            AccountExchangeLimit = 5,
            GetAccountExchangeLimit = 7,
            GetExchangeLimitTerms = 8,
            AccountChallengeSubscribe = 12);

// Of the answers of the server's risk service, under outer id 24.
VELMAR_ENUM(TKrovanRiskServiceAnswer, std::uint8_t,
            SimChangeBalance = 0,
            ExchangeLimitResult = 3,
            ExchangeLimitValues = 5,
            ExchangeLimitSummary = 6,
            ExchangeLimitTerms = 7,
            ChallengeInfo = 11,
            ChallengeUpdate = 12);

// Of the requests to the search of copied strategies, under outer id 20.
VELMAR_ENUM(TKrovanSearchRequest, std::uint8_t,
            SearchQuery = 5);

// clang-format on

}  // namespace velmar
