/*
 * Packs small images into equal cells on large bitmaps and draws them from there, through a colour
 * matrix when effects are given. An image id is an index into one map that spans the pages:
 * divided by the cells per page it gives the page, and the remainder gives the cell, so the map
 * and the pages have to grow together. AddImage takes a cell, copies the pixels in and records the
 * dominant colour; both DrawImage overloads read back the rectangle stored for the id. CreateAtlas
 * has to run before the first AddImage.
 */
#include "periphery/images/image_atlas.h"

#include <algorithm>

#include "periphery/images/image_utils.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

// Rows are the source channels and columns the results, so red, green and blue all become 0.3 R +
// 0.59 G + 0.11 B. The weights add up to 1, which keeps white white; alpha is left alone.
void SetGrey(TColorMatrix& matrix) {
  for (std::size_t j = 0; j < 3; ++j) {
    matrix[0][j] = 0.3F;
    matrix[1][j] = 0.59F;
    matrix[2][j] = 0.11F;
  }
}

}  // namespace

std::optional<TImageArg> FindImageArg(TImageArgs args, TImageArgType type) {
  const auto found = std::ranges::find(args, type, &TImageArg::argType);
  if (found == args.end()) return std::nullopt;
  return *found;
}

TBrivantoColor TBrivantoColor::Create(TColor color) {
  return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
          static_cast<std::uint8_t>((color >> 16) & 0xFF), 255};
}

// Later effects overwrite what earlier ones set: an opacity after "disabled" replaces its third of the alpha, and a
// solid colour puts the alpha back to its own.
TColorMatrix MakeImageColorMatrix(TImageArgs a_Args) {
  using enum TImageArgType;
  TColorMatrix matrix = IdentityColorMatrix();
  // The order that counts is that of these tests, not that of the arguments: opacity wins over
  // "disabled" even when it is listed first.
  if (FindImageArg(a_Args, iatDisabled)) {
    SetGrey(matrix);
    matrix[3][3] = 1.0F / 3.0F;
  }
  if (FindImageArg(a_Args, iatGrayScale)) SetGrey(matrix);
  if (const auto opacity = FindImageArg(a_Args, iatOpacity))
    matrix[3][3] = static_cast<float>(opacity->nAlpha()) / 255.0F;
  // On an identity matrix the zeroed diagonal drops the source colours and row 4 adds a constant
  // in their place, while alpha still comes from the image. 0x000080FF gives offsets of 0, 128/255
  // and 1.
  if (const auto color = FindImageArg(a_Args, iatColor)) {
    const std::uint32_t value = color->Color();
    matrix[0][0] = matrix[1][1] = matrix[2][2] = 0.0F;
    matrix[3][3] = 1.0F;
    matrix[4][0] = static_cast<float>((value >> 16) & 0xFF) / 255.0F;
    matrix[4][1] = static_cast<float>((value >> 8) & 0xFF) / 255.0F;
    matrix[4][2] = static_cast<float>(value & 0xFF) / 255.0F;
    matrix[4][4] = 1.0F;
  }
  return matrix;
}

bool TImageAtlas::CreateAtlas(std::int32_t nWidth, std::int32_t nHeight, std::int32_t nRowCount) {
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_nRowCount = nRowCount;
  // One entry for each cell of the first page, so 16 rows give 256. Ids handed out before this
  // call no longer stand for their images.
  m_arAllocMap.assign(static_cast<std::size_t>(nRowCount) * static_cast<std::size_t>(nRowCount), TAtlasItem{});
  m_arPages.clear();
  AddPage();
  return true;
}

void TImageAtlas::AddPage() {
  m_arPages.push_back(
      std::make_unique<TBitmap32>(TBitmapKind::bkGPBitmap, m_nWidth * m_nRowCount, m_nHeight * m_nRowCount));
}

// With 16 rows, id 255 lies on page 0 and id 256 on page 1.
std::size_t TImageAtlas::PageOfImage(std::int32_t nID) const {
  return static_cast<std::size_t>(nID / (m_nRowCount * m_nRowCount));
}

const TBitmap32* TImageAtlas::PageBitmapOfImage(std::int32_t nID) const {
  const std::size_t page = PageOfImage(nID);
  return page < m_arPages.size() ? m_arPages[page].get() : nullptr;
}

// With 16 rows and cells of 20x20, id 3 lies at (0, 60) and id 17 at (20, 20).
TIntRect TImageAtlas::CellRect(std::int32_t nID) const {
  const std::int32_t k = nID % (m_nRowCount * m_nRowCount);
  return {(k / m_nRowCount) * m_nWidth, (k % m_nRowCount) * m_nHeight, m_nWidth, m_nHeight};
}

// The search of the existing map starts at 1, so the first cell of the first page is never given out; the first
// cell of every later page is.
std::int32_t TImageAtlas::AllocateSlot() {
  std::int32_t id = -1;
  for (std::size_t i = 1; i < m_arAllocMap.size(); ++i) {
    if (!m_arAllocMap[i].InUse) {
      id = static_cast<std::int32_t>(i);
      break;
    }
  }
  // The old map size is the id of the first cell on the page added here. With 16 rows the first
  // page gives out ids 1 to 255, and the next image gets 256.
  if (id < 0) {
    id = static_cast<std::int32_t>(m_arAllocMap.size());
    m_arAllocMap.resize(m_arAllocMap.size() + static_cast<std::size_t>(m_nRowCount) * m_nRowCount);
    AddPage();
  }
  TAtlasItem& item = m_arAllocMap[static_cast<std::size_t>(id)];
  item.InUse = true;
  item.Rect = CellRect(id);
  item.nUsers = 1;
  return id;
}

bool TImageAtlas::TryAllocateSlot(std::int32_t& nID) {
  nID = AllocateSlot();
  return nID >= 0;
}

void TImageAtlas::DrawIntoSlot(std::int32_t nID, const TBitmap32& image, std::int32_t width, std::int32_t height) {
  if (width < 0) width = m_nWidth;
  if (height < 0) height = m_nHeight;
  TAtlasItem& item = m_arAllocMap[static_cast<std::size_t>(nID)];
  // The image is scaled into this rectangle, so the limit keeps a large one from spilling into the
  // neighbouring cells. Later draws read just this part of the cell.
  item.Rect.Width = std::min(width, m_nWidth);
  item.Rect.Height = std::min(height, m_nHeight);
  TGraphics graphics(*m_arPages[PageOfImage(nID)]);
  // A reused cell still holds the pixels of its former image; blending would let them show through
  // transparent parts of the new one.
  graphics.SetCompositingMode(TCompositingMode::cmSourceCopy);
  graphics.DrawImage(image, {0, 0, image.Width(), image.Height()}, item.Rect);
}

std::int32_t TImageAtlas::AddImage(const TBitmap32& a_bmpImage, std::int32_t a_nWidth, std::int32_t a_nHeight) {
  // PageOfImage and CellRect divide by the square of the row count, which is 0 until CreateAtlas
  // has run.
  if (m_nRowCount <= 0) throw EInvalidOperation("TImageAtlas.AddImage: the atlas has no pages");
  std::int32_t id = -1;
  if (!TryAllocateSlot(id)) return -1;
  DrawIntoSlot(id, a_bmpImage, a_nWidth, a_nHeight);
  // Assigns over an existing entry, as a reused cell still has the colour of its former image.
  m_dctDominatColor.insert_or_assign(id, TBrivantoColor::Create(GetDominantColor(&a_bmpImage)));
  return id;
}

TAtlasImageInfo TImageAtlas::GetImageInfo(std::int32_t nID) const {
  return {PageBitmapOfImage(nID), m_arAllocMap.at(static_cast<std::size_t>(nID)).Rect};
}

bool TImageAtlas::TryGetImageInfo(std::int32_t a_nID, TAtlasImageInfo& a_Info) const {
  if (!Inside(a_nID)) return false;
  a_Info = GetImageInfo(a_nID);
  // The first cell of the first page is never allocated, so its rectangle stays empty and id 0 is
  // refused here.
  return a_Info.Bitmap && a_Info.Rect.Width > 0 && a_Info.Rect.Height > 0;
}

std::int32_t TImageAtlas::GetImageUsers(std::int32_t nID) const {
  return Inside(nID) ? m_arAllocMap[static_cast<std::size_t>(nID)].nUsers : -1;
}

bool TImageAtlas::SetImageUsers(std::int32_t nID, std::int32_t nNewUsers) {
  if (!Inside(nID)) return false;
  std::int32_t& users = m_arAllocMap[static_cast<std::size_t>(nID)].nUsers;
  users = std::max(users + nNewUsers, 0);
  return true;
}

void TImageAtlas::FreeImage(std::int32_t nID) {
  if (!Inside(nID)) return;
  TAtlasItem& item = m_arAllocMap[static_cast<std::size_t>(nID)];
  // With three users the first two calls lower the count to 1, and the third releases the cell.
  if (item.nUsers > 1) {
    SetImageUsers(nID, -1);
  } else if (item.InUse) {
    item.InUse = false;
  }
}

bool TImageAtlas::TryGetDominantColor(std::int32_t a_nID, TBrivantoColor& a_Color) const {
  const auto found = m_dctDominatColor.find(a_nID);
  if (found == m_dctDominatColor.end()) return false;
  a_Color = found->second;
  return true;
}

void TImageAtlas::DrawImage(std::int32_t a_nID, TGraphics* a_Graphics, std::int32_t a_nX, std::int32_t a_nY,
                            TImageArgs a_Args) const {
  TAtlasImageInfo info;
  if (!a_Graphics || !TryGetImageInfo(a_nID, info)) return;
  const TColorMatrix matrix = MakeImageColorMatrix(a_Args);
  // The size stored for the image is used on both sides, so nothing is scaled here. Without
  // effects no matrix is passed at all.
  a_Graphics->DrawImage(*info.Bitmap, info.Rect, {a_nX, a_nY, info.Rect.Width, info.Rect.Height},
                        a_Args.empty() ? nullptr : &matrix);
}

void TImageAtlas::DrawImage(std::int32_t a_nID, TGraphics* a_Graphics, std::int32_t a_nLeft, std::int32_t a_nTop,
                            std::int32_t a_nRight, std::int32_t a_nBottom, TImageArgs a_Args) const {
  TAtlasImageInfo info;
  if (!a_Graphics || a_nRight <= a_nLeft || a_nBottom <= a_nTop || !TryGetImageInfo(a_nID, info)) return;
  const TColorMatrix matrix = MakeImageColorMatrix(a_Args);
  a_Graphics->DrawImage(*info.Bitmap, info.Rect, {a_nLeft, a_nTop, a_nRight - a_nLeft, a_nBottom - a_nTop},
                        a_Args.empty() ? nullptr : &matrix);
}

}  // namespace velmar
