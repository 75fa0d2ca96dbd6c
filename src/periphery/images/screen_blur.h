// The blur with which a desktop front end dims the screen behind a modal window: per monitor a captured image and
// its blurred copies, and two box-blur routines published for it. The library captures no screen: only the start-up
// and the end run (InitializeScreenBlur at the first initialisation, FinalizeScreenBlur at DLLFinalize). The
// routines hold no state and run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image.h"

namespace velmar {

// Right and bottom are inclusive.
struct TBlurRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// Two passes of a horizontal and then a vertical moving average over the rectangle, clipped to the bitmap; each
// channel averages the pixels of [j - radius, j + radius] that lie in the span. The cost does not grow with the radius.
void BoxBlur(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, std::int32_t a_nRadius, bool a_bPremultiply);
// Radius 33, premultiplied only on request.
void BoxBlurFixed(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, bool a_bPremultiply);
// Radius sigma / 3 rounded, always premultiplied.
void BoxBlurSigma(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, double a_dSigma);
// The published form: sigma 2^k.
void BoxBlurSigmaPower(TBitmap32& a_Bitmap, const TBlurRect& a_Rect, std::int32_t a_nExponent);
std::int32_t BlurRadiusOfSigma(double a_dSigma);

struct TMonitorRec {
  TIntRect BoundsRect;  // logical
  TIntRect RealRect;    // physical pixels
  bool Primary = false;
  std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  double Scale = 1.0;
  std::int32_t RealLeft = 0, RealTop = 0, RealWidth = 0, RealHeight = 0;
  std::unique_ptr<TBitmap32> Bitmap;   // captured
  std::unique_ptr<TBitmap32> bmpBlur;  // blurred
  std::unique_ptr<TBitmap32> bmpTemp;  // the blur's work image
  std::unique_ptr<TBitmap32> bmpWait;  // shown while waiting
  bool bDoneBlur = false;
  std::unique_ptr<TBitmap32> bmpSat;  // saturation-adjusted
  bool bSkipBlur = false;
  std::uintptr_t Handle = 0;
};

using TBlurFixedRoutine = void (*)(TBitmap32&, const TBlurRect&, bool);
using TBlurSigmaRoutine = void (*)(TBitmap32&, const TBlurRect&, std::int32_t);

// What the start-up prepares for the blur screens of a front end.
struct TScreenBlurState {
  bool bDarkStyle = false;
  double dFactor = 3.0;  // how much smaller the image is blurred than shown
  TIntRect EmptyRect;
  std::vector<TMonitorRec> lstMonitors;
  std::unique_ptr<TBitmap32> bmpWork24a, bmpWork24b, bmpWork32, bmpOnePixel;
  std::int32_t nOpacity = 70;  // of the dimming overlay, in percent
  std::int32_t nFlag = 1;
  std::int32_t nBlurCount = 0, nShowCount = 0;
  bool bBlurThread = false;  // no thread blurs here
  TBlurFixedRoutine BlurFixed = nullptr;
  TBlurSigmaRoutine BlurSigma = nullptr;
};

// Null outside the run.
TScreenBlurState* ScreenBlurState();
void InitializeScreenBlur();
void FinalizeScreenBlur();
void ReleaseMonitorBitmaps();

}  // namespace velmar
