/*
 * Compares pictures of the machine's network interfaces and writes what differs to the connection
 * log. An address contributes one connectivity bit; the bits are united per network and then over
 * the machine, and the same two tables turn either union into text. StartListening stores the
 * first picture in m_lstNetworks, and a later change goes through LogChanges, which swaps in a new
 * picture and hands both to LogDifferences. That state has no lock, so the calls and the watch's
 * callback must come on one thread.
 */
#include "logging/network_observer.h"

#include <algorithm>
#include <span>

#include "core/guarded.h"
#include "logging/log.h"
#include "platform/text.h"

namespace velmar {
namespace {

using TNetworks = TNetworkObserver::TNetworks;

struct TFlagName {
  std::uint32_t nMask;
  std::string_view strName;
};

constexpr std::uint32_t c_nNoTraffic = 0x1 | 0x2;
// The lowest bit of each family's group of three. ConnectivityOf shifts it up by the reach, so the
// groups must not overlap: 0x10 to 0x40 for IPv4, 0x100 to 0x400 for IPv6.
constexpr std::uint32_t c_nSubnetIPv4 = 0x10;
constexpr std::uint32_t c_nSubnetIPv6 = 0x100;

constexpr TFlagName c_arConnectivityNames[] = {
    {0x1, "NoTraffic IPV4"}, {0x2, "NoTraffic IPV6"}, {0x10, "Subnet IPV4"},        {0x20, "LocalNetwork IPV4"},
    {0x40, "Internet IPV4"}, {0x100, "Subnet IPV6"},  {0x200, "LocalNetwork IPV6"}, {0x400, "Internet IPV6"},
};

// The farthest reach first.
constexpr TFlagName c_arSummaries[] = {
    {0x440, "Connected"},
    {0x220, "Connected (local)"},
    {0x110, "Connected (subnet)"},
    {c_nNoTraffic, "Connected (no traffic)"},
};

std::uint32_t ConnectivityOf(const TInterfaceAddress& address) {
  // The ordinal of Reach is the shift, so the order of that enumeration must match the name table:
  // ordinal 2 on an IPv6 address gives 0x100 << 2 = 0x400, "Internet IPV6".
  return (address.bIPv6 ? c_nSubnetIPv6 : c_nSubnetIPv4) << Ord(address.Reach);
}

std::uint32_t ConnectivityOf(const TNetworkInterface& network) {
  if (!network.bRunning) return 0;
  // A running network without addresses still counts as connected, with no traffic. A stopped one
  // gives 0 even if it has addresses.
  std::uint32_t flags = network.Addresses.empty() ? c_nNoTraffic : 0;
  for (const TInterfaceAddress& address : network.Addresses) flags |= ConnectivityOf(address);
  return flags;
}

std::uint32_t ConnectivityOf(const TNetworks& networks) {
  std::uint32_t flags = 0;
  for (const TNetworkInterface& network : networks) flags |= ConnectivityOf(network);
  return flags;
}

std::string FlagsText(std::uint32_t flags) {
  std::vector<std::string_view> names;
  for (const auto& [mask, name] : c_arConnectivityNames) {
    if (flags & mask) names.push_back(name);
  }
  return names.empty() ? "[Disconnected]" : fmt::format("[{}]", fmt::join(names, ", "));
}

std::string_view SummaryText(std::uint32_t flags) {
  // The first match wins: 0x140 holds 0x40, so it reads "Connected" although its IPv6 side reaches
  // only the subnet.
  for (const auto& [mask, name] : c_arSummaries) {
    if (flags & mask) return name;
  }
  return "Disconnected";
}

std::string MachineText(std::uint32_t flags) {
  return fmt::format("{} | Connectivity={}", SummaryText(flags), FlagsText(flags));
}

std::string NetworkText(const TNetworkInterface& network) {
  const std::uint32_t flags = ConnectivityOf(network);
  return fmt::format("{} | NetworkId={} Connectivity={}", SummaryText(flags), network.nIndex, FlagsText(flags));
}

std::string GetNetworkPrettyName(const TNetworkInterface& network) {
  if (network.strDescription == network.strName) return fmt::format("'{}'", network.strName);
  return fmt::format("'{}' ('{}')", network.strName, network.strDescription);
}

// Each address counts as one connection.
std::string ListNetworkConnections(const TNetworkInterface& network) {
  std::vector<std::string> entries;
  for (const TInterfaceAddress& address : network.Addresses) {
    entries.push_back(fmt::format("ConnectionId={} AdapterId={} Connectivity={}", address.strText, network.strName,
                                  FlagsText(network.bRunning ? ConnectivityOf(address) : 0)));
  }
  // The blanks are as wide as "Connections=[", so that further entries stand under the first.
  return fmt::format("\r\nConnections=[{}]", Join(entries, ",\r\n             "));
}

void LogEvent(std::string_view event, std::string_view text) {
  AppendLogConnection(fmt::format("TNetworkObserver.{}: {}", event, text), BrivantoServiceType::nstUnknown);
}

void LogPropertyChanges(const TNetworkInterface& before, const TNetworkInterface& now) {
  // A description that only repeats the name counts as none. When both go from "eth0" to "eth1",
  // the line names just the Name change.
  const auto description = [](const TNetworkInterface& network) {
    return network.strDescription == network.strName ? std::string_view() : network.strDescription;
  };
  const bool connectionChanged = before.Addresses != now.Addresses;
  std::vector<std::string_view> changes;
  if (connectionChanged) changes.push_back("Connection");
  if (description(before) != description(now)) changes.push_back("Description");
  if (before.strName != now.strName) changes.push_back("Name");
  if (changes.empty()) return;
  LogEvent("NetworkPropertyChanged",
           fmt::format("{} | NetworkId={} Changes=[{}]{}", GetNetworkPrettyName(now), now.nIndex,
                       fmt::join(changes, ", "), connectionChanged ? ListNetworkConnections(now) : ""));
}

// The result points into `networks` and is good only while that list is unchanged; null when no
// network has the index.
const TNetworkInterface* FindNetwork(const TNetworks& networks, std::uint32_t index) {
  const auto found = std::ranges::find(networks, index, &TNetworkInterface::nIndex);
  return found == networks.end() ? nullptr : &*found;
}

void LogDifferences(const TNetworks& before, const TNetworks& now) {
  // Networks are matched by index alone, so one that comes back under another index is logged as
  // deleted and added.
  for (const TNetworkInterface& network : before) {
    if (!FindNetwork(now, network.nIndex)) LogEvent("NetworkDeleted", fmt::format("NetworkId={}", network.nIndex));
  }
  for (const TNetworkInterface& network : now) {
    const std::string name = GetNetworkPrettyName(network);
    const TNetworkInterface* known = FindNetwork(before, network.nIndex);
    if (!known) LogEvent("NetworkAdded", fmt::format("{} | NetworkId={}", name, network.nIndex));
    // A new network is compared with 0: if it is not running, it gets its NetworkAdded line and no
    // connectivity line.
    if (ConnectivityOf(network) != (known ? ConnectivityOf(*known) : 0)) {
      LogEvent("NetworkConnectivityChanged", name + " " + NetworkText(network));
    }
    if (known) LogPropertyChanges(*known, network);
  }
  // Compares the unions, so losing one of two networks with the same bits changes nothing for the
  // machine and writes no line here.
  if (ConnectivityOf(now) != ConnectivityOf(before)) LogEvent("ConnectivityChanged", MachineText(ConnectivityOf(now)));
}

}  // namespace

TNetworkObserver::TNetworkObserver(std::function<TNetworks()> listNetworks) : m_ListNetworks(std::move(listNetworks)) {}

void TNetworkObserver::StartListening() {
  // Subscribed first, so that no change falls between the picture and the subscription.
  GuardedLog("TNetworkObserver.StartListening: ", [this] {
    // A second call keeps the watch it has. The callback holds `this`, so the observer must stay
    // at its address while it listens.
    if (!m_Watch) m_Watch.emplace([this] { LogChanges(); });
  });
  GuardedLog("TNetworkObserver.LogFullConnectivityInfo: ", [this] {
    m_lstNetworks = m_ListNetworks();
    LogFullConnectivityInfo();
  });
}

void TNetworkObserver::LogChanges() {
  GuardedLog("TNetworkObserver.LogChanges: ", [this] {
    // The new list is made before the exchange begins: if listing throws, the old picture stays
    // and the next change is compared with it.
    const TNetworks before = std::exchange(m_lstNetworks, m_ListNetworks());
    LogDifferences(before, m_lstNetworks);
  });
}

void TNetworkObserver::LogFullConnectivityInfo() const {
  std::string text = MachineText(ConnectivityOf(m_lstNetworks));
  for (const TNetworkInterface& network : m_lstNetworks) {
    if (!network.bRunning) continue;
    text += "\r\n" + GetNetworkPrettyName(network) + " - " + NetworkText(network) + ListNetworkConnections(network);
  }
  LogEvent("LogFullConnectivityInfo", text);
}

}  // namespace velmar
