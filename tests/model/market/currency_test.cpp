/*
 * Covers the table that gives each currency byte its code, symbol, reference asset and quote
 * factor, and the converter that finds a rate between two codes. The converter asks for quotes
 * through an overridable method; the fixture answers from a map and writes down each key it is
 * asked for. The recorded path therefore shows which assets were tried and in what order.
 */
#include "model/market/currency.h"

#include <gtest/gtest.h>

#include "model/market/currency_converter_base.h"

namespace velmar {
namespace {

using enum TCurrencyConvertResult;

TEST(Currencies, AnUnlistedByteIsTheReal) {
  EXPECT_EQ(CurrencyToStr(0) + CurrencySymbol(199), "BRLR$");
  // Bytes 0 and 1 both read as BRL, but the code turns back into 1. A 0 from this lookup means
  // that the code was not found.
  EXPECT_EQ(StrToCurrency("BRL"), 1);
  EXPECT_EQ(StrToCurrency("USDT"), 200);
  EXPECT_EQ(StrToCurrency("XYZ"), 0);
  EXPECT_TRUE(IsKnownCurrencyCode("KRW"));
  // USDT has a byte, 200, and still does not count as a known code, so this check cannot stand in
  // for StrToCurrency.
  EXPECT_FALSE(IsKnownCurrencyCode("USDT"));
  EXPECT_EQ(CurrencyReferenceAsset(1), TAssetIdentifier::Clear());
  EXPECT_EQ(CurrencyReferenceAsset(7), TAssetIdentifier("JAPFUT", 'F'));
  EXPECT_EQ(CurrencyQuoteFactor(7), 100'000);
}

TEST(Currencies, EachByteIsNamedByItsOwnRowAndTheFirstAndLastListedAreFound) {
  struct TCase {
    std::uint8_t nCurrency;
    std::string_view strCode;
    std::string_view strSymbol;
  };
  // The listed bytes lie in two runs with a gap between them. 35, 200 and 211 are listed edges,
  // while 36, 199 and 212 lie just outside and fall back to the real.
  constexpr TCase c_arCases[] = {{0, "BRL", "R$"},        {1, "BRL", "R$"},   {2, "USD", "$"},
                                 {7, "JPY", "¥"},         {35, "KRW", "₩"},   {36, "BRL", "R$"},
                                 {199, "BRL", "R$"},      {200, "USDT", "$"}, {205, "DOGE", "DOGE"},
                                 {211, "FDUSD", "FDUSD"}, {212, "BRL", "R$"}, {255, "BRL", "R$"}};
  for (const TCase& entry : c_arCases) {
    EXPECT_EQ(CurrencyToStr(entry.nCurrency), entry.strCode) << int(entry.nCurrency);
    EXPECT_EQ(CurrencySymbol(entry.nCurrency), entry.strSymbol) << int(entry.nCurrency);
  }
  EXPECT_EQ(CurrencyReferenceAsset(13), TAssetIdentifier("TUQFUT", 'F'));
  EXPECT_EQ(CurrencyQuoteFactor(5), 1'000'000);
  EXPECT_EQ(CurrencyQuoteFactor(255), 1);
}

class CurrencyConverter : public testing::Test, public TCurrencyConverterBase {
 protected:
  // Only the path is set afresh; the rate of an earlier conversion stays in place, so it means
  // something only after a successful result.
  TCurrencyConvertResult Convert(const std::string& source, const std::string& dest, std::uint8_t exchange) {
    m_strPath = "start|";
    return GetConvertRate(source, dest, exchange, m_dRate, m_strPath, 0, 45000);
  }

  TCurrencyConvertResult GetQuote(const std::string& key, double& quote, std::string& path, std::uint8_t,
                                  TDateTime) override {
    path += key + "|";
    // The key is recorded before the lookup, so failed attempts show in the path too.
    if (!m_dctQuotes.contains(key)) return ccrFail;
    quote = m_dctQuotes[key].second;
    return m_dctQuotes[key].first;
  }

  std::map<std::string, std::pair<TCurrencyConvertResult, double>> m_dctQuotes{{"USD/BRL_79_0", {ccrOK, 5}},
                                                                               {"XYZ/BRL_5_0", {ccrOK, 4}}};
  double m_dRate = 0;
  std::string m_strPath;
};

TEST_F(CurrencyConverter, UsesTheBuiltInAssetWhenTheExchangeHasNoneOrItFails) {
  EXPECT_EQ(Convert("USD", "USD", 0), ccrOK);
  EXPECT_EQ(std::tie(m_dRate, m_strPath), std::tuple(1.0, "start|"));

  AddConversion("USD/BRL", 3, "0");
  EXPECT_EQ(Convert("USD", "BRL", 0), ccrOK);
  EXPECT_EQ(std::tie(m_dRate, m_strPath), std::tuple(5.0, "start|USD/BRL_79_0|"));
  EXPECT_EQ(Convert("USD", "BRL", 3), ccrOK);
  // The asset registered for exchange 3 has no quote, so the built-in one on exchange 79 ('O') is
  // asked next.
  EXPECT_EQ(m_strPath, "start|USD/BRL_3_0|USD/BRL_79_0|");
}

TEST_F(CurrencyConverter, InvertsAPairOnlyOnItsOwnExchange) {
  AddConversion("XYZ/BRL", 9, "0");
  AddConversion("XYZ/BRL", 5, "0");
  EXPECT_EQ(Convert("BRL", "XYZ", 5), ccrOK);
  // The quote for XYZ/BRL is 4, so the way back is 1/4.
  EXPECT_EQ(m_dRate, 0.25);
  EXPECT_EQ(Convert("BRL", "XYZ", 0), ccrFail);
  EXPECT_EQ(Convert("XYZ", "BRL", 0), ccrOK);
  EXPECT_EQ(m_strPath, "start|XYZ/BRL_5_0|");
}

TEST_F(CurrencyConverter, GoesThroughTheRealOnlyWithTwoFirmRates) {
  AddConversion("XYZ/BRL", 5, "0");
  m_dctQuotes["BRL/EUR_79_0"] = {ccrOK, 0.5};
  EXPECT_EQ(Convert("XYZ", "EUR", 0), ccrOK);
  // The rate is the product of both legs, 4 * 0.5 = 2. The path of the two legs replaces the text
  // that was there before.
  EXPECT_EQ(std::tie(m_dRate, m_strPath), std::tuple(2.0, "XYZ/BRL_5_0|BRL/EUR_79_0|"));

  m_dctQuotes["XYZ/BRL_5_0"].first = ccrWait;
  // A leg that is still waiting makes the whole detour fail, whereas the direct pair below reports
  // the wait.
  EXPECT_EQ(Convert("XYZ", "EUR", 0), ccrFail);
  EXPECT_EQ(Convert("XYZ", "BRL", 5), ccrWait);
  EXPECT_EQ(Convert("XAU", "XAG", 0), ccrFail);
  EXPECT_EQ(m_strPath, "start|");
}

}  // namespace
}  // namespace velmar
