// The comparison of parameter lists on which calculators and result holders are shared, and what the series adaptor
// answers without a series.
#include <gtest/gtest.h>

#include "indicators/framework/calc_indicator_data.h"
#include "indicators/framework/language_function_interface.h"
#include "support/bar_calc_serie.h"

namespace velmar::test {
namespace {

using enum TIndicatorMode;

ParamRec Mode(TIndicatorMode mode) { return IntParam("IndicatorMode", static_cast<std::int64_t>(mode)); }

// A description reduced to its name: two separate objects with one name count as equal, which lets
// the cases tell comparison by content from comparison by address.
struct TDescription final : ILanguageFunctionDescription {
  explicit TDescription(std::string name) : strName(std::move(name)) {}
  std::string strName;
  std::string GetName() const override { return strName; }
  void SetName(const std::string& Value) override { strName = Value; }
  bool EqualsForCalc(const ILanguageFunctionDescription& Other, bool) const override {
    return Other.GetName() == strName;
  }
};

// Builds a new shared vector on each call, so two calls with the same codes never hold the same
// pointer and can be equal only by content.
ParamRec Agents(std::vector<std::int32_t> codes) {
  return ParamRec{.Name = "MonitoredAgents", .ValueList = std::make_shared<const std::vector<std::int32_t>>(codes)};
}

ParamRec Strategy(std::shared_ptr<ILanguageFunctionDescription> description) {
  return ParamRec{.Name = "StrategyDescription", .Description = std::move(description)};
}

// One pair of lists with both expected answers: bStrict for a third argument of false, bLenient
// for true. The lenient comparison lets the indicator mode and the base indicator differ, or the
// mode be missing, while a period, asset, account, description or agent list that differs still
// separates the lists.
struct TEqualCase {
  const char* name;
  ParamArray a;
  ParamArray b;
  bool bStrict;
  bool bLenient;
};

// The search runs from the first list into the second by exact name. The order of the arguments
// therefore matters: an extra kaType in the second list is not noticed, while a parameter that
// only the first list has makes them unequal, unless the lenient comparison passes over it.
TEST(EqualParams, ComparesEachParameterOfTheFirstList) {
  const auto one = std::make_shared<TDescription>("one");
  const TEqualCase cases[] = {
      {"normal and preview", {Mode(imNormal)}, {Mode(imPreview)}, true, true},
      {"normal and from the registry", {Mode(imFromReg)}, {Mode(imNormal)}, true, true},
      {"grid and grid from the registry", {Mode(imGrid)}, {Mode(imGridFromReg)}, true, true},
      {"normal and grid", {Mode(imNormal)}, {Mode(imGrid)}, false, true},
      {"DDE only itself", {Mode(imDDE)}, {Mode(imDOM)}, false, true},
      {"a missing mode", {Mode(imNormal)}, {}, false, true},
      {"another base",
       {IntParam("BaseIndicatorID", 10'000'001)},
       {IntParam("BaseIndicatorID", 10'000'002)},
       false,
       true},
      {"another period", {IntParam("nDays", 9)}, {IntParam("nDays", 21)}, false, false},
      {"names are case-sensitive", {IntParam("nDays", 9)}, {IntParam("NDays", 9)}, false, false},
      {"a longer second list", {IntParam("nDays", 9)}, {IntParam("kaType", 1), IntParam("nDays", 9)}, true, true},
      // A plain value that differs ends the search for its name; a mode is looked for further.
      {"another period before the same",
       {IntParam("nDays", 9)},
       {IntParam("nDays", 21), IntParam("nDays", 9)},
       false,
       false},
      {"another mode before the same", {Mode(imNormal)}, {Mode(imGrid), Mode(imNormal)}, true, true},
      {"the same cross asset",
       {TextParam("CrossAssetID", "VALE3_B_0")},
       {TextParam("CrossAssetID", "VALE3_B_0")},
       true,
       true},
      {"another cross asset",
       {TextParam("CrossAssetID", "VALE3_B_0")},
       {TextParam("CrossAssetID", "ITUB4_B_0")},
       false,
       false},
      // The custom asset is a text too: requests for two assets must not share a calculator.
      {"another custom asset",
       {TextParam("CustomAssetID", "VALE3_B_0")},
       {TextParam("CustomAssetID", "ITUB4_B_0")},
       false,
       false},
      {"another account", {TextParam("AccountDescription", "1")}, {TextParam("AccountDescription", "2")}, false, false},
      {"two absent descriptions", {Strategy(nullptr)}, {Strategy(nullptr)}, true, true},
      {"one absent description", {Strategy(one)}, {Strategy(nullptr)}, false, false},
      {"equal descriptions", {Strategy(one)}, {Strategy(std::make_shared<TDescription>("one"))}, true, true},
      {"other descriptions", {Strategy(one)}, {Strategy(std::make_shared<TDescription>("two"))}, false, false},
      // Lists of agents are compared by what they hold, never by where.
      {"the same agents", {Agents({3, 72})}, {Agents({3, 72})}, true, true},
      {"other agents", {Agents({3, 72})}, {Agents({3, 73})}, false, false},
      {"fewer agents", {Agents({3, 72})}, {Agents({3})}, false, false},
      {"an empty list and none", {Agents({})}, {ParamRec{.Name = "MonitoredAgents"}}, true, true},
  };
  for (const TEqualCase& c : cases) {
    EXPECT_EQ(EqualParams(c.a, c.b, false), c.bStrict) << c.name;
    EXPECT_EQ(EqualParams(c.a, c.b, true), c.bLenient) << c.name;
  }
}

// Order is part of the content, so {3, 72} differs from {72, 3}, and a filled list differs from an
// absent one. An empty list and no list at all are equal, although one holds a pointer and the
// other null.
TEST(ParamRec, ComparesItsListByContent) {
  const ParamRec a = Agents({3, 72});
  ParamRec copy = a;
  // This compares the shared pointers themselves: copying a ParamRec does not copy the vector,
  // which is const and so can be held by several records.
  EXPECT_EQ(copy.ValueList, a.ValueList);  // copies share the list
  EXPECT_EQ(a, Agents({3, 72}));
  EXPECT_NE(a, Agents({72, 3}));
  EXPECT_NE(a, (ParamRec{.Name = "MonitoredAgents"}));
  EXPECT_EQ(Agents({}), (ParamRec{.Name = "MonitoredAgents"}));
}

// A calculator over nothing: every series operation gives its default.
class TEmptyCalc final : public TCalcIndicatorData {
 public:
  // The null pointer is the series, and the last argument says whether the calculator is created
  // waiting for new data; TOverSerie below passes true there.
  TEmptyCalc() : TCalcIndicatorData(10'000'001, IndicatorType::itAverage, nullptr, {}, 1, 0, false) {}
  void CreateIndicatorValues() override {}
};

// Defaults are not zero throughout: two digits, the daily level and -1 from GetValueByType are
// what callers get without a series. Moves and lookups report failure instead of reaching through
// the null pointer.
TEST(CalcIndicatorSGDB, WithoutASerieEveryOperationGivesItsDefault) {
  TEmptyCalc calc;
  calc.Initialize();
  std::int32_t delta = 0;
  TDateTime date = 0;
  TQuoteIdentifier qid;
  EXPECT_EQ(calc.GetFloatDigits(), 2);
  EXPECT_EQ(calc.GetLevel(), TSerieLevel::lvDay);
  EXPECT_EQ(calc.GetValueByType(0), -1);
  EXPECT_EQ(calc.GetSize(), 0);
  EXPECT_EQ(calc.GetValidSize(), 0);
  EXPECT_EQ(calc.GetOffset(), 0);
  EXPECT_EQ(calc.GetActualIndex(), 0);
  EXPECT_FALSE(calc.Next());
  EXPECT_FALSE(calc.Prior());
  EXPECT_FALSE(calc.HasNext());
  EXPECT_EQ(calc.NextN(3), 0);
  EXPECT_EQ(calc.PriorN(3), 0);
  EXPECT_FALSE(calc.GoToIndex(0));
  EXPECT_FALSE(calc.GoToQuoteID({}));
  EXPECT_FALSE(calc.DeltaBetweenActualData(1.0, 0, delta));
  EXPECT_FALSE(calc.GetBasicDate(0, date, false, false));
  EXPECT_FALSE(calc.GetBasicQuoteID(0, qid));
  EXPECT_EQ(calc.Count(), 0);
  EXPECT_EQ(calc.GetAsset(), nullptr);
  // Starts at 1 so that the 0 afterwards proves that a failed GetValue still writes its output.
  double value = 1;
  EXPECT_FALSE(calc.GetValue(nullptr, value));
  EXPECT_EQ(value, 0);
}

TEST(CalcIndicatorSGDB, ForwardsToItsSerie) {
  TBarCalcSerie serie({10, 11, 12});
  // Holds the address of the series, which is declared first and therefore destroyed after the
  // calculator.
  class TOverSerie final : public TCalcIndicatorData {
   public:
    explicit TOverSerie(TCustomCalcSGDB& serie)
        : TCalcIndicatorData(10'000'002, IndicatorType::itAverage, &serie, {}, 1, 0, true) {}
    void CreateIndicatorValues() override {}
  } calc(serie);
  calc.Initialize();
  EXPECT_TRUE(calc.WaitingForNewData());  // created to wait
  EXPECT_EQ(calc.GetSize(), 3);
  EXPECT_EQ(calc.GetLevel(), TSerieLevel::lvMinute);
  // Three bars with the cursor on the first leave two steps, so NextN reports the 2 it made and
  // not the 5 asked for.
  EXPECT_EQ(calc.NextN(5), 2);
  // The calculator has no cursor of its own: moving it moves the series, and anything else that
  // reads the series sees the new position.
  EXPECT_EQ(serie.GetActualIndex(), 2);
  EXPECT_TRUE(calc.GoToQuoteID({TBarCalcSerie::MinuteDate(1), 0}));
  EXPECT_EQ(calc.GetActualIndex(), 1);
  EXPECT_EQ(calc.GetDataSerieID(), serie.GetDataSerieID());
  calc.StopWaitingForNewData();
  EXPECT_FALSE(calc.WaitingForNewData());
}

}  // namespace
}  // namespace velmar::test
