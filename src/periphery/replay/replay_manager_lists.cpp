// The named lists of assets that are replayed together, which the host side keeps as files, and the agents most
// recently chosen for the jumps to an agent's next offer, which are kept in the registry.
//
// A list file: a version byte (0, or 1 and later with a default flag at the end), the list's name, a count of assets,
// and the assets as text. Texts have a length in bytes, seven bits to a byte with the lowest first and the high bit
// on all but the last, followed by UTF-16LE.

#include <fmt/format.h>

#include <algorithm>

#include "core/byte_reader.h"
#include "core/registry_keys.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "periphery/replay/replay_manager.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_strListFolder = "database/multipleassetsreplay";
constexpr std::string_view c_strListExtension = ".mtassreplay";
constexpr std::size_t c_nMaxRecentAgents = 5;
constexpr std::size_t c_nMaxLengthBytes = 5;

std::string ListFolder() { return JoinPath(GetUserDirPath(), c_strListFolder); }

TRegistryKey RecentAgentsKey() { return TRegistryKey(ProgramRegistryKey()).SubKey("Default\\Replay\\Surveillance"); }

std::string RecentAgentName(std::size_t index) { return "RecentAgent_" + std::to_string(index); }

std::size_t ReadLength(TByteReader& in) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < c_nMaxLengthBytes; ++i) {
    const auto part = in.Byte();
    length |= static_cast<std::size_t>(part & 0x7F) << (7 * i);
    if ((part & 0x80) == 0) return length;
  }
  throw EReadError("Bad string length");
}

// The length counts bytes, the reader UTF-16 units.
std::string ReadText(TByteReader& in) {
  const auto bytes = ReadLength(in);
  if (bytes % 2 != 0) throw EReadError("Bad string length");
  return in.Chars(bytes / 2, TTextEncoding::Utf16);
}

}  // namespace

const std::map<std::string, ReplayList>& TReplayManager::MultipleAssets() {
  if (!m_dctMultipleAssets) {
    m_dctMultipleAssets.emplace();
    for (const auto& file : ListFiles(ListFolder(), "*" + std::string(c_strListExtension))) {
      LoadMultipleAssetsFromFile(file.strName);
    }
  }
  return *m_dctMultipleAssets;
}

bool TReplayManager::LoadMultipleAssetsFromFile(const std::string& strFileName) {
  auto path = JoinPath(ListFolder(), strFileName);
  if (strFileName.find(c_strListExtension) == std::string::npos) path += c_strListExtension;
  if (!FileExists(path)) return false;

  bool headRead = false;
  std::uint8_t version = 0;
  try {
    const auto bytes = ReadFileBytes(path);
    TByteReader in(bytes);
    version = in.Byte();
    auto name = ReadText(in);
    const auto count = in.Int32();
    headRead = true;
    std::optional<ReplayList> list;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto text = ReadText(in);
      if (text.empty()) continue;
      auto& assets = (list ? *list : list.emplace()).lstList;
      const auto asset = TAssetIdentifier::FromString(text);
      if (std::ranges::count(assets, asset) == 0) assets.push_back(asset);
    }
    if (list) {
      if (version >= 1) list->bDefault = in.Boolean();
      if (!m_dctMultipleAssets) m_dctMultipleAssets.emplace();
      (*m_dctMultipleAssets)[std::move(name)] = std::move(*list);
    }
  } catch (const std::exception& error) {
    AppendLogError("TReplayManager.LoadMultipleAssetsFromFile : strFileName={} ERROR={}", strFileName, error.what());
    return headRead && version >= 1;
  }
  return version >= 1;
}

void TReplayManager::LoadRecentAgents() {
  const auto key = RecentAgentsKey();
  for (std::size_t i = 0; i < c_nMaxRecentAgents; ++i) {
    if (!key.ValueExists(RecentAgentName(i))) break;
    std::int32_t agent = -1;
    try {
      agent = key.ReadInteger(RecentAgentName(i)).value_or(-1);
    } catch (const std::exception&) {
    }
    m_lstReplayRecentAgents.push_back(agent);
  }
}

void TReplayManager::AddAgentToRecents(std::int32_t a_nAgentID) {
  auto& agents = m_lstReplayRecentAgents;
  if (const auto found = std::ranges::find(agents, a_nAgentID); found != agents.end()) agents.erase(found);
  agents.insert(agents.begin(), a_nAgentID);
  if (agents.size() > c_nMaxRecentAgents) agents.erase(agents.begin() + c_nMaxRecentAgents);
  const auto key = RecentAgentsKey();
  key.Create();
  for (std::size_t i = 0; i < agents.size(); ++i) key.WriteInteger(RecentAgentName(i), agents[i]);
}

void TReplayManager::SetSelectedAgent(std::int32_t value) {
  m_nSelectedAgent = value;
  if (value != -1) AddAgentToRecents(value);
}

}  // namespace velmar
