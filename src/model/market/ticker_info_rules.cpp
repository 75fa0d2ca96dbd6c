// What follows for an instrument from the exchange that it is on.

#include "model/market/currency.h"
#include "model/market/exchange_manager.h"
#include "model/market/ticker_info.h"
#include "platform/text.h"

namespace velmar {
namespace {

// The fields that a store works out, or learns from other messages.
void KeepLocalFields(TNewTickerInfo& merged, const TNewTickerInfo& present) {
  // The merged record starts as a copy of the server's, so each line puts back what the store
  // already had. A new member that is filled locally needs a line here, or the next description
  // overwrites it.
  merged.btBrivantoType = present.btBrivantoType;
  merged.bFromServer = present.bFromServer;
  merged.dIPOPrice = present.dIPOPrice;
  merged.dtFirstTradingDay = present.dtFirstTradingDay;
  merged.strMarginAsset = present.strMarginAsset;
  merged.tFundType = present.tFundType;
  merged.nGlobalAssetID = present.nGlobalAssetID;
  merged.nGlobalInstanceID = present.nGlobalInstanceID;
  merged.bIsRegSHO = present.bIsRegSHO;
  merged.rsaSSR = present.rsaSSR;
  merged.bMidPrice = present.bMidPrice;
  merged.nMarketQtd = present.nMarketQtd;
}

// Works from values already in the merged record: with sMinPriceIncrement 0.5 and nLote 100, both
// price increments become 0.5 and nQtdDefault becomes 100. The rest are fixed defaults, whatever
// the source held.
void DeriveExtendedFields(TNewTickerInfo& merged, const TNewTickerInfo& present) {
  merged.dPriceBookInc = merged.sMinPriceIncrement;
  merged.dMinOrderIncrement = merged.sMinPriceIncrement;
  merged.nQtdDefault = merged.nLote;
  merged.nQtdDigits = 0;
  merged.dQtdIncrement = 1;
  merged.nDisplayPriceDigits = 2;
  merged.nQtdDigitsSuperDOM = 4;
  merged.dMinNotional = 0;
  merged.strCurrency = CurrencyToStr(merged.pcPriceCurrency);
  merged.nDisplayQtyDigits = 2;

  // These four cannot be worked out from the other fields, so the store's present values stay.
  merged.dDSPriceMult = present.dDSPriceMult;
  merged.ctCryptoType = present.ctCryptoType;
  merged.cstCryptoSubType = present.cstCryptoSubType;
  merged.nLeverage = present.nLeverage;
}

using enum TAtivoType;

bool IsShare(TSecurityType type, TSecuritySubType subType) {
  using enum TSecurityType;
  using enum TSecuritySubType;
  // Rights count as a share only when they are units; any other subtype falls through to the later
  // tests of CashMarketType.
  if (type == stRights) return subType == ssUNIT;
  // The subtype test is a range, so it depends on the order of the enumerators: one inserted
  // between the two ends becomes a share.
  return IsOneOf(type, stFuture, stSpot, stStock, stCommonStock, stPreferredStock) &&
         (subType == ssStock || (subType >= ssFII && subType <= ssClassDpreferredShares));
}

// The first match wins, so the order of the tests is part of the rule. An stETF with
// ssNonTradeableETFIndex gives atETFIndex, because that subtype is tested before the type;
// swapping the two lines would give atETF.
TAtivoType CashMarketType(TSecurityType type, TSecuritySubType subType) {
  using enum TSecurityType;
  using enum TSecuritySubType;
  constexpr TSecuritySubType unnamedFund{105};

  if (IsShare(type, subType)) return atAtivo;
  if (IsOneOf(type, stOption, stOptionExercise, stOptionOnIndex)) return atOpcao;
  if (type == stIndex) return atIndice;
  if (type == stSecurityLoan) return atUnknown;
  if (IsOneOf(subType, ssFII, ssFund, unnamedFund)) return atFII;
  if (subType == ssNonTradeableETFIndex) return atETFIndex;
  if (type == stETF) return atETF;
  if (subType == ssFractionary) return atFracionario;
  if (type == stRights && subType == ssBrazilianDepositaryReceipt) return atBDR;
  return atTradeableUnknown;
}

}  // namespace

// The result is built aside and moved into Info last, because both helpers still read the old
// values from Info.
void CopyNewTickerInfo(const TExchangeManager& manager, TNewTickerInfo& Info, const TNewTickerInfo& Source) {
  TNewTickerInfo merged = Source;
  KeepLocalFields(merged, Info);

  const std::uint8_t exchange = merged.AssetID.nBolsa;
  // The current contract survives only on a BMF exchange, the ISIN code on BMF and Bovespa ones.
  if (!manager.IsBMF(exchange)) {
    merged.strCurrentContract.clear();
    if (!manager.IsBovespa(exchange)) merged.strISINCode.clear();
  }
  // Back to the struct's default, whatever the source carried.
  merged.spdtCorvalePriceDisplay = 255;
  if (!manager.HasNewInfoData(exchange)) DeriveExtendedFields(merged, Info);
  Info = std::move(merged);
}

// The exchange decides first; the security type and subtype matter only on Bovespa and the crypto
// exchanges.
TAtivoType AtivoTypeFromTickerInfo(const TNewTickerInfo& Info, const TExchangeManager& manager) {
  // It has no name, so logs show its number.
  constexpr TAtivoType a5xAsset{15};

  const std::uint8_t exchange = Info.AssetID.nBolsa;
  if (manager.IsBovespa(exchange) || manager.IsCripto(exchange)) {
    return CashMarketType(Info.stSecurityType, Info.ssSecuritySubType);
  }
  // A ticker such as "ABCFUT" is taken for a historical series on the strength of its text alone.
  if (manager.IsBMF(exchange)) return ContainsStr(Info.AssetID.strTicker, "FUT") ? atSerieHistorica : atAtivoBMF;
  // The foreign stock and futures exchanges are all among Marlow's.
  if (manager.IsMarlow(exchange) || manager.IsIvrandel(exchange)) return atAtivo;
  return manager.IsA5X(exchange) ? a5xAsset : atEconomic;
}

}  // namespace velmar
