// The order in which the managers are released.
#include <fmt/format.h>

#include <utility>

#include "api/clock_manager.h"
#include "api/connector_callback_manager.h"
#include "api/initialization_manager.h"
#include "api/routing_creation.h"
#include "assets/asset_ranking_service.h"
#include "assets/contract_series_search.h"
#include "assets/index_composition_service.h"
#include "calc/data_manager.h"
#include "hub/agent_summary_manager.h"
#include "hub/data_feed_manager.h"
#include "hub/qvl_data_manager.h"
#include "loaders/agent_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "loaders/files_manager.h"
#include "logging/exception_thread.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/holiday_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/zephel_manager.h"
#include "model/ports/velmar_ai_strix_compiler.h"
#include "net/login/login_manager.h"
#include "periphery/files/files_thread.h"
#include "periphery/icons/icon_manager.h"
#include "periphery/linking/account_manager.h"
#include "periphery/linking/api_auth_manager.h"
#include "periphery/replay/replay_manager.h"
#include "periphery/updates/update_thread.h"
#include "routing/manager/backoffice/notas_corretagem_dll.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "routing/manager/roteamento_manager.h"
#include "series/adjust_manager.h"

namespace velmar {
namespace {

struct TReleaseStep {
  std::string_view strLabel;
  void (*Release)() = nullptr;    // with none, the step only writes its line
  bool (*IsPresent)() = nullptr;  // when it says no, the step is skipped, line and all
};

// The table goes even when it could not be saved: the next run must not find it.
void ReleaseExchangeManager() {
  try {
    if (const TExchangeManager* exchanges = g_ExchangeManager) exchanges->SaveToFile();
  } catch (...) {
    DestroyExchangeManager();
    throw;
  }
  DestroyExchangeManager();
}

void StopDataFeeder() {
  DataFeedManager()->Release();
  DataFeedManager()->WaitFor();
}

// The assistant's compiler serves the Info client, which went with the hub.
void DestroyDataFeederAndItsCompiler() {
  DestroyDataFeeder();
  g_VelmarAIStrixCompiler = nullptr;
}

void StopFilesThread() {
  g_FilesThread->Release();
  g_FilesThread->WaitFor();
}

void ReleaseExceptionThread() {
  const std::unique_ptr<TExceptionObjectThread> thread(std::exchange(g_ExceptionObjectThread, nullptr));
}

// Threads are first stopped and waited for (the "... Release" steps), and freed only after the managers that they call.
constexpr TReleaseStep c_arReleaseSteps[] = {
    {"g_FilesThread Release", StopFilesThread, [] { return g_FilesThread != nullptr; }},
    {"g_NewUpdateThread Release", StopNewUpdateThread, [] { return g_NewUpdateThread != nullptr; }},
    {"g_AgentSummaryManager", DestroyAgentSummaryManager},
    {"TServicoDeConsultaDosIndicesDasBolsas", DestroyIndexCompositionService, HasIndexCompositionService},
    {"TServicoDeConsultaDoRankingDeAtivos", DestroyAssetRankingService, HasAssetRankingService},
    {"g_DataFeeder Release", StopDataFeeder, [] { return DataFeedManager() != nullptr; }},
    {"g_DataManager Release", ReleaseDataManager, [] { return DataManager() != nullptr; }},
    {"g_TimeZoneManager", DestroyTimeZoneManager},
    {"g_HolidayManager", DestroyHolidayManager},
    {"g_AgentManager", DestroyAgentManager},
    {"g_ReplayManager", DestroyReplayManager},
    {"g_CurrencyConverter", DestroyCurrencyConverter},
    {"g_Roteamento", DestroyRoteamento},
    {"g_RotConfigManager", DestroyRotConfigManager},
    {"g_LanguageMgm"},
    {"g_FilesThread", DestroyFilesThread},
    {"g_AccountManager", DestroyAccountManager, [] { return g_AccountManager != nullptr; }},
    {"g_ApiAuthManager", DestroyApiAuthManager, [] { return g_ApiAuthManager != nullptr; }},
    {"g_NewUpdateThread", DestroyNewUpdateThread},
    {"g_DataFeeder", DestroyDataFeederAndItsCompiler},
    {"g_ZephelManager", DestroyZephelManager},
    {"g_DataLoader", DestroyDataLoader},
    {"g_DataManager", DestroyDataManager},
    {"g_AdjustManager", DestroyAdjustManager},
    {"g_ConnectorCallback", DestroyConnectorCallbackManager, [] { return GetConnectorCallback() != nullptr; }},
    {"g_ClockManager", DestroyClockManager, [] { return g_ClockManager != nullptr; }},
    {"g_LoginManager", DestroyLoginManager},
    {"g_FilesManager", DestroyFilesManager},
    {"g_ExchangeManager", ReleaseExchangeManager},
    {"g_TesouroManager", DestroyTesouroManager},
    {"g_IconManager", DestroyIconManager},
    {"g_QvlDataManager", DestroyQvlDataManager, [] { return g_QvlDataManager != nullptr; }},
    {"g_NotasDLL", DestroyNotasCorretagemDLL, [] { return g_NotasDLL != nullptr; }},
    {"g_StatisticWriter", FreeStatisticWriter},
    {"g_ExceptionObjectThread", ReleaseExceptionThread},
};

void Run(const TReleaseStep& step) {
  if (step.IsPresent && !step.IsPresent()) return;
  const TStopwatch watch;
  const std::string context = fmt::format("TInitializationManager.DestroyManagers : {}", step.strLabel);
  if (step.Release) {
    Guarded(step.Release,
            [&](const std::string& error) { TExceptionObject::SilentException(&step, context + " : " + error); });
  }
  AppendLogPerformance(context, PerformanceLogType::pltVelmar, watch.ElapsedNanos());
}

}  // namespace

void TInitializationManager::DestroyManagers() {
  for (const TReleaseStep& step : c_arReleaseSteps) Run(step);
  // These outlive their listeners, and call nobody as they go.
  DestroyContractSeriesSearchManager();
  DestroySecurityListManager();
}

}  // namespace velmar
