/*
 * Answers a question about an asset identifier for the layers below, through the g_RoutingServices
 * pointer. The object behind it keeps the addresses of the caller's settings pointer and loader
 * atomic, not their values, so each question sees whatever those places hold at that moment.
 */
#include "routing/manager/routing_services.h"

#include "model/ports/routing_services.h"
#include "routing/manager/routing_utils.h"
#include "routing/settings/rot_config_manager.h"

namespace velmar {
namespace {

class TRoutingServices final : public IRoutingServices {
 public:
  bool IsPointsResultAssetID(const TAssetIdentifier& AssetID) override {
    // Either address is null before Publish, and either place may hold null; both cases reach the
    // free function as null.
    return velmar::IsPointsResultAssetID(m_DataLoader ? m_DataLoader->load() : nullptr,
                                         m_Settings ? *m_Settings : nullptr, AssetID);
  }

  void Publish(TRotConfigManager* const* Settings, const std::atomic<TBaseDataLoader*>* DataLoader) {
    m_Settings = Settings;
    m_DataLoader = DataLoader;
  }

 private:
  TRotConfigManager* const* m_Settings = nullptr;
  const std::atomic<TBaseDataLoader*>* m_DataLoader = nullptr;
};

// One object serves every run; each installation tells it where that run publishes its objects.
TRoutingServices& Services() {
  static TRoutingServices services;
  return services;
}

}  // namespace

void InstallRoutingServices(TRotConfigManager* const& Settings, const std::atomic<TBaseDataLoader*>& DataLoader) {
  // The addresses go in before the pointer is set; the other way round, a question in between
  // would find both null.
  Services().Publish(&Settings, &DataLoader);
  g_RoutingServices = &Services();
}

void UninstallRoutingServices() { g_RoutingServices = nullptr; }

}  // namespace velmar
