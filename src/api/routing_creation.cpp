#include "api/routing_creation.h"

#include <memory>
#include <string>
#include <utility>

#include "api/routing_globals.h"
#include "core/guarded.h"
#include "hub/data_feed_manager.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/ports/roteamento_manager.h"
#include "model/ports/routing_services.h"
#include "platform/clock.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "routing/manager/roteamento_manager.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {

TRoteamentoManager* g_Roteamento = nullptr;

namespace {

void CreateRotConfigManager() {
  if (g_RotConfigManager) return;
  Guarded([] { g_RotConfigManager = std::make_unique<TRotConfigManager>().release(); },
          [](const std::string& error) {
            g_RotConfigManager = nullptr;
            TExceptionObject::SilentException(nullptr, "CreateRoteamento Failed : g_RotConfigManager | " + error);
          });
}

void CreateRoutingManager() {
  Guarded(
      [] {
        auto manager = std::make_unique<TRoteamentoManager>(g_RotConfigManager, g_DataLoader);
        manager->AfterCreate();
        g_Roteamento = manager.release();
        if (g_RotConfigManager) g_RotConfigManager->SetRoutingServices(&g_Roteamento->SettingsServices());
      },
      [](const std::string& error) {
        TExceptionObject::SilentException(nullptr, "CreateRoteamento Failed : g_Roteamento | " + error);
      });
}

}  // namespace

void CreateRoteamento() {
  const TStopwatch watch;
  GuardedLog("CreateRoteamento : Failed Error=", [] {
    if (!g_Roteamento) {
      CreateRotConfigManager();
      CreateRoutingManager();
      // The report renderer registers with the manager, so it comes last.
      if (g_Roteamento) CreateNotasCorretagemDLL(g_Roteamento->Subscribers().BackOffice(), g_Roteamento->Settings());
    }
    g_IRoteamento = g_Roteamento ? &g_Roteamento->Intake() : nullptr;
    // The data loader tells the positions of the assets that it frees.
    g_RoutingAssetRemoval = g_Roteamento;
    TDataFeedManager* hub = DataFeedManager();
    if (hub && g_RotConfigManager && g_Roteamento) {
      hub->SetHasRoteamento(true);
      g_RotConfigManager->Tickers().LoadTickerConfig();
    }
  });
  AppendLogPerformance("CreateRoteamento : ", PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

void DestroyRoteamento() {
  // The client threads have stopped by now; none may reach for the manager from here on.
  g_IRoteamento = nullptr;
  g_RoutingAssetRemoval = nullptr;
  if (g_RotConfigManager) g_RotConfigManager->SetRoutingServices(nullptr);
  // The renderer goes later, and the manager's lists of listeners go with the manager.
  if (g_NotasDLL) g_NotasDLL->ForgetRouting();
  const std::unique_ptr<TRoteamentoManager> manager(std::exchange(g_Roteamento, nullptr));
}

void DestroyRotConfigManager() {
  const std::unique_ptr<TRotConfigManager> manager(std::exchange(g_RotConfigManager, nullptr));
}

}  // namespace velmar
