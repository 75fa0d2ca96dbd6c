// The main side's copies of the volume and market (TPO) profiles of an asset, and the price-row search that profiles
// and candles share. The asset indicator manager owns each holder and hands it the calculation thread's results on the
// connector thread.
#pragma once

#include <cstdint>
#include <vector>

#include "indicators/framework/indicator_data.h"
#include "platform/numbers.h"

namespace velmar {

// Rows of ascending prices, one a step apart. Each operation gives the slot of a price, making the rows that lead to
// it: below the first row they are inserted, above the last appended, each price rounded to `nDecimals`. A step that
// is not above 0 falls back to 10 to the power of minus the decimals.
class TPriceRows {
 public:
  TPriceRows(double dStep, std::int32_t nDecimals);
  double Step() const { return m_dStep; }

  // The position of the slot, or -1 for empty rows. `price(row)` reads a row's price; `make(price)` makes a row.
  template <class Row, class Price, class Make>
  std::int32_t FindSlot(std::vector<Row>& rows, double dPrice, Price&& price, Make&& make) const;

 private:
  double m_dStep;
  std::int32_t m_nDecimals;
};

// Whether profiles of the asset count whole points: an index, by its sector or its ticker.
bool IsIndexAsset(const TCustomAsset& Asset, const char* strUnit);
// The step of the rows of a profile that has one row or none.
double ProfileStep(const TCustomAsset& Asset, const char* strUnit);

class TVolumeProfileData final : public TIndicatorData {
 public:
  // The first changed index of a notification that is not a row.
  static constexpr std::int32_t c_nAllProfiles = 2147483647;
  static constexpr std::int32_t c_nLastSummary = 2147483646;

  using TIndicatorData::TIndicatorData;

  const std::vector<VolumeProfileRec>& Profiles() const { return m_lstProfiles; }
  void AddProfile(std::vector<VolumeProfileResultRec> lstProfiles);

 private:
  // The position of the price's row in the last profile, or -1 for a profile without rows.
  std::int32_t FindPriceSlot(VolumeProfileRec& Profile, double dPrice) const;
  void MergeRow(VolumeProfileResultRec& Result);

  std::vector<VolumeProfileRec> m_lstProfiles;
  bool m_bPriceChangeLogged = false;
};

class TTPOProfileData final : public TIndicatorData {
 public:
  using TIndicatorData::TIndicatorData;

  const std::vector<MarketProfileRec>& Profiles() const { return m_lstProfiles; }
  void AddProfile(std::vector<MarketProfileResultRec> lstProfiles);

 private:
  std::int32_t FindPriceSlot(MarketProfileRec& Profile, double dPrice) const;

  std::vector<MarketProfileRec> m_lstProfiles;
};

template <class Row, class Price, class Make>
std::int32_t TPriceRows::FindSlot(std::vector<Row>& rows, double dPrice, Price&& price, Make&& make) const {
  if (rows.empty()) return -1;
  const double p = RoundTo(dPrice, -m_nDecimals);
  const std::int64_t i = Round((p - price(rows.front())) / m_dStep);
  // A step finer than the decimals would make no new price; the slot is then the nearest row.
  if (i < 0) {
    for (double first = price(rows.front()); first > p;) {
      const double below = RoundTo(first - m_dStep, -m_nDecimals);
      if (below >= first) break;
      rows.insert(rows.begin(), make(below));
      first = below;
    }
    return 0;
  }
  if (i < std::ssize(rows)) return static_cast<std::int32_t>(i);
  for (double last = price(rows.back()); last < p;) {
    const double above = RoundTo(last + m_dStep, -m_nDecimals);
    if (above <= last) break;
    rows.push_back(make(above));
    last = above;
  }
  return static_cast<std::int32_t>(rows.size() - 1);
}

}  // namespace velmar
