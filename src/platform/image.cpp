/*
 * Turns PNG bytes into 0xAARRGGBB pixels and back, and draws one bitmap onto another with scaling,
 * an optional colour matrix and blending. A picture that loads a PNG keeps the encoded bytes
 * beside the decoded pixels, so saving gives back what was loaded; a picture made from a bitmap is
 * encoded when it is saved. A draw walks the target's pixels: each centre is mapped back into the
 * source, sampled, passed through the matrix, then stored or blended. Bitmaps hold straight alpha,
 * and premultiplied floats live just for the length of one mix or blend.
 */
#include "platform/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/exceptions.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_arPNGSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t Channel(std::uint32_t value, int shift) { return (value >> shift) & 0xFF; }

// Nothing is masked here, so each argument must be at most 255; a larger one would spill into the
// channel above it.
std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

struct TPremultiplied {
  float a, r, g, b;  // 0..255, colour already times alpha / 255
};

// Alpha keeps its 0..255 scale: 0x80FF0000 gives a = 128, r = 255 · 128 / 255 = 128, g = b = 0.
TPremultiplied ToPremultiplied(std::uint32_t value) {
  const float a = static_cast<float>(Channel(value, 24));
  const float k = a / 255.0F;
  return {a, static_cast<float>(Channel(value, 16)) * k, static_cast<float>(Channel(value, 8)) * k,
          static_cast<float>(Channel(value, 0)) * k};
}

// Takes a value on the 0..1 scale. The clamp comes before the conversion because a colour matrix
// can push a value below 0 or above 1; 0.5 becomes 127.5 and rounds to 128.
std::uint32_t ToByte(float value) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0F, 1.0F) * 255.0F));
}

// A pixel's straight values, 0 to 1: red, green, blue, alpha.
using TStraight = std::array<float, 4>;

TStraight ToStraight(std::uint32_t value) {
  return {static_cast<float>(Channel(value, 16)) / 255.0F, static_cast<float>(Channel(value, 8)) / 255.0F,
          static_cast<float>(Channel(value, 0)) / 255.0F, static_cast<float>(Channel(value, 24)) / 255.0F};
}

// Bilinear sample at a point in pixel units of the source part; the edges of the part repeat. Between pixels the
// premultiplied values are mixed, so that a transparent neighbour adds no colour.
TStraight Sample(const TBitmap32& image, const TIntRect& part, float u, float v) {
  // The clamp is what repeats the edges. It needs a part of at least one pixel each way, which
  // DrawImage makes sure of before it samples.
  const float fx = std::clamp(u, 0.0F, static_cast<float>(part.Width - 1));
  const float fy = std::clamp(v, 0.0F, static_cast<float>(part.Height - 1));
  // The clamped value is not negative, so cutting off the fraction rounds down.
  const auto x0 = static_cast<std::int32_t>(fx);
  const auto y0 = static_cast<std::int32_t>(fy);
  // In the last column x1 falls back to x0, so no pixel outside the part is read.
  const std::int32_t x1 = std::min(x0 + 1, part.Width - 1);
  const std::int32_t y1 = std::min(y0 + 1, part.Height - 1);
  const float tx = fx - static_cast<float>(x0);
  const float ty = fy - static_cast<float>(y0);
  const auto at = [&](std::int32_t x, std::int32_t y) { return image.Pixel(part.X + x, part.Y + y); };
  // An exact hit skips the mix, so an unscaled draw keeps the bytes as they are, even the colour
  // of a fully transparent pixel, which the mix would turn into 0.
  if (tx == 0 && ty == 0) return ToStraight(at(x0, y0));
  const TPremultiplied p00 = ToPremultiplied(at(x0, y0)), p10 = ToPremultiplied(at(x1, y0)),
                       p01 = ToPremultiplied(at(x0, y1)), p11 = ToPremultiplied(at(x1, y1));
  const auto mix = [&](float c00, float c10, float c01, float c11) {
    return (c00 * (1 - tx) + c10 * tx) * (1 - ty) + (c01 * (1 - tx) + c11 * tx) * ty;
  };
  const float a = mix(p00.a, p10.a, p01.a, p11.a);
  // With no alpha in the mix there is no colour to recover, and the division below would be by
  // zero.
  if (a <= 0) return {0, 0, 0, 0};
  // Colour and alpha are both on the 0..255 scale, so their quotient is the straight colour on
  // 0..1. Halfway between opaque red and a transparent pixel, r and a are both 127.5: red stays 1
  // and alpha becomes 0.5.
  return {mix(p00.r, p10.r, p01.r, p11.r) / a, mix(p00.g, p10.g, p01.g, p11.g) / a, mix(p00.b, p10.b, p01.b, p11.b) / a,
          a / 255.0F};
}

// The pixel of a sample, through the matrix when there is one.
std::uint32_t Finish(const TStraight& straight, const TColorMatrix* matrix) {
  if (!matrix) return Pack(ToByte(straight[3]), ToByte(straight[0]), ToByte(straight[1]), ToByte(straight[2]));
  // The constant 1 makes the matrix's last row an offset: 0.2 in [4][0] adds 0.2 to red whatever
  // the pixel.
  const std::array<float, 5> in = {straight[0], straight[1], straight[2], straight[3], 1.0F};
  std::array<float, 4> out{};
  // The fifth output column has no use in a pixel and is not computed.
  for (std::size_t j = 0; j < 4; ++j) {
    for (std::size_t i = 0; i < 5; ++i) out[j] += in[i] * (*matrix)[i][j];
  }
  return Pack(ToByte(out[3]), ToByte(out[0]), ToByte(out[1]), ToByte(out[2]));
}

// Blends by the source's alpha and returns a straight pixel. 0x80FF0000 over 0xFF0000FF: keep is
// 127/255, so alpha is 128 + 127 = 255, red 128 and blue 127, which gives 0xFF80007F.
std::uint32_t SourceOver(std::uint32_t source, std::uint32_t target) {
  const std::uint32_t sa = Channel(source, 24);
  // These two cases return a pixel untouched, without the rounding of a trip through floats.
  if (sa == 255) return source;
  if (sa == 0) return target;
  const TPremultiplied s = ToPremultiplied(source);
  const TPremultiplied t = ToPremultiplied(target);
  const float keep = 1.0F - static_cast<float>(sa) / 255.0F;
  const TPremultiplied out = {s.a + t.a * keep, s.r + t.r * keep, s.g + t.g * keep, s.b + t.b * keep};
  if (out.a <= 0) return 0;
  // Undoes the premultiplication: dividing by the resulting alpha brings the colours back to
  // straight values.
  const float k = 255.0F / out.a;
  // Unlike ToByte, this takes values already on the 0..255 scale.
  const auto byte = [](float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0F, 255.0F)));
  };
  return Pack(byte(out.a), byte(out.r * k), byte(out.g * k), byte(out.b * k));
}

}  // namespace

// The size members start at 0, so SetSize finds no old pixels to copy.
TBitmap32::TBitmap32(TBitmapKind kind, std::int32_t width, std::int32_t height) : m_Kind(kind) {
  SetSize(width, height);
}

// Rows lie one after another: in a bitmap 10 wide, (3, 2) is entry 23. The factors are widened
// before they are multiplied, so the product does not overflow 32 bits.
std::size_t TBitmap32::Index(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) {
    throw ERangeError("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") outside the bitmap");
  }
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x);
}

void TBitmap32::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Pixel still finds the old pixels through the old width, so the members change only after this
  // loop. If the allocation above throws, the bitmap is left as it was.
  for (std::int32_t y = 0; y < std::min(height, m_nHeight); ++y) {
    for (std::int32_t x = 0; x < std::min(width, m_nWidth); ++x) {
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = Pixel(x, y);
    }
  }
  m_arPixels = std::move(pixels);
  m_nWidth = width;
  m_nHeight = height;
}

void TBitmap32::Clear(std::uint32_t value) { std::ranges::fill(m_arPixels, value); }

// The recorded bits per pixel come along as well.
void TBitmap32::Assign(const TBitmap32& other) {
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_nBitsPerPixel = other.m_nBitsPerPixel;
  m_arPixels = other.m_arPixels;
}

// The pixels are owned through a unique_ptr, so a copy needs a bitmap of its own.
TPicture::TPicture(const TPicture& other)
    : m_Kind(other.m_Kind),
      m_arBytes(other.m_arBytes),
      m_Pixels(other.m_Pixels ? std::make_unique<TBitmap32>(*other.m_Pixels) : nullptr),
      m_bHasAlpha(other.m_bHasAlpha) {}

TPicture& TPicture::operator=(const TPicture& other) {
  if (this != &other) {
    // The copying, which may throw, is done before a member changes; the swaps then leave the old
    // contents to be freed with the temporary.
    TPicture copy(other);
    std::swap(m_Kind, copy.m_Kind);
    std::swap(m_arBytes, copy.m_arBytes);
    std::swap(m_Pixels, copy.m_Pixels);
    std::swap(m_bHasAlpha, copy.m_bHasAlpha);
  }
  return *this;
}

void TPicture::LoadFromBytes(TByteSpan bytes) {
  if (IsPNG(bytes)) {
    // Decoding comes before any member is set, so a damaged PNG leaves the picture's former
    // contents in place.
    TPNGImage image = DecodePNG(bytes);
    m_Pixels = std::make_unique<TBitmap32>(std::move(image.Bitmap));
    m_bHasAlpha = image.bHasAlpha;
    m_Kind = TGraphicKind::gkPNG;
  } else {
    m_Pixels.reset();
    m_bHasAlpha = false;
    m_Kind = bytes.empty() ? TGraphicKind::gkNone : TGraphicKind::gkOther;
  }
  m_arBytes = ToBytes(bytes);
}

void TPicture::LoadFromFile(const std::string& path) { LoadFromBytes(ReadFileBytes(path)); }

TBytes TPicture::SaveToBytes() const {
  // This kind has no stored bytes, and AssignBitmap sets it together with the pixels, so the
  // pointer is not null. An empty bitmap makes EncodePNG throw.
  if (m_Kind == TGraphicKind::gkBitmap) return EncodePNG(*m_Pixels);
  return m_arBytes;
}

// The copy is a bkVCLBitmap whatever the kind of the argument, and counts as having alpha without
// a look at its pixels.
void TPicture::AssignBitmap(const TBitmap32& bitmap) {
  m_Pixels = std::make_unique<TBitmap32>(TBitmapKind::bkVCLBitmap);
  m_Pixels->Assign(bitmap);
  m_arBytes.clear();
  m_bHasAlpha = true;
  m_Kind = TGraphicKind::gkBitmap;
}

void TPicture::Clear() { *this = TPicture(); }

// A graphic kept only as bytes reports 0 by 0, since its size is not known here.
std::int32_t TPicture::Width() const { return m_Pixels ? m_Pixels->Width() : 0; }
std::int32_t TPicture::Height() const { return m_Pixels ? m_Pixels->Height() : 0; }

void TSVGDocument::LoadFromFile(const std::string& path) { m_strText = ReadFileText(path); }

bool IsPNG(TByteSpan bytes) {
  // The length is tested first, so a short input is not read past its end.
  return bytes.size() >= sizeof c_arPNGSignature &&
         std::equal(std::begin(c_arPNGSignature), std::end(c_arPNGSignature), bytes.begin());
}

TPNGImage DecodePNG(TByteSpan bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw EReadError(std::string("PNG: ") + image.message);
  }
  // Must be read before the format is overwritten below, since the requested format has alpha for
  // every file.
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // Blue, green, red, alpha in memory: a little-endian 0xAARRGGBB.
  image.format = PNG_FORMAT_BGRA;
  // At most 16384 pixels a side, checked before the buffers are allocated: at the limit, one takes
  // 16384 · 16384 · 4 bytes, which is 1 GiB.
  if (image.width > 0x4000 || image.height > 0x4000) {
    png_image_free(&image);
    throw EReadError("PNG: image too large");
  }
  TBitmap32 bitmap(TBitmapKind::bkGPBitmap, static_cast<std::int32_t>(image.width),
                   static_cast<std::int32_t>(image.height));
  std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which the indexing by i * 4 below relies on.
  // A file without alpha comes out with alpha 255.
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw EReadError("PNG: " + message);
  }
  for (std::size_t i = 0; i < bitmap.Pixels().size(); ++i) {
    const std::uint8_t* p = &buffer[i * 4];
    bitmap.Pixels()[i] = Pack(p[3], p[2], p[1], p[0]);
  }
  return {std::move(bitmap), hasAlpha};
}

TBytes EncodePNG(const TBitmap32& bitmap) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width());
  image.height = static_cast<png_uint_32>(bitmap.Height());
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> buffer(bitmap.Pixels().size() * 4);
  for (std::size_t i = 0; i < bitmap.Pixels().size(); ++i) {
    const std::uint32_t value = bitmap.Pixels()[i];
    buffer[i * 4] = static_cast<std::uint8_t>(Channel(value, 0));
    buffer[i * 4 + 1] = static_cast<std::uint8_t>(Channel(value, 8));
    buffer[i * 4 + 2] = static_cast<std::uint8_t>(Channel(value, 16));
    buffer[i * 4 + 3] = static_cast<std::uint8_t>(Channel(value, 24));
  }
  png_alloc_size_t size = 0;
  // The first call has no output memory and just reports the size needed; the second writes. An
  // empty bitmap is caught before libpng is called.
  if (bitmap.Empty() || !png_image_write_to_memory(&image, nullptr, &size, 0, buffer.data(), 0, nullptr)) {
    throw EWriteError(std::string("PNG: ") + (bitmap.Empty() ? "empty image" : image.message));
  }
  TBytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, buffer.data(), 0, nullptr)) {
    throw EWriteError(std::string("PNG: ") + image.message);
  }
  // The second call leaves the number of bytes written in size.
  out.resize(size);
  return out;
}

TColorMatrix IdentityColorMatrix() {
  TColorMatrix matrix{};
  for (std::size_t i = 0; i < 5; ++i) matrix[i][i] = 1.0F;
  return matrix;
}

void TGraphics::DrawImage(const TBitmap32& image, const TIntRect& source, const TIntRect& target,
                          const TColorMatrix* matrix) {
  // The source cut to the image: X = -2 and Width = 10 on an image 6 wide give X = 0 and Width =
  // min(8, 6) - 0 = 6.
  const TIntRect part = {std::max(source.X, 0), std::max(source.Y, 0),
                         std::min(source.X + source.Width, image.Width()) - std::max(source.X, 0),
                         std::min(source.Y + source.Height, image.Height()) - std::max(source.Y, 0)};
  if (part.Width <= 0 || part.Height <= 0 || target.Width <= 0 || target.Height <= 0) return;
  // The scale comes from the uncut source, so cutting it does not stretch the picture; target
  // pixels over the missing part repeat the edge.
  const float sx = static_cast<float>(source.Width) / static_cast<float>(target.Width);
  const float sy = static_cast<float>(source.Height) / static_cast<float>(target.Height);
  // The loops are cut to the surface, because SetPixel throws outside it.
  const std::int32_t left = std::max(target.X, 0);
  const std::int32_t top = std::max(target.Y, 0);
  const std::int32_t right = std::min(target.X + target.Width, m_Target.Width());
  const std::int32_t bottom = std::min(target.Y + target.Height, m_Target.Height());
  for (std::int32_t y = top; y < bottom; ++y) {
    // Maps pixel centres, hence the two halves. Shrinking 4 rows to 2, target row 0 gives 0.5 · 2
    // - 0.5 = 0.5, midway between source rows 0 and 1. At equal sizes the result is whole and
    // Sample returns the pixel itself. The last term moves the origin from the uncut source to the
    // part.
    const float v = (static_cast<float>(y - target.Y) + 0.5F) * sy - 0.5F + static_cast<float>(source.Y - part.Y);
    for (std::int32_t x = left; x < right; ++x) {
      const float u = (static_cast<float>(x - target.X) + 0.5F) * sx - 0.5F + static_cast<float>(source.X - part.X);
      const std::uint32_t pixel = Finish(Sample(image, part, u, v), matrix);
      m_Target.SetPixel(x, y,
                        m_Mode == TCompositingMode::cmSourceCopy ? pixel : SourceOver(pixel, m_Target.Pixel(x, y)));
    }
  }
}

std::uint32_t PremultiplyPixel(std::uint32_t value) {
  const std::uint32_t a = Channel(value, 24);
  // Adding 127 before the division rounds to nearest; 255 is odd, so there are no ties. For c =
  // 200 and a = 128, 25727 / 255 gives 100.
  const auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
  return Pack(a, scale(Channel(value, 16)), scale(Channel(value, 8)), scale(Channel(value, 0)));
}

std::uint32_t UnpremultiplyPixel(std::uint32_t value) {
  const std::uint32_t a = Channel(value, 24);
  if (a == 0) return value & 0xFF000000;
  // c·255/a, half to even: twice the remainder against a decides.
  const auto scale = [a](std::uint32_t c) {
    const std::uint32_t n = c * 255;
    std::uint32_t q = n / a;
    const std::uint32_t r2 = 2 * (n % a);
    // For c = 1 and a = 2, 127.5 is a tie with an odd quotient and goes up to 128; for c = 1 and a
    // = 6, 42.5 stays at 42.
    if (r2 > a || (r2 == a && (q & 1) != 0)) ++q;
    // A colour above its alpha would overflow the byte: c = 200 with a = 100 gives 510, cut to
    // 255.
    return std::min<std::uint32_t>(q, 255);
  };
  return Pack(a, scale(Channel(value, 16)), scale(Channel(value, 8)), scale(Channel(value, 0)));
}

}  // namespace velmar
