/*
 * Tests how a ticker's info record is refreshed, cloned, dumped as text, matched to an icon and
 * turned into an asset kind. A helper builds records that have only their identifier set, and the
 * tests then change the few fields that matter. The exchange letter in the identifier steers much
 * of the outcome: it decides which fields a selective copy takes over and, together with the
 * security type and subtype, how the asset is classified.
 */
#include "model/market/ticker_info.h"

#include <gtest/gtest.h>

#include "model/market/exchange_manager.h"
#include "support/test_clock.h"

namespace velmar {
namespace {

TNewTickerInfo InfoOf(TAssetIdentifier asset) {
  TNewTickerInfo info;
  info.AssetID = std::move(asset);
  return info;
}

TEST(TickerInfo, UpdateAndCloneLeaveTheRestrictionBehind) {
  // The clock fixes "today" at noon of day 45000. The validity expected after the update is 45010:
  // ten days on, with the half day dropped.
  const test::TTestClock clock(45000.5);
  TNewTickerInfo info;
  info.nLote = 100;
  info.rsaSSR = TRegSHOAction::rsaStart;
  EXPECT_EQ(info.Clone().rsaSSR, TRegSHOAction::rsaNone);

  // Updating from a default record resets the lot from 100 to 1 but leaves rsaSSR as it was in the
  // target.
  info.Update({});
  EXPECT_EQ(info.nLote, 1);
  EXPECT_EQ(info.dtValidity, 45010);
  EXPECT_EQ(info.rsaSSR, TRegSHOAction::rsaStart);
}

TEST(TickerInfo, DumpsItsFieldsWithTheUnderlyingsLast) {
  TNewTickerInfo info = InfoOf({"PETRA10", 'B'});
  info.arInfoUnderlying = {{"PETR4", 0.5}};
  info.strProofType = "PoW";
  const std::string text = info.ToString();
  EXPECT_TRUE(text.starts_with(" AssetID: PETRA10_B_0 bImport: False dtChange: ")) << text;
  EXPECT_NE(text.find(" pcSettlCurrency: 0 stSecurityType: 11 "), text.npos) << text;
  EXPECT_NE(text.find(" strProofType:PoW "), text.npos) << text;
  // Underlyings are numbered from 0 and come after the last plain field, so their number can vary
  // without moving the fields before them.
  EXPECT_TRUE(text.ends_with(" rsaSSR: rsaNone strTicker0: PETR4 sPercent0: 0.5")) << text;
}

TEST(TickerInfo, FindsItsIcon) {
  TNewTickerInfo pair = InfoOf({"ETH/USDT", 'Q'});
  EXPECT_EQ(pair.GetBaseAsset(), "");
  EXPECT_EQ(pair.GetIconString(true), "ETH");
  EXPECT_EQ(pair.GetIconType(true), TTickerIconType::titCripto);

  TNewTickerInfo rate = InfoOf({"USD/BRL", 'O'});
  // The order matters: asking for the icon also fills strBaseAsset with the part before the slash,
  // which the next line checks.
  EXPECT_EQ(rate.GetIconResourceString(false), "PngFiduIconUSD");
  EXPECT_EQ(rate.strBaseAsset, "USD");
  EXPECT_EQ(rate.GetIconType(false), TTickerIconType::titFiat);
}

TEST(TickerInfo, ASelectiveCopyDependsOnTheExchange) {
  const TExchangeManager exchanges;
  TNewTickerInfo source = InfoOf({"PETR4", 'B'});
  source.strISINCode = "BRPETR";
  source.strCurrentContract = "Z24";
  source.sMinPriceIncrement = 0.5;
  source.pcPriceCurrency = 2;
  source.nLeverage = 10;
  source.nQtdDigitsSuperDOM = 7;
  TNewTickerInfo info;
  info.nGlobalAssetID = 42;

  CopyNewTickerInfo(exchanges, info, source);
  EXPECT_EQ(std::tie(info.strISINCode, info.strCurrentContract, info.strCurrency), std::tuple("BRPETR", "", "USD"));
  EXPECT_EQ(std::tie(info.dPriceBookInc, info.dQtdIncrement), std::tuple(0.5, 1.0));
  // For exchange 'B' the source's 7 digits and leverage of 10 are not taken over. The target's own
  // nGlobalAssetID of 42 outlives both copies.
  EXPECT_EQ(std::tie(info.nQtdDigitsSuperDOM, info.nLeverage, info.nGlobalAssetID), std::tuple(4, 0, 42));

  source.AssetID.nBolsa = 'Q';
  CopyNewTickerInfo(exchanges, info, source);
  // The target still held "BRPETR" from the first copy, so for 'Q' the code is cleared, not merely
  // skipped.
  EXPECT_EQ(info.strISINCode, "");
  EXPECT_EQ(std::tie(info.nQtdDigitsSuperDOM, info.nLeverage, info.nGlobalAssetID), std::tuple(7, 10, 42));
}

TEST(TickerInfo, ClassifiesAssets) {
  struct TCase {
    TAssetIdentifier AssetID;
    int nType;
    int nSubType;
    const char* strKind;
  };
  // Neither number is enough alone: subtype 18 is "ETF" under type 8 but "Fracionario" under type
  // 5. Where both are 0, the exchange letter tells the kinds apart, as with '#' and 'E'. The "15"
  // is a kind printed by its number.
  const TCase cases[] = {{{"", 'B'}, 5, 22, "Ativo"},
                         {{"", 'B'}, 18, 50, "Ativo"},
                         {{"", 'Q'}, 10, 19, "Opcao"},
                         {{"", 'B'}, 9, 22, "Indice"},
                         {{"", 'B'}, 16, 0, "Unknown"},
                         {{"", 'B'}, 8, 105, "FII"},
                         {{"", 'B'}, 8, 37, "ETFIndex"},
                         {{"", 'B'}, 8, 18, "ETF"},
                         {{"", 'B'}, 5, 18, "Fracionario"},
                         {{"", 'B'}, 18, 46, "BDR"},
                         {{"", 'B'}, 5, 31, "TradeableUnknown"},
                         {{"WINZ24", 'F'}, 0, 0, "AtivoBMF"},
                         {{"WINFUT", '#'}, 0, 0, "SerieHistorica"},
                         {{"", 'Y'}, 9, 0, "Ativo"},
                         {{"", 's'}, 0, 0, "15"},
                         {{"", 'E'}, 0, 0, "Economic"}};
  const TExchangeManager exchanges;
  for (const TCase& c : cases) {
    TNewTickerInfo info = InfoOf(c.AssetID);
    info.stSecurityType = static_cast<TSecurityType>(c.nType);
    info.ssSecuritySubType = static_cast<TSecuritySubType>(c.nSubType);
    EXPECT_EQ(AtivoTypeToStr(AtivoTypeFromTickerInfo(info, exchanges)), c.strKind) << c.nType << " " << c.nSubType;
  }
}

}  // namespace
}  // namespace velmar
