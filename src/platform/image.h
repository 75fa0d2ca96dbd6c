// Images in memory, for the icons and image lists: a 32-bit bitmap, a picture that keeps a graphic as its encoded
// bytes (a PNG is decoded too), an SVG document kept as its text, and a drawing surface over a bitmap. Plain values;
// whoever holds one uses it on one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace velmar {

// An image of any of the kinds below; code that takes any image looks at what it is.
class TImageObject {
 public:
  virtual ~TImageObject() = default;
};

// The three kinds of 32-bit bitmap that the components tell apart: one for the drawing library, one for the effects
// library and one for the window library's canvas.
enum class TBitmapKind : std::uint8_t { bkGPBitmap, bkBitmap32, bkVCLBitmap };

// Pixels are 0xAARRGGBB with straight (not premultiplied) alpha, rows from the top.
class TBitmap32 final : public TImageObject {
 public:
  explicit TBitmap32(TBitmapKind kind, std::int32_t width = 0, std::int32_t height = 0);

  TBitmapKind Kind() const { return m_Kind; }
  std::int32_t Width() const { return m_nWidth; }
  std::int32_t Height() const { return m_nHeight; }
  bool Empty() const { return m_nWidth <= 0 || m_nHeight <= 0; }
  // A window-library bitmap may hold another pixel format, whose pixels are not read; the others are always 32.
  std::int32_t BitsPerPixel() const { return m_nBitsPerPixel; }
  void SetBitsPerPixel(std::int32_t bits) { m_nBitsPerPixel = bits; }

  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return m_arPixels[Index(x, y)]; }
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) { m_arPixels[Index(x, y)] = value; }
  std::span<std::uint32_t> Pixels() { return m_arPixels; }
  std::span<const std::uint32_t> Pixels() const { return m_arPixels; }

  // A new size of the canvas, not a rescaling: what stays keeps its place, and what is new is transparent black.
  void SetSize(std::int32_t width, std::int32_t height);
  void Clear(std::uint32_t value);
  // Takes the other's size and pixels, keeping its own kind.
  void Assign(const TBitmap32& other);

 private:
  std::size_t Index(std::int32_t x, std::int32_t y) const;

  TBitmapKind m_Kind;
  std::int32_t m_nWidth = 0;
  std::int32_t m_nHeight = 0;
  std::int32_t m_nBitsPerPixel = 32;
  std::vector<std::uint32_t> m_arPixels;
};

// What a picture holds: nothing, a PNG (with its pixels), a window-library bitmap, or another graphic of which only
// the bytes are kept.
enum class TGraphicKind : std::uint8_t { gkNone, gkPNG, gkBitmap, gkOther };

class TPicture final : public TImageObject {
 public:
  TPicture() = default;
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);

  // Recognises a PNG by its signature and decodes it; throws when a PNG's content is damaged. Anything else is kept
  // as it stands.
  void LoadFromBytes(TByteSpan bytes);
  void LoadFromFile(const std::string& path);
  // The graphic in its own format: a bitmap is written as a PNG.
  TBytes SaveToBytes() const;
  void Assign(const TPicture& other) { *this = other; }
  // Holds a copy of the bitmap as its graphic.
  void AssignBitmap(const TBitmap32& bitmap);
  void Clear();

  TGraphicKind Graphic() const { return m_Kind; }
  // The pixels of a PNG or of a bitmap; null for the other graphics.
  const TBitmap32* Bitmap() const { return m_Pixels.get(); }
  // A PNG without an alpha channel reads as opaque.
  bool HasAlpha() const { return m_bHasAlpha; }
  std::int32_t Width() const;
  std::int32_t Height() const;

 private:
  TGraphicKind m_Kind = TGraphicKind::gkNone;
  TBytes m_arBytes;  // as loaded, for a PNG or another graphic
  std::unique_ptr<TBitmap32> m_Pixels;
  bool m_bHasAlpha = false;
};

// The text of an SVG image. Nothing here renders it.
class TSVGDocument {
 public:
  void LoadFromFile(const std::string& path);
  void LoadFromText(std::string text) { m_strText = std::move(text); }
  const std::string& Text() const { return m_strText; }

 private:
  std::string m_strText;
};

struct TPNGImage {
  TBitmap32 Bitmap;
  bool bHasAlpha;
};
bool IsPNG(TByteSpan bytes);
// Throws on a damaged or unreadable PNG.
TPNGImage DecodePNG(TByteSpan bytes);
TBytes EncodePNG(const TBitmap32& bitmap);

struct TIntRect {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  bool operator==(const TIntRect&) const = default;
};

// A pixel's red, green, blue, alpha and 1, as a row, times the matrix: entry [i][j] is the share of input i in
// output j. Values run from 0 to 1.
using TColorMatrix = std::array<std::array<float, 5>, 5>;
TColorMatrix IdentityColorMatrix();

enum class TCompositingMode : std::uint8_t { cmSourceOver, cmSourceCopy };

// Draws bitmaps onto a bitmap. Scaled draws interpolate bilinearly between premultiplied pixels; a colour matrix
// acts on the straight values, clamped to 0..1 and rounded back to bytes.
class TGraphics {
 public:
  explicit TGraphics(TBitmap32& target) : m_Target(target) {}

  void SetCompositingMode(TCompositingMode mode) { m_Mode = mode; }
  void Clear(std::uint32_t value) { m_Target.Clear(value); }
  // The part `source` of the image into `target`, scaled; what falls outside the surface is left out.
  void DrawImage(const TBitmap32& image, const TIntRect& source, const TIntRect& target,
                 const TColorMatrix* matrix = nullptr);
  TBitmap32& Target() const { return m_Target; }

 private:
  TBitmap32& m_Target;
  TCompositingMode m_Mode = TCompositingMode::cmSourceOver;
};

// Premultiplied and straight forms of one pixel: c·a/255 rounded to nearest; back, c·255/a rounded half to even and
// at most 255, with alpha 0 giving 0.
std::uint32_t PremultiplyPixel(std::uint32_t value);
std::uint32_t UnpremultiplyPixel(std::uint32_t value);

}  // namespace velmar
