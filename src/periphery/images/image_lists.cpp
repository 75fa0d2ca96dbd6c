/*
 * Keeps icons as plain bitmaps with atlas copies, or as SVG documents, and remembers the index of
 * each icon in the list of its kind. The Add...ToImageList functions fetch or create the list,
 * look up the icon's former index, replace that image or append a new one, and record the result.
 * In a TVelmarImageList an image goes into the plain list, then the shared caches, then the atlas,
 * and m_dctAtlasID ties the list index to the atlas id. A list needs its final size before its
 * first image, because the atlas cells are measured from it at that moment.
 */
#include "periphery/images/image_lists.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "logging/log.h"
#include "periphery/images/image_utils.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// Cells are this much wider and higher than the list's images: a 16x16 list gets 20x20 cells and,
// with 16 rows, pages of 320x320 pixels. An image slightly larger than the list's size thus keeps
// its size in the atlas.
constexpr std::int32_t c_nAtlasMargin = 4;
constexpr std::int32_t c_nAtlasRows = 16;
// 85/255 is one third, the share that iatDisabled gives, so a disabled image is equally faint with
// or without the atlas.
constexpr std::uint8_t c_nDisabledAlpha = 85;
constexpr std::uint8_t c_nDisabledAlphaCarbon = 100;

constexpr TImageArg c_arDisabled[] = {{TImageArgType::iatDisabled, 0}};

// The grey of a disabled image in the plain list, at a share of its alpha.
TColorMatrix DisabledMatrix(std::uint8_t alpha) {
  // iatDisabled would fix the alpha at a third; grey and opacity given apart let the caller choose
  // it, so 100 gives about 0.39.
  const TImageArg args[] = {{TImageArgType::iatGrayScale, 0}, TImageArg::Opacity(alpha)};
  return MakeImageColorMatrix(args);
}

// The lists are held through their base class, as both concrete kinds share one dictionary.
// Nothing here removes a list, so the raw pointers handed out stay valid. An index counts within
// the list of the icon's own kind and means nothing without it.
struct TImageListRegistry {
  std::unordered_map<TImageListIdentifier, std::unique_ptr<TBrivantoImageList>> dctLists;
  std::unordered_map<TIconIdentifier, std::int32_t> dctIndices;
};

TImageListRegistry& Registry() {
  // Never deleted, so no destructor at exit takes the lists away from code that still points to
  // them.
  static TImageListRegistry& registry = *new TImageListRegistry;  // until the process ends, as the lists
  return registry;
}

std::string ImageListName(const TImageListIdentifier& id) {
  return fmt::format("{}_{}_{}_{}", IconTypeToString(id.IconType), IconDimensionToString(id.IconDimension),
                     IconFormatToString(id.IconFormat), IconDecorationToString(id.IconDecoration));
}

}  // namespace

void TBrivantoImageList::SetSize(std::int32_t a_nWidth, std::int32_t a_nHeight) {
  // Setting the same size again keeps the images.
  if (a_nWidth == m_nWidth && a_nHeight == m_nHeight) return;
  m_nWidth = a_nWidth;
  m_nHeight = a_nHeight;
  m_lstImages.clear();
}

const TBitmap32* TBrivantoImageList::Image(std::int32_t a_nIndex) const {
  if (a_nIndex < 0 || static_cast<std::size_t>(a_nIndex) >= m_lstImages.size()) return nullptr;
  return &m_lstImages[static_cast<std::size_t>(a_nIndex)];
}

void TBrivantoImageList::AddImage(const TBitmap32& a_Bitmap) {
  // DrawPlain uses the list's size as the source rectangle of every image, so one of another size
  // would be cut or read past its edge.
  if (a_Bitmap.Width() != m_nWidth || a_Bitmap.Height() != m_nHeight) {
    throw EInvalidOperation("Invalid image size");
  }
  m_lstImages.emplace_back(TBitmapKind::bkVCLBitmap).Assign(a_Bitmap);
}

void TBrivantoImageList::ReplaceImage(std::int32_t a_nIndex, const TBitmap32& a_Bitmap) {
  if (!Image(a_nIndex)) throw EListError(fmt::format("Invalid image index {}", a_nIndex));
  if (a_Bitmap.Width() != m_nWidth || a_Bitmap.Height() != m_nHeight) {
    throw EInvalidOperation("Invalid image size");
  }
  m_lstImages[static_cast<std::size_t>(a_nIndex)].Assign(a_Bitmap);
}

// The base class takes these calls without drawing and answers with clNone or the list's own size.
// TSVGIconImageList overrides none of them, so drawing from an SVG list has no effect.
void TBrivantoImageList::DrawImage(TCanvas, std::int32_t, std::int32_t, std::int32_t, TImageArgs) {}
void TBrivantoImageList::DrawImage(TGraphics*, std::int32_t, std::int32_t, std::int32_t, TImageArgs) {}
void TBrivantoImageList::DrawImage(TDeviceContext, std::int32_t, std::int32_t, std::int32_t, TImageArgs) {}
void TBrivantoImageList::DrawScaleImage(TDeviceContext, std::int32_t, const TIntRect&, TImageArgs) {}
TColor TBrivantoImageList::GetDominantColor(std::int32_t) { return clNone; }
TAtlasSize TBrivantoImageList::GetImageSize(std::int32_t) { return {m_nWidth, m_nHeight}; }

void TBrivantoImageList::DoDraw(std::int32_t a_nIndex, TCanvas a_Canvas, std::int32_t a_nX, std::int32_t a_nY,
                                bool a_bEnabled) {
  DrawPlain(a_Canvas.pSurface, a_nIndex, a_nX, a_nY,
            a_bEnabled ? std::nullopt : std::optional<std::uint8_t>(c_nDisabledAlpha));
}

void TBrivantoImageList::DrawPlain(TBitmap32* a_Surface, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                                   std::optional<std::uint8_t> a_DisabledAlpha) const {
  const TBitmap32* image = Image(a_nIndex);
  if (!a_Surface || !image) return;
  TGraphics graphics(*a_Surface);
  // Built for an enabled image too, with 255 as a filler, but then not passed on below, so the
  // image keeps its colours.
  const TColorMatrix matrix = DisabledMatrix(a_DisabledAlpha.value_or(255));
  graphics.DrawImage(*image, {0, 0, m_nWidth, m_nHeight}, {a_nX, a_nY, m_nWidth, m_nHeight},
                     a_DisabledAlpha ? &matrix : nullptr);
}

TVelmarImageList::TVelmarImageList() {
  // The base class starts at 24 bits; 32 is what lets DoDraw take its own path for disabled
  // images.
  SetColorDepth(32);
  m_bAllowUseDrawImage = true;
}

std::int32_t TVelmarImageList::AtlasID(std::int32_t a_nIndex) const {
  const auto found = m_dctAtlasID.find(a_nIndex);
  return found == m_dctAtlasID.end() ? -1 : found->second;
}

std::int32_t TVelmarImageList::AddOrReplaceImage(std::int32_t a_nIndex, const TBitmap32* a_Image, bool a_bSave) {
  std::int32_t target = -1;
  const bool ran = Guarded(
      [&] {
        // In a list of five images both -1 and 9 append, and the new image gets index 5.
        const bool appending = a_nIndex < 0 || a_nIndex >= Count();
        target = appending ? Count() : a_nIndex;
        // Not a failure: nothing is stored, nothing is logged, and the target index is still
        // returned.
        if (!a_Image) return;
        // A bitmap of the plain list's kind comes back as the caller's own object, so the resizing
        // below is done on a separate one.
        TMaybeOwned<TBitmap32> bitmap = ConvertToBitmap(a_Image);
        TBitmap32 plain(TBitmapKind::bkVCLBitmap);
        plain.Assign(*bitmap);
        if (plain.Width() != Width() || plain.Height() != Height()) plain.SetSize(Width(), Height());
        appending ? AddImage(plain) : ReplaceImage(target, plain);
        if (!ResourcePrefix().empty()) {
          // The key is the prefix followed by the index, so index 3 under the prefix "Icon" is
          // stored as "Icon3".
          StoreImageInCaches(ResourcePrefix() + std::to_string(target), *a_Image, a_bSave);
        }
        // The atlas gets the image as it was passed in, not the one fitted to the list's size.
        SetAtlasImage(target, *a_Image);
      },
      [&](const std::string&) {
        AppendLogCompError("TVelmarImageList.ReplaceImage: [Error] Name=\"{}\" ResourceName=\"{}{}\"", Name(),
                           ResourcePrefix(), a_nIndex);
      });
  return ran ? target : -1;
}

void TVelmarImageList::SetAtlasImage(std::int32_t a_nIndex, const TBitmap32& a_Image) {
  if (!m_Atlas) {
    m_Atlas = std::make_unique<TImageAtlas>(Name());
    m_Atlas->CreateAtlas(Width() + c_nAtlasMargin, Height() + c_nAtlasMargin, c_nAtlasRows);
  }
  // Freed before the new image is added, so the search for a cell can hand the old one out again
  // and a replacement on full pages needs no further page.
  if (const std::int32_t old = AtlasID(a_nIndex); old >= 0) m_Atlas->FreeImage(old);
  // The size is passed on purpose: the default would stretch a 16x16 image over its whole 20x20
  // cell.
  m_dctAtlasID.insert_or_assign(a_nIndex, m_Atlas->AddImage(a_Image, a_Image.Width(), a_Image.Height()));
}

// The result says whether the atlas is responsible, not whether something was drawn. False sends
// the caller to the plain list; a missing surface gives true, since the plain list could not draw
// on it either.
bool TVelmarImageList::DrawThroughAtlas(TBitmap32* a_Surface, std::int32_t a_nIndex, std::int32_t a_nX,
                                        std::int32_t a_nY, TImageArgs a_Args) const {
  const std::int32_t id = AtlasID(a_nIndex);
  if (id < 0 || !m_Atlas) return false;
  if (!a_Surface) return true;
  TGraphics graphics(*a_Surface);
  m_Atlas->DrawImage(id, &graphics, a_nX, a_nY, a_Args);
  return true;
}

void TVelmarImageList::DrawImage(TCanvas a_Canvas, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                                 TImageArgs a_Args) {
  // The plain list draws the image without the effects in a_Args.
  if (!DrawThroughAtlas(a_Canvas.pSurface, a_nIndex, a_nX, a_nY, a_Args))
    DrawPlain(a_Canvas.pSurface, a_nIndex, a_nX, a_nY);
}

void TVelmarImageList::DrawImage(TGraphics* a_Graphics, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                                 TImageArgs a_Args) {
  if (!a_Graphics) return;
  // The atlas draws with the caller's graphics object and so under its settings; the plain list
  // below makes a new one over the same target.
  if (const std::int32_t id = AtlasID(a_nIndex); id >= 0 && m_Atlas)
    return m_Atlas->DrawImage(id, a_Graphics, a_nX, a_nY, a_Args);
  DrawPlain(&a_Graphics->Target(), a_nIndex, a_nX, a_nY);
}

void TVelmarImageList::DrawImage(TDeviceContext a_Handle, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                                 TImageArgs a_Args) {
  if (!DrawThroughAtlas(a_Handle.pSurface, a_nIndex, a_nX, a_nY, a_Args))
    DrawPlain(a_Handle.pSurface, a_nIndex, a_nX, a_nY);
}

// Has no fallback to the plain list: an image without an atlas copy is not drawn. The rectangle is
// turned into edges, so X 10 with width 32 ends at 42.
void TVelmarImageList::DrawScaleImage(TDeviceContext a_Handle, std::int32_t a_nIndex, const TIntRect& a_Rect,
                                      TImageArgs a_Args) {
  const std::int32_t id = AtlasID(a_nIndex);
  if (id < 0 || !m_Atlas || !a_Handle.pSurface) return;
  TGraphics graphics(*a_Handle.pSurface);
  m_Atlas->DrawImage(id, &graphics, a_Rect.X, a_Rect.Y, a_Rect.X + a_Rect.Width, a_Rect.Y + a_Rect.Height, a_Args);
}

TColor TVelmarImageList::GetDominantColor(std::int32_t a_nIndex) {
  TBrivantoColor color;
  const std::int32_t id = AtlasID(a_nIndex);
  if (id < 0 || !m_Atlas || !m_Atlas->TryGetDominantColor(id, color)) return clNone;
  return color.ToColor();
}

TAtlasSize TVelmarImageList::GetImageSize(std::int32_t a_nIndex) {
  TAtlasImageInfo info;
  const std::int32_t id = AtlasID(a_nIndex);
  // The size in the atlas can differ from the list's: with 16x16 images and 20x20 cells, an 18x18
  // image reports 18x18 and a 24x24 one 20x20.
  if (id < 0 || !m_Atlas || !m_Atlas->TryGetImageInfo(id, info)) return {Width(), Height()};
  return {info.Rect.Width, info.Rect.Height};
}

// A disabled image of a 32-bit list: grey at a third of its alpha through the atlas, else the plain list's grey at
// 85/255 of it (100/255 under a Carbon style).
void TVelmarImageList::DoDraw(std::int32_t a_nIndex, TCanvas a_Canvas, std::int32_t a_nX, std::int32_t a_nY,
                              bool a_bEnabled) {
  // Enabled images are drawn from the plain list here, even when the atlas has a copy.
  if (a_bEnabled || ColorDepth() != 32) return TBrivantoImageList::DoDraw(a_nIndex, a_Canvas, a_nX, a_nY, a_bEnabled);
  if (DrawThroughAtlas(a_Canvas.pSurface, a_nIndex, a_nX, a_nY, c_arDisabled)) return;
  DrawPlain(a_Canvas.pSurface, a_nIndex, a_nX, a_nY, IsCarbonStyle() ? c_nDisabledAlphaCarbon : c_nDisabledAlpha);
}

std::int32_t TSVGIconImageList::Add(std::shared_ptr<TSVGDocument> a_SVG, std::string a_strName) {
  m_lstSVG.push_back({std::move(a_SVG), std::move(a_strName)});
  // Count is overridden to count the SVG items, so this is the place of the one just added.
  return Count() - 1;
}

void TSVGIconImageList::Replace(std::int32_t a_nIndex, std::shared_ptr<TSVGDocument> a_SVG) {
  if (a_nIndex < 0 || a_nIndex >= Count()) throw EListError(fmt::format("Invalid image index {}", a_nIndex));
  // Only the document changes; the item keeps the name it was added with.
  m_lstSVG[static_cast<std::size_t>(a_nIndex)].SVG = std::move(a_SVG);
}

const TSVGDocument* TSVGIconImageList::SVG(std::int32_t a_nIndex) const {
  if (a_nIndex < 0 || a_nIndex >= Count()) return nullptr;
  return m_lstSVG[static_cast<std::size_t>(a_nIndex)].SVG.get();
}

const std::string& TSVGIconImageList::ImageName(std::int32_t a_nIndex) const {
  // The function returns a reference, so the answer for a bad index needs an object that outlives
  // the call.
  static const std::string none;
  if (a_nIndex < 0 || a_nIndex >= Count()) return none;
  return m_lstSVG[static_cast<std::size_t>(a_nIndex)].strName;
}

TBrivantoImageList* GetImageList(const TImageListIdentifier& a_ID) {
  auto& lists = Registry().dctLists;
  if (const auto found = lists.find(a_ID); found != lists.end()) return found->second.get();
  std::unique_ptr<TBrivantoImageList> list;
  if (a_ID.IconFormat == TIconFormat::ifSVG) {
    list = std::make_unique<TSVGIconImageList>();
  } else {
    list = std::make_unique<TVelmarImageList>();
  }
  // Named before any image is added, because the atlas takes over the list's name when the first
  // one arrives.
  list->SetName(ImageListName(a_ID));
  return lists.emplace(a_ID, std::move(list)).first->second.get();
}

std::int32_t GetIconImageIndex(const TIconIdentifier& a_IconID) {
  const auto& indices = Registry().dctIndices;
  const auto found = indices.find(a_IconID);
  // A failed AddOrReplaceImage leaves -1 in the dictionary, which reads the same as no entry, so
  // the next attempt appends.
  return found == indices.end() ? -1 : found->second;
}

void AddPictureToImageList(const TIconIdentifier& a_IconID, const TPicture& a_Picture, TImageDescription& a_Desc) {
  // A picture that cannot be decoded makes the conversion throw; the exception reaches the caller
  // with a_Desc unchanged.
  const TMaybeOwned<TBitmap32> bitmap = ConvertToGPBitmap(&a_Picture);
  if (!bitmap) {
    a_Desc = TImageDescription::Create(-1, nullptr);
    return;
  }
  AddBitmapToImageList(a_IconID, *bitmap, a_Desc);
}

void AddBitmapToImageList(const TIconIdentifier& a_IconID, const TBitmap32& a_Bitmap, TImageDescription& a_Desc) {
  a_Desc = TImageDescription::Create(-1, nullptr);
  TBrivantoImageList* list = GetImageList(a_IconID.ImageListID());
  a_Desc.ImageList = list;
  // For an SVG list the cast gives null: the description then names the list with index -1, and
  // nothing is registered.
  if (auto* velmar = dynamic_cast<TVelmarImageList*>(list)) {
    // An unknown icon has index -1 and is appended; a known one is replaced in place, so
    // descriptions given out earlier show the new image.
    a_Desc.ImageIndex = velmar->AddOrReplaceImage(GetIconImageIndex(a_IconID), &a_Bitmap, true);
    Registry().dctIndices.insert_or_assign(a_IconID, a_Desc.ImageIndex);
  }
}

void AddSVGToImageList(const TIconIdentifier& a_IconID, std::shared_ptr<TSVGDocument> a_SVG,
                       TImageDescription& a_Desc) {
  a_Desc = TImageDescription::Create(-1, nullptr);
  TBrivantoImageList* list = GetImageList(a_IconID.ImageListID());
  a_Desc.ImageList = list;
  auto* svg = dynamic_cast<TSVGIconImageList*>(list);
  if (!svg) return;
  const std::int32_t index = GetIconImageIndex(a_IconID);
  if (index < 0) {
    // The icon's identifier becomes the item's name, which later replacements leave as it is.
    a_Desc.ImageIndex = svg->Add(std::move(a_SVG), a_IconID.ToString());
  } else {
    svg->Replace(index, std::move(a_SVG));
    a_Desc.ImageIndex = index;
  }
  Registry().dctIndices.insert_or_assign(a_IconID, a_Desc.ImageIndex);
}

}  // namespace velmar
