// How the market-data server classifies instruments. The numbers are those of the wire and of the cache files.
#pragma once

#include <cstdint>
#include <string>

#include "core/enum_names.h"

namespace velmar {

VELMAR_ENUM(TExchangeType, std::uint8_t, etSpots, etFutures, etStocks, etOptions, etCryptoSpots, etCryptoFutures,
            etCryptoOptions, etForex, etCommodity, etDefault = 254);

VELMAR_ENUM(TSecurityType, std::uint8_t, stFuture, stSpot, stSpotOption, stFutureOption, stDerivativeTerm, stStock,
            stOption, stForward, stETF, stIndex, stOptionExercise, stUnknown, stEconomicIndicator, stMultilegInstrument,
            stCommonStock, stPreferredStock, stSecurityLoan, stOptionOnIndex, stRights, stCorporateFixedIncome,
            stBrivantoSynthetic = 255);

VELMAR_ENUM(TSecuritySubType, std::uint8_t, ssFXSpot, ssGold, ssIndex, ssInterestRate, ssFXRate, ssForeignDebt,
            ssAgricultural, ssEnergy, ssEconomicIndicator, ssStrategy, ssFutureOption, ssVolatility, ssSwap,
            ssMiniContract, ssFinancialRollOver, ssAgriculturalRollOver, ssCarbonCredit, ssUnknown, ssFractionary,
            ssStock, ssCurrency, ssOTC, ssFII, ssOrdinaryRights, ssPreferredRights, ssCommonShares, ssPreferredShares,
            ssClassApreferredShares, ssClassBpreferredShares, ssClassCpreferredShares, ssClassDpreferredShares,
            ssOrdinaryReceipts, ssPreferredReceipts, ssCommonForward, ssFlexibleForward, ssDollarForward,
            ssIndexPointsForward, ssNonTradeableETFIndex, ssPredefinedCoveredSpread, ssTraceableETF,
            ssNonTradeableIndex, ssUserDefinedSpread, ssExchangeDefinedspread, ssSecurityLoan, ssTradeableIndex,
            ssOthers, ssBrazilianDepositaryReceipt, ssFund, ssOtherReceipt, ssOtherRight, ssUNIT,
            ssClassEPreferredShare, ssClassFPreferredShare, ssClassGPreferredShare, ssWarrant,
            ssNonTradableSecurityLending, ssForeignIndexETF, ssGovernmentETF, ssIpoOrFollowOn, ssGrossAuction,
            ssNetAuction, ssTradableIndexInPartnership, ssNontradableIndexInPartnership, ssFixedIncomeETF,
            ssNontradableFixedIncomeETF, ssOutrightPurchase, ssSpecificCollateralRepo, ssDebenture,
            ssRealStateReceivableCertificate, ssAgribusinessReceivableCertificate, ssPromissoryNote, ssLetraFinanceira,
            ssAmericanDepositaryReceipt, ssUnitInvestmentFund, ssReceivableInvestmentFund, ssOutrightTPlus1,
            ssRepoTPlus1, ssNonTradableGrossSettlement, ssNonTradableNetSettlement, ssETFPrimaryMarket,
            ssSharesPrimaryMarket, ssRightsPrimaryMarket, ssUnitPrimaryMarket, ssFundPrimaryMarket,
            ssForeignIndexETFPrimaryMarket, ssWarrantPrimaryMarket, ssReceiptPrimaryMarket, ssGermanPublicDebts,
            ssStockRollover);

// The platform's own classification.
VELMAR_ENUM(TBrivantoType, std::uint8_t, btFutures, btSpot, btSpotOption, btFutureOption, btDerivativeTerm, btStock,
            btOption, btForward, btETF, btIndex, btOptionExercise, btUnknown, btEconomicIndicator, btMultilegInstrument,
            btCommonStock, btPreferredStock, btSecurityLoan, btOptionOnIndex, btRights, btCorporateFixedIncome,
            btAmericanDepositaryShare = 237, btDepositaryReceipt, bt144A, btLimitedPartnership, btNotes,
            btOrdinaryShare, btOtherSecurities, btSharesOfBeneficialInterest, btConvertibleDebenture, btUnits,
            btUnitsBenifInt, btWarrant, btMetals, btBonds, btIndexFutures, btCommodity, btCrypto, btForex,
            btBrivantoSyntheticAsset);

VELMAR_ENUM(TCryptoType, std::uint8_t, ctSpot, ctFutures, ctOptions, ctReference, ctSyntetic);
VELMAR_ENUM(TCryptoSubType, std::uint8_t, csSpot, csFutures, csVolatility, csPrediction, csMargin, csLeveraged,
            csTokenized, csOptions, csNone, csSyntetic, csInfo, csTradingGroup3, csOpenInterest, csTradingGroup4,
            csTradingGroup5, csNonTradable);

// The day that after-market trades belong to.
VELMAR_ENUM(TAfterType, std::uint8_t, After_D0, After_D1);
VELMAR_ENUM(TTradeFundType, std::uint8_t, tftCash, tftMargin, tftUnknown);
VELMAR_ENUM(TPriceType, std::uint8_t, ptMonetary, ptInterest);
// The state of the short-sale restriction.
VELMAR_ENUM(TRegSHOAction, std::uint8_t, rsaNone, rsaStart, rsaRemain);
VELMAR_ENUM(TContractStatus, std::uint8_t, csCurrentContract, csNextContract, csExpiredContract, csOtherContract,
            csNotContract);

// The server's answer to a subscription.
VELMAR_ENUM(TSubscribeResult, std::uint8_t, srOK, srUnknownAsset, srAlreadySubscribed, srUnsupportedExchange,
            srSubscribeLimit, srUndefined = 255);

// These give the number for a value that has no name.
std::string ExchangeTypeToStr(TExchangeType type);
std::string SecuritySubTypeToStr(TSecuritySubType type);
std::string BrivantoTypeToStr(TBrivantoType type);
std::string BrivantoTypeDisplayName(TBrivantoType type);  // translated
std::string ContractStatusToStr(TContractStatus status);
std::string SubscribeResultToStr(TSubscribeResult result);

// "Unknown" for a value that has no name.
std::string SecurityTypeToStr(TSecurityType type);
// Empty for a value that has no name.
std::string RegSHOActionToStr(TRegSHOAction action);

}  // namespace velmar
