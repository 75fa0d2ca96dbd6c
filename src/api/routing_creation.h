// How the library brings the routing settings and the routing manager into being after the first login, and how it
// lets them go at the end of a run. The manager is given its settings here, and its back-office report renderer is
// registered with it.
#pragma once

namespace velmar {

// Creates the manager once and starts routing; later calls only start routing again. A failure leaves none.
void CreateRoteamento();
// For the start-up sequencer at the end of a run.
void DestroyRoteamento();
void DestroyRotConfigManager();

}  // namespace velmar
