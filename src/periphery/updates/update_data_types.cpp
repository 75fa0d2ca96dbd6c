/*
 * Turns the updater's records into log text, checks outside names before they become paths, and
 * draws download hosts at random by weight. DeserializeUpdateConfig fills a TUpdateConfig, whose
 * ExtractRandomProvider sorts the hosts, adds up their weights and has FindProviderIndex look up
 * the number drawn. The drawn host leaves the list, so repeated calls go through the hosts until
 * none is left.
 */
#include "periphery/updates/update_data_types.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <random>

#include "core/array_utils.h"
#include "core/json_integer.h"
#include "platform/crypto.h"
#include "platform/exceptions.h"
#include "platform/numbers.h"

namespace velmar {

using TStatus = updater::TUpdateStatus;

namespace {

// A provider's share of the draw, in hundred-thousandths.
constexpr double c_dWeightPoints = 100'000.0;

// Indexed by the value of TUpdateQueryResult, so the order must follow that enum.
constexpr const char* c_arQueryResultTexts[] = {"Necessary",    "Available", "Rollback",
                                                "NotAvailable", "Error",     "Unknown"};

// Built on first use: the fields hold functions, whose making may allocate, and a library does no such work while
// it loads.
TJsonFieldMap<TUpdateConfig> ConfigFields() {
  using namespace json_field;
  static const TJsonField<TUpdateProvider> c_arProviderFields[] = {
      Text("url", &TUpdateProvider::m_strUrl),
      Double("weight", &TUpdateProvider::m_dWeight),
  };
  static const TJsonField<TUpdateConfig> c_arConfigFields[] = {
      Integer("version", &TUpdateConfig::m_nVersion),
      Objects<TUpdateConfig, TUpdateProvider>("providers", &TUpdateConfig::m_lstProviders, c_arProviderFields),
  };
  return c_arConfigFields;
}

}  // namespace

std::string UpdateQueryResultToString(TUpdateQueryResult result) {
  const auto index = static_cast<std::size_t>(Ord(result));
  return index < std::size(c_arQueryResultTexts) ? c_arQueryResultTexts[index] : std::to_string(index);
}

std::string UpdateStatusToText(TStatus status) {
  switch (status) {
    case TStatus::usInstalled: return "Installed";
    case TStatus::usInstalling: return "Installing";
    case TStatus::usDownloading: return "Downloading";
    case TStatus::usAvailable: return "Available";
    case TStatus::usError: return "Error";
    case TStatus::usUnknown: return "Unknown";
    default: return std::to_string(Ord(status));
  }
}

// The video stands there twice, as the log readers know it.
std::string UpdateInfoToString(const UpdateInfoRec& info) {
  return fmt::format("UpdateResult={} UpdateStatus={} LastVideo={} LastVideo={} DownloadSize={}",
                     UpdateQueryResultToString(info.UpdateResult), UpdateStatusToText(info.UpdateStatus),
                     info.strLastVideo, info.strLastVideo, info.nDownloadSize);
}

// With '/' as the separator, "data/" stays "data/", while "/a", "a//b" and "a/../b" give nothing,
// because one bad step refuses the whole name. With '\', "bin\app.dll" becomes "bin/app.dll".
std::optional<std::string> RelativeUpdatePath(std::string_view name, char separator) {
  const bool folder = name.ends_with(separator);
  if (folder) name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  std::string path;
  for (std::string_view rest = name;;) {
    const std::size_t end = std::min(rest.find(separator), rest.size());
    const std::string_view step = rest.substr(0, end);
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters where char is signed.
    const bool plain = !step.empty() && step != "." && step != ".." && std::ranges::none_of(step, [](char c) {
      return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
    if (!plain) return std::nullopt;
    path.append(step);
    if (end == rest.size()) break;
    path += '/';
    rest.remove_prefix(end + 1);
  }
  if (folder) path += '/';
  return path;
}

std::string VersionNumbersText(const TVelmarVersion& version) {
  return fmt::format("{}.{}.{}.{}", version.nMajor, version.nMinor, version.nRelease, version.nBuild);
}

TRandomSource SystemRandomSource() {
  std::uint64_t seed = 0;
  FillRandom(std::span(reinterpret_cast<std::uint8_t*>(&seed), sizeof(seed)));
  // Copies of the returned function share this one engine and continue a single sequence, so they
  // must not be called from two threads at once.
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine](std::int64_t range) {
    return std::uniform_int_distribution<std::int64_t>(0, std::max<std::int64_t>(range, 1) - 1)(*engine);
  };
}

void TUpdateConfig::SortProviders() {
  if (m_bSorted) return;
  // Stable, so hosts of equal weight keep the manifest's order. The flag stops later sorts, so the
  // list has to be complete before the first one.
  std::ranges::stable_sort(m_lstProviders, {}, &TUpdateProvider::m_dWeight);
  m_bSorted = true;
}

std::optional<TUpdateProvider> TUpdateConfig::ExtractRandomProvider(const TRandomSource& random) {
  if (m_lstProviders.empty()) return std::nullopt;
  // The last host is handed out without a draw, even if its weight is 0.
  if (m_lstProviders.size() == 1) {
    TUpdateProvider only = std::move(m_lstProviders.front());
    m_lstProviders.clear();
    return only;
  }
  SortProviders();
  std::int64_t total = 0;
  // Added up anew for each draw, because the draw before took a host out. Weights 0.7, 0.3 and 0.0
  // sort to 0.0, 0.3, 0.7 and give totals 0, 30000 and 100000.
  for (TUpdateProvider& provider : m_lstProviders) {
    if (__builtin_add_overflow(total, Round(provider.m_dWeight * c_dWeightPoints), &total)) {
      throw EConvertError("The weights of the providers do not add up");
    }
    provider.m_nCumulativeWeight = total;
  }
  // The + 1 makes the draw run from 1 to the total, so a total of 0 is not reached: with 0, 30000
  // and 100000, the numbers 1 to 30000 pick index 1 and the rest index 2.
  const std::int64_t index =
      total > 0 ? FindProviderIndex(random(total) + 1) : random(static_cast<std::int64_t>(m_lstProviders.size()));
  TUpdateProvider chosen = m_lstProviders[static_cast<std::size_t>(index)];
  TArrayUtils::Delete(m_lstProviders, static_cast<std::size_t>(index), 1);
  return chosen;
}

std::int32_t TUpdateConfig::FindProviderIndex(std::int64_t value) const {
  if (m_lstProviders.empty()) return -1;
  const auto cumulative = [&](std::int32_t i) {
    return m_lstProviders[static_cast<std::size_t>(i)].m_nCumulativeWeight;
  };
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(m_lstProviders.size()) - 1;
  std::int32_t mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    if (cumulative(mid) < value) {
      low = mid + 1;
    } else if (cumulative(mid) > value) {
      high = mid - 1;
    } else {
      return mid;
    }
  }
  // Without an exact hit the search may stop one place too low. For value 1 in 0, 30000, 100000 it
  // ends with mid at 0, and this step moves it to 1. The clamp gives the last host for a value
  // above the total.
  if (cumulative(mid) < value) ++mid;
  return std::clamp<std::int32_t>(mid, 0, static_cast<std::int32_t>(m_lstProviders.size()) - 1);
}

TUpdateConfig DeserializeUpdateConfig(const TBrivantoJsonSerializer& serializer, std::string_view text) {
  TUpdateConfig config;
  serializer.Read<TUpdateConfig>(serializer.Parse(text), config, ConfigFields());
  return config;
}

}  // namespace velmar
