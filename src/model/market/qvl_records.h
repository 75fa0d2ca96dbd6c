// The answers of the Qvl fundamentals service, which the Info server relays, and the listener of the managers that
// keep them. Plain values.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace velmar {

struct TQvlQuarter {
  TDateTime dtDate = 0;
  double dCompanyQuality = 0;
  double dCompanyDirection = 0;
  double dCompanyAcceleration = 0;
  double dCompanySumAcceleration = 0;
  TDateTime dtResults = 0;
};

struct TQuarterForecast {
  TQvlQuarter qvlQuarter;
  double sKelqRadiusPessimistic = 0;
  double sKelqRadiusRealistic = 0;
  double sKelqRadiusOptimistic = 0;
};

struct TARRGDataResponse {
  std::string strTicker;
  std::vector<TQvlQuarter> lstQuarters;
  std::optional<TQuarterForecast> pForecast;
};

struct TQvlATVSubscriber {
  std::string strTicker;
  std::uint8_t nExchangeID = 0;
  double dShortTermSignal = 0;
  double dLongTermSignal = 0;
};

struct TQvlATVSubscriberReq {
  bool bSubscribe = false;
  std::string strTicker;
};

struct TQvlATVHistory {
  TDateTime dtDate = 0;
  double dShortValue = 0;
  double dLongValue = 0;
};

struct TQvlATVHistoryDataResponse {
  std::string strTicker;
  std::uint8_t nExchangeID = 0;
  std::vector<TQvlATVHistory> lstHistory;
};

// Of a ticker's data at a manager: 0 an answer is stored, 1 a request is pending, any other value an error code.
using TQvlErrorCode = std::uint8_t;
inline constexpr TQvlErrorCode c_qvlAnswered = 0;
inline constexpr TQvlErrorCode c_qvlPending = 1;

// The quadrant of a quarter in the direction/acceleration plane, both taken in single precision: 101 at the origin,
// else 3 rising and accelerating, 1 rising and slowing, 2 falling and accelerating, 0 falling and slowing.
inline int QvlQuadrantCode(float direction, float acceleration) {
  if (direction == 0 && acceleration == 0) return 101;
  const bool rising = direction > 0 || std::isnan(direction);
  const bool accelerating = acceleration >= 0;
  if (rising) return accelerating ? 3 : 1;
  return accelerating ? 2 : 0;
}

// Told of every answer. The records are lent for the call; null means that there is no answer.
class IQvlSubscriber {
 public:
  virtual void OnARRGData(const std::string& ticker, const std::vector<TQvlQuarter>* quarters,
                          const TQuarterForecast* forecast, TQvlErrorCode status) = 0;
  virtual void OnATVData(const std::string& ticker, const TQvlATVSubscriber* data, TQvlErrorCode status) = 0;
  virtual void OnATVHistoryData(const std::string& ticker, const std::vector<TQvlATVHistory>* history,
                                TQvlErrorCode status) = 0;

 protected:
  ~IQvlSubscriber() = default;
};

}  // namespace velmar
