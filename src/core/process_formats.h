// How start-up sets the process format settings, and the fixed settings of stored texts. Any thread.
#pragma once

#include "platform/format_settings.h"

namespace velmar {

// Brazilian separators (decimal comma, thousands dot), in which settings keep numbers and dates as text.
const TFormatSettings& PtBRFormatSettings();

// Brazilian formats, for the time before the user's language is known.
void SetFixedFormatSettings();
// The formats of the translator's language.
void SetLanguageFormatSettings();

}  // namespace velmar
