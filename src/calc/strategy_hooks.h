// Where a strategy-language runtime attaches to the calculation thread, which calls both hooks. They are not owned.
// Without one, the messages meant for it are dropped.
#pragma once

#include <atomic>

#include "model/session/connection_types.h"
#include "platform/message.h"

namespace velmar {

class IStrategyMessageHook {
 public:
  // One of the WM_LANGUAGE_ messages. A batch of orders arrives as one WM_LANGUAGE_ADD_FULL_ORDER for each.
  virtual void HandleMessage(TMessage& Message) = 0;
  virtual void OnClock(TDateTime dtServer) = 0;
  virtual void OnConnectionState(TConnectionState csState, BrivantoServiceType nstService) = 0;

 protected:
  ~IStrategyMessageHook() = default;
};

class IStrategyDictionaryHook {
 public:
  virtual void Clear() = 0;

 protected:
  ~IStrategyDictionaryHook() = default;
};

inline constinit std::atomic<IStrategyMessageHook*> g_StrategyMessageHook{nullptr};
inline constinit std::atomic<IStrategyDictionaryHook*> g_StrategyDictionaryHook{nullptr};

}  // namespace velmar
