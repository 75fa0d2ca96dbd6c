/*
 * Tests the reader that takes fields one after another from a message body and moves a cursor over
 * them. Integers of variable length carry seven bits a byte, lowest group first, and the byte with
 * the top bit set ends them. Prices, dates and one of the text forms build on these integers.
 * Short input mostly reads as zero or empty text instead of throwing, so what happens to the
 * cursor matters as much as the value.
 */
#include "model/market/field_decoder.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/byte_writer.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

TEST(FieldDecoder, ReadsVariableLengthIntegersWithTheirSign) {
  const TBytes body = {0x81, 0xFF, 0x40, 0x80, 0xC0, 0x2C, 0x82};
  TProtocolFieldDecoder decoder(body);
  // Bit 6 of the last byte is the sign. 0xC0 is therefore -64, and +64 needs a second byte, 0x40
  // 0x80. For 300 the bytes are 0x2C and 0x82: 44 + 2 * 128.
  for (const int expected : {1, -1, 64, -64, 300}) EXPECT_EQ(decoder.GetIntegerFromBuffer(), expected);
  EXPECT_EQ(decoder.RemainingSize(), 0);
}

TEST(FieldDecoder, ReadsTheWidestIntegersOfEachForm) {
  // The Int64 maximum in ten groups; -2^60 in nine, whose sign is bit 6 of the ninth.
  const TBytes body = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x80,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetInt64FromBuffer(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(decoder.BufferPos(), 10);
  EXPECT_EQ(decoder.GetInt64FromBuffer(), -(std::int64_t{1} << 60));
  EXPECT_EQ(decoder.RemainingSize(), 0);
}

TEST(FieldDecoder, AnInt32GivesUpAfterFiveBytesWithoutAStopByte) {
  const TBytes body = {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x81};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetIntegerFromBuffer(), 0);
  // Five bytes were inspected and the cursor stands one further, so the sixth is skipped and the
  // next read starts at the seventh.
  EXPECT_EQ(decoder.BufferPos(), 6);
  EXPECT_EQ(decoder.GetIntegerFromBuffer(), 1);
}

TEST(FieldDecoder, AnIntegerWithoutItsStopByteMovesOnePastWhatWasInspected) {
  const TBytes body = {0x01, 0x01};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetInt64FromBuffer(), 0);
  // The cursor may pass the end, so the remaining size can be negative and must not be used as an
  // unsigned length.
  EXPECT_EQ(decoder.RemainingSize(), -1);
}

TEST(FieldDecoder, ScalesPrices) {
  // The first price is 0x39 + 0x60 * 128 = 57 + 12288 = 12345. It needs the third byte because
  // 0x60 has bit 6 set and would read as negative if it came last.
  const TBytes body = {0x39, 0x60, 0x80, 0x87, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetFloatFromBuffer(2), 123.45);
  // A negative number of decimals multiplies: 7 becomes 70.
  EXPECT_EQ(decoder.GetFloatFromBuffer(-1), 70);
  // Nine empty groups and 0xFF set only bit 63, the smallest Int64, which stands for minus
  // infinity whatever the scale.
  EXPECT_EQ(decoder.GetFloatFromBuffer(2), NegInfinity);

  const TBytes seven = {0x87, 0x87};
  decoder.Reset(seven);
  EXPECT_EQ(decoder.GetFloatFromBuffer(0), 7);
  // More digits than the table of powers holds.
  EXPECT_DOUBLE_EQ(decoder.GetFloatFromBuffer(22), 7e-22);
}

TEST(FieldDecoder, DatesAreDifferencesOfDecimalCodes) {
  TByteWriter out;
  // The digits are day, month, year, hour, minute, second and milliseconds: 25 12 2020 13 45 30
  // 123. Differences are taken between such numbers, not between times, so one second is 1000 but
  // a step from 13:45 to 13:46 is 100,000.
  out.VarInt(25122020134530123);
  out.VarInt(1000);
  TProtocolFieldDecoder decoder(out.Written());
  const auto first = EncodeDateTime(2020, 12, 25, 13, 45, 30, 123);
  const auto second = EncodeDateTime(2020, 12, 25, 13, 45, 31, 123);

  std::int64_t code = 0;
  // The code goes in as the base and comes out as the new one. It starts at 0, so the first field
  // is a whole date.
  EXPECT_EQ(decoder.GetDateFromBuffer(code, code), first);
  EXPECT_EQ(decoder.GetDateFromBuffer(code, code), second);
  EXPECT_EQ(code, 25122020134531123);
  // A step back in time is a negative difference.
  TByteWriter back;
  back.VarInt(-1000);
  decoder.Reset(back.Written());
  EXPECT_EQ(decoder.GetDateFromBuffer(code, code), first);
  EXPECT_EQ(code, 25122020134530123);
  EXPECT_EQ(TProtocolFieldDecoder::DateTimeToInt64(0, first), 25122020134530123);
  EXPECT_EQ(TProtocolFieldDecoder::DateTimeToInt64(first, second), 1000);
  // Zero, month 13, hour 24 and a negative code are refused.
  for (const std::int64_t bad : {0L, 25132020134530123, 25122020244530123, -25122020134530123}) {
    EXPECT_THROW(TProtocolFieldDecoder::GetDateFromInt64(bad), EConvertError) << bad;
  }
}

TEST(FieldDecoder, AFixedFieldThatIsCutShortReadsAsZeroAndKeepsTheCursor) {
  const TBytes body = {0xFF};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetWordFromBuffer(), 0);
  EXPECT_EQ(decoder.GetSimpleWordFromBuffer(), 0);
  EXPECT_EQ(decoder.GetSimpleIntegerFromBuffer(), 0);
  EXPECT_EQ(decoder.GetInt64FromBuffer2(), 0);
  EXPECT_EQ(decoder.GetDoubleFromBuffer(), 0);
  EXPECT_EQ(decoder.GetDateTimeFromBuffer(), 0);
  EXPECT_EQ(decoder.GetString2FromBuffer(), "");
  EXPECT_EQ(decoder.BufferPos(), 0);

  // Skipping is not checked against the end; the read after it still gives 0.
  decoder.NextN(300);
  EXPECT_EQ(decoder.RemainingSize(), -299);
  EXPECT_EQ(decoder.GetByteFromBuffer(), 0);
}

TEST(FieldDecoder, ReadsTheThreeTextFormsAndStopsAfterACountThatOverruns) {
  // The count comes first, as a variable-length integer in the first form and as two bytes, low
  // one first, in the others. It counts bytes, so the same letter takes 1 in the single-byte text
  // and 2 in UTF-8.
  const TBytes body = {0x81, 0xE7, 1, 0, 0xE7, 2, 0, 0xC3, 0xA7, 0xFF, 5, 0, 'a', 'b', 'c'};
  TProtocolFieldDecoder decoder(body);
  EXPECT_EQ(decoder.GetStringFromBuffer(), "ç");
  EXPECT_EQ(decoder.GetString2FromBuffer(), "ç");
  EXPECT_EQ(decoder.GetStringFromBufferUTF8(), "ç");
  EXPECT_EQ(decoder.GetStringFromBuffer(), "");  // a count of -1
  EXPECT_EQ(decoder.GetString2FromBuffer(), "");
  // The count of 5 was consumed although only three bytes follow, so the cursor now stands on the
  // text itself.
  EXPECT_EQ(decoder.RemainingSize(), 3);
}

TEST(FieldDecoder, ReadsFlagsAndMovesItsCursorWhereItIsTold) {
  const TBytes body = {0x00, 0x05, 0x81};
  TProtocolFieldDecoder decoder(body);
  EXPECT_FALSE(decoder.GetBooleanFromBuffer());
  EXPECT_TRUE(decoder.GetBooleanFromBuffer());
  decoder.ResetPos(1);
  EXPECT_EQ(decoder.GetByteFromBuffer(), 5);
  decoder.ResetPos(3);
  EXPECT_FALSE(decoder.GetBooleanFromBuffer());
  EXPECT_EQ(decoder.BufferPos(), 3);
}

// Missing items would read as zeros, so a count that the rest of the body cannot hold is refused.
TEST(FieldDecoder, ACountIsTakenOnlyWhenTheRestOfTheBodyHoldsThatManyItems) {
  TBytes body = {2, 0, 1, 2, 3, 4, 5, 6};
  TProtocolFieldDecoder decoder(body);
  // Two items of three bytes need exactly the six bytes left, the largest count that still passes;
  // 3 would need nine.
  EXPECT_EQ(decoder.GetCountFromBuffer(3), 2);
  EXPECT_EQ(decoder.BufferPos(), 2);

  body[0] = 3;
  decoder.Reset(body);
  EXPECT_THROW(decoder.GetCountFromBuffer(3), EReadError);
  // A body too short for the count itself counts nothing.
  decoder.Reset(TByteSpan(body).first(1));
  EXPECT_EQ(decoder.GetCountFromBuffer(3), 0);
}

}  // namespace
}  // namespace velmar
