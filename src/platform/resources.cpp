#include "platform/resources.h"

#include "platform/files.h"
#include "platform/text.h"

namespace velmar {

std::optional<std::string_view> FindResource(std::string_view name) {
  for (const TResource& resource : AllResources()) {
    if (SameText(resource.strName, name)) return resource.strContent;
  }
  return std::nullopt;
}

std::vector<TResource> ListResources(std::string_view folder) {
  const std::string prefix = JoinPath(folder, "");
  std::vector<TResource> found;
  for (const TResource& resource : AllResources()) {
    if (SameText(resource.strName.substr(0, prefix.size()), prefix)) found.push_back(resource);
  }
  return found;
}

}  // namespace velmar
