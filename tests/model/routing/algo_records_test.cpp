/*
 * Pins the captions, defaults and text forms of the algo task, care order and settings records.
 * Enum numbers go through the caption functions and are compared with English texts, first at the
 * edges, then value by value, then over the whole byte range. Record checks fill a task, clear it
 * or create its parameter records, and look at what remains, which tickers it reports and how it
 * prints. Settings checks give fields distinguishable values and compare the printed blocks. The
 * expected texts depend on the language, which the shared fixture selects before the body of each
 * test runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <variant>

#include "core/translator.h"
#include "model/routing/algo_settings.h"
#include "model/routing/algo_task.h"
#include "model/routing/algo_texts.h"
#include "model/routing/care_order.h"

namespace velmar {
namespace {

class AlgoRecords : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the language is set again even if an
  // earlier test changed it. The vocabularies loaded inside the tests rely on this as well.
  AlgoRecords() { UseLanguage(TVelmarLanguage::EN_US); }
};

TEST_F(AlgoRecords, NamesAtTheEdgesOfTheirTables) {
  // Picks the values where a table starts, stops or has a gap, plus those beyond it. Unlisted
  // numbers do not share one answer: execution style 255 reads "Stop loss", fishing rule 9 "No
  // tout" and spread target 31 "Unknown". The pairs hold std::string, so the comparison below is
  // by content and not by pointer.
  const std::pair<std::string, std::string> cases[] = {
      {TaskStatusToString(TAlgoTaskStatus{2}), "Executing"},
      {TaskStatusToString(TAlgoTaskStatus{15}), "Anti-gaming"},
      {TaskStatusToString(TAlgoTaskStatus{20}), "Waiting Quit"},
      {ExecutionStyleToString(TExecutionStyle{7}), "Auction_Deprecated"},
      {ExecutionStyleToString(TExecutionStyle{9}), "At market"},
      {ExecutionStyleToString(TExecutionStyle{255}), "Stop loss"},
      {ParticipativaTypeToString(TParticipativaStrategy{8}), "TWAP Cross"},
      {ParticipativaTypeToString(TParticipativaStrategy{14}), "Switch"},
      {ParticipativaTypeToString(TParticipativaStrategy{15}), "Unknown"},
      {SpreadTargetToString(TSpreadStrategyType{16}), "IVVB11"},
      {SpreadTargetToString(TSpreadStrategyType{17}), "Price Difference Cross"},
      {SpreadTargetToString(TSpreadStrategyType{19}), "Cash&&Carry"},
      {SpreadTargetToString(TSpreadStrategyType{20}), "Roll Arbit."},
      {SpreadTargetToString(TSpreadStrategyType{21}), "Duration Cross"},
      {SpreadTargetToString(TSpreadStrategyType{27}), "FRA-DI Cross"},
      {SpreadTargetToString(TSpreadStrategyType{30}), "Ratio Cross"},
      {SpreadTargetToString(TSpreadStrategyType{31}), "Unknown"},
      {CorrectionRoutineToString(TCorrectionRoutine{4}), "Unknown"},
      {CorrectionRoutineToString(TCorrectionRoutine{5}), "Consider Margin"},
      {CorrectionRoutineToString(TCorrectionRoutine{6}), "Unknown"},
      {FishingRuleToString(TFishingRule{7}), "Virtual"},
      {FishingRuleToString(TFishingRule{9}), "No tout"},
      {MaxOrderConfigToString(TMaxOrderConfig{1}), "mocUnknown"},
      {MaxOrderConfigToString(TMaxOrderConfig{3}), "mocPercQtd"},
      {InterventionsModeToString(TInterventionsMode{255}), "icUnknown"},
      {InterventionsModeToString(TInterventionsMode{7}), "Unknown"},
      {AlgorithmKindToString(TAlgoTaskType{2}), "Over the Day"},
      {AlgorithmKindToString(TAlgoTaskType{254}), "Basket"},
      {AlgorithmKindToString(TAlgoTaskType{255}), "Unknown"},
      {CareStatusToString(TCareStatus{8}), "Executing"},
      {BasketDefaultStrategyToString(TBasketDefaultStrategy{5}), "LongShort"},
      {TaskSourceToString(TTaskSource::atsBasketForm), "CSVImportForm"},
      {TaskSourceToString(TTaskSource{12}), "ModuleSpreadForm"},
      {TaskSourceToCaption(TTaskSource{10}), "Over the Day"},
      {TaskSourceToCaption(TTaskSource{12}), "Spread switch"},
      {AutomaticCheckboxesToString({}), "[]"},
      {AutomaticCheckboxesToString({TAutomaticCheckbox::acEndDate, TAutomaticCheckbox::acSendQty}),
       "[acSendQty,acEndDate,]"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// Every value of each table, by its number, with the English text that the user reads.
TEST_F(AlgoRecords, EveryValueOfEachTableByNumber) {
  // Takes the enum type from the single parameter of the function passed in, so the rows can be
  // plain numbers. The function has to be named without overloads, because an overloaded name
  // gives the auto parameter nothing to deduce from.
  const auto names = [](auto function, std::initializer_list<std::pair<int, const char*>> expected) {
    using E = std::remove_cvref_t<typename decltype(std::function{function})::argument_type>;
    for (const auto& [value, text] : expected) {
      // The message adds the enumerator's name and its number, since the two captions alone would
      // not tell which row failed.
      EXPECT_EQ(function(static_cast<E>(value)), text) << EnumName(static_cast<E>(value)) << " = " << value;
    }
  };
  names(ParticipativaTypeToString, {{0, "Single"},
                                    {1, "VWAP"},
                                    {2, "TWAP"},
                                    {3, "POV"},
                                    {4, "Auction"},
                                    {5, "Sniper"},
                                    {6, "Best Execution"},
                                    {7, "Scale"},
                                    {8, "TWAP Cross"},
                                    {9, "VWAP Cross"},
                                    {10, "POV Cross"},
                                    {11, "Sniper Cross"},
                                    {12, "Iceberg"},
                                    {13, "Pegged"},
                                    {14, "Switch"},
                                    {15, "Unknown"},
                                    {255, "Unknown"}});
  // 13 is past the last style and gets the same caption as 12, so a reader of the caption cannot
  // tell an unlisted style from a real stop loss.
  names(ExecutionStyleToString, {{0, "Best offer"},
                                 {1, "Sniper"},
                                 {2, "Fixed price"},
                                 {3, "Best offer/Sniper"},
                                 {4, "Same side"},
                                 {5, "Last price"},
                                 {6, "Auction"},
                                 {7, "Auction_Deprecated"},
                                 {8, "Closing auction"},
                                 {9, "At market"},
                                 {10, "Pegged"},
                                 {11, "Iceberg"},
                                 {12, "Stop loss"},
                                 {13, "Stop loss"}});
  // Most of the targets from 17 on are "Cross" variants of earlier ones, but their order differs:
  // FRA-FRC is 6 and its cross form 26, while Duration is 8 and its cross form 21. No fixed offset
  // leads from one to the other. The doubled ampersand in 19 is part of the stored text.
  names(SpreadTargetToString, {{0, "Differential"},
                               {1, "Proportion"},
                               {2, "Financial"},
                               {3, "Ratio"},
                               {4, "Volatility"},
                               {5, "Skew"},
                               {6, "FRA-FRC"},
                               {7, "FRA-DI"},
                               {8, "Duration"},
                               {9, "Fly-FRA"},
                               {10, "Fly-Points"},
                               {11, "Condor-FRA"},
                               {12, "Condor-Points"},
                               {13, "Inclination-FRA"},
                               {14, "InclinationDuration"},
                               {15, "Strike"},
                               {16, "IVVB11"},
                               {17, "Price Difference Cross"},
                               {18, "Financial Difference Cross"},
                               {19, "Cash&&Carry"},
                               {20, "Roll Arbit."},
                               {21, "Duration Cross"},
                               {22, "Fly-FRA Cross"},
                               {23, "Fly-Points Cross"},
                               {24, "Condor-FRA Cross"},
                               {25, "Condor-Points Cross"},
                               {26, "FRA-FRC Cross"},
                               {27, "FRA-DI Cross"},
                               {28, "Financial Cross"},
                               {29, "Inclination-FRA Cross"},
                               {30, "Ratio Cross"},
                               {31, "Unknown"},
                               {255, "Unknown"}});
  // 3 and 4 are a gap inside the range, with 5 listed after it, so a simple check against the
  // highest value would not be enough to detect unlisted numbers.
  names(CorrectionRoutineToString, {{0, "At market"},
                                    {1, "Best offer"},
                                    {2, "Same side"},
                                    {3, "Unknown"},
                                    {4, "Unknown"},
                                    {5, "Consider Margin"},
                                    {6, "Unknown"}});
  // Captions 1 to 5 carry the level number itself. Beyond the range, 9 and 255 fall back to "No
  // tout", the caption of 8.
  names(FishingRuleToString, {{0, "Hidden"},
                              {1, "1° Price"},
                              {2, "2° Price"},
                              {3, "3° Price"},
                              {4, "4° Price"},
                              {5, "5° Price"},
                              {6, "Freely"},
                              {7, "Virtual"},
                              {8, "No tout"},
                              {9, "No tout"},
                              {255, "No tout"}});
  names(FishingPriorityToString, {{0, "Default"}, {1, "Less liquid asset"}, {2, "Options only"}, {3, "Unknown"}});
  // 255 is a listed value with its own name, icUnknown, whereas 7 is unlisted and gives the
  // general "Unknown". The two texts must stay distinct.
  names(InterventionsModeToString, {{0, "icFixed"},
                                    {1, "icMax"},
                                    {2, "icTotalOverMaxQtd"},
                                    {3, "icLivre"},
                                    {4, "icTotalByTime"},
                                    {5, "icHighestPossible"},
                                    {6, "icTotalOverInterv"},
                                    {7, "Unknown"},
                                    {255, "icUnknown"}});
  // 1 gives the same name as the out-of-range 4, although it lies between two named values.
  names(MaxOrderConfigToString,
        {{0, "mocMin"}, {1, "mocUnknown"}, {2, "mocMinLote"}, {3, "mocPercQtd"}, {4, "mocUnknown"}});
  names(TaskStatusToString, {{0, "Sent"},
                             {1, "Waiting"},
                             {2, "Executing"},
                             {3, "Done"},
                             {4, "Partially Done"},
                             {5, "Inactive"},
                             {6, "Rejected"},
                             {7, "Canceled"},
                             {8, "Partially canceled"},
                             {9, "Paused"},
                             {10, "Created"},
                             {11, "Not Sent"},
                             {12, "Rejecting"},
                             {13, "Trapped"},
                             {14, "Waiting auction"},
                             {15, "Anti-gaming"},
                             {16, "Replay Done"},
                             {17, "Waiting Quit"},
                             {18, "Waiting Quit"}});
  // Two pairs of kinds share a caption: 0 and 2 are "Over the Day", 1 and 3 are "Spread". The kind
  // therefore cannot be recovered from its caption. Basket sits apart at 254, with 253 and 255 on
  // either side reading "Unknown".
  names(AlgorithmKindToString, {{0, "Over the Day"},
                                {1, "Spread"},
                                {2, "Over the Day"},
                                {3, "Spread"},
                                {4, "Custom"},
                                {5, "Direct"},
                                {6, "Conditional"},
                                {7, "Unknown"},
                                {253, "Unknown"},
                                {254, "Basket"},
                                {255, "Unknown"}});
  names(ResponseAssetStatusToString,
        {{0, "asFishing"}, {1, "asFixing"}, {2, "asDone"}, {3, "asWaiting"}, {4, "asRejected"}, {5, "asUnknown"}});
  names(CareStatusToString, {{0, "None"},
                             {1, "Accepted"},
                             {2, "Canceled"},
                             {3, "Rejected"},
                             {4, "Done"},
                             {5, "Pending"},
                             {6, "Pending Cancel"},
                             {7, "Pending Change"},
                             {8, "Executing"},
                             {9, "Unknown"}});
  names(ValidationStatusToString, {{0, "vsPending"}, {1, "vsValid"}, {2, "vsUnknown"}});
  // These are internal form names, and the next table holds what is displayed for the same
  // sources. Source 10, for instance, is "ModuleParticipativaForm" here and "Over the Day" there.
  // 12 is unlisted and repeats the name of 11.
  names(TaskSourceToString, {{0, "Unknown"},
                             {1, "ParticipativaForm"},
                             {2, "SpreadForm"},
                             {3, "LongShortForm"},
                             {4, "OptionsExecutionForm"},
                             {5, "CSVImportForm"},
                             {6, "CashCarryForm"},
                             {7, "OportunistaForm"},
                             {8, "BloombergIntegration"},
                             {9, "InterceptedOrder"},
                             {10, "ModuleParticipativaForm"},
                             {11, "ModuleSpreadForm"},
                             {12, "ModuleSpreadForm"}});
  // Different sources may share a caption, such as 1 and 10, and an unlisted one like 255 reads as
  // "Spread switch".
  names(TaskSourceToCaption, {{0, "Unknown"},
                              {1, "Over the Day"},
                              {2, "Spread switch"},
                              {3, "Pair trading"},
                              {4, "Option strategies"},
                              {5, "CSVImportForm"},
                              {7, "Opportunist"},
                              {8, "Bloomberg"},
                              {9, "Intercepted"},
                              {10, "Over the Day"},
                              {11, "Spread switch"},
                              {255, "Spread switch"}});
  names(BasketDefaultStrategyToString, {{0, "Over the Day"},
                                        {1, "Opportunist"},
                                        {2, "Spread"},
                                        {3, "DI Spread"},
                                        {4, "Options Spread"},
                                        {5, "LongShort"},
                                        {6, "Unknown"}});
}

// E is deduced from the caption function, which must take the enum by value and return a
// std::string to match this pointer type.
template <class E>
void ExpectCaptionForEveryByte(std::string (*caption)(E)) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end.
  for (int value = 0; value <= 255; ++value) {
    const std::string text = caption(static_cast<E>(value));
    // An empty text and one starting with DUMMY, the placeholder that the vocabulary test also
    // rejects, both count as a missing caption.
    EXPECT_FALSE(text.empty() || text.starts_with("DUMMY")) << EnumName(static_cast<E>(value));
  }
}

// Only the functions that give a caption to read are listed. Those that return identifiers, such
// as mocMin or icFixed, are left to the tables above. A new caption function needs its own line
// here to be covered.
TEST_F(AlgoRecords, AnyByteFromTheServerHasACaption) {
  ExpectCaptionForEveryByte(AlgorithmKindToString);
  ExpectCaptionForEveryByte(TaskStatusToString);
  ExpectCaptionForEveryByte(TaskSourceToCaption);
  ExpectCaptionForEveryByte(ParticipativaTypeToString);
  ExpectCaptionForEveryByte(ExecutionStyleToString);
  ExpectCaptionForEveryByte(SpreadTargetToString);
  ExpectCaptionForEveryByte(CorrectionRoutineToString);
  ExpectCaptionForEveryByte(FishingRuleToString);
  ExpectCaptionForEveryByte(FishingPriorityToString);
  ExpectCaptionForEveryByte(CareStatusToString);
  ExpectCaptionForEveryByte(BasketDefaultStrategyToString);
}

TEST_F(AlgoRecords, TheVocabulariesAreTranslatedInFull) {
  // Each load returns its own set of texts. The constants are not const because they are cleared
  // at the end.
  const TAlgoTexts captions = TAlgoTexts::LoadCaptions();
  const TAlgoTexts hints = TAlgoTexts::LoadHints();
  TAlgoTexts constants = TAlgoTexts::LoadConstants();
  // The braced list copies the three sets, so the loop works on copies and leaves the originals
  // for the checks below.
  for (const auto& texts : {captions, hints, constants}) {
    for (const auto& [key, text] : texts.All()) EXPECT_NE(text, "DUMMY") << key;
  }
  // The exact sizes catch a key that is lost, or one that overwrites another by having the same
  // name. Adding a text means raising the number here.
  EXPECT_EQ(hints.All().size(), 209u);
  EXPECT_EQ(constants.All().size(), 203u);
  // A hint has two parts in one string: the heading between "#" and "##", then the body. For this
  // key the heading is "Account".
  EXPECT_EQ(hints.Text("AccountHint"), "#Account##Account in which the strategy will be executed.");
  EXPECT_EQ(constants.Text("AcountNotSelected"), "Account not selected");
  EXPECT_EQ(constants.Text("tr_None"), "<None>");
  EXPECT_EQ(hints.Text("TwapHint"), "#TWAP##Execution strategy with symmetric qtys throughout the day");
  EXPECT_EQ(hints.Text("SniperHint"), "#Sniper##Strategy that buys assets at a specified price");
  // A missing key yields an empty text, as the check after Clear shows, so a non-empty result
  // proves that the key was loaded.
  EXPECT_FALSE(hints.Text("tr_AggrPercentHint").empty());
  EXPECT_EQ(constants.Text("tr_CashCarry"), "Cash&&Carry");
  EXPECT_EQ(constants.Text("Target"), "Target");
  // The first key of the last of the nine tables.
  EXPECT_FALSE(constants.Text("tr_WarningPriceWould").empty());

  constants.Clear();
  EXPECT_EQ(constants.Text("tr_None"), "");
}

TEST_F(AlgoRecords, TickersComeFromTheStatusElseFromTheParameters) {
  TTaskRec task{.ttType = TAlgoTaskType::ttSpread};
  // The type says spread but no spread record exists yet, and the result is an empty text, so
  // callers need not create the record first.
  EXPECT_EQ(TaskAssetListToString(task), "");

  task.NewSpread().lstAssets = {{.AssetID = {"ABCD3", 'B'}}, {.AssetID = {"WXYZ4", 'B'}}};
  // The status now exists but lists no assets. An empty list must not hide the tickers of the
  // parameters, so they are still taken from the spread and joined with "|".
  task.Status.emplace();
  EXPECT_EQ(TaskAssetListToString(task), "ABCD3|WXYZ4");

  task.NewParticipativa().AssetID = {"PART3", 'B'};
  // The type decides which parameter record is read. Creating the new record is not enough: ttType
  // has to be changed with it.
  task.ttType = TAlgoTaskType::ttParticipativa;
  EXPECT_EQ(TaskAssetListToString(task), "PART3");

  // The custom type and the record that belongs to it are set together, and ttType must say
  // ttCustom for them to be used.
  task.Custom = {TCustomType::tptBrisan, TCustomBrisanRec{{}, {"BRIS3", 'B'}}};
  task.ttType = TAlgoTaskType::ttCustom;
  EXPECT_EQ(TaskAssetListToString(task), "BRIS3");

  // Once the status lists an asset, it wins over the parameters, whatever the task type; here the
  // type is still custom.
  task.Status->lstAssets = {{.AssetID = {"STAT3", 'B'}}};
  EXPECT_EQ(TaskAssetListToString(task), "STAT3");
}

// Clear is not a full reset: the task's name and the sender's name survive. A field added to the
// record has to be placed on one side or the other, and the password belongs to those that are
// wiped.
TEST_F(AlgoRecords, ClearingATaskKeepsOnlyItsNames) {
  TTaskRec task{.strName = "Morning", .strSenha = "secret", .nTaskID = 7, .strSenderName = "Ana"};
  task.NewSpread();
  task.Clear();
  EXPECT_EQ(task.strName, "Morning");
  EXPECT_EQ(task.strSenderName, "Ana");
  EXPECT_EQ(task.strSenha, "");
  EXPECT_EQ(task.nTaskID, -1);
  // The parameter record itself must be gone, and not just emptied, because its presence is what
  // tells whether the task has spread parameters.
  EXPECT_FALSE(task.Spread);
}

// The numbers that mean "none" or "not set", each by its value.
TEST_F(AlgoRecords, NewRecordsStartFromTheirDefaults) {
  // The fields start away from their defaults, so the checks below pass only if Clear really
  // writes them.
  TTaskRec task{.ftFeedID = TFeedType::ftReplay, .nMessageID = 3, .nVelmarID = 4, .nTaskID = 5};
  task.Clear();
  EXPECT_EQ(Ord(task.ftFeedID), 0);
  EXPECT_EQ(task.nMessageID, -1);
  EXPECT_EQ(task.nVelmarID, -1);
  EXPECT_EQ(task.nTaskID, -1);
  // 255 stands for "no type", since 0 is already a real kind with the caption "Over the Day". The
  // validation status can start at 0 because that value means pending.
  EXPECT_EQ(Ord(task.ttType), 255);
  EXPECT_EQ(Ord(task.vsValidStatus), 0);
  EXPECT_FALSE(task.Status);

  // A new record has no side (200), a would-price of -1 and no style (255), because 0 would mean
  // "Best offer". The strategy does start at 0, which is "Single", and a force time of 1 second is
  // the default, not 0.
  const TParticipativaRec& participativa = task.NewParticipativa();
  EXPECT_EQ(Ord(participativa.bosSide), 200);
  EXPECT_EQ(participativa.dWouldPrice, -1.0);
  EXPECT_EQ(participativa.nForceSeconds, 1);
  EXPECT_EQ(Ord(participativa.aesStyle), 255);
  EXPECT_EQ(Ord(participativa.btfValidity), 0);
  EXPECT_EQ(Ord(participativa.psStrategy), 0);
  // With monostate the variant holds no strategy parameters yet, so code that reads them has to
  // check which alternative is present.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(participativa.Params));

  // Strategy and correction routine start at 255, as 0 would already select "Differential" and "At
  // market". Brokers use -1, and the proportion starts at 1.0, so a factor left alone changes
  // nothing.
  const TSpreadRec& spread = task.NewSpread();
  EXPECT_EQ(Ord(spread.ssStrategy), 255);
  EXPECT_EQ(Ord(spread.crRoutine), 255);
  EXPECT_EQ(spread.ccrTaxRate, 255);
  EXPECT_EQ(spread.nBuyBroker, -1);
  EXPECT_EQ(spread.nSellBroker, -1);
  EXPECT_EQ(spread.dExecutionProportion, 1.0);
  EXPECT_TRUE(spread.lstAssets.empty());

  // Clearing an asset must bring back the "unknown" values 255 and 200, not zeros: status 0 would
  // read as asFishing.
  TResponseAsset asset{.nTotalQuantity = 9, .asStatus = TResponseAssetStatus::asDone, .bosSide = TOrderSide::bosBuy};
  asset.Clear();
  EXPECT_EQ(Ord(asset.asStatus), 255);
  EXPECT_EQ(Ord(asset.bosSide), 200);
  EXPECT_EQ(asset.nTotalQuantity, 0);

  // The care order's defaults differ from the task's: its message number returns to 0 instead of
  // -1, while its own ID uses -1. Status 0 is "None".
  TCareRec care{.nCareID = 4, .ccsStatus = TCareStatus::ccsDone, .bosSide = TOrderSide::bosSell};
  care.Clear();
  EXPECT_EQ(care.nCareID, -1);
  EXPECT_EQ(care.nMessageID, 0);
  EXPECT_EQ(Ord(care.ccsStatus), 0);
  EXPECT_EQ(Ord(care.bosSide), 200);
}

TEST_F(AlgoRecords, TaskTextEndsWithItsStatusAndHoldsNoPassword) {
  // The care IDs print with a space before each one, giving "nCareID= 4 5". The password is set
  // here only to show that it stays out of the text, which may be logged.
  TTaskRec task{.nCorretoraID = 12, .strAccountID = "ACC", .strSenha = "secret", .lstCareID = {4, 5}};
  std::string text = task.ToString();
  EXPECT_TRUE(
      text.starts_with(" nCorretoraID=12 strAccountID=ACC GHP= strDeskID= strMemoID= nMessageID=-1"
                       " nVelmarID=-1 nTaskID=-1 nCareID= 4 5 nWalletID=0 "))
      << text;
  // Without a status the text stops right after the colon. What a status adds later is simply
  // appended to this ending.
  EXPECT_TRUE(text.ends_with(" tsSource=Unknown TradeStrategy=0 : ")) << text;
  EXPECT_EQ(text.find("secret"), text.npos);

  // The status has its own ttType. The task's type is left unset, so the "Spread" in the text
  // below can come only from the status.
  task.Status = {.ctsStatus = TAlgoTaskStatus::ctsEncilhado,
                 .lstAssets = {{.AssetID = {"ABCD3", 'B'}, .nExecutedQtd = 100, .dAveragePrice = 10.25}},
                 .ttType = TAlgoTaskType::ttSpread,
                 .dEffective = 0.5};
  text = task.ToString();
  // The asset is written as ticker, exchange and feed, ABCD3_B_0. Fields that were not set still
  // appear with their defaults, such as asUnknown and zeros.
  EXPECT_TRUE(
      text.ends_with(" : Spread : ctsStatus=Trapped dEffective=0.5 dSpreadMarket=0 >  Ativo=ABCD3_B_0"
                     " Status=asUnknown Msg= TotalQuantity=0 ExecutedQtd=100 RemainingQtd=0 OpenQtd=0"
                     " OpenPrice=0 AveragePrice=10.25"))
      << text;
}

TEST_F(AlgoRecords, CareOrderText) {
  // The order list appears only as a count, 2, and not by its contents. Unset dates hold 0 and
  // print as the first day of the day count, 30/12/1899, with the day before the month.
  const std::string text = TCareRec{.lstOrders = {"A", "B"}}.ToString();
  EXPECT_NE(text.find(" nCareID=-1 strExternID= ccsStatus=None "), text.npos) << text;
  EXPECT_NE(text.find(" bosSide=Unknown lstOrders.Count=2 lstTasks.Count=0 "), text.npos) << text;
  EXPECT_TRUE(text.ends_with(" dtCreation=30/12/1899 dtClose=30/12/1899 bCancel=False")) << text;
}

TEST_F(AlgoRecords, SettingsKeepTheirPartsApart) {
  // Both parts print a line labelled Strategy, so each gets a different one, POV and FRA-DI, to
  // show that neither text picks up the other's value.
  TAlgoDefaultConfig config{.nBrokerID = -1, .emMethod = 2};
  config.Participativa.psStrategy = TParticipativaStrategy::psPOV;
  config.Participativa.dHedgeFin = 100;
  config.Spread.ssStrategy = TSpreadStrategyType::ssFRA;
  config.Spread.bRunDI = true;

  const std::string participativa = config.ParticipativaToString();
  // Lines are separated by "\n\r", line feed first, which is the reverse of the usual Windows
  // order. Whatever splits or compares these texts must use the same order.
  EXPECT_TRUE(participativa.starts_with("UseDefaultAcc=False\n\rBrokerID=-1\n\rAccountID=\n\rFeed=0\n\r"));
  EXPECT_NE(participativa.find("Method=2\n\rUseDefaultStrategy=False\n\rCustomDate=False\n\rStrategy=POV\n\r"),
            std::string::npos);
  EXPECT_TRUE(participativa.ends_with("\n\rHedgeFinPerc=100\n\rIcebergB3=False"));

  const std::string spread = config.SpreadToString();
  EXPECT_NE(spread.find("CustomDate=False\n\rStrategy=FRA-DI\n\r"), spread.npos);
  // The label differs from the field: bRunDI is printed as OnlyDI, and its partner bRunEDS as
  // OnlyEDS.
  EXPECT_NE(spread.find("OnlyDI=True\n\rOnlyEDS=False\n\r"), spread.npos);

  // bUpdate is set but has no line in the text. The extra parentheses are needed because the
  // preprocessor would otherwise split the macro's arguments at the commas inside the braces.
  EXPECT_EQ((TInBrokerPopupConfig{.bUpdate = true, .bSoundOn = true, .strSound = "NOTIFY.WAV"}.ToString()),
            "AutoAccept=False\n\rChange=False\n\rShowPopUp=False\n\rSoundOn=True\n\rSound=NOTIFY.WAV");
}

// Each value distinct from its neighbours, so that a value printed behind another's label shows.
TEST_F(AlgoRecords, SettingsPrintEachValueBehindItsLabel) {
  TAlgoDefaultConfig config{.bUseDefaultAcc = true,
                            .nBrokerID = 12,
                            .strAccountID = "ACC",
                            .ftFeed = TFeedType::ftReplay,
                            .emMethod = 2,
                            .bUseDefaultStrategy = false,
                            .bCustomDate = true};
  // Neighbouring flags and numbers differ, so a shifted line would show. bAutoRedist and
  // mptPriceType are set too, although the expected text has no line for them. Enums given here as
  // numbers come out as captions where a caption function exists: strategy 2 as TWAP, style 5 as
  // "Last price", interventions 3 as icLivre.
  config.Participativa = {.psStrategy = TParticipativaStrategy{2},
                          .aesStyle = TExecutionStyle{5},
                          .dMarketShare = 0.25,
                          .bFilterSuperior = true,
                          .dSuperior = 7.5,
                          .bFilterDirect = false,
                          .bFilterAuction = true,
                          .bFilterOwn = false,
                          .bFilterInterrupted = true,
                          .bForcePosition = false,
                          .bFilterTermos = true,
                          .bFilterBeyondLimit = false,
                          .nOldVolume = 3,
                          .nMaxSpread = 4,
                          .nForcePosition = 5,
                          .bRandom = true,
                          .bKeepPosition = false,
                          .bPartiMultiOrders = true,
                          .lpcLimitPrice = 6,
                          .dPercPrice = 1.5,
                          .icInterventions = TInterventionsMode{3},
                          .nFixedIntervention = 8,
                          .dAggressiveness = 0.75,
                          .dHedgeFin = 9,
                          .bAutoRedist = true,
                          .bIcebergB3 = true,
                          .mptPriceType = TMidPriceType{4}};
  // The text does not follow the order of the fields: OnlyDI is printed before OnlyEDS, and the
  // best-offer, priority and proportion lines come before the multi-order flag. The expected text
  // fixes the printed order, so reordering fields must not change it.
  config.Spread = {.ssStrategy = TSpreadStrategyType{5},
                   .bIsDI = true,
                   .nLotes = 2,
                   .bAutoFix = false,
                   .nCorrectionTimer = 3,
                   .crRoutine = TCorrectionRoutine{2},
                   .bChangeLote = true,
                   .bRunEDS = true,
                   .bRunDI = false,
                   .bSpreadMultiOrders = true,
                   .bTrimFat = false,
                   .bChaseTarget = true,
                   .mocMaxOrder = TMaxOrderConfig{2},
                   .dMaxOrder = 12.5,
                   .frRule = TFishingRule{3},
                   .bAutoComplete = true,
                   .nMargin = 4,
                   .bBestOffer = false,
                   .ppPescaPriority = TFishingPriority{2},
                   .dExecProportion = 0.5};
  // The shared head is compared in two pieces, because the value after Begin= is not set by this
  // test. The first piece stops there and the second starts again at Method=.
  const std::string common = "UseDefaultAcc=True\n\rBrokerID=12\n\rAccountID=ACC\n\rFeed=1\n\rBegin=";
  const std::string custom = "\n\rMethod=2\n\rUseDefaultStrategy=False\n\rCustomDate=True\n\r";

  const std::string participativa = config.ParticipativaToString();
  EXPECT_TRUE(participativa.starts_with(common)) << participativa;
  // This has to be an ASSERT. If the piece were not found, npos plus its length would wrap round
  // to a small offset, and the comparison below would run on the wrong part of the text.
  ASSERT_NE(participativa.find(custom), std::string::npos) << participativa;
  EXPECT_EQ(participativa.substr(participativa.find(custom) + custom.size()),
            "Strategy=TWAP\n\rExecutionStyle=Last price\n\rMarketShare=0.25\n\rFilterSuperior=True\n\rSuperior=7.5\n\r"
            "FilterDirect=False\n\rFilterAuction=True\n\rFilterOwn=False\n\rFilterInterrupted=True\n\r"
            "ForcePosition=False\n\rFilterTermos=True\n\rFilterBeyondLimit=False\n\rOldVolume=3\n\rMaxSpread=4\n\r"
            "ForcePositionTime=5\n\rRandom=True\n\rKeepPosition=False\n\rPartiMultiOrders=True\n\rLimitPriceCalc=6\n\r"
            "PercPrice=1.5\n\rInterventionsCalc=icLivre\n\rFixedIntervention=8\n\rAggressiveness=0.75\n\r"
            "HedgeFinPerc=9\n\rIcebergB3=True");

  const std::string spread = config.SpreadToString();
  EXPECT_TRUE(spread.starts_with(common)) << spread;
  // The same guard as for the first text, needed again because this search runs on a separate
  // string.
  ASSERT_NE(spread.find(custom), std::string::npos) << spread;
  EXPECT_EQ(
      spread.substr(spread.find(custom) + custom.size()),
      "Strategy=Skew\n\rIsDI=True\n\rLotes=2\n\rAutoFix=False\n\rCorrectionTimer=3\n\rCorrectionRoutine=Same side\n\r"
      "ChangeLote=True\n\rOnlyDI=False\n\rOnlyEDS=True\n\rBestOffer=False\n\rPescaPriority=Options only\n\r"
      "ExecProportion=0.5\n\rSpreadMultiOrders=True\n\rTrimFat=False\n\rChaseTarget=True\n\r"
      "MaxOrderCalc=mocMinLote\n\rMaxOrder=12.5\n\rFishingRule=3° Price\n\rAutoComplete=True\n\rMargin=4");

  // Three of the flags are the opposite of those in the earlier popup check, so together the two
  // cases show automatic acceptance, the popup and the sound in both states.
  EXPECT_EQ(
      (TInBrokerPopupConfig{.bAutoAccept = true, .bChange = false, .bShowPopUp = true, .strSound = "A.WAV"}.ToString()),
      "AutoAccept=True\n\rChange=False\n\rShowPopUp=True\n\rSoundOn=False\n\rSound=A.WAV");
}

}  // namespace
}  // namespace velmar
