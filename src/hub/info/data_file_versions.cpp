#include "hub/info/data_file_versions.h"

#include <algorithm>
#include <vector>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/session/server_version.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"
#include "platform/text_file.h"

namespace velmar {
namespace {

constexpr std::string_view c_strCommentMark = "//";

bool IsComment(std::string_view line) { return TrimView(line).starts_with(c_strCommentMark); }

std::vector<std::string> LinesOrNone(const std::string& path) {
  if (!FileExists(path)) return {};
  try {
    return ReadTextLines(path);
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace

std::int32_t GetDataFileVersion(const std::string& path) {
  if (!FileExists(path)) return 0;
  std::int32_t version = 0;
  Guarded(
      [&] {
        const auto lines = ReadTextLines(path);
        if (lines.empty() || !IsComment(lines.front())) return;
        version = StrToIntDef(TrimView(lines.front()).substr(c_strCommentMark.size()), 0);
      },
      [](const std::string& error) {
        const auto text = "TInfoClientProcessor.GetDataFileVersion: ERROR=" + error;
        AppendLogConnection(text, BrivantoServiceType::nstInfo);
        TExceptionObject::SilentException(nullptr, text);
      });
  return version;
}

TDateTime ReadServerFileVersion(const std::string& path) {
  const auto lines = LinesOrNone(path);
  TServerVersion version;
  if (!lines.empty()) TServerVersion::TryParse(lines.front(), version);
  return version.dtVersion;
}

TDateTime ReadNewMarketHoursVersion(const std::string& path) {
  const auto lines = LinesOrNone(path);
  const auto header = std::ranges::find_if_not(lines, IsComment);
  if (header == lines.end()) return 0;
  TServerVersion version;
  TServerVersion::TryParseV2(TrimView(*header), header + 1 == lines.end() ? "" : TrimView(header[1]), version);
  return version.dtVersion;
}

}  // namespace velmar
