// The port to the icon manager of the connector thread, for the assets that follow their icons and the icon store of
// the files thread. The library never creates the manager, so the port stays null there.
#pragma once

#include <atomic>

#include "model/market/icon_types.h"

namespace velmar {

class IIconManager {
 public:
  // On the connector thread. Listeners are not owned.
  virtual void AddSubscriber(IIconNotifiable* a_Subscriber) = 0;
  virtual void RemoveSubscriber(const IIconNotifiable* a_Subscriber) = 0;

  // From any thread: a loaded icon, which the manager takes over, and an icon that the server does not have.
  virtual void EnqueueIcon(TNotifyIcon a_NotifyIcon) = 0;
  virtual void NotifyNoLogo(const TIconIdentifier& a_IconID) = 0;

 protected:
  ~IIconManager() = default;
};

// Not owned: null until the manager exists, and cleared before it goes.
inline std::atomic<IIconManager*> g_IconManager = nullptr;

}  // namespace velmar
