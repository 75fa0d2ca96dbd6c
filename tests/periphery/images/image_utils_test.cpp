// The conversions between image kinds, the image caches and the resource pictures.
#include <gtest/gtest.h>

#include "periphery/images/image_utils.h"
#include "support/log_capture.h"

namespace velmar::test {
namespace {

TBitmap32 Filled(TBitmapKind kind, std::uint32_t argb, std::int32_t size = 4) {
  TBitmap32 bitmap(kind, size, size);
  bitmap.Clear(argb);
  return bitmap;
}

class ImageUtils : public testing::Test {
 protected:
  ImageUtils() { InitializeImageUtils(); }
  ~ImageUtils() override {
    SetResourceModules(std::nullopt);
    FinalizeImageUtils();
  }

  // A resource module that has one PNG and counts the lookups.
  void InstallModule() {
    SetResourceModules(std::vector<TResourceLookup>{[this](std::string_view name) -> std::optional<TBytes> {
      ++m_nLookups;
      if (name == "Logo") return EncodePNG(Filled(TBitmapKind::bkGPBitmap, 0xFF00FF00));
      if (name == "Broken") return ToBytes("\x89PNG\r\n\x1a\nno more");
      return std::nullopt;
    }});
  }

  TLogCapture m_Log;
  int m_nLookups = 0;
};

TEST_F(ImageUtils, AConversionToItsOwnKindAnswersTheSameObject) {
  TBitmap32 vcl = Filled(TBitmapKind::bkVCLBitmap, 0xFF123456);
  TMaybeOwned<TBitmap32> same = ConvertToBitmap(&vcl);
  EXPECT_EQ(same.Get(), &vcl);
  EXPECT_FALSE(same.IsOwned());
  TBitmap32 bitmap32 = Filled(TBitmapKind::bkBitmap32, 0xFF123456);
  EXPECT_EQ(ConvertToBitmap32(&bitmap32).Get(), &bitmap32);
  TPicture picture;
  EXPECT_EQ(ConvertToPicture(&picture).Get(), &picture);

  // A clone for the drawing library's own kind, and new objects otherwise, with the same pixels.
  TBitmap32 gdi = Filled(TBitmapKind::bkGPBitmap, 0x80123456);
  for (const auto* converted : {ConvertToGPBitmap(&gdi).Get(), ConvertToBitmap(&gdi).Get()}) {
    EXPECT_NE(converted, &gdi);
  }
  TMaybeOwned<TBitmap32> fromVcl = ConvertToGPBitmap(&vcl);
  ASSERT_TRUE(fromVcl.IsOwned());
  EXPECT_EQ(fromVcl->Kind(), TBitmapKind::bkGPBitmap);
  EXPECT_EQ(fromVcl->Pixel(3, 3), 0xFF123456U);
  EXPECT_FALSE(ConvertToBitmap(nullptr));
}

TEST_F(ImageUtils, AGDIBitmapBecomesAPNGPictureAndBack) {
  TBitmap32 gdi = Filled(TBitmapKind::bkGPBitmap, 0x80FF0000);
  TMaybeOwned<TPicture> picture = ConvertToPicture(&gdi);
  ASSERT_TRUE(picture.IsOwned());
  EXPECT_EQ(picture->Graphic(), TGraphicKind::gkPNG);
  TMaybeOwned<TBitmap32> back = ConvertToGPBitmap(picture.Get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(0, 0), 0x80FF0000U);
  EXPECT_EQ(GetImageObjectWidth(picture.Get()), 4);

  TPicture other;
  other.LoadFromBytes(ToBytes("not an image"));
  try {
    ConvertTPictureToTGPBitmap(other);
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_TRUE(std::string_view(error.what())
                    .starts_with("BrivantoComponentsImageUtilsU.ConvertTPictureToTGPBitmap : TGPBitmap.Create(adapter) "
                                 "- E : "));
  }
}

TEST_F(ImageUtils, ThePNGEncoderIsFound) {
  std::string classID;
  EXPECT_EQ(GetEncoderClsid("image/png", classID), 0);
  EXPECT_FALSE(classID.empty());
  EXPECT_EQ(GetEncoderClsid("image/gif", classID), -1);
}

TEST_F(ImageUtils, ACachedResourceIsTheSamePictureUntilTakenOut) {
  InstallModule();
  TMaybeOwned<TPicture> first = LoadResourceIntoImage("Logo", true);
  ASSERT_TRUE(first);
  EXPECT_FALSE(first.IsOwned());
  EXPECT_EQ(LoadResourceIntoImage("Logo", true).Get(), first.Get());
  EXPECT_EQ(m_nLookups, 1);
  TMaybeOwned<TPicture> taken = LoadResourceIntoImage("Logo", false);
  EXPECT_EQ(taken.Get(), first.Get());
  EXPECT_TRUE(taken.IsOwned());
  EXPECT_EQ(CachedPicture("Logo"), nullptr);
}

TEST_F(ImageUtils, AFailedCachedLoadAnswersNoneWithoutSearchingAgain) {
  InstallModule();
  EXPECT_FALSE(LoadResourceIntoImage("Missing", true));
  EXPECT_TRUE(m_Log.Contains("BrivantoComponentsImageUtilsU.LoadResourceIntoImage: Name=Missing nil"));
  EXPECT_FALSE(LoadResourceIntoImage("Missing", true));
  EXPECT_EQ(m_nLookups, 1);

  EXPECT_FALSE(LoadResourceIntoImage("Broken", false));
  EXPECT_TRUE(m_Log.Contains("BrivantoComponentsImageUtilsU.LoadResourceIntoImage: Broken Exception E="));
}

TEST_F(ImageUtils, WithoutResourceModulesNothingIsFound) {
  EXPECT_FALSE(LoadResourceIntoImage("PngIconDefault", false));
  EXPECT_TRUE(m_Log.Contains("LoadResourceIntoImage: Name=PngIconDefault nil"));
  EXPECT_FALSE(FindResourceStream("PngIconDefault"));
}

TEST_F(ImageUtils, StoringInTheCachesUpdatesInPlaceAndAddsOnlyWhenAsked) {
  StoreImageInCaches("New", Filled(TBitmapKind::bkGPBitmap, 0xFF0000FF), false);
  EXPECT_EQ(CachedPicture("New"), nullptr);
  EXPECT_EQ(CachedBitmap32("New"), nullptr);
  EXPECT_EQ(CachedGPBitmap("New"), nullptr);

  StoreImageInCaches("Icon0", Filled(TBitmapKind::bkGPBitmap, 0xFF0000FF), true);
  TPicture* picture = CachedPicture("Icon0");
  TBitmap32* bitmap32 = CachedBitmap32("Icon0");
  TBitmap32* gdi = CachedGPBitmap("Icon0");
  ASSERT_TRUE(picture && bitmap32 && gdi);
  StoreImageInCaches("Icon0", Filled(TBitmapKind::bkGPBitmap, 0xFFFF0000), false);
  EXPECT_EQ(CachedPicture("Icon0"), picture);
  EXPECT_EQ(CachedBitmap32("Icon0"), bitmap32);
  EXPECT_EQ(CachedGPBitmap("Icon0"), gdi);
  EXPECT_EQ(bitmap32->Pixel(1, 1), 0xFFFF0000U);
  EXPECT_EQ(gdi->Pixel(1, 1), 0xFFFF0000U);
  ASSERT_NE(picture->Bitmap(), nullptr);
  EXPECT_EQ(picture->Bitmap()->Pixel(1, 1), 0xFFFF0000U);
}

TEST_F(ImageUtils, TheEndFreesTheLoadedResourceLibrariesWithALineEach) {
  SetResourceLibraryLoaded(TResourceLibrary::rlFonts, true);
  SetResourceLibraryLoaded(TResourceLibrary::rlIcons, true);
  FinalizeImageUtils();
  EXPECT_TRUE(m_Log.Contains("BrivantoComponentsResourceUtilsU.Done_FontsResourceDll : FontResources.dll freed"));
  EXPECT_TRUE(m_Log.Contains("BrivantoComponentsImageUtilsU.Done_IconsResourceDll : IconResources.dll freed"));
  EXPECT_FALSE(m_Log.Contains("GifResources.dll"));
  EXPECT_FALSE(IsResourceLibraryLoaded(TResourceLibrary::rlFonts));
  EXPECT_EQ(CachedPicture("Icon0"), nullptr);
}

}  // namespace
}  // namespace velmar::test
