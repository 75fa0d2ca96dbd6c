// The box blur of the screen-blur unit.
#include <gtest/gtest.h>

#include <limits>

#include "periphery/images/screen_blur.h"

namespace velmar::test {
namespace {

// Black to the left of x = 100, white from there on, opaque.
TBitmap32 Edge(std::int32_t width = 200, std::int32_t height = 1) {
  TBitmap32 bitmap(TBitmapKind::bkBitmap32, width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, x < 100 ? 0xFF000000 : 0xFFFFFFFF);
  }
  return bitmap;
}

std::uint32_t Blue(const TBitmap32& bitmap, std::int32_t x) { return bitmap.Pixel(x, 0) & 0xFF; }

// With radius 21 the first pass brings 255/43 = 5, 510/43 = 11, 17 and 23 to x = 79..82, and the second pass gives
// x = 61 the first non-zero value, 56/43 = 1; with radius 22, x = 59 would have it already.
TEST(ScreenBlur, SigmaSixtyFourBlursWithRadiusTwentyOne) {
  EXPECT_EQ(BlurRadiusOfSigma(64), 21);
  TBitmap32 bitmap = Edge();
  BoxBlurSigmaPower(bitmap, {0, 0, 199, 0}, 6);
  EXPECT_EQ(Blue(bitmap, 60), 0U);
  EXPECT_EQ(Blue(bitmap, 61), 1U);
  EXPECT_EQ(bitmap.Pixel(61, 0) >> 24, 255U);
  EXPECT_EQ(Blue(bitmap, 0), 0U);
  EXPECT_EQ(Blue(bitmap, 199), 255U);
}

TEST(ScreenBlur, SigmaOneLeavesOnlyThePremultiplyRoundTrip) {
  EXPECT_EQ(BlurRadiusOfSigma(1), 0);
  TBitmap32 bitmap(TBitmapKind::bkBitmap32, 2, 2);
  bitmap.Clear(0x0AC8C8C8);
  BoxBlurSigma(bitmap, {0, 0, 1, 1}, 1);
  EXPECT_EQ(bitmap.Pixel(1, 1), 0x0ACCCCCCU);
}

// A sigma too large for a radius blurs the whole span: every pixel of the edge becomes its mean, 100 * 255 / 200
// = 127 (rounded down). 2^33 / 3 and 2^40 / 3 lie past 32 bits, and 2^1100 is infinite.
TEST(ScreenBlur, AnAbsurdSigmaBlursTheWholeSpan) {
  for (const std::int32_t exponent : {33, 40, 1100}) {
    TBitmap32 bitmap = Edge();
    BoxBlurSigmaPower(bitmap, {0, 0, 199, 0}, exponent);
    for (const std::int32_t x : {0, 99, 100, 199}) EXPECT_EQ(Blue(bitmap, x), 127U) << exponent << " at " << x;
  }
  TBitmap32 widest = Edge();
  BoxBlur(widest, {0, 0, 199, 0}, std::numeric_limits<std::int32_t>::max(), false);
  EXPECT_EQ(Blue(widest, 0), 127U);
  EXPECT_EQ(Blue(widest, 199), 127U);
  EXPECT_EQ(BlurRadiusOfSigma(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(BlurRadiusOfSigma(-9), 0);
}

TEST(ScreenBlur, TransparentPixelsStayTransparent) {
  TBitmap32 bitmap(TBitmapKind::bkBitmap32, 50, 50);
  bitmap.Clear(0x00FF8040);
  BoxBlurSigma(bitmap, {0, 0, 49, 49}, 9);
  for (const std::uint32_t pixel : bitmap.Pixels()) ASSERT_EQ(pixel >> 24, 0U);
}

TEST(ScreenBlur, ARectangleLargerThanTheBitmapIsClipped) {
  TBitmap32 clipped = Edge(200, 3);
  TBitmap32 exact = Edge(200, 3);
  BoxBlurFixed(clipped, {-10, -10, 500, 500}, false);
  BoxBlurFixed(exact, {0, 0, 199, 2}, false);
  EXPECT_TRUE(std::ranges::equal(clipped.Pixels(), exact.Pixels()));
  // Far from the edge nothing moves; beside it the span is shorter than the window and averages what it has.
  EXPECT_EQ(Blue(exact, 0), 0U);
  EXPECT_GT(Blue(exact, 99), 0U);
}

// Outside the rectangle nothing changes.
TEST(ScreenBlur, OnlyTheRectangleIsBlurred) {
  TBitmap32 bitmap = Edge(200, 1);
  BoxBlurFixed(bitmap, {120, 0, 199, 0}, true);
  EXPECT_EQ(Blue(bitmap, 99), 0U);
  EXPECT_EQ(Blue(bitmap, 100), 255U);
}

TEST(ScreenBlur, StartUpPublishesTheTwoRoutines) {
  InitializeScreenBlur();
  ASSERT_NE(ScreenBlurState(), nullptr);
  EXPECT_EQ(ScreenBlurState()->BlurFixed, &BoxBlurFixed);
  EXPECT_EQ(ScreenBlurState()->BlurSigma, &BoxBlurSigmaPower);
  EXPECT_EQ(ScreenBlurState()->nOpacity, 70);
  ScreenBlurState()->lstMonitors.emplace_back();
  FinalizeScreenBlur();
  EXPECT_EQ(ScreenBlurState(), nullptr);
}

}  // namespace
}  // namespace velmar::test
