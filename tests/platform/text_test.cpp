/*
 * Checks the text helpers on fixed inputs: conversions between UTF-8, UTF-16 and single-byte
 * pages, letter case, collation, cutting, regular expressions and the checks that throw. The tests
 * share no state and can run in any order. Where a conversion may work on several bytes at once,
 * loops go through lengths and positions so that both whole blocks and remainders are reached.
 * Strings are UTF-8, while lengths and positions are mostly counted in UTF-16 units.
 */
#include "platform/text.h"

#include <gmock/gmock.h>

#include "platform/exceptions.h"
#include "platform/regex.h"

namespace velmar {
namespace {

using testing::ElementsAre;

TEST(Encodings, Utf16KeepsPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf8ToUtf16("aç€😀"), u"aç€😀");
  EXPECT_EQ(Utf16ToUtf8(u"aç€😀"), "aç€😀");
  // One unit each for a, ç and €, and a pair for the emoji: 5 units from 10 bytes.
  EXPECT_EQ(Utf16Length("aç€😀"), 5U);
  EXPECT_EQ(Utf8ToUtf16("09/03 ~\x7f"), u"09/03 ~\x7f");
  EXPECT_EQ(Utf16Length("09/03 ~\x7f"), 8U);
  EXPECT_EQ(Utf8ToUtf16(""), u"");
  // Two bytes make a character only when the first leads one and the second continues it; a byte that does neither
  // is a replacement character of its own.
  const struct {
    std::string_view utf8;
    std::u16string_view units;
  } c_arTwoBytes[] = {
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"Cria\xC3\xA7\xC3\xA3o", u"Cria\u00E7\u00E3o"},
      {"\xC3", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},
      {"\xC3\x41", u"\uFFFDA"},
      {"\xC3\xC3\xA7", u"\uFFFD\u00E7"},
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xC0\x80", u"\uFFFD\uFFFD"},
      {"\xE0\xA7", u"\uFFFD"},
      {"\xE2\x82\xAC", u"\u20AC"},
  };
  // In "\xC3\xC3\xA7" the first byte finds no continuation and is replaced alone, then the second
  // leads \xA7 to give ç: 2 units. \xC0 and \xC1 lead nothing, so their rows give two
  // replacements, whereas the cut-off \xE0\xA7 gives one. The length must count replacements just
  // as the conversion writes them.
  for (const auto& [utf8, units] : c_arTwoBytes) {
    EXPECT_EQ(Utf8ToUtf16(utf8), units) << utf8;
    EXPECT_EQ(Utf16Length(utf8), units.size()) << utf8;
  }
  // Read eight bytes at a time: a mark in any lane of a word, or in the bytes after the last word, counts.
  for (const std::string_view text : {"\xC3\xA7", "abcdefg\xC3\xA7hijklmn", "0123456789abcdef\x80",
                                      "\xFF"
                                      "1234567"}) {
    EXPECT_FALSE(IsAscii(text)) << text;
  }
  EXPECT_TRUE(IsAscii("0123456789abcdef\x7f"));
  EXPECT_TRUE(IsAscii(""));
  // Every length either side of the word widths, with one byte of the high half at each place in turn (and in the
  // bytes just outside the text, which must not count), then none.
  std::string bytes;
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at < size + 2; ++at) {
      bytes.assign(48, '\x7f');
      bytes[at] = '\x80';
      // The text starts at byte 1, so places 0 and size + 1 lie just outside it. For size 8 it
      // covers bytes 1 to 8, and a high byte at 0 or 9 must not matter.
      const std::string_view text(bytes.data() + 1, size);
      EXPECT_EQ(IsAscii(text), at == 0 || at > size) << "size " << size << " high byte at " << at;
    }
  }
  EXPECT_EQ(Utf16ToUtf8(u"09/03 ~\x7f"), "09/03 ~\x7f");
  EXPECT_EQ(Utf16ToUtf8(u"PETR4\x80"), "PETR4\xC2\x80");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
  // Both halves are present but x stands between them, so each is replaced and x stays.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, u'x', 0xDE00}), "\uFFFDx\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(nullptr), "");
}

// A host's text of any length around the 64 units that an ASCII one is narrowed in, ASCII or with an accented letter
// anywhere in it, loses and adds nothing.
TEST(Encodings, AHostsTextIsNarrowedWhateverItsLengthAndCharacters) {
  for (std::size_t size = 0; size <= 70; ++size) {
    std::u16string units(size, u'A');
    // At these sizes every unit is a different ASCII character and none is zero, so a misplaced
    // one shows and the terminator alone marks the end.
    for (std::size_t i = 0; i < size; ++i) units[i] = static_cast<char16_t>(u'!' + i % 90);
    std::string expected(units.begin(), units.end());
    EXPECT_EQ(Utf16ToUtf8(units.c_str()), expected) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::u16string accented = units;
      accented[at] = u'\u00e9';
      EXPECT_EQ(Utf16ToUtf8(accented.c_str()), expected.substr(0, at) + "\xc3\xa9" + expected.substr(at + 1))
          << size << " " << at;
    }
  }
}

TEST(Encodings, MalformedUtf8IsReplacedAndKeepsWhatFollows) {
  for (const std::string bad : {"\x80", "\xC3", "\xE2\x82", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_FALSE(IsValidUtf8(bad));
    // Here a whole bad sequence becomes a single replacement, be it a stray continuation, a
    // cut-off or overlong form, a surrogate or a value beyond U+10FFFF.
    EXPECT_EQ(SanitizeUtf8(bad + "z"), "\uFFFDz");
  }
  EXPECT_TRUE(IsValidUtf8("ç\uFFFD"));
}

TEST(Encodings, SingleByteCodePages) {
  // Each UTF-16 unit without a place in the page becomes one question mark: one for Ж and two for
  // the emoji.
  EXPECT_EQ(Utf8ToAnsi("ç€ŸЖ😀"), "\xE7\x80\x9F???");
  EXPECT_EQ(Utf8ToLatin1("ç€"), "\xE7?");
  EXPECT_EQ(AnsiToUtf8("\x80\x93\xE3"), "€“ã");
  EXPECT_EQ(Latin1ToUtf8("\x80\xE3"), "\u0080ã");
  EXPECT_EQ(ToAsciiText("Ação “nº” Łódź Ÿ ü Ж"), "Acao \"no\" Lodz Y u ?");

  // Includes bytes to which the page assigns no character; they too must survive the round trip.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(every_byte)), every_byte);
}

TEST(Text, OnlyTheAnsiFamilyMapsAccentedLetters) {
  EXPECT_EQ(UpperCase("ação"), "AçãO");
  // ÷ lies among the lower-case letters but has no case: taking 0x20 from its code F7, as for ç,
  // would give ×.
  EXPECT_EQ(AnsiUpperCase("ação ÿ÷ωж"), "AÇÃO Ÿ÷ΩЖ");
  EXPECT_EQ(AnsiLowerCase("AÇÃO ×Ł"), "ação ×ł");
  EXPECT_FALSE(SameText("ç", "Ç"));
  EXPECT_TRUE(ContainsText("Negociação", "AÇÃ"));
  // The ending comes first and the text second, so this asks whether "er" ends in "longer".
  EXPECT_FALSE(EndsText("longer", "er"));
  // The invalid byte passes through unchanged, and ç matches Ç.
  EXPECT_EQ(ReplaceText("\xFFÇa ça", "çA", "x"), "\xFFx x");
}

TEST(Text, CollationPutsAccentsAndCaseLast) {
  std::vector<std::string> words = {"Zebra", "b", "Água", "agua", "Agua", "10", "_x", "azul"};
  std::ranges::sort(words, [](auto& a, auto& b) { return AnsiCompareStr(a, b) < 0; });
  // Accents and case decide only between words that are otherwise equal, so "Água" still comes
  // before "azul".
  EXPECT_THAT(words, ElementsAre("_x", "10", "agua", "Agua", "Água", "azul", "b", "Zebra"));
  EXPECT_EQ(AnsiCompareText("ÁGUA", "água"), 0);
}

TEST(Text, CuttingAndJoining) {
  EXPECT_EQ(Trim("\t ç \r\n"), "ç");
  EXPECT_THAT(Split("a,,b,", ','), ElementsAre("a", "", "b", ""));
  // Each of \r\n, \n and \r is one break, and a final break adds no empty line, whereas Split
  // keeps the empty piece after its last separator.
  EXPECT_THAT(SplitLines("a\r\n\nb\rc\n"), ElementsAre("a", "", "b", "c"));
  EXPECT_EQ(Join(Split(",a", ','), "--"), "--a");
  // The replacement is not searched again, or "aaa" would shrink to "a".
  EXPECT_EQ(ReplaceStr("aaa", "aa", "a"), "aa");
  EXPECT_EQ(Utf16Substr("ação", 1, 2), "çã");
  EXPECT_EQ(RightStr("ação", 9), "ação");
  // The width counts characters: ç takes two bytes but still gets two spaces.
  EXPECT_EQ(PadLeft("ç", 3), "  ç");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(BytesToHex(HexToBytes("00fFa1")), "00FFA1");
  EXPECT_THROW(HexToBytes("0g"), EConvertError);
}

TEST(RegEx, MatchesCarryGroupsAndUtf16Positions) {
  const auto match = RegExMatch("😀ç -mr-e12", R"(-(m|mr)-e(\d{1,2})(x)?)");
  ASSERT_EQ(match.Groups.size(), 4U);
  // The emoji counts 2, ç and the space 1 each, so the match starts at 4.
  EXPECT_EQ(match.Index, 4U);
  EXPECT_EQ(match.Length, 7U);
  EXPECT_EQ(match.Groups[1].Value, "mr");
  EXPECT_EQ(match.Groups[2].Value, "12");
  // A group that took no part keeps its place in the list, without success.
  EXPECT_FALSE(match.Groups[3].Success);
}

TEST(RegEx, OptionsReplacementAndFaults) {
  // By default an empty match does not count, and x* finds nothing else in "abc".
  EXPECT_FALSE(RegExMatchesPattern("abc", "x*"));
  // With empty matches allowed, one falls before, between and after the characters, never between
  // the two bytes of ç.
  EXPECT_EQ(TRegEx("x*", {.bNotEmpty = false}).Replace("aç", "-"), "-a-ç-");
  EXPECT_TRUE(RegExIsMatch("AÇÃO", "^ação$", {.bIgnoreCase = true}));
  // $2 and \1 insert groups and $$ is a plain dollar sign.
  EXPECT_EQ(RegExReplace("a=1, ç=2", R"((\S)=(\d))", R"($2$$\1)"), "1$a, 2$ç");
  EXPECT_TRUE(RegExMatchesPattern("\xFF ok", "ok"));
  EXPECT_THROW(TRegEx("("), ERegularExpressionError);
}

TEST(RegEx, Wildcards) {
  EXPECT_EQ(WildcardToRegEx("*.t?t", true), R"((.*)\.t(.)t)");
  // A doubled wildcard stands for the character itself.
  EXPECT_EQ(WildcardToRegEx("a**b??", true), R"(a\*b\?)");
  EXPECT_EQ(WildcardToRegEx("(*)\r\n", false), R"(\(\*\)\r\n)");
}

TEST(Exceptions, ChecksThrowInsteadOfCrashing) {
  std::vector<int> items = {7};
  EXPECT_EQ(CheckedAt(items, 0), 7);
  EXPECT_THROW(CheckedAt(items, -1), EArgumentOutOfRangeException);
  EXPECT_THROW(CheckedAt(items, 1U), EArgumentOutOfRangeException);
  EXPECT_THROW(Deref(std::unique_ptr<int>()), EAccessViolation);
  EXPECT_THROW(CheckedMod(1, 0), EDivByZero);
  // The true quotient is one more than INT32_MAX and would overflow; the checked division returns
  // the dividend.
  EXPECT_EQ(CheckedDiv(INT32_MIN, -1), INT32_MIN);

  EReadError error("short");
  // The pointer's static type would allow the cast; the object's actual type, EReadError, decides.
  EXPECT_THROW(CheckedCast<EConvertError>(static_cast<Exception*>(&error)), EInvalidCast);
  EXPECT_EQ(ExceptionClassName(error), "EReadError");
  EXPECT_EQ(ExceptionClassName(std::out_of_range("")), "std::out_of_range");
}

}  // namespace
}  // namespace velmar
