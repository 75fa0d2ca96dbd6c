// The answers that the layers below the routing manager ask for through IRoutingServices. They need no routing
// manager, so the start-up sequencer installs them for the whole run, with routing or without. Any thread.
#pragma once

namespace velmar {

void InstallRoutingServices();
void UninstallRoutingServices();

}  // namespace velmar
