// The machine's network interfaces, and word of their changes. Any thread may list them; a watch belongs to the
// thread whose loop it calls back on, and its owner ends it by destroying it. Failures throw EOSError.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_loop.h"

namespace velmar {

enum class TAddressReach : std::uint8_t {
  arSubnet,  // a link-local address
  arLocalNetwork,
  arInternet,  // its interface has a default route, which does not prove that the route leads anywhere
};

struct TInterfaceAddress {
  std::string strText;
  bool bIPv6 = false;
  TAddressReach Reach = TAddressReach::arSubnet;

  bool operator==(const TInterfaceAddress&) const = default;
};

struct TNetworkInterface {
  std::uint32_t nIndex = 0;  // stays when the interface is renamed
  std::string strName;
  std::string strDescription;  // its alias, or else its name
  bool bRunning = false;
  std::vector<TInterfaceAddress> Addresses;
};

// Without the loopback interface, by ascending index. Any thread.
std::vector<TNetworkInterface> ListNetworkInterfaces();

// Calls back on the current loop after a link, address or route has changed. Use it on that loop's thread.
class TNetworkChangeWatch {
 public:
  explicit TNetworkChangeWatch(std::function<void()> onChange);
  ~TNetworkChangeWatch();

 private:
  void DiscardNotices() const;

  int m_nDescriptor;
  std::optional<TSocketWatch> m_Watch;
};

}  // namespace velmar
