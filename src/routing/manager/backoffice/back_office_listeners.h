// The lists that the back office's listeners join to hear of its results and of the brokers' information: the routing
// manager keeps them, and gives them to the report renderer that it outlives. Connector thread.
#pragma once

#include "routing/common/routing_listeners.h"

namespace velmar {

class IBackOfficeListeners {
 public:
  // Joining twice leaves one entry; leaving without having joined changes nothing.
  virtual void AddBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) = 0;
  virtual void RemoveBackOfficeSubscriber(IBackOfficeNotifiable* a_Notifiable) = 0;
  virtual void AddBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) = 0;
  virtual void RemoveBackOfficeBrokerInfoSubscriber(IRoutingListener* a_Notifiable) = 0;

 protected:
  ~IBackOfficeListeners() = default;
};

}  // namespace velmar
