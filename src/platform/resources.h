// The files under resources/, embedded at build time. Any thread; the views stay valid while the library is loaded.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmar {

struct TResource {
  std::string_view strName;  // the path below resources/, such as "translations/core.txt"
  std::string_view strContent;
};

// Sorted by name.
std::span<const TResource> AllResources();

// Names are compared without regard to case.
std::optional<std::string_view> FindResource(std::string_view name);

// Everything below a folder such as "translations", sorted by name.
std::vector<TResource> ListResources(std::string_view folder);

}  // namespace velmar
