// The frames of the server alarms by name: what the alarm service answers in Info frames of type 26, after a format
// byte, the request id and the kind. Each message is a record with named fields; Bytes() gives its whole frame, and
// an item of the user's list gives its Fields(). The numbers are written here from the protocol, not taken from the
// library, so that a wrong one there shows as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "info/alarm_data_types.h"
#include "sandbox/wire.h"
#include "support/info_ids.h"

namespace velmar::test::info {

using sandbox::TBytes;
using sandbox::TFields;

// The kind of an answer, after its request id.
enum class TAlarmAnswer : std::uint8_t {
  AssetAlarm = 1,
  OpResult = 2,
  AlarmTriggered = 3,
  TimeAlarm = 4,
  TimeAlarmTriggered = 5,
  UserAlarms = 6,
  Checksum = 7,
};

// The type of an alarm as its byte names it.
enum class TAlarmType : std::uint8_t { GreaterOrEqual = 1, Breakout = 4, Line = 5, Time = 6 };

// An answer: a format byte that the client does not read, the id of the request it answers and its kind.
inline TBytes AlarmAnswer(std::int32_t nRequestID, TAlarmAnswer kind, const TFields& body = {}) {
  return FromServer(TInfoFromServer::Alarm,
                    TFields().U8(0).I32(nRequestID).U8(static_cast<std::uint8_t>(kind)).Append(body));
}

// The result of an operation; a list with no alarm is a result too.
struct AlarmOpResult {
  std::int32_t nRequestID = 0;
  std::int64_t nServerAlarmID = 0;
  std::uint8_t nResult = 0;
  std::int32_t nAlarmLimit = 0;
  std::int32_t nAlarmRemain = 0;
  std::string strError;

  TBytes Bytes() const {
    return AlarmAnswer(nRequestID, TAlarmAnswer::OpResult,
                       TFields().I64(nServerAlarmID).U8(nResult).I32(nAlarmLimit).I32(nAlarmRemain).Text16(strError));
  }
};

inline TBytes AlarmChecksum(std::int32_t nRequestID, std::uint32_t nChecksum) {
  return AlarmAnswer(nRequestID, TAlarmAnswer::Checksum, TFields().U32(nChecksum));
}

// The drawn lines of a line alarm, after their count.
inline TFields AlarmLines(const std::vector<TAlarmLineRec>& lines) {
  TFields fields;
  fields.U8(static_cast<std::uint8_t>(lines.size()));
  for (const TAlarmLineRec& line : lines) {
    fields.Double(line.dValue1).Double(line.dValue2).Double(line.dValue3).Double(line.dValue4);
    fields.I32(line.nValue1).I32(line.nValue2);
  }
  return fields;
}

// --- A single alarm, the answer to a Get
// ------------------------------------------------------------------------------

// What a single alarm says of itself and of its place in the answer: its message, whether it is the last element,
// its sound, colour and notification, and its platform type, of which only the low byte counts.
struct AlarmElement {
  std::string strMsg;
  bool bLastElement = true;
  std::string strSound;
  std::int32_t nColor = 0;
  bool bNotify = false;
  std::int32_t nPlatformType = 0;

  TFields Fields() const {
    return TFields().Text16(strMsg).U8(bLastElement).Text16(strSound).I32(nColor).U8(bNotify).I32(nPlatformType);
  }
};

// An asset alarm. A platform type whose low byte is 255 names none, and the list flag of the last element tells which
// list it ends.
struct AlarmAsset {
  std::int64_t nServerAlarmID = 0;
  std::uint8_t nExchange = 0;
  std::string strTicker;
  double dTarget = 0;
  double dVariation = 0;
  std::uint8_t nType = 0;
  std::uint8_t nStatus = 0;
  double dtValidity = 0;
  AlarmElement element;
  double dtStartDate = 0;
  double dStartTarget = 0;
  std::vector<TAlarmLineRec> lstLines;
  std::uint8_t nExtended = 0;
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 0;
  std::int32_t nFactor = 0;
  std::uint8_t nListFlag = 0;
  std::int64_t nLocalAlarmID = 0;
  bool bLogScale = false;
  std::int32_t nPt1Offset = 0;
  std::int32_t nPt2Offset = 0;

  TBytes Bytes(std::int32_t nRequestID) const {
    TFields body;
    body.I64(nServerAlarmID).U8(nExchange).Text16(strTicker).Double(dTarget).Double(dVariation).U8(nType);
    body.U8(nStatus).Double(dtValidity).Append(element.Fields()).Double(dtStartDate).Double(dStartTarget);
    body.Append(AlarmLines(lstLines)).U8(nExtended);
    body.U8(nLevel).I32(nOffset).I32(nFactor).U8(nListFlag).I64(nLocalAlarmID).U8(bLogScale).I32(nPt1Offset);
    return AlarmAnswer(nRequestID, TAlarmAnswer::AssetAlarm, body.I32(nPt2Offset));
  }
};

struct AlarmTime {
  std::int64_t nServerAlarmID = 0;
  double dtTime = 0;
  bool bRepeat = false;
  std::uint8_t nType = static_cast<std::uint8_t>(TAlarmType::Time);
  std::uint8_t nStatus = 0;
  AlarmElement element;
  std::uint8_t nListFlag = 0;
  std::int64_t nLocalAlarmID = 0;

  TBytes Bytes(std::int32_t nRequestID) const {
    TFields body;
    body.I64(nServerAlarmID).Double(dtTime).U8(bRepeat).U8(nType).U8(nStatus).Append(element.Fields());
    body.U8(nListFlag).I64(nLocalAlarmID);
    return AlarmAnswer(nRequestID, TAlarmAnswer::TimeAlarm, body);
  }
};

// --- Fired alarms, sent unasked
// ---------------------------------------------------------------------------------------

struct AlarmTriggered {
  std::int64_t nServerAlarmID = 0;
  std::uint8_t nType = 0;
  std::string strTicker;
  double dTargetPrice = 0;
  double dVariation = 0;
  double dTriggerPrice = 0;
  double dtTriggerDate = 0;

  TBytes Bytes() const {
    return AlarmAnswer(0, TAlarmAnswer::AlarmTriggered,
                       TFields()
                           .I64(nServerAlarmID)
                           .U8(nType)
                           .Text16(strTicker)
                           .Double(dTargetPrice)
                           .Double(dVariation)
                           .Double(dTriggerPrice)
                           .Double(dtTriggerDate));
  }
};

inline TBytes AlarmTimeTriggered(std::int64_t nServerAlarmID, double dtTime, bool bRepeat) {
  return AlarmAnswer(
      0, TAlarmAnswer::TimeAlarmTriggered,
      TFields().I64(nServerAlarmID).U8(static_cast<std::uint8_t>(TAlarmType::Time)).Double(dtTime).U8(bRepeat));
}

// --- The user's alarms, in items that each count their size ----------------------------------------------------------

// What every item of the list has after its id and type.
struct UserAlarmCommon {
  std::uint8_t nStatus = 0;
  std::string strMsg;
  std::string strSound;
  std::int32_t nColor = 0;
  bool bNotify = false;
  std::int32_t nPlatformType = 0;
  std::uint16_t nLanguage = 0;
  std::int64_t nLocalAlarmID = 0;

  TFields Fields() const {
    return TFields()
        .U8(nStatus)
        .Text16(strMsg)
        .Text16(strSound)
        .I32(nColor)
        .U8(bNotify)
        .I32(nPlatformType)
        .U16(nLanguage)
        .I64(nLocalAlarmID);
  }
};

// What a line alarm adds after its variation.
struct UserAlarmDrawing {
  double dtStartDate = 0;
  double dStartTarget = 0;
  std::uint8_t nExtended = 0;
  std::vector<TAlarmLineRec> lstLines;
  std::uint8_t nLevel = 0;
  std::int32_t nOffset = 0;
  std::int32_t nFactor = 0;
  bool bLogScale = false;
  std::int32_t nPt1Offset = 0;
  std::int32_t nPt2Offset = 0;

  TFields Fields() const {
    TFields fields;
    fields.Double(dtStartDate).Double(dStartTarget).U8(nExtended).Append(AlarmLines(lstLines)).U8(nLevel);
    return fields.I32(nOffset).I32(nFactor).U8(bLogScale).I32(nPt1Offset).I32(nPt2Offset);
  }
};

// An asset alarm of the list; its variation is a fraction.
struct UserAssetAlarm {
  std::int64_t nServerAlarmID = 0;
  TAlarmType type = TAlarmType::Breakout;
  UserAlarmCommon common;
  std::string strTicker;
  std::uint8_t nExchange = 0;
  double dtValidity = 0;
  double dTarget = 0;
  std::string strEmail;
  double dVariation = 0;
  std::optional<UserAlarmDrawing> drawing;
  bool bLastElement = false;
  double dtTriggerDate = 0;
  double dTriggerPrice = 0;

  TFields Fields() const {
    TFields fields;
    fields.I64(nServerAlarmID).U8(static_cast<std::uint8_t>(type)).Append(common.Fields()).Text16(strTicker);
    fields.U8(nExchange).Double(dtValidity).Double(dTarget).Text16(strEmail).Double(dVariation);
    if (drawing) fields.Append(drawing->Fields());
    return fields.U8(bLastElement).Double(dtTriggerDate).Double(dTriggerPrice);
  }
};

struct UserTimeAlarm {
  std::int64_t nServerAlarmID = 0;
  UserAlarmCommon common;
  double dtTime = 0;
  bool bRepeat = false;
  bool bLastElement = false;

  TFields Fields() const {
    return TFields()
        .I64(nServerAlarmID)
        .U8(static_cast<std::uint8_t>(TAlarmType::Time))
        .Append(common.Fields())
        .Double(dtTime)
        .U8(bRepeat)
        .U8(bLastElement);
  }
};

// A part of the user's alarms: each item after a count of its own bytes.
inline TBytes UserAlarms(std::int32_t nRequestID, const std::vector<TFields>& items) {
  TFields body;
  body.U8(static_cast<std::uint8_t>(items.size()));
  for (const TFields& item : items) body.U16(static_cast<std::uint16_t>(item.Size())).Append(item);
  return AlarmAnswer(nRequestID, TAlarmAnswer::UserAlarms, body);
}

}  // namespace velmar::test::info
