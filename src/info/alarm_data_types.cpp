/*
 * Turns alarm records, their codes and whole requests into one-line text for people to read. The
 * record functions build on the code-to-name functions and on a few local formatters, and
 * TAlarmRequest::ToString puts the text of the record it carries behind a label for the request
 * type. Nothing here changes a record or keeps state.
 */
#include "info/alarm_data_types.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "model/market/display_types.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

// The ordinal is the index, so a table must list its names in the order of the enumerators,
// without gaps. The result is a copy, which lets a caller pass a temporary such as
// std::to_string(...) as the fallback: it lives until the call's full expression ends.
template <std::size_t N>
std::string NameAt(const std::array<std::string_view, N>& names, std::size_t index, std::string_view other) {
  return std::string(index < names.size() ? names[index] : other);
}

std::string Price(double value) { return FormatFloat("#,##0.0000", value); }
std::string Date(TDateTime value) { return DateTimeToStr(value); }
// Eight hexadecimal digits with leading zeros, so 255 shows as 000000FF.
std::string Color(TColor value) { return IntToHex(static_cast<std::uint32_t>(value), 8); }
// The quotes show where free text starts and ends among fields parted by blanks, and make an empty
// text visible.
std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

}  // namespace

// An ordinal past the table shows as its number: 2 gives ExtendedRight, 7 gives 7.
std::string AlarmExtendedToStr(TAlarmExtended value) {
  static constexpr std::array<std::string_view, 4> c_arNames = {"NotExtended", "ExtendedLeft", "ExtendedRight",
                                                                "FullyExtended"};
  return NameAt(c_arNames, Ord(value), std::to_string(Ord(value)));
}

std::string AlarmStatusToStr(TServerAlarmStatus value) {
  static constexpr std::array<std::string_view, 8> c_arNames = {
      "Disabled", "Enabled", "Triggered", "Expired", "Rejected", "TriggeredToday", "EnabledLocally", "LateRemoval"};
  // This value has a name but no place in the table, so it is caught before its ordinal is used as
  // an index.
  if (value == TServerAlarmStatus::sasUnknown) return "Unknown";
  return NameAt(c_arNames, Ord(value), std::to_string(Ord(value)));
}

// Here an ordinal past the table loses its number and reads Unknown, unlike in the two functions
// above.
std::string ServerAlarmTypeToStr(TServerAlarmType value) {
  static constexpr std::array<std::string_view, 7> c_arNames = {"Greater",  "GreaterOrEqual", "Lesser", "LesserOrEqual",
                                                                "Breakout", "Line",           "Time"};
  return NameAt(c_arNames, Ord(value), "Unknown");
}

// Entry 0 and the fallback have the same text, so ordinal 0 and one past the table cannot be told
// apart in the output.
std::string AlarmRequestTypeToStr(TAlarmRequestType value) {
  static constexpr std::array<std::string_view, 9> c_arNames = {"Unknown",         "Get",           "Create",
                                                                "Remove",          "Update",        "CreateTimeAlarm",
                                                                "UpdateTimeAlarm", "GetUserAlarms", "DeleteAllAlarms"};
  return NameAt(c_arNames, Ord(value), "Unknown");
}

// Ordinals 0 to 7 have names; 8 and above read the same as 0.
std::string AlarmMessageKindToStr(TAlarmMessageKind value) {
  static constexpr std::array<std::string_view, 8> c_arNames = {
      "Unkown",     "GetAlarmsResult", "OpResult", "AlarmTriggered", "GetTimeAlarmsResult", "TimeAlarmTriggered",
      "UserAlarms", "AlarmChecksum"};
  return NameAt(c_arNames, Ord(value), "Unkown");
}

std::string AlarmResultCodeToStr(TAlarmResultCode value) {
  // The bound relies on this enumerator being the highest one with a name. A code added after it
  // shows as crUnknown until the bound moves along.
  if (Ord(value) > Ord(TAlarmResultCode::crErrorExecutionUnavailable)) return "crUnknown";
  return EnumName(value);
}

// Placeholders and arguments are matched by position alone, so a new field needs its place in both
// lists; two swapped arguments would still compile and only mislabel the values. EndDate shows
// dtValidity and EndTarget shows dTarget.
std::string TAssetAlarmDataRec::ToString() const {
  return fmt::format(
      "LocalID={} ServerID={} SvrAStatus={} AssetID={} StartDate={} EndDate={} StartTarget={} EndTarget={} "
      "Pt1Off={} Pt2Off={} Extended={} ServerType={} Msg={} Var={} Sound={} Color={} Notify={} VelmarType={} "
      "AdLines={} Level={} Offset={} Factor={} LogScale={}",
      nLocalAlarmID, nServerAlarmID, AlarmStatusToStr(AlarmStatus), AssetID.ToString(), Date(dtStartDate),
      Date(dtValidity), Price(dStartTarget), Price(dTarget), nPt1Offset, nPt2Offset,
      AlarmExtendedToStr(aeAlarmExtended), ServerAlarmTypeToStr(satServerAlarmType), Quoted(strMsg), Price(dVariation),
      Quoted(strSound), Color(clColor), BoolToStr(bNotify), AnnotationTypeToStr(atVelmarAlarmType), nAditionalLines,
      LevelToDisplayStr(Level), nOffset, nFactor, BoolToStr(bLogScale));
}

// The annotation type stands under the key VelmarAlarmType here but under VelmarType in the asset
// record, which matters when searching for either.
std::string TTimeAlarmDataRec::ToString() const {
  return fmt::format(
      "RequestID={} Time={} Msg={} Repeat={} Sound={} Color={} Notify={} VelmarAlarmType={} ServerAlarmID={} "
      "AlarmStatus={}",
      nRequestID, Date(dtTime), Quoted(strMsg), BoolToStr(bRepeat), Quoted(strSound), Color(clColor),
      BoolToStr(bNotify), AnnotationTypeToStr(atVelmarAlarmType), nServerAlarmID, AlarmStatusToStr(AlarmStatus));
}

std::string TTimeAlarmTriggeredRec::ToString() const {
  return fmt::format("Time={} Msg={} Repeat={} ServerAlarmID={}", Date(dtTime), Quoted(strMsg), BoolToStr(bRepeat),
                     nServerAlarmID);
}

std::string TAlarmOpResultRec::ToString() const {
  return fmt::format("RequestID={} ServerID={} Result={} Limit={} Remaining={} Msg={}", nRequestID, nServerAlarmID,
                     AlarmResultCodeToStr(crResult), nAlarmLimit, nAlarmRemain, Quoted(strErrorMsg));
}

// AlarmType is given as its ordinal, not as a name.
std::string TAlarmTriggeredRec::ToString() const {
  return fmt::format(
      "ServerAlarmID={} TargetPrice={} Variation={} TriggerPrice={} AlarmType={} AssetID={} TriggerDate={}",
      nServerAlarmID, Price(dTargetPrice), Price(dVariation), Price(dTriggerPrice), Ord(AlarmType), AssetID.ToString(),
      Date(dtTriggerDate));
}

// The generic lambda is compiled for each alternative of the variant, so a record type added there
// must have an nRequestID of the same type or the build fails.
std::int32_t RequestIDOf(const TAlarmRequestData& data) {
  return std::visit([](const auto& record) { return record.nRequestID; }, data);
}

// The request type alone chooses the label; the variant is only asked for the record that this
// type expects. The RequestID at the end is the request's own, so a time alarm shows two, the
// first from its record.
std::string TAlarmRequest::ToString() const {
  // A record that does not fit the type shows as empty.
  const auto asset = [&] {
    const auto* record = std::get_if<TAssetAlarmDataRec>(&pData);
    return record ? record->ToString() : std::string();
  };
  const auto time = [&] {
    const auto* record = std::get_if<TTimeAlarmDataRec>(&pData);
    return record ? record->ToString() : std::string();
  };
  // On a mismatch get_if gives null where std::get would throw, so a removal without its record
  // still prints, with ServerID=0.
  const auto* remove = std::get_if<TAlarmRemoveRequestRec>(&pData);
  const auto* get = std::get_if<TAlarmGetRequestRec>(&pData);
  std::string text;
  switch (alrtType) {
    using enum TAlarmRequestType;
    case alrtGet: text = "[Get (Deprecated)]"; break;
    case alrtCreate: text = "[Create] | " + asset(); break;
    case alrtRemove: text = fmt::format("[Remove] | ServerID={}", remove ? remove->nServerAlarmID : 0); break;
    case alrtUpdate: text = "[Update] | " + asset(); break;
    case alrtCreateTimeAlarm: text = "[CreateTime] | " + time(); break;
    case alrtUpdateTimeAlarm: text = "[UpdateTime] | " + time(); break;
    case alrtGetUserAlarms: text = "[Get] | LastUpdate=" + Date(get ? get->dtLastUpdate : 0); break;
    case alrtDeleteAllAlarms: text = "[DeleteAll]"; break;
    default: text = "[Unknown]"; break;
  }
  return fmt::format("{} | RequestID={} Sent={}", text, nRequestID, BoolToStr(bSent));
}

}  // namespace velmar
