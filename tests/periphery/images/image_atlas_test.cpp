// The atlas of an image list: its cells, their users, and drawing with effects.
#include <gtest/gtest.h>

#include "periphery/images/image_atlas.h"
#include "periphery/images/image_utils.h"

namespace velmar::test {
namespace {

TBitmap32 Filled(std::int32_t width, std::int32_t height, std::uint32_t argb) {
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, width, height);
  bitmap.Clear(argb);
  return bitmap;
}

class ImageAtlas : public testing::Test {
 protected:
  ImageAtlas() { m_Atlas.CreateAtlas(20, 20, 16); }

  // Fills cells up to the id.
  void AddUntil(std::int32_t id) {
    while (m_Atlas.AddImage(m_Image) < id) {
    }
  }

  TImageAtlas m_Atlas{"Company_16x16_PNG_Normal"};
  TBitmap32 m_Image = Filled(16, 16, 0xFFFF0000);
};

// Cells run down a column first; the first cell of the first page is never handed out.
TEST_F(ImageAtlas, IdSeventeenLiesInColumnOneRowOne) {
  EXPECT_EQ(m_Atlas.AddImage(m_Image), 1);
  AddUntil(17);
  TAtlasImageInfo info;
  ASSERT_TRUE(m_Atlas.TryGetImageInfo(17, info));
  EXPECT_EQ(info.Rect, (TIntRect{20, 20, 20, 20}));
  // Drawn at its own size, a smaller image keeps it in the cell's top-left corner.
  EXPECT_EQ(m_Atlas.AddImage(m_Image, 16, 16), 18);
  ASSERT_TRUE(m_Atlas.TryGetImageInfo(18, info));
  EXPECT_EQ(info.Rect, (TIntRect{20, 40, 16, 16}));
  ASSERT_NE(info.Bitmap, nullptr);
  EXPECT_EQ(info.Bitmap->Width(), 320);
  EXPECT_EQ(info.Bitmap->Pixel(25, 45), 0xFFFF0000U);
}

TEST_F(ImageAtlas, AFullPageOpensTheNextAtItsFirstCell) {
  AddUntil(255);
  EXPECT_EQ(m_Atlas.PageCount(), 1U);
  EXPECT_EQ(m_Atlas.AddImage(m_Image), 256);
  EXPECT_EQ(m_Atlas.PageCount(), 2U);
  TAtlasImageInfo info;
  ASSERT_TRUE(m_Atlas.TryGetImageInfo(256, info));
  EXPECT_EQ(info.Rect, (TIntRect{0, 0, 20, 20}));
  EXPECT_FALSE(m_Atlas.TryGetImageInfo(0, info));
  EXPECT_FALSE(m_Atlas.TryGetImageInfo(512, info));
  EXPECT_FALSE(m_Atlas.TryGetImageInfo(-1, info));
}

TEST_F(ImageAtlas, AFreedCellIsTheNextOneGivenOut) {
  AddUntil(8);
  m_Atlas.FreeImage(5);
  EXPECT_EQ(m_Atlas.AddImage(m_Image), 5);
  EXPECT_EQ(m_Atlas.AddImage(m_Image), 9);
}

TEST_F(ImageAtlas, UsersChangeByStepsAndNeverGoBelowZero) {
  AddUntil(3);
  EXPECT_EQ(m_Atlas.GetImageUsers(3), 1);
  EXPECT_TRUE(m_Atlas.SetImageUsers(3, 2));
  EXPECT_EQ(m_Atlas.GetImageUsers(3), 3);
  m_Atlas.FreeImage(3);  // one holder fewer; the cell stays
  EXPECT_EQ(m_Atlas.GetImageUsers(3), 2);
  EXPECT_TRUE(m_Atlas.SetImageUsers(3, -3));
  EXPECT_EQ(m_Atlas.GetImageUsers(3), 0);
  EXPECT_FALSE(m_Atlas.SetImageUsers(4096, 1));
  EXPECT_EQ(m_Atlas.GetImageUsers(4096), -1);
}

TEST_F(ImageAtlas, ALargerImageIsSqueezedIntoItsCell) {
  const TBitmap32 large = Filled(40, 40, 0xFF0000FF);
  const std::int32_t id = m_Atlas.AddImage(large, large.Width(), large.Height());
  TAtlasImageInfo info;
  ASSERT_TRUE(m_Atlas.TryGetImageInfo(id, info));
  EXPECT_EQ(info.Rect.Width, 20);
  EXPECT_EQ(info.Rect.Height, 20);
  EXPECT_EQ(info.Bitmap->Pixel(info.Rect.X + 19, info.Rect.Y + 19), 0xFF0000FFU);
}

TEST_F(ImageAtlas, EachImageKeepsItsDominantColour) {
  // Blue in 0xAARRGGBB is 0xFF0000 as a colour of the window library.
  const std::int32_t id = m_Atlas.AddImage(Filled(16, 16, 0xFF0000FF));
  TBrivantoColor color;
  ASSERT_TRUE(m_Atlas.TryGetDominantColor(id, color));
  EXPECT_EQ(color, (TBrivantoColor{0, 0, 255, 255}));
  EXPECT_EQ(color.ToColor(), 0xFF0000U);
  EXPECT_FALSE(m_Atlas.TryGetDominantColor(id + 1, color));
}

struct TEffectCase {
  const char* strName;
  std::vector<TImageArg> lstArgs;
  std::uint32_t nPixel;
  std::uint32_t nExpected;  // drawn over transparency
};

class AtlasEffects : public ImageAtlas, public testing::WithParamInterface<TEffectCase> {};

// "Disabled" scales alpha to a third; an opacity given after it replaces that; a solid colour keeps the alpha.
TEST_P(AtlasEffects, DrawWithTheirColourMatrix) {
  const std::int32_t id = m_Atlas.AddImage(Filled(16, 16, GetParam().nPixel));
  TBitmap32 target(TBitmapKind::bkGPBitmap, 20, 20);
  TGraphics graphics(target);
  m_Atlas.DrawImage(id, &graphics, 2, 2, GetParam().lstArgs);
  EXPECT_EQ(target.Pixel(5, 5), GetParam().nExpected);
  EXPECT_EQ(target.Pixel(0, 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasEffects,
    // Grey is 0.3 R + 0.59 G + 0.11 B: 77 for red, 255 for white.
    testing::Values(TEffectCase{"None", {}, 0xFFFFFFFF, 0xFFFFFFFF},
                    TEffectCase{"Disabled", {{TImageArgType::iatDisabled, 0}}, 0xFFFFFFFF, 0x55FFFFFF},
                    TEffectCase{"DisabledAtOpacity128",
                                {{TImageArgType::iatDisabled, 0}, TImageArg::Opacity(128)},
                                0xFFFFFFFF,
                                0x80FFFFFF},
                    TEffectCase{"DisabledRedAtOpacity128",
                                {{TImageArgType::iatDisabled, 0}, TImageArg::Opacity(128)},
                                0xFFFF0000,
                                0x804D4D4D},
                    TEffectCase{"GrayScaleKeepsAlpha", {{TImageArgType::iatGrayScale, 0}}, 0xC0FF0000, 0xC04D4D4D},
                    TEffectCase{"Opacity", {TImageArg::Opacity(64)}, 0xFFFFFFFF, 0x40FFFFFF},
                    TEffectCase{"SolidColour", {TImageArg::SolidColor(0x00102030)}, 0xFFFFFFFF, 0xFF102030},
                    // The grey shares off the diagonal stay: red gives 0.3 of itself to green and blue.
                    TEffectCase{"SolidColourAfterDisabled",
                                {{TImageArgType::iatDisabled, 0}, TImageArg::SolidColor(0x00000000)},
                                0xFFFF0000,
                                0xFF004D4D}),
    [](const auto& info) { return std::string(info.param.strName); });

TEST_F(ImageAtlas, AScaledDrawFillsItsRectangleAndAnEmptyOneDrawsNothing) {
  const std::int32_t id = m_Atlas.AddImage(m_Image);
  TBitmap32 target(TBitmapKind::bkGPBitmap, 40, 40);
  TGraphics graphics(target);
  m_Atlas.DrawImage(id, &graphics, 0, 0, 0, 10);
  EXPECT_EQ(target.Pixel(0, 0), 0U);
  m_Atlas.DrawImage(id, &graphics, 0, 0, 32, 32);
  EXPECT_EQ(target.Pixel(31, 31), 0xFFFF0000U);
  EXPECT_EQ(target.Pixel(32, 32), 0U);
  m_Atlas.DrawImage(id, nullptr, 0, 0);
}

}  // namespace
}  // namespace velmar::test
