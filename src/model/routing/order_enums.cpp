#include "model/routing/order_enums.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/translator.h"
#include "model/routing/printable_names.h"

namespace velmar {
namespace {

const std::string& Caption(std::string_view key) { return Translate("RoteamentoUtilsU", key); }

// The name of every origin but the broker's own, which is a caption in the user's language.
std::string UntranslatedOriginName(TOrderOrigin origin) {
  using enum TOrderOrigin;
  const bool keepsPrefix = IsOneOf(origin, ostCopilot, ostBisAskChart, ostVelmarAI, ostShortLocate, ostFixServer,
                                   ostOMSRisk, ostBrenicLanguageProcessor);
  return keepsPrefix ? EnumName(origin) : BareEnumName(origin);
}

// The caption's key: the enumerator's name, or that of the unknown source for a value that has none.
std::string_view DumbarSourceKey(TDumbarSourceType source) {
  const std::string_view* name = EnumTable<TDumbarSourceType>().FindName(static_cast<std::int64_t>(source));
  return name ? *name : "cstUnknown";
}

// The sources are numbered from 0 in the order of their names, so that a number is its caption's place.
constexpr std::string_view c_DumbarSourceNames = EnumeratorList(TDumbarSourceType{});
static_assert(c_DumbarSourceNames.find('=') == std::string_view::npos);
constexpr std::size_t c_nDumbarSources = std::ranges::count(c_DumbarSourceNames, ',') + 1;

template <std::size_t... Source>
std::array<TKeptText, sizeof...(Source)> DumbarSourceCaptions(std::index_sequence<Source...>) {
  return {TKeptText("RoteamentoUtilsU", DumbarSourceKey(static_cast<TDumbarSourceType>(Source)))...};
}

// Each report's log line names its source: the caption is looked up again only when the language changes.
const std::string& DumbarSourceCaption(TDumbarSourceType source) {
  thread_local std::array<TKeptText, c_nDumbarSources> captions =
      DumbarSourceCaptions(std::make_index_sequence<c_nDumbarSources>());
  const std::size_t place = Ord(source);
  return captions[place < c_nDumbarSources ? place : Ord(TDumbarSourceType::cstUnknown)].Get();
}

}  // namespace

std::string ToString(TOrderSide side) { return BareEnumName(side); }
std::string ToString(TOrderType type) { return BareEnumNameOr(type, "Unknown"); }

std::string ToString(TOrderStatus status) {
  using enum TOrderStatus;
  const bool keepsPrefix = IsOneOf(status, bstPartiallyFilledExpired, bstPartiallyFilledRejected);
  return keepsPrefix ? EnumName(status) : BareEnumName(status);
}

std::string ToString(TMessageResultCode code) { return BareEnumName(code); }
std::string ToString(TOCOOrderType leg) { return EnumNameUpTo(leg, TOCOOrderType::ooLoss); }
std::string ToString(TOrderExecType operation) { return EnumNameUpTo(operation, TOrderExecType::oetClosedStrategy); }
std::string ToString(StrategyRequestStatus status) { return EnumNameUpTo(status, StrategyRequestStatus::srWarning); }
std::string ValidityToString(TOrderValidity validity) { return BareEnumName(validity); }
std::string StopTypeToString(TStopType type) { return BareEnumName(type); }

std::string OrderOriginToString(TOrderOrigin origin) {
  return origin == TOrderOrigin::ostCorretora ? Caption("ostCorretora") : UntranslatedOriginName(origin);
}

TLogName<TOrderOrigin> OrderOriginLogName(TOrderOrigin origin) {
  if (origin == TOrderOrigin::ostCorretora) return TLogName<TOrderOrigin>::Lasting(Caption("ostCorretora"));
  return {origin, UntranslatedOriginName};
}

std::string TradeStrategyToString(TBrokerStrategyType strategy) { return EnumNameOr(strategy, "stUnknown"); }
std::string ActionRequestTypeToString(TActionRequestType action) { return EnumNameOr(action, "artUnknown"); }

std::string OrderTypeToCaption(TOrderType type) {
  return Caption(type == TOrderType::botMarketOnAution ? "GoodForAuction" : ToString(type));
}

std::string OrderClosingTypeToString(TOrderClosingType closing) { return Caption(BareEnumNameOr(closing, "Unknown")); }
std::string ToString(TDumbarSourceType source) { return DumbarSourceCaption(source); }

TLogName<TDumbarSourceType> DumbarSourceLogName(TDumbarSourceType source) {
  return TLogName<TDumbarSourceType>::Lasting(DumbarSourceCaption(source));
}

}  // namespace velmar
