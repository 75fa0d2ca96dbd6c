/*
 * Converts images between the bitmap kinds and pictures, loads pictures from resource modules, and
 * keeps three caches that hold an image under its name as a picture, a Bitmap32 and a GP bitmap.
 * The converters report through TMaybeOwned whether the caller got its own object back or a new
 * one. The caches exist from InitializeImageUtils to FinalizeImageUtils; without them lookups give
 * null, storing does nothing, and a loaded picture belongs to the caller. Everything shares the
 * one State object, which has no lock.
 */
#include "periphery/images/image_utils.h"

#include <fmt/format.h>

#include <array>
#include <map>

#include "core/component_support.h"
#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

struct TImageEncoder {
  std::string_view strMimeType;
  std::string_view strClassID;
};
// GetEncoderClsid returns the position in this table, so the order of the entries is part of its
// result.
constexpr TImageEncoder c_arEncoders[] = {{"image/png", "{8D3A2C41-6E57-4B19-A0F2-5C7E91D3B640}"}};

struct TResourceLibraryName {
  std::string_view strFile;
  std::string_view strRoutine;
};
// Indexed like arLibraries, by the value of TResourceLibrary. FinalizeImageUtils releases entries
// 0 to 2 and 3 to 4 as two groups, so a new entry has to fit those ranges as well as both array
// sizes.
constexpr std::array<TResourceLibraryName, 5> c_arLibraries = {{
    {"FontResources.dll", "BrivantoComponentsResourceUtilsU.Done_FontsResourceDll"},
    {"GifResources.dll", "BrivantoComponentsResourceUtilsU.Done_GifsResourceDll"},
    {"ChatResources.dll", "BrivantoComponentsResourceUtilsU.Done_ChatResourceDll"},
    {"ImageResources.dll", "BrivantoComponentsImageUtilsU.Done_ImagesResourceDll"},
    {"IconResources.dll", "BrivantoComponentsImageUtilsU.Done_IconsResourceDll"},
}};

// std::less<> lets find take a string_view without building a std::string for each lookup.
template <class T>
using TCache = std::map<std::string, std::unique_ptr<T>, std::less<>>;

// An optional without a value means that the part is not set up or already finalised, which
// differs from an empty cache: an empty one accepts new images.
struct TImageUtilsState {
  std::array<bool, 5> arLibraries{};
  std::optional<std::vector<TResourceLookup>> Modules;
  std::array<TResourceLookup, 2> arStreamLookups;
  std::optional<TCache<TPicture>> Pictures;
  std::optional<TCache<TBitmap32>> Bitmaps32;
  std::optional<TCache<TBitmap32>> GPBitmaps;
};

TImageUtilsState& State() {
  static TImageUtilsState& state = *new TImageUtilsState;  // tables are built on first use, never in a constructor
  return state;
}

// A cast of null gives null, so the functions below accept a null image and end at their last line
// with 0 or an empty result.
const TBitmap32* AsBitmap(const TImageObject* image) { return dynamic_cast<const TBitmap32*>(image); }
const TPicture* AsPicture(const TImageObject* image) { return dynamic_cast<const TPicture*>(image); }
bool IsKind(const TBitmap32* bitmap, TBitmapKind kind) { return bitmap && bitmap->Kind() == kind; }

std::unique_ptr<TBitmap32> NewBitmap(TBitmapKind kind, const TBitmap32& from) {
  auto bitmap = std::make_unique<TBitmap32>(kind);
  bitmap->Assign(from);
  return bitmap;
}

// Drawn with source copy at full size: the pixels as they are.
std::unique_ptr<TBitmap32> DrawnCopy(TBitmapKind kind, const TBitmap32& from) {
  auto bitmap = std::make_unique<TBitmap32>(kind, from.Width(), from.Height());
  TGraphics graphics(*bitmap);
  graphics.SetCompositingMode(TCompositingMode::cmSourceCopy);
  graphics.DrawImage(from, {0, 0, from.Width(), from.Height()}, {0, 0, from.Width(), from.Height()});
  return bitmap;
}

// The pixels of a picture's graphic; an empty bitmap for a graphic without pixels.
std::unique_ptr<TBitmap32> FromGraphic(TBitmapKind kind, const TPicture& picture) {
  if (const TBitmap32* pixels = picture.Bitmap()) return NewBitmap(kind, *pixels);
  return std::make_unique<TBitmap32>(kind);
}

// Each entry is freed under its own guard, so one that fails is logged by name and the others are
// still freed. A cache that does not exist is skipped.
template <class T, class Free>
void FreeCache(std::optional<TCache<T>>& cache, std::string_view strFailure, Free&& free) {
  if (!cache) return;
  for (auto& entry : *cache) {
    Guarded([&] { free(entry.second); },
            [&](const std::string&) { AppendLogCompError("{}\"{}\"", strFailure, entry.first); });
  }
  cache.reset();
}

// Null can mean three things: no cache, no such name, or a name stored with a null picture after a
// failed load.
template <class T>
T* Cached(const std::optional<TCache<T>>& cache, std::string_view name) {
  if (!cache) return nullptr;
  const auto found = cache->find(name);
  return found == cache->end() ? nullptr : found->second.get();
}

}  // namespace

bool IsCarbonStyle() { return ActiveStyleName().starts_with("Carbon"); }

// On an unknown type a_strClassID keeps its former value, so callers have to test for a negative
// result. The loop runs to the end, so the last match would win.
std::int32_t GetEncoderClsid(std::string_view a_strMimeType, std::string& a_strClassID) {
  std::int32_t index = -1;
  for (std::size_t i = 0; i < std::size(c_arEncoders); ++i) {
    if (c_arEncoders[i].strMimeType != a_strMimeType) continue;
    a_strClassID = c_arEncoders[i].strClassID;
    index = static_cast<std::int32_t>(i);
  }
  return index;
}

std::int32_t GetImageObjectWidth(const TImageObject* a_Image) {
  if (const TBitmap32* bitmap = AsBitmap(a_Image)) return bitmap->Width();
  if (const TPicture* picture = AsPicture(a_Image)) return picture->Width();
  return 0;
}

std::int32_t GetImageObjectHeight(const TImageObject* a_Image) {
  if (const TBitmap32* bitmap = AsBitmap(a_Image)) return bitmap->Height();
  if (const TPicture* picture = AsPicture(a_Image)) return picture->Height();
  return 0;
}

// Gives a new bitmap even when the input already is a GP bitmap, unlike the converters below,
// which pass their own kind through. The caller may change the result without touching the input.
TMaybeOwned<TBitmap32> ConvertToGPBitmap(const TImageObject* a_Image) {
  using enum TBitmapKind;
  const TBitmap32* bitmap = AsBitmap(a_Image);
  if (IsKind(bitmap, bkGPBitmap) || IsKind(bitmap, bkBitmap32)) {
    return TMaybeOwned<TBitmap32>::Owned(NewBitmap(bkGPBitmap, *bitmap));
  }
  if (IsKind(bitmap, bkVCLBitmap)) {
    // Through a Bitmap32 assigned from it.
    const auto temporary = NewBitmap(bkBitmap32, *bitmap);
    return TMaybeOwned<TBitmap32>::Owned(NewBitmap(bkGPBitmap, *temporary));
  }
  // A picture goes through its saved bytes and throws when these are not PNG; the other two bitmap
  // converters take the pixels of its graphic directly and give an empty bitmap if there are none.
  if (const TPicture* picture = AsPicture(a_Image)) {
    return TMaybeOwned<TBitmap32>::Owned(ConvertTPictureToTGPBitmap(*picture));
  }
  return {};
}

TMaybeOwned<TBitmap32> ConvertToBitmap32(const TImageObject* a_Image) {
  using enum TBitmapKind;
  const TBitmap32* bitmap = AsBitmap(a_Image);
  // The result is the input itself with its const cast away: writing to it changes the caller's
  // bitmap, which has to outlive the result.
  if (IsKind(bitmap, bkBitmap32)) return TMaybeOwned<TBitmap32>::Same(const_cast<TBitmap32*>(bitmap));
  if (IsKind(bitmap, bkGPBitmap)) return TMaybeOwned<TBitmap32>::Owned(DrawnCopy(bkBitmap32, *bitmap));
  if (IsKind(bitmap, bkVCLBitmap)) return TMaybeOwned<TBitmap32>::Owned(NewBitmap(bkBitmap32, *bitmap));
  if (const TPicture* picture = AsPicture(a_Image)) {
    return TMaybeOwned<TBitmap32>::Owned(FromGraphic(bkBitmap32, *picture));
  }
  return {};
}

// Works as ConvertToBitmap32 does, with the VCL kind as the one that is passed through unchanged.
// Code that wants to alter the result needs a copy first, as AddOrReplaceImage makes.
TMaybeOwned<TBitmap32> ConvertToBitmap(const TImageObject* a_Image) {
  using enum TBitmapKind;
  const TBitmap32* bitmap = AsBitmap(a_Image);
  if (IsKind(bitmap, bkVCLBitmap)) return TMaybeOwned<TBitmap32>::Same(const_cast<TBitmap32*>(bitmap));
  if (IsKind(bitmap, bkGPBitmap)) return TMaybeOwned<TBitmap32>::Owned(DrawnCopy(bkVCLBitmap, *bitmap));
  if (IsKind(bitmap, bkBitmap32)) return TMaybeOwned<TBitmap32>::Owned(NewBitmap(bkVCLBitmap, *bitmap));
  if (const TPicture* picture = AsPicture(a_Image)) {
    return TMaybeOwned<TBitmap32>::Owned(FromGraphic(bkVCLBitmap, *picture));
  }
  return {};
}

TMaybeOwned<TPicture> ConvertToPicture(const TImageObject* a_Image) {
  using enum TBitmapKind;
  const TBitmap32* bitmap = AsBitmap(a_Image);
  if (IsKind(bitmap, bkGPBitmap)) {
    std::string classID;
    // The class id itself is not used further; the lookup only makes sure that the table has a PNG
    // entry before encoding.
    if (GetEncoderClsid("image/png", classID) < 0) throw EInvalidOperation("No PNG encoder");
    auto picture = std::make_unique<TPicture>();
    // The bitmap is encoded as PNG and loaded back, so the picture holds PNG data rather than a
    // bare bitmap as in the branch below.
    picture->LoadFromBytes(EncodePNG(*bitmap));
    return TMaybeOwned<TPicture>::Owned(std::move(picture));
  }
  if (IsKind(bitmap, bkBitmap32) || IsKind(bitmap, bkVCLBitmap)) {
    auto picture = std::make_unique<TPicture>();
    picture->AssignBitmap(*bitmap);
    return TMaybeOwned<TPicture>::Owned(std::move(picture));
  }
  // Passed through as it is, under the same rule as a bitmap of the wanted kind: the caller still
  // owns it.
  if (const TPicture* picture = AsPicture(a_Image)) return TMaybeOwned<TPicture>::Same(const_cast<TPicture*>(picture));
  return {};
}

// Saving and decoding have separate handlers so that the message tells which step failed. The
// original exception type is lost, and its text ends the new message.
std::unique_ptr<TBitmap32> ConvertTPictureToTGPBitmap(const TPicture& a_Picture) {
  TBytes stream;
  try {
    stream = a_Picture.SaveToBytes();
  } catch (const std::exception& error) {
    throw Exception(std::string("BrivantoComponentsImageUtilsU.ConvertTPictureToTGPBitmap : "
                                "a_Image.Graphic.SaveToStream(MemoryStream) - E : ") +
                    error.what());
  }
  try {
    if (!IsPNG(stream)) throw EInvalidOperation("The graphic has no decodable format");
    TPNGImage image = DecodePNG(stream);
    return std::make_unique<TBitmap32>(std::move(image.Bitmap));
  } catch (const std::exception& error) {
    throw Exception(
        std::string("BrivantoComponentsImageUtilsU.ConvertTPictureToTGPBitmap : TGPBitmap.Create(adapter) - E : ") +
        error.what());
  }
}

void CopyGPBitmapInto(TBitmap32& a_Target, const TBitmap32& a_Source) {
  TGraphics graphics(a_Target);
  // Cleared first so that nothing of the old image remains where the new one is transparent or
  // smaller. The target keeps its own size, and the source is drawn unscaled from the top left
  // corner.
  graphics.Clear(0);
  graphics.DrawImage(a_Source, {0, 0, a_Source.Width(), a_Source.Height()},
                     {0, 0, a_Source.Width(), a_Source.Height()});
}

void SetResourceModules(std::optional<std::vector<TResourceLookup>> a_Modules) {
  State().Modules = std::move(a_Modules);
}

void SetResourceStreamLookup(std::size_t a_nSlot, TResourceLookup a_Lookup) {
  // A slot other than 0 or 1 throws std::out_of_range.
  State().arStreamLookups.at(a_nSlot) = std::move(a_Lookup);
}

std::optional<TBytes> FindResourceStream(std::string_view a_strName) {
  // Slot 0 is asked before slot 1, and the first that returns a value wins, even if its bytes are
  // empty.
  for (const TResourceLookup& lookup : State().arStreamLookups) {
    if (!lookup) continue;
    if (auto bytes = lookup(a_strName)) return bytes;
  }
  return std::nullopt;
}

// Looks in the cache, then asks the modules in order, then stores what it found if asked to.
// a_bCache also decides who owns the result: with it the cache keeps the picture and the caller
// borrows it, without it the caller owns it.
TMaybeOwned<TPicture> LoadResourceIntoImage(std::string_view a_strName, bool a_bCache) {
  TImageUtilsState& state = State();
  TMaybeOwned<TPicture> result;
  Guarded(
      [&] {
        if (state.Pictures) {
          if (const auto found = state.Pictures->find(a_strName); found != state.Pictures->end()) {
            if (a_bCache) {
              result = TMaybeOwned<TPicture>::Same(found->second.get());
            } else {
              // The picture is moved out before the entry is erased, because erasing would destroy
              // it. The next load of this name goes to the modules again.
              result = TMaybeOwned<TPicture>::Owned(std::move(found->second));
              state.Pictures->erase(found);
            }
            return;
          }
        }
        std::unique_ptr<TPicture> picture;
        // Without a module list the loop does not run, and the name is treated as not found.
        for (const TResourceLookup& module : state.Modules.value_or(std::vector<TResourceLookup>{})) {
          const std::optional<TBytes> stream = module ? module(a_strName) : std::nullopt;
          if (!stream) continue;
          picture = std::make_unique<TPicture>();
          if (!Guarded([&] { picture->LoadFromBytes(*stream); },
                       [&](const std::string& error) {
                         ReportSilentError(nullptr, fmt::format("BrivantoComponentsImageUtilsU.LoadResourceIntoImage: "
                                                                "{} Exception E={}",
                                                                a_strName, error));
                       })) {
            // A picture that failed to load is dropped, so the caller gets null and not a
            // half-filled object.
            picture.reset();
          }
          // The first module that has the name decides, even if its data could not be loaded;
          // later modules are not asked.
          break;
        }
        if (!picture)
          AppendLogComponents("BrivantoComponentsImageUtilsU.LoadResourceIntoImage: Name={} nil", a_strName);
        // A null picture is stored too, so later loads of a missing name are answered from the
        // cache without asking the modules or logging again.
        if (a_bCache && state.Pictures) {
          // Taken before the move, after which picture is null.
          TPicture* kept = picture.get();
          state.Pictures->insert_or_assign(std::string(a_strName), std::move(picture));
          result = TMaybeOwned<TPicture>::Same(kept);
        } else {
          result = TMaybeOwned<TPicture>::Owned(std::move(picture));
        }
      },
      [&](const std::string& error) {
        // Clears whatever was set before the failure, so the caller sees an empty result.
        result = {};
        ReportSilentError(
            nullptr,
            fmt::format("BrivantoComponentsImageUtilsU.LoadResourceIntoImage: {} - Exception E={}", a_strName, error));
      });
  return result;
}

// A name that a cache already holds is updated whatever a_bAdd says; the flag only decides whether
// a new name is added. The three caches are handled apart, so a name may be in one and not in
// another.
void StoreImageInCaches(std::string_view a_strName, const TBitmap32& a_Bitmap, bool a_bAdd) {
  TImageUtilsState& state = State();
  if (state.Pictures) {
    TMaybeOwned<TPicture> fresh = ConvertToPicture(&a_Bitmap);
    if (TPicture* kept = Cached(state.Pictures, a_strName)) {
      // Assigned in place: the cached object keeps its address, and code that holds a pointer to
      // it sees the new image.
      kept->Assign(*fresh);
    } else if (a_bAdd && fresh) {
      // Replaces the null entry that a failed load may have left under this name, which a plain
      // insert would not do.
      state.Pictures->insert_or_assign(std::string(a_strName), fresh.Release());
    }
  }
  if (state.Bitmaps32) {
    TMaybeOwned<TBitmap32> fresh = ConvertToBitmap32(&a_Bitmap);
    if (TBitmap32* kept = Cached(state.Bitmaps32, a_strName)) {
      kept->Assign(*fresh);
    } else if (a_bAdd && fresh) {
      state.Bitmaps32->insert_or_assign(std::string(a_strName), fresh.Release());
    }
  }
  if (state.GPBitmaps) {
    TMaybeOwned<TBitmap32> fresh = ConvertToGPBitmap(&a_Bitmap);
    if (TBitmap32* kept = Cached(state.GPBitmaps, a_strName)) {
      // Drawn into the existing bitmap instead of assigned, so the cached one keeps its size even
      // if the new image has another.
      CopyGPBitmapInto(*kept, *fresh);
    } else if (a_bAdd && fresh) {
      state.GPBitmaps->insert_or_assign(std::string(a_strName), fresh.Release());
    }
  }
}

// The cache owns what these three return. The pointers end with FinalizeImageUtils, and a picture
// also leaves the cache when LoadResourceIntoImage is called for it without caching.
TPicture* CachedPicture(std::string_view a_strName) { return Cached(State().Pictures, a_strName); }
TBitmap32* CachedBitmap32(std::string_view a_strName) { return Cached(State().Bitmaps32, a_strName); }
TBitmap32* CachedGPBitmap(std::string_view a_strName) { return Cached(State().GPBitmaps, a_strName); }

void SetResourceLibraryLoaded(TResourceLibrary a_Library, bool a_bLoaded) {
  State().arLibraries.at(static_cast<std::size_t>(a_Library)) = a_bLoaded;
}

bool IsResourceLibraryLoaded(TResourceLibrary a_Library) {
  return State().arLibraries.at(static_cast<std::size_t>(a_Library));
}

void InitializeImageUtils() {
  TImageUtilsState& state = State();
  // Built only when absent, so a second call keeps the images already cached.
  if (!state.Pictures) state.Pictures.emplace();
  if (!state.Bitmaps32) state.Bitmaps32.emplace();
  if (!state.GPBitmaps) state.GPBitmaps.emplace();
}

void FinalizeImageUtils() {
  TImageUtilsState& state = State();
  // Both bounds are included, so release(3, 4) covers two libraries.
  const auto release = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
      // Reads and clears the flag in one step, so a library is logged once and a second
      // finalisation passes over it.
      if (!std::exchange(state.arLibraries[i], false)) continue;
      AppendLogComponents("{} : {} freed", c_arLibraries[i].strRoutine, c_arLibraries[i].strFile);
    }
  };
  // The first module: fonts, animations, chat images.
  release(0, 2);
  // The second: the caches, the module list, then the image and icon libraries.
  FreeCache(state.Pictures, "FreeVelmarImageDictionary: [Error] Name=", [](auto& object) { object.reset(); });
  FreeCache(state.GPBitmaps, "FreeVelmarGDIPImageDictionary: [Error] Name=", [](auto& object) { object.reset(); });
  FreeCache(state.Bitmaps32, "FreeVelmarBitmap32ImageDictionary: [Error] Name=", [](auto& object) { object.reset(); });
  // Loads after this find no modules until SetResourceModules is called again.
  state.Modules.reset();
  release(3, 4);
}

}  // namespace velmar
