// The image lists and their registry.
#include <gtest/gtest.h>

#include "core/component_support.h"
#include "periphery/images/image_lists.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

TBitmap32 Filled(std::int32_t size, std::uint32_t argb) {
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, size, size);
  bitmap.Clear(argb);
  return bitmap;
}

class ImageLists : public testing::Test {
 protected:
  ImageLists() {
    m_List.SetName("Test_16x16_PNG_Normal");
    for (int i = 0; i < 3; ++i) m_List.AddOrReplaceImage(-1, &m_Red, false);
  }

  TVelmarImageList m_List;
  TBitmap32 m_Red = Filled(16, 0xFFFF0000);
  TBitmap32 m_Blue = Filled(16, 0xFF0000FF);
};

TEST_F(ImageLists, AnIndexOutsideTheListAppends) {
  EXPECT_EQ(m_List.AddOrReplaceImage(-1, &m_Blue, false), 3);
  EXPECT_EQ(m_List.AddOrReplaceImage(7, &m_Blue, false), 4);
  EXPECT_EQ(m_List.Count(), 5);
  // Without an image nothing is added, and the index that it would have had is answered.
  EXPECT_EQ(m_List.AddOrReplaceImage(-1, nullptr, false), 5);
  EXPECT_EQ(m_List.Count(), 5);
}

// The old cell is freed first, so the new image takes that lowest free cell again.
TEST_F(ImageLists, ReplacingAnImageRefillsItsCellAndTheColourFollows) {
  EXPECT_EQ(m_List.GetDominantColor(1), 0x0000FFU);
  const std::int32_t before = m_List.AtlasID(1);
  EXPECT_EQ(m_List.AddOrReplaceImage(1, &m_Blue, false), 1);
  EXPECT_EQ(m_List.AtlasID(1), before);
  EXPECT_EQ(m_List.Atlas()->GetImageUsers(before), 1);
  EXPECT_EQ(m_List.GetDominantColor(1), 0xFF0000U);
  EXPECT_EQ(m_List.Image(1)->Pixel(0, 0), 0xFF0000FFU);
  TBitmap32 surface(TBitmapKind::bkVCLBitmap, 16, 16);
  m_List.DrawImage(TCanvas{&surface}, 1, 0, 0, {});
  EXPECT_EQ(surface.Pixel(8, 8), 0xFF0000FFU);
  EXPECT_EQ(m_List.GetDominantColor(99), clNone);
}

TEST_F(ImageLists, ALargerIconIsCutInThePlainListAndScaledInTheAtlas) {
  TBitmap32 large = Filled(32, 0xFF0000FF);
  large.SetPixel(31, 31, 0xFFFFFFFF);
  const std::int32_t index = m_List.AddOrReplaceImage(-1, &large, false);
  EXPECT_EQ(m_List.Image(index)->Width(), 16);
  EXPECT_EQ(m_List.Image(index)->Pixel(15, 15), 0xFF0000FFU);
  const TAtlasSize size = m_List.GetImageSize(index);
  EXPECT_EQ(size.cx, 20);
  EXPECT_EQ(size.cy, 20);
  EXPECT_EQ(m_List.GetImageSize(99).cx, 16);
}

TEST_F(ImageLists, ADisabledImageIsAThirdOfItsAlphaThroughTheAtlas) {
  TBitmap32 surface(TBitmapKind::bkVCLBitmap, 20, 20);
  m_List.DoDraw(0, {&surface}, 0, 0, false);
  EXPECT_EQ(surface.Pixel(5, 5), 0x554D4D4DU);
  surface.Clear(0);
  m_List.DoDraw(0, {&surface}, 0, 0, true);
  EXPECT_EQ(surface.Pixel(5, 5), 0xFFFF0000U);
}

// An image of the plain list alone, with no atlas cell: grey at 85/255 of its alpha, 100/255 under Carbon.
TEST_F(ImageLists, ADisabledImageWithoutACellIsTheListsOwnGrey) {
  TVelmarImageList list;
  list.AddImage(Filled(16, 0xFFFFFFFF));
  TBitmap32 surface(TBitmapKind::bkVCLBitmap, 16, 16);
  list.DoDraw(0, {&surface}, 0, 0, false);
  EXPECT_EQ(surface.Pixel(0, 0), 0x55FFFFFFU);
  SetActiveStyleName("Carbon");
  surface.Clear(0);
  list.DoDraw(0, {&surface}, 0, 0, false);
  EXPECT_EQ(surface.Pixel(0, 0), 0x64FFFFFFU);
  SetActiveStyleName("");
  // Without a cell nothing is drawn scaled.
  surface.Clear(0);
  list.DrawScaleImage({&surface}, 0, {0, 0, 8, 8}, {});
  EXPECT_EQ(surface.Pixel(0, 0), 0U);
}

TEST_F(ImageLists, TheDrawsGoThroughTheAtlasWithTheirEffects) {
  TBitmap32 surface(TBitmapKind::bkVCLBitmap, 40, 40);
  const TImageArg opacity[] = {TImageArg::Opacity(128)};
  m_List.DrawImage(TDeviceContext{&surface}, 0, 0, 0, opacity);
  EXPECT_EQ(surface.Pixel(0, 0), 0x80FF0000U);
  TGraphics graphics(surface);
  m_List.DrawImage(&graphics, 0, 20, 20, {});
  EXPECT_EQ(surface.Pixel(35, 35), 0xFFFF0000U);
  m_List.DrawScaleImage({&surface}, 0, {0, 20, 8, 8}, {});
  EXPECT_EQ(surface.Pixel(7, 27), 0xFFFF0000U);
}

TEST(ImageListRegistry, OneListForEachKindAndItsIconsIndices) {
  const TIconIdentifier abc = TIconIdentifier::Create("ABC", TIconType::itCompany, TIconDimension::id16x16,
                                                      TIconTheme::ithColor, TIconFormat::ifPNG);
  TBrivantoImageList* list = GetImageList(abc.ImageListID());
  EXPECT_EQ(GetImageList(abc.ImageListID()), list);
  EXPECT_EQ(list->Name(), "Company_16x16_PNG_Normal");
  EXPECT_TRUE(list->AllowUseDrawImage());

  EXPECT_EQ(GetIconImageIndex(abc), -1);
  TImageDescription desc;
  AddBitmapToImageList(abc, Filled(16, 0xFFFF0000), desc);
  EXPECT_EQ(desc.ImageList, list);
  EXPECT_EQ(desc.ImageIndex, 0);
  EXPECT_EQ(GetIconImageIndex(abc), 0);
  // The same icon again replaces its image.
  TPicture picture;
  picture.LoadFromBytes(EncodePNG(Filled(16, 0xFF0000FF)));
  AddPictureToImageList(abc, picture, desc);
  EXPECT_EQ(desc.ImageIndex, 0);
  EXPECT_EQ(list->GetDominantColor(0), 0xFF0000U);
}

TEST(ImageListRegistry, SVGIconsGoToAnSVGListByTheirText) {
  const TIconIdentifier svg = TIconIdentifier::Create("XYZ", TIconType::itCrypto, TIconDimension::id32x32,
                                                      TIconTheme::ithBlack, TIconFormat::ifSVG);
  TImageDescription desc;
  auto document = std::make_shared<TSVGDocument>();
  document->LoadFromText("<svg/>");
  AddSVGToImageList(svg, document, desc);
  auto* list = dynamic_cast<TSVGIconImageList*>(desc.ImageList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Name(), "Crypto_32x32_SVG_Normal");
  EXPECT_EQ(list->ImageName(desc.ImageIndex), "XYZ | Crypto | 32x32 | SVG | Normal");
  const std::int32_t index = desc.ImageIndex;
  AddSVGToImageList(svg, std::make_shared<TSVGDocument>(), desc);
  EXPECT_EQ(desc.ImageIndex, index);
  EXPECT_EQ(list->Count(), index + 1);
  // A bitmap cannot join an SVG list.
  AddBitmapToImageList(svg, Filled(16, 0xFFFFFFFF), desc);
  EXPECT_EQ(desc.ImageIndex, -1);
  EXPECT_EQ(desc.ImageList, list);
}

}  // namespace
}  // namespace velmar::test
