#include "hub/info/info_frames.h"

#include <fmt/format.h>

#include "net/custom_client_processor.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

constexpr std::size_t c_nLengthOffset = 2;
constexpr std::size_t c_nHeaderSize = 4;

}  // namespace

TByteReader ReadInfoBody(TByteSpan frame, TShortRead onShort) {
  const bool hasBody = frame.size() > c_nHeaderSize + sizeof ETX;
  return TByteReader(hasBody ? frame.first(frame.size() - sizeof ETX).subspan(c_nHeaderSize) : TByteSpan(), onShort);
}

void BeginInfoFrame(TByteWriter& out, TInfoRequest id) {
  out.Byte(STX);
  out.Write(id);
  out.Word(0);
}

void EndInfoFrame(TByteWriter& out) {
  out.Byte(ETX);
  const auto length = out.Position();
  if (length > UINT16_MAX) throw EWriteError(fmt::format("An Info frame cannot hold {} bytes", length));
  out.At(c_nLengthOffset).Word(static_cast<std::uint16_t>(length));
}

}  // namespace velmar
