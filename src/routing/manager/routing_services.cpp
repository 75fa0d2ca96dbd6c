#include "routing/manager/routing_services.h"

#include "model/ports/routing_services.h"
#include "routing/manager/routing_utils.h"

namespace velmar {
namespace {

class TRoutingServices final : public IRoutingServices {
 public:
  bool IsPointsResultAssetID(const TAssetIdentifier& AssetID) override {
    return velmar::IsPointsResultAssetID(AssetID);
  }
};

// Stateless, so one object serves every run.
TRoutingServices& Services() {
  static TRoutingServices services;
  return services;
}

}  // namespace

void InstallRoutingServices() { g_RoutingServices = &Services(); }

void UninstallRoutingServices() { g_RoutingServices = nullptr; }

}  // namespace velmar
