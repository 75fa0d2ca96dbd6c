// A plan's futures class that allows perpetual futures only: the broker asks the data loader which of the named
// assets are perpetual, and judges by the name those it cannot tell.
#include <gtest/gtest.h>

#include "core/messages.h"
#include "model/routing/sub_account_records.h"
#include "model/routing/sub_account_requests.h"
#include "tests/routing/manager/order_entry_fixture.h"

namespace velmar::test {
namespace {

class SubAccountPlanPerpetuals : public OrderEntryFixture {
 protected:
  TAsset& CryptoFuture(const std::string& ticker, TDateTime dtValidity) {
    TNewTickerInfo info;
    info.AssetID = {ticker, 'U'};
    info.dtValidity = dtValidity;
    return m_Market.Add(info);
  }

  TCorretora& m_Broker = Broker(10);
};

TEST_F(SubAccountPlanPerpetuals, TheLoaderTellsAPerpetualFutureBeforeItsName) {
  ASSERT_TRUE(CryptoFuture("BTCUSDT", 0).IsCriptoPerpetualFuture());
  ASSERT_FALSE(CryptoFuture("ETHUSDT-PERP", EncodeDate(2026, 6, 26)).IsCriptoPerpetualFuture());
  SubAccountAsset futures{.acAssetClass = TAssetClass::acFutures,
                          .rpPermission = TAssetClassPermissions::acpFutOnlyPerp};
  for (const char* name : {"BTCUSDT", "ETHUSDT-PERP", "SOLUSDT26"})
    futures.lstAssetRisk.push_back({.strAssetName = name});
  const SubAccountPlanDesc plan{.strNome = "Mesa", .nProfileID = 7};
  std::string message;
  ASSERT_TRUE(m_Broker.SubAccountPlans().ConfigureAndSendAssetClassPacote("A1", plan, futures, message));

  std::vector<std::pair<std::string, bool>> sent;
  for (const SubAssetRisk& risk : m_Feed.TakeAll<SubAssetRisk>(WM_KROVAN_SUBACCOUNT_ASSETRISK)) {
    sent.emplace_back(risk.strAssetName, risk.bEnabled);
  }
  // A perpetual trades under the class's permission; any other future is the exception that the rule enables.
  const std::vector<std::pair<std::string, bool>> expected{
      {"BTCUSDT", false}, {"ETHUSDT-PERP", false}, {"SOLUSDT26", true}};
  EXPECT_EQ(sent, expected);
}

}  // namespace
}  // namespace velmar::test
