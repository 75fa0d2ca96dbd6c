// The digests and the compression that the protocols use.
#pragma once

#include "sandbox/wire.h"

namespace velmar::sandbox {

// As upper-case hexadecimal digits.
std::string Sha1Text(std::string_view text);
std::string Md5Text(std::string_view text);
std::string RandomText();

// One complete zlib stream.
TBytes Deflate(TByteSpan bytes);

}  // namespace velmar::sandbox
