// The offsets and factors each level accepts, and the lines that show how two stored items differ.
#include "series_test_support.h"

#include "series/serie_rules.h"

namespace velmar::test {
namespace {

TEST(TSerieRulesTest, EachLevelAcceptsItsOwnOffsetsAndFactors) {
  struct TCase {
    std::uint8_t nLevel;
    std::int32_t nOffset, nFactor;
    bool bValid;
  };
  // Rows mostly come in pairs around a limit: level 1 takes offset 720 and refuses 721, level 2
  // takes factor 5 and refuses 6. Offset and factor must both fit, so level 3 refuses 1 and 1
  // because its factor starts at 2. Level 99 takes offsets 1 to 10,000 with factor 1 alone.
  const TCase cases[] = {
      {0, 100'000, 1, true},  {0, 100'001, 1, false},     {1, 720, 1, true},  {1, 721, 1, false}, {2, 100, 5, true},
      {2, 1, 6, false},       {3, 1, 1, false},           {3, 1, 2, true},    {5, 2, 5, false},   {11, 1, 1, false},
      {12, 250, 1, true},     {13, 10'000, 10'000, true}, {15, 1, 1, true},   {15, 2, 1, false},  {17, 300, 1, true},
      {18, 1, 1, false},      {200, 3, 1, false},         {200, 30, 1, true}, {99, 1, 1, true},   {99, 10'000, 1, true},
      {99, 10'001, 1, false}, {99, 1, 2, false},          {99, 0, 1, false},  {255, 1, 1, false},
  };
  for (const TCase& c : cases) {
    // The braces turn the level into an int; streamed as a std::uint8_t it would print as a
    // character.
    EXPECT_EQ(IsValidSerieConfig(c.nLevel, c.nOffset, c.nFactor), c.bValid)
        << "level " << int{c.nLevel} << " offset " << c.nOffset << " factor " << c.nFactor;
  }
  std::int32_t nMin = 0, nMax = 0;
  // Both limits are inclusive and come back through the reference arguments. The lower limit 2
  // agrees with the row above that refuses offset 1 at level 11.
  GetSerieOffsetLimits(11, nMin, nMax);
  EXPECT_EQ(std::pair(nMin, nMax), std::pair(2, 250));
  GetSerieFactorLimits(4, nMin, nMax);
  EXPECT_EQ(std::pair(nMin, nMax), std::pair(2, 5));
}

TEST(TSerieRulesTest, ARangeChangeHasThreeTexts) {
  EXPECT_EQ(RangeChangeTypeToStr(RangeChangeType::rcUserChange), "rcUserChange");
  EXPECT_EQ(RangeChangeTypeToStr(RangeChangeType::rcIntervalChange), "rcIntervalChange");
  // A value outside the named ones gets the fallback text rather than an error.
  EXPECT_EQ(RangeChangeTypeToStr(static_cast<RangeChangeType>(9)), "rcNone");
}

TEST(TSerieRulesTest, OnlyTheFieldsThatDifferAreWritten) {
  TLogCapture log;
  QuoteRec a = TSerieFixture::Bar(InJune(10, 10), 10, 11, 9, 10.5);
  QuoteRec b = a;
  // 10.5 and 10.25 are exact in binary, so the sixteen decimals expected below carry no rounding
  // noise.
  b.dClose = 10.25;
  b.nQtd = a.nQtd + 7;
  WriteDifferenceBetweenQuotes(a, b, "Local", "Server");
  EXPECT_TRUE(log.Contains("  Quote: " + a.QuoteID().ToString()));
  EXPECT_TRUE(
      log.Contains("    dClose      : [Local]    10.5000000000000000 <> 10.2500000000000000    [Server] | Diff "
                   "0.2500000000000000"))
      << testing::PrintToString(log.Lines());
  // The difference is the first item minus the second: +0.25 for the close, and -7 here because b
  // holds 7 more.
  EXPECT_TRUE(log.Contains("[Server] | Diff -7")) << testing::PrintToString(log.Lines());
  EXPECT_FALSE(log.Contains("dOpen"));
  EXPECT_FALSE(log.Contains("dtDate"));

  PriceActionRec p;
  p.dtDate = InJune(10, 10);
  PriceActionRec q = p;
  q.nQuoteNumber = 4;
  WriteDifferenceBetweenPriceActions(p, q, "A", "B");
  // The log still holds the lines of the first comparison, so the labels A and B tie this line to
  // the second. The column padding is part of the expected text.
  EXPECT_TRUE(log.Contains("    nQuoteNumber: [A]                      0 <> 4                      [B]"))
      << testing::PrintToString(log.Lines());
}

}  // namespace
}  // namespace velmar::test
