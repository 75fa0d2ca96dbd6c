/*
 * Finds the main colours of a picture by counting its sufficiently opaque pixels in a histogram
 * and weighting each count by saturation, so that vivid colours win over grey areas. The two short
 * GetDominantColor forms lead to the long one, which does the scan and either picks a single
 * colour, with a fallback for greyish or dark results, or lists the heaviest ones. Colours are
 * keyed with red in the low byte and a zero top byte, which the distance calculation relies on.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "periphery/images/image_utils.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nCountedAlpha = 100;
constexpr float c_dMergeDistance = 50.0F;
constexpr double c_dGreyness = 0.3;

// A pixel as a colour of the window library with its alpha in the top byte; none where nothing can be read.
std::optional<std::uint32_t> ReadPixel(const TImageObject* image, std::int32_t x, std::int32_t y) {
  const TBitmap32* bitmap = dynamic_cast<const TBitmap32*>(image);
  if (const TPicture* picture = dynamic_cast<const TPicture*>(image)) {
    if (picture->Graphic() != TGraphicKind::gkPNG) return std::nullopt;
    bitmap = picture->Bitmap();
  }
  if (!bitmap) return std::nullopt;
  // A zero pixel has alpha 0, so the scan skips it just like a pixel that could not be read.
  if (bitmap->Kind() == TBitmapKind::bkVCLBitmap && bitmap->BitsPerPixel() != 32) return 0U;
  if (x < 0 || y < 0 || x >= bitmap->Width() || y >= bitmap->Height()) return std::nullopt;
  const std::uint32_t argb = bitmap->Pixel(x, y);
  // Swaps red and blue and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
  return (argb & 0xFF00FF00) | ((argb >> 16) & 0xFF) | ((argb & 0xFF) << 16);
}

bool Contains(const TColorRect& rect, std::int32_t x, std::int32_t y) {
  return rect.Left <= x && x < rect.Left + rect.Width && rect.Top <= y && y < rect.Top + rect.Height;
}

std::uint32_t Byte(TColor c, int shift) { return (c >> shift) & 0xFF; }

// The histogram in the order its colours first came, with an index by colour.
class THistogram {
 public:
  // Entries are only appended, so the stored indexes stay right; reordering Entries() is possible
  // only once adding is over.
  void Add(TColor color) {
    if (const auto found = m_dctIndex.find(color); found != m_dctIndex.end()) {
      ++m_lstEntries[found->second].nCount;
      return;
    }
    m_dctIndex.emplace(color, m_lstEntries.size());
    m_lstEntries.push_back({color, 1});
  }
  TColorHistogram& Entries() { return m_lstEntries; }

 private:
  TColorHistogram m_lstEntries;
  std::unordered_map<TColor, std::size_t> m_dctIndex;
};

}  // namespace

// Weighted distance in which green counts most and blue least: full differences give 195 for red,
// 390 for green and 65 for blue. Under the merge limit of 50, a green difference of 32 (about
// 48.9) still merges and 33 (about 50.5) does not.
float ColorDistance(TColor a, TColor b) {
  const auto dr = static_cast<float>(static_cast<std::int32_t>(Byte(a, 0)) - static_cast<std::int32_t>(Byte(b, 0)));
  const auto dg = static_cast<float>(static_cast<std::int32_t>(Byte(a, 8)) - static_cast<std::int32_t>(Byte(b, 8)));
  // Blue is not masked, so both colours must have a zero top byte.
  const auto db = static_cast<float>(static_cast<std::int32_t>(a >> 16) - static_cast<std::int32_t>(b >> 16));
  const float r = dr * (195.0F / 255.0F);
  const float g = dg * (390.0F / 255.0F);
  const float bl = db * (65.0F / 255.0F);
  return std::sqrt(r * r + g * g + bl * bl);
}

// From 0 for greys to 1 when a channel is zero; (200, 100, 50) gives 150 / 200 = 0.75. Black is
// answered apart to avoid dividing by zero.
double ColorSaturation(TColor c) {
  const std::uint32_t mx = std::max({Byte(c, 0), Byte(c, 8), Byte(c, 16)});
  const std::uint32_t mn = std::min({Byte(c, 0), Byte(c, 8), Byte(c, 16)});
  return mx == 0 ? 0.0 : static_cast<double>(mx - mn) / mx;
}

double ColorLightness(TColor c) {
  const std::uint32_t mx = std::max({Byte(c, 0), Byte(c, 8), Byte(c, 16)});
  const std::uint32_t mn = std::min({Byte(c, 0), Byte(c, 8), Byte(c, 16)});
  return (mx + mn) / 2.0 / 255.0;
}

// Takes the first entry under the threshold, not the nearest. Without a match, colour and count
// are left as they were.
bool FindSimilarColor(const TColorHistogram* a_Table, TColor& a_Color, std::int32_t& a_nCount, float a_dThreshold) {
  if (!a_Table) return false;
  for (const THistogramEntry& entry : *a_Table) {
    if (ColorDistance(entry.Color, a_Color) < a_dThreshold) {
      a_Color = entry.Color;
      a_nCount = entry.nCount;
      return true;
    }
  }
  return false;
}

TColor GetDominantColor(const TImageObject* a_Image) {
  return GetDominantColor(a_Image, {0, 0, GetImageObjectWidth(a_Image) - 1, GetImageObjectHeight(a_Image) - 1});
}

TColor GetDominantColor(const TImageObject* a_Image, const TColorRect& a_Rect) {
  std::vector<TColor> colors;
  GetDominantColor(a_Image, a_Rect, 1, {}, false, colors);
  // An empty list means that no pixel was counted.
  return colors.empty() ? clDefault : colors.front();
}

void GetDominantColor(const TImageObject* a_Image, const TColorRect& a_Rect, std::int32_t a_nCount,
                      const TColorRect& a_Exclude, bool a_bMergeSimilar, std::vector<TColor>& a_lstColors) {
  a_lstColors.clear();
  if (GetImageObjectWidth(a_Image) * GetImageObjectHeight(a_Image) <= 0 || a_nCount <= 0) return;
  // An empty exclusion rectangle, such as the {} of the short form, excludes nothing.
  const bool excluding = a_Exclude.Width >= 1 && a_Exclude.Height >= 1;
  THistogram histogram;
  for (std::int32_t x = a_Rect.Left; x < a_Rect.Left + a_Rect.Width; ++x) {
    for (std::int32_t y = a_Rect.Top; y < a_Rect.Top + a_Rect.Height; ++y) {
      if (excluding && Contains(a_Exclude, x, y)) continue;
      const std::optional<std::uint32_t> pixel = ReadPixel(a_Image, x, y);
      if (!pixel || (*pixel >> 24) < c_nCountedAlpha) continue;
      TColor key = *pixel & 0x00FFFFFF;
      std::int32_t count = 0;
      // On a match the key becomes the colour already stored, so Add raises that entry instead of
      // making a new one. The first shade met therefore stands for its group, and the scan order
      // matters.
      if (a_bMergeSimilar) FindSimilarColor(&histogram.Entries(), key, count, c_dMergeDistance);
      histogram.Add(key);
    }
  }
  TColorHistogram& entries = histogram.Entries();
  std::int32_t best = 0;
  TColor dominant = clDefault, lightest = clDefault, darkest = clDefault;
  double highest = 0, lowest = 1;
  for (THistogramEntry& entry : entries) {
    const double s = ColorSaturation(entry.Color);
    // Greyish colours drop to 1 however often they occur: 1000 grey pixels weigh 1, while 40 of
    // pure red weigh 40 * (1 + 1) = 80.
    entry.nCount = s > c_dGreyness ? static_cast<std::int32_t>(Round(entry.nCount * (1 + s))) : 1;
    // Strictly greater, so the colour met first wins a tie.
    if (entry.nCount > best) {
      dominant = entry.Color;
      best = entry.nCount;
    }
    const double l = ColorLightness(entry.Color);
    // Black never becomes the lightest and white never the darkest, as both comparisons are
    // strict; the variable then stays clDefault.
    if (l > highest) {
      lightest = entry.Color;
      highest = l;
    }
    if (l < lowest) {
      darkest = entry.Color;
      lowest = l;
    }
  }
  if (a_nCount == 1) {
    if (dominant == clDefault) return;
    const bool washedOut = ColorSaturation(dominant) < c_dGreyness || ColorLightness(dominant) < 0.2;
    // Replaced only if both ends were found: an all-black picture has no lightest colour and so
    // stays black.
    if (washedOut && lightest != clDefault && darkest != clDefault) dominant = IsCarbonStyle() ? lightest : darkest;
    a_lstColors = {dominant};
    return;
  }
  // Sorts by weighted count; being stable, it keeps equal weights in the order their colours were
  // met. Fewer colours than a_nCount may come back.
  std::ranges::stable_sort(entries, std::greater<>{}, &THistogramEntry::nCount);
  for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(a_nCount); ++i) {
    a_lstColors.push_back(entries[i].Color);
  }
}

}  // namespace velmar
