/*
 * Inflates and deflates whole zlib streams held in memory. Each inflating function builds one
 * TInflater, which owns the zlib state for the call and frees it on every way out, and lets Fill
 * run until the stream ends or the buffer is full. Inflate answers a full buffer with a larger one
 * up to its limit, while the other two stop there.
 */
#include "platform/compression.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace velmar {
namespace {

class TInflater {
 public:
  explicit TInflater(TByteSpan stream) {
    // zlib counts input in a uInt, so the cast below would cut a longer size.
    if (stream.size() > UINT_MAX) Fail(Z_BUF_ERROR);
    m_Stream.next_in = stream.data();
    m_Stream.avail_in = static_cast<uInt>(stream.size());
    if (const int status = inflateInit(&m_Stream); status != Z_OK) Fail(status);
  }
  // zlib's state points back to its z_stream, so a copy could not go on inflating.
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  ~TInflater() { inflateEnd(&m_Stream); }

  std::size_t InflatedSize() const { return m_Stream.total_out; }

  // Goes on filling `buffer`, which holds what was inflated so far. True at the end of the stream, false when more
  // room is needed.
  bool Fill(std::span<std::uint8_t> buffer) {
    std::uint8_t none = 0;  // zlib refuses a null pointer even for no bytes.
    m_Stream.next_out = buffer.empty() ? &none : buffer.data() + InflatedSize();
    m_Stream.avail_out = static_cast<uInt>(std::min<std::size_t>(buffer.size() - InflatedSize(), UINT_MAX));
    // All input is present, so Z_BUF_ERROR with no room left asks for more output; with room left,
    // the stream was cut short.
    const int status = inflate(&m_Stream, Z_FINISH);
    if (status == Z_STREAM_END) return true;
    if (status != Z_BUF_ERROR || m_Stream.avail_out != 0) Fail(status);
    return false;
  }

  [[noreturn]] static void Fail(int status) { throw EZDecompressionError(zError(status)); }

 private:
  z_stream m_Stream{};
};

}  // namespace

TBytes Inflate(TByteSpan stream, std::size_t max_size) {
  TInflater inflater(stream);
  // A stream of 100 bytes starts with 656, then gets 1,312, and so on up to max_size.
  TBytes bytes(std::min(stream.size() * 4 + 256, max_size));
  while (!inflater.Fill(bytes)) {
    if (bytes.size() == max_size) TInflater::Fail(Z_BUF_ERROR);
    bytes.resize(std::min(bytes.size() * 2, max_size));
  }
  bytes.resize(inflater.InflatedSize());
  return bytes;
}

std::size_t InflateInto(TByteSpan stream, std::span<std::uint8_t> buffer) {
  TInflater inflater(stream);
  if (!inflater.Fill(buffer)) TInflater::Fail(Z_BUF_ERROR);
  return inflater.InflatedSize();
}

TInflatedPart InflatePartInto(TByteSpan stream, std::span<std::uint8_t> buffer) {
  try {
    TInflater inflater(stream);
    try {
      // The inner try keeps the inflater alive, so a damaged stream still reports the bytes it
      // gave before the error.
      if (inflater.Fill(buffer)) return {inflater.InflatedSize(), {}};
      return {inflater.InflatedSize(), "Inflated data longer than its buffer"};
    } catch (const EZDecompressionError& error) {
      return {inflater.InflatedSize(), error.what()};
    }
  } catch (const EZDecompressionError& error) {
    return {0, error.what()};
  }
}

TBytes Deflate(TByteSpan bytes, TCompressionLevel level) {
  // An upper bound for any input of this size, so one call is enough; compress2 then sets the real
  // size.
  uLongf size = compressBound(bytes.size());
  TBytes stream(size);
  const int status = compress2(stream.data(), &size, bytes.data(), bytes.size(), static_cast<int>(level));
  if (status != Z_OK) {
    throw EZCompressionError(zError(status));
  }
  stream.resize(size);
  return stream;
}

}  // namespace velmar
