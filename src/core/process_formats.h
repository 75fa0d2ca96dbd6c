// The two steps by which start-up sets the process format settings. Any thread.
#pragma once

namespace velmar {

// Brazilian formats, for the time before the user's language is known.
void SetFixedFormatSettings();
// The formats of the translator's language.
void SetLanguageFormatSettings();

}  // namespace velmar
