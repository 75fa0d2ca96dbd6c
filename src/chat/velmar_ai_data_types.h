// What an answer of the assistant asks the platform to do: actions with a name, a type, a main value and named
// parameters, the typed values with their binary form, and the name tables of their log texts. The protocol decoder
// reads them on the Info client thread; the response that carries them belongs to its receiver. Which window carries
// an action out is none of this library's business: actions are decoded, never carried out.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "model/market/serie_identifier.h"

namespace velmar {

class TByteReader;

// The words after the prefix are the texts.
VELMAR_ENUM(TVelmarAIAgentType, std::uint8_t, vatAuto, vatTools, vatQuestion, vatSupport, vatNews, vatStrix, vatChart,
            vatNone = 255);
VELMAR_ENUM(TVelmarAIResponseType, std::uint8_t, vrtAction, vrtFAQ, vrtLLM, vrtStrix, vrtNone = 255);

// Kept as bytes: their texts come from tables, and a newer server's values print as numbers.
using TVelmarAIActionName = std::uint8_t;
using TVelmarAIActionType = std::uint8_t;
using TVelmarAIParamName = std::uint8_t;  // a UInt16 on the wire
using TVelmarAIParamNameSet = std::bitset<256>;

enum class TVelmarAIValueType : std::uint8_t {
  vtInt64,
  vtString,
  vtBoolean,
  vtDouble,
  vtAssetID,
  vtInt64List,
  vtStringList,
  vtBooleanList,
  vtDoubleList,
  vtAssetIDList,
  vtOrderShare,
  vtScreeningFilter,
  vtWordFilter,
  vtInterval,
  vtIntervalList,
  vtNone = 255,
};

std::string AgentTypeToStr(TVelmarAIAgentType agent);
std::string ResponseTypeToStr(TVelmarAIResponseType type);
std::string ActionNameToStr(TVelmarAIActionName name);
std::string ActionTypeToStr(TVelmarAIActionType type);
std::string ParamNameToStr(TVelmarAIParamName name);
std::string ValueTypeToStr(TVelmarAIValueType type);

using TJsonValue = std::shared_ptr<const nlohmann::json>;

// One screening rule: left operands, an operator, right operands. The single fields hold the last operand of each side.
struct TAIRuleFilter {
  std::string strOperator;
  TJsonValue jsonLHS;
  std::vector<TJsonValue> arrJsonLHS;
  TJsonValue jsonRHS;
  std::vector<TJsonValue> arrJsonRHS;
};

struct TVelmarAIValue {
  TVelmarAIValueType ValueType = TVelmarAIValueType::vtNone;
  std::int64_t nValue = -1;  // the first element of an integer list
  std::string strValue;      // the first element of a text list
  bool bValue = false;
  double dValue = -1.0;
  TAssetIdentifier AssetID;
  TIntervalTicker Interval;
  // Every element of a list; a single value is a list of one.
  std::vector<std::int64_t> arInt64;
  std::vector<std::string> arString;
  std::vector<bool> arBoolean;
  std::vector<double> arDouble;
  std::vector<TAssetIdentifier> arAssetID;
  std::vector<TIntervalTicker> arInterval;
  std::string OrderShare;  // JSON text
  std::vector<TAIRuleFilter> ScreeningFilter;
  std::string WordFilter;  // JSON text
  TJsonValue JSONValue;    // the parsed order share (an object) or word filter (an array)

  void Clear();
  // Reads its type and its elements. A text that is not UTF-8 reads as empty, and its bytes are skipped.
  void Read(TByteReader& in);
  // "{type}=" and the value; empty for a screening filter and for none.
  std::string ToString() const;
};

struct TAIActionParam {
  TVelmarAIParamName pnName = 0;
  TVelmarAIValue Value;
  std::vector<TAIRuleFilter> arFilter;
};

struct TVelmarAILink {
  std::string Link;
  std::string Origin;
  std::string Playlist;
  std::string Episode;
};

struct TVelmarAIAgentLimit {
  TVelmarAIAgentType AgentType = TVelmarAIAgentType::vatNone;
  std::int32_t nCurrentUse = 0;
  std::int32_t nMaxLimit = 0;
};

class IObjectStateNotifier;

// Hears that an object it follows is going.
class IObjectStateSubscriber {
 public:
  virtual void OnObjectDestroying(const IObjectStateNotifier& Sender) = 0;

 protected:
  ~IObjectStateSubscriber() = default;
};

// What an object offers that tells its followers when it goes.
class IObjectStateNotifier {
 public:
  virtual void Subscribe(IObjectStateSubscriber& subscriber) = 0;
  virtual void Unsubscribe(IObjectStateSubscriber& subscriber) = 0;

 protected:
  ~IObjectStateNotifier() = default;
};

// The window that would carry actions out. A window that also offers IObjectStateNotifier is followed, so that an
// action forgets it when it goes. No such window exists in this library.
class IVelmarAIWindow {
 public:
  virtual ~IVelmarAIWindow() = default;
};

// A value for formatting an action's text.
using TAIFormatValue = std::variant<std::int64_t, double, bool, std::string>;

class TAIAction final : public IObjectStateSubscriber {
 public:
  TAIAction() = default;
  ~TAIAction();
  TAIAction(const TAIAction&) = delete;
  TAIAction& operator=(const TAIAction&) = delete;

  IVelmarAIWindow* Window() const { return m_Window; }
  // Not owned.
  void SetWindow(IVelmarAIWindow* window);
  void OnObjectDestroying(const IObjectStateNotifier& Sender) override;

  std::string ToString() const;

  TVelmarAIActionName ActionName = 0;
  TVelmarAIActionType ActionType = 0;
  TVelmarAIValue ActionValue;
  std::int32_t nValue = -1;
  std::string strActionText;
  std::vector<TAIActionParam> arParams;
  std::vector<TAIActionParam> arConfirm;  // what the user must confirm
  std::vector<TAIFormatValue> arFormat;

 private:
  IVelmarAIWindow* m_Window = nullptr;
};

// Reads a Text2 (a UInt16 byte count and UTF-8) as the assistant's messages carry it: bytes that are not UTF-8 give
// the empty text, are skipped all the same, and are logged.
std::string ReadVelmarAIText(TByteReader& in);

}  // namespace velmar
