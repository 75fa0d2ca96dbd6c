// Writes the machine's network situation, and each change of it, to the connection log, so that a lost connection can
// be matched with its cause. The ping manager's thread keeps one for as long as its loop runs, and that loop delivers
// the changes. Nothing throws.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/network_interfaces.h"

namespace velmar {

class TNetworkObserver {
 public:
  using TNetworks = std::vector<TNetworkInterface>;

  explicit TNetworkObserver(std::function<TNetworks()> listNetworks = &ListNetworkInterfaces);

  // Logs the full picture first.
  void StartListening();
  void StopListening() { m_Watch.reset(); }
  bool IsListening() const { return m_Watch.has_value(); }

  // Writes one line for each difference from the last picture.
  void LogChanges();

 private:
  void LogFullConnectivityInfo() const;

  std::function<TNetworks()> m_ListNetworks;
  TNetworks m_lstNetworks;
  std::optional<TNetworkChangeWatch> m_Watch;
};

}  // namespace velmar
