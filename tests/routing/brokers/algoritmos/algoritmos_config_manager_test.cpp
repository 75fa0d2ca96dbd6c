// The algorithmic-order settings in the registry: what a first start writes, what is read back, how the default
// records are kept under the key of their type, and which setters tell the listeners.
#include "routing/brokers/algoritmos/algoritmos_config_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/component_support.h"
#include "core/translator.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

using testing::ElementsAre;
using testing::EndsWith;

// Counts the notices, so that a test can tell a setter that informs its listeners from one that
// just stores or logs.
class TConfigListener final : public IAlgoConfigNotifiable {
 public:
  int nRefreshed = 0;
  void RefreshConfig() override { ++nRefreshed; }
};

// Leaves the list during its own notice, and then fails.
class TLeavingListener final : public IAlgoConfigNotifiable {
 public:
  // Holds the manager by reference to remove itself during the notice, so the manager has to be
  // declared before this listener and outlive it.
  explicit TLeavingListener(TAlgoritmosConfigManager& config) : m_Config(config) {}
  void RefreshConfig() override {
    m_Config.RemoveAlgoConfigSubscriber(this);
    throw std::runtime_error("left");
  }

 private:
  TAlgoritmosConfigManager& m_Config;
};

class AlgoritmosConfigManager : public testing::Test {
 protected:
  // The language is chosen before the manager is built and the translator released after each
  // test, so that one test does not pass its language on to the next.
  AlgoritmosConfigManager() { UseLanguage(TVelmarLanguage::EN_US); }
  ~AlgoritmosConfigManager() override { ReleaseTranslator(); }

  // Without an argument this is the main key of the settings; a name such as "Colors" or
  // "InBroker\\General" leads to a key below it. The tests use it to look at the stored values
  // without going through the manager.
  TRegistryKey Key(std::string_view sub = {}) const {
    return TRegistryKey(TAlgoritmosConfigManager::AlgoritmosKey()).SubKey(sub);
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
};

TEST_F(AlgoritmosConfigManager, AFirstStartWritesTheMainDefaultsButNoAlgorithmValues) {
  const TAlgoritmosConfigManager config;
  EXPECT_EQ(Key().ReadString("Confirm_NewTask"), "1");
  EXPECT_EQ(Key().ReadString("Confirm_CancelTask"), "1");
  // Numbers and flags are kept as text, so 15 is stored as "15" and true as "1". The two basket
  // values below are the exception and are raw bytes.
  EXPECT_EQ(Key().ReadString("Participativa_Left"), "15");
  EXPECT_EQ(Key().ReadString("BoletaDireta_Top"), "25");
  EXPECT_EQ(Key("Colors").ReadString("SentTask_Color"), std::to_string(0x20000000));
  // The byte 5 is the stored form of the LongShort strategy, which the settings log at the end of
  // this test names.
  EXPECT_EQ(Key().ReadBinary("BasketDefaultStrat"), TBytes{5});
  EXPECT_EQ(Key().ReadBinary("BasketDefaultStratType"), TBytes{0});
  // This confirmation has a default in memory, but a first start does not write it.
  EXPECT_FALSE(Key().ValueExists("Confirm_FracOrder"));
  for (const char* sub : {"Participativa", "Spread", "SpreadDI", "Brisan", "Oportunista", "InBroker\\General"}) {
    // The keys of the algorithms are created empty. The defaults checked below therefore come from
    // the code, and a value shows up in the registry once a record is saved.
    EXPECT_TRUE(Key(sub).Exists()) << sub;
    EXPECT_TRUE(Key(sub).ValueNames().empty()) << sub;
  }
  EXPECT_EQ(config.DefaultFastBEEndTime(), EncodeTime(17, 58, 59, 0));
  EXPECT_EQ(config.Defaults().BrisanDefault().Custom.nQtd, 2000);
  EXPECT_EQ(config.Defaults().SpreadDIDefault().Spread.ssStrategy, TSpreadStrategyType::ssFRA);
  EXPECT_EQ(config.Defaults().LongAssetID(), (TAssetIdentifier{"PETR4", 'B'}));
  EXPECT_EQ(config.Defaults().GeneralInBrokerPopup().strSound, "NOTIFY.WAV");
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.LoadAllConfigs Tessen Configs:\n\rConfirmNewTask: True"));
  const auto lines = m_Log.Lines();
  // Picks out the whole log line, because the test must show where the text ends; Contains could
  // not tell that nothing follows the last setting.
  const auto settings = std::ranges::find_if(
      lines, [](const std::string& line) { return line.find("Tessen Configs") != std::string::npos; });
  ASSERT_NE(settings, lines.end());
  EXPECT_THAT(*settings, EndsWith("\n\rExtraKeys: 0\n\rBasketDefaultStrat:LongShort\n\rBasketDefaultStratType:0"));
}

TEST_F(AlgoritmosConfigManager, TicketPlacesAreStoredReadBackAndLoggedInTheirOrder) {
  {
    TAlgoritmosConfigManager config;
    config.TicketPlaces().SetSpreadOptLeft(40);
    config.TicketPlaces().SetOportunistaTop(7);
    // Read while the manager is still alive: the setter itself writes the value, without waiting
    // for the destructor.
    EXPECT_EQ(Key().ReadString("SpreadOpt_Left"), "40");
    EXPECT_EQ(Key().ReadString("Oportunista_Top"), "7");
  }
  const TAlgoritmosConfigManager restarted;
  EXPECT_EQ(restarted.TicketPlaces().SpreadOptLeft(), 40);
  // Never set, so it comes back with its default of 25 next to the changed 40; left and top are
  // stored apart.
  EXPECT_EQ(restarted.TicketPlaces().SpreadOptTop(), 25);
  EXPECT_EQ(restarted.TicketPlaces().OportunistaTop(), 7);
  EXPECT_EQ(restarted.TicketPlaces().BoletaDiretaLeft(), 15);
  // One long text pins the order of the entries as well as their values. The 7 and the 40 stand
  // among the defaults of 15 and 25.
  EXPECT_TRUE(
      m_Log.Contains("\n\rParticipativaLeft: 15\n\rParticipativaTop: 25\n\rOportunistaLeft: 15"
                     "\n\rOportunistaTop: 7\n\rSpreadLeft: 15\n\rSpreadTop: 25\n\rSpreadDILeft: 15"
                     "\n\rSpreadDITop: 25\n\rSpreadOptLeft: 40\n\rSpreadOptTop: 25\n\rBoletaDiretaLeft: 15"
                     "\n\rBoletaDiretaTop: 25\n\rFastBEQtd: 0\n\rExtraKeys: 0"));
}

TEST_F(AlgoritmosConfigManager, OnlyTwoConfirmationsAreReadBack) {
  {
    TAlgoritmosConfigManager config;
    // The setter stores "0", but a new manager does not read the value again and starts with true.
    // ConfirmNewTask goes through the same steps and does come back as false.
    config.SetConfirmFracOrder(false);
    config.SetConfirmNewTask(false);
    EXPECT_EQ(Key().ReadString("Confirm_FracOrder"), "0");
  }
  const TAlgoritmosConfigManager restarted;
  EXPECT_TRUE(restarted.ConfirmFracOrder());
  EXPECT_FALSE(restarted.ConfirmNewTask());
}

TEST_F(AlgoritmosConfigManager, ASetterWritesAndNotifiesOnlyAChange) {
  TAlgoritmosConfigManager config;
  TConfigListener listener;
  config.AddAlgoConfigSubscriber(&listener);
  config.SetKeepOpen(true);
  // The value is already true, so this call must neither write a second log line nor notify again.
  config.SetKeepOpen(true);
  EXPECT_EQ(listener.nRefreshed, 1);
  EXPECT_EQ(m_Log.Count("TAlgoritmosConfigManager.SetKeepOpen=True"), 1);
  EXPECT_EQ(Key().ReadString("KeepOpen"), "1");
  // Logged, not told.
  config.SetDefaultIceberg(3);
  config.SetCancelEncilhadoOnPause(true);
  // One notice from SetKeepOpen and one from SetCancelEncilhadoOnPause make 2; SetDefaultIceberg
  // adds none.
  EXPECT_EQ(listener.nRefreshed, 2);
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.SetDefaultIceberg=3"));
  // This setter logs its name without "Set", unlike the others in this test, so the text has to be
  // matched as it stands.
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.CancelEncilhadoOnPause=True"));
  // The listener was declared after the manager and is destroyed first. Taking it off the list
  // keeps the manager from holding a pointer to a dead object.
  config.RemoveAlgoConfigSubscriber(&listener);
}

// The components hear the extra keys every time, changed or not; the log tells only a change.
TEST_F(AlgoritmosConfigManager, TheExtraKeysReachTheComponentsEveryTime) {
  struct TComponent final : ICustomBrivantoComponentNotifiable {
    void OnHighContrastChange(bool) override {}
    void OnOnlyFocussedScrollChange(bool) override {}
    void OnExtraKeysChange(bool value) override { lstValues.push_back(value); }
    std::vector<bool> lstValues;
  } component;
  // The component manager is created by hand and shared by the process; it has to exist before the
  // component can subscribe.
  InitializeCustomBrivantoComponentManager();
  TAlgoritmosConfigManager config;
  CustomBrivantoComponentManager()->AddSubscriber(&component);
  // The test does not assume the starting value. It sets the opposite twice, so the first call is
  // a change and the second is not.
  const bool initial = config.ExtraKeys();
  config.SetExtraKeys(!initial);
  config.SetExtraKeys(!initial);
  // Two entries for one change: the second call reached the component although the value stayed
  // the same, while the log below counts one.
  EXPECT_EQ(component.lstValues, (std::vector<bool>{!initial, !initial}));
  EXPECT_EQ(m_Log.Count("TAlgoritmosConfigManager.SetExtraKeys="), 1);
  FinalizeCustomBrivantoComponentManager();
  // With the component manager gone there is nobody to tell, and the setter still has to work.
  config.SetExtraKeys(initial);
}

TEST_F(AlgoritmosConfigManager, AListenerThatLeavesAndThenThrowsTakesNoOtherListenerWithIt) {
  TAlgoritmosConfigManager config;
  TConfigListener first;
  TLeavingListener leaving(config);
  TConfigListener last;
  config.AddAlgoConfigSubscriber(&first);
  // Placed between the two others, so the test covers a listener already told and one still
  // waiting when the list shrinks.
  config.AddAlgoConfigSubscriber(&leaving);
  config.AddAlgoConfigSubscriber(&last);

  config.SetKeepOpen(true);
  EXPECT_EQ(first.nRefreshed, 1);
  EXPECT_EQ(last.nRefreshed, 1);
  // The index is the place the failed listener had when its turn came, 1 of 0 to 2, although it
  // had already left the list by the time it threw.
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.NotifyRefreshConfig : nIndex=1 Class="));
  EXPECT_TRUE(m_Log.Contains("ERROR=left"));

  config.SetKeepOpen(false);
  // A second round shows that the first and last listeners are still subscribed; had one been
  // removed in place of the failed one, its count would have stayed at 1.
  EXPECT_EQ(first.nRefreshed, 2);
  EXPECT_EQ(last.nRefreshed, 2);
  config.RemoveAlgoConfigSubscriber(&first);
  config.RemoveAlgoConfigSubscriber(&last);
}

TEST_F(AlgoritmosConfigManager, DefaultRecordsGoUnderTheKeyOfTheirTypeAndComeBack) {
  {
    TAlgoritmosConfigManager config;
    TAlgoDefaultConfig spread = config.Defaults().SpreadDefault();
    // The flag inside the record chooses the key, not the setter that is called: SetSpreadDefault
    // with this flag writes under "SpreadDI" and leaves "Spread" without values.
    spread.Spread.bIsDI = true;
    spread.Spread.nLotes = 7;
    config.Defaults().SetSpreadDefault(spread);
    TAlgoDefaultConfig brisan = config.Defaults().BrisanDefault();
    brisan.Custom.nStopLoss = -5;
    brisan.Custom.lstMarketMakers = {11, 22};
    config.Defaults().SetBrisanDefault(brisan);
  }
  EXPECT_EQ(Key("SpreadDI").ReadString("nLotes"), "7");
  EXPECT_FALSE(Key("Spread").ValueExists("nLotes"));
  // A list is stored as a count and one numbered value for each item, starting at MarketMakers_0.
  EXPECT_EQ(Key("Brisan").ReadString("MarketMakersCount"), "2");

  // A missing market maker in the middle reads as 0; a 32-bit quantity is widened with its sign.
  Key("Brisan").WriteString("MarketMakersCount", "3");
  Key("Brisan").WriteString("MarketMakers_2", "33");
  // The registry now holds a count of 3, item 0 with 11 and item 2 with 33. The count decides the
  // length, so the gap is read as 0 and 33 keeps its place.
  Key("Brisan").DeleteValue("MarketMakers_1");
  const TAlgoritmosConfigManager restarted;
  EXPECT_THAT(restarted.Defaults().BrisanDefault().Custom.lstMarketMakers, ElementsAre(11, 0, 33));
  EXPECT_EQ(restarted.Defaults().BrisanDefault().Custom.nStopLoss, -5);
  EXPECT_EQ(restarted.Defaults().SpreadDIDefault().Spread.nLotes, 7);
}

TEST_F(AlgoritmosConfigManager, AStoredTypeMakesAParticipativeRecordAnOpportunistOne) {
  // The stored type decides which of the other values are read. 3 makes this an opportunist
  // record, although it lies under the key "Participativa" and is returned by
  // ParticipativaDefault.
  Key("Participativa").WriteString("ttType", "3");
  Key("Participativa").WriteString("bIcebergB3", "1");
  Key("Participativa").WriteString("nPriceType", "4");
  Key("Participativa").WriteDouble("dHedgeFin", 55);
  const TAlgoritmosConfigManager config;
  const TAlgoDefaultConfig& record = config.Defaults().ParticipativaDefault();
  EXPECT_EQ(record.tctType, TTaskConfigType::tctOportunista);
  EXPECT_TRUE(record.Participativa.bIcebergB3);
  // The stored 55 is passed over, since an opportunist record does not read this field, and the
  // default of 100 remains. The price type keeps its default in the same way.
  EXPECT_EQ(record.Participativa.dHedgeFin, 100.0);
  EXPECT_EQ(record.Participativa.mptPriceType, TMidPriceType::mptBuy);
}

TEST_F(AlgoritmosConfigManager, CommonValuesAndPopUpsComeBackAfterARestart) {
  {
    TAlgoritmosConfigManager config;
    TAlgoDefaultConfig participativa = config.Defaults().ParticipativaDefault();
    participativa.bUseDefaultAcc = true;
    participativa.nBrokerID = 9;
    participativa.strAccountID = "ACC1";
    participativa.bCustomDate = true;
    participativa.dtBegin = EncodeTime(10, 30, 0, 0);
    participativa.emMethod = 3;
    config.Defaults().SetParticipativaDefault(participativa);
    // The sound flag is left out of the initialiser and is therefore false, which the restart
    // below confirms. The sound's name is kept even so.
    config.Defaults().SetModifyInBrokerPopup(
        {.bAutoAccept = true, .bUpdate = true, .bChange = false, .bShowPopUp = false, .strSound = "DING.WAV"});
  }
  EXPECT_EQ(Key("Participativa").ReadString("strAccountID"), "ACC1");
  EXPECT_EQ(Key("InBroker\\Modify").ReadString("strSound"), "DING.WAV");
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.LoadAllConfigs Modify Inbroker Configs: \n\r"));

  const TAlgoritmosConfigManager restarted;
  const TAlgoDefaultConfig& record = restarted.Defaults().ParticipativaDefault();
  EXPECT_EQ(record.tctType, TTaskConfigType::tctParticipativa);
  EXPECT_TRUE(record.bUseDefaultAcc);
  EXPECT_EQ(record.nBrokerID, 9);
  EXPECT_EQ(record.strAccountID, "ACC1");
  EXPECT_TRUE(record.bCustomDate);
  EXPECT_EQ(record.dtBegin, EncodeTime(10, 30, 0, 0));
  // Just the begin time was changed; the end time comes back with its default, so the two are
  // independent of each other.
  EXPECT_EQ(record.dtEnd, EncodeTime(16, 54, 0, 0));
  EXPECT_EQ(record.emMethod, 3);
  const TInBrokerPopupConfig& modify = restarted.Defaults().ModifyInBrokerPopup();
  EXPECT_TRUE(modify.bAutoAccept);
  EXPECT_TRUE(modify.bUpdate);
  EXPECT_FALSE(modify.bShowPopUp);
  EXPECT_FALSE(modify.bSoundOn);
  EXPECT_EQ(modify.strSound, "DING.WAV");
  // Saving the pop-up for modifications must not touch the general one, which has a key of its own
  // under "InBroker".
  EXPECT_EQ(restarted.Defaults().GeneralInBrokerPopup().strSound, "NOTIFY.WAV");
}

TEST_F(AlgoritmosConfigManager, TheLastPairTheEndTimeAndTheBasketKindComeBackAfterARestart) {
  {
    TAlgoritmosConfigManager config;
    config.Defaults().SetLongAssetID({"ITUB4", 'B'});
    config.Defaults().SetShortAssetID({"BBDC4", 'B'});
    config.SetDefaultFastBEEndTime(EncodeTime(18, 0, 0, 0));
    config.SetBasketDefaultStratType(2);
    // The repeated value is no change; the log count of 1 below depends on it.
    config.SetBasketDefaultStratType(2);
  }
  // An asset is stored as one text made of ticker, exchange and feed number, joined by
  // underscores: ITUB4, B and 0 give "ITUB4_B_0".
  EXPECT_EQ(Key("LongShort").ReadString("LastLong"), "ITUB4_B_0");
  EXPECT_EQ(Key("LongShort").ReadString("LastShort"), "BBDC4_B_0");
  EXPECT_EQ(Key().ReadBinary("BasketDefaultStratType"), TBytes{2});
  // The time is stored in binary with the 8 bytes of a double, not as text like the places and
  // flags.
  EXPECT_EQ(Key().ReadBinary("FastBEEndTime")->size(), 8u);
  EXPECT_EQ(m_Log.Count("TAlgoritmosConfigManager.SetBasketDefaultStratType=2"), 1);
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.SetDefaultFastBEEndTime=18:00:00"));

  const TAlgoritmosConfigManager restarted;
  EXPECT_EQ(restarted.Defaults().LongAssetID(), (TAssetIdentifier{"ITUB4", 'B'}));
  EXPECT_EQ(restarted.Defaults().ShortAssetID(), (TAssetIdentifier{"BBDC4", 'B'}));
  EXPECT_EQ(restarted.DefaultFastBEEndTime(), EncodeTime(18, 0, 0, 0));
  EXPECT_EQ(restarted.BasketDefaultStratType(), 2);
  // Changing the type to 2 leaves the strategy beside it at its default; the two are separate
  // values.
  EXPECT_EQ(restarted.BasketDefaultStrat(), TBasketDefaultStrategy::bdsLongShort);
}

TEST_F(AlgoritmosConfigManager, AnUnreadableBasketKindIsReplacedByItsDefault) {
  // Two bytes where the setting takes one. The manager cannot use them, so it starts with the
  // default and also writes that back as the single byte 5.
  Key().WriteBinary("BasketDefaultStrat", TBytes{1, 2});
  const TAlgoritmosConfigManager config;
  EXPECT_EQ(config.BasketDefaultStrat(), TBasketDefaultStrategy::bdsLongShort);
  EXPECT_EQ(Key().ReadBinary("BasketDefaultStrat"), TBytes{5});
}

TEST_F(AlgoritmosConfigManager, TheLineColourByStatusIsKeptUnderTheColoursAndTold) {
  TAlgoritmosConfigManager config;
  TConfigListener listener;
  config.AddAlgoConfigSubscriber(&listener);
  config.TaskColors().SetColorLineByStatus(true);
  config.TaskColors().SetColorLineByStatus(true);
  config.TaskColors().SetWorkingTaskColor(0x00FF00);
  // Three calls, one notice: the second repeats the value, and a new colour for a status is stored
  // without telling the listeners.
  EXPECT_EQ(listener.nRefreshed, 1);
  EXPECT_EQ(Key("Colors").ReadString("ColorLineByStatus"), "1");
  EXPECT_EQ(Key("Colors").ReadString("WorkingTask_Color"), std::to_string(0x00FF00));
  EXPECT_EQ(m_Log.Count("TAlgoritmosConfigManager.SetColorLineByStatus=True"), 1);
  config.RemoveAlgoConfigSubscriber(&listener);
}

TEST_F(AlgoritmosConfigManager, SpreadAndOpportunistRecordsKeepTheirOwnValues) {
  {
    TAlgoritmosConfigManager config;
    TAlgoDefaultConfig spread = config.Defaults().SpreadDefault();
    spread.Spread.dExecProportion = 0.5;
    spread.Spread.bSpreadMultiOrders = true;
    spread.Spread.dMaxOrder = 1500.0;
    config.Defaults().SetSpreadDefault(spread);
    TAlgoDefaultConfig oportunista = config.Defaults().OportunistaDefault();
    // The type is set by hand because it decides which fields are saved; with the opportunist
    // type, the hedge value and the price type are left out below.
    oportunista.tctType = TTaskConfigType::tctOportunista;
    oportunista.Participativa.bIcebergB3 = true;
    oportunista.Participativa.nMaxSpread = 4;
    config.Defaults().SetOportunistaDefault(oportunista);
  }
  // The name in the registry is shorter than that of the field: bSpreadMultiOrders is stored as
  // "bMultiOrders".
  EXPECT_EQ(Key("Spread").ReadString("bMultiOrders"), "1");
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.SetDefaultSpread Spread Config:\n\r"));
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.SetDefaultOportunista Config:\n\r"));
  EXPECT_EQ(Key("Oportunista").ReadString("bIcebergB3"), "1");
  EXPECT_FALSE(Key("Oportunista").ValueExists("dHedgeFin"));
  EXPECT_FALSE(Key("Oportunista").ValueExists("nPriceType"));
  // Both kinds of record share the Participativa part in memory, but saving one must not write
  // under the key of the other.
  EXPECT_FALSE(Key("Participativa").ValueExists("nMaxSpread"));

  const TAlgoritmosConfigManager restarted;
  EXPECT_EQ(restarted.Defaults().SpreadDefault().Spread.dExecProportion, 0.5);
  EXPECT_TRUE(restarted.Defaults().SpreadDefault().Spread.bSpreadMultiOrders);
  EXPECT_EQ(restarted.Defaults().SpreadDefault().Spread.dMaxOrder, 1500.0);
  EXPECT_EQ(restarted.Defaults().OportunistaDefault().tctType, TTaskConfigType::tctOportunista);
  EXPECT_TRUE(restarted.Defaults().OportunistaDefault().Participativa.bIcebergB3);
  EXPECT_EQ(restarted.Defaults().OportunistaDefault().Participativa.nMaxSpread, 4);
}

TEST_F(AlgoritmosConfigManager, ARecordOfNoKnownTypeIsReportedAndNotSaved) {
  TAlgoritmosConfigManager config;
  TAlgoDefaultConfig record = config.Defaults().SpreadDefault();
  // A number that stands for no known type. The record then has no key to go to, so the manager
  // logs it instead of choosing one.
  record.tctType = TTaskConfigType{9};
  // Differs from the stored state on purpose: if the record were saved under "Spread" after all,
  // this value would appear there.
  record.Spread.nLotes = 3;
  config.Defaults().SetSpreadDefault(record);
  EXPECT_TRUE(m_Log.Contains("TAlgoritmosConfigManager.SaveDefault : "));
  EXPECT_FALSE(Key("Spread").ValueExists("nLotes"));
}

}  // namespace
}  // namespace velmar
