#include "chat/velmar_ai_data_types.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "core/byte_reader.h"
#include "core/enum_texts.h"
#include "logging/log.h"
#include "platform/encodings.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::string_view c_CRLF = "\r\n";

// Texts by value; an empty entry, or a value past the end, prints as its number.
std::string TableText(std::span<const std::string_view> table, std::size_t value) {
  if (value < table.size() && !table[value].empty()) return std::string(table[value]);
  return std::to_string(value);
}

constexpr std::array<std::string_view, 40> c_ActionNames{"open",
                                                         "close",
                                                         "insert_indicator",
                                                         "remove_indicator",
                                                         "change_broker",
                                                         "change_exchange",
                                                         "change_interval",
                                                         "change_ticker",
                                                         "insert_ticker",
                                                         "remove_ticker",
                                                         "position",
                                                         "cotation",
                                                         "buy",
                                                         "sell",
                                                         "cancel_order",
                                                         "invert_position",
                                                         "close_position",
                                                         "insert_alert",
                                                         "enable",
                                                         "disable",
                                                         "change_custom_defs",
                                                         "maximize",
                                                         "minimize",
                                                         "send_message",
                                                         "open_properties",
                                                         "change_filter",
                                                         "remove_all_filters",
                                                         "change_list",
                                                         "change_account",
                                                         "change_layout",
                                                         "change_order_share",
                                                         "restore",
                                                         "",
                                                         "",
                                                         "",
                                                         "",
                                                         "",
                                                         "",
                                                         "chart_analysis",
                                                         "show_feature_card"};

constexpr std::array<std::string_view, 9> c_ActionTypes{
    "tool", "motion_tracker", "connect", "trading_bracket", "query", "trade", "settings", "tutorials", "alarm"};

constexpr std::array<std::string_view, 88> c_ParamNames{"tool",
                                                        "ticker",
                                                        "ticker_from",
                                                        "exchange",
                                                        "exchange_from",
                                                        "interval",
                                                        "interval_from",
                                                        "indicator",
                                                        "broker",
                                                        "broker_from",
                                                        "",
                                                        "account_number",
                                                        "relative_period",
                                                        "time_period",
                                                        "country",
                                                        "impact",
                                                        "category",
                                                        "visibility",
                                                        "order_by",
                                                        "tt_tab",
                                                        "chart_type",
                                                        "date",
                                                        "date_start",
                                                        "date_end",
                                                        "visualization_period",
                                                        "coloring",
                                                        "quotetype",
                                                        "agency",
                                                        "orders_tab",
                                                        "relevance",
                                                        "sentiment",
                                                        "side",
                                                        "time_in_force",
                                                        "trade_type",
                                                        "tool_bar",
                                                        "data_type",
                                                        "data_visualization",
                                                        "group_by",
                                                        "marketdepth_tab",
                                                        "optionsstrategiestrader_tab",
                                                        "trades_filter",
                                                        "word_filter",
                                                        "message",
                                                        "alert_type",
                                                        "asset_alert_type",
                                                        "alert_component",
                                                        "sound_file",
                                                        "alert_strategy",
                                                        "alert_tab",
                                                        "color",
                                                        "notification_rule",
                                                        "time",
                                                        "percentage",
                                                        "goal_type",
                                                        "news_category",
                                                        "correlation",
                                                        "operation",
                                                        "ticker_long",
                                                        "ticker_short",
                                                        "goal_number",
                                                        "filter",
                                                        "frequency",
                                                        "number",
                                                        "price",
                                                        "sort",
                                                        "sort",
                                                        "order_share",
                                                        "chat_type",
                                                        "username",
                                                        "position_type",
                                                        "account_type",
                                                        "wallet_type",
                                                        "robot_type",
                                                        "indicator_period",
                                                        "indicator_average_type",
                                                        "indicator_period_type",
                                                        "indicator_long_average",
                                                        "indicator_short_average",
                                                        "indicator_signal",
                                                        "indicator_displacement_interval",
                                                        "day_trade",
                                                        "risk_limiter",
                                                        "",
                                                        "",
                                                        "",
                                                        "",
                                                        "indicator_IFR_Type",
                                                        "ticket_tab"};

constexpr std::array<std::string_view, 15> c_ValueTypes{
    "int64",       "string",           "boolean",      "double",      "asset_id",
    "int64_list",  "string_list",      "boolean_list", "double_list", "asset_id_list",
    "order_share", "screening_filter", "word_filter",  "Interval",    "IntervalList"};

using enum TVelmarAIValueType;

constexpr bool IsList(TVelmarAIValueType type) {
  return (type >= vtInt64List && type <= vtAssetIDList) || type == vtIntervalList;
}

std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

std::string IntervalText(const TIntervalTicker& interval) {
  return fmt::format("{}_{}_{}", Ord(interval.Interval), interval.nOffset, interval.nFactor);
}

template <class Item, class Text>
std::string ListText(const std::vector<Item>& items, Text&& text) {
  std::string result = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result += ", ";
    result += text(items[i]);
  }
  return result + "]";
}

TJsonValue ParseJson(const std::string& text, bool (nlohmann::json::*kind)() const noexcept) {
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !(value.*kind)()) return nullptr;
  return std::make_shared<const nlohmann::json>(std::move(value));
}

std::vector<TJsonValue> Operands(const nlohmann::json& side, TJsonValue& last) {
  std::vector<TJsonValue> operands;
  if (!side.is_array()) return operands;
  for (const auto& operand : side) operands.push_back(std::make_shared<const nlohmann::json>(operand));
  if (!operands.empty()) last = operands.back();
  return operands;
}

// An array of rules, each [left operands, operator, right operands]; anything else gives no rules.
std::vector<TAIRuleFilter> ParseScreeningFilter(const std::string& text) {
  std::vector<TAIRuleFilter> rules;
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return rules;
  for (const auto& item : value) {
    TAIRuleFilter& rule = rules.emplace_back();
    if (!item.is_array()) continue;
    if (item.size() > 0) rule.arrJsonLHS = Operands(item[0], rule.jsonLHS);
    if (item.size() > 1 && item[1].is_string()) rule.strOperator = item[1].get<std::string>();
    if (item.size() > 2) rule.arrJsonRHS = Operands(item[2], rule.jsonRHS);
  }
  return rules;
}

TAssetIdentifier ReadAsset(TByteReader& in) {
  TAssetIdentifier asset;
  asset.strTicker = in.Text(AnsiStr8);
  asset.nBolsa = in.Byte();
  return asset;
}

TIntervalTicker ReadInterval(TByteReader& in) {
  TIntervalTicker interval;
  interval.Interval = in.Read<TSerieLevel>();
  interval.nOffset = in.Int32();
  interval.nFactor = in.Int32();
  return interval;
}

std::string FormatValueText(const TAIFormatValue& value) {
  return std::visit(
      [](const auto& item) -> std::string {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return item;
        } else if constexpr (std::is_same_v<T, bool>) {
          return std::string(BoolToStr(item));
        } else if constexpr (std::is_same_v<T, double>) {
          return FloatToStr(item);
        } else {
          return std::to_string(item);
        }
      },
      value);
}

void AppendParams(std::string& text, std::string_view title, const std::vector<TAIActionParam>& params) {
  if (params.empty()) return;
  text += fmt::format("{}{}{}", c_CRLF, title, c_CRLF);
  for (const auto& param : params) {
    text += fmt::format("|     Name={} Value={}{}", ParamNameToStr(param.pnName), param.Value.ToString(), c_CRLF);
  }
}

}  // namespace

std::string AgentTypeToStr(TVelmarAIAgentType agent) { return BareEnumName(agent); }

std::string ResponseTypeToStr(TVelmarAIResponseType type) {
  return type == TVelmarAIResponseType::vrtNone ? std::to_string(Ord(type)) : BareEnumName(type);
}

std::string ActionNameToStr(TVelmarAIActionName name) { return TableText(c_ActionNames, name); }

std::string ActionTypeToStr(TVelmarAIActionType type) {
  return type == 254 ? std::string("platform") : TableText(c_ActionTypes, type);
}

std::string ParamNameToStr(TVelmarAIParamName name) { return TableText(c_ParamNames, name); }

std::string ValueTypeToStr(TVelmarAIValueType type) {
  return type == vtNone ? std::string("none") : TableText(c_ValueTypes, Ord(type));
}

std::string ReadVelmarAIText(TByteReader& in) {
  const std::size_t start = in.Position();
  const std::uint16_t count = in.Word();
  const auto bytes = in.Bytes(count);
  if (in.Overran()) return {};
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (IsValidUtf8(text)) return std::string(text);
  AppendLogError("BufferReadString2UTF8: nStart: {} | {}", start, "No mapping for the Unicode character exists");
  return {};
}

void TVelmarAIValue::Clear() { *this = TVelmarAIValue(); }

void TVelmarAIValue::Read(TByteReader& in) {
  Clear();
  ValueType = in.Read<TVelmarAIValueType>();
  const std::size_t count = IsList(ValueType) ? in.Word() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const bool first = i == 0;
    switch (ValueType) {
      case vtInt64:
      case vtInt64List:
        arInt64.push_back(in.Int64());
        if (first) nValue = arInt64.back();
        break;
      case vtString:
      case vtStringList:
        arString.push_back(ReadVelmarAIText(in));
        if (first) strValue = arString.back();
        break;
      case vtBoolean:
      case vtBooleanList:
        arBoolean.push_back(in.Boolean());
        if (first) bValue = arBoolean.back();
        break;
      case vtDouble:
      case vtDoubleList:
        arDouble.push_back(in.Double());
        if (first) dValue = arDouble.back();
        break;
      case vtAssetID:
      case vtAssetIDList:
        arAssetID.push_back(ReadAsset(in));
        if (first) AssetID = arAssetID.back();
        break;
      case vtOrderShare:
        OrderShare = ReadVelmarAIText(in);
        JSONValue = ParseJson(OrderShare, &nlohmann::json::is_object);
        break;
      case vtScreeningFilter: ScreeningFilter = ParseScreeningFilter(ReadVelmarAIText(in)); break;
      case vtWordFilter:
        WordFilter = ReadVelmarAIText(in);
        JSONValue = ParseJson(WordFilter, &nlohmann::json::is_array);
        break;
      case vtInterval:
      case vtIntervalList:
        arInterval.push_back(ReadInterval(in));
        if (first) Interval = arInterval.back();
        break;
      default: return;  // a newer server's type: nothing follows that we could read
    }
  }
}

std::string TVelmarAIValue::ToString() const {
  if (ValueType == vtScreeningFilter || ValueType == vtNone) return {};
  const auto asset = [](const TAssetIdentifier& id) { return id.ToString(); };
  const auto number = [](auto value) { return fmt::format("{}", value); };
  std::string value;
  switch (ValueType) {
    case vtInt64: value = std::to_string(nValue); break;
    case vtString: value = Quoted(strValue); break;
    case vtBoolean: value = BoolToStr(bValue); break;
    case vtDouble: value = FloatToStr(dValue); break;
    case vtAssetID: value = AssetID.ToString(); break;
    case vtInt64List: value = ListText(arInt64, number); break;
    case vtStringList: value = ListText(arString, Quoted); break;
    case vtBooleanList: value = ListText(arBoolean, [](bool item) { return std::string(BoolToStr(item)); }); break;
    case vtDoubleList: value = ListText(arDouble, [](double item) { return FloatToStr(item); }); break;
    case vtAssetIDList: value = ListText(arAssetID, asset); break;
    case vtOrderShare: value = OrderShare; break;
    case vtWordFilter: value = WordFilter; break;
    case vtInterval: value = IntervalText(Interval); break;
    case vtIntervalList: value = ListText(arInterval, IntervalText); break;
    default: break;
  }
  return fmt::format("{{{}}}={}", ValueTypeToStr(ValueType), value);
}

TAIAction::~TAIAction() { SetWindow(nullptr); }

void TAIAction::SetWindow(IVelmarAIWindow* window) {
  if (window == m_Window) return;
  if (auto* old = dynamic_cast<IObjectStateNotifier*>(m_Window)) old->Unsubscribe(*this);
  m_Window = window;
  if (auto* notifier = dynamic_cast<IObjectStateNotifier*>(m_Window)) notifier->Subscribe(*this);
}

void TAIAction::OnObjectDestroying(const IObjectStateNotifier& Sender) {
  if (dynamic_cast<const IObjectStateNotifier*>(m_Window) == &Sender) m_Window = nullptr;
}

std::string TAIAction::ToString() const {
  std::string text =
      fmt::format("|   ActionName={} | ActionType={} | ActionValue={} | nValue={}", ActionNameToStr(ActionName),
                  ActionTypeToStr(ActionType), ActionValue.ToString(), nValue);
  AppendParams(text, "|     ----- Params -----", arParams);
  AppendParams(text, "|     ----- Confirm -----", arConfirm);
  if (!arFormat.empty()) {
    text += fmt::format("{}|   Format={}", c_CRLF,
                        ListText(arFormat, [](const TAIFormatValue& value) { return Quoted(FormatValueText(value)); }));
  }
  return text;
}

}  // namespace velmar
