// velmar-bench-images: what the box blur costs with a large radius against the smallest, on a screen of 1920 × 1080
// pixels. The blur keeps running sums, so the two should cost about the same. Prints its figure and adds it to the
// JSON file that velmar-bench wrote.
//
// Usage: velmar-bench-images OUTPUT.json [--brief]
#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "figures.h"
#include "periphery/images/screen_blur.h"

namespace {

using namespace velmar;

constexpr std::int32_t c_nWidth = 1920;
constexpr std::int32_t c_nHeight = 1080;
constexpr double c_dMostRatio = 1.5;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A screen of varied, partly transparent pixels.
TBitmap32 Screen() {
  TBitmap32 bitmap(TBitmapKind::bkBitmap32, c_nWidth, c_nHeight);
  std::uint32_t seed = 12345;
  for (std::uint32_t& pixel : bitmap.Pixels()) {
    seed = seed * 1664525U + 1013904223U;
    pixel = seed | 0x80000000U;
  }
  return bitmap;
}

template <class Blur>
double Seconds(const TBitmap32& screen, Blur&& blur) {
  TBitmap32 bitmap = screen;
  const auto start = std::chrono::steady_clock::now();
  blur(bitmap);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  return velmar::bench::RunProgram(argc, argv, "velmar-bench-images", [](const std::string& output, bool brief) {
    const TBitmap32 screen = Screen();
    const TBlurRect whole = {0, 0, c_nWidth - 1, c_nHeight - 1};
    std::vector<double> ratios;
    for (int round = 0; round < (brief ? 1 : 7); ++round) {
      const double wide = Seconds(screen, [&](TBitmap32& bitmap) { BoxBlurFixed(bitmap, whole, true); });
      const double narrow = Seconds(screen, [&](TBitmap32& bitmap) { BoxBlurSigmaPower(bitmap, whole, 1); });
      ratios.push_back(wide / narrow);
    }
    const std::map<std::string, double> figures = {{"blur_r33_vs_r1", Median(ratios)}};
    velmar::bench::TFigureTable(26, {{"blur_r33_vs_r1", c_dMostRatio}}).Print(figures);
    velmar::bench::AddFigures(output, figures);
    return 0;
  });
}
