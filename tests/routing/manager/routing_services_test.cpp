#include "routing/manager/routing_services.h"

#include <gtest/gtest.h>

#include <atomic>

#include "model/market/ticker_info.h"
#include "model/ports/routing_services.h"
#include "routing/settings/rot_config_manager.h"
#include "support/temp_data_folder.h"
#include "support/test_loader.h"

namespace velmar::test {
namespace {

// The services answer without a routing manager, from the settings and the loader where the start-up publishes them,
// read at each question: the test loader also fills the process-wide loader, which they must not look at.
TEST(RoutingServices, AnswerFromTheSettingsAndTheLoaderWherePublished) {
  const TTempDataFolder data;
  TTestLoader market;
  TNewTickerInfo index = TTestLoader::StockInfo("IBOV");
  index.stSecurityType = TSecurityType::stIndex;
  index.btBrivantoType = TBrivantoType::btIndex;
  market.Add(index);
  market.AddStock("PETR4");
  TRotConfigManager* settings = nullptr;
  std::atomic<TBaseDataLoader*> loader{nullptr};

  ASSERT_EQ(g_RoutingServices.load(), nullptr);
  InstallRoutingServices(settings, loader);
  IRoutingServices* services = g_RoutingServices;
  ASSERT_NE(services, nullptr);
  // Derivatives show their results in points; an index too, once a loader tells what it is; a share never.
  EXPECT_TRUE(services->IsPointsResultAssetID({"WINZ26", 'F'}));
  EXPECT_FALSE(services->IsPointsResultAssetID({"IBOV", 'B'}));
  loader = &*market;
  EXPECT_TRUE(services->IsPointsResultAssetID({"IBOV", 'B'}));
  EXPECT_FALSE(services->IsPointsResultAssetID({"PETR4", 'B'}));
  // Settings that show results in percent only show none in points.
  TRotConfigManager published;
  published.OrderEntry().SetShowOnlyPercResult(true);
  settings = &published;
  EXPECT_FALSE(services->IsPointsResultAssetID({"WINZ26", 'F'}));
  EXPECT_FALSE(services->IsPointsResultAssetID({"IBOV", 'B'}));
  settings = nullptr;
  EXPECT_TRUE(services->IsPointsResultAssetID({"WINZ26", 'F'}));

  UninstallRoutingServices();
  EXPECT_EQ(g_RoutingServices.load(), nullptr);
}

}  // namespace
}  // namespace velmar::test
