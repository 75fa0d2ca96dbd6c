// The texts of FloatToStrF, FloatToStr and CurrToStr (platform/number_text.h) appended to a buffer, such as a log
// line, with no string of their own: the same bytes under the same settings. The buffer grows where the text needs it.
#pragma once

#include <fmt/format.h>

#include "platform/number_text.h"

namespace velmar {

void AppendFloatToStrF(fmt::memory_buffer& out, const Extended& value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings& settings = FormatSettings());
void AppendFloatToStr(fmt::memory_buffer& out, const Extended& value,
                      const TFormatSettings& settings = FormatSettings());
void AppendCurrToStr(fmt::memory_buffer& out, Currency value, const TFormatSettings& settings = FormatSettings());

}  // namespace velmar
