// Where the routing start-up publishes the routing settings and the routing manager it creates. Only the library's
// own layer reads them here; the objects it creates below it are given a reference to them instead.
#pragma once

namespace velmar {

class TRoteamentoManager;
class TRotConfigManager;

// Created by the routing start-up, which owns it; null before and after.
inline TRotConfigManager* g_RotConfigManager = nullptr;
// Null until it is created after the first login, unless the library runs for market data only.
extern TRoteamentoManager* g_Roteamento;

}  // namespace velmar
