// On which exchange a ticker is traded. TTickerInfoRepoManager implements it; call it with the engine lock held.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace velmar {

class ITickerInfoRepoManager {
 public:
  // A blank for a ticker that is not known yet, which the market-data server is then asked about.
  virtual std::uint8_t GetBolsa(const std::string& strTicker) = 0;

 protected:
  ~ITickerInfoRepoManager() = default;
};

// Not owned: null until the hub has created its services, and cleared before the hub goes.
inline std::atomic<ITickerInfoRepoManager*> g_TickerInfoRepo = nullptr;

}  // namespace velmar
