/*
 * Compares insider requests, turns their enums into texts and builds their log lines. The log
 * lines rest on the enum texts, of which the operation and group types pass through the translator
 * while the others are fixed words. Values without a name are accepted throughout: they give an
 * empty text, a number or a fallback group. The functions keep no state of their own.
 */
#include "info/insider_data_types.h"

#include <fmt/format.h>

#include <array>

#include "core/log_text.h"
#include "core/translator.h"
#include "platform/text.h"

namespace velmar {
namespace {

// These two are the first argument of Translate. Buy and Sell are looked up under the second, the
// other operation types and the groups under the first.
constexpr std::string_view c_strTranslateUtils = "TranslateUtilsU";
constexpr std::string_view c_strRoteamentoUtils = "RoteamentoUtilsU";

// An asset is its ticker, exchange and feed together; the same ticker on another exchange or feed
// is a different one. Other fields of the identifier are left out.
bool SameAsset(const TAssetIdentifier& a, const TAssetIdentifier& b) {
  return a.strTicker == b.strTicker && a.nBolsa == b.nBolsa && a.ftFeed == b.ftFeed;
}

// Both ends must match. The dates are floating values, so they go through the millisecond
// comparison and not ==, which a tiny rounding difference would defeat.
bool SamePeriod(TDateTime aBegin, TDateTime aEnd, TDateTime bBegin, TDateTime bEnd) {
  return CompareDateTimeMS(aBegin, bBegin) == 0 && CompareDateTimeMS(aEnd, bEnd) == 0;
}

// Uses the enum's value as an index, so the names must stand in the order of the enumerators. With
// three names, 1 gives the second name and 9 gives "9".
template <class E>
std::string NameOrNumber(E value, std::span<const std::string_view> names) {
  const auto index = static_cast<std::size_t>(value);
  return index < names.size() ? std::string(names[index]) : std::to_string(index);
}

}  // namespace

// Both flags take part, so subscribing to an asset and unsubscribing from it are different
// requests.
bool SameSubsInsiderInformation(const TSubsInsiderInformation& a, const TSubsInsiderInformation& b) {
  return a.bSubscribe == b.bSubscribe && a.bChangeDate == b.bChangeDate && SameAsset(a.AssetID, b.AssetID) &&
         a.idtType == b.idtType;
}

bool SameInsiderInformationRequest(const TInsiderInformationRequest& a, const TInsiderInformationRequest& b) {
  return SameAsset(a.AssetID, b.AssetID) && a.idtType == b.idtType &&
         SamePeriod(a.dtBegin, a.dtEnd, b.dtBegin, b.dtEnd);
}

// A ranking has no asset; exchange, country and period identify it.
bool SameInsiderRankingRequest(const TInsiderRankingRequest& a, const TInsiderRankingRequest& b) {
  return a.nBolsa == b.nBolsa && a.nCountryID == b.nCountryID && SamePeriod(a.dtBegin, a.dtEnd, b.dtBegin, b.dtEnd);
}

std::string InsiderDataTypeToString(TInsiderInformationDataType type) {
  switch (type) {
    case TInsiderInformationDataType::idtMove: return "Move";
    case TInsiderInformationDataType::idtBalance: return "Balance";
  }
  // Reached only by a value outside the enumerators, such as one cast from a raw byte.
  return {};
}

std::string InsiderOpTypeToString(TInsiderInformationOpType type) {
  switch (type) {
    case TInsiderInformationOpType::iotBuy: return Translate(c_strRoteamentoUtils, "Buy");
    case TInsiderInformationOpType::iotSell: return Translate(c_strRoteamentoUtils, "Sell");
    case TInsiderInformationOpType::iotOthers: return Translate(c_strTranslateUtils, "Others");
    case TInsiderInformationOpType::iotAll: return Translate(c_strTranslateUtils, "All");
  }
  return {};
}

std::string InsiderGroupTypeToString(TInsiderInformationGroupType group) {
  // The keys follow the enumerators by position: igtOutros is 5 and finds "Others", igtTodos is 6
  // and finds "All". A new group needs its key at the same place.
  static constexpr std::array<std::string_view, 8> c_Keys = {
      "Controlador", "ConselhoAdmin", "Diretoria", "Tesouraria", "OrgaosTec", "Others", "All", "ConselhoFiscal"};
  const auto index = static_cast<std::size_t>(group);
  // The bound is tested before the array is read; 8 and above give an empty text and never reach
  // the translator.
  return index < c_Keys.size() ? Translate(c_strTranslateUtils, c_Keys[index]) : std::string();
}

std::string InsiderAlarmTypeToString(TInsiderAlarmType type) {
  static constexpr std::array<std::string_view, 4> c_Names = {"Any", "Ativo", "Indice", "Bolsa"};
  return NameOrNumber(type, c_Names);
}

std::string InsiderAlarmActionToString(TInsiderActionAlarm action) {
  static constexpr std::array<std::string_view, 3> c_Names = {"Create", "Edit", "Delete"};
  return NameOrNumber(action, c_Names);
}

TInsiderInformationGroupType ToInsiderGroupType(std::uint8_t value) {
  // 5 is igtOutros itself, so leaving it out of the range changes nothing: 5 and 9 both end there,
  // while 7 becomes igtConselhoFiscal.
  return value <= 7 && value != 5 ? TInsiderInformationGroupType{value} : TInsiderInformationGroupType::igtOutros;
}

TInsiderServerScreening CopyInsiderServerScreening(const TInsiderServerScreening& source) {
  TInsiderServerScreening copy = source;
  // The list becomes absent, not empty, so the log text of the copy has no "nData" part. The
  // filters stay.
  copy.lstData.reset();
  return copy;
}

std::string SubsInsiderInformationToText(const TSubsInsiderInformation& data) {
  return fmt::format("InsiderID={} Subscribe={} ChangeDate={} AssetID={} Type={}", data.nInsiderID,
                     BoolToStr(data.bSubscribe), BoolToStr(data.bChangeDate), data.AssetID.ToString(),
                     InsiderDataTypeToString(data.idtType));
}

std::string InsiderInformationRequestToText(const TInsiderInformationRequest& data) {
  return fmt::format("InsiderID={} AssetID={} Type={} Begin={} End={}", data.nInsiderID, data.AssetID.ToString(),
                     InsiderDataTypeToString(data.idtType), DateTimeToLogStr(data.dtBegin),
                     DateTimeToLogStr(data.dtEnd));
}

std::string InsiderRankingRequestToText(const TInsiderRankingRequest& data) {
  return fmt::format("InsiderID={} Bolsa={} CountryID={} Begin={} End={}", data.nInsiderID, BolsaToStr(data.nBolsa),
                     data.nCountryID, DateTimeToLogStr(data.dtBegin), DateTimeToLogStr(data.dtEnd));
}

// The operation type is translated, so this text varies with the language. The sound and the date
// are not shown.
std::string InsiderServerAlarmToText(const TInsiderServerAlarm& data) {
  std::string text =
      fmt::format("{} ID={} OpType={} Type={} Desc={} Color={} strFilter={}", InsiderAlarmActionToString(data.iaAction),
                  data.nAlarmID, InsiderOpTypeToString(data.opType), InsiderAlarmTypeToString(data.atType),
                  data.strDescription, data.nColor, data.strFilterName);
  // Without filters the part is left out, so "dataCount=0" never appears.
  if (!data.lstData.empty()) text += fmt::format(" dataCount={}", data.lstData.size());
  return text;
}

std::string InsiderServerSummaryToText(const TInsiderServerSummary& data) {
  return "LastUpdate: " + DateTimeToLogStr(data.dtLastUpdate);
}

std::string InsiderServerScreeningToText(const TInsiderServerScreening& data) {
  std::string text = fmt::format(
      "Side={} alarmType={} Desc={} StartIdx={} ItemCount={} TotalCount={} dtBegin={} dtEnd={}",
      InsiderOpTypeToString(data.opType), InsiderAlarmTypeToString(data.atType), data.strDescription, data.nStartIndex,
      data.nItemCount, data.nTotalCount, DateTimeToLogStr(data.dtBegin), DateTimeToLogStr(data.dtEnd));
  // Here presence decides, not size: a filter map that exists but is empty gives " nFilters=0", an
  // absent one gives nothing. The data list below works the same way, which tells a result with no
  // rows from a request still without data.
  if (data.dctFilters) text += fmt::format(" nFilters={}", data.dctFilters->size());
  if (data.lstData) text += fmt::format(" nData={}", data.lstData->size());
  return text;
}

}  // namespace velmar
