// The built-in function catalogue: one constant row per name, and the descriptions made from the rows.
#include "strategy/library/language_basic_library.h"

#include <array>

#include "core/process_wide.h"
#include "core/translator.h"
#include "platform/number_text.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/compiler/run_table.h"
#include "strategy/library/language_function_description.h"

namespace velmar {
namespace {

using enum TLanguageDataType;

// Parameter lists, shared by the functions that take the same parameters.
constexpr TBasicParamRow c_arValorFloat[] = {{"Valor", dtFloat}};
// Members are positional: name, type, default, var flag, naming, suffix, unset flag and text
// default, as MakeParam reads them. Members left off the end take the defaults declared in
// TBasicParamRow. Nothing here says whether a parameter may be omitted; that count belongs to the
// catalogue row.
constexpr TBasicParamRow c_arColorInteger[] = {{"Color", dtInteger}};
// The order of the rows is the order of the arguments, because MakeFunction adds the parameters
// one by one from the front. Swapping two rows changes what a script's call means even though all
// three are integers.
constexpr TBasicParamRow c_arParamsRGB[] = {{"Red", dtInteger}, {"Green", dtInteger}, {"Blue", dtInteger}};
// TrueRangeCustom takes its prices as arguments, unlike TrueRange, which has none. The entry for
// ID 42 in c_arBarFunctions carries the number 3, equal to the rows here, so a change to this list
// has to be matched there.
constexpr TBasicParamRow c_arParamsTrueRangeCustom[] = {{"High", dtFloat}, {"Low", dtFloat}, {"Close", dtFloat}};
constexpr TBasicParamRow c_arNumberIntegerWidthInteger[] = {{"Number", dtInteger}, {"Width", dtInteger}};
// Shared by GetPlotWidth, GetPlotColor and NoPlot; a change here alters the signature of all
// three.
constexpr TBasicParamRow c_arPlotNumInteger[] = {{"PlotNum", dtInteger}};
constexpr TBasicParamRow c_arNumberIntegerColorInteger[] = {{"Number", dtInteger}, {"Color", dtInteger}};
// PlotN receives the plot number as an argument, whereas Plot5 to Plot99 have it built into their
// function ID and take only the value.
constexpr TBasicParamRow c_arPlotIntegerValorFloat[] = {{"Plot", dtInteger}, {"Valor", dtFloat}};
// The catalogue row allows three of these five to be left out, so Content and Color have no
// special default while Position and FontSize start at 2 and 8.
constexpr TBasicParamRow c_arParamsPlotText[] = {{"Content", dtString},
                                                 {"Color", dtInteger},
                                                 {"Position", dtInteger, 2},
                                                 {"FontSize", dtInteger, 8},
                                                 {"Price", dtFloat}};
// Used by VerticalLine with an optional count of 1, which lets a call give the date alone and
// leave Color at -1.
constexpr TBasicParamRow c_arDateIntegerColorInteger[] = {{"Date", dtInteger}, {"Color", dtInteger, -1}};
constexpr TBasicParamRow c_arYFloatColorInteger[] = {{"Y", dtFloat}, {"Color", dtInteger, -1}};
constexpr TBasicParamRow c_arNumberIntegerTypeInteger[] = {{"Number", dtInteger}, {"Type", dtInteger}};
constexpr TBasicParamRow c_arNumberIntegerStyleInteger[] = {{"Number", dtInteger}, {"Style", dtInteger}};
// Used by ConsoleLog, whose optional count is 1: a call with just the text gets 65793 as its
// colour.
constexpr TBasicParamRow c_arContentStringColorInteger[] = {{"Content", dtString}, {"Color", dtInteger, 65793}};
// A default does not by itself make a parameter optional. Color and LineWidth have defaults here,
// yet the VerticalLineCustom row counts five optional parameters out of nine, and that count is
// what reaches the description.
constexpr TBasicParamRow c_arParamsVerticalLineCustom[] = {
    {"Color", dtInteger, -1}, {"LineWidth", dtInteger, 1}, {"Style", dtInteger},
    {"Text", dtString},       {"FontSize", dtInteger, 8},  {"TextPosition", dtInteger, 3},
    {"PriceTop", dtFloat},    {"PriceBottom", dtFloat},    {"PaintRegion", dtBoolean}};
// Twelve parameters, of which the HorizontalLineCustom row counts seven as optional. New
// parameters belong at the end, together with a new count, or the arguments of existing scripts
// shift to other meanings.
constexpr TBasicParamRow c_arParamsHorizontalLineCustom[] = {
    {"Price", dtFloat},     {"Color", dtInteger, -1},    {"LineWidth", dtInteger, 1}, {"Style", dtInteger},
    {"Text", dtString},     {"FontSize", dtInteger, 8},  {"TextPosition", dtInteger}, {"StartDate", dtInteger},
    {"EndDate", dtInteger}, {"PriceVariation", dtFloat}, {"StartTime", dtInteger},    {"EndTime", dtInteger}};
// The order differs from the horizontal line's: here Text comes before Color and the two times
// close the list. EndTime starts at 2359, and the LineSegment row counts seven optional parameters
// out of thirteen.
constexpr TBasicParamRow c_arParamsLineSegment[] = {
    {"PriceStart", dtFloat},     {"PriceEnd", dtFloat},      {"StartDate", dtInteger},    {"EndDate", dtInteger},
    {"Extrapolate", dtBoolean},  {"Text", dtString},         {"Color", dtInteger, 65535}, {"LineWidth", dtInteger, 1},
    {"Style", dtInteger},        {"FontSize", dtInteger, 8}, {"TextPosition", dtInteger}, {"StartTime", dtInteger},
    {"EndTime", dtInteger, 2359}};
// Used by PlotCandle with an optional count of 3, the same as the number of colours after the four
// prices.
constexpr TBasicParamRow c_arParamsPlotCandle[] = {{"Open", dtFloat},
                                                   {"High", dtFloat},
                                                   {"Low", dtFloat},
                                                   {"Close", dtFloat},
                                                   {"ColorPositive", dtInteger, 16777215},
                                                   {"ColorLow", dtInteger},
                                                   {"ColorBorder", dtInteger, 16777215}};
// Kept apart from c_arOpenResultBooleanFalse although name and type are the same: DailyResult
// starts from -9999, which is neither 0 nor 1, so an omitted argument can be told from a Boolean
// one.
constexpr TBasicParamRow c_arOpenResultBooleanUnset[] = {{"OpenResult", dtBoolean, -9999}};
// Shared by the four market orders, IDs 291 to 294, each with an optional count of 1. An order
// sent without a quantity therefore carries -9999 here, not zero.
constexpr TBasicParamRow c_arQuantityFloat[] = {{"Quantity", dtFloat, -9999}};
// Serves both SellToCoverStop and BuyToCoverStop with an optional count of 2, which leaves Stop as
// the one required price. Limit starts as c_nNoValue instead of a price, and Quantity as -9999.
constexpr TBasicParamRow c_arParamsSellToCoverStop[] = {
    {"Stop", dtFloat}, {"Limit", dtFloat, c_nNoValue}, {"Quantity", dtFloat, -9999}};
// Shared by BuyToCoverLimit and SellToCoverLimit. Their optional count is 1, so the limit price
// has to be given and the quantity may be left out.
constexpr TBasicParamRow c_arLimitFloatQuantityFloat[] = {{"Limit", dtFloat}, {"Quantity", dtFloat, -9999}};
// SendOrder has an optional count of zero: all five arguments are required, and no default is
// written for any of them.
constexpr TBasicParamRow c_arParamsSendOrder[] = {
    {"Side", dtInteger}, {"Type", dtInteger}, {"Quantity", dtFloat}, {"Limit", dtFloat}, {"Stop", dtFloat}};
// The XRay row counts three optional parameters, as many as those with a written default: dValue
// starts as c_nNoValue and the two colours as fixed numbers.
constexpr TBasicParamRow c_arParamsXRay[] = {{"strValue", dtString},           {"bValue", dtBoolean},
                                             {"strGroup", dtString},           {"dValue", dtFloat, c_nNoValue},
                                             {"ColorON", dtInteger, 16491804}, {"ColorOFF", dtInteger, 5000268}};
// Used by AvgTradeResult, AvgTradeResultDaily and AutomationResult. It writes no default of its
// own, so these three do not see the -9999 that DailyResult uses.
constexpr TBasicParamRow c_arOpenResultBooleanFalse[] = {{"OpenResult", dtBoolean}};
// Shared by BuyStop and SellShortStop. It is the cover-stop list with CanReversePosition added at
// the end, which is why the optional count rises from 2 to 3 and Stop stays required.
constexpr TBasicParamRow c_arParamsBuyStop[] = {
    {"Stop", dtFloat}, {"Limit", dtFloat, c_nNoValue}, {"Quantity", dtFloat, -9999}, {"CanReversePosition", dtBoolean}};
// Shared by BuyLimit and SellShortLimit with an optional count of 2, so a call may give just the
// limit price.
constexpr TBasicParamRow c_arParamsBuyLimit[] = {
    {"Limit", dtFloat}, {"Quantity", dtFloat, -9999}, {"CanReversePosition", dtBoolean}};
// Power takes an integer exponent; c_arParamsPowerF below differs from it in that one type. Both
// functions return dtFloat and show the same description, since their rows use the key "Power".
constexpr TBasicParamRow c_arParamsPower[] = {{"Valor", dtFloat}, {"Potência", dtInteger}};
// The last member marks a var parameter and ends up in IsVarParam. The 0 before it has to be
// written because the members are positional.
constexpr TBasicParamRow c_arValorInteger[] = {{"Valor", dtInteger, 0, true}};
constexpr TBasicParamRow c_arValueFloat[] = {{"Value", dtFloat}};
constexpr TBasicParamRow c_arValue1FloatValue2Float[] = {{"Value1", dtFloat}, {"Value2", dtFloat}};
constexpr TBasicParamRow c_arMinutesInteger[] = {{"Minutes", dtInteger}};
constexpr TBasicParamRow c_arNumIntegerNumChosenInteger[] = {{"Num", dtInteger}, {"NumChosen", dtInteger}};
constexpr TBasicParamRow c_arStochLengthInteger[] = {{"StochLength", dtInteger}};
// Shared by VolumeROC and PercentR; ExtremePriceRatio needs the extra UseLog flag and so has its
// own list below.
constexpr TBasicParamRow c_arLengthInteger[] = {{"Length", dtInteger}};
constexpr TBasicParamRow c_arLengthIntegerUseLogBoolean[] = {{"Length", dtInteger}, {"UseLog", dtBoolean}};
constexpr TBasicParamRow c_arNumFloat[] = {{"Num", dtFloat}};
constexpr TBasicParamRow c_arAmntIntegerMinLotInteger[] = {{"Amnt", dtInteger}, {"MinLot", dtInteger}};
constexpr TBasicParamRow c_arParamsUltimateOscillator[] = {
    {"ShortLength", dtInteger}, {"MiddlLength", dtInteger}, {"LongLength", dtInteger}};
constexpr TBasicParamRow c_arNumIntegerDivisorInteger[] = {{"Num", dtInteger}, {"Divisor", dtInteger}};
// Used by VolumeOsc. Both lengths are integers, so nothing in the types catches a call that swaps
// them; the order here is what defines fast and slow.
constexpr TBasicParamRow c_arFastLengthIntegerSlowLengthInteger[] = {{"FastLength", dtInteger},
                                                                     {"SlowLength", dtInteger}};
constexpr TBasicParamRow c_arPeriodInteger[] = {{"Period", dtInteger}};
constexpr TBasicParamRow c_arParamsPowerF[] = {{"Valor", dtFloat}, {"Potência", dtFloat}};
constexpr TBasicParamRow c_arParamsLogN[] = {{"Base", dtFloat}, {"Número", dtFloat}};
// Shared by Min and Max. The names contain spaces because MakeParam copies them as they are;
// unlike function names, parameter names are not passed through NormalizeName.
constexpr TBasicParamRow c_arParamsMin[] = {{"Valor 1", dtFloat}, {"Valor 2", dtFloat}};
constexpr TBasicParamRow c_arExpMonthIntegerExpYearInteger[] = {{"ExpMonth", dtInteger}, {"ExpYear", dtInteger}};
constexpr TBasicParamRow c_arSeriesInteger[] = {{"Series", dtInteger}};
constexpr TBasicParamRow c_arDaysAgoInteger[] = {{"DaysAgo", dtInteger}};
constexpr TBasicParamRow c_arMonthsAgoInteger[] = {{"MonthsAgo", dtInteger}};
constexpr TBasicParamRow c_arYearsAgoInteger[] = {{"YearsAgo", dtInteger}};
// Used by CloseW, HighW, LowW and OpenW. VolumeW has its own list further down because its
// parameter is named WeeksAgo, and the name is part of what the description shows.
constexpr TBasicParamRow c_arPeriodsAgoInteger[] = {{"PeriodsAgo", dtInteger}};
constexpr TBasicParamRow c_arRefDateIntegerDaysChangeInteger[] = {{"RefDate", dtInteger}, {"DaysChange", dtInteger}};
constexpr TBasicParamRow c_arRefTimeIntegerMinuteChangeInteger[] = {{"RefTime", dtInteger},
                                                                    {"MinuteChange", dtInteger}};
constexpr TBasicParamRow c_arParamsELDate[] = {{"Year", dtInteger}, {"Month", dtInteger}, {"Day", dtInteger}};
// Here the date must be given: Year, Month, DayOfMonth, DayOfWeek and ELDate_Consol all have an
// optional count of zero. The working-day functions use c_arDateIntegerCurrent instead.
constexpr TBasicParamRow c_arDateInteger[] = {{"Date", dtInteger}};
// FindBar takes the date first and the time second. Its entry in c_arBarFunctions carries the
// number 2, in step with the two rows here.
constexpr TBasicParamRow c_arTargetDateIntegerTargetTimeInteger[] = {{"TargetDate", dtInteger},
                                                                     {"TargetTime", dtInteger}};
constexpr TBasicParamRow c_arMonthInteger[] = {{"Month", dtInteger}};
constexpr TBasicParamRow c_arXDayIntegerXTimeInteger[] = {{"XDay", dtInteger}, {"XTime", dtInteger}};
constexpr TBasicParamRow c_arXTimeInteger[] = {{"XTime", dtInteger}};
constexpr TBasicParamRow c_arWeeksAgoInteger[] = {{"WeeksAgo", dtInteger}};
// Shared by the seven working-day functions, IDs 324 to 330, each with an optional count of 1. A
// call without a date leaves the parameter at -1.
constexpr TBasicParamRow c_arDateIntegerCurrent[] = {{"Date", dtInteger, -1}};
// With pnText the first member is a key to be looked up, not the name itself. Such a key must also
// stand in c_arParameterKeys, or the parameter ends up with an empty name. Both parameters are
// required by CalcWorkingDate, whatever the default says.
constexpr TBasicParamRow c_arDateParamIntegerDaysParamInteger[] = {
    {"DateParam", dtInteger, c_nNoValue, false, TParamNaming::pnText},
    {"DaysParam", dtInteger, c_nNoValue, false, TParamNaming::pnText}};
constexpr TBasicParamRow c_arDateParamInteger[] = {{"DateParam", dtInteger, c_nNoValue, false, TParamNaming::pnText}};
// C_Doji takes the percentage as an integer, while C_MornDoji_EveDoji declares its Percent as a
// float; the lists are therefore not interchangeable.
constexpr TBasicParamRow c_arPercentInteger[] = {{"Percent", dtInteger}};
constexpr TBasicParamRow c_arLengthIntegerFactorFloat[] = {{"Length", dtInteger}, {"Factor", dtFloat}};
// The candlestick pairs follow one pattern: plain inputs first, then two var parameters, one for
// each of the two patterns in the function's name. IsVarParam is set for those two and stays off
// for Length.
constexpr TBasicParamRow c_arParamsC_BullEng_BearEng[] = {
    {"Length", dtInteger}, {"oBullishEngulfing", dtInteger, 0, true}, {"oBearishEngulfing", dtInteger, 0, true}};
constexpr TBasicParamRow c_arParamsC_3WhSolds_3BlkCrows[] = {{"Length", dtInteger},
                                                             {"Factor", dtInteger},
                                                             {"o3WhiteSoldiers", dtInteger, 0, true},
                                                             {"o3BlackCrows", dtInteger, 0, true}};
constexpr TBasicParamRow c_arParamsC_Hammer_HangingMan[] = {
    {"Length", dtInteger}, {"Factor", dtInteger}, {"oHammer", dtInteger, 0, true}, {"oHangingMan", dtInteger, 0, true}};
constexpr TBasicParamRow c_arParamsC_PierceLine_DkCloud[] = {
    {"Length", dtInteger}, {"oPiercingLine", dtInteger, 0, true}, {"oDarkCloud", dtInteger, 0, true}};
constexpr TBasicParamRow c_arParamsC_MornStar_EveStar[] = {
    {"Length", dtInteger}, {"oMorningStar", dtInteger, 0, true}, {"oEveningStar", dtInteger, 0, true}};
// Same pattern as the lists above, with a float Percent between the length and the two var
// parameters.
constexpr TBasicParamRow c_arParamsC_MornDoji_EveDoji[] = {{"Length", dtInteger},
                                                           {"Percent", dtFloat},
                                                           {"oMorningDojiStar", dtInteger, 0, true},
                                                           {"oEveningDojiStar", dtInteger, 0, true}};
// Shared by many functions about an asset, nearly all with an optional count of 1. AssetHasValue
// uses the same list with a count of 0, so its asset is required; this works because the count
// sits in the catalogue row and not here.
constexpr TBasicParamRow c_arAssetAsset[] = {{"Asset", dtAsset, c_nNoValue}};
// Mixes both kinds of name: "Asset" is stored as written, while "ConsideratedLevels" is a key
// whose translated text becomes the name. All four functions that use the list count both
// parameters as optional.
constexpr TBasicParamRow c_arAssetAssetConsideratedLevelsInteger[] = {
    {"Asset", dtAsset, c_nNoValue}, {"ConsideratedLevels", dtInteger, 0, false, TParamNaming::pnText}};
// Shared by Delta, Gamma, Theta, Vega and Rho. All six arguments are required, and reordering them
// changes the five functions at once.
constexpr TBasicParamRow c_arParamsDelta[] = {{"DaysLeft", dtInteger}, {"StrikePr", dtFloat}, {"AssetPr", dtFloat},
                                              {"Rate100", dtFloat},    {"Volty100", dtFloat}, {"PutCall", dtInteger}};
// BoolToString accepts a call with no argument; the parameter then holds -9999, which differs from
// both Boolean values.
constexpr TBasicParamRow c_arContentBoolean[] = {{"Content", dtBoolean, -9999}};
// The two values share the key "tr_Value" and are told apart by the suffix added after
// translation. The precision is an optional parameter with three separate states: DefaultValue is
// 9, Value is c_nNoValue because of the unset flag, and both text fields hold "9".
constexpr TBasicParamRow c_arParamsCompareFloat[] = {
    {"tr_Value", dtFloat, c_nNoValue, false, TParamNaming::pnTextSuffix, "_1"},
    {"tr_Value", dtFloat, c_nNoValue, false, TParamNaming::pnTextSuffix, "_2"},
    {"tr_PrecisionDigits", dtInteger, 9, false, TParamNaming::pnText, {}, true, "9"}};
// As in CompareFloat, the digits keep a default of 2 and the text "2" while Value itself starts as
// c_nNoValue. The name needs no suffix here because "tr_Value" occurs once in the list.
constexpr TBasicParamRow c_arTrValueFloatTrDigitsInteger[] = {
    {"tr_Value", dtFloat, c_nNoValue, false, TParamNaming::pnText},
    {"tr_Digits", dtInteger, 2, false, TParamNaming::pnText, {}, true, "2"}};

// In registration order. The numbered plots are registered between ConsoleLog and PlotN.
constexpr TBasicFunctionRow c_arBasicFunctions[] = {
    {0, "Plot", dtVoid, c_arValorFloat, 0, "Plot", "Graphic"},
    {1, "Round", dtInteger, c_arValorFloat, 0, "Round", "Mathematic"},
    {2, "CurrentBar", dtInteger, {}, 0, "CurrentBar", "Graphic"},
    {3, "Power", dtFloat, c_arParamsPower, 0, "Power", "Mathematic"},
    {4, "Sqrt", dtFloat, c_arValorFloat, 0, "Sqrt", "Mathematic"},
    {5, "PaintBar", dtVoid, c_arColorInteger, 0, "PaintBar", "Graphic"},
    {14, "IsBought", dtBoolean, {}, 0, "IsBought", "Execution"},
    {15, "BuyPrice", dtFloat, {}, 0, "BuyPrice", "Execution"},
    {16, "IsSold", dtBoolean, {}, 0, "IsSold", "Execution"},
    {17, "SellPrice", dtFloat, {}, 0, "SellPrice", "Execution"},
    {18, "Plot2", dtVoid, c_arValorFloat, 0, "Plot2", "Graphic"},
    {19, "Plot3", dtVoid, c_arValorFloat, 0, "Plot3", "Graphic"},
    {20, "Plot4", dtVoid, c_arValorFloat, 0, "Plot4", "Graphic"},
    {21, "Abs", dtFloat, c_arValorFloat, 0, "Abs", "Mathematic"},
    {22, "Cos", dtFloat, c_arValorFloat, 0, "Cos", "Mathematic"},
    {23, "Sin", dtFloat, c_arValorFloat, 0, "Sin", "Mathematic"},
    {24, "Random", dtInteger, c_arValorInteger, 0, "Random", "Mathematic"},
    {25, "LastBarOnChart", dtBoolean, {}, 0, "LastBarOnChart", "Graphic"},
    {26, "RGB", dtInteger, c_arParamsRGB, 0, "RGB", "Graphic"},
    {27, "Exp", dtFloat, c_arValueFloat, 0, "Exp", "Mathematic"},
    {29, "Alert", dtVoid, c_arColorInteger, 0, "Alarm", "Alarms"},
    {30, "Select", dtVoid, {}, 0, "Select", "Screening"},
    {31, "Delta", dtFloat, c_arParamsDelta, 0, "Delta", "Options"},
    {32, "Gamma", dtFloat, c_arParamsDelta, 0, "Gamma", "Options"},
    {33, "Theta", dtFloat, c_arParamsDelta, 0, "Theta", "Options"},
    {34, "Vega", dtFloat, c_arParamsDelta, 0, "Vega", "Options"},
    {35, "Range", dtFloat, {}, 0, "Range", "Graphic"},
    {36, "Factorial", dtFloat, c_arValueFloat, 0, "Factorial", "Mathematic"},
    {37, "Round2Fraction", dtFloat, c_arValueFloat, 0, "Round2Fraction", "Mathematic"},
    {38, "Gcd", dtFloat, c_arValue1FloatValue2Float, 0, "GCD", "Mathematic"},
    {39, "TrueHigh", dtFloat, {}, 0, "TrueHigh", "Graphic"},
    {40, "TrueLow", dtFloat, {}, 0, "TrueLow", "Graphic"},
    {41, "TrueRange", dtFloat, {}, 0, "TrueRange", "Graphic"},
    {42, "TrueRangeCustom", dtFloat, c_arParamsTrueRangeCustom, 0, "TrueRangeCustom", "Graphic"},
    {43, "TypicalPrice", dtFloat, {}, 0, "TypicalPrice", "Graphic"},
    {44, "MinutesToTime", dtInteger, c_arMinutesInteger, 0, "MinutesToTime", "Mathematic"},
    {45, "MedianPrice", dtFloat, {}, 0, "MedianPrice", "Graphic"},
    {46, "Leader", dtInteger, {}, 0, "Leader", "Graphic"},
    {47, "WeightedClose", dtFloat, {}, 0, "WeightedClose", "Graphic"},
    {48, "Combination", dtInteger, c_arNumIntegerNumChosenInteger, 0, "Combination", "Mathematic"},
    {49, "AvgPrice", dtFloat, {}, 0, "AvgPrice", "Graphic"},
    {50, "Permutation", dtInteger, c_arNumIntegerNumChosenInteger, 0, "Permutation", "Mathematic"},
    {51, "DaysToExpiration", dtInteger, c_arExpMonthIntegerExpYearInteger, 0, "DaysToExpiration", "Calendar"},
    {52, "Next3rdFriday", dtInteger, c_arSeriesInteger, 0, "Next3rdFriday", "Calendar"},
    {53, "CloseD", dtFloat, c_arDaysAgoInteger, 0, "CloseD", "Calendar"},
    {54, "HighD", dtFloat, c_arDaysAgoInteger, 0, "HighD", "Calendar"},
    {55, "LowD", dtFloat, c_arDaysAgoInteger, 0, "LowD", "Calendar"},
    {56, "OpenD", dtFloat, c_arDaysAgoInteger, 0, "OpenD", "Calendar"},
    {57, "CloseM", dtFloat, c_arMonthsAgoInteger, 0, "CloseM", "Calendar"},
    {58, "HighM", dtFloat, c_arMonthsAgoInteger, 0, "HighM", "Calendar"},
    {59, "LowM", dtFloat, c_arMonthsAgoInteger, 0, "LowM", "Calendar"},
    {60, "OpenM", dtFloat, c_arMonthsAgoInteger, 0, "OpenM", "Calendar"},
    {61, "CloseY", dtFloat, c_arYearsAgoInteger, 0, "CloseY", "Calendar"},
    {62, "HighY", dtFloat, c_arYearsAgoInteger, 0, "HighY", "Calendar"},
    {63, "LowY", dtFloat, c_arYearsAgoInteger, 0, "LowY", "Calendar"},
    {64, "OpenY", dtFloat, c_arYearsAgoInteger, 0, "OpenY", "Calendar"},
    {65, "CloseW", dtFloat, c_arPeriodsAgoInteger, 0, "CloseW", "Calendar"},
    {66, "HighW", dtFloat, c_arPeriodsAgoInteger, 0, "HighW", "Calendar"},
    {67, "LowW", dtFloat, c_arPeriodsAgoInteger, 0, "LowW", "Calendar"},
    {68, "OpenW", dtFloat, c_arPeriodsAgoInteger, 0, "OpenW", "Calendar"},
    {69, "C_Doji", dtInteger, c_arPercentInteger, 0, "Doji", "Candlestick"},
    {70, "CalcDate", dtInteger, c_arRefDateIntegerDaysChangeInteger, 0, "CalcDate", "Calendar"},
    {71, "CalcTime", dtInteger, c_arRefTimeIntegerMinuteChangeInteger, 0, "CalcTime", "Calendar"},
    {72, "ELDate", dtInteger, c_arParamsELDate, 0, "ELDate", "Calendar"},
    {73, "ELDate_Consol", dtInteger, c_arDateInteger, 0, "ELDate_Consol", "Calendar"},
    {74, "FindBar", dtInteger, c_arTargetDateIntegerTargetTimeInteger, 0, "FindBar", "Calendar"},
    {75, "FastK", dtFloat, c_arStochLengthInteger, 0, "FastK", "Mathematic"},
    {76, "LastCalcDate", dtInteger, {}, 0, "LastCalcDate", "Calendar"},
    {77, "LastCalcTime", dtInteger, {}, 0, "LastCalcTime", "Calendar"},
    {78, "LastDayOfMonth", dtInteger, c_arMonthInteger, 0, "LastDayOfMonth", "Calendar"},
    {79, "MinutesIntoWeek", dtInteger, c_arXDayIntegerXTimeInteger, 0, "MinutesIntoWeek", "Calendar"},
    {80, "VolumeROC", dtFloat, c_arLengthInteger, 0, "VolumeROC", "Mathematic"},
    {81, "TimeToMinutes", dtInteger, c_arXTimeInteger, 0, "TimeToMinutes", "Calendar"},
    {82, "PercentR", dtFloat, c_arLengthInteger, 0, "PercentR", "Mathematic"},
    {83, "ExtremePriceRatio", dtFloat, c_arLengthIntegerUseLogBoolean, 0, "ExtremePriceRatio", "Mathematic"},
    {84, "MyPrice", dtFloat, {}, 0, "MyPrice", "Execution"},
    {85, "BarAnnualization", dtFloat, {}, 0, "BarAnnualization", "Calendar"},
    {86, "Log", dtFloat, c_arNumFloat, 0, "Log", "Mathematic"},
    {87, "C_ShootingStar", dtInteger, c_arLengthIntegerFactorFloat, 0, "C_ShootingStar", "Candlestick"},
    {88, "Year", dtInteger, c_arDateInteger, 0, "Year", "Calendar"},
    {89, "C_BullEng_BearEng", dtInteger, c_arParamsC_BullEng_BearEng, 0, "C_BullEng_BearEng", "Candlestick"},
    {90, "C_3WhSolds_3BlkCrows", dtInteger, c_arParamsC_3WhSolds_3BlkCrows, 0, "C_3WhSolds_3BlkCrows", "Candlestick"},
    {91, "Tangent", dtFloat, c_arNumFloat, 0, "Tangent", "Mathematic"},
    {92, "NumUnits", dtInteger, c_arAmntIntegerMinLotInteger, 0, "NumUnits", "Mathematic"},
    {93, "Square", dtFloat, c_arNumFloat, 0, "Square", "Mathematic"},
    {94, "Sign", dtFloat, c_arNumFloat, 0, "Sign", "Mathematic"},
    {95, "C_Hammer_HangingMan", dtInteger, c_arParamsC_Hammer_HangingMan, 0, "C_Hammer_HangingMan", "Candlestick"},
    {97, "C_PierceLine_DkCloud", dtInteger, c_arParamsC_PierceLine_DkCloud, 0, "C_PierceLine_DkCloud", "Candlestick"},
    {98, "C_MornStar_EveStar", dtInteger, c_arParamsC_MornStar_EveStar, 0, "C_MornStar_EveStar", "Candlestick"},
    {99, "Date", dtInteger, {}, 0, "Date", "Calendar"},
    {100, "CurrentDate", dtInteger, {}, 0, "CurrentDate", "Calendar"},
    {101, "C_MornDoji_EveDoji", dtInteger, c_arParamsC_MornDoji_EveDoji, 0, "C_MornDoji_EveDoji", "Candlestick"},
    {102, "FastD", dtFloat, c_arStochLengthInteger, 0, "FastD", "Mathematic"},
    {103, "Month", dtInteger, c_arDateInteger, 0, "Month", "Calendar"},
    {104, "CurrentTime", dtInteger, {}, 0, "CurrentTime", "Calendar"},
    {105, "Monday", dtInteger, {}, 0, "Monday", "Calendar"},
    {106, "Tuesday", dtInteger, {}, 0, "Tuesday", "Calendar"},
    {107, "Wednesday", dtInteger, {}, 0, "Wednesday", "Calendar"},
    {108, "Thursday", dtInteger, {}, 0, "Thursday", "Calendar"},
    {109, "Friday", dtInteger, {}, 0, "Friday", "Calendar"},
    {110, "Sunday", dtInteger, {}, 0, "Sunday", "Calendar"},
    {111, "UltimateOscillator", dtFloat, c_arParamsUltimateOscillator, 0, "UltimateOscillator", "Mathematic"},
    {112, "Arctangent", dtFloat, c_arNumFloat, 0, "Arctangent", "Mathematic"},
    {113, "Mod", dtInteger, c_arNumIntegerDivisorInteger, 0, "Mod", "Mathematic"},
    {114, "Time", dtInteger, {}, 0, "Time", "Calendar"},
    {115, "Cotangent", dtFloat, c_arNumFloat, 0, "Cotangent", "Mathematic"},
    {116, "DayOfMonth", dtInteger, c_arDateInteger, 0, "DayOfMonth", "Calendar"},
    {117, "DayOfWeek", dtInteger, c_arDateInteger, 0, "DayOfWeek", "Calendar"},
    {118, "VolumeD", dtFloat, c_arDaysAgoInteger, 0, "VolumeD", "Calendar"},
    {119, "VolumeM", dtFloat, c_arMonthsAgoInteger, 0, "VolumeM", "Calendar"},
    {120, "VolumeY", dtFloat, c_arYearsAgoInteger, 0, "VolumeY", "Calendar"},
    {121, "VolumeW", dtFloat, c_arWeeksAgoInteger, 0, "VolumeW", "Calendar"},
    {122, "Cosine", dtFloat, c_arNumFloat, 0, "Cosine", "Mathematic"},
    {123, "Sine", dtFloat, c_arNumFloat, 0, "Sine", "Mathematic"},
    {124, "Ceiling", dtInteger, c_arNumFloat, 0, "Ceiling", "Mathematic"},
    {125, "Floor", dtInteger, c_arNumFloat, 0, "Floor", "Mathematic"},
    {126, "FracPortion", dtFloat, c_arNumFloat, 0, "FracPortion", "Mathematic"},
    {127, "IntPortion", dtFloat, c_arNumFloat, 0, "IntPortion", "Mathematic"},
    {128, "SlowK", dtFloat, c_arStochLengthInteger, 0, "SlowK", "Mathematic"},
    {129, "MaxBarsBack", dtInteger, {}, 0, "MaxBarsBack", "Graphic"},
    {130, "MaxBarsForward", dtInteger, {}, 0, "MaxBarsForward", "Graphic"},
    {131, "VolumeOsc", dtFloat, c_arFastLengthIntegerSlowLengthInteger, 0, "VolumeOSC", "Mathematic"},
    {132, "RangeLeader", dtInteger, {}, 0, "RangeLeader", "Graphic"},
    {133, "Saturday", dtInteger, {}, 0, "Saturday", "Calendar"},
    {134, "ExpValue", dtFloat, c_arNumFloat, 0, "ExpValue", "Mathematic"},
    {135, "BarType", dtInteger, {}, 0, "BarType", "Calendar"},
    {136, "SetPlotWidth", dtVoid, c_arNumberIntegerWidthInteger, 0, "SetPlotWidth", "Graphic"},
    {137, "GetPlotWidth", dtInteger, c_arPlotNumInteger, 0, "GetPlotWidth", "Graphic"},
    {138, "RS_BarsPerDay", dtInteger, {}, 0, "RS_BarsPerDay", "Calendar"},
    {139, "SetPlotColor", dtVoid, c_arNumberIntegerColorInteger, 0, "SetPlotColor", "Graphic"},
    {140, "GetPlotColor", dtInteger, c_arPlotNumInteger, 0, "GetPlotColor", "Graphic"},
    {141, "NoPlot", dtVoid, c_arPlotNumInteger, 0, "NoPlot", "Graphic"},
    {142, "Neg", dtFloat, c_arNumFloat, 0, "Neg", "Mathematic"},
    {143, "Pos", dtFloat, c_arNumFloat, 0, "Pos", "Mathematic"},
    {144, "ClosePosition", dtVoid, {}, 0, "ClosePosition", "Execution"},
    {145, "ReversePosition", dtVoid, {}, 0, "ReversePosition", "Execution"},
    {146, "BuyPosition", dtInteger, {}, 0, "BuyPosition", "Execution"},
    {147, "SellPosition", dtInteger, {}, 0, "SellPosition", "Execution"},
    {148, "BarDuration", dtInteger, {}, 0, "BarDuration", "Calendar"},
    {149, "MinPriceIncrement", dtFloat, c_arAssetAsset, 1, "MinPriceIncrement", "Book"},
    {150, "IsBMF", dtBoolean, {}, 0, "IsBMF", "Book"},
    {155, "BidPrice", dtFloat, c_arAssetAsset, 1, "BidPrice", "Book"},
    {156, "BidSize", dtFloat, c_arAssetAsset, 1, "BidSize", "Book"},
    {157, "AskPrice", dtFloat, c_arAssetAsset, 1, "AskPrice", "Book"},
    {158, "AskSize", dtFloat, c_arAssetAsset, 1, "AskSize", "Book"},
    {159, "BookSpread", dtFloat, c_arAssetAsset, 1, "BookSpread", "Book"},
    {162, "CancelPendingOrders", dtVoid, {}, 0, "CancelPendingOrders", "Execution"},
    {163, "HasPendingOrders", dtBoolean, {}, 0, "HasPendingOrders", "Execution"},
    {164, "Rho", dtFloat, c_arParamsDelta, 0, "Rho", "Options"},
    {165, "Volatility", dtFloat, c_arPeriodInteger, 0, "Volatility", "Mathematic"},
    {166, "GraphicOffset", dtInteger, {}, 0, "Offset", "Graphic"},
    {167, "GraphicInterval", dtInteger, {}, 0, "Interval", "Graphic"},
    {279, "ConsoleLog", dtVoid, c_arContentStringColorInteger, 1, "ConsolelogDescription", "Graphic"},
    {263, "PlotN", dtVoid, c_arPlotIntegerValorFloat, 0, "Plot", "Graphic"},
    {264, "PlotText", dtVoid, c_arParamsPlotText, 3, "PlotText", "Graphic"},
    {266, "VerticalLine", dtVoid, c_arDateIntegerColorInteger, 1, "VerticalLine", "Graphic"},
    {267, "HorizontalLine", dtVoid, c_arYFloatColorInteger, 1, "HorizontalLine", "Graphic"},
    {268, "SetPlotType", dtVoid, c_arNumberIntegerTypeInteger, 0, "SetPlotType", "Graphic"},
    {269, "BarDurationF", dtFloat, {}, 0, "BarDuration", "Calendar"},
    {270, "HasPosition", dtBoolean, {}, 0, "HasPosition", "Execution"},
    {271, "Position", dtInteger, {}, 0, "Position", "Execution"},
    {272, "CurrentAssetDate", dtInteger, {}, 0, "CurrentAssetDate", "Calendar"},
    {273, "BarCount", dtInteger, {}, 0, "BarCount", "Graphic"},
    {274, "Price", dtFloat, {}, 0, "Price", "Execution"},
    {275, "SetPlotStyle", dtVoid, c_arNumberIntegerStyleInteger, 0, "SetPlotStyle", "Graphic"},
    {276, "GetAsset", dtString, c_arAssetAsset, 1, "GetAsset", "Book"},
    {277, "GetFeed", dtString, c_arAssetAsset, 1, "GetFeed", "Book"},
    {278, "Strike", dtFloat, c_arAssetAsset, 1, "Strike", "Options"},
    {280, "DailyResult", dtFloat, c_arOpenResultBooleanUnset, 1, "DailyResult", "Execution"},
    {281, "PowerF", dtFloat, c_arParamsPowerF, 0, "Power", "Mathematic"},
    {282, "LogN", dtFloat, c_arParamsLogN, 0, "LogN", "Mathematic"},
    {283, "TotalBuyQtd", dtInteger, c_arAssetAssetConsideratedLevelsInteger, 2, "TotalBuyQtd", "Book"},
    {284, "TotalSellQtd", dtInteger, c_arAssetAssetConsideratedLevelsInteger, 2, "TotalSellQtd", "Book"},
    {285, "BuyOfferCount", dtInteger, c_arAssetAssetConsideratedLevelsInteger, 2, "BuyOfferCount", "Book"},
    {286, "SellOfferCount", dtInteger, c_arAssetAssetConsideratedLevelsInteger, 2, "SellOfferCount", "Book"},
    {287, "BuyPositionQty", dtFloat, {}, 0, "BuyPosition", "Execution"},
    {288, "SellPositionQty", dtFloat, {}, 0, "SellPosition", "Execution"},
    {289, "PositionQty", dtFloat, {}, 0, "Position", "Execution"},
    {290, "Lote", dtFloat, c_arAssetAsset, 1, "Lote", "Book"},
    {290, "LoteFloat", dtFloat, c_arAssetAsset, 1, "", ""},
    {291, "BuyAtMarket", dtVoid, c_arQuantityFloat, 1, "BuyAtMarket", "Execution"},
    {292, "SellToCoverAtMarket", dtVoid, c_arQuantityFloat, 1, "SellToCoverAtMarket", "Execution"},
    {293, "SellShortAtMarket", dtVoid, c_arQuantityFloat, 1, "SellShortAtMarket", "Execution"},
    {294, "BuyToCoverAtMarket", dtVoid, c_arQuantityFloat, 1, "BuyToCoverAtMarket", "Execution"},
    {296, "SellToCoverStop", dtVoid, c_arParamsSellToCoverStop, 2, "SellToCoverStop", "Execution"},
    {298, "BuyToCoverStop", dtVoid, c_arParamsSellToCoverStop, 2, "BuyToCoverStop", "Execution"},
    {301, "BuyToCoverLimit", dtVoid, c_arLimitFloatQuantityFloat, 1, "BuyToCoverLimit", "Execution"},
    {302, "SellToCoverLimit", dtVoid, c_arLimitFloatQuantityFloat, 1, "SellToCoverLimit", "Execution"},
    {303, "SendOrder", dtVoid, c_arParamsSendOrder, 0, "SendOrder", "Execution"},
    {305, "Min", dtFloat, c_arParamsMin, 0, "Min", "Mathematic"},
    {306, "Max", dtFloat, c_arParamsMin, 0, "Max", "Mathematic"},
    {307, "Yesterday", dtInteger, {}, 0, "Yesterday", "Calendar"},
    {308, "Today", dtInteger, {}, 0, "CurrentDate", "Calendar"},
    {309, "OpenResult", dtFloat, {}, 0, "OpenResult", "Execution"},
    {310, "VerticalLineCustom", dtVoid, c_arParamsVerticalLineCustom, 5, "VerticalLine", "Graphic"},
    {311, "BoolToString", dtString, c_arContentBoolean, 1, "BooltoString", "Utils"},
    {312, "TimeExchange", dtInteger, {}, 0, "TimeExchange", "Calendar"},
    {313, "AssetHasValue", dtBoolean, c_arAssetAsset, 0, "AssetHasValueDesc", "Utils"},
    {315, "HorizontalLineCustom", dtVoid, c_arParamsHorizontalLineCustom, 7, "HorizontalLine", "Graphic"},
    {316, "MinOrderQty", dtFloat, c_arAssetAsset, 1, "MinOrderQty", "Book"},
    {317, "MinOrderIncrement", dtFloat, c_arAssetAsset, 1, "MinOrderIncrement", "Book"},
    {318, "LineSegment", dtVoid, c_arParamsLineSegment, 7, "LineSegment", "Graphic"},
    {319, "XRay", dtVoid, c_arParamsXRay, 3, "XRayDesc", "Execution"},
    {320, "CompareFloat", dtInteger, c_arParamsCompareFloat, 1, "tr_CompareFloat", "Utils"},
    {321, "NumberOfPendingOrders", dtInteger, {}, 0, "NumberOfPendingOrders", "Execution"},
    {322, "PlotCandle", dtVoid, c_arParamsPlotCandle, 3, "PlotaUmCandlePersona", "Graphic"},
    {323, "FloatToString", dtString, c_arTrValueFloatTrDigitsInteger, 1, "FloatToString", "Utils"},
    {324, "FirstWorkingDayOfWeek", dtInteger, c_arDateIntegerCurrent, 1, "FirstWorkingDayOfWee", "Calendar"},
    {325, "LastWorkingDayOfWeek", dtInteger, c_arDateIntegerCurrent, 1, "LastWorkingDayOfWeek", "Calendar"},
    {326, "FirstWorkingDayOfMonth", dtInteger, c_arDateIntegerCurrent, 1, "FirstWorkingDayOfMon", "Calendar"},
    {327, "LastWorkingDayOfMonth", dtInteger, c_arDateIntegerCurrent, 1, "LastWorkingDayOfMont", "Calendar"},
    {328, "FirstWorkingDayOfYear", dtInteger, c_arDateIntegerCurrent, 1, "FirstWorkingDayOfYea", "Calendar"},
    {329, "LastWorkingDayOfYear", dtInteger, c_arDateIntegerCurrent, 1, "LastWorkingDayOfYear", "Calendar"},
    {330, "IsWorkingDay", dtBoolean, c_arDateIntegerCurrent, 1, "IsWorkingDay", "Calendar"},
    {331, "CalcWorkingDate", dtInteger, c_arDateParamIntegerDaysParamInteger, 0, "CalcWorkingDate", "Calendar"},
    {332, "QuarterStart", dtInteger, c_arDateParamInteger, 0, "QuarterStart", "Calendar"},
    {333, "QuarterEnd", dtInteger, c_arDateParamInteger, 0, "QuarterEnd", "Calendar"},
    {334, "LastTradeResult", dtFloat, {}, 0, "ReturnsLastClosedTradeResult", "Execution"},
    {335, "AvgTradeResult", dtFloat, c_arOpenResultBooleanFalse, 1, "ReturnsTheAvgResultAllTrades", "Execution"},
    {336, "AvgTradeResultDaily", dtFloat, c_arOpenResultBooleanFalse, 1, "ReturnsTheAvgResultDailyTrades", "Execution"},
    {337, "AutomationResult", dtFloat, c_arOpenResultBooleanFalse, 1, "ReturnsTheResultExecution", "Execution"},
    {338, "BuyStop", dtVoid, c_arParamsBuyStop, 3, "BuyStop", "Execution"},
    {339, "SellShortStop", dtVoid, c_arParamsBuyStop, 3, "SellShortStop", "Execution"},
    {340, "BuyLimit", dtVoid, c_arParamsBuyLimit, 2, "BuyLimit", "Execution"},
    {341, "SellShortLimit", dtVoid, c_arParamsBuyLimit, 2, "SellShortLimit", "Execution"},
    {342, "AssetState", dtInteger, {}, 0, "AssetState", "Calendar"},
};

// Stops the build when a row is added or dropped without updating the count. The 95 numbered plots
// are not included: they are generated in BuildBasicFunctions and have no rows here.
static_assert(std::size(c_arBasicFunctions) == 226);

// Pairs a function ID with its help page. Rows are needed just for IDs with a page of their own,
// since LibraryHelpPages gives all the others "*.htm".
struct THelpPage {
  // Used directly as an array index when LibraryHelpPages is built, so it must lie between 0 and
  // c_nLibraryFunctionCount - 1.
  std::int32_t nID;
  // A view of a string literal, which lives as long as the program; a view of a temporary string
  // would dangle.
  std::string_view strPage;
};

// The pages other than "*.htm".
constexpr THelpPage c_arHelpPages[] = {
    {0, "Plot.htm"},
    {1, "Round.htm"},
    {2, "CurrentBar.htm"},
    {3, "Power.htm"},
    {4, "Sqrt.htm"},
    {5, "PaintBar.htm"},
    {14, "Isbought.htm"},
    {15, "Buyprice.htm"},
    {16, "Issold.htm"},
    {17, "Sellprice.htm"},
    {18, "Plot.htm"},
    {19, "Plot.htm"},
    {20, "Plot.htm"},
    {21, "Func_ABS.htm"},
    {22, "Func_COS.htm"},
    {23, "Func_SIN.htm"},
    {24, "Func_Random.htm"},
    {25, "LastBarOnChart.htm"},
    {26, "RGB.htm"},
    {27, "Func_EXP.htm"},
    {29, "Funcao_Alert.htm"},
    {35, "Range.htm"},
    {36, "Factorial.htm"},
    {37, "Round2Fraction.htm"},
    {38, "GCD.htm"},
    {44, "MinutesToTime.htm"},
    {45, "MedianPrice.htm"},
    {46, "Leader.htm"},
    {48, "Combination.htm"},
    {49, "AvgPrice.htm"},
    {50, "Permutation.htm"},
    {51, "DaysToExpiration.htm"},
    {52, "Next3rdFriday.htm"},
    {53, "CloseD.htm"},
    {54, "HighD.htm"},
    {55, "LowD.htm"},
    {56, "OpenD.htm"},
    {57, "CloseM.htm"},
    {58, "HighM.htm"},
    {59, "LowM.htm"},
    {60, "OpenM.htm"},
    {61, "CloseY.htm"},
    {62, "HighY.htm"},
    {63, "LowY.htm"},
    {64, "OpenY.htm"},
    {65, "CloseW.htm"},
    {66, "HighW.htm"},
    {67, "LowW.htm"},
    {68, "OpenW.htm"},
    {69, "C_Doji.htm"},
    {70, "CalcDate.htm"},
    {71, "CalcTime.htm"},
    {76, "LastCalcDate.htm"},
    {77, "LastCalcTime.htm"},
    {78, "LastDayOfMonth.htm"},
    {87, "C_ShootingStar.htm"},
    {95, "C_Hammer_HangingMan.htm"},
    {168, "Plot.htm"},
    {169, "Plot.htm"},
    {170, "Plot.htm"},
    {171, "Plot.htm"},
    {172, "Plot.htm"},
    {173, "Plot.htm"},
    {174, "Plot.htm"},
    {175, "Plot.htm"},
    {176, "Plot.htm"},
    {177, "Plot.htm"},
    {178, "Plot.htm"},
    {179, "Plot.htm"},
    {180, "Plot.htm"},
    {181, "Plot.htm"},
    {182, "Plot.htm"},
    {183, "Plot.htm"},
    {184, "Plot.htm"},
    {185, "Plot.htm"},
    {186, "Plot.htm"},
    {187, "Plot.htm"},
    {188, "Plot.htm"},
    {189, "Plot.htm"},
    {190, "Plot.htm"},
    {191, "Plot.htm"},
    {192, "Plot.htm"},
    {193, "Plot.htm"},
    {194, "Plot.htm"},
    {195, "Plot.htm"},
    {196, "Plot.htm"},
    {197, "Plot.htm"},
    {198, "Plot.htm"},
    {199, "Plot.htm"},
    {200, "Plot.htm"},
    {201, "Plot.htm"},
    {202, "Plot.htm"},
    {203, "Plot.htm"},
    {204, "Plot.htm"},
    {205, "Plot.htm"},
    {206, "Plot.htm"},
    {207, "Plot.htm"},
    {208, "Plot.htm"},
    {209, "Plot.htm"},
    {210, "Plot.htm"},
    {211, "Plot.htm"},
    {212, "Plot.htm"},
    {213, "Plot.htm"},
    {214, "Plot.htm"},
    {215, "Plot.htm"},
    {216, "Plot.htm"},
    {217, "Plot.htm"},
    {218, "Plot.htm"},
    {219, "Plot.htm"},
    {220, "Plot.htm"},
    {221, "Plot.htm"},
    {222, "Plot.htm"},
    {223, "Plot.htm"},
    {224, "Plot.htm"},
    {225, "Plot.htm"},
    {226, "Plot.htm"},
    {227, "Plot.htm"},
    {228, "Plot.htm"},
    {229, "Plot.htm"},
    {230, "Plot.htm"},
    {231, "Plot.htm"},
    {232, "Plot.htm"},
    {233, "Plot.htm"},
    {234, "Plot.htm"},
    {235, "Plot.htm"},
    {236, "Plot.htm"},
    {237, "Plot.htm"},
    {238, "Plot.htm"},
    {239, "Plot.htm"},
    {240, "Plot.htm"},
    {241, "Plot.htm"},
    {242, "Plot.htm"},
    {243, "Plot.htm"},
    {244, "Plot.htm"},
    {245, "Plot.htm"},
    {246, "Plot.htm"},
    {247, "Plot.htm"},
    {248, "Plot.htm"},
    {249, "Plot.htm"},
    {250, "Plot.htm"},
    {251, "Plot.htm"},
    {252, "Plot.htm"},
    {253, "Plot.htm"},
    {254, "Plot.htm"},
    {255, "Plot.htm"},
    {256, "Plot.htm"},
    {257, "Plot.htm"},
    {258, "Plot.htm"},
    {259, "Plot.htm"},
    {260, "Plot.htm"},
    {261, "Plot.htm"},
    {262, "Plot.htm"},
    {263, "Plot.htm"},
    {342, "AssetState.htm"},
};

// Spreads the sparse list into an array indexed by function ID, so that a lookup is a single read.
// It is evaluated by the compiler, which means an ID outside the array breaks the build instead of
// writing past the end at run time.
constexpr auto LibraryHelpPages = [] {
  std::array<std::string_view, c_nLibraryFunctionCount> pages{};
  // The fallback has to be written first, because the next loop overwrites the slots that have a
  // page. ID 39, TrueHigh, has no row in c_arHelpPages and so keeps "*.htm".
  for (auto& page : pages) page = "*.htm";
  // If an ID were listed twice, the later row would win without any message.
  for (const auto& help : c_arHelpPages) pages[static_cast<std::size_t>(help.nID)] = help.strPage;
  return pages;
}();

// The row with this ID triggers the numbered plots: BuildBasicFunctions inserts them just before
// it.
constexpr std::int32_t c_nPlotNID = 263;
// The first and last ID are both included, giving 262 - 168 + 1 = 95 functions. The name's number
// is the ID minus 163, so 168 becomes Plot5 and 262 becomes Plot99; Plot and Plot2 to Plot4 have
// rows and IDs of their own.
constexpr std::int32_t c_nFirstNumberedPlot = 168;
constexpr std::int32_t c_nLastNumberedPlot = 262;

// One list serves all 95 numbered plots, since the plot number is in the function ID and only the
// value is passed.
constexpr TBasicParamRow c_arNumberedPlotParams[] = {{"Valor", dtFloat}};

// Every key of the unit's table that it fetches, besides the description keys of the rows.
constexpr std::string_view c_arCategoryKeys[] = {"Graphic", "Execution", "Mathematic", "Calendar", "Candlestick",
                                                 "Book",    "Options",   "Utils",      "Alarms",   "Screening"};
// Must contain every first member used with pnText or pnTextSuffix in the parameter lists. A key
// left out is never fetched, and Text then returns an empty string as the parameter's name.
constexpr std::string_view c_arParameterKeys[] = {"ConsideratedLevels", "tr_Value",  "tr_PrecisionDigits",
                                                  "tr_Digits",          "DateParam", "DaysParam"};
// No catalogue row refers to these keys. They are fetched with the rest so that messages can be
// read through the same Text method.
constexpr std::string_view c_arErrorKeys[] = {"InvalidPlotNError", "BuyStopError",      "SellStopError",
                                              "BuyStopSideError",  "SellStopSideError", "VerticalLineError"};

// Shown untranslated as both description and category of a row whose description key is empty;
// LoteFloat is such a row.
constexpr std::string_view c_strDeprecated = "Deprecated";
// The module name under which Translate looks up every key of this table. A different spelling
// would make all the lookups go to another module.
constexpr std::string_view c_strModule = "LanguageBasicLibraryU";

// Line breaks in this text are line feed then carriage return.
std::string FormatDailyResult(const std::string& text) {
  // The translated text is used as a format pattern, so its content decides at run time whether
  // formatting works. Catching the exception keeps one badly formed translation from stopping the
  // construction of the whole text table.
  try {
    // Three places are filled in order: the first with a double break, which leaves a blank line,
    // the other two with a single break.
    return Format(text, "\n\r\n\r", "\n\r", "\n\r");
  } catch (const std::exception&) {
    return text;  // a translation without the three places
  }
}

// Gives TRunTable the function that builds the texts. The lambda is needed because a constructor
// cannot be passed as a function. The type has no arguments, so ProcessWide can name it as a
// template parameter.
struct TBasicLibraryTexts : TRunTable<TLanguageBasicLibraryTexts> {
  TBasicLibraryTexts() : TRunTable([] { return TLanguageBasicLibraryTexts(); }) {}
};

// Turns one constant row into the record that a function description keeps. Texts is needed for
// rows whose name is a key; for fixed names it is not read.
ParamRec MakeParam(const TBasicParamRow& row, const TLanguageBasicLibraryTexts& texts) {
  ParamRec param;
  // pnFixed copies the name as written, and pnText replaces the key by its translation.
  // pnTextSuffix adds the suffix after translating, so "tr_Value" with "_1" gives the translated
  // word followed by "_1".
  switch (row.Naming) {
    case TParamNaming::pnFixed: param.Name = row.strName; break;
    case TParamNaming::pnText: param.Name = texts.Text(row.strName); break;
    case TParamNaming::pnTextSuffix: param.Name = texts.Text(row.strName) + std::string(row.strSuffix); break;
  }
  // The declared type is kept separately from the default, which is stored as a number whatever
  // the type: a Boolean or float parameter may well carry -9999.
  param.ParamType = row.Type;
  param.DefaultValue = row.nDefault;
  // Value normally starts equal to the default. With the unset flag it starts as c_nNoValue while
  // DefaultValue keeps the real default, so for tr_Digits the pair is 2 and c_nNoValue.
  param.Value = row.bValueUnset ? c_nNoValue : row.nDefault;
  // Both text fields start from the same string; the row has no way to give them different ones.
  param.DefaultStr = param.ValueStr = row.strDefault;
  param.IsVarParam = row.bVar;
  return param;
}

// Builds one catalogue entry with its description. BuildBasicFunctions calls it for table rows and
// for numbered plots alike, so both get the same key, help page and parameter handling.
// Description and category arrive already translated.
TBasicFunction MakeFunction(std::int32_t nID, const std::string& strPrettyName, TLanguageDataType Result,
                            std::span<const TBasicParamRow> Params, std::int32_t nOptional,
                            const std::string& strDescription, const std::string& strCategory,
                            const TLanguageBasicLibraryTexts& texts) {
  // The description is identified by the normalised name, while the returned entry keeps the
  // spelling of the catalogue.
  const auto key = TLanguageSymbolTable::NormalizeName(strPrettyName);
  auto description = std::make_shared<TLanguageFunctionDescription>(key, StrategyKind::skUser, nullptr, nullptr,
                                                                    nullptr, nullptr, std::string(), key);
  description->SetSummary({strDescription});
  // The page is looked up by ID, not by name. Two names with one ID, such as Lote and LoteFloat
  // with 290, therefore get the same page.
  description->SetHelp(std::string(LibraryHelpPage(nID)));
  description->SetCategories({strCategory});
  // Parameters are added in row order, which fixes the argument positions.
  for (const auto& param : Params) description->AddParameter(MakeParam(param, texts));
  // The count is passed on only when it is not zero; otherwise the description keeps the count it
  // was created with.
  if (nOptional != 0) description->SetOptionalParamCount(nOptional);
  // The description is moved into the entry, so its ownership passes to the list without another
  // reference being counted.
  return {strPrettyName, Result, nID, std::move(description)};
}

// Builds the whole list in registration order: table rows as they stand, with the numbered plots
// put in before PlotN. TBasicFunctions passes this function to its TRunTable as the builder.
std::vector<TBasicFunction> BuildBasicFunctions() {
  // Holding the pointer for the whole build keeps the texts alive, even if ReleaseBasicLibrary
  // lets go of the shared table meanwhile. The references returned by Text depend on that.
  const auto texts = LanguageBasicLibraryTexts();
  std::vector<TBasicFunction> functions;
  // Reserves room for every name at once. The number affects just the allocation; the vector still
  // grows if there are more entries.
  functions.reserve(c_nBasicFunctionNameCount);
  for (const auto& row : c_arBasicFunctions) {
    // The row for PlotN is not replaced: after the 95 numbered plots have been added, the code
    // below adds PlotN as well. The numbered ones take their texts from the keys "Plot" and
    // "Graphic".
    if (row.nID == c_nPlotNID)
      for (auto nID = c_nFirstNumberedPlot; nID <= c_nLastNumberedPlot; ++nID)
        functions.push_back(MakeFunction(nID, "Plot" + std::to_string(nID - 163), dtVoid, c_arNumberedPlotParams, 0,
                                         texts->Text("Plot"), texts->Text("Graphic"), *texts));
    // An empty description key is the marker for a deprecated name. Its category key is then
    // ignored too, so such a row may leave both empty.
    const bool bDeprecated = row.strDescriptionKey.empty();
    // One branch creates a new string, so the whole conditional yields a string by value, and the
    // const reference keeps it alive until the end of the loop pass. Today is picked out by name
    // and takes TodayText instead of the text under its row's key.
    const auto& description = bDeprecated              ? std::string(c_strDeprecated)
                              : row.strName == "Today" ? texts->TodayText()
                                                       : texts->Text(row.strDescriptionKey);
    // The category is looked up by key like the description. It has to be one of c_arCategoryKeys,
    // or the function appears under an empty category.
    const auto category = bDeprecated ? std::string(c_strDeprecated) : texts->Text(row.strCategoryKey);
    functions.push_back(MakeFunction(row.nID, std::string(row.strName), row.Result, row.Params, row.nOptional,
                                     description, category, *texts));
  }
  return functions;
}

// Wraps the finished list in the same kind of table as the texts. Building it asks for the texts,
// so the dependency runs from this table to the other and must not be made mutual.
struct TBasicFunctions : TRunTable<std::vector<TBasicFunction>> {
  TBasicFunctions() : TRunTable(BuildBasicFunctions) {}
};

}  // namespace

// The span points at constant data of static storage, so callers may keep it for as long as they
// like. It covers the table rows and not the numbered plots, which exist only in the list from
// BasicFunctions.
std::span<const TBasicFunctionRow> BasicFunctionRows() { return c_arBasicFunctions; }

// Accepts any ID: 21 gives "Func_ABS.htm", while 39 has no page of its own and gives "*.htm". The
// result views a literal and need not be copied to stay valid.
std::string_view LibraryHelpPage(std::int32_t nID) {
  // Has to come before the array access. A negative ID turned into an unsigned index would become
  // a huge number; -1 is answered with "*.htm" here.
  if (nID < 0 || nID >= c_nLibraryFunctionCount) return "*.htm";
  return LibraryHelpPages[static_cast<std::size_t>(nID)];
}

// Translates everything up front, so that Text can be a plain const lookup afterwards. A key added
// anywhere in the catalogue must be reached by one of the fetches below, because nothing is
// translated later on demand.
TLanguageBasicLibraryTexts::TLanguageBasicLibraryTexts() {
  const auto fetch = [&](std::string_view key) {
    // Many keys occur more than once: "Power" serves Power and PowerF, "VerticalLine" serves both
    // vertical line functions. The check avoids translating them again and keeps the first result.
    if (m_dctTexts.contains(key)) return;
    auto text = Translate(c_strModule, key);
    // The one text that has places to fill in. Formatting it before it is stored means readers of
    // Text get the finished wording.
    if (key == "DailyResult") text = FormatDailyResult(text);
    m_dctTexts.emplace(key, std::move(text));
  };
  // The numbered plots have no rows, yet BuildBasicFunctions reads this key for each of them, so
  // it is fetched by name.
  fetch("Plot");
  // Rows with an empty key are skipped: their text is the constant "Deprecated", and an empty key
  // has nothing to look up.
  for (const auto& row : c_arBasicFunctions)
    if (!row.strDescriptionKey.empty()) fetch(row.strDescriptionKey);
  // Kept outside the map because the key "CurrentDate" already belongs to the CurrentDate function
  // there. BuildBasicFunctions reads this member for the row named Today.
  m_strToday = Translate(c_strModule, "CurrentDate");
  // Categories come from their own list and not from the rows, so a row with a new category also
  // needs its key added to c_arCategoryKeys.
  for (const auto key : c_arCategoryKeys) fetch(key);
  for (const auto key : c_arParameterKeys) fetch(key);
  for (const auto key : c_arErrorKeys) fetch(key);
}

// Returns a reference into the map, which stays valid only while the table exists; callers should
// hold the shared pointer for as long as they use it. An unknown key is no error and gives an
// empty string.
const std::string& TLanguageBasicLibraryTexts::Text(std::string_view strKey) const {
  // Static, so that the reference returned for a missing key outlives the call.
  static const std::string c_strNone;
  const auto found = m_dctTexts.find(strKey);
  return found == m_dctTexts.end() ? c_strNone : found->second;
}

// Callers share one read-only table. A pointer obtained here keeps its table alive after
// ReleaseBasicLibrary has been called.
std::shared_ptr<const TLanguageBasicLibraryTexts> LanguageBasicLibraryTexts() {
  return ProcessWide<TBasicLibraryTexts>().Get();
}

// The first use needs the texts as well, because the list is built from them. The entries are
// const for callers, since all of them see the same list.
std::shared_ptr<const std::vector<TBasicFunction>> BasicFunctions() { return ProcessWide<TBasicFunctions>().Get(); }

// The functions go first and the texts second, the reverse of the order in which they depend on
// each other. Anyone still holding a shared pointer keeps that data until the pointer is dropped.
void ReleaseBasicLibrary() {
  ProcessWide<TBasicFunctions>().Release();
  ProcessWide<TBasicLibraryTexts>().Release();
}

// Enters each catalogue function into this symbol table as an identifier. The list itself is
// shared, but every table gets name records of its own from AllocName.
void TLanguageSymbolTable::RegisterBasicFunctions() {
  // The local pointer keeps the list alive during the loop, whatever happens to the process-wide
  // table in the meantime.
  const auto functions = BasicFunctions();
  for (const auto& function : *functions) {
    const auto name = AllocName();
    // Receives the catalogue spelling, the same as strPrettyName below; the normalised form is
    // found in the description.
    name->strName = function.strPrettyName;
    name->Token = TLanguageToken::tkIdentifier;
    name->Id_Type = IDType::Function_Type;
    // Holds the result type of the function. Those that return nothing, such as Plot, have dtVoid
    // here.
    name->Id_DataType = function.Result;
    // For a function this field carries the catalogue ID, the same number that c_arBarFunctions
    // pairs with a body: BarCount gets 273. Names with a common ID, like Lote and LoteFloat, lead
    // to the same function.
    name->nOffset = function.nID;
    name->strPrettyName = function.strPrettyName;
    // Refers to the one description of the shared list, so a change made through one symbol table
    // would show in all the others.
    name->FunctionDesc = function.Description;
    // Comes last, so the name is completely filled in before the table receives it. Names are
    // added in list order, with Plot5 to Plot99 between ConsoleLog and PlotN.
    AddName(name, SymbolTableType::sstDefault);
  }
}

}  // namespace velmar
