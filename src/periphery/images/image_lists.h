// The image lists of the components and the registry that gives every kind of icon its one list. A list keeps its
// images as bitmaps of its own size (the plain image list) and, for the lists of bitmaps, a copy of each in an atlas
// from which they are drawn with effects. All of it is used on the connector thread; the registry's lists and
// dictionaries live until the process ends.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/market/icon_types.h"
#include "periphery/images/image_atlas.h"

namespace velmar {

// The drawing targets of the window library: a control's canvas and a device context, each over a bitmap.
struct TCanvas {
  TBitmap32* pSurface = nullptr;
};
struct TDeviceContext {
  TBitmap32* pSurface = nullptr;
};

class TBrivantoImageList {
 public:
  TBrivantoImageList() = default;
  virtual ~TBrivantoImageList() = default;
  TBrivantoImageList(const TBrivantoImageList&) = delete;
  TBrivantoImageList& operator=(const TBrivantoImageList&) = delete;

  const std::string& Name() const { return m_strName; }
  void SetName(std::string a_strName) { m_strName = std::move(a_strName); }
  std::int32_t Width() const { return m_nWidth; }
  std::int32_t Height() const { return m_nHeight; }
  // Changing the size empties the list, as the window library's image lists do.
  void SetSize(std::int32_t a_nWidth, std::int32_t a_nHeight);
  std::int32_t ColorDepth() const { return m_nColorDepth; }
  void SetColorDepth(std::int32_t a_nBits) { m_nColorDepth = a_nBits; }
  const std::string& ResourcePrefix() const { return m_strResourcePrefix; }
  void SetResourcePrefix(std::string a_strPrefix) { m_strResourcePrefix = std::move(a_strPrefix); }
  bool AllowUseDrawImage() const { return m_bAllowUseDrawImage; }
  virtual std::int32_t Count() const { return static_cast<std::int32_t>(m_lstImages.size()); }

  // The plain list's image; null outside it.
  const TBitmap32* Image(std::int32_t a_nIndex) const;
  // Appends or replaces, without a mask; the bitmap must have the list's size.
  void AddImage(const TBitmap32& a_Bitmap);
  void ReplaceImage(std::int32_t a_nIndex, const TBitmap32& a_Bitmap);

  virtual void DrawImage(TCanvas a_Canvas, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                         TImageArgs a_Args);
  virtual void DrawImage(TGraphics* a_Graphics, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                         TImageArgs a_Args);
  virtual void DrawImage(TDeviceContext a_Handle, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                         TImageArgs a_Args);
  virtual void DrawScaleImage(TDeviceContext a_Handle, std::int32_t a_nIndex, const TIntRect& a_Rect,
                              TImageArgs a_Args);
  virtual TColor GetDominantColor(std::int32_t a_nIndex);
  virtual TAtlasSize GetImageSize(std::int32_t a_nIndex);
  // The window library's drawing of one image, for a control that draws it enabled or not.
  virtual void DoDraw(std::int32_t a_nIndex, TCanvas a_Canvas, std::int32_t a_nX, std::int32_t a_nY, bool a_bEnabled);

 protected:
  // The plain list's image, drawn over the target; disabled images are grey at that share of their alpha.
  void DrawPlain(TBitmap32* a_Surface, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                 std::optional<std::uint8_t> a_DisabledAlpha = std::nullopt) const;

  bool m_bAllowUseDrawImage = false;

 private:
  std::string m_strName;
  std::string m_strResourcePrefix;
  std::int32_t m_nWidth = 16;
  std::int32_t m_nHeight = 16;
  std::int32_t m_nColorDepth = 24;
  std::vector<TBitmap32> m_lstImages;
};

class TVelmarImageList final : public TBrivantoImageList {
 public:
  TVelmarImageList();

  // Appends when the index is negative or not below Count. Returns the index, or -1 on a failure, which is logged.
  std::int32_t AddOrReplaceImage(std::int32_t a_nIndex, const TBitmap32* a_Image, bool a_bSave);
  const TImageAtlas* Atlas() const { return m_Atlas.get(); }
  // -1 for none.
  std::int32_t AtlasID(std::int32_t a_nIndex) const;

  void DrawImage(TCanvas a_Canvas, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                 TImageArgs a_Args) override;
  void DrawImage(TGraphics* a_Graphics, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                 TImageArgs a_Args) override;
  void DrawImage(TDeviceContext a_Handle, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                 TImageArgs a_Args) override;
  void DrawScaleImage(TDeviceContext a_Handle, std::int32_t a_nIndex, const TIntRect& a_Rect,
                      TImageArgs a_Args) override;
  TColor GetDominantColor(std::int32_t a_nIndex) override;
  TAtlasSize GetImageSize(std::int32_t a_nIndex) override;
  void DoDraw(std::int32_t a_nIndex, TCanvas a_Canvas, std::int32_t a_nX, std::int32_t a_nY, bool a_bEnabled) override;

 private:
  void SetAtlasImage(std::int32_t a_nIndex, const TBitmap32& a_Image);
  bool DrawThroughAtlas(TBitmap32* a_Surface, std::int32_t a_nIndex, std::int32_t a_nX, std::int32_t a_nY,
                        TImageArgs a_Args) const;

  // Work objects of the desktop's drawing; nothing here uses them.
  TBitmap32 m_bmpImage{TBitmapKind::bkVCLBitmap};
  TPicture m_Picture;
  std::unique_ptr<TImageAtlas> m_Atlas;
  std::unordered_map<std::int32_t, std::int32_t> m_dctAtlasID;
};

// A list of SVG images. Nothing renders them here, so it draws nothing.
class TSVGIconImageList final : public TBrivantoImageList {
 public:
  std::int32_t Count() const override { return static_cast<std::int32_t>(m_lstSVG.size()); }
  // The new index.
  std::int32_t Add(std::shared_ptr<TSVGDocument> a_SVG, std::string a_strName);
  void Replace(std::int32_t a_nIndex, std::shared_ptr<TSVGDocument> a_SVG);
  const TSVGDocument* SVG(std::int32_t a_nIndex) const;
  const std::string& ImageName(std::int32_t a_nIndex) const;

 private:
  struct TItem {
    std::shared_ptr<TSVGDocument> SVG;
    std::string strName;
  };
  std::vector<TItem> m_lstSVG;
};

// The registry. A list is made on first use: an SVG list for ifSVG, a list of bitmaps for the other formats, named
// "Company_16x16_PNG_Normal" (names may repeat: the theme is not part of them).
TBrivantoImageList* GetImageList(const TImageListIdentifier& a_ID);
// -1 for none.
std::int32_t GetIconImageIndex(const TIconIdentifier& a_IconID);
void AddPictureToImageList(const TIconIdentifier& a_IconID, const TPicture& a_Picture, TImageDescription& a_Desc);
void AddBitmapToImageList(const TIconIdentifier& a_IconID, const TBitmap32& a_Bitmap, TImageDescription& a_Desc);
void AddSVGToImageList(const TIconIdentifier& a_IconID, std::shared_ptr<TSVGDocument> a_SVG, TImageDescription& a_Desc);

}  // namespace velmar
