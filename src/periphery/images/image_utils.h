// The image utilities of the components: conversions between the image kinds, the three image caches by name, the
// pictures of resources, the optional resource libraries, and the dominant colour of an image.
//
// The conversions hold no state and run on any thread (the files thread converts the icons it loads). The caches,
// the resource modules and the style test are the connector thread's. InitializeImageUtils runs at the first
// initialisation, FinalizeImageUtils at DLLFinalize.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "periphery/images/draw_data_types.h"
#include "platform/image.h"

namespace velmar {

// What a conversion answers: a new object that the holder owns, or the very object it was given.
template <class T>
class TMaybeOwned {
 public:
  TMaybeOwned() = default;
  static TMaybeOwned Owned(std::unique_ptr<T> object) {
    TMaybeOwned result;
    result.m_pObject = object.get();
    result.m_Owned = std::move(object);
    return result;
  }
  static TMaybeOwned Same(T* object) {
    TMaybeOwned result;
    result.m_pObject = object;
    return result;
  }

  T* Get() const { return m_pObject; }
  T* operator->() const { return m_pObject; }
  T& operator*() const { return *m_pObject; }
  explicit operator bool() const { return m_pObject != nullptr; }
  bool IsOwned() const { return m_Owned != nullptr; }
  // The new object; null for the same one, which stays its owner's.
  std::unique_ptr<T> Release() {
    if (m_Owned) m_pObject = nullptr;
    return std::move(m_Owned);
  }

 private:
  T* m_pObject = nullptr;
  std::unique_ptr<T> m_Owned;
};

// Styles.

// A style is active and its name begins with "Carbon".
bool IsCarbonStyle();

// The image encoders. The one encoder is "image/png". The index of the last encoder of that type, -1 for none.
std::int32_t GetEncoderClsid(std::string_view a_strMimeType, std::string& a_strClassID);

// Image objects: a bitmap of one of the three kinds, or a picture.

std::int32_t GetImageObjectWidth(const TImageObject* a_Image);
std::int32_t GetImageObjectHeight(const TImageObject* a_Image);

TMaybeOwned<TBitmap32> ConvertToGPBitmap(const TImageObject* a_Image);
TMaybeOwned<TBitmap32> ConvertToBitmap32(const TImageObject* a_Image);
TMaybeOwned<TBitmap32> ConvertToBitmap(const TImageObject* a_Image);
TMaybeOwned<TPicture> ConvertToPicture(const TImageObject* a_Image);
// Throws, naming the step that failed.
std::unique_ptr<TBitmap32> ConvertTPictureToTGPBitmap(const TPicture& a_Picture);
// Clears the target to transparent and draws the source at (0, 0) in its own size.
void CopyGPBitmapInto(TBitmap32& a_Target, const TBitmap32& a_Source);

// Resources.

// Answers the bytes of a named resource, or none.
using TResourceLookup = std::function<std::optional<TBytes>(std::string_view a_strName)>;
// The modules that LoadResourceIntoImage searches, in order. This library loads none, and so has no list.
void SetResourceModules(std::optional<std::vector<TResourceLookup>> a_Modules);
// The two lookups of resource streams that the icon store asks; empty here.
void SetResourceStreamLookup(std::size_t a_nSlot, TResourceLookup a_Lookup);
// The first of the two that has the resource; none when neither does or neither is installed.
std::optional<TBytes> FindResourceStream(std::string_view a_strName);

// With `a_bCache` the cache keeps the picture (the answer is then not owned) and also keeps a failed lookup, which
// answers none from then on; without, a cached picture leaves the cache and the caller owns it.
TMaybeOwned<TPicture> LoadResourceIntoImage(std::string_view a_strName, bool a_bCache);
// Converts the bitmap for each cache: an entry of the name is updated in place, and a new one is kept only with
// `a_bAdd`.
void StoreImageInCaches(std::string_view a_strName, const TBitmap32& a_Bitmap, bool a_bAdd);
// Null when the cache has no such entry, or keeps none under it.
TPicture* CachedPicture(std::string_view a_strName);
TBitmap32* CachedBitmap32(std::string_view a_strName);
TBitmap32* CachedGPBitmap(std::string_view a_strName);

// The optional resource libraries, in the order of their release.
enum class TResourceLibrary : std::uint8_t { rlFonts, rlGifs, rlChat, rlImages, rlIcons };
// A library that a desktop build has loaded; the library itself loads none.
void SetResourceLibraryLoaded(TResourceLibrary a_Library, bool a_bLoaded);
bool IsResourceLibraryLoaded(TResourceLibrary a_Library);

void InitializeImageUtils();
// Frees the caches and the resource libraries.
void FinalizeImageUtils();

// The dominant colour.

struct TColorRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// clDefault when no pixel counts. The whole-image form leaves the last row and column out.
TColor GetDominantColor(const TImageObject* a_Image);
TColor GetDominantColor(const TImageObject* a_Image, const TColorRect& a_Rect);
// Up to a_nCount colours, the most frequent first.
void GetDominantColor(const TImageObject* a_Image, const TColorRect& a_Rect, std::int32_t a_nCount,
                      const TColorRect& a_Exclude, bool a_bMergeSimilar, std::vector<TColor>& a_lstColors);

float ColorDistance(TColor a, TColor b);
double ColorSaturation(TColor c);
double ColorLightness(TColor c);

// Colours and their counts, in a fixed order of enumeration.
struct THistogramEntry {
  TColor Color;
  std::int32_t nCount;
};
using TColorHistogram = std::vector<THistogramEntry>;
// The first entry closer than the threshold: the colour and count become that entry's.
bool FindSimilarColor(const TColorHistogram* a_Table, TColor& a_Color, std::int32_t& a_nCount, float a_dThreshold);

}  // namespace velmar
