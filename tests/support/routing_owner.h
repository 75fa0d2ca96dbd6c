// The owner that the library gives a broker of the tests: a routing manager on the test's thread, with the routing
// settings that the test passes (none by default) and the data loader that the test publishes. A test keeps one for
// as long as the brokers, accounts and positions it builds on it.
#pragma once

#include <cstdint>
#include <memory>

#include "loaders/base_data_loader.h"
#include "routing/brokers/corretora.h"
#include "routing/manager/roteamento_manager.h"

namespace velmar::test {

class TRoutingOwner {
 public:
  explicit TRoutingOwner(TRotConfigManager* Settings = nullptr) : m_Manager(Settings, g_DataLoader) {}

  TRoteamentoManager& Manager() { return m_Manager; }
  // What the manager hands the brokers it makes.
  IBrokerServices& BrokerServices() { return m_Manager.Brokers().Services(); }

  // A broker of this manager, built as the manager builds one, but kept by the caller and not in the manager's list.
  std::unique_ptr<TCorretora> NewBroker(std::int32_t nCorretoraID) {
    return std::make_unique<TCorretora>(BrokerServices(), nCorretoraID);
  }

 private:
  TRoteamentoManager m_Manager;
};

}  // namespace velmar::test
