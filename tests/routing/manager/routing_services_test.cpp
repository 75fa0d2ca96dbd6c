#include "routing/manager/routing_services.h"

#include <gtest/gtest.h>

#include "model/market/exchange_manager.h"
#include "model/ports/routing_services.h"
#include "support/temp_data_folder.h"

namespace velmar::test {
namespace {

TEST(RoutingServices, AnswerWithoutARoutingManager) {
  const TTempDataFolder data;
  ASSERT_EQ(g_RoutingServices.load(), nullptr);
  InstallRoutingServices();
  CreateExchangeManager();
  IRoutingServices* services = g_RoutingServices;
  ASSERT_NE(services, nullptr);
  // Derivatives show their results in points; a share that no loader knows does not.
  EXPECT_TRUE(services->IsPointsResultAssetID({"WINZ26", 'F'}));
  EXPECT_FALSE(services->IsPointsResultAssetID({"PETR4", 'B'}));
  DestroyExchangeManager();
  UninstallRoutingServices();
  EXPECT_EQ(g_RoutingServices.load(), nullptr);
}

}  // namespace
}  // namespace velmar::test
