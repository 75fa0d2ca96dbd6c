/*
 * Drives TNetworkObserver with a network list the tests can edit, and checks the exact log text it
 * writes. StartListening logs a full picture that becomes the baseline; after a test alters the
 * list, LogChanges reports the differences from the last known state. The last two tests build
 * their own observer, one with a failing source and one that reads the real machine.
 */
#include "logging/network_observer.h"

#include <gmock/gmock.h>

#include "platform/exceptions.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using enum TAddressReach;
using testing::ElementsAre;
using testing::EndsWith;

class NetworkObserver : public testing::Test {
 protected:
  // The first Take discards earlier lines, so the result holds just what this one LogChanges call
  // wrote.
  std::vector<std::string> Changes() {
    m_Log.Take();
    m_Observer.LogChanges();
    return m_Log.Take();
  }

  TLogCapture m_Log;
  TNetworkObserver::TNetworks m_Networks = {
      {2, "eth0", "Office", true, {{"10.0.0.5", false, arInternet}, {"fe80::1", true, arSubnet}}},
      {3, "wlan0", "wlan0", false}};
  // The lambda reads m_Networks afresh through this, so edits to the field reach the observer
  // without further calls. Keep it declared after the list it reads.
  TNetworkObserver m_Observer{[this] { return m_Networks; }};
};

TEST_F(NetworkObserver, StartsWithThePictureOfTheConnectedNetworks) {
  m_Observer.StartListening();
  EXPECT_TRUE(m_Log.Contains("#Con#Unknown"));
  EXPECT_THAT(
      m_Log.Lines().back(),
      EndsWith("TNetworkObserver.LogFullConnectivityInfo: Connected | Connectivity=[Internet IPV4, Subnet IPV6]\r\n"
               "'eth0' ('Office') - Connected | NetworkId=2 Connectivity=[Internet IPV4, Subnet IPV6]\r\n"
               "Connections=[ConnectionId=10.0.0.5 AdapterId=eth0 Connectivity=[Internet IPV4],\r\n"
               "             ConnectionId=fe80::1 AdapterId=eth0 Connectivity=[Subnet IPV6]]"));
  EXPECT_THAT(Changes(), ElementsAre());
}

TEST_F(NetworkObserver, WritesALineForEachChange) {
  m_Observer.StartListening();
  // With eth0 gone only the unconnected wlan0 remains, so the overall state drops to Disconnected
  // as well.
  m_Networks.erase(m_Networks.begin());
  EXPECT_THAT(Changes(), ElementsAre(EndsWith("TNetworkObserver.NetworkDeleted: NetworkId=2"),
                                     EndsWith(".ConnectivityChanged: Disconnected | Connectivity=[Disconnected]")));

  m_Networks.push_back({4, "tun0", "tun0", true});
  EXPECT_THAT(Changes(),
              ElementsAre(EndsWith("TNetworkObserver.NetworkAdded: 'tun0' | NetworkId=4"),
                          EndsWith(".NetworkConnectivityChanged: 'tun0' Connected (no traffic) | NetworkId=4 "
                                   "Connectivity=[NoTraffic IPV4, NoTraffic IPV6]"),
                          testing::HasSubstr(".ConnectivityChanged: Connected (no traffic) | ")));

  // Id 4 stays while name and addresses change, so this counts as a property change, not a
  // deletion plus an addition.
  m_Networks.back() = {4, "vpn", "vpn", true, {{"fd00::2", true, arLocalNetwork}}};
  EXPECT_THAT(Changes(),
              ElementsAre(EndsWith("'vpn' Connected (local) | NetworkId=4 Connectivity=[LocalNetwork IPV6]"),
                          EndsWith(".NetworkPropertyChanged: 'vpn' | NetworkId=4 Changes=[Connection, Name]\r\n"
                                   "Connections=[ConnectionId=fd00::2 AdapterId=vpn Connectivity=[LocalNetwork IPV6]]"),
                          testing::_));
}

TEST_F(NetworkObserver, AFailureOfTheSystemIsOnlyLogged) {
  // The explicit return type is needed: a body that only throws would deduce void.
  TNetworkObserver observer([]() -> TNetworkObserver::TNetworks { throw EOSError("no list"); });
  observer.StartListening();
  EXPECT_TRUE(m_Log.Contains("TNetworkObserver.LogFullConnectivityInfo: no list"));
}

TEST_F(NetworkObserver, DescribesThisMachineWithoutItsLoopback) {
  TNetworkObserver observer;
  observer.StartListening();
  // Network lines have "NetworkId=" between the bar and "Connectivity", so just the overall line
  // matches, however many networks the machine has.
  EXPECT_EQ(m_Log.Count(" | Connectivity=["), 1) << m_Log.Text();
  EXPECT_FALSE(m_Log.Contains("127.0.0.1"));
  observer.StopListening();
  EXPECT_FALSE(observer.IsListening());
}

}  // namespace
}  // namespace velmar
