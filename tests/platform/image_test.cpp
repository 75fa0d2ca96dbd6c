// Bitmaps, pictures and the drawing surface.
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/image.h"

namespace velmar::test {
namespace {

TEST(Image, APNGKeepsItsPixelsAndTellsWhetherItHasAlpha) {
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, 2, 1);
  bitmap.SetPixel(0, 0, 0x80FF0000);
  bitmap.SetPixel(1, 0, 0xFF00FF00);
  TPicture picture;
  picture.LoadFromBytes(EncodePNG(bitmap));
  ASSERT_EQ(picture.Graphic(), TGraphicKind::gkPNG);
  EXPECT_TRUE(picture.HasAlpha());
  ASSERT_NE(picture.Bitmap(), nullptr);
  EXPECT_EQ(picture.Bitmap()->Pixel(0, 0), 0x80FF0000U);
  EXPECT_EQ(picture.Bitmap()->Pixel(1, 0), 0xFF00FF00U);
}

TEST(Image, OtherBytesAreKeptWithoutPixelsAndADamagedPNGThrows) {
  TPicture picture;
  picture.LoadFromBytes(ToBytes("GIF89a..."));
  EXPECT_EQ(picture.Graphic(), TGraphicKind::gkOther);
  EXPECT_EQ(picture.Bitmap(), nullptr);
  EXPECT_EQ(picture.SaveToBytes(), ToBytes("GIF89a..."));

  TBytes png = EncodePNG(TBitmap32(TBitmapKind::bkGPBitmap, 4, 4));
  // Half of the file still starts with the PNG signature, so it counts as a damaged PNG and throws
  // instead of being kept as gkOther.
  png.resize(png.size() / 2);
  EXPECT_THROW(picture.LoadFromBytes(png), EReadError);
}

TEST(Image, ANewCanvasSizeCutsAndPadsWithoutScaling) {
  TBitmap32 bitmap(TBitmapKind::bkVCLBitmap, 2, 2);
  bitmap.Clear(0xFFFFFFFF);
  // From 2x2 to 3x1: the second row is cut and a transparent third column is added, where scaling
  // would have made it white.
  bitmap.SetSize(3, 1);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFFFFFFFFU);
  EXPECT_EQ(bitmap.Pixel(1, 0), 0xFFFFFFFFU);
  EXPECT_EQ(bitmap.Pixel(2, 0), 0U);
  EXPECT_THROW(bitmap.Pixel(0, 1), ERangeError);
}

// c·a/255 to nearest; back c·255/a half to even: 8·255/10 = 204, and 64·255/128 = 127.5 goes to 128.
TEST(Image, PremultiplyingRoundsToNearestAndBackHalfToEven) {
  // 200·10/255 = 7.84 rounds to 8. The way back gives 204 and not 200, so a round trip at low
  // alpha loses precision.
  EXPECT_EQ(PremultiplyPixel(0x0AC8C8C8), 0x0A080808U);
  EXPECT_EQ(UnpremultiplyPixel(0x0A080808), 0x0ACCCCCCU);
  EXPECT_EQ(UnpremultiplyPixel(0x80004040), 0x80008080U);
  // Alpha 0 leaves nothing to divide by and gives 0 whatever the colour.
  EXPECT_EQ(UnpremultiplyPixel(0x00FFFFFF), 0U);
  EXPECT_EQ(UnpremultiplyPixel(0x10FF0000), 0x10FF0000U);  // at most 255
}

TEST(Image, ADrawIsScaledAndComposedOverWhatIsThere) {
  TBitmap32 image(TBitmapKind::bkGPBitmap, 1, 1);
  image.SetPixel(0, 0, 0x80FFFFFF);
  TBitmap32 target(TBitmapKind::bkGPBitmap, 3, 3);
  target.Clear(0xFF000000);
  TGraphics graphics(target);
  // The rectangles are left, top, width and height: {1, 1, 2, 2} covers pixels 1 and 2 both ways
  // and leaves (0, 0) black.
  graphics.DrawImage(image, {0, 0, 1, 1}, {1, 1, 2, 2});
  // Half-transparent white over black: 128 of 255 white.
  EXPECT_EQ(target.Pixel(1, 1), 0xFF808080U);
  EXPECT_EQ(target.Pixel(2, 2), 0xFF808080U);
  EXPECT_EQ(target.Pixel(0, 0), 0xFF000000U);

  graphics.SetCompositingMode(TCompositingMode::cmSourceCopy);
  // Source copy replaces the pixel, alpha included, so the opaque black below adds nothing.
  graphics.DrawImage(image, {0, 0, 1, 1}, {0, 0, 1, 1});
  EXPECT_EQ(target.Pixel(0, 0), 0x80FFFFFFU);
}

TEST(Image, BilinearScalingMixesPremultipliedNeighbours) {
  // Opaque red beside transparent: halfway between them is red at half alpha, not a darkened red.
  TBitmap32 image(TBitmapKind::bkGPBitmap, 2, 1);
  image.SetPixel(0, 0, 0xFFFF0000);
  // Blue without alpha: premultiplied it is 0, so none of it may tint the mixed pixels.
  image.SetPixel(1, 0, 0x000000FF);
  TBitmap32 target(TBitmapKind::bkGPBitmap, 4, 1);
  TGraphics graphics(target);
  graphics.SetCompositingMode(TCompositingMode::cmSourceCopy);
  graphics.DrawImage(image, {0, 0, 2, 1}, {0, 0, 4, 1});
  // Target x = 1 samples source x = 0.25, x = 2 samples 0.75.
  EXPECT_EQ(target.Pixel(0, 0), 0xFFFF0000U);
  // Three quarters red: alpha is 255·0.75 = 191.25, or 0xBF. Premultiplied red is the same, so
  // dividing by alpha gives full red again. The next pixel has alpha 63.75, rounded to 0x40.
  EXPECT_EQ(target.Pixel(1, 0), 0xBFFF0000U);
  EXPECT_EQ(target.Pixel(2, 0), 0x40FF0000U);
}

}  // namespace
}  // namespace velmar::test
