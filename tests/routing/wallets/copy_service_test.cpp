// What an instance of the copy-trading service keeps of its description, and how it follows its copy state.
#include <gtest/gtest.h>

#include "model/market/currency.h"
#include "routing/positions/copy_service.h"
#include "support/log_capture.h"

namespace velmar {
namespace {

using enum TBrokerConnectionState;

// One signal broker against two followed ones lets a test tell which list an accessor returns:
// AllowedBrokers has the two, AllowedSignalBroker the one with Krovan instances. Broker 7 is in
// both lists.
InstanceCopyRec Description() {
  InstanceCopyRec record;
  record.nInstanceID = 12;
  record.strInstanceName = "Sala";
  record.lstBrokerSignal = {{.nBrokerID = 7, .strBrokerName = "Ponte", .lstKrovanInstances = {1, 2}}};
  record.lstBrokerFollow = {{.nBrokerID = 7, .strBrokerName = "Ponte"}, {.nBrokerID = 9, .strBrokerName = "Arco"}};
  record.bAdmin = true;
  record.apType = TCopyKind::apTradeFollow;
  record.lstCurrencies = {1, 2};
  record.lstAssetGroups = {TBrivantoType::btFutures, TBrivantoType::btSpot};
  return record;
}

TEST(WalletInstance, AnInstanceAskedForByIdIsInvalidUntilTheServiceDescribesIt) {
  // The capture has to start before the instance is made, because the constructor already writes
  // the Create line checked below.
  TLogCapture log;
  TWalletInstance instance(12);
  EXPECT_FALSE(instance.IsValid());
  EXPECT_EQ(instance.CopyKind(), TCopyKind::apCopyInvest);
  EXPECT_EQ(instance.ConnectionState(), hcsDisconnected);
  EXPECT_TRUE(instance.AllowedBrokers().empty());
  EXPECT_TRUE(
      log.Contains("TWalletInstance.Create : InstanceID=12 lstBrokersSignal=[] lstBrokersFollow=[] "
                   "lstCurrencies=[] lstAssetGroups=[] apType=Copy Invest"));

  InstanceCopyRec record = Description();
  // The record is read again after this move on purpose: had UpdateInfo copied the lists,
  // lstBrokerFollow would still hold its two brokers.
  instance.UpdateInfo(std::move(record));
  EXPECT_TRUE(instance.IsValid());
  EXPECT_TRUE(instance.Admin());
  EXPECT_EQ(instance.Name(), "Sala");
  ASSERT_EQ(instance.AllowedBrokers().size(), 2u);
  EXPECT_EQ(instance.AllowedSignalBroker()[0].lstKrovanInstances, (std::vector<std::int32_t>{1, 2}));
  EXPECT_TRUE(record.lstBrokerFollow.empty()) << "the instance takes the lists over";
  // Brokers are logged by name, joined by commas without spaces. Currencies and asset groups go
  // through the same conversion functions here as their expected text, so renaming one does not
  // break this test.
  EXPECT_TRUE(
      log.Contains(fmt::format("TWalletInstance.UpdateInfo : InstanceID=12 lstBrokersSignal=[Ponte] "
                               "lstBrokersFollow=[Ponte,Arco] lstCurrencies=[{},{}] lstAssetGroups=[{},{}] "
                               "apType=Trade Follow",
                               CurrencyToStr(1), CurrencyToStr(2), BrivantoTypeToStr(TBrivantoType::btFutures),
                               BrivantoTypeToStr(TBrivantoType::btSpot))));
}

TEST(WalletInstance, AKindWithoutNameEndsTheLineEmpty) {
  InstanceCopyRec record;
  record.nInstanceID = 5;
  // 3 is a kind without a name; the log line then stops right after "apType=", which ends_with
  // pins down.
  record.apType = TCopyKind{3};
  const TWalletInstance instance(std::move(record));
  // An instance made from a record is valid at once, even with no name and empty lists, unlike one
  // made from an id alone.
  EXPECT_TRUE(instance.IsValid());
  EXPECT_TRUE(instance.LogString().ends_with(" lstAssetGroups=[] apType="));
}

TEST(WalletInstance, OnlyANewCopyStateIsTakenAndLogged) {
  TWalletInstance instance(12);
  TLogCapture log;
  // A new instance is already disconnected, so this is no change: the call returns false and logs
  // nothing.
  EXPECT_FALSE(instance.ChangeCopyState(hcsDisconnected));
  EXPECT_FALSE(log.Contains("ChangeCopyState"));

  EXPECT_TRUE(instance.ChangeCopyState(hcsBrokerConnected));
  EXPECT_EQ(instance.ConnectionState(), hcsBrokerConnected);
  EXPECT_TRUE(log.Contains("TWalletInstance.ChangeCopyState : OldState=hcsDisconnected NewState=hcsBrokerConnected"));
  // The second call with the same state returns false, which shows that the first one was stored.
  EXPECT_FALSE(instance.ChangeCopyState(hcsBrokerConnected));
}

}  // namespace
}  // namespace velmar
