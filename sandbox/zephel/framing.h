// Zephel frames state their length in one of four ways, which depends on the id and on the direction.
#pragma once

#include "sandbox/wire.h"

namespace velmar::sandbox {

// The frame rules of what a client sends and of what a server sends.
std::optional<std::size_t> ZephelRequestLength(TByteSpan bytes);
std::optional<std::size_t> ZephelReplyLength(TByteSpan bytes);

// A frame with the length field that its id calls for.
TBytes ZephelRequest(std::uint8_t id, const TFields& body = {});
TBytes ZephelReply(std::uint8_t id, const TFields& body = {});

// What follows that length field.
TFieldReader ReadZephelRequest(TByteSpan frame);
TFieldReader ReadZephelReply(TByteSpan frame);

}  // namespace velmar::sandbox
