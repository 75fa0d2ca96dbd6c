// The dominant colour of an image.
#include <gtest/gtest.h>

#include "core/component_support.h"
#include "periphery/images/image_utils.h"

namespace velmar::test {
namespace {

constexpr std::uint32_t c_nRed = 0xFFFF0000;  // 0x0000FF as a colour of the window library
constexpr std::uint32_t c_nGrey = 0xFF808080;

TBitmap32 Filled(std::int32_t width, std::int32_t height, std::uint32_t argb) {
  TBitmap32 bitmap(TBitmapKind::bkBitmap32, width, height);
  bitmap.Clear(argb);
  return bitmap;
}

TEST(DominantColor, PixelsBelowAlphaOneHundredDoNotCount) {
  const TBitmap32 faint = Filled(4, 4, 0x63FF0000);
  const TBitmap32 counted = Filled(4, 4, 0x64FF0000);
  EXPECT_EQ(GetDominantColor(&faint), clDefault);
  EXPECT_EQ(GetDominantColor(&counted), 0x0000FFU);
}

TEST(DominantColor, TheWholeImageFormLeavesOutTheLastRowAndColumn) {
  const TBitmap32 pixel = Filled(1, 1, c_nRed);
  EXPECT_EQ(GetDominantColor(&pixel), clDefault);
  TBitmap32 bitmap = Filled(3, 3, c_nGrey);
  for (std::int32_t i = 0; i < 3; ++i) {
    bitmap.SetPixel(2, i, c_nRed);
    bitmap.SetPixel(i, 2, c_nRed);
  }
  EXPECT_EQ(GetDominantColor(&bitmap), 0x808080U);
  EXPECT_EQ(GetDominantColor(&bitmap, {0, 0, 3, 3}), 0x0000FFU);
}

// Grey counts once whatever its area; red counts 1 × (1 + saturation 1) = 2.
TEST(DominantColor, ASaturatedColourOutweighsALargerGrey) {
  TBitmap32 bitmap = Filled(11, 11, c_nGrey);
  bitmap.SetPixel(5, 5, c_nRed);
  EXPECT_EQ(GetDominantColor(&bitmap), 0x0000FFU);
}

// The scan goes down each column: dark grey at (0, 0) is met first and wins the tie of single counts; being grey, it
// gives way to the darkest colour, or under a Carbon style to the lightest.
TEST(DominantColor, AGreyDominantGivesWayToTheDarkestOrUnderCarbonTheLightest) {
  TBitmap32 bitmap = Filled(3, 3, 0xFF404040);
  bitmap.SetPixel(0, 1, 0xFFC0C0C0);
  bitmap.SetPixel(1, 0, 0xFF101010);
  EXPECT_EQ(GetDominantColor(&bitmap), 0x101010U);
  SetActiveStyleName("Carbon Dark");
  EXPECT_EQ(GetDominantColor(&bitmap), 0xC0C0C0U);
  SetActiveStyleName("");
}

// Blue 196 lies 196 × 65/255 = 49.96 from black, blue 197 50.2.
TEST(DominantColor, MergingTakesColoursCloserThanFifty) {
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, 2, 1);
  bitmap.SetPixel(0, 0, 0xFF000000);
  bitmap.SetPixel(1, 0, 0xFF0000C4);
  std::vector<TColor> colors;
  GetDominantColor(&bitmap, {0, 0, 2, 1}, 2, {}, true, colors);
  EXPECT_EQ(colors, std::vector<TColor>{0x000000});
  GetDominantColor(&bitmap, {0, 0, 2, 1}, 2, {}, false, colors);
  EXPECT_EQ(colors.size(), 2U);
  bitmap.SetPixel(1, 0, 0xFF0000C5);
  GetDominantColor(&bitmap, {0, 0, 2, 1}, 2, {}, true, colors);
  EXPECT_EQ(colors.size(), 2U);
  EXPECT_FLOAT_EQ(ColorDistance(0x000000, 0xC40000), 196.0F * 65.0F / 255.0F);
}

// Weighted counts decide the order: red 3 × 2 = 6, blue 2 × 2 = 4, grey once.
TEST(DominantColor, ThePaletteFormListsTheMostFrequentFirstAndSkipsTheExclusion) {
  TBitmap32 bitmap = Filled(6, 1, c_nGrey);
  bitmap.SetPixel(0, 0, c_nRed);
  bitmap.SetPixel(1, 0, c_nRed);
  bitmap.SetPixel(2, 0, c_nRed);
  bitmap.SetPixel(3, 0, 0xFF0000FF);
  bitmap.SetPixel(4, 0, 0xFF0000FF);
  std::vector<TColor> colors;
  GetDominantColor(&bitmap, {0, 0, 6, 1}, 5, {}, false, colors);
  EXPECT_EQ(colors, (std::vector<TColor>{0x0000FF, 0xFF0000, 0x808080}));
  GetDominantColor(&bitmap, {0, 0, 6, 1}, 1, {0, 0, 3, 1}, false, colors);
  EXPECT_EQ(colors, std::vector<TColor>{0xFF0000});
}

TEST(DominantColor, OnlyPNGPicturesAndThirtyTwoBitBitmapsArePixelsRead) {
  TPicture png;
  png.LoadFromBytes(EncodePNG(Filled(3, 3, c_nRed)));
  EXPECT_EQ(GetDominantColor(&png), 0x0000FFU);
  TPicture other;
  other.AssignBitmap(Filled(3, 3, c_nRed));
  EXPECT_EQ(GetDominantColor(&other), clDefault);
  TBitmap32 bitmap(TBitmapKind::bkVCLBitmap, 3, 3);
  bitmap.Clear(c_nRed);
  bitmap.SetBitsPerPixel(8);
  EXPECT_EQ(GetDominantColor(&bitmap), clDefault);
  EXPECT_EQ(GetDominantColor(nullptr), clDefault);
}

TEST(DominantColor, SaturationAndLightness) {
  EXPECT_DOUBLE_EQ(ColorSaturation(0x000000), 0.0);
  EXPECT_DOUBLE_EQ(ColorSaturation(0x8080FF), (255.0 - 128.0) / 255.0);
  EXPECT_DOUBLE_EQ(ColorLightness(0x8080FF), (255.0 + 128.0) / 2.0 / 255.0);
}

}  // namespace
}  // namespace velmar::test
