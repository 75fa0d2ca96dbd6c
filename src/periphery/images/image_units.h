// The start-up and the end of the image units: the screen blur's state and the image caches. Run by the initialiser
// at the first initialisation and by DLLFinalize.
#pragma once

namespace velmar {

void InitializeImageUnits();
void FinalizeImageUnits();

}  // namespace velmar
