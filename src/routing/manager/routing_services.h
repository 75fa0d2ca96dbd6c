// The answers that the layers below the routing manager ask for through IRoutingServices. They need no routing
// manager, so the start-up sequencer installs them for the whole run, with routing or without, and tells them where it
// publishes the routing settings and the data loader, which come and go on their own. Any thread.
#pragma once

#include <atomic>

namespace velmar {

class TBaseDataLoader;
class TRotConfigManager;

// Settings and DataLoader are read at each question; both places outlive the installation.
void InstallRoutingServices(TRotConfigManager* const& Settings, const std::atomic<TBaseDataLoader*>& DataLoader);
void UninstallRoutingServices();

}  // namespace velmar
