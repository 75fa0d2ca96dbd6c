#include "platform/text_file.h"

#include <bit>

#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

std::string DecodeUtf16(std::string_view text, std::endian order) {
  const TByteSpan bytes = AsBytes(text);
  const std::size_t high = order == std::endian::big ? 0 : 1;
  std::u16string units;
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
    units += static_cast<char16_t>(bytes[at + high] << 8 | bytes[at + 1 - high]);
  }
  return Utf16ToUtf8(units);
}

std::string Decode(std::string_view content) {
  if (content.starts_with("\xEF\xBB\xBF")) return SanitizeUtf8(content.substr(3));
  if (content.starts_with("\xFF\xFE")) return DecodeUtf16(content.substr(2), std::endian::little);
  if (content.starts_with("\xFE\xFF")) return DecodeUtf16(content.substr(2), std::endian::big);
  return AnsiToUtf8(content);
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& path) { return SplitLines(Decode(ReadFileText(path))); }

std::vector<std::string> DecodeTextLines(TByteSpan content) { return SplitLines(Decode(AsChars(content))); }

}  // namespace velmar
