// The start-up sequencer: the one place that creates the managers and releases them. The connector thread owns it and
// runs it, under the engine lock.
#pragma once

#include <optional>
#include <vector>

#include "api/installation.h"
#include "model/market/ticker_info.h"
#include "platform/date_time.h"
#include "platform/system_critical.h"

namespace velmar {

class TExceptionObjectThread;
class TStepTimer;
class TThread;

class TInitializationManager {
 public:
  explicit TInitializationManager(const TThread& connector);
  ~TInitializationManager();

  void InitializeBeforeLogin();
  // Once per run, at the first successful login. It counts as done even when it throws.
  void InitializeAfterLogin();
  // Releases whichever managers exist. The destructor calls it.
  static void DestroyManagers();

  bool HasInitialized() const { return m_bHasInitialized; }
  bool CanClose() const { return m_bCanClose; }
  const TPreviousRun& PreviousRun() const { return m_PreviousRun; }

 private:
  void CreateBeforeLogin(TStepTimer& steps);
  void CreateAfterLogin(TStepTimer& steps);
  void LoadAfterLogin(TStepTimer& steps);

  const TThread& m_Connector;
  TSystemCritical m_SystemCritical;
  TPreviousRun m_PreviousRun;
  std::optional<std::vector<TNewTickerInfo>> m_lstTickerInfo;  // the cache file's, kept for the data loader
  bool m_bHasInitialized = false;
  bool m_bCanClose = false;
};

// Created first and released last, so that it reports the failures of all other steps.
inline constinit TExceptionObjectThread* g_ExceptionObjectThread = nullptr;

// Stands for the time of loading, at which the library does no work: the local time of the first call.
TDateTime LibraryStartTime();

}  // namespace velmar
