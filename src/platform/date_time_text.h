// A date's text put after a text that is kept, with no string of its own: for writers that make many a second.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

// Appends what FormatDateTime gives, and throws what it throws, leaving `text` as it was.
void AppendDateTime(std::string& text, std::string_view mask, TDateTime value,
                    const TFormatSettings& settings = FormatSettings());

// The text that FormatDateTime gives, without a string of its own, where the mask names only numbers and fixed texts
// and is kept by the thread: valid until the thread's next date text. None for a mask of names, am/pm marks or the
// settings' masks, one longer than a thread keeps, or at the thread's end once what it kept is gone;
// throws what FormatDateTime throws.
std::optional<std::string_view> KeptDateTimeText(std::string_view mask, TDateTime value,
                                                 const TFormatSettings& settings = FormatSettings());

// The same for a mask whose text stays as it is, at the same address, for as long as the process runs, such as a
// translated text: the thread finds it again by that address.
std::optional<std::string_view> KeptLastingMaskText(std::string_view mask, TDateTime value,
                                                    const TFormatSettings& settings = FormatSettings());

}  // namespace velmar
