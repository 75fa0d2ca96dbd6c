/*
 * Lists the interfaces by joining getifaddrs with the default routes and aliases that the kernel
 * shows as files, and watches a netlink socket for changes. A listing is built afresh on each call
 * and keeps nothing. The watch carries no details of a change: it empties its socket and calls the
 * listener, who is expected to list again.
 */
#include "platform/network_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <ranges>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/exceptions.h"

namespace velmar {
namespace {

[[noreturn]] void ThrowSystemError(int error) { throw EOSError(std::generic_category().message(error)); }

// Where a routing table of /proc has the interface and the destination's mask or prefix length.
struct TRouteTable {
  const char* strPath;
  std::size_t nInterfaceColumn;
  std::size_t nMaskColumn;
};

// Columns count from 0: the IPv4 table starts with the interface and has the mask eighth, while
// the IPv6 table has the prefix length second and the interface tenth.
constexpr TRouteTable c_IPv4Routes{"/proc/net/route", 0, 7};
constexpr TRouteTable c_IPv6Routes{"/proc/net/ipv6_route", 9, 1};

std::set<std::string> InterfacesWithDefaultRoute(const TRouteTable& table) {
  std::set<std::string> names;
  std::ifstream file(table.strPath);
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    const std::vector<std::string> columns(std::istream_iterator<std::string>(words), {});
    // Guards the two indexings below against blank or short lines. A table that can't be opened
    // yields no lines, hence no default routes.
    if (columns.size() <= std::max(table.nInterfaceColumn, table.nMaskColumn)) continue;
    // A default route matches every destination, so its mask is "00000000" or its prefix length
    // "00". The heading "Mask" and a mask such as "00FFFFFF" contain other characters and fail.
    const bool isDefault = columns[table.nMaskColumn].find_first_not_of('0') == std::string::npos;
    if (isDefault) names.insert(columns[table.nInterfaceColumn]);
  }
  return names;
}

std::string DescriptionOf(const std::string& name) {
  std::ifstream file("/sys/class/net/" + name + "/ifalias");
  std::string alias;
  std::getline(file, alias);
  // A missing file and an empty alias both leave `alias` empty, so the name stands in.
  return alias.empty() ? name : alias;
}

TInterfaceAddress DescribeAddress(const sockaddr& address, bool hasDefaultRoute) {
  const bool isIPv6 = address.sa_family == AF_INET6;
  char text[INET6_ADDRSTRLEN] = {};
  bool isLinkLocal = false;
  if (isIPv6) {
    const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    inet_ntop(AF_INET6, &ip, text, sizeof text);
    isLinkLocal = IN6_IS_ADDR_LINKLOCAL(&ip);
  } else {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    isLinkLocal = std::string_view(text).starts_with("169.254.");
  }
  // Tested before the default route, since a link-local address stays within its subnet even on an
  // interface that has one.
  if (isLinkLocal) return {text, isIPv6, TAddressReach::arSubnet};
  return {text, isIPv6, hasDefaultRoute ? TAddressReach::arInternet : TAddressReach::arLocalNetwork};
}

int OpenRouteNotices() {
  // Non-blocking, because DiscardNotices reads until nothing is left and would otherwise hang
  // there.
  const int descriptor = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (descriptor < 0) ThrowSystemError(errno);
  const sockaddr_nl groups{
      .nl_family = AF_NETLINK,
      .nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE};
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&groups), sizeof groups) == 0) return descriptor;
  // Saved first, as close may overwrite errno.
  const int error = errno;
  close(descriptor);
  ThrowSystemError(error);
}

}  // namespace

std::vector<TNetworkInterface> ListNetworkInterfaces() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) ThrowSystemError(errno);
  const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> entries(first, freeifaddrs);
  const std::map<int, std::set<std::string>> routedByFamily = {{AF_INET, InterfacesWithDefaultRoute(c_IPv4Routes)},
                                                               {AF_INET6, InterfacesWithDefaultRoute(c_IPv6Routes)}};

  std::map<std::uint32_t, TNetworkInterface> interfaces;
  for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
    // An address may be listed under a label of its own, such as "eth0:1".
    const std::string_view label = entry->ifa_name;
    // "eth0:1" becomes "eth0"; without a colon, find gives npos and the whole label remains.
    const std::string name(label.substr(0, label.find(':')));
    const std::uint32_t index = if_nametoindex(name.c_str());
    // Index 0 means that the name no longer belongs to an interface, which can happen if it went
    // away after getifaddrs.
    if (index == 0 || (entry->ifa_flags & IFF_LOOPBACK)) continue;

    TNetworkInterface& found = interfaces[index];
    // getifaddrs repeats an interface for each of its addresses. Real indexes start at 1, so 0
    // marks an element that the map has just made.
    if (found.nIndex == 0) found = {index, name, DescriptionOf(name), (entry->ifa_flags & IFF_RUNNING) != 0};
    const auto routed = entry->ifa_addr ? routedByFamily.find(entry->ifa_addr->sa_family) : routedByFamily.end();
    // Entries without an IPv4 or IPv6 address stop here, after the interface is recorded, so one
    // with no addresses is still listed.
    if (routed == routedByFamily.end()) continue;
    found.Addresses.push_back(DescribeAddress(*entry->ifa_addr, routed->second.contains(name)));
  }
  const auto values = std::views::values(interfaces);
  return {values.begin(), values.end()};
}

TNetworkChangeWatch::TNetworkChangeWatch(std::function<void()> onChange) : m_nDescriptor(OpenRouteNotices()) {
  m_Watch.emplace(m_nDescriptor, TSocketReadiness{.Read = true},
                  [this, onChange = std::move(onChange)](TSocketReadiness) {
                    // Emptied before the call, so that a change during `onChange` leaves a new
                    // notice to wake the loop again.
                    DiscardNotices();
                    onChange();
                  });
}

TNetworkChangeWatch::~TNetworkChangeWatch() {
  // The watch must end before its descriptor closes; left to the member's own destructor, it would
  // end after.
  m_Watch.reset();
  close(m_nDescriptor);
}

// The listener reads the whole list again, so neither what a notice says nor an overflow that lost some matters.
void TNetworkChangeWatch::DiscardNotices() const {
  char ignored = 0;
  // One byte is enough: each recv takes a whole datagram and drops the rest of it.
  while (recv(m_nDescriptor, &ignored, sizeof ignored, 0) > 0) {
  }
}

}  // namespace velmar
