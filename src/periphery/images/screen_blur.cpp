/*
 * Blurs a rectangle of a bitmap with a box average, and holds the one state object that publishes
 * those routines. The fixed and sigma forms only work out a radius and end in BoxBlur, which feeds
 * rows and then columns to BlurLine. ScreenBlurState answers null until InitializeScreenBlur has
 * run and again after FinalizeScreenBlur.
 */
#include "periphery/images/screen_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/component_support.h"
#include "platform/numbers.h"

namespace velmar {
namespace {

constexpr std::int32_t c_nFixedRadius = 33;

// The holder is allocated once and never deleted, so nothing frees the bitmaps at process exit;
// FinalizeScreenBlur has to.
std::unique_ptr<TScreenBlurState>& State() {
  static std::unique_ptr<TScreenBlurState>& state = *new std::unique_ptr<TScreenBlurState>;
  return state;
}

// One line of the span, blurred in place: the window's sums change by the pixel that leaves and the one that enters.
void BlurLine(std::vector<std::uint32_t>& line, std::int32_t radius) {
  const auto n = static_cast<std::int32_t>(line.size());
  radius = std::min(radius, n);  // a wider window holds the whole line all the same, and j + radius stays in range
  // Pixels leave the window after their place in the line has been overwritten, so the sums must
  // read from an untouched copy.
  const std::vector<std::uint32_t> source = line;
  std::array<std::uint32_t, 4> sums{};
  const auto add = [&](std::uint32_t value, std::int32_t sign) {
    // A sign of -1 wraps to 2^32 - 1, and the unsigned product then subtracts modulo 2^32; this is
    // exact because a pixel only leaves after it has entered.
    for (std::size_t c = 0; c < 4; ++c) sums[c] += static_cast<std::uint32_t>(sign) * ((value >> (8 * c)) & 0xFF);
  };
  std::int32_t first = 0;
  std::int32_t last = -1;  // the window's current bounds, inclusive
  for (std::int32_t j = 0; j < n; ++j) {
    const std::int32_t wantFirst = std::max(j - radius, 0);
    const std::int32_t wantLast = std::min(j + radius, n - 1);
    while (last < wantLast) add(source[static_cast<std::size_t>(++last)], 1);
    while (first < wantFirst) add(source[static_cast<std::size_t>(first++)], -1);
    // Near the ends the window holds fewer pixels and the divisor shrinks with it, so the edges do
    // not darken. For 10, 20, 30 and radius 1 the first result is (10 + 20) / 2 = 15, the second
    // 60 / 3 = 20.
    const auto count = static_cast<std::uint32_t>(std::max(last - first + 1, 1));
    std::uint32_t value = 0;
    for (std::size_t c = 0; c < 4; ++c) value |= ((sums[c] / count) & 0xFF) << (8 * c);
    line[static_cast<std::size_t>(j)] = value;
  }
}

}  // namespace

// A sigma past what a radius can hold blurs as widely as the largest one, and one that is no number not at all.
std::int32_t BlurRadiusOfSigma(double a_dSigma) {
  constexpr auto c_nWidest = std::numeric_limits<std::int32_t>::max();
  const double radius = a_dSigma / 3.0;
  // The negated comparison also catches NaN, for which every ordering is false, before it can
  // reach the conversion to an integer.
  if (!(radius < c_nWidest)) return std::isnan(radius) ? 0 : c_nWidest;
  return static_cast<std::int32_t>(std::max<std::int64_t>(Round(radius), 0));
}

void BoxBlur(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, std::int32_t a_nRadius, bool a_bPremultiply) {
  const std::int32_t left = std::max(a_Rect.Left, 0);
  const std::int32_t top = std::max(a_Rect.Top, 0);
  const std::int32_t right = std::min(a_Rect.Right, a_Bitmap.Width() - 1);
  const std::int32_t bottom = std::min(a_Rect.Bottom, a_Bitmap.Height() - 1);
  // An empty bitmap ends here as well: a width of 0 makes right -1.
  if (right < left || bottom < top) return;
  a_nRadius = std::max(a_nRadius, 0);
  const auto width = static_cast<std::size_t>(a_Bitmap.Width());
  std::span<std::uint32_t> pixels = a_Bitmap.Pixels();
  const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t& {
    return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  };
  const auto each = [&](auto&& change) {
    for (std::int32_t y = top; y <= bottom; ++y) {
      for (std::int32_t x = left; x <= right; ++x) at(x, y) = change(at(x, y));
    }
  };
  // Weighs each colour by its alpha, so that transparent pixels do not bleed their hidden colour
  // into their neighbours. Both this and the way back cover the clipped rectangle only.
  if (a_bPremultiply) each(PremultiplyPixel);
  std::vector<std::uint32_t> line;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::int32_t y = top; y <= bottom; ++y) {
      line.assign(&at(left, y), &at(left, y) + (right - left + 1));
      BlurLine(line, a_nRadius);
      std::ranges::copy(line, &at(left, y));
    }
    for (std::int32_t x = left; x <= right; ++x) {
      line.resize(static_cast<std::size_t>(bottom - top + 1));
      for (std::int32_t y = top; y <= bottom; ++y) line[static_cast<std::size_t>(y - top)] = at(x, y);
      BlurLine(line, a_nRadius);
      for (std::int32_t y = top; y <= bottom; ++y) at(x, y) = line[static_cast<std::size_t>(y - top)];
    }
  }
  if (a_bPremultiply) each(UnpremultiplyPixel);
}

void BoxBlurFixed(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, bool a_bPremultiply) {
  BoxBlur(a_Bitmap, a_Rect, c_nFixedRadius, a_bPremultiply);
}

void BoxBlurSigma(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, double a_dSigma) {
  BoxBlur(a_Bitmap, a_Rect, BlurRadiusOfSigma(a_dSigma), true);
}

void BoxBlurSigmaPower(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, std::int32_t a_nExponent) {
  // Exponent 4 gives sigma 16 and, through 16 / 3 = 5.33, radius 5; exponent 0 gives radius 0, a
  // window of one pixel.
  BoxBlurSigma(a_Bitmap, a_Rect, std::ldexp(1.0, a_nExponent));
}

TScreenBlurState* ScreenBlurState() { return State().get(); }

void InitializeScreenBlur() {
  if (State()) return;
  auto state = std::make_unique<TScreenBlurState>();
  state->bDarkStyle = ActiveStyleName().starts_with("Carbon");
  for (auto* work : {&state->bmpWork24a, &state->bmpWork24b}) {
    *work = std::make_unique<TBitmap32>(TBitmapKind::bkVCLBitmap);
    (*work)->SetBitsPerPixel(24);
  }
  state->bmpWork32 = std::make_unique<TBitmap32>(TBitmapKind::bkBitmap32);
  state->bmpOnePixel = std::make_unique<TBitmap32>(TBitmapKind::bkBitmap32, 1, 1);
  state->BlurFixed = BoxBlurFixed;
  // The integer that this pointer takes is an exponent of two, not a sigma or a radius.
  state->BlurSigma = BoxBlurSigmaPower;
  // Stored last: should an allocation above throw, ScreenBlurState still answers null and a later
  // call can start afresh.
  State() = std::move(state);
}

void ReleaseMonitorBitmaps() {
  if (State()) State()->lstMonitors.clear();
}

void FinalizeScreenBlur() {
  if (!State()) return;
  // No blur thread runs here to be asked to end.
  State()->bmpWork24a.reset();
  State()->bmpWork24b.reset();
  State()->bmpWork32.reset();
  ReleaseMonitorBitmaps();
  // Frees what is left, bmpOnePixel among it, and leaves null, so that a later
  // InitializeScreenBlur builds a new state.
  State().reset();
}

}  // namespace velmar
