// The records of the server alarms: price alarms on an asset (above or below a target, breakouts, chart lines) and
// time alarms. The alarm decoder fills them from the Info connection and posts them to the alarm manager's window,
// which owns what it receives; the alarm manager makes the requests. Plain values, usable on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "model/market/display_types.h"
#include "model/market/serie_identifier.h"
#include "platform/date_time.h"

namespace velmar {

// How a line alarm's line goes on beyond its two points.
VELMAR_ENUM(TAlarmExtended, std::uint8_t, aeNotExtended, aeExtendedLeft, aeExtendedRight, aeFullyExtended);

VELMAR_ENUM(TServerAlarmType, std::uint8_t, satGreater, satGreaterOrEqual, satLesser, satLesserOrEqual, satBreakout,
            satLine, satTime, satUnknown = 255);

VELMAR_ENUM(TServerAlarmStatus, std::uint8_t, sasDisabled, sasEnabled, sasTriggered, sasExpired, sasRejected,
            sasTriggeredToday, sasEnabledLocally, sasLateRemoval, sasUnknown = 255);

VELMAR_ENUM(TAlarmRequestType, std::uint8_t, alrtGet = 1, alrtCreate, alrtRemove, alrtUpdate, alrtCreateTimeAlarm,
            alrtUpdateTimeAlarm, alrtGetUserAlarms, alrtDeleteAllAlarms, alrtResyncAlarms = 255);

VELMAR_ENUM(TAlarmResultCode, std::uint8_t, crOk, crError, crErrorNotRegistered, crErrorAlarmLimit, crErrorAlarmTarget,
            crErrorInvalidValidity, crErrorInvalidAlarmType, crErrorInvalidMessageID, crErrorInvalidAlarmID,
            crErrorInvalidMessageType, crErrorForwardedMsg, crErrorBrokerNotSupported, crErrorCreateAlarm,
            crErrorGetAlarms, crErrorRemoveAlarm, crErrorUpdateAlarm, crErrorAlarmVariation, crErrorInvalidExchange,
            crErrorInvalidTicker, crErrorProductNotSupported, crEmptyAlarmList, crErrorInvalidTime,
            crErrorCreateTimeAlarm, crErrorInvalidColor, crErrorPlatformAlarmType, crErrorInvalidNotify,
            crErrorInvalidRepeat, crErrorInvalidLevel, crErrorInvalidAdditionalLine, crErrorAlarmStartTarget,
            crErrorAlarmStartDate, crErrorAlarmFactor, crErrorAlarmExtended, crErrorInvalidStatus, crErrorAlarmRejected,
            crErrorServiceUnavailable, crErrorExecutionUnavailable);

// Byte 9 of an alarm frame from the server.
VELMAR_ENUM(TAlarmMessageKind, std::uint8_t, amkGetAlarmsResult = 1, amkOpResult, amkAlarmTriggered,
            amkGetTimeAlarmsResult, amkTimeAlarmTriggered, amkUserAlarms, amkAlarmChecksum);

std::string AlarmExtendedToStr(TAlarmExtended value);
std::string AlarmStatusToStr(TServerAlarmStatus value);
std::string ServerAlarmTypeToStr(TServerAlarmType value);
std::string AlarmRequestTypeToStr(TAlarmRequestType value);
std::string AlarmMessageKindToStr(TAlarmMessageKind value);
std::string AlarmResultCodeToStr(TAlarmResultCode value);

// An additional line of a line alarm, carried unchanged between the wire and the alarm manager.
struct TAlarmLineRec {
  double dValue1 = 0;
  double dValue2 = 0;
  double dValue3 = 0;
  double dValue4 = 0;
  std::int32_t nValue1 = 0;
  std::int32_t nValue2 = 0;
};
static_assert(sizeof(TAlarmLineRec) == 40);

// A price alarm.
struct TAssetAlarmDataRec {
  std::int64_t nServerAlarmID = 0;
  TServerAlarmType satServerAlarmType = TServerAlarmType::satGreater;
  TServerAlarmStatus AlarmStatus = TServerAlarmStatus::sasDisabled;
  std::string strMsg;
  std::string strSound;
  TColor clColor = 0;
  bool bNotify = false;
  TAnnotationType atVelmarAlarmType = TAnnotationType::atValue;  // the chart annotation that drew it
  std::uint16_t nLanguage = 0;
  std::int64_t nLocalAlarmID = 0;  // the alarm manager's own
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  TDateTime dtValidity = 0;  // its end
  double dTarget = 0;
  std::string strEmail;  // only in the user's alarm list
  double dVariation = 0;
  // Line alarms: the first point, and how far the line goes.
  TDateTime dtStartDate = 0;
  double dStartTarget = 0;
  TAlarmExtended aeAlarmExtended = TAlarmExtended::aeNotExtended;
  std::int32_t nAditionalLines = 0;
  std::vector<TAlarmLineRec> lstLines;
  TSerieLevel Level = TSerieLevel::lvTrade;  // of the chart that holds the line
  std::int32_t nOffset = 1;
  std::int32_t nFactor = 1;
  bool bLogScale = false;
  std::int32_t nPt1Offset = 0;
  std::int32_t nPt2Offset = 0;
  double dTriggerPrice = 0;
  TDateTime dtTriggerDate = 0;
  std::int32_t nRequestID = 0;  // when it belongs to a request

  std::string ToString() const;
};

// A time alarm.
struct TTimeAlarmDataRec {
  std::int64_t nServerAlarmID = 0;
  TServerAlarmType satServerAlarmType = TServerAlarmType::satTime;
  TServerAlarmStatus AlarmStatus = TServerAlarmStatus::sasDisabled;
  std::string strMsg;
  std::string strSound;
  TColor clColor = 0;
  bool bNotify = false;
  TAnnotationType atVelmarAlarmType = TAnnotationType::atValue;
  std::uint16_t nLanguage = 0;
  std::int64_t nLocalAlarmID = 0;
  TDateTime dtTime = 0;
  bool bRepeat = false;
  std::int32_t nRequestID = 0;

  std::string ToString() const;
};

struct TAlarmGetRequestRec {
  std::int32_t nRequestID = 0;
  TDateTime dtLastUpdate = 0;   // 0 asks for every alarm
  std::uint32_t nChecksum = 0;  // from the answer
  bool bHasChecksum = false;
};

struct TAlarmRemoveRequestRec {
  std::int32_t nRequestID = 0;
  std::int64_t nServerAlarmID = 0;  // for a Remove
};

// What a request carries, by its type: Create and Update an asset alarm; the time requests a time alarm;
// GetUserAlarms a get record; Get, Remove and DeleteAllAlarms a remove record.
using TAlarmRequestData =
    std::variant<TAssetAlarmDataRec, TTimeAlarmDataRec, TAlarmGetRequestRec, TAlarmRemoveRequestRec>;

std::int32_t RequestIDOf(const TAlarmRequestData& data);

// One request of the alarm manager.
struct TAlarmRequest {
  std::int32_t nRequestID = 0;
  TAlarmRequestType alrtType = TAlarmRequestType::alrtGet;
  TAlarmRequestData pData;
  bool bSent = false;

  std::string ToString() const;
};

struct TAlarmOpResultRec {
  std::int32_t nRequestID = 0;
  std::int64_t nServerAlarmID = 0;
  TAlarmResultCode crResult = TAlarmResultCode::crOk;
  std::int32_t nAlarmLimit = 0;   // alarms allowed
  std::int32_t nAlarmRemain = 0;  // alarms left
  std::string strErrorMsg;

  std::string ToString() const;
};

// A price alarm fired. Only the ticker of the asset is filled.
struct TAlarmTriggeredRec {
  std::int64_t nServerAlarmID = 0;
  double dTargetPrice = 0;
  double dVariation = 0;
  double dTriggerPrice = 0;
  TServerAlarmType AlarmType = TServerAlarmType::satGreater;
  TAssetIdentifier AssetID = TAssetIdentifier::Clear();
  TDateTime dtTriggerDate = 0;

  std::string ToString() const;
};

struct TTimeAlarmTriggeredRec {
  std::int64_t nServerAlarmID = 0;
  TServerAlarmType satServerAlarmType = TServerAlarmType::satTime;
  std::string strMsg;  // empty
  TDateTime dtTime = 0;
  bool bRepeat = false;

  std::string ToString() const;
};

// The user's alarm list mixes both kinds; the time alarms are those of type satTime.
using TUserAlarmRec = std::variant<TAssetAlarmDataRec, TTimeAlarmDataRec>;

}  // namespace velmar
