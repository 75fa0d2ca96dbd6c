// The host's chat components, which this library does not contain: it reaches them only through these process-wide
// references, which nothing inside the library assigns. Calls are made on the thread named at each operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "platform/message.h"

namespace velmar {

// The chat channel manager.
class IChatChannelManager {
 public:
  // Its window, or none.
  virtual TWindowHandle WindowHandle() = 0;

 protected:
  ~IChatChannelManager() = default;
};

inline std::atomic<IChatChannelManager*> g_ChannelManager = nullptr;

// What the files thread read of a message's file for the channel manager (WM_CHANNELMANAGER_CHANNEL_UPDATE_ORDER).
struct TChannelUpdateOrder {
  std::int64_t nMsgID = 0;
  std::int64_t nChannelID = 0;
  std::shared_ptr<const nlohmann::json> Value;  // the parsed file
};

}  // namespace velmar
