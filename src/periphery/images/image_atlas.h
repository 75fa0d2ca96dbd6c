// Large bitmaps, the pages, cut into square grids of equal cells into which small images are copied, so that they are
// drawn from one bitmap with effects and their dominant colours are known. One belongs to each image list, on the
// connector thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "periphery/images/draw_data_types.h"
#include "platform/image.h"

namespace velmar {

struct TAtlasItem {
  bool InUse = false;
  TIntRect Rect;  // in page pixels
  std::int32_t nUsers = 0;
};

struct TAtlasImageInfo {
  const TBitmap32* Bitmap = nullptr;  // the page, which the atlas owns
  TIntRect Rect;
};

struct TAtlasSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
};

// The colour matrix of a list of effects.
TColorMatrix MakeImageColorMatrix(TImageArgs a_Args);

class TImageAtlas {
 public:
  explicit TImageAtlas(std::string a_strName) : m_strName(std::move(a_strName)) {}

  // Drops every page and starts with one; cells run down a column first.
  bool CreateAtlas(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nRowCount);
  TAtlasSize Size() const { return {m_nWidth, m_nHeight}; }
  const std::string& Name() const { return m_strName; }
  std::size_t PageCount() const { return m_arPages.size(); }

  // The id of the cell that now holds the image. A negative size stands for the cell's.
  std::int32_t AddImage(const TBitmap32& a_bmpImage, std::int32_t a_nWidth = -1, std::int32_t a_nHeight = -1);
  // For ids inside the map only.
  TAtlasImageInfo GetImageInfo(std::int32_t nID) const;
  bool TryGetImageInfo(std::int32_t a_nID, TAtlasImageInfo& a_Info) const;
  // -1 outside the map.
  std::int32_t GetImageUsers(std::int32_t nID) const;
  // Adds a signed change; the count stays at 0 or above.
  bool SetImageUsers(std::int32_t nID, std::int32_t nNewUsers);
  // Drops one user, or frees the cell of the last one; its pixels and colour stay until it is used again.
  void FreeImage(std::int32_t nID);
  bool TryGetDominantColor(std::int32_t a_nID, TBrivantoColor& a_Color) const;

  // Nothing without a surface or for an id without an image.
  void DrawImage(std::int32_t a_nID, TGraphics* a_Graphics, std::int32_t a_nX, std::int32_t a_nY,
                 TImageArgs a_Args = {}) const;
  // Scaled into the rectangle given as left, top, right, bottom; nothing for an empty one.
  void DrawImage(std::int32_t a_nID, TGraphics* a_Graphics, std::int32_t a_nLeft, std::int32_t a_nTop,
                 std::int32_t a_nRight, std::int32_t a_nBottom, TImageArgs a_Args = {}) const;

 private:
  void AddPage();
  std::size_t PageOfImage(std::int32_t nID) const;
  const TBitmap32* PageBitmapOfImage(std::int32_t nID) const;
  std::int32_t AllocateSlot();
  bool TryAllocateSlot(std::int32_t& nID);
  void DrawIntoSlot(std::int32_t nID, const TBitmap32& image, std::int32_t width, std::int32_t height);
  TIntRect CellRect(std::int32_t nID) const;
  bool Inside(std::int32_t nID) const { return nID >= 0 && static_cast<std::size_t>(nID) < m_arAllocMap.size(); }

  std::vector<std::unique_ptr<TBitmap32>> m_arPages;
  std::int32_t m_nHeight = 0;
  std::int32_t m_nWidth = 0;
  std::int32_t m_nRowCount = 0;
  std::vector<TAtlasItem> m_arAllocMap;
  std::unordered_map<std::int32_t, TBrivantoColor> m_dctDominatColor;
  std::string m_strName;
};

}  // namespace velmar
