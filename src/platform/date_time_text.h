// A date's text put after a text that is kept, with no string of its own: for writers that make many a second.
#pragma once

#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace velmar {

// Appends what FormatDateTime gives, and throws what it throws, leaving `text` as it was.
void AppendDateTime(std::string& text, std::string_view mask, TDateTime value,
                    const TFormatSettings& settings = FormatSettings());

}  // namespace velmar
