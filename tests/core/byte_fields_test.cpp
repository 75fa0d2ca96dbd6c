#include <gtest/gtest.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "core/checksums.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

TEST(ByteFields, NumbersInBothByteOrders) {
  TByteWriter out;
  out.Word(0x1234);
  out.WordBE(0x1234);
  out.Int32(-2);
  out.Int32BE(0x01020304);
  out.Double(1);
  EXPECT_EQ(BytesToHex(out.Written()), "34121234FEFFFFFF01020304000000000000F03F");

  TByteReader in(out.Written());
  EXPECT_EQ(in.Word(), 0x1234);
  EXPECT_EQ(in.WordBE(), 0x1234);
  EXPECT_EQ(in.Int32(), -2);
  EXPECT_EQ(in.Int32BE(), 0x01020304);
  EXPECT_EQ(in.Double(), 1);
  EXPECT_TRUE(in.ReadOr(true));
  EXPECT_FALSE(in.Overran());
}

TEST(ByteFields, VariableLengthIntegers) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {1, "81"},   {-1, "FF"},    {64, "4080"},  {INT64_MAX, "7F7F7F7F7F7F7F7F7F80"},
      {-64, "C0"}, {300, "2C82"}, {-65, "3FFF"}, {INT64_MIN, "000000000000000000FF"},
      {0, "80"},   {63, "BF"},    {-63, "C1"},   {127, "7F80"},
  };
  for (const auto& [value, hex] : cases) {
    TByteWriter out;
    out.VarInt(value);
    EXPECT_EQ(BytesToHex(out.Written()), hex);
    TByteReader in(out.Written());
    EXPECT_EQ(in.VarInt64(), value);
    EXPECT_TRUE(in.AtEnd());
  }

  const TBytes no_stop_byte(8, 1);
  TByteReader in(no_stop_byte, TShortRead::Stay);
  EXPECT_EQ(in.VarInt32(), 0);
  EXPECT_EQ(in.Position(), 6U);
}

TEST(ByteFields, TextForms) {
  const std::tuple<TTextForm, const char*, const char*> cases[] = {
      {Str8, "02E73F", "ç?"},
      {Str16BE, "0002E73F", "ç?"},
      {StrVar, "82E73F", "ç?"},
      {AnsiStr16, "0200E780", "ç€"},
      {LowByteStr16, "0200E7AC", "ç¬"},
      {Utf8Str16, "0500C3A7E282AC", "ç€"},
      {WideStr32, "02000000E700AC20", "ç€"},
  };
  for (const auto& [form, hex, read_back] : cases) {
    TByteWriter out;
    out.Text("ç€", form);
    EXPECT_EQ(BytesToHex(out.Written()), hex);
    EXPECT_EQ(TByteReader(out.Written()).Text(form), read_back);
  }
}

// An ASCII text behind a byte or a word of length goes out as it stands, its length little-endian; one that does not
// fit a caller's buffer, or its length field, is written as any other text would be.
TEST(ByteFields, AsciiTextsBehindAByteOrAWordOfLength) {
  for (const std::size_t length : {0, 3, 255, 256, 0x1234, 65535}) {
    const std::string text(length, 'a');
    for (const TTextForm form : {Str8, AnsiStr8, Str16, AnsiStr16, LowByteStr16, Utf8Str16}) {
      const bool byte = form.prefix == TLengthPrefix::Byte;
      if (byte && length > UINT8_MAX) continue;
      TByteWriter out;
      out.Byte(0x7E);  // the text does not start the buffer
      out.Text(text, form);
      TBytes expected = {0x7E, static_cast<std::uint8_t>(length)};
      if (!byte) expected.push_back(static_cast<std::uint8_t>(length >> 8));
      expected.insert(expected.end(), text.begin(), text.end());
      EXPECT_EQ(BytesToHex(out.Written()), BytesToHex(expected)) << length;
    }
  }
  TByteWriter tooLong;
  EXPECT_THROW(tooLong.Text(std::string(65536, 'a'), AnsiStr16), EWriteError);

  std::uint8_t exact[6] = {};
  TByteWriter fits(exact);
  fits.Text("abcd", AnsiStr16);
  EXPECT_EQ(BytesToHex(fits.Written()), "040061626364");
  std::uint8_t shortBuffer[5] = {9, 9, 9, 9, 9};
  TByteWriter skipping(shortBuffer, TShortWrite::SkipToEnd);
  skipping.Text("abcd", AnsiStr16);
  EXPECT_EQ(BytesToHex(skipping.Written()), "0400000000");
  EXPECT_TRUE(skipping.Overran());
}

TEST(ByteReader, ATextReadIntoAStringReplacesAllItHeld) {
  // Every byte text: an ASCII one as it stands, one with a high byte decoded, over a longer text and a short one.
  struct TCase {
    TTextEncoding encoding;
    std::string_view hex, text;
  };
  const TCase cases[] = {
      {TTextEncoding::Latin1, "616263", "abc"}, {TTextEncoding::LowByte, "616263", "abc"},
      {TTextEncoding::Ansi, "616263", "abc"},   {TTextEncoding::Utf8, "616263", "abc"},
      {TTextEncoding::Latin1, "61E7", "aç"},    {TTextEncoding::LowByte, "61E7", "aç"},
      {TTextEncoding::Ansi, "6180", "a€"},      {TTextEncoding::Utf8, "61FF", "a\uFFFD"},
      {TTextEncoding::Utf16, "61006200", "ab"}, {TTextEncoding::Ansi, "", ""},
  };
  for (const auto& [encoding, hex, expected] : cases) {
    const auto bytes = HexToBytes(hex);
    for (std::string text : {std::string("a text that held more than the new one"), std::string("xyz12")}) {
      TByteReader in(bytes);
      const std::size_t count = encoding == TTextEncoding::Utf16 ? bytes.size() / 2 : bytes.size();
      EXPECT_TRUE(in.CharsInto(text, count, encoding));
      EXPECT_EQ(text, expected) << hex;
      EXPECT_EQ(TByteReader(bytes).Chars(count, encoding), expected) << hex;
    }
  }
}

TEST(ByteReader, AShortReadFollowsThePolicy) {
  const TBytes bytes = {1, 2, 3};
  TByteReader strict(bytes);
  EXPECT_THROW(strict.Int32(), EReadError);
  EXPECT_THROW(strict.Skip(SIZE_MAX), EReadError);
  EXPECT_EQ(strict.Byte(), 1);

  auto skipping = BufReaderInit(bytes, 0);
  EXPECT_EQ(skipping.Int32(), 0);
  EXPECT_EQ(skipping.Position(), 3U);
  EXPECT_EQ(skipping.Byte(), 0);
  EXPECT_TRUE(skipping.Overran());

  TByteReader staying(bytes, TShortRead::Stay);
  EXPECT_EQ(staying.Int32(), 0);
  EXPECT_EQ(staying.Word(), 0x0201);
  staying.Skip(300);
  EXPECT_EQ(staying.Byte(), 0);
  EXPECT_EQ(staying.Position(), 302U);
}

TEST(ByteReader, CutTextsAndHostileCounts) {
  const TBytes cut = {5, 0, 'a', 'b', 'c'};
  std::string text = "old";
  auto in = BufReaderSet(cut, 0);
  EXPECT_FALSE(in.TextInto(text, Str16));
  EXPECT_EQ(text, "old");
  // Now not even the length is there.
  in.TextInto(text, Str16);
  EXPECT_EQ(text, "");

  TByteReader staying(cut, TShortRead::Stay);
  EXPECT_EQ(staying.Text(Str16), "");
  EXPECT_EQ(staying.Position(), 2U);

  const auto negative = HexToBytes("FFFFFFFF0000");
  EXPECT_THROW(TByteReader(negative).Text(WideStr32), EReadError);
  EXPECT_EQ(TByteReader(negative).CheckedCount(3, 2), 3U);
  for (const std::int64_t count : {std::int64_t{4}, std::int64_t{-1}, INT64_MAX}) {
    EXPECT_THROW(TByteReader(negative).CheckedCount(count, 2), EReadError);
  }
}

TEST(ByteWriter, NeverWritesPastItsBuffer) {
  TBytes buffer(5, 0xEE);
  const auto first_four = std::span(buffer).first(4);
  TByteWriter strict(first_four);
  strict.Byte(1);
  EXPECT_THROW(strict.Int32(-1), EWriteError);
  EXPECT_THROW(strict.At(0).Word(0), EWriteError);
  EXPECT_EQ(BytesToHex(buffer), "01EEEEEEEE");

  TByteWriter skipping(first_four, TShortWrite::SkipToEnd);
  skipping.Text("abc", Str16);
  EXPECT_EQ(skipping.Position(), 4U);
  EXPECT_TRUE(skipping.Overran());
  EXPECT_EQ(BytesToHex(buffer), "03000000EE");
}

TEST(ByteWriter, GrowsAndFillsInALength) {
  TByteWriter out;
  out.Word(0);
  out.Chars(std::string(1'000, 'x'));
  EXPECT_THROW(out.Text(std::string(256, 'x'), Str8), EWriteError);
  out.At(0).WordBE(out.Position());
  const auto bytes = out.Take();
  EXPECT_EQ(AsChars(bytes), "\x03\xEA" + std::string(1'000, 'x'));

  out.Text("", Str16);
  EXPECT_EQ(out.Take(), (TBytes{0, 0}));
}

// Reserved room takes the writes that it was made for where they lie, and the bytes written are those of a writer
// left to grow; a writer over a caller's buffer neither grows for it nor writes past it.
TEST(ByteWriter, ReservedRoomTakesTheWritesInPlaceAndChangesNoByte) {
  const auto fill = [](TByteWriter& out) {
    for (int i = 0; i < 2'000; ++i) {
      out.Int32(i);
      out.Text("record " + std::to_string(i), AnsiStr16);
    }
  };
  TByteWriter grown;
  grown.Byte(7);
  fill(grown);

  TByteWriter reserved;
  reserved.Byte(7);
  reserved.Reserve(grown.Position() - 1);
  const std::uint8_t* const room = reserved.Written().data();
  fill(reserved);
  EXPECT_EQ(reserved.Written().data(), room) << "grew again inside its reserved room";
  EXPECT_EQ(reserved.Take(), grown.Take());

  TBytes buffer(4, 0xEE);
  const auto first_three = std::span(buffer).first(3);
  TByteWriter fixed(first_three);
  fixed.Reserve(100);
  fixed.Word(0x0102);
  EXPECT_THROW(fixed.Word(0x0304), EWriteError);
  EXPECT_EQ(BytesToHex(buffer), "0201EEEE");
}

TEST(ByteWriter, AnAsciiTextGoesOutAsItStandsBehindItsLength) {
  const std::pair<TTextForm, const char*> cases[] = {
      {Str8, "03616263"},        {AnsiStr8, "03616263"}, {LowByteStr16, "0300616263"},
      {Utf8Str16, "0300616263"}, {Str16, "0300616263"},  {WideStr32, "03000000610062006300"},
  };
  for (const auto& [form, hex] : cases) {
    TByteWriter out;
    out.Text("abc", form);
    EXPECT_EQ(BytesToHex(out.Written()), hex);
  }

  // A writer that does not throw keeps the low bits of a length too long for its field, and as many characters.
  TBytes buffer(400);
  TByteWriter skipping(buffer, TShortWrite::SkipToEnd);
  skipping.Text(std::string(300, 'x'), Str8);
  EXPECT_EQ(AsChars(skipping.Written()), "\x2C" + std::string(44, 'x'));
}

TEST(ByteWriter, AByteLengthTextEndsAlikeWhereverItFalls) {
  // A buffer of `room` bytes, first filled with EE, takes `text` behind a byte of length.
  struct TCase {
    std::size_t room;
    std::string text;
    TShortWrite onShort;
    bool bThrows;
    std::string_view hex;  // the whole buffer afterwards
    std::size_t position;
  };
  const TCase cases[] = {
      {4, "abc", TShortWrite::Throw, false, "03616263", 4},
      {5, "", TShortWrite::Throw, false, "00EEEEEEEE", 1},
      // One byte short: the length goes out, and then the text does not fit.
      {3, "abc", TShortWrite::Throw, true, "03EEEE", 1},
      {3, "abc", TShortWrite::SkipToEnd, false, "030000", 3},
      {1, "", TShortWrite::SkipToEnd, false, "00", 1},
      {0, "", TShortWrite::SkipToEnd, false, "", 0},
      // Beyond ASCII, the long way, and as far as its room goes.
      {4, "a\u00e7", TShortWrite::Throw, false, "0261E7EE", 3},
      {2, "a\u00e7", TShortWrite::SkipToEnd, false, "0200", 2},
  };
  for (const auto& [room, text, onShort, bThrows, hex, position] : cases) {
    TBytes buffer(room, 0xEE);
    TByteWriter out(buffer, onShort);
    if (bThrows) {
      EXPECT_THROW(out.Text(text, Str8), EWriteError) << hex;
    } else {
      out.Text(text, Str8);
    }
    EXPECT_EQ(BytesToHex(buffer), hex);
    EXPECT_EQ(out.Position(), position) << hex;
  }

  // The longest that a byte holds, and texts that make a growing writer grow.
  TByteWriter growing;
  growing.Text(std::string(255, 'x'), AnsiStr8);
  for (int i = 0; i < 40; ++i) growing.Text("abcdefgh", Str8);
  const TBytes bytes = growing.Take();
  ASSERT_EQ(bytes.size(), 256U + 40 * 9);
  EXPECT_EQ(AsChars(bytes).substr(0, 10), "\xFFxxxxxxxxx");
  for (std::size_t at = 256; at < bytes.size(); at += 9) EXPECT_EQ(AsChars(bytes).substr(at, 9), "\babcdefgh");
}

TEST(Checksums, LargeBuffersAndStreamsDoubleByteSevenAndSkipByteNine) {
  TBytes bytes(16'384 + 64 + 16);
  for (const std::size_t group : {0, 16'384 + 48, 16'384 + 64}) {
    bytes[group + 7] = 1;
    bytes[group + 9] = 100;
  }
  EXPECT_EQ(CheckSumBuffer(TByteSpan(bytes).first(16'383)), 101U);
  EXPECT_EQ(CheckSumBuffer(TByteSpan(bytes).first(16'384)), 2U);
  EXPECT_EQ(CheckSumStream(TByteSpan(bytes).first(64)), 2U);
  // The last group lies outside the whole blocks.
  EXPECT_EQ(CheckSumBuffer(bytes), 105U);

  const TTempDataFolder folder;
  ReplaceFile(folder.Path("data"), bytes);
  EXPECT_EQ(CheckSumFile(folder.Path("data")), 105U);
}

// A thread keeps the sum of the last short text beyond ASCII: texts of one length, or that differ in one byte alone,
// still give their own sums, up to the longest kept and beyond it.
TEST(Checksums, TextsBeyondAsciiGiveTheirOwnSumsWhateverCameBefore) {
  const std::string longestKept = std::string(28, 'a') + "\u00e7\u00e3";  // 28 + 2 * 2 bytes
  const std::string sameLength = std::string(27, 'a') + "b\u00e7\u00e3";
  const std::string longer = "a" + longestKept;
  const std::pair<std::string_view, std::uint32_t> cases[] = {
      {"Cria\u00e7\u00e3o", 'C' + 'r' + 'i' + 'a' + 0xE7U + 0xE3 + 'o'},
      {"Cria\u00e7\u00e3o", 'C' + 'r' + 'i' + 'a' + 0xE7U + 0xE3 + 'o'},
      {"Cria\u00e7\u00e3a", 'C' + 'r' + 'i' + 'a' + 0xE7U + 0xE3 + 'a'},
      {"Crie\u00e7\u00e3a", 'C' + 'r' + 'i' + 'e' + 0xE7U + 0xE3 + 'a'},
      {"\u00e9", 0xE9U},
      {"\u00ea", 0xEAU},
      {longestKept, 28U * 'a' + 0xE7 + 0xE3},
      {sameLength, 27U * 'a' + 'b' + 0xE7 + 0xE3},
      {longestKept, 28U * 'a' + 0xE7 + 0xE3},
      {longer, 29U * 'a' + 0xE7 + 0xE3},
      {"Cria\u00e7\u00e3o", 'C' + 'r' + 'i' + 'a' + 0xE7U + 0xE3 + 'o'},
  };
  for (const auto& [text, sum] : cases) EXPECT_EQ(CheckSumText(text), sum) << text;
}

TEST(Checksums, TextsAndValues) {
  EXPECT_EQ(CheckSumText("abc"), 294U);
  EXPECT_EQ(CheckSumText("€😀"), 0x20ACU + 0xD83D + 0xDE00);
  EXPECT_EQ(CheckSumOfValues(0x01020304, 0xFF000001), 266U);
  EXPECT_EQ(CheckSumBytes(1.0), 0x3FU + 0xF0);
}

// Texts are summed eight bytes at a time while they are ASCII: the word's bytes, the bytes after the last whole word,
// and a character beyond ASCII in either place, which makes the text's units count instead of its bytes.
TEST(Checksums, LongTextsAndTheLargestBytes) {
  EXPECT_EQ(CheckSumText("abcdefgh"), 804U);
  EXPECT_EQ(CheckSumText(std::string(17, '~')), 17U * 126);
  EXPECT_EQ(CheckSumText("abcdefgh\u00e9"), 804U + 0xE9);
  EXPECT_EQ(CheckSumText("\u00e9abcdefghij"), 0xE9 + 804U + 'i' + 'j');
  EXPECT_EQ(CheckSumText("abcdefghij\u20ac"), 804U + 'i' + 'j' + 0x20AC);
  EXPECT_EQ(CheckSumText(""), 0U);
  // Every byte at its largest, and every byte at the top bit alone: no byte's pair carries into the next.
  EXPECT_EQ(CheckSumBytes(std::int64_t{-1}), 8U * 255);
  EXPECT_EQ(CheckSumBytes(std::uint64_t{0x8080'8080'8080'8080U}), 8U * 128);
  EXPECT_EQ(CheckSumBytes(std::uint64_t{0x0102'0304'0506'0708U}), 36U);
  EXPECT_EQ(CheckSumOfValues(0xFFFF'FFFFU, 0xFFFF'FFFFU), 8U * 255);
}

// A text of every length, as a view into the middle of a longer one, sums each of its own bytes once: the whole words,
// and every mix of the four, two and one bytes after them. A character beyond ASCII in any place makes every unit
// count instead, "é" as U+00E9.
TEST(Checksums, ATextOfEveryLengthSumsItsOwnBytesWhereverItStands) {
  for (std::size_t length = 0; length <= 40; ++length) {
    SCOPED_TRACE(length);
    std::string text;
    std::uint32_t expected = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(1 + (i * 37 + length) % 127);
      text += static_cast<char>(byte);
      expected += byte;
    }
    const std::string around = "\x7F\x7F\x7F\x7F\x7F\x7F\x7F" + text + "\x7F\x7F\x7F\x7F\x7F\x7F\x7F";
    EXPECT_EQ(CheckSumText(std::string_view(around).substr(7, length)), expected);
    for (std::size_t place = 0; place <= length; ++place) {
      std::string accented = text;
      accented.insert(place, "\u00e9");
      EXPECT_EQ(CheckSumText(accented), expected + 0xE9U) << place;
    }
  }
}

}  // namespace
}  // namespace velmar
