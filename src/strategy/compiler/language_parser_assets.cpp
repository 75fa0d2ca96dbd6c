// The parser's ASSET literals: their arguments, checks and registration, and the check of the asset with the data
// loader.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "assets/custom_asset.h"
#include "core/engine_lock.h"
#include "loaders/base_data_loader.h"
#include "logging/log.h"
#include "platform/number_text.h"
#include "series/serie_rules.h"
#include "strategy/compiler/language_parser.h"

namespace velmar {

namespace {

using enum TLanguageToken;
using TType = TLanguageDataType;

// The interval constants of the language (itTrade to itSecond; 15 has none).
constexpr std::uint8_t c_arIntervals[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17};
// The one interval that needs a factor after the offset; with any other interval a factor argument
// is an error.
constexpr std::uint8_t c_nPointFigure = 13;
// Handed to the code generator when the literal names no interval; it lies outside the interval
// table, so no valid interval can equal it.
constexpr std::int64_t c_nNoInterval = 255;
// Stands for an offset or factor that the literal does not give; both are still emitted as integer
// constants, so AssetCall gets a value for each.
constexpr std::int64_t c_nNoOffsetOrFactor = -1;

// Tickers reach this test already upper-cased. The cast to unsigned char is needed because isalnum
// has undefined behaviour for a negative char.
bool IsTickerChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$&*+-./:@").find(c) != std::string_view::npos;
}

// Takes the text by value, so the caller's string stays as it was; works byte by byte.
std::string UpperCase(std::string strText) {
  for (char& c : strText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return strText;
}

// Lets function names through as well as string constants; ParseAssetCall then accepts only
// GETASSET, and only as the first argument.
bool IsStringArgument(const NameRecord& Name) {
  return Name.Id_DataType == TType::dtString &&
         (Name.Id_Type == IDType::Constant_Type || Name.Id_Type == IDType::Function_Type);
}

// One character is its code; a longer text must be a decimal number from 0 to 255.
std::optional<std::uint8_t> ExchangeCode(const std::string& strExchange) {
  // A single digit counts as a character, not as a number: "5" gives 53, while "05" takes the
  // numeric path and gives 5.
  if (strExchange.size() == 1) return static_cast<std::uint8_t>(strExchange[0]);
  // The limit of three digits also keeps std::stoi from throwing on a number too large for an int.
  if (strExchange.empty() || strExchange.size() > 3 ||
      !std::all_of(strExchange.begin(), strExchange.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Three digits still reach 999, so "300" is converted and then refused by the range check.
  const int code = std::stoi(strExchange);
  if (code > 255) return std::nullopt;
  return static_cast<std::uint8_t>(code);
}

}  // namespace

// Entered with the ASSET word as look-ahead; on success the look-ahead has moved past the closing
// parenthesis and Operand holds the asset's record. On failure an error is recorded, Type is
// dtError and Operand is left alone.
bool TLanguageParser::ParseAssetLiteral(TType& Type, PNameRecord& Operand, bool bAnonymousAsset) {
  // Taken before the first Next, so that error events start at the ASSET word even when a later
  // argument is at fault.
  const int line = m_Lexer->LinePos();
  const int startCol = m_Lexer->StartPos();
  const auto incorrect = [&] {
    AddParseEvent(Text().IncorrectAsset, line, false, m_Lexer->EndPos(), startCol);
    Type = TType::dtError;
    return false;
  };
  Next();
  if (!Is(tkOpenParen)) {
    AddError(Text().IncompleteCode);
    Type = TType::dtError;
    return false;
  }
  Next();
  std::vector<PNameRecord> arguments;
  bool failed = false;
  while (m_LookAhead && !Is(tkCloseParen)) {
    const PNameRecord argument = m_LookAhead;
    // An integer constant whose value is c_nNoValue holds no usable number and is refused like a
    // wrong type.
    const bool integer = argument->Id_Type == IDType::Constant_Type && argument->Id_DataType == TType::dtInteger &&
                         argument->nValue != c_nNoValue;
    if (!integer && !IsStringArgument(*argument)) {
      AddParseEvent(Text().IncorrectAsset, line, false, m_Lexer->EndPos(), startCol);
      failed = true;
      break;
    }
    arguments.push_back(argument);
    Next();
    if (!Is(tkComma)) break;
    Next();
  }
  // The token after the arguments is taken as the closing parenthesis.
  Next();
  // Both forms need two arguments at least: ticker and exchange, or GETASSET and an interval.
  if (failed || arguments.size() < 2) return incorrect();
  // The top of the constant stack is the record offered to AssetCall; for an anonymous asset
  // ParseAssetCall puts a fresh record in its place.
  PNameRecord name = m_ConstantStack.empty() ? nullptr : m_ConstantStack.back();
  if (!ParseAssetCall(arguments, Type, false, bAnonymousAsset, startCol, line, name)) return false;
  Operand = name;
  return true;
}

// Accepts two forms: ticker, exchange and optionally interval, offset and factor; or GETASSET,
// interval, offset and factor. Checks go on after a failure, so one literal can report several
// errors, and code is emitted only once all of them have passed.
bool TLanguageParser::ParseAssetCall(const std::vector<PNameRecord>& lstArguments, TType& Type, bool bInput,
                                     bool bAnonymousAsset, int nStartCol, int nLine, PNameRecord& Name) {
  bool ok = true;
  const auto fail = [&](const std::string& strMessage) {
    AddParseEvent(strMessage, nLine, false, m_Lexer->EndPos(), nStartCol);
    ok = false;
  };
  // Gives null past the end, so that a missing argument and one of the wrong type can be tested
  // together.
  const auto argument = [&](std::size_t k) -> PNameRecord {
    return k < lstArguments.size() ? lstArguments[k] : nullptr;
  };

  std::string ticker;
  std::string exchange;
  bool currentAsset = false;
  const PNameRecord first = argument(0);
  if (!first || first->Id_DataType != TType::dtString) {
    fail(Text().IncorrectAsset);
  } else if (first->Id_Type == IDType::Function_Type) {
    m_bHasCustomAssetOrIndicator = true;
    if (first->strName != "GETASSET") {
      fail(Format(Text().tr_InvalidFunction, first->strPrettyName));
    } else {
      currentAsset = true;
      ticker = "@CURRENTASSET";
      exchange = "@";
    }
  } else {
    // The literal's own record is shared by every use of that text: the ticker is upper-cased in a copy.
    ticker = UpperCase(first->strValue);
    // An empty ticker passes this test, since all_of is true for an empty range; the check for
    // empty texts further down catches it.
    if (!std::all_of(ticker.begin(), ticker.end(), IsTickerChar)) fail(Text().IncorrectAsset);
    const PNameRecord second = argument(1);
    if (!second || second->Id_DataType != TType::dtString || second->Id_Type == IDType::Function_Type)
      fail(Format(Text().tr_ExpectedBroker, second ? second->strPrettyName : std::string()));
    else
      exchange = second->strValue;
  }

  // GETASSET takes the place of both ticker and exchange, hence one argument fewer.
  const std::size_t maxArguments = currentAsset ? 4 : 5;
  if (lstArguments.size() > maxArguments) fail(Text().IncorrectAsset);

  std::size_t next = currentAsset ? 1 : 2;
  std::int64_t interval = c_nNoInterval;
  std::int64_t offset = c_nNoOffsetOrFactor;
  std::int64_t factor = c_nNoOffsetOrFactor;
  const PNameRecord intervalArg = argument(next);
  bool validInterval = false;
  // With a ticker and exchange the interval may be left out; with GETASSET it is required.
  if (!intervalArg) {
    if (currentAsset) fail(Text().IncorrectAsset);
  } else if (intervalArg->Id_DataType != TType::dtInteger) {
    if (currentAsset) fail(Format(Text().tr_ExpectedInterval, intervalArg->strPrettyName));
  } else {
    m_bHasCustomAssetOrIndicator = true;
    const auto level = static_cast<std::uint8_t>(intervalArg->nValue);
    if (std::find(std::begin(c_arIntervals), std::end(c_arIntervals), level) == std::end(c_arIntervals)) {
      fail(Text().tr_InvalidInterval);
    } else {
      validInterval = true;
      interval = level;
    }
  }
  // Once an interval is given the offset is mandatory: "ABCD", "B", 5 fails, while "ABCD", "B", 5,
  // 0 goes on to the limit check.
  if (validInterval) {
    ++next;
    const PNameRecord offsetArg = argument(next);
    if (!offsetArg || offsetArg->Id_DataType != TType::dtInteger) {
      fail(Text().tr_RequiredOffset);
    } else {
      std::int32_t low = 0;
      std::int32_t high = 0;
      // The allowed offsets depend on the interval, so the interval has to be validated first.
      GetSerieOffsetLimits(static_cast<std::uint8_t>(interval), low, high);
      if (offsetArg->nValue < low || offsetArg->nValue > high) fail(Text().tr_InvalidOffset);
      offset = offsetArg->nValue;
    }
    ++next;
    const PNameRecord factorArg = argument(next);
    if (interval == c_nPointFigure) {
      if (!factorArg || factorArg->Id_DataType != TType::dtInteger) {
        fail(Text().tr_RequiredFactor);
      } else {
        std::int32_t low = 0;
        std::int32_t high = 0;
        GetSerieFactorLimits(c_nPointFigure, low, high);
        if (factorArg->nValue < low || factorArg->nValue > high) fail(Text().tr_InvalidFactor);
        factor = factorArg->nValue;
      }
    } else if (factorArg) {
      fail(Text().tr_ErrorFactor);
    }
  }
  // Nothing has been added to the symbol table or emitted up to here, so a rejected literal leaves
  // no half-built asset behind.
  if (!ok) {
    Type = TType::dtError;
    return false;
  }
  Type = TType::dtAsset;
  if (!currentAsset && (ticker.empty() || exchange.empty())) {
    fail(Text().IncorrectAsset);
    Type = TType::dtError;
    return false;
  }

  // The counter keeps the generated names apart: @AnonymousAsset_0, then @AnonymousAsset_1. The
  // record goes into the local table as an asset constant whose text is ticker and exchange joined
  // by an underscore.
  if (bAnonymousAsset) {
    const PNameRecord anonymous = m_SymbolTable->AllocName();
    anonymous->strName = "@AnonymousAsset_" + std::to_string(m_nAnonymAssetId++);
    anonymous->strPrettyName = anonymous->strName;
    anonymous->Token = tkIdentifier;
    anonymous->Id_Type = IDType::Constant_Type;
    anonymous->Id_DataType = TType::dtAsset;
    anonymous->strValue = ticker + "_" + exchange;
    m_SymbolTable->AddName(anonymous, SymbolTableType::sstLocal);
    Name = anonymous;
  }
  const PNameRecord assetText = m_SymbolTable->GetStringConstant(currentAsset ? ticker : ticker + "_" + exchange);
  // The record that AssetCall returns replaces Name, and it is the one the caller receives as
  // operand.
  Name = m_Coder->AssetCall(Name, ticker, exchange, assetText, IntegerConstant(interval), IntegerConstant(offset),
                            IntegerConstant(factor), bAnonymousAsset, bInput);

  // Runs after the code is emitted. An asset not yet known only causes a warning and the literal
  // still succeeds; only an unusable exchange text makes it fail here.
  if (!ticker.empty() && !exchange.empty() && !CheckAssetRegistry(ticker, exchange, nStartCol, nLine)) {
    Type = TType::dtError;
    return false;
  }
  return true;
}

bool TLanguageParser::CheckAssetRegistry(const std::string& strTicker, const std::string& strExchange, int nStartCol,
                                         int nLine) {
  const std::optional<std::uint8_t> code = ExchangeCode(strExchange);
  if (!code) {
    AddParseEvent(Text().IncorrectAsset, nLine, false, m_Lexer->EndPos(), nStartCol);
    return false;
  }
  const TAssetIdentifier id{strTicker, *code};
  TCustomAsset* asset = nullptr;
  {
    // The lock spans the lookup and the subscription, because the asset pointer from the loader is
    // used until WaitForAssetInfo returns.
    const TEngineLock lock;
    TBaseDataLoader* loader = g_DataLoader.load();
    if (loader) {
      // Asks the loader to create an asset it does not hold yet, so that there is an object to
      // subscribe to.
      asset = loader->GetAsset(id, {.bCreateAsset = true, .strFromClass = "TLanguageParser"});
      if (asset && asset->IsValidFromServer()) return true;
    }
    // Reached without a loader, without an asset, or with an asset the server has not confirmed;
    // the event is a warning in all three cases.
    AddParseEvent(Text().UnknownAsset, nLine, true, m_Lexer->EndPos(), nStartCol);
    if (!asset) return true;
    WaitForAssetInfo(*asset);
  }
  // Logged after the lock is released; it needs only the local identifier, not the asset.
  AppendLogLanguage("TLanguageParser.Parse: UnknownAsset AddInfoSubscriber {}", id.ToString());
  return true;
}

}  // namespace velmar
