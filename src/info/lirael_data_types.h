// The request of the Lirael data service that its decoder keeps from the moment it is made until its answer or an
// error ends it. Plain values of the Info client thread.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "core/enum_names.h"
#include "info/economic_calendar_data_types.h"
#include "info/financials_data_types.h"
#include "info/insider_data_types.h"
#include "model/market/icon_types.h"
#include "model/market/qvl_records.h"

namespace velmar {

VELMAR_ENUM(TLiraelRequestType, std::int16_t, artCryptoCalendarEvents = -3, artError = 0, artFinancialBasic,
            artFinancialFull, artEconomicCalendarEvents, artEconomicCalendarCountries, artServerIconInfo,
            artServerIconFile, artCryptoCalendarCategories, artCalendarCategories = 11, artQvlARRGData,
            artQvlATVSubscriber, artQvlATVHistory = 15, artInsiderHistory, artInsiderSubscribe, artInsiderRanking,
            artInsiderAlarm, artInsiderSummary, artInsiderScreening);

// The names of 0 to 6, 12, 13 and 15 to 18; "frtUnknown" for every other type.
std::string LiraelRequestTypeToString(TLiraelRequestType type);

struct TLiraelDataRequest {
  // What the request asks for, by type; the ticker of the two Qvl queues is a text. The request owns it.
  using TData =
      std::variant<std::monostate, CryptoCalendarEventsRec, TBasicFinancialsDataRec, TFullFinancialsDataRec,
                   CalendarEventsRec, CalendarCountriesListRec, TServerIconFileData, std::string, TQvlATVSubscriberReq,
                   TInsiderInformationRequest, TSubsInsiderInformation, TInsiderRankingRequest, TInsiderServerAlarm,
                   TInsiderServerSummary, TInsiderServerScreening>;

  std::int32_t nRequestID = 0;  // unique per decoder
  TLiraelRequestType artType = TLiraelRequestType::artError;
  TData pData;
  std::string strResponse;    // the server's error text, when one came
  bool bSent = false;         // the frame went out to the socket
  std::int32_t nSubType = 0;  // 1 for the server icons, 0 otherwise
};

}  // namespace velmar
