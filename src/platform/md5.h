// MD5 of a short piece of data in one call, without a library context: for callers that digest one short text at a
// time on a path that waits for it, such as the password digest of every order, where starting and ending a context
// of the general digests (platform/crypto.h) cost several times the digest itself. Any thread; no state.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace velmar {

using TMd5Digest = std::array<std::uint8_t, 16>;

TMd5Digest Md5(TByteSpan bytes);

}  // namespace velmar
