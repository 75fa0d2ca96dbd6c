// An instrument as the market-data server describes it. A plain value; the ticker-information stores own the ones
// that they hand out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/market/asset_types.h"
#include "model/market/security_types.h"
#include "platform/date_time.h"

namespace velmar {

class TExchangeManager;

VELMAR_ENUM(TTickerIconType, std::uint8_t, titStock = 1, titFiat, titCripto);

struct InfoUnderlying {
  std::string strTicker;
  double sPercent = 0;
};

struct TNewTickerInfo {
  // Changed today, and valid for ten days.
  TNewTickerInfo();

  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  bool bImport = false;
  TDateTime dtChange;
  TAfterType AfterType = TAfterType::After_D0;
  std::int64_t nLote = 1;  // the standard trading quantity
  std::int32_t nMinTradeVolume = 1;
  std::int32_t nTickSizeDenominator = 2;
  double sMinPriceIncrement = 0.01;
  std::int64_t nMinOrderQtd = 1;
  std::int64_t nMaxOrderQtd = 100'000'000;
  std::uint8_t pcPriceCurrency = 0;
  std::uint8_t pcSettlCurrency = 0;
  TSecurityType stSecurityType = TSecurityType::stUnknown;
  TSecuritySubType ssSecuritySubType = TSecuritySubType::ssUnknown;
  TBrivantoType btBrivantoType = TBrivantoType::btUnknown;
  std::string strDescription;
  std::string strNiceName;
  double sContractMultiplier = -1;  // -1: not given
  std::string strCFICode;
  TDateTime dtIssueDate = 0;
  std::string strGroup;
  std::string strAsset;
  TDateTime dtMaturity;
  TDateTime dtValidity;
  double sStrikePrice = 0;
  std::uint8_t pcStrikeCurrency = 0;
  std::uint8_t spdtCorvalePriceDisplay = 255;
  bool bBuyOption = true;  // a call
  std::vector<InfoUnderlying> arInfoUnderlying;
  std::string strSetor;
  std::string strSubSetor;
  std::string strSegmento;
  TAtivoType atAtivoType = TAtivoType::atAtivo;
  std::int32_t nTimeZone = 0;
  double dPriceBookInc = 0.01;
  double dMinOrderIncrement = 0.01;
  std::int32_t nQtdDigits = 0;
  double dQtdIncrement = 0;
  std::int32_t nDisplayPriceDigits = 2;
  TPriceType ptPriceType = TPriceType::ptMonetary;
  std::string strCurrentContract;
  std::string strISINCode;
  std::int32_t nQtdDigitsSuperDOM = 0;
  std::int64_t nQtdDefault = 1;
  bool bHistoric = false;
  std::uint8_t esExerciseStyle = 255;
  double dMinNotional = 0;
  std::string strCurrency = "BRL";
  bool bIsInvalid = false;
  bool bFromServer = false;
  std::string strAlgoHash;
  std::string strProofType;
  std::string strBaseAsset;
  double dIPOPrice = 0;
  TDateTime dtFirstTradingDay = 0;
  double dDSPriceMult = 0.01;
  TCryptoType ctCryptoType = TCryptoType::ctSpot;
  TCryptoSubType cstCryptoSubType = TCryptoSubType::csSpot;
  std::int32_t nDisplayQtyDigits = 2;
  std::int32_t nLeverage = 0;
  std::string strMarginAsset;
  bool bDailyOnly = false;
  TDateTime dtFirstTrade = 0;
  TDateTime dtFirstDaily = 0;
  TTradeFundType tFundType = TTradeFundType::tftUnknown;
  std::int64_t nGlobalAssetID = 0;
  std::int32_t nGlobalInstanceID = 0;
  bool bIsRegSHO = false;
  TRegSHOAction rsaSSR = TRegSHOAction::rsaNone;
  bool bMidPrice = false;
  std::int64_t nMarketQtd = 0;

  // Unlike assignment and copying, these leave rsaSSR behind: it arrives in messages of its own.
  void Update(const TNewTickerInfo& NewInfo);
  TNewTickerInfo Clone() const;

  bool IsOption() const;
  // This edition has no such instruments.
  bool IsCriptoOption() const { return false; }
  bool IsFiat() const { return false; }

  // These fill an empty strBaseAsset from the ticker, except on the crypto exchanges, which send it.
  const std::string& GetBaseAsset();
  std::string GetIconString(bool bIsCripto);
  std::string GetIconResourceString(bool bIsCripto);
  TTickerIconType GetIconType(bool bIsCripto);

  std::string ToString() const;
};

// Copies what the server's description settles, and derives the extended fields for an exchange that sends none.
void CopyNewTickerInfo(const TExchangeManager& manager, TNewTickerInfo& Info, const TNewTickerInfo& Source);
TAtivoType AtivoTypeFromTickerInfo(const TNewTickerInfo& Info, const TExchangeManager& manager);

VELMAR_ENUM(TInfoHistoryStatus, std::uint8_t, ihsUpdate, ihsRemove);

// One item of a batch of changes to a store.
struct TInfoHistoryItem {
  TInfoHistoryStatus nStatus{};
  TNewTickerInfo TickerInfo;
};

}  // namespace velmar
