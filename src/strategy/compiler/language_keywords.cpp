// What RegisterKeywords enters: keywords, type names, price series and named constants. It runs once per process on
// the table that every new table copies (see RegisterKeywords).
#include "strategy/compiler/language_keywords.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/numbers.h"
#include "strategy/compiler/language_symbol_table.h"
#include "strategy/library/language_indicator_functions.h"

namespace velmar {

// The position is the token code: RegisterLanguage casts the index to TLanguageToken, so the order
// must match the first 27 enumerators. The full stop at 25, for example, becomes tkProgramEnd.
// Inserting a word in the middle would shift the meaning of all that follow.
const std::string_view c_arEnglishKeywords[27] = {
    "IF",    "THEN",  "ELSE",  "FOR",   "TO",   "DOWNTO", "DO",       "WHILE",     "REPEAT",
    "UNTIL", "BEGIN", "END",   "INPUT", "VAR",  "CONST",  "FUNCTION", "PROCEDURE", "AND",
    "OR",    "NOT",   "ARRAY", "OF",    "TRUE", "FALSE",  "ASSET",    ".",         "INITIALIZATION"};

// Runs parallel to the English table, one word for each token code. ATE stands twice, at 4 for
// tkTo and at 9 for tkUntil. DOWNTO, VAR, CONST, ARRAY and the full stop repeat the English entry,
// which keeps the positions aligned. The words are written without accents, as the symbol keys are
// folded.
const std::string_view c_arPortugueseKeywords[27] = {
    "SE",     "ENTAO", "SENAO",      "PARA",  "ATE",   "DOWNTO", "FACA",         "ENQUANTO", "REPITA", "ATE",
    "INICIO", "FIM",   "PARAMETRO",  "VAR",   "CONST", "FUNCAO", "PROCEDIMENTO", "E",        "OU",     "NAO",
    "ARRAY",  "DE",    "VERDADEIRO", "FALSO", "ATIVO", ".",      "INICIALIZACAO"};

namespace {

// Several names may lead to one data type, as FLOAT, REAL and SERIE do.
struct TTypeName {
  std::string_view strName;
  TLanguageDataType DataType;
};

// SERIE is registered as FLOAT: a series variable holds floats.
constexpr TTypeName c_arTypeNames[] = {
    {"INTEGER", TLanguageDataType::dtInteger},  {"FLOAT", TLanguageDataType::dtFloat},
    {"BOOLEAN", TLanguageDataType::dtBoolean},  {"SERIE", TLanguageDataType::dtFloat},
    {"STRING", TLanguageDataType::dtString},    {"VOID", TLanguageDataType::dtVoid},
    {"ERROR", TLanguageDataType::dtError},      {"ASSET", TLanguageDataType::dtAsset},
    {"INTEIRO", TLanguageDataType::dtInteger},  {"REAL", TLanguageDataType::dtFloat},
    {"BOOLEANO", TLanguageDataType::dtBoolean}, {"SERIE", TLanguageDataType::dtFloat},
    {"STRING", TLanguageDataType::dtString},    {"VOID", TLanguageDataType::dtVoid},
    {"ERRO", TLanguageDataType::dtError},       {"ATIVO", TLanguageDataType::dtAsset},
};

// The position modulo 6 becomes nEntryPos, so both halves must keep the order close, volume,
// quantity, open, high, low. MAXIMA at index 10 gives 4, the same as HIGH at index 4. An
// additional name would need a complete group of six.
constexpr std::string_view c_arPriceSeries[] = {"CLOSE",      "VOLUME", "QUANTITY",   "OPEN",     "HIGH",   "LOW",
                                                "FECHAMENTO", "VOLUME", "QUANTIDADE", "ABERTURA", "MAXIMA", "MINIMA"};

// The value is written beside the name because it can't be derived from the position: itVarInv is
// 16 although it comes right after itKagiChart with 14. Names in both languages share a value, as
// otLimit and otLimitada do with 2.
struct TIntegerConstant {
  std::string_view strName;
  std::int64_t nValue;
};

// Both names of a colour share one value, so a change of shade reaches the two languages together.
struct TColorConstant {
  std::string_view strEnglish;
  std::string_view strPortuguese;
  std::int64_t nValue;
};

// The low byte is red and the high byte blue: clMaroon is 0x000080 and clNavy 0x800000. A value
// doesn't identify one name, since clSilver and clLtGray are both 0xC0C0C0, and clGray and
// clDkGray both 0x808080.
constexpr TColorConstant c_arColors[] = {
    {"clBlack", "clPreto", 0x000000},
    {"clMaroon", "clMarrom", 0x000080},
    {"clGreen", "clVerde", 0x509811},
    {"clOlive", "clVerdeOliva", 0x008080},
    {"clNavy", "clAzulMarinho", 0x800000},
    {"clPurple", "clPurpura", 0xCD3199},
    {"clTeal", "clAzulPetroleo", 0x808000},
    {"clGray", "clCinza", 0x808080},
    {"clSilver", "clPrata", 0xC0C0C0},
    {"clRed", "clVermelho", 0x3030CC},
    {"clLime", "clVerdeLimao", 0x00FF00},
    {"clYellow", "clAmarelo", 0x31BDCD},
    {"clBlue", "clAzul", 0xCD7A31},
    {"clFuchsia", "clFucsia", 0xCC4FD5},
    {"clAqua", "clAzulClaro", 0xA8CD31},
    {"clLtGray", "clCinzaClaro", 0xC0C0C0},
    {"clDkGray", "clCinzaEscuro", 0x808080},
    {"clWhite", "clBranco", 0xFFFFFF},
    {"clMoneyGreen", "clVerdeClaro", 0xC0DCC0},
    {"clSkyBlue", "clAzulCeleste", 0xF0CAA6},
    {"clCream", "clCreme", 0xF0FBFF},
    {"clMedGray", "clCinzaMedio", 0xA4A0A0},
    {"clOrange", "clLaranja", 0x2468E5},
};

// English names first, then the Portuguese ones of the groups that have them.
constexpr TIntegerConstant c_arIntegerConstants[] = {
    {"otMarket", 1},       {"otLimit", 2},
    {"otStopLimit", 3},    {"otMercado", 1},
    {"otLimitada", 2},     {"otStopLimitada", 3},
    {"osBuy", 1},          {"osSell", 2},
    {"osCompra", 1},       {"osVenda", 2},
    {"esFechado", 0},      {"esLeilaoAbertura", 1},
    {"esPregao", 2},       {"esLeilaoFechamento", 3},
    {"esAfterMarket", 4},  {"itTrade", 0},
    {"itMinute", 1},       {"itDaily", 2},
    {"itWeekly", 3},       {"itMonthly", 4},
    {"itYearly", 5},       {"itAggressor", 6},
    {"itLote", 7},         {"itVariation", 8},
    {"itInversion", 9},    {"itQtd", 10},
    {"itRenko", 11},       {"itRange", 12},
    {"itPointFigure", 13}, {"itKagiChart", 14},
    {"itVarInv", 16},      {"itSecond", 17},
    {"optCall", 3},        {"optPut", 2},
    {"posBottom", 0},      {"posCenter", 1},
    {"posTop", 2},         {"posPrice", 3},
    {"igLine", 0},         {"igHistogram", 1},
    {"psSolid", 0},        {"psDash", 1},
    {"psDot", 2},          {"psDashDot", 3},
    {"psDashDotDot", 4},   {"vtFinancial", 0},
    {"vtQuantity", 1},     {"vtTrades", 2},
    {"kaArithmetic", 0},   {"kaExponential", 1},
    {"kaWelles", 2},       {"kaWeighted", 3},
    {"kaADX", 4},          {"tvClose", 0},
    {"tvOpen", 1},         {"tvMax", 2},
    {"tvMin", 3},          {"tpTopLeft", 0},
    {"tpTopRight", 1},     {"tpBottomLeft", 2},
    {"tpBottomRight", 3},
};

// Holds only the floating-point value; the integer form that the record also carries is computed
// during registration.
struct TFloatConstant {
  std::string_view strName;
  double dValue;
};

// The last two entries are the bounds of a 64-bit integer as doubles. The upper one, 2^63 - 1, has
// no exact double and is written as 2^63, which is one more than an integer can hold;
// NearestWithinInt64 deals with that.
constexpr TFloatConstant c_arMathConstants[] = {
    {"Math_PI", 3.141592653589793},
    {"Math_Sqrt2", 1.4142135623730951},
    {"Math_Euler", 2.718281828459045},
    {"Math_Log2E", 1.4426950408889634},
    {"Math_Log10E", 0.4342944819032518},
    {"Math_Ln2", 0.6931471805599453},
    {"Math_Ln10", 2.302585092994046},
    {"Math_PI_Div2", 1.5707963267948966},
    {"Math_PI_Div4", 0.7853981633974483},
    {"Math_1DivPI", 0.3183098861837907},
    {"Math_2DivPI", 0.6366197723675814},
    {"Math_2DivSqrtPI", 1.1283791670955126},
    {"Math_1DivSqrt2", 0.7071067811865476},
    {"Math_SqrtPI", 1.772453850905516},
    {"Math_EulerMascheroni", 0.5772156649015329},
    {"Math_Phi", 1.618033988749895},
    {"Math_EmbreeTrefethen", 0.70258},
    {"Math_FeigenbaumDelta", 4.66920160910299},
    {"Math_FeigenbaumAlpha", 2.5029078750958926},
    {"Math_TwinPrime", 0.6601618158468696},
    {"Math_MeisselMertens", 0.26149721284764277},
    {"Math_BrunTwinPrimes", 1.9021605823},
    {"Math_BrunQuadruples", 0.87058838},
    {"Math_BruijnNewman", -2.7E-9},
    {"Math_Catalan", 0.915965594177219},
    {"Math_LandauRamanujan", 0.7642236535892206},
    {"Math_Viswanath", 1.13198824},
    {"Math_Legendre", 1.08366},
    {"Math_RamanujanSoldner", 1.4513692348838105},
    {"Math_ErdosBorwein", 1.6066951524152917},
    {"Math_Liouville", 0.110001},
    {"Math_MinInt", -9.223372036854776E18},
    {"Math_MaxInt", 9.223372036854776E18},
};

// The code is text even where it looks like a number, because letters, signs and codes of several
// digits occur side by side.
struct TFeedConstant {
  std::string_view strName;
  std::string_view strCode;
};

// The case of a code matters: M and m, N and n, and L and l belong to different feeds. The codes
// 1, 6 and 16 are distinct as well, so they have to be compared as whole strings. The double
// backslash is a single character in the value.
constexpr TFeedConstant c_arFeeds[] = {
    {"feedBCB", "A"},
    {"feedBovespa", "B"},
    {"feedCambio", "D"},
    {"feedEconomic", "E"},
    {"feedBMFSynthetic", "#"},
    {"feedBMF", "F"},
    {"feedDowJones", "X"},
    {"feedCME", "M"},
    {"feedNYMEX", "l"},
    {"feedCOMEX", "m"},
    {"feedCBOT", "n"},
    {"feedNasdaq", "N"},
    {"feedPioneer", "P"},
    {"feedNyse", "Y"},
    {"feedNovaDAX", "L"},
    {"feedKalmirr", "105"},
    {"feedBinance", "Q"},
    {"feedBinanceFuture", "U"},
    {"feedFTX", "S"},
    {"feedSaxo", "W"},
    {"feedMercadoBtc", "Z"},
    {"feedHarrowen", "T"},
    {"feedBinanceUS", "1"},
    {"feedBinanceCoin", "3"},
    {"feedBinanceVanilla", "5"},
    {"feedHarrowen2", "6"},
    {"feedHarrowen3", "7"},
    {"feedHarrowen4", "8"},
    {"feedHarrowen5", "9"},
    {"feedOXR", "O"},
    {"feedAmex", "116"},
    {"feedPellorin", "106"},
    {"feedBitfinex", "!"},
    {"feedDeribit", "$"},
    {"feedHarrowenv2", "+"},
    {"feedBitso", "&"},
    {"feedTovarCrypto", "="},
    {"feedBitget", "["},
    {"feedBtcTrade", "J"},
    {"feedMetrics", "K"},
    {"feedAggregated", "4"},
    {"feedKestova", "R"},
    {"feedOrrin", "16"},
    {"feedKestovaPRO", "\\"},
    {"feedDervona", "98"},
    {"feedLumbrel", "100"},
    {"feedOrvanex", "101"},
};

// The usual three-way convention: negative for less, zero for equal, positive for greater.
constexpr TIntegerConstant c_arComparisonResults[] = {
    {"LessThanValue", -1},
    {"EqualsValue", 0},
    {"GreaterThanValue", 1},
};

// Converting a double outside the 64-bit range to an integer is undefined in C++, so both ends are
// tested before rounding. 2^63 itself is already too large and gives the maximum, hence the >=.
// -2^63 is exactly the minimum and fits, hence the strict < on the other side. Math_PI simply
// becomes 3.
std::int64_t NearestWithinInt64(double dValue) {
  if (dValue >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
  if (dValue < -0x1p63) return std::numeric_limits<std::int64_t>::min();
  return Round(dValue);
}

}  // namespace

// Fills the default scope in a fixed order. The keywords come first because the second step
// changes records that the first has entered, and the type names follow only after that. Each
// entry takes the same path through add: a record is allocated, receives its key, is completed by
// the caller's fill and is then handed to AddName.
void TLanguageSymbolTable::RegisterLanguage() {
  const auto add = [&](std::string_view strName, auto&& fill) {
    const auto name = AllocName();
    name->strName = strName;
    // The fill runs before AddName, so the record is complete when it enters the table. It gets
    // the record by reference and sets only the fields that matter for its group.
    fill(*name);
    AddName(name, SymbolTableType::sstDefault);
  };
  // 1. Keywords; the Portuguese words equal to the English ones are dropped, and the second ATE hangs on the first.
  for (const auto* keywords : {c_arEnglishKeywords, c_arPortugueseKeywords})
    for (int nToken = 0; nToken < 27; ++nToken)
      add(keywords[nToken], [&](NameRecord& name) { name.Token = static_cast<TLanguageToken>(nToken); });

  // 2. The Boolean words are constants, and ASSET an asset constant.
  const auto change = [&](std::string_view strName, auto&& fill) { fill(*FindName(strName, true)); };
  // The words must be present in the keyword tables, since change dereferences what FindName
  // returns. The Token isn't touched, so they keep tkTrue and tkFalse while gaining a type and a
  // value.
  for (const auto word : {"TRUE", "VERDADEIRO", "FALSE", "FALSO"}) {
    // word is a plain character pointer; wrapping the other side in a string_view makes this a
    // comparison of text instead of addresses.
    const bool bTrue = word == std::string_view("TRUE") || word == std::string_view("VERDADEIRO");
    change(word, [&](NameRecord& name) {
      name.Id_DataType = TLanguageDataType::dtBoolean;
      name.Id_Type = IDType::Constant_Type;
      // Both number fields are set, so the constant reads the same as an integer and as a float.
      // Record equality looks at nValue for a Boolean.
      name.nValue = bTrue ? 1 : 0;
      name.dValue = bTrue ? 1.0 : 0.0;
    });
  }
  // This has to come before the type names are entered: at this point ASSET stands only for the
  // keyword, while the next step registers a second record under the same word.
  change("ASSET", [](NameRecord& name) {
    name.Id_DataType = TLanguageDataType::dtAsset;
    name.Id_Type = IDType::Constant_Type;
    name.nValue = 0;
    name.dValue = 0;
  });

  // 3. Type names.
  for (const auto& type : c_arTypeNames)
    add(type.strName, [&](NameRecord& name) {
      name.Token = TLanguageToken::tkTypeName;
      // For a type name this is the type that the word denotes, not the type of a value, and no
      // Id_Type is set because the name is neither a variable nor a constant.
      name.Id_DataType = type.DataType;
    });

  // 4. Price series.
  for (std::size_t i = 0; i < std::size(c_arPriceSeries); ++i)
    add(c_arPriceSeries[i], [&](NameRecord& name) {
      name.Token = TLanguageToken::tkIdentifier;
      name.Id_DataType = TLanguageDataType::dtFloat;
      name.Id_Type = IDType::Variable_Type;
      name.Serie = SerieType::DataSerie;
      // FECHAMENTO at index 6 gives 0 and MINIMA at index 11 gives 5, so each Portuguese name
      // reads the same series as its English counterpart.
      name.nEntryPos = static_cast<std::int32_t>(i % 6);
    });

  // 5. Named integer constants.
  const auto addInteger = [&](std::string_view strName, std::int64_t nValue) {
    add(strName, [&](NameRecord& name) {
      // The token is the one for a number, so a named constant arrives as a numeric literal would,
      // with its value already in the record.
      name.Token = TLanguageToken::tkNumber;
      name.Id_DataType = TLanguageDataType::dtInteger;
      name.Id_Type = IDType::Constant_Type;
      name.nValue = nValue;
    });
  };
  // All English colour names are entered before the first Portuguese one, which is why the table
  // is walked twice.
  for (const auto& color : c_arColors) addInteger(color.strEnglish, color.nValue);
  for (const auto& color : c_arColors) addInteger(color.strPortuguese, color.nValue);
  for (const auto& constant : c_arIntegerConstants) addInteger(constant.strName, constant.nValue);

  // 6. Mathematical constants.
  for (const auto& constant : c_arMathConstants)
    add(constant.strName, [&](NameRecord& name) {
      name.Token = TLanguageToken::tkNumber;
      name.Id_DataType = TLanguageDataType::dtFloat;
      name.Id_Type = IDType::Constant_Type;
      name.dValue = constant.dValue;
      // The rounded form is stored beside the exact one, so a reader of nValue gets a usable
      // integer: Math_Sqrt2 gives 1 and Math_Euler 3. Equality of two float constants still
      // depends on dValue alone.
      name.nValue = NearestWithinInt64(constant.dValue);
    });

  // 7. Market-data feeds, by the exchange code that asset identifiers carry.
  for (const auto& feed : c_arFeeds)
    add(feed.strName, [&](NameRecord& name) {
      // The record looks like a string constant, but its key is the feed's name while strValue
      // carries the code. An ordinary literal has its own quoted text as the key.
      name.Token = TLanguageToken::tkString;
      name.Id_DataType = TLanguageDataType::dtString;
      name.Id_Type = IDType::Constant_Type;
      name.strValue = feed.strCode;
    });

  // 8. No broker constants come with this build. 9. Comparison results.
  for (const auto& constant : c_arComparisonResults) addInteger(constant.strName, constant.nValue);

  // 10. The built-in functions, and last the built-in indicators.
  RegisterBasicFunctions();
  RegisterIndicatorFunctions(*this);
}

}  // namespace velmar
