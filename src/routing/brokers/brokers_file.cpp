/*
 * Stores broker ids as a compact byte list, reads them back, and clears leftovers from the routing
 * folder by file extension. The writer and the reader share one layout and must change together:
 * id 300 goes out as the bytes 1 and 44 and comes back as 1 * 256 + 44. The clean-up takes the
 * decision on broker files from its caller, handing it the id found in the file's name.
 */
#include "routing/brokers/brokers_file.h"

#include <algorithm>

#include "core/user_folder.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/format_settings.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// Written but not compared on reading, so a different value here would not make older files
// unreadable.
constexpr std::uint8_t c_nHeader = 0x00;
// Old order files are removed in portions, so that a start never spends long on them.
constexpr int c_nMaxOrderFilesRemoved = 20'000;

// "Broker_5.brkd" names broker 5: the text between the first "_" and the first ".", read without grouping marks.
std::int32_t BrokerIDOfFileName(std::string_view name) {
  // Without an underscore the number starts at the beginning of the name. A dot missing, or
  // standing before that start, leaves no digits.
  const std::size_t underscore = name.find('_');
  const std::size_t dot = name.find('.');
  const std::size_t first = underscore == std::string_view::npos ? 0 : underscore + 1;
  std::string digits(dot == std::string_view::npos || dot < first ? std::string_view()
                                                                  : name.substr(first, dot - first));
  if (const char separator = FormatSettings().ThousandSeparator; separator != '\0') std::erase(digits, separator);
  // Text that is not a number gives 0, and the caller's test then decides about broker 0.
  return StrToIntDef(digits, 0);
}

}  // namespace

std::string ForceRoutingFolder() {
  std::string folder = JoinPath(GetUserDirPath(), "roteamento");
  ForceDirectories(folder);
  return folder;
}

void WriteBrokersFile(const std::string& folder, std::span<const std::int32_t> ids) {
  const std::string path = JoinPath(folder, c_strBrokersFileName);
  if (ids.empty()) {
    if (FileExists(path)) DeleteFile(path);
    return;
  }
  TBytes content{c_nHeader};
  content.reserve(1 + 2 * ids.size());
  for (const std::int32_t id : ids) {
    // Only the low 16 bits are kept, so an id must lie between 0 and 65535 to come back unchanged.
    content.push_back(static_cast<std::uint8_t>(id >> 8));
    content.push_back(static_cast<std::uint8_t>(id));
  }
  ReplaceFile(path, content, TReplaceMode::rmCache);
}

std::optional<std::vector<std::int32_t>> ReadBrokersFile(const std::string& folder) {
  const std::string path = JoinPath(folder, c_strBrokersFileName);
  if (!FileExists(path)) return std::nullopt;
  const TBytes content = ReadFileBytes(path);
  std::vector<std::int32_t> ids;
  // Starts after the header and needs a whole pair: with 6 bytes it reads the pairs at 1 and 3 and
  // stops at 5. A file with just the header gives an empty list, which differs from no file.
  for (std::size_t high = 1; high + 1 < content.size(); high += 2)
    ids.push_back(content[high] * 256 + content[high + 1]);
  return ids;
}

int RemoveStaleRoutingFiles(const std::string& folder, const std::function<bool(std::int32_t)>& isUnknownBroker) {
  int deleted = 0;
  try {
    std::vector<TFileInfo> files = ListFiles(folder, "*.*");
    std::erase_if(files, [](const TFileInfo& file) { return file.bDirectory; });
    // Walks the list from its end. Once the limit is reached, order files are passed over but
    // broker files are still handled.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
      if (EndsText(".brkd", file->strName)) {
        if (isUnknownBroker(BrokerIDOfFileName(file->strName))) DeleteFile(file->strPath);
      } else if (deleted < c_nMaxOrderFilesRemoved && EndsText(".accd", file->strName)) {
        DeleteFile(file->strPath);
        // Only order files count, and after a failure the count reached so far is still returned.
        ++deleted;
      }
    }
  } catch (...) {
    // A file that cannot be listed or removed now is tried again at the next start.
  }
  return deleted;
}

}  // namespace velmar
