// The steps of start-up. Each label is written after the work above it, with the time that took. Logs are compared by
// these labels, so those whose work belongs to a desktop front end stay.
#include "api/initialization_manager.h"

#include <fmt/format.h>

#include "api/clock_manager.h"
#include "api/routing_globals.h"
#include "assets/contract_series_search.h"
#include "assets/ticker_info_manager.h"
#include "calc/data_manager.h"
#include "core/globals.h"
#include "core/guarded.h"
#include "core/process_formats.h"
#include "core/registry_config.h"
#include "core/user_folder.h"
#include "hub/agent_summary_manager.h"
#include "hub/data_feed_manager.h"
#include "hub/qvl_data_manager.h"
#include "indicators/classic/classic_calculators.h"
#include "indicators/flow/flow_calculators.h"
#include "indicators/framework/indicator_catalogue.h"
#include "indicators/market/market_calculators.h"
#include "indicators/partner/partner_calculators.h"
#include "loaders/agent_manager.h"
#include "loaders/base_data_loader.h"
#include "loaders/currency_converter.h"
#include "loaders/files_manager.h"
#include "loaders/published_assets.h"
#include "logging/exception_thread.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "model/calendar/holiday_manager.h"
#include "model/calendar/time_zone_manager.h"
#include "model/market/exchange_manager.h"
#include "model/market/zephel_manager.h"
#include "net/login/login_manager.h"
#include "net/openssl_wrapper.h"
#include "net/ping_manager.h"
#include "periphery/files/files_thread.h"
#include "periphery/files/log_archive.h"
#include "periphery/icons/icon_manager.h"
#include "periphery/linking/account_manager.h"
#include "periphery/linking/api_auth_manager.h"
#include "periphery/replay/replay_manager.h"
#include "periphery/updates/update_thread.h"
#include "platform/files.h"
#include "platform/process.h"
#include "routing/manager/backoffice/tesouro_manager.h"
#include "routing/manager/routing_services.h"
#include "routing/settings/rot_config_manager.h"
#include "series/adjust_manager.h"
#include "strategy/assistant/velmar_ai_strix_adapter.h"

namespace velmar {

// Writes the performance lines of one part of the start-up.
class TStepTimer {
 public:
  explicit TStepTimer(std::string_view part) : m_strPart(part) {}

  void Write(std::string_view label, std::int64_t nanos) const {
    AppendLogPerformance(fmt::format("TInitializationManager.{} {}", m_strPart, label), PerformanceLogType::pltVelmar,
                         nanos);
  }

  void Done(std::string_view label) {
    Write(label, m_Step.ElapsedNanos());
    m_Step.Restart();
  }

  void AllDone() const { Write(": ", m_Total.ElapsedNanos()); }

 private:
  const std::string_view m_strPart;
  TStopwatch m_Step;
  const TStopwatch m_Total;
};

namespace {

template <class Body, class Finish>
void RunThenAlways(Body body, Finish finish) {
  try {
    body();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void EmptyDatabaseTempFolder() {
  const std::string folder = JoinPath(GetUserDirPath(), "database/temp");
  ForceDirectories(folder);
  for (const TFileInfo& file : ListFiles(folder)) DeleteFile(file.strPath);
}

void LogExecutableParameters() {
  std::string text = "TInitializationManager Executable parameters= [0]" + ExecutablePath();
  int index = 0;
  for (const std::string& argument : CommandLineArguments()) text += fmt::format(" [{}]{}", ++index, argument);
  AppendLogVelmar(text);
}

}  // namespace

TDateTime LibraryStartTime() {
  static const TDateTime start = Now();
  return start;
}

TInitializationManager::TInitializationManager(const TThread& connector) : m_Connector(connector) {
  m_SystemCritical.SetIsCritical(true);
  CreateTimeZoneManager();
  SetLanguageFormatSettings();
  InitIndicatorCatalogue();
  RegisterClassicCalculators();
  RegisterFlowCalculators();
  RegisterMarketCalculators();
  RegisterPartnerCalculators();
  MakeUserDirPrivate();
  EmptyDatabaseTempFolder();
  InstallRoutingServices(g_RotConfigManager, g_DataLoader);
}

TInitializationManager::~TInitializationManager() {
  DestroyManagers();
  UninstallRoutingServices();
  Guarded([] { DeleteDirectoryTree(JoinPath(GetUserDirPath(), "temp")); }, [](const std::string&) {});
  m_SystemCritical.SetIsCritical(false);
  FreeIndicatorCatalogue();
}

void TInitializationManager::InitializeBeforeLogin() {
  TStepTimer steps("InitializeBeforeLogin");
  m_bCanClose = false;
  steps.Write("INITIALIZATIONTIME", MilliSecondsBetween(Now(), LibraryStartTime()) * NanosPerMilli);
  LogExecutableParameters();
  RunThenAlways([&] { CreateBeforeLogin(steps); }, [this] { m_bCanClose = true; });

  TOpenSSLWrapper::Load();
  CreateQvlDataManager();
  m_PreviousRun = VerifyInstall();
  steps.Done("InitializeOpenSSL");
  steps.AllDone();
}

void TInitializationManager::CreateBeforeLogin(TStepTimer& steps) {
  g_ExceptionObjectThread = CreateExceptionObjectThread().release();
  if (g_ExceptionObjectThread) g_ExceptionObjectThread->Start();
  steps.Done("ExceptionObjectThread");

  // The assistant's code items compile on the Info client's side, which is created with the hub.
  g_VelmarAIStrixCompiler = &VelmarAIStrixCompiler();
  CreateDataFeeder(std::make_unique<TPingManager>());
  steps.Done("CreateDataFeeder");

  CreateLoginManager();
  CreateFilesManager();
  steps.Done("CreateLoginManager");

  CreateClockManager(m_Connector);
  // The files thread's linking clients report to these two as soon as they exist.
  CreateAccountManager(g_Roteamento);
  CreateApiAuthManager();
  RegisterLogFileProvider();
  CreateFilesThread();
  CreateNewUpdateThread();
  if (g_NewUpdateThread) g_NewUpdateThread->Start();
  CreateAgentSummaryManager();
  CreateExchangeManager();
  steps.Done("CreateExchangeManager");

  steps.Done("CreatePopupManager");

  m_lstTickerInfo = CreateZephelManager(std::make_unique<TTickerInfoManager>());
}

void TInitializationManager::InitializeAfterLogin() {
  TStepTimer steps("InitializeAfterLogin");
  RunThenAlways(
      [&] {
        CreateAfterLogin(steps);
        LoadAfterLogin(steps);
      },
      [this] {
        m_bCanClose = true;
        m_bHasInitialized = true;
        g_bStartupComplete = true;
      });
  steps.Done("33 CreateFrames");

  SendMonitorInformation();
  RegisterUninstall();
  steps.AllDone();
}

void TInitializationManager::CreateAfterLogin(TStepTimer& steps) {
  AppendLogVelmar("TInitializationManager.InitializeAfterLogin 0");
  RefreshStatisticInfo(c_strProductName, IsDeveloperMode());
  steps.Done("01 NewsManager");
  steps.Done("01 VelmarConfigManager");
  steps.Done("03 SetTheme");
  steps.Done("05 LoadCursor");
  CreateIconManager();

  CreateSecurityListManager();
  CreateContractSeriesSearchManager();
  CreateTesouroManager();
  steps.Done("06 TesouroManager");

  CreateAgentManager();
  CreateHolidayManager();
  if (g_FilesManager) g_FilesManager->LoadHolidays();
  steps.Done("07 LoadHolidays");

  CreateServices();
  steps.Done("08 LoadServices");

  CreateAdjustManager();
  CreateDataLoader(std::exchange(m_lstTickerInfo, std::nullopt));
  steps.Done("09 CreateDataLoader");

  CreateDataManager();
  steps.Done("10 CreateRoteamento");
  steps.Done("11 LoadRotConfigs");
  steps.Done("12 TrevaneManager");

  if (TDataFeedManager* hub = DataFeedManager()) hub->Start();
  steps.Done("13 DataFeedStart");

  CreateCurrencyConverter();
  steps.Done("14 LoadMain");
}

void TInitializationManager::LoadAfterLogin(TStepTimer& steps) {
  Guarded(
      [] {
        OrganizeLayouts();
        OrganizeMarketView();
      },
      [this](const std::string&) {
        TExceptionObject::SilentException(this, "TInitializationManager.InitializeAfterLogin Loads Failed");
      });
  steps.Done("15 LoadLayouts");
  steps.Done("16 LoadMainInfos");
  steps.Done("17 LoadCotationGridManager");
  steps.Done("18 LoadDesktopLists");
  steps.Done("19 LoadCBPapers");

  DeleteAlarmReferences();
  WriteRegBool(RegistryKeys().strUpdate, "Updating", false);
  steps.Done("20 LoadAlarms");
  steps.Done("21 StartLoadingDesktops");
  steps.Done("22 LoadToolbars");
  steps.Done("23 LoadTradeDiary");
  steps.Done("24 LoadStrategies");
  steps.Done("25 CreateAlarmManager");

  IncrementLoginCount();
  LoadFirstLoginDate();
  steps.Done("26 LoadMainInfos2");

  AppendLogRTD("RTDInitString=");
  steps.Done("27 CreateGerenciadordeAtalhos");
  steps.Done("30 CreateManagers2");
  CreateReplayManager(g_Roteamento);

  steps.Done("30 LoadReplay");
  steps.Done("30 CreateBlurManager");

  FindOrCreateAsset({"SELIC", 'E'});
  steps.Done("31 LoadMainInfos3");
  steps.Done("32 CreateDDE");
}

}  // namespace velmar
