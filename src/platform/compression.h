// zlib streams (RFC 1950), always under a limit on what they may inflate to. Any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/bytes.h"
#include "platform/exceptions.h"

namespace velmar {

VELMAR_EXCEPTION(EZCompressionError, Exception);
VELMAR_EXCEPTION(EZDecompressionError, Exception);

// Above what the largest frame (64 KiB, at zlib's best ratio of about 1,000) can hold.
inline constexpr std::size_t c_MaxInflatedSize = 128 << 20;

// A stream that is damaged, cut short or too large is an EZDecompressionError. Bytes after its end are ignored.
TBytes Inflate(TByteSpan stream, std::size_t max_size = c_MaxInflatedSize);
// The same into the caller's buffer; returns the inflated size.
std::size_t InflateInto(TByteSpan stream, std::span<std::uint8_t> buffer);

// As much of a stream as inflates into the caller's buffer, and why the rest did not: empty when the whole stream fit.
struct TInflatedPart {
  std::size_t nSize = 0;
  std::string strError;
};
TInflatedPart InflatePartInto(TByteSpan stream, std::span<std::uint8_t> buffer);

enum class TCompressionLevel { Default = 6, Best = 9 };
TBytes Deflate(TByteSpan bytes, TCompressionLevel level = TCompressionLevel::Default);

}  // namespace velmar
