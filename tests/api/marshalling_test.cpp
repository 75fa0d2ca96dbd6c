#include "api/marshalling.h"

#include <array>
#include <cstdio>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "api/host_asset.h"

#include "platform/encodings.h"
#include "platform/format_settings.h"
#include "support/format_settings_scope.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

// The connector's dates follow the date and time separators of the format settings and nothing else of them: the
// change that sets those two.
auto Separators(char date, char time) {
  return [=](TFormatSettings& settings) {
    settings.DateSeparator = date;
    settings.TimeSeparator = time;
  };
}

TEST(Marshalling, EachGenerationReadsAssetsItsOwnWay) {
  EXPECT_EQ(TextsToAssetIdentifier(u" petr4", u"b"), (TAssetIdentifier{" PETR4", 'B'}));
  EXPECT_EQ(TextsToAssetIdentifier(nullptr, nullptr), (TAssetIdentifier{"", '0'}));
  EXPECT_EQ(TextsToAssetIdentifier(u"x", u" "), (TAssetIdentifier{"X", ' '}));
  EXPECT_EQ(ConnectorAssetIdentifierToAssetIdentifier({0, u" petr4 ", u"b", 1}), (TAssetIdentifier{"PETR4", 'b'}));
  EXPECT_EQ(ConnectorAssetIdentifierToAssetIdentifier({0, u"X", u"70", 0}), (TAssetIdentifier{"X", 'F'}));
}

// An ASCII ticker with one printable exchange character is read in one pass, anything else as UTF-8: both trim every
// unit up to the space at either end, upper-case only a to z, and take a single printable character as its code.
TEST(Marshalling, ASecondGenerationAssetReadsTheSameWhateverItsCharacters) {
  const struct {
    const char16_t* ticker;
    const char16_t* exchange;
    TAssetIdentifier expected;
  } cases[] = {
      {u"\t\r winj24\x01 ", u"F", {"WINJ24", 'F'}},
      {u"a", u" ", {"A", ' '}},
      {u"z{`@", u"~", {"Z{`@", '~'}},
      {u"   ", u"B", {"", 'B'}},
      {u"", u"B", {"", 'B'}},
      {nullptr, u"B", {"", 'B'}},
      {u" p\u00e9tr4 ", u"B", {"P\xc3\xa9TR4", 'B'}},
      {u"petr4", u"\u00e9", {"PETR4", '0'}},
      {u"petr4", u"\x7f", {"PETR4", '0'}},
      {u"petr4", u"\x1f", {"PETR4", '0'}},
      {u"petr4", u"12", {"PETR4", 12}},
      {u"petr4", u"bb", {"PETR4", '0'}},
  };
  for (const auto& [ticker, exchange, expected] : cases) {
    EXPECT_EQ(ConnectorAssetIdentifierToAssetIdentifier({0, ticker, exchange, 0}), expected)
        << Utf16ToUtf8(ticker) << " " << Utf16ToUtf8(exchange);
  }
}

// Trimming takes every byte up to the space from both ends of the UTF-8 text; no other character has such a byte.
// Each exchange's text is its own, and stays good when the asset that first named it is gone: a printable code is
// its character, none is empty, and another code its number.
TEST(Marshalling, AnAssetForTheHostNamesItsOwnExchange) {
  const auto exchangeOf = [](const THostAsset& asset) { return std::u16string_view(asset.Identifier()->Exchange); };
  auto first = std::make_unique<THostAsset>(TAssetIdentifier{"PETR4", 'B'});
  const char16_t* kept = first->Identifier()->Exchange;
  first.reset();
  const THostAsset bovespa({"VALE3", 'B'}), futures({"WINJ24", 'F'}), none({"X", 0}), other({"Y", 200});
  EXPECT_EQ(std::u16string_view(kept), u"B");
  EXPECT_EQ(exchangeOf(bovespa), u"B");
  EXPECT_EQ(exchangeOf(futures), u"F");
  EXPECT_EQ(exchangeOf(none), u"");
  EXPECT_EQ(exchangeOf(other), u"200");
  EXPECT_EQ(std::u16string_view(futures.Identifier()->Ticker), u"WINJ24");
}

// A ticker's text for the host, at the lengths around the room in which an ASCII one is widened and with an accent:
// each is the ticker's own characters, and the last byte of each is not lost.
TEST(Marshalling, AnAssetForTheHostNamesItsTickerWhateverItsLength) {
  const std::string longest(32, 'W');
  const struct {
    std::string ticker;
    std::u16string expected;
  } cases[] = {
      {"", u""},
      {"X", u"X"},
      {"PETR4", u"PETR4"},
      {"WINJ24F", u"WINJ24F"},
      {"WDOFUT26", u"WDOFUT26"},
      {longest, std::u16string(32, u'W')},
      {longest + "Z", std::u16string(32, u'W') + u"Z"},
      {"A\xC3\x87\xC3\x83O3", u"A\u00c7\u00c3O3"},
      {longest.substr(1) + "\xC3\x89", std::u16string(31, u'W') + u"\u00c9"},
  };
  for (const auto& [ticker, expected] : cases) {
    const THostAsset asset({ticker, 'B'});
    EXPECT_EQ(std::u16string_view(asset.Identifier()->Ticker), expected) << ticker;
    EXPECT_EQ(std::u16string_view(asset.IDRec().pchTicker), expected) << ticker;
  }
}

TEST(Marshalling, ABlankTextHoldsNothingAboveTheSpace) {
  const char16_t loneSurrogate[] = {0xD800, 0};
  const struct {
    const char16_t* text;
    bool bBlank;
  } cases[] = {{nullptr, true}, {u"", true},        {u"   ", true},     {u"\t\r\n\x01 ", true}, {u" a ", false},
               {u"!", false},   {u"\u00a0", false}, {u"\u3000", false}, {loneSurrogate, false}, {u"  \u00e9", false}};
  for (const auto& c : cases) EXPECT_EQ(IsBlankText(c.text), c.bBlank) << (c.text ? Utf16ToUtf8(c.text) : "null");
}

// Every length around the blocks in which ASCII is widened, and a character beyond ASCII at each place: in a whole
// block, in the last one that overlaps it, and in the bytes after the last block. Texts of 24 units and more, and every
// one beyond ASCII, leave the room of 24 for the heap; the text keeps nothing of the one that it held before.
TEST(Marshalling, ATextBecomesItsUnitsWhateverItsLengthAndWhereverItsAccent) {
  TRoomedWideText<24> units;
  units.Assign("an earlier text, longer than any of these ones.");
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text;
    std::u16string expected;
    for (std::size_t at = 0; at < length; ++at) {
      const char byte = static_cast<char>(at % 3 == 0 ? 0x7F - at : 'a' + at % 26);
      text += byte;
      expected += static_cast<char16_t>(byte);
    }
    units.Assign(text);
    EXPECT_EQ(units.View(), expected) << length;
    EXPECT_EQ(std::u16string_view(units.c_str()), expected) << length;
    for (std::size_t at = 0; at <= length; ++at) {
      std::string accented = text;
      accented.insert(at, "\xC3\xA7");  // ç, two bytes
      std::u16string widened = expected;
      widened.insert(at, 1, u'\u00E7');
      units.Assign(accented);
      EXPECT_EQ(units.View(), widened) << length << " " << at;
      EXPECT_EQ(std::u16string_view(units.c_str()), widened) << length << " " << at;
    }
  }
}

TEST(Marshalling, ALongTickerIsCutToItsArray) {
  const auto asset = AssetIdentifierToAssetIdentifierIn({std::string(300, 'A'), 'B', TFeedType::ftReplay});
  EXPECT_EQ(asset.Ticker, std::u16string(49, u'A'));
  EXPECT_EQ(asset.TickerLength, 49);
  EXPECT_EQ(asset.Exchange, 'B');
  EXPECT_EQ(asset.FeedType, 1);
}

TEST(Marshalling, BuffersGetNoTerminator) {
  std::u16string buffer = u"......";
  StrToWideArray("ação!!", buffer.data(), 3);
  EXPECT_EQ(buffer, u"ação..");
  StrToWideArray("x", buffer.data(), 3);
  EXPECT_EQ(buffer, u"xção..");

  buffer = u"   ";
  CopyOverPresetText("0123456789", buffer.data());
  EXPECT_EQ(buffer, u"012");
  CopyOverPresetText("x", buffer.data());
  EXPECT_EQ(buffer, u"x12");
}

TEST(Marshalling, Dates) {
  const TDateTime sunday = EncodeDateTime(2024, 3, 31, 9, 5, 7, 42);
  EXPECT_EQ(FormatConnectorDateTime(sunday), "31/03/2024 09:05:07.042");
  EXPECT_EQ((std::bit_cast<std::array<std::uint16_t, 8>>(DateTimeToSystemTime(sunday))),
            (std::array<std::uint16_t, 8>{2024, 3, 0, 31, 9, 5, 7, 42}));

  EXPECT_EQ(FormatConnectorDateTime(0), "30/12/1899 00:00:00.000");
  EXPECT_EQ(FormatConnectorDateTime(EncodeDateTime(987, 6, 5, 23, 59, 59, 999)), "05/06/0987 23:59:59.999");

  const TTestClock clock(sunday);
  EXPECT_TRUE(IsWithinHistoryLimit(EncodeDate(2024, 3, 1)));
  EXPECT_FALSE(IsWithinHistoryLimit(EncodeDateTime(2024, 2, 29, 23, 59, 59, 0)));
}

TEST(Marshalling, DatesWriteEachNumberToItsWidth) {
  const struct {
    TDateTime dtValue;
    std::string_view expected;
  } cases[] = {
      {EncodeDateTime(1, 1, 1, 0, 0, 0, 0), "01/01/0001 00:00:00.000"},
      {EncodeDateTime(2024, 11, 9, 10, 40, 3, 7), "09/11/2024 10:40:03.007"},
      {EncodeDateTime(2025, 12, 31, 23, 0, 59, 90), "31/12/2025 23:00:59.090"},
      {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), "31/12/9999 23:59:59.999"},
      {0.5, "30/12/1899 12:00:00.000"},
      // The day after 31/12/9999: a year of five digits is written whole.
      {2'958'466.0, "01/01/10000 00:00:00.000"},
  };
  for (const auto& [dtValue, expected] : cases) {
    const std::u16string wide(expected.begin(), expected.end());
    EXPECT_EQ(FormatConnectorDateTime(dtValue), expected) << expected;
    EXPECT_EQ(FormatConnectorDateTimeUtf16(dtValue), wide) << expected;
    const TConnectorDateText text = ConnectorDateText(dtValue);
    EXPECT_EQ(text.View(), wide) << expected;
    EXPECT_EQ(std::u16string(text.c_str()), wide) << expected;
  }
}

// Every hour, minute, second and millisecond, each written to its width: the text worked out field by field.
TEST(Marshalling, ADateTextWritesEveryNumberOfItsTime) {
  const TScopedFormatSettings separators(Separators('/', ':'));
  for (int value = 0; value < 1000; ++value) {
    const int hour = value % 24, minute = value % 60, second = value * 7 % 60, millisecond = value;
    std::array<char, 32> expected{};
    std::snprintf(expected.data(), expected.size(), "31/03/2024 %02d:%02d:%02d.%03d", hour, minute, second,
                  millisecond);
    EXPECT_EQ(ConnectorDateText(EncodeDateTime(2024, 3, 31, hour, minute, second, millisecond)).View(),
              Utf8ToUtf16(expected.data()));
  }
}

// A thread keeps the day's part of its last text, told apart by the day and the date separator: times of one day,
// each twice over, come out as they were made.
TEST(Marshalling, ADateTextThatWasMadeBeforeIsTheSameText) {
  const TDateTime first = EncodeDateTime(2024, 3, 31, 9, 5, 7, 40);
  for (int round = 0; round < 2; ++round) {
    for (int millisecond = 40; millisecond < 50; ++millisecond) {
      const std::u16string expected = u"31/03/2024 09:05:07.0" + Utf8ToUtf16(std::to_string(millisecond));
      EXPECT_EQ(ConnectorDateText(EncodeDateTime(2024, 3, 31, 9, 5, 7, millisecond)).View(), expected);
      EXPECT_EQ(ConnectorDateText(first).View(), u"31/03/2024 09:05:07.040");
    }
  }
  EXPECT_EQ(ConnectorDateText(0).View(), u"30/12/1899 00:00:00.000");
  EXPECT_EQ(ConnectorDateText(0.5).View(), u"30/12/1899 12:00:00.000");

  {
    const TScopedFormatSettings separators(Separators('-', '\0'));
    EXPECT_EQ(ConnectorDateText(first).View(), u"31-03-2024 090507.040");
    separators.Set(Separators('-', '\xB7'));
    EXPECT_EQ(ConnectorDateText(first).View(), Utf8ToUtf16(FormatConnectorDateTime(first)));
  }
  EXPECT_EQ(ConnectorDateText(first).View(), u"31/03/2024 09:05:07.040");
}

// The shortest text, without separators, after the longest, of a year of five digits: nothing of the longer day shows
// behind the shorter one's time.
TEST(Marshalling, AShortDateTextAfterALongOneIsWhole) {
  const TScopedFormatSettings separators(Separators('/', ':'));
  EXPECT_EQ(ConnectorDateText(2'958'466.0 + 0.75).View(), u"01/01/10000 18:00:00.000");
  separators.Set(Separators('\0', '\0'));
  const TConnectorDateText text = ConnectorDateText(EncodeDateTime(2024, 3, 31, 9, 5, 7, 40));
  EXPECT_EQ(text.View(), u"31032024 090507.040");
  EXPECT_EQ(std::u16string_view(text.c_str()), u"31032024 090507.040");
}

// Each text after the first of the table follows one of another day, of the same day, or of the same day with another
// date separator; the last moment of a day rounds to the next midnight, whose day is written.
TEST(Marshalling, TheDayOfADateTextIsTheDayOfItsOwnValue) {
  constexpr TDateTime c_dtHalfMillisecond = 0.6 / MSecsPerDay;
  const struct {
    TDateTime dtValue;
    char DateSeparator;
    std::u16string_view expected;
  } cases[] = {
      {EncodeDateTime(2024, 3, 31, 9, 5, 7, 40), '/', u"31/03/2024 09:05:07.040"},
      {EncodeDateTime(2024, 3, 31, 23, 59, 59, 999), '/', u"31/03/2024 23:59:59.999"},
      {EncodeDateTime(2024, 3, 31, 23, 59, 59, 999) + c_dtHalfMillisecond, '/', u"01/04/2024 00:00:00.000"},
      {EncodeDateTime(2024, 4, 1, 0, 0, 0, 1), '-', u"01-04-2024 00:00:00.001"},
      {EncodeDateTime(2024, 4, 1, 12, 0, 0, 0), '/', u"01/04/2024 12:00:00.000"},
      {EncodeDateTime(2024, 3, 31, 9, 5, 7, 41), '/', u"31/03/2024 09:05:07.041"},
      {-1.25, '/', u"29/12/1899 06:00:00.000"},
      {-0.25, '/', u"30/12/1899 06:00:00.000"},
      {2'958'466.5, '/', u"01/01/10000 12:00:00.000"},
  };
  const TScopedFormatSettings separators(Separators('/', ':'));
  for (const auto& [dtValue, separator, expected] : cases) {
    separators.Set(Separators(separator, ':'));
    EXPECT_EQ(ConnectorDateText(dtValue).View(), expected) << Utf16ToUtf8(expected);
  }
}

TEST(Marshalling, DatesFollowTheSeparatorsOfTheFormatSettings) {
  const TScopedFormatSettings separators(Separators('-', '\0'));  // no time separator
  EXPECT_EQ(FormatConnectorDateTime(EncodeDateTime(2024, 3, 31, 9, 5, 7, 42)), "31-03-2024 090507.042");
  EXPECT_EQ(FormatConnectorDateTimeUtf16(EncodeDateTime(2024, 3, 31, 9, 5, 7, 42)), u"31-03-2024 090507.042");

  // A separator outside ASCII is one byte of the settings, and reaches the host as that text does.
  separators.Set(Separators('-', '\xB7'));
  const TDateTime dtValue = EncodeDateTime(2024, 3, 31, 9, 5, 7, 42);
  EXPECT_EQ(FormatConnectorDateTimeUtf16(dtValue), Utf8ToUtf16(FormatConnectorDateTime(dtValue)));
}

}  // namespace
}  // namespace velmar::test
