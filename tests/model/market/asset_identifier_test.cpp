/*
 * Pins down how an asset, made of ticker, exchange byte and feed, turns into text and back, and
 * how it is compared and hashed. Names written for logs, storage and files must keep their exact
 * form, because the parsers read them back and stored names outlive a run. Equality and hashing
 * are tried on tickers of 0 to 40 bytes, one changed byte at a time. The later tests cover what is
 * derived from a ticker: icons, coin pairs and the list of test tickers.
 */
#include "model/market/asset_identifier.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "logging/log.h"
#include "model/market/asset_log_name.h"
#include "model/market/asset_types.h"
#include "model/market/cripto_coins.h"
#include "model/market/test_tickers.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

using enum TFeedType;

// The name, made at once, and the same text as a log line's writer makes it from the ticker and what follows it: by
// the formatter, and appended to what the line holds in a plain field.
void ExpectNamed(const TAssetIdentifier& asset, const std::string& text) {
  EXPECT_EQ(asset.ToString(), text);
  std::string cut;
  // The view may point into the string passed beside it, so that string has to live as long as the
  // view is used.
  const std::string_view ticker = TickerShown(asset, cut);
  const TAssetNameTail tail(asset);
  EXPECT_EQ(std::string(ticker) + fmt::format("{}", tail), text);
  fmt::memory_buffer line;
  line.append(ticker);
  // This route goes through an untyped pointer to the tail, so the writer and the object it is
  // given must be of the same type.
  log_detail::PlainTextOf(tail).Write(line, &tail);
  EXPECT_EQ(fmt::to_string(line), text);
}

TEST(AssetIdentifier, NamesAnAssetByTickerExchangeAndFeed) {
  // An exchange byte of 0 or an unknown feed leaves the bare ticker. Bytes such as the backslash
  // and 255 are written as decimal numbers, 92 and 255, instead of as characters.
  const std::pair<TAssetIdentifier, std::string> cases[] = {
      {{"PETR4", 'B'}, "PETR4_B_0"},      {{"PETR4", 'B', ftReplay}, "PETR4_B_1"}, {{"PETR4", 0}, "PETR4"},
      {{"PETR4", '\\'}, "PETR4_92_0"},    {{"PETR4", 'B', ftUnknown}, "PETR4"},    {{"X", 255}, "X_255_0"},
      {TAssetIdentifier::Clear(), "_ _0"}};
  for (const auto& [asset, text] : cases) ExpectNamed(asset, text);

  ExpectNamed(TAssetIdentifier(std::string(300, 'A')), std::string(300, 'A'));
  // Up to 300 characters a ticker is kept whole; at 301 it is cut to 290, not to 300. The tail is
  // added after the cut, so exchange and feed are never lost.
  ExpectNamed(TAssetIdentifier(std::string(301, 'A'), 'B'), std::string(290, 'A') + "_B_0");
  ExpectNamed(TAssetIdentifier(std::string(301, 'A')), std::string(290, 'A'));
  // The longest ticker kept whole, one of more bytes than that but no more characters, and the widest tail.
  ExpectNamed(TAssetIdentifier(std::string(300, 'A'), 'B'), std::string(300, 'A') + "_B_0");
  std::string accented;
  for (int n = 0; n < 200; ++n) accented += "\xc3\xa9";  // two bytes, one character
  // 200 characters in 400 bytes stay whole, so the limit counts characters and a cut cannot be
  // decided from the byte length alone.
  ExpectNamed(TAssetIdentifier(accented, 'F', ftReplay), accented + "_F_1");
  ExpectNamed(TAssetIdentifier("X", 200, ftBTC), "X_200_2");
}

TEST(AssetIdentifier, ParsesStoredNames) {
  // Fields are taken from the right, so BTC_USDT_T_0 keeps the underscore in its ticker. A single
  // character stands for itself ('5' is byte 53), while a longer number is a byte value: 79 is
  // 'O', and 300 wraps to 300 - 256 = 44. Text that is no number gives '0'. The letters T and W
  // are read as '+' and 'O', so parsing a name and writing it again need not give the same text.
  const std::pair<std::string, TAssetIdentifier> cases[] = {{"PETR4_B_0", {"PETR4", 'B'}},
                                                            {"PETR4_B", {"PETR4", 'B'}},
                                                            {"BTC_USDT_T_0", {"BTC_USDT", '+'}},
                                                            {"AB_W_0", {"AB", 'O'}},
                                                            {"X_B_1", {"X", 'B'}},
                                                            {"X_B_255", {"X", 'B', ftUnknown}},
                                                            {"USD/BRL_79_0", {"USD/BRL", 'O'}},
                                                            {"X_5_0", {"X", '5'}},
                                                            {"X_300_0", {"X", 44}},
                                                            {"X_abc_0", {"X", '0'}},
                                                            {"X__0", {"X", '0'}},
                                                            {"_B", {"_B", 'B'}},
                                                            {"_ _0", TAssetIdentifier::Clear()}};
  for (const auto& [text, asset] : cases) {
    EXPECT_EQ(TAssetIdentifier::FromString2(text), asset) << text;
    EXPECT_EQ(TAssetIdentifier::FromString(text), asset) << text;
    // The second call must give the same asset when the answer comes from the cache as when the
    // text was parsed.
    EXPECT_EQ(TAssetIdentifier::FromString(text), asset) << text << ", from the cache";
  }
  EXPECT_EQ(TAssetIdentifier::FromString2("PETR4"), TAssetIdentifier("PETR4", 0));
  // The two parsers differ on text without an underscore: FromString2 keeps the ticker with
  // exchange 0, while FromString answers with a fixed default asset.
  EXPECT_EQ(TAssetIdentifier::FromString("PETR4"), TAssetIdentifier("IBOV", 'B'));
  EXPECT_EQ(TAssetIdentifier::FromString(""), TAssetIdentifier("", ' '));
}

TEST(AssetIdentifier, EscapesFileNamesOnceAndReadsThemBack) {
  // The escape sign is itself escaped. A ticker that already holds "$2F" becomes "$242F", which
  // reads back as "$2F" and not as a slash; escaping or unescaping twice would break that.
  const std::pair<TAssetIdentifier, std::string> cases[] = {{{"BTC/USDT", '+'}, "BTC$2FUSDT_+_0"},
                                                            {{"$2F../a:&", '!'}, "$242F$2E$2E$2Fa$3A$26_$21_0"}};
  for (const auto& [asset, name] : cases) {
    EXPECT_EQ(asset.ToFileName(), name);
    EXPECT_EQ(TAssetIdentifier::FromFileName(name), asset);
  }
}

TEST(AssetIdentifier, SplitsPairs) {
  const std::tuple<std::string, bool, std::string, std::string> cases[] = {
      {"BTC/USDT", true, "BTC", "USDT"}, {"/USD", false, "", ""}, {"BTC/", false, "BTC", ""}, {"BTC", false, "", ""}};
  for (const auto& [ticker, isPair, wantedLeft, wantedRight] : cases) {
    // Both outputs start with leftover text to show that they are overwritten even when the split
    // fails. After "BTC/" the left one holds BTC although the result is false, so the result has
    // to be tested and not the strings.
    std::string left = "stale";
    std::string right = "stale";
    EXPECT_EQ(TAssetIdentifier(ticker).TryGetPair(left, right), isPair) << ticker;
    EXPECT_EQ(TAssetIdentifier(ticker).IsPair(), isPair) << ticker;
    EXPECT_EQ(left, wantedLeft);
    EXPECT_EQ(right, wantedRight);
  }
}

TEST(AssetIdentifier, IsEqualOnlyForTheSameTickerOfEveryLength) {
  for (std::size_t size = 0; size <= 40; ++size) {
    std::string ticker;
    for (std::size_t n = 0; n < size; ++n) ticker += static_cast<char>('A' + n % 26);
    // Copies in buffers of their own, behind bytes that differ, so that only the ticker's own bytes are compared.
    const std::string left = "x" + ticker + "y";
    const std::string right = "z" + ticker + "w";
    const std::string_view a(left.data() + 1, size);
    const std::string_view b(right.data() + 1, size);
    EXPECT_TRUE(TAssetIdentifier::SameTicker(a, b)) << size;
    EXPECT_EQ(TAssetIdentifier(std::string(a), 'B'), TAssetIdentifier(std::string(b), 'B')) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string changed(b);
      // Flipping bit 0x20 turns a capital letter into its small form, so a comparison that ignored
      // case would fail here as well.
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      EXPECT_FALSE(TAssetIdentifier::SameTicker(a, changed)) << size << " at " << at;
      EXPECT_NE(TAssetIdentifier(std::string(a), 'B'), TAssetIdentifier(changed, 'B')) << size << " at " << at;
    }
    // A longer ticker that starts with this one.
    EXPECT_FALSE(TAssetIdentifier::SameTicker(a, std::string(a) + "A")) << size;
  }
  EXPECT_NE(TAssetIdentifier("PETR4", 'B'), TAssetIdentifier("PETR4", 'F'));
  EXPECT_NE(TAssetIdentifier("PETR4", 'B'), TAssetIdentifier("PETR4", 'B', ftReplay));
}

TEST(AssetIdentifier, HashesTickersOfEveryLengthAsTheLibraryDoes) {
  // Bytes of both halves, at every place, in buffers whose bytes around the ticker differ.
  for (std::size_t size = 0; size <= 40; ++size) {
    for (const unsigned char first : {0x00, 0x41, 0x7F, 0x80, 0xC3, 0xFF}) {
      std::string ticker;
      // 37 is odd, so the bytes of one ticker all differ and a hash that read them in the wrong
      // order would not match. The sum wraps at 256.
      for (std::size_t n = 0; n < size; ++n) ticker += static_cast<char>(first + 37 * n);
      const std::string left = "\xAA" + ticker + "\x55";
      const std::string_view text(left.data() + 1, size);
      // The hash of a view has to equal the library's hash of a string with the same bytes, so
      // that either can be used to look up the other.
      EXPECT_EQ(TAssetIdentifier::TickerHash(text), std::hash<std::string>{}(ticker)) << size << " " << int{first};
      for (std::size_t at = 0; at < size; ++at) {
        std::string changed = ticker;
        // Changes only the top bit, which shows whether bytes from 0x80 up are taken as unsigned.
        changed[at] = static_cast<char>(changed[at] ^ 0x80);
        EXPECT_EQ(TAssetIdentifier::TickerHash(changed), std::hash<std::string>{}(changed)) << size << " at " << at;
      }
    }
  }
  const TAssetIdentifier asset("PETR4", 'B', ftReplay);
  // Exchange and feed share one number, the exchange in the high byte: 'B' is 0x42 and the replay
  // feed 1, which makes 0x4201.
  EXPECT_EQ(std::hash<TAssetIdentifier>{}(asset), HashCombine(std::hash<std::string>{}("PETR4"), 'B' * 256 + 1));
}

TEST(AssetIdentifier, HashesAnEmptyTickerFromExchangeAndFeedAlone) {
  // lookup3 of no bytes is 0xDEADBEEF plus the seed.
  EXPECT_EQ(static_cast<std::uint32_t>(TAssetIdentifier("", 'B', ftReplay).GetHashCode()), 0xDEADBEEF + 0x4201);
}

TEST(AssetIDList, SearchesFromAStartIndex) {
  const TAssetIDList list{{"A", 'B'}, {"A", 'F'}, {"A", 'B'}};
  EXPECT_EQ(list.IndexOf({"A", 'B'}, 1), 2);
  // A start equal to the size is allowed and finds nothing; only a negative start throws.
  EXPECT_EQ(list.IndexOf({"A", 'B'}, 3), -1);
  EXPECT_EQ(list.IndexOf({"a", 'B'}), -1);
  EXPECT_THROW(list.IndexOf({"A", 'B'}, -1), EArgumentOutOfRangeException);
}

TEST(AssetIcons, FollowTheKindOfAsset) {
  const TAssetIconOptions cripto{.bCripto = true, .bResource = true};
  const TAssetIconOptions resource{.bResource = true};
  // The ending UP comes off BTCUP but stays on JUP and SUPERUP, so it cannot be cut from every
  // ticker that has it.
  EXPECT_EQ(AssetIconName("BTCUP", {}, "", cripto), "PngCriptoIconBTC");
  EXPECT_EQ(AssetIconName("JUP", {}, "", cripto), "PngCriptoIconJUP");
  EXPECT_EQ(AssetIconName("SUPERUP", {}, "", cripto), "PngCriptoIconSUPERUP");
  EXPECT_EQ(AssetIconName("EURBULL", {}, "", cripto), "PngFiduIconEUR");
  EXPECT_EQ(AssetIconName("USD", {"USD/BRL", 'O'}, "", resource), "PngFiduIconUSD");
  EXPECT_EQ(AssetIconName("XAU", {"XAU/BRL", 'O'}, "", resource), "PngIbovIconXAU/");
  EXPECT_EQ(AssetIconName("", {"WINZ24", 'F'}, "", resource), "PngIbovIconBR");
  EXPECT_EQ(AssetIconName("", {"WDOZ24", 'F'}, "", resource), "PngIbovIconUS");
  // For an option the name handed in as the third argument comes back as it is, without an icon
  // prefix.
  EXPECT_EQ(AssetIconName("", {"PETRA10", 'B'}, "PETR4", {.bOption = true}), "PETR4");
}

TEST(CriptoCoins, AreFoundInPairsAndContracts) {
  // Without a slash, the part before the dash is split by its quote coin: BTCUSDT gives BTC and
  // USDT, BNBUSD gives BNB and USD. A name that holds a single coin gives that coin for both
  // sides.
  const std::array<std::string, 3> cases[] = {
      {"BTC/USDT", "BTC", "USDT"},   {"ETH/BRL@", "ETH", "BRL"},   {"BTCUSDT-PERP", "BTC", "USDT"},
      {"BNBUSD-PERP", "BNB", "USD"}, {"EURUSD-CFD", "EUR", "USD"}, {"USDT-X", "USDT", "USDT"},
      {"BTC", "BTC", "BTC"}};
  for (const auto& [ticker, base, quote] : cases) {
    EXPECT_EQ(GetCriptoBaseCoin(ticker), base) << ticker;
    EXPECT_EQ(GetCriptoQuoteCoin(ticker), quote) << ticker;
  }
  EXPECT_TRUE(IsInverseCriptoPair({"BTC/ETH"}, {"ETH/BTC"}));
  EXPECT_FALSE(IsInverseCriptoPair({"BTC/ETH"}, {"BTC/ETH"}));
  // A coin paired with itself reads the same when swapped, yet it is not its own inverse.
  EXPECT_FALSE(IsInverseCriptoPair({"BTC/BTC"}, {"BTC/BTC"}));
}

TEST(TestTickers, KnowTheirExchanges) {
  ASSERT_EQ(TestTickers().size(), 65U);
  // The lookup returns a position in the list, which is then used as an index without a check, so
  // the name has to be one that the list holds.
  EXPECT_EQ(TestTickers()[BolsaIndexByName("TT043")].nBolsa, 'B');
  EXPECT_EQ(TestTickers()[BolsaIndexByName("TF3Z98")].nBolsa, 'F');
  EXPECT_FALSE(IsTestTicker({"tf473", 'B'}));
}

}  // namespace
}  // namespace velmar
