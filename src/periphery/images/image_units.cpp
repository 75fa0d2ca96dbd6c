/*
 * Starts the screen blur before the image caches and ends the two in reverse order.
 */
#include "periphery/images/image_units.h"

#include "periphery/images/image_utils.h"
#include "periphery/images/screen_blur.h"

namespace velmar {

void InitializeImageUnits() {
  InitializeScreenBlur();
  InitializeImageUtils();
}

void FinalizeImageUnits() {
  FinalizeImageUtils();
  FinalizeScreenBlur();
}

}  // namespace velmar
