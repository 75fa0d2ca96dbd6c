// The answers of the Lirael data service by name (Info type 25), for tests to script what the server sends. Each
// answer is a record with named fields, or the library's own record where it holds what the server writes; Bytes()
// gives the whole frame. The numbers are written here from the protocol, not taken from the library, so that a wrong
// one there shows as a failing test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "info/economic_calendar_data_types.h"
#include "info/insider_data_types.h"
#include "model/market/icon_types.h"
#include "model/market/qvl_records.h"
#include "support/info_frames.h"

namespace velmar::test::info {

// Byte 8 of an answer, after its request id.
enum class TLiraelAnswer : std::uint8_t {
  Error = 0,
  CalendarEvents = 3,
  CalendarCountries = 4,
  IconInfo = 5,
  IconFile = 6,
  CryptoCalendarCategories = 7,
  CryptoList = 8,
  CalendarCategories = 11,
  QvlARRGData = 12,
  QvlATVSubscriber = 13,
  QvlATVSubscriberError = 14,
  QvlATVHistoryData = 16,
  InsiderHistory = 17,
  InsiderRanking = 18,
  InsiderAlarm = 19,
  InsiderAlarmSummary = 20,
  InsiderScreening = 21,
  InsiderAlarmTrigger = 22,
};

// An answer: the id of the request it answers (-1 for one the server sends on its own), its type, then its body.
inline TBytes LiraelAnswer(std::int32_t nRequestID, TLiraelAnswer type, const TFields& body = {}) {
  return FromServer(TInfoFromServer::Lirael,
                    TFields().I32(nRequestID).U8(static_cast<std::uint8_t>(type)).Append(body));
}

// The server could not answer the request.
inline TBytes LiraelError(std::int32_t nRequestID, const std::string& strMessage) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::Error, TFields().Text16(strMessage));
}

// --- The calendars ---------------------------------------------------------------------------------------------------

// A part of the calendar's categories.
struct LiraelCalendarCategories {
  std::int32_t nRequestID = 0;
  bool bLastPart = true;
  std::vector<CalendarCategoryRec> categories;

  TBytes Bytes() const {
    TFields body;
    body.U8(bLastPart).U8(static_cast<std::uint8_t>(categories.size()));
    for (const CalendarCategoryRec& category : categories) body.U8(category.nID).Text16(category.strName);
    return LiraelAnswer(nRequestID, TLiraelAnswer::CalendarCategories, body);
  }
};

// A category of the crypto calendars, one a part.
inline TBytes LiraelCryptoCategory(std::int32_t nRequestID, bool bLastPart, const CalendarCategoryRec& category) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::CryptoCalendarCategories,
                      TFields().U8(bLastPart).U8(category.nID).Text16(category.strName));
}

// The categories of an event: a byte counts them, then a byte each.
inline TFields LiraelCategoryIDs(const std::vector<std::uint8_t>& ids) {
  TFields fields;
  fields.U8(static_cast<std::uint8_t>(ids.size()));
  for (const std::uint8_t id : ids) fields.U8(id);
  return fields;
}

// An economic event as the server writes it: its feeling is a byte of the server's, and a period that is not empty
// goes after the event's name.
struct LiraelEconomicEvent {
  TDateTime dtDate = 0;
  bool bCanConvertDate = false;  // the date is UTC
  std::uint8_t nRelevance = 0;
  std::string strCountry;
  std::string strEvent;
  std::string strActual;
  std::string strPrevious;
  std::string strTEForecast;
  std::string strForecast;
  std::uint8_t nFeeling = 1;
  std::string strPeriod;
  std::vector<std::uint8_t> categories;

  TFields Fields() const {
    TFields fields;
    fields.Double(dtDate).U8(bCanConvertDate).U8(nRelevance).Text16(strCountry).Text16(strEvent);
    fields.Text16(strActual).Text16(strPrevious).Text16(strTEForecast).Text16(strForecast).U8(nFeeling);
    return fields.Text16(strPeriod).Append(LiraelCategoryIDs(categories));
  }
};

// An event of the crypto calendars. Its id takes eight bytes, of which the library's record keeps the low half.
struct LiraelCryptoEvent {
  std::uint8_t nVersion = 1;
  TDateTime dtCreation = 0;
  TDateTime dtDate = 0;
  bool bCanOccurBefore = false;
  bool bConfirmed = false;
  std::int64_t nID = 0;
  std::string strTitle;
  std::string strDescription;
  std::string strProof;
  std::string strSource;
  std::string strOSource;
  double dConfidence = 0;
  std::int32_t nVotes = 0;
  bool bIsHot = false;
  std::int32_t nHotIndex = 0;
  bool bIsTrending = false;
  std::int32_t nTrendingIndex = 0;
  bool bIsSignificant = false;
  std::int32_t nSignificantIndex = 0;
  std::string strCoins;
  std::vector<std::uint8_t> categories;

  TFields Fields() const {
    TFields fields;
    fields.U8(nVersion).Double(dtCreation).Double(dtDate).U8(bCanOccurBefore).U8(bConfirmed).I64(nID);
    fields.Text16(strTitle).Text16(strDescription).Text16(strProof).Text16(strSource).Text16(strOSource);
    fields.Double(dConfidence).I32(nVotes).U8(bIsHot).I32(nHotIndex).U8(bIsTrending).I32(nTrendingIndex);
    return fields.U8(bIsSignificant).I32(nSignificantIndex).Text16(strCoins).Append(LiraelCategoryIDs(categories));
  }
};

// A part of a calendar's events, one event a part: an economic or a crypto event, as the request asked.
template <class TEvent>
TBytes LiraelCalendarEvent(std::int32_t nRequestID, bool bLastPart, const TEvent& event) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::CalendarEvents, TFields().U8(bLastPart).Append(event.Fields()));
}

// A part of the calendar's countries, one country a part; the code takes two bytes.
inline TBytes LiraelCalendarCountry(std::int32_t nRequestID, bool bLastPart, const EconCalendarCountryRec& country) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::CalendarCountries,
                      TFields().U8(bLastPart).Raw(country.strCode).Text16(country.strPTName).Text16(country.strENName));
}

// A part of the coins of the crypto calendars.
struct LiraelCryptoList {
  std::int32_t nRequestID = 0;
  bool bLastPart = true;
  std::vector<CalendarCryptoRec> coins;

  TBytes Bytes() const {
    TFields body;
    body.U8(bLastPart).U16(static_cast<std::uint16_t>(coins.size()));
    for (const CalendarCryptoRec& coin : coins) {
      body.Text16(coin.strCoinID)
          .Text16(coin.strName)
          .Text16(coin.strSymbol)
          .U16(static_cast<std::uint16_t>(coin.nRank));
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::CryptoList, body);
  }
};

// --- The icons -------------------------------------------------------------------------------------------------------

// What the server holds of an icon: its file's name, size and checksum.
inline TBytes LiraelIconInfo(std::int32_t nRequestID, const TServerIconFileData& icon) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::IconInfo,
                      TFields().Text16(icon.strFileName).I32(icon.nFileSize).U32(icon.nChecksum));
}

// A piece of an icon's file, its size counted from its bytes.
struct LiraelIconPiece {
  std::int32_t nRequestID = 0;
  bool bLastPart = false;
  std::string strBytes;

  TBytes Bytes() const {
    return LiraelAnswer(nRequestID, TLiraelAnswer::IconFile,
                        TFields().U8(bLastPart).I32(static_cast<std::int32_t>(strBytes.size())).Raw(strBytes));
  }
};

// --- The Qvl data ----------------------------------------------------------------------------------------------------

// The version that the Qvl and insider answers open with.
inline constexpr std::uint8_t c_nLiraelVersion = 0;

// A quarter's date and figures, without its results date.
inline TFields LiraelQuarter(const TQvlQuarter& quarter) {
  return TFields()
      .Double(quarter.dtDate)
      .Double(quarter.dCompanyQuality)
      .Double(quarter.dCompanyDirection)
      .Double(quarter.dCompanyAcceleration)
      .Double(quarter.dCompanySumAcceleration);
}

// A part of a ticker's quarters, and in the last part whether a forecast follows, and the forecast. A byte gives the
// size of each quarter's record: 40 bytes for the quarter alone, 48 with its results date, and more for the fields a
// newer server adds after them.
struct LiraelARRGData {
  std::int32_t nRequestID = 0;
  bool bLastPart = true;
  std::string strTicker;
  std::vector<TQvlQuarter> quarters;
  bool bResultsDates = false;
  std::vector<double> newerFields;  // added to each quarter's record
  std::optional<TQuarterForecast> forecast;

  TBytes Bytes() const {
    TFields body;
    body.U8(c_nLiraelVersion).U8(bLastPart).Text16(strTicker).U8(static_cast<std::uint8_t>(quarters.size()));
    if (!quarters.empty()) body.U8(static_cast<std::uint8_t>(40 + 8 * (bResultsDates + newerFields.size())));
    for (const TQvlQuarter& quarter : quarters) {
      body.Append(LiraelQuarter(quarter));
      if (bResultsDates) body.Double(quarter.dtResults);
      for (const double field : newerFields) body.Double(field);
    }
    if (bLastPart) {
      body.U8(forecast.has_value());
      if (forecast) {
        body.Append(LiraelQuarter(forecast->qvlQuarter)).Double(forecast->sKelqRadiusPessimistic);
        body.Double(forecast->sKelqRadiusRealistic).Double(forecast->sKelqRadiusOptimistic);
      }
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::QvlARRGData, body);
  }
};

// A ticker's trend signals, the answer to a subscription.
inline TBytes LiraelATVSignal(std::int32_t nRequestID, const TQvlATVSubscriber& signal) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::QvlATVSubscriber,
                      TFields()
                          .U8(c_nLiraelVersion)
                          .Text16(signal.strTicker)
                          .U8(signal.nExchangeID)
                          .Double(signal.dShortTermSignal)
                          .Double(signal.dLongTermSignal));
}

// A subscription to a ticker's trend signals refused.
inline TBytes LiraelATVRefused(std::int32_t nRequestID, const std::string& strTicker, std::uint8_t nExchangeID,
                               const std::string& strError) {
  return LiraelAnswer(nRequestID, TLiraelAnswer::QvlATVSubscriberError,
                      TFields().U8(c_nLiraelVersion).Text16(strTicker).U8(nExchangeID).Text16(strError));
}

// A part of a ticker's trend history.
struct LiraelATVHistory {
  std::int32_t nRequestID = 0;
  bool bLastPart = true;
  TQvlATVHistoryDataResponse History;

  TBytes Bytes() const {
    TFields body;
    body.U8(c_nLiraelVersion).U8(bLastPart).Text16(History.strTicker).U8(History.nExchangeID);
    body.U8(static_cast<std::uint8_t>(History.lstHistory.size()));
    for (const TQvlATVHistory& point : History.lstHistory) {
      body.Double(point.dtDate).Double(point.dShortValue).Double(point.dLongValue);
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::QvlATVHistoryData, body);
  }
};

// --- The insider data ------------------------------------------------------------------------------------------------

// The only version of an insider history that the client reads.
inline constexpr std::uint8_t c_nInsiderHistoryVersion = 1;

// The player's group of a filter, the volume and the share of the quantity.
inline TFields LiraelInsiderFilter(const TInsiderFilterRequest& filter) {
  return TFields().U8(static_cast<std::uint8_t>(filter.gtPlayer)).Double(filter.dVolume).Double(filter.dQtdPct);
}

// A part of an asset's insider history, as the library's records hold it, with the items of the history's type: the
// moves, or the balances before and after. The player of a balance is not on the wire.
struct LiraelInsiderHistory {
  std::int32_t nRequestID = -1;  // -1 for a history the server sends unasked
  std::uint8_t nVersion = c_nInsiderHistoryVersion;
  bool bLastPart = true;
  std::string strTicker;
  std::uint8_t nExchangeID = 'B';
  TInsiderInformationDataType type = TInsiderInformationDataType::idtMove;
  std::vector<TInsiderInformationData> items;

  static TFields Balance(const TInsiderInformationDataBalance& balance) {
    return TFields().Text16(balance.strMobValue).Text16(balance.strCaract);
  }

  static TFields Balances(const std::vector<TInsiderInformationDataBalance>& balances) {
    TFields fields;
    fields.U16(static_cast<std::uint16_t>(balances.size()));
    for (const auto& balance : balances) {
      fields.Append(Sized(Balance(balance).I32(static_cast<std::int32_t>(balance.nQtd))));
    }
    return fields;
  }

  static TFields Move(const TInsiderInformationDataMove& move) {
    TFields fields;
    fields.U8(static_cast<std::uint8_t>(move.nDay)).Append(Balance(move.idBalanceMove)).Text16(move.strInterm);
    fields.I32(move.nAgent).Text16(move.strOperat).U8(static_cast<std::uint8_t>(move.iotOperat));
    fields.I32(static_cast<std::int32_t>(move.idBalanceMove.nQtd)).Double(move.dPrice).Double(move.dVol);
    return Sized(fields.Double(move.dFreeFloat).Double(move.dCapital));
  }

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).U8(bLastPart).Text16(strTicker).U8(nExchangeID).U8(static_cast<std::uint8_t>(type));
    body.U16(static_cast<std::uint16_t>(items.size()));
    for (const TInsiderInformationData& item : items) {
      TFields fields;
      fields.Double(item.dtDate).U8(static_cast<std::uint8_t>(item.igtGroup)).Text16(item.strName);
      fields.Text16(item.strCpfCnpj).Text16(item.strQualif);
      if (type == TInsiderInformationDataType::idtMove) {
        fields.U16(static_cast<std::uint16_t>(item.lstMove.size()));
        for (const auto& move : item.lstMove) fields.Append(Move(move));
      } else {
        fields.Append(Balances(item.lstBalanceInitial)).Append(Balances(item.lstBalanceFinal));
      }
      body.Append(Sized(fields));
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::InsiderHistory, body);
  }
};

// A part of an insider ranking: its assets, each with the entries of its groups. Any version is read alike.
struct LiraelInsiderRanking {
  std::int32_t nRequestID = 0;
  std::uint8_t nVersion = c_nLiraelVersion;
  bool bLastPart = true;
  std::vector<TInsiderRankingData> rankings;

  TBytes Bytes() const {
    TFields body;
    body.U8(nVersion).U8(bLastPart).U16(static_cast<std::uint16_t>(rankings.size()));
    for (const TInsiderRankingData& ranking : rankings) {
      TFields fields;
      fields.Text16(ranking.strTicker).U16(static_cast<std::uint16_t>(ranking.lstData.size()));
      for (const auto& entry : ranking.lstData) fields.Append(Sized(LiraelInsiderFilter(entry)));
      body.Append(Sized(fields));
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::InsiderRanking, body);
  }
};

// The answers that repeat their request id, in eight bytes, after the version.
inline TFields LiraelEchoedHead(std::int32_t nRequestID) { return TFields().U8(c_nLiraelVersion).I64(nRequestID); }

// The answer to an alarm created, changed or deleted: the alarm's id on the server and how it went.
struct LiraelInsiderAlarmAnswer {
  std::int32_t nRequestID = 0;
  std::int64_t nAlarmID = 0;
  TInsiderResultType rtResult = TInsiderResultType::rtSuccess;
  std::string strResult;

  TBytes Bytes() const {
    return LiraelAnswer(
        nRequestID, TLiraelAnswer::InsiderAlarm,
        LiraelEchoedHead(nRequestID).I64(nAlarmID).U8(static_cast<std::uint8_t>(rtResult)).Text16(strResult));
  }
};

// The alarms that the server keeps for the user. Each alarm opens with four bytes that the client passes over, and
// each of its filters with its size in four.
struct LiraelInsiderSummary {
  static constexpr std::int32_t c_nFilterSize = 17;
  std::int32_t nRequestID = 0;
  TInsiderServerSummary Summary;

  TBytes Bytes() const {
    TFields body = LiraelEchoedHead(nRequestID);
    body.I32(Summary.nChecksum).U8(Summary.bFull).Double(Summary.dtLastUpdate);
    body.I32(static_cast<std::int32_t>(Summary.lstData.size()));
    for (const TInsiderServerAlarm& alarm : Summary.lstData) {
      body.I32(0).I64(alarm.nAlarmID).U8(static_cast<std::uint8_t>(alarm.opType));
      body.U8(static_cast<std::uint8_t>(alarm.atType)).Text16(alarm.strDescription).I32(alarm.nColor);
      body.Text16(alarm.strSound).Text16(alarm.strFilterName).I32(static_cast<std::int32_t>(alarm.lstData.size()));
      for (const auto& filter : alarm.lstData) body.I32(c_nFilterSize).Append(LiraelInsiderFilter(filter));
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::InsiderAlarmSummary, body);
  }
};

// A part of a screening's result: how many items the whole result holds, then the items of this part. Each item
// opens with four bytes that the client passes over.
struct LiraelInsiderScreening {
  std::int32_t nRequestID = 0;
  bool bLastPart = true;
  std::int32_t nTotalCount = 0;
  std::vector<TInsiderScreeningData> items;

  TBytes Bytes() const {
    TFields body = LiraelEchoedHead(nRequestID);
    body.U8(bLastPart).I32(nTotalCount).I32(static_cast<std::int32_t>(items.size()));
    for (const TInsiderScreeningData& item : items) {
      body.I32(0)
          .Text16(item.strTicker)
          .U8(item.nBolsa)
          .Double(item.dtDate)
          .U8(static_cast<std::uint8_t>(item.gtGroup));
      body.Text16(item.strName).Text16(item.strCPFCNPJ).Text16(item.strQualif).Text16(item.strValueMob);
      body.Text16(item.strFeature).Text16(item.strInter).I32(item.nAgent).Text16(item.strOperation);
      body.U8(static_cast<std::uint8_t>(item.opType)).I64(item.nQtd).Double(item.dPrice).Double(item.dVolume);
      body.Double(item.dFreeFloat).Double(item.dCapital).Double(item.dMarketValue);
    }
    return LiraelAnswer(nRequestID, TLiraelAnswer::InsiderScreening, body);
  }
};

// An insider alarm that fired, sent unasked. An older server writes no date.
inline TBytes LiraelInsiderAlarmTrigger(const TInsiderAlarmTrigger& trigger, bool bWithDate = true) {
  TFields body;
  body.U8(c_nLiraelVersion).I64(trigger.nAlarmID).Text16(trigger.strMessage);
  if (bWithDate) body.Double(trigger.dtDate);
  return LiraelAnswer(-1, TLiraelAnswer::InsiderAlarmTrigger, body);
}

}  // namespace velmar::test::info
