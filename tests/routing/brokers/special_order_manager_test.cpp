/*
 * Exercises how strategy and stop definitions are read, repaired, saved and announced, working on
 * real files in a temporary folder. A test lays out a file byte by byte, stores it at one of the
 * fixture's paths, and then loads it either through the free load functions or by constructing a
 * manager, which loads during construction. A file therefore has to be in place before the manager
 * that should see it is built. Outcomes are read from the returned records, from recording
 * listeners and from captured log text, so the wording of the log messages is part of what is
 * pinned here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/byte_writer.h"
#include "core/sectioned_binary.h"
#include "core/user_folder.h"
#include "platform/files.h"
#include "routing/brokers/special_order_files.h"
#include "routing/brokers/special_order_manager.h"
#include "support/log_capture.h"
#include "support/temp_data_folder.h"

namespace velmar {
namespace {

// One leg as it lies in a strategy file. The defaults make a gain leg that loads without repair:
// order type 2, price equal to stop, and a positive offset. A test overrides just the field it
// wants to spoil.
struct TLeg {
  std::uint8_t nOrderType = 2;
  double dPrice = 10;
  double dStop = 10;
  double dOffset = 1;
  PriceAdjustType Adjust = PriceAdjustType::paTick;
  std::string strStop;  // loss legs only
};

// Writes strategy files field by field: the byte names of versions 0 to 2, or the UTF-16 names of version 3.
class StrategyFile {
 public:
  // The count goes into the header as given and is not compared with the number of Definition
  // calls, so a test can announce more definitions than it writes.
  explicit StrategyFile(std::uint8_t version, std::uint16_t count) : m_nVersion(version) {
    m_Out.Byte(version);
    m_Out.Word(count);
  }

  // Writes one definition in file order: name, gain legs, loss legs, three flags and the closing
  // time. The first two flags are fixed to true. Returning the object lets calls be chained up to
  // Save.
  StrategyFile& Definition(std::string_view name, const std::vector<TLeg>& gains, const std::vector<TLeg>& losses,
                           double close = 0, bool hour = false) {
    Name(name);
    Legs(gains, false);
    Legs(losses, true);
    m_Out.Boolean(true);
    m_Out.Boolean(true);
    m_Out.Boolean(hour);
    m_Out.Double(close);
    return *this;
  }

  void Save(const std::string& path) const { ReplaceFile(path, m_Out.Written()); }

 private:
  void Name(std::string_view name) {
    if (m_nVersion == 3) {
      Write7BitString(m_Out, name, TTextEncoding::Utf16);
    } else {
      m_Out.Text(name, Str16);
    }
  }

  // Each list is preceded by its own 16-bit leg count, with gains and losses sharing one layout up
  // to the trailing stop name.
  void Legs(const std::vector<TLeg>& legs, bool loss) {
    m_Out.Word(static_cast<std::uint16_t>(legs.size()));
    for (const TLeg& leg : legs) {
      // Every leg opens with this constant 1, which TLeg offers no field for.
      m_Out.Double(1);
      m_Out.Byte(leg.nOrderType);
      m_Out.Double(leg.dPrice);
      m_Out.Double(leg.dStop);
      m_Out.Double(leg.dOffset);
      m_Out.Byte(Ord(leg.Adjust));
      // A gain leg has no stop name in the file, so strStop set on one is left out and writing it
      // would shift all that follows.
      if (loss) Name(leg.strStop);
    }
  }

  std::uint8_t m_nVersion;
  TByteWriter m_Out;
};

const TLeg c_Gain{};
// The loss counterpart of c_Gain: order type 4 with price and stop equal and negative, which loads
// without repair.
const TLeg c_Loss{.nOrderType = 4, .dPrice = -5, .dStop = -5};

// Records notices in order of arrival. The flag in each pair is true for a strategy and false for
// a stop, and the name keeps the spelling the manager passed.
class Listener : public ISpecialOrderStrategyNotifiable {
 public:
  void DefinitionAdded(const std::string& name, bool strategy) override { lstAdded.push_back({name, strategy}); }
  void DefinitionChanged(const std::string& name, bool strategy) override { lstChanged.push_back({name, strategy}); }
  std::vector<std::pair<std::string, bool>> lstAdded;
  std::vector<std::pair<std::string, bool>> lstChanged;
};

class SpecialOrderManager : public testing::Test {
 protected:
  std::string Path(std::string_view name) const { return JoinPath(GetUserDirPath(), name); }

  // Stands before the two paths because members are initialized in declaration order and Path()
  // asks for the user folder while the paths are being built.
  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  const std::string m_strStrategies = Path("strategies.dat");
  const std::string m_strStops = Path("stops.dat");
};

TEST_F(SpecialOrderManager, InvalidLegsAreMadeOverAndTheFileIsWrittenBackOnce) {
  // Scalp is wrong in both legs while Clean needs nothing, so the counts below can tell one repair
  // and one save from one per leg or per definition.
  StrategyFile(2, 2)
      .Definition("Scalp", {{.nOrderType = 1, .dPrice = -3, .dStop = 2, .dOffset = -1}},
                  {{.nOrderType = 4, .dPrice = -5, .dStop = -4}})
      .Definition("Clean", {c_Gain}, {c_Loss})
      .Save(m_strStrategies);

  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  const StrategyDefinitionRec* scalp = manager.GetStrategyDefinition("Scalp");
  ASSERT_NE(scalp, nullptr);
  // The file layout holds no id, so a loaded definition carries -1.
  EXPECT_EQ(scalp->nStrategyID, -1);
  const StrategyOrderRule& gain = scalp->lstProfitRules.front();
  EXPECT_EQ(gain.OrderType, TOrderType{2});
  // On the gain side the price decides: -3 loses its sign, and the stop of 2 is replaced by the
  // same 3.
  EXPECT_EQ(gain.dPriceDelta, 3);
  EXPECT_EQ(gain.dStopDelta, 3);
  EXPECT_EQ(gain.dStopOffset, 1);
  const StrategyOrderRule& loss = scalp->lstLossRules.front();
  // On the loss side the pair -5 and -4 ends with both at -4, so here it is the price that moves.
  EXPECT_EQ(loss.dPriceDelta, -4);
  EXPECT_EQ(loss.dStopDelta, -4);
  EXPECT_EQ(m_Log.Count("TSpecialOrderManager.LoadStrategyDefinitionsFromFile Fixing Invalid Strategy"), 1);
  EXPECT_EQ(m_Log.Count("TSpecialOrderManager.SaveStrategyDefinitionsToFile Path=" + m_strStrategies), 1);

  // Written as version 2, and read back without a fix.
  const TBytes written = ReadFileBytes(m_strStrategies);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0], 2);
  // Starts as true so that the false expected below must have been set by the loader.
  bool fixed = true;
  const auto again = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 2u);
  EXPECT_FALSE(fixed);
}

// Either leg alone, once made over, marks the file as fixed: a gain leg becomes a limit order, a loss leg a stop-limit.
TEST_F(SpecialOrderManager, EachLegMadeOverMarksTheFileFixed) {
  bool fixed = false;
  // The order type is the sole thing wrong here; offset, price and stop keep their valid defaults
  // and the loss leg is clean.
  StrategyFile(2, 1).Definition("Gain", {{.nOrderType = 4}}, {c_Loss}).Save(m_strStrategies);
  auto definitions = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(definitions);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(definitions->front().lstProfitRules.front().OrderType, TOrderType::botLimit);

  StrategyFile(2, 1)
      .Definition("Loss", {c_Gain}, {{.nOrderType = 2, .dPrice = -5, .dStop = -5, .dOffset = -1}})
      .Save(m_strStrategies);
  definitions = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(definitions);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(definitions->front().lstLossRules.front().OrderType, TOrderType::botStopLimit);
  EXPECT_EQ(definitions->front().lstLossRules.front().dStopOffset, 1);
}

TEST_F(SpecialOrderManager, DefinitionsWithoutAGainLegOrOldOnesNotInTicksAreDropped) {
  // Kept follows the dropped record, so it is found only if NoGain is read to its end. It also
  // shows that an empty loss list is accepted.
  StrategyFile(2, 2).Definition("NoGain", {}, {c_Loss}).Definition("Kept", {c_Gain}, {}).Save(m_strStrategies);
  bool fixed = false;
  auto definitions = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(definitions);
  ASSERT_EQ(definitions->size(), 1u);
  EXPECT_EQ(definitions->front().strName, "Kept");

  TLeg percent = c_Gain;
  percent.Adjust = PriceAdjustType::paPercent;
  // Both definitions share version 1, so the adjust type of the first gain leg is what separates
  // the dropped one from the kept one.
  StrategyFile(1, 2).Definition("Percent", {percent}, {}).Definition("Ticks", {c_Gain}, {}).Save(m_strStrategies);
  definitions = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(definitions);
  ASSERT_EQ(definitions->size(), 1u);
  EXPECT_EQ(definitions->front().strName, "Ticks");

  // In version 2 a first leg in percent is kept.
  StrategyFile(2, 1).Definition("Percent", {percent}, {}).Save(m_strStrategies);
  EXPECT_EQ(LoadStrategyDefinitionsFile(m_strStrategies, fixed)->size(), 1u);
}

TEST_F(SpecialOrderManager, AVersion3ListOfMoreThan300LegsIsCut) {
  // One leg over the limit of 300.
  std::vector<TLeg> gains(301, c_Gain);
  StrategyFile(3, 1)
      .Definition("Ladder", gains, {{.nOrderType = 4, .dPrice = -2, .dStop = -2, .strStop = "Trail"}})
      .Save(m_strStrategies);
  bool fixed = false;
  const auto definitions = LoadStrategyDefinitionsFile(m_strStrategies, fixed);
  ASSERT_TRUE(definitions);
  ASSERT_EQ(definitions->size(), 1u);
  EXPECT_EQ(definitions->front().strName, "Ladder");
  EXPECT_EQ(definitions->front().lstProfitRules.size(), 300u);
  ASSERT_EQ(definitions->front().lstLossRules.size(), 1u);
  // The loss list lies behind all 301 gain legs. Reading Trail correctly proves that the surplus
  // leg is read past, not left in the stream, where it would be taken for the loss count.
  EXPECT_EQ(definitions->front().lstLossRules.front().strStopRule, "Trail");
  EXPECT_TRUE(m_Log.Contains("SpecialOrderUtils.LoadStrategyFromStreamV3 : nCount=301"));
}

TEST_F(SpecialOrderManager, MissingEmptyNewerAndBrokenStrategyFiles) {
  // Preset to true to show that the loader clears the flag even when there is no file to read.
  bool fixed = true;
  EXPECT_FALSE(LoadStrategyDefinitionsFile(m_strStrategies, fixed));
  EXPECT_FALSE(fixed);
  EXPECT_TRUE(
      m_Log.Contains("TSpecialOrderManagaer.LoadStrategyDefinitionsFile File does not exist=" + m_strStrategies));

  ReplaceFile(m_strStrategies, std::string_view());
  EXPECT_FALSE(LoadStrategyDefinitionsFile(m_strStrategies, fixed));

  // Just a header with a count of zero, so the version byte is what gets the file refused.
  StrategyFile(4, 0).Save(m_strStrategies);
  EXPECT_FALSE(LoadStrategyDefinitionsFile(m_strStrategies, fixed));
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderUtils.LoadStrategyDefinitionsFile Version=4 Path=" + m_strStrategies));

  // Two definitions announced, one there: nothing is kept.
  StrategyFile(2, 2).Definition("Only", {c_Gain}, {}).Save(m_strStrategies);
  EXPECT_FALSE(LoadStrategyDefinitionsFile(m_strStrategies, fixed));
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderManager.LoadStrategyDefinitionsFromFile ERROR="));
}

// The library names no file: nothing loads, and a save fails quietly.
TEST_F(SpecialOrderManager, WithoutPathsTheManagerStartsEmptyAndSavesFail) {
  TSpecialOrderManager manager;
  EXPECT_EQ(manager.StrategyCount(), 0u);
  EXPECT_EQ(manager.StopCount(), 0u);
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderManagaer.LoadStrategyDefinitionsFile File does not exist="));
  // Empties the log, so the checks below see just what the two additions write.
  m_Log.Take();
  manager.AddDefinition("Any", StrategyDefinitionRec{.strName = "Any"}, false);
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderManager.SaveStrategyDefinitionsToFile ERROR=")) << m_Log.Text();
  manager.AddStopDefinition("Stop", StopDefinitionRec{.strName = "Stop"}, false);
  EXPECT_FALSE(m_Log.Contains("SaveStopDefinitionsToFile ERROR"));
}

TEST_F(SpecialOrderManager, NamesIgnoreCaseAndAReplacementIsAChange) {
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  Listener listener;
  // The manager is handed the address of a local declared after it and thus destroyed before it,
  // which is why the listener is taken off again at the end of the test.
  manager.AddNotifiable(&listener);
  StrategyDefinitionRec first{.strName = "Bracket", .lstProfitRules = {StrategyOrderRule{.dPriceDelta = 1}}};
  manager.AddDefinition("Bracket", first, false);
  StrategyDefinitionRec second{.strName = "BRACKET", .lstProfitRules = {StrategyOrderRule{.dPriceDelta = 2}}};
  manager.AddDefinition("BRACKET", second, false);
  EXPECT_EQ(manager.StrategyCount(), 1u);
  EXPECT_EQ(manager.GetStrategyDefinition("bracket")->lstProfitRules.front().dPriceDelta, 2);
  EXPECT_EQ(listener.lstAdded, (std::vector<std::pair<std::string, bool>>{{"Bracket", true}}));
  // The second notice carries the new spelling BRACKET, although the entry it replaces was added
  // as Bracket.
  EXPECT_EQ(listener.lstChanged, (std::vector<std::pair<std::string, bool>>{{"BRACKET", true}}));

  // Saved and read back by a new manager.
  TSpecialOrderManager reloaded(m_strStrategies, m_strStops);
  // No save was called for, so finding the definition here means that AddDefinition had already
  // written the file.
  EXPECT_NE(reloaded.GetStrategyDefinition("Bracket"), nullptr);
  manager.RemoveNotifiable(&listener);
}

TEST_F(SpecialOrderManager, StopRulesAreFilledAndMissingNamesListedOnce) {
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  StopOrderRule trail{.bEnabledTrail = true, .dTrailTrigger = 5, .dTrailOffset = 2, .dTrailFreq = 1};
  // The stop has to be known before PopulateStopRules runs, since the rule is looked up by name
  // among the manager's stops.
  manager.AddStopDefinition("Trail", StopDefinitionRec{.strName = "Trail", .StopRule = trail}, true);

  StrategyDefinitionRec order;
  order.lstProfitRules = {StrategyOrderRule{.strStopRule = "T2"}, StrategyOrderRule{.strStopRule = "trail"}};
  order.lstLossRules = {StrategyOrderRule{.strStopRule = "T2"}, StrategyOrderRule{.strStopRule = "T"},
                        StrategyOrderRule{.strStopRule = "Gone"}, StrategyOrderRule{.bUseStopRule = true}};
  std::string message;
  manager.PopulateStopRules(order, message);
  // T2 is named by a gain leg and a loss leg but appears once, and names come in the order they
  // are met, gains before losses. The expected text has no entry for T.
  EXPECT_EQ(message, "T2, Gone");
  EXPECT_FALSE(order.lstProfitRules[0].bUseStopRule);
  // The leg says trail and the stop is called Trail: the lookup ignores case, turns the flag on
  // and copies the rule's values into the leg.
  EXPECT_TRUE(order.lstProfitRules[1].bUseStopRule);
  EXPECT_EQ(order.lstProfitRules[1].StopRule.dTrailTrigger, 5);
  // This leg had the flag on but names no stop. The flag is switched off, and nothing is added to
  // the message for it.
  EXPECT_FALSE(order.lstLossRules[3].bUseStopRule);
}

TEST_F(SpecialOrderManager, ReferencesToMissingStopsAreClearedAtStartAndSavedOnce) {
  // No stop file exists in this test, so S1 and S2 both refer to nothing. A uses S1 twice to show
  // that a definition and a rule are each reported once.
  StrategyFile(2, 2)
      .Definition("A", {c_Gain},
                  {{.nOrderType = 4, .dPrice = -1, .dStop = -1, .strStop = "S1"},
                   {.nOrderType = 4, .dPrice = -1, .dStop = -1, .strStop = "S1"}})
      .Definition("B", {c_Gain}, {{.nOrderType = 4, .dPrice = -1, .dStop = -1, .strStop = "S2"}})
      .Save(m_strStrategies);
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  EXPECT_EQ(manager.OCOsFixedAfterLoad(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(manager.GetStrategyDefinition("A")->lstLossRules[1].strStopRule, "");
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderManager.ClearInvalidStopReferences : strName=A InvalidRules=[S1]"));
  // Two definitions were changed, yet the file is written a single time after both are cleared.
  EXPECT_EQ(m_Log.Count("TSpecialOrderManager.SaveStrategyDefinitionsToFile Path="), 1);
  bool fixed = false;
  EXPECT_EQ(LoadStrategyDefinitionsFile(m_strStrategies, fixed)->front().lstLossRules.front().strStopRule, "");
}

// Infinity stands for a closing time that cannot be a date; it turns the flag off and resets the
// time to 0. Day shows that 0 itself is a valid time and leaves the flag on. The correction
// reaches the manager's own record, not just the file.
TEST_F(SpecialOrderManager, AClosingTimeThatIsNoDateIsSwitchedOffWhenSaved) {
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  manager.AddDefinition("Night",
                        StrategyDefinitionRec{.strName = "Night",
                                              .bEnableHour = true,
                                              .dtHourClose = std::numeric_limits<double>::infinity(),
                                              .lstProfitRules = {StrategyOrderRule{}}},
                        false);
  manager.AddDefinition(
      "Day",
      StrategyDefinitionRec{
          .strName = "Day", .bEnableHour = true, .dtHourClose = 0, .lstProfitRules = {StrategyOrderRule{}}},
      false);
  EXPECT_FALSE(manager.GetStrategyDefinition("Night")->bEnableHour);
  EXPECT_EQ(manager.GetStrategyDefinition("Night")->dtHourClose, 0);
  EXPECT_TRUE(manager.GetStrategyDefinition("Day")->bEnableHour);
  EXPECT_TRUE(m_Log.Contains("SpecialOrderUtils.CheckDateTimeStrategyError : Error : FloatDate="));
}

// Stop files: names in bytes, or in UTF-16 for version 3; values in whole numbers before version 4.
TEST_F(SpecialOrderManager, StopFilesOfEveryVersion) {
  // One stop layout: how the name is encoded, and whether the values are doubles followed by an
  // adjust byte or 32-bit integers without one.
  struct TCase {
    std::uint8_t nVersion;
    bool bUtf16;
    bool bDoubles;
  };
  for (const TCase c : {TCase{0, false, false}, TCase{2, false, false}, TCase{3, true, false}, TCase{4, false, true}}) {
    TByteWriter out;
    out.Byte(c.nVersion);
    out.Word(1);
    if (c.bUtf16) {
      Write7BitString(out, "Breakeven", TTextEncoding::Utf16);
    } else {
      out.Text("Breakeven", Str16);
    }
    out.Boolean(true);
    out.Boolean(false);
    // The break trigger comes first, so the 3 must come back as dBreakTrigger whichever width it
    // was written in.
    for (int value : {3, 1, 0, 0, 0}) {
      if (c.bDoubles) {
        out.Double(value);
      } else {
        out.Int32(value);
      }
    }
    if (c.bDoubles) out.Byte(Ord(PriceAdjustType::paPercent));
    ReplaceFile(m_strStops, out.Written());
    const auto stops = LoadStopDefinitionFile(m_strStops);
    // The version is converted to int because a std::uint8_t would be streamed as a character.
    ASSERT_TRUE(stops) << int{c.nVersion};
    ASSERT_EQ(stops->size(), 1u);
    EXPECT_EQ(stops->front().strName, "Breakeven");
    EXPECT_TRUE(stops->front().StopRule.bEnabledBreak);
    EXPECT_EQ(stops->front().StopRule.dBreakTrigger, 3);
    // Layouts without the adjust byte must fall back to ticks.
    EXPECT_EQ(stops->front().StopRule.PriceAdjust, c.bDoubles ? PriceAdjustType::paPercent : PriceAdjustType::paTick);
  }
}

// The header says version 2, but the records use doubles and an adjust byte. The loader must find
// that the integer layout does not fit and start over with the wider one.
TEST_F(SpecialOrderManager, AVersion2StopFileInTheNewLayoutIsReadAgain) {
  TByteWriter out;
  out.Byte(2);
  // Placeholder for the record count, overwritten with 2 at offset 1, just behind the version
  // byte, once the records are written.
  out.Word(0);
  out.Text("Wide", Str16);
  out.Boolean(false);
  out.Boolean(true);
  // Read as version 2, the second record starts inside this value, where a name length of 32767 lies.
  const std::uint64_t bits = 0x3FF07FFF00000000;
  double trigger = 0;
  // Copies the bit pattern unchanged; an assignment would convert the integer to a huge number.
  std::memcpy(&trigger, &bits, sizeof trigger);
  for (double value : {0.0, 0.0, trigger, 1.5, 0.5}) out.Double(value);
  out.Byte(Ord(PriceAdjustType::paIncrementalPrice));
  out.Text("Next", Str16);
  out.Boolean(true);
  out.Boolean(true);
  for (double value : {1.0, 2.0, 3.0, 4.0, 5.0}) out.Double(value);
  out.Byte(Ord(PriceAdjustType::paTick));
  out.At(1).Word(2);
  ReplaceFile(m_strStops, out.Written());
  const auto stops = LoadStopDefinitionFile(m_strStops);
  ASSERT_TRUE(stops);
  ASSERT_EQ(stops->size(), 2u);
  EXPECT_EQ(stops->front().StopRule.dTrailTrigger, trigger);
  EXPECT_EQ(stops->back().StopRule.dTrailFreq, 5);
  EXPECT_EQ(stops->front().StopRule.PriceAdjust, PriceAdjustType::paIncrementalPrice);
}

TEST_F(SpecialOrderManager, NewerEmptyAndNamelessStops) {
  // The length is given because the literal contains zero bytes and would otherwise end after the
  // first character.
  ReplaceFile(m_strStops, std::string_view("\x05\x00\x00", 3));
  EXPECT_FALSE(LoadStopDefinitionFile(m_strStops));
  // Unlike a newer strategy file, a newer stop file is refused without a log line.
  EXPECT_FALSE(m_Log.Contains("StopDefinition")) << m_Log.Text();

  ReplaceFile(m_strStops, std::string_view());
  EXPECT_FALSE(LoadStopDefinitionFile(m_strStops));
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderUtils.LoadStopDefinitionFile ERROR=Empty file: " + m_strStops));

  const StopDefinitionRec nameless{.strName = ""};
  const StopDefinitionRec kept{.strName = "Keep"};
  // The save function writes the nameless record as well, so it is the manager's load that drops
  // it and rewrites the file.
  SaveStopDefinitionFile(m_strStops, {&nameless, &kept});
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  EXPECT_EQ(manager.StopCount(), 1u);
  EXPECT_TRUE(m_Log.Contains("TSpecialOrderManager.LoadStopDefinitionsFromFile : (Empty name) "));
  // Saved again without the nameless one.
  EXPECT_EQ(LoadStopDefinitionFile(m_strStops)->size(), 1u);
}

// Removes another listener when it hears of a definition.
class RemovingListener : public Listener {
 public:
  RemovingListener(TSpecialOrderManager& manager, const Listener& other) : m_Manager(manager), m_Other(other) {}
  void DefinitionAdded(const std::string& name, bool strategy) override {
    Listener::DefinitionAdded(name, strategy);
    m_Manager.RemoveNotifiable(&m_Other);
  }

 private:
  TSpecialOrderManager& m_Manager;
  const Listener& m_Other;
};

TEST_F(SpecialOrderManager, AListenerRemovedDuringANoticeHearsNoMore) {
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  Listener removed;
  RemovingListener remover(manager, removed);
  // Registered first so that it is told first; the other listener is then still waiting for the
  // same notice when it is removed.
  manager.AddNotifiable(&remover);
  manager.AddNotifiable(&removed);
  manager.AddStopDefinition("Trail", StopDefinitionRec{.strName = "Trail"}, true);
  EXPECT_EQ(remover.lstAdded, (std::vector<std::pair<std::string, bool>>{{"Trail", false}}));
  EXPECT_TRUE(removed.lstAdded.empty());
  manager.RemoveNotifiable(&remover);
}

TEST_F(SpecialOrderManager, AStrategiesLoadThatFindsNothingIsAChangeWithoutAName) {
  TSpecialOrderManager manager(m_strStrategies, m_strStops);
  Listener listener;
  // Added after construction, so the load done by the constructor is not recorded and the one
  // change below comes from the explicit call.
  manager.AddNotifiable(&listener);
  manager.LoadStrategyDefinitionsFromFile();
  EXPECT_EQ(listener.lstChanged, (std::vector<std::pair<std::string, bool>>{{"", true}}));
  EXPECT_TRUE(listener.lstAdded.empty());

  StrategyFile(2, 2).Definition("B", {c_Gain}, {c_Loss}).Definition("A", {c_Gain}, {}).Save(m_strStrategies);
  manager.LoadStrategyDefinitionsFromFile();
  // Additions are announced in file order, B before A, not sorted by name.
  EXPECT_EQ(listener.lstAdded, (std::vector<std::pair<std::string, bool>>{{"B", true}, {"A", true}}));
  EXPECT_EQ(manager.StrategyCount(), 2u);
  manager.RemoveNotifiable(&listener);
}

}  // namespace
}  // namespace velmar
