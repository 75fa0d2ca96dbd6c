/*
 * Works on names and paths as text alone, without touching the disk. Splitting rests on two
 * offsets, the start of the name and that of the extension, so the pieces join back into the same
 * path. Masks are compared in upper-cased UTF-16 units, so that "?" takes a whole accented letter,
 * not one of its bytes.
 */
#include <fmt/format.h>

#include <charconv>

#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == path.npos ? 0 : slash + 1;
}

std::size_t ExtensionStart(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: "/a.b/c" has no extension, and the path's end is
  // returned.
  return dot == path.npos || dot < NameStart(path) ? path.size() : dot;
}

bool NeedsEscape(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::string_view(R"(/\%:*?"<>|)").find(static_cast<char>(c)) != std::string::npos;
}

// On a mismatch only the last star is widened, by one unit, and the mask resumes after it. "ABAC"
// against "*AC" fails at "B", retries from there, and matches once the star covers "AB".
bool MatchesWildcards(std::u16string_view name, std::u16string_view mask) {
  std::size_t at = 0;
  std::size_t maskAt = 0;
  std::size_t lastStar = mask.npos;
  std::size_t starEnd = 0;  // where the text that the last star stands for ends
  while (at < name.size()) {
    if (maskAt < mask.size() && mask[maskAt] == u'*') {
      lastStar = maskAt++;
      starEnd = at;
    } else if (maskAt < mask.size() && (mask[maskAt] == u'?' || mask[maskAt] == name[at])) {
      ++maskAt;
      ++at;
    } else if (lastStar != mask.npos) {
      maskAt = lastStar + 1;
      at = ++starEnd;
    } else {
      return false;
    }
  }
  // The name is used up, so only stars, which can stand for nothing, may remain.
  return mask.find_first_not_of(u'*', maskAt) == mask.npos;
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  while (folder.ends_with('/')) folder.remove_suffix(1);
  while (name.starts_with('/')) name.remove_prefix(1);
  // The root "/" was trimmed to nothing above; this separator restores it.
  return fmt::format("{}/{}", folder, name);
}

std::string ExtractFilePath(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string ExtractFileExt(std::string_view path) { return std::string(path.substr(ExtensionStart(path))); }

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  return std::string(path.substr(0, ExtensionStart(path))).append(extension);
}

std::string EscapeFileName(std::string_view name) {
  const bool namesAFolder = name == "." || name == "..";
  std::string escaped;
  for (const unsigned char c : name) {
    // Both dots of ".." are escaped, giving "%2E%2E".
    if (namesAFolder || NeedsEscape(c)) {
      escaped += fmt::format("%{:02X}", c);
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

std::string UnescapeFileName(std::string_view name) {
  std::string plain;
  while (!name.empty()) {
    std::uint8_t code = 0;
    // Both digits must parse, so "%4G" stays as it is.
    const bool escape = name.size() >= 3 && name[0] == '%' &&
                        std::from_chars(name.data() + 1, name.data() + 3, code, 16).ptr == name.data() + 3;
    plain += escape ? static_cast<char>(code) : name[0];
    name.remove_prefix(escape ? 3 : 1);
  }
  return plain;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  if (mask == "*" || mask == "*.*") return true;
  return MatchesWildcards(Utf8ToUtf16(AnsiUpperCase(name)), Utf8ToUtf16(AnsiUpperCase(mask)));
}

}  // namespace velmar
