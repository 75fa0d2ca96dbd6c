// The currency rates delivered in this run and in the one before it. The currency converter owns it, and uses it
// under the engine lock as the converter is used.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "model/market/currency_converter_base.h"

namespace velmar {

struct TRateDate {
  std::string strSource;
  std::string strDest;
  std::uint8_t nExchange = 0;
  TDateTime dtDate = 0;  // counts to the millisecond; 0 for real time

  bool operator<(const TRateDate& other) const {
    const auto mine = std::tie(nExchange, strSource, strDest);
    const auto theirs = std::tie(other.nExchange, other.strSource, other.strDest);
    return mine != theirs ? mine < theirs : CompareDateTimeMS(dtDate, other.dtDate) < 0;
  }
};

class TRememberedRates {
 public:
  // A rate that came as ccrOK gives way only to another such.
  void SetConversionRate(const TRateDate& key, TCurrencyConvertResult ccrOrigin, double dRate);
  // 0 when there is none.
  double GetConversionRateFromFile(const TRateDate& key);

  // Never throws.
  void LoadConversionRateFromFile();
  // Only the rates that this run set or asked for.
  void SaveConversionRateFromFile() const;

 private:
  struct TRateValue {
    double dValue = 0;
    TCurrencyConvertResult ccrOrigin{};
    bool bIsUsed = false;
  };

  void ReadLine(std::string_view line);

  std::map<TRateDate, TRateValue> m_dctRates;
};

}  // namespace velmar
