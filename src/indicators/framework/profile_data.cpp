/*
 * Keeps the main side's volume and market profiles in step with the results that the calculation
 * delivers. A result carries either a full list, which replaces everything held, or one price row,
 * which is merged into the last profile. For a single row the price is first mapped to a slot,
 * creating the rows that are needed to reach it, then the row and the profile's summary are
 * overwritten and listeners are told the position. Rows must stay in ascending price order,
 * because the slot is computed from the distance to the first row.
 */
#include "indicators/framework/profile_data.h"

#include <algorithm>
#include <cmath>

#include "assets/custom_asset.h"
#include "core/translator.h"
#include "logging/log.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

constexpr const char* c_strVolumeUnit = "VolumeProfileDataU";
constexpr const char* c_strTPOUnit = "TPOProfileDataU";

// With 2 decimals the step is 0.01.
double FallbackStep(std::int32_t nDecimals) { return IntPower(10.0, -nDecimals); }

// Rank -1 marks a row made only to fill the grid; a received row overwrites it.
VolumePriceRec NewVolumeRow(double dPrice) { return {.curPrice = dPrice, .nRank = -1}; }
MarketPriceRec NewMarketRow(double dPrice) { return {.curPrice = dPrice}; }

}  // namespace

// The slot search divides by the step, so it must be above 0. A NaN step also fails the comparison
// and takes the fallback.
TPriceRows::TPriceRows(double dStep, std::int32_t nDecimals)
    : m_dStep(dStep > 0 ? dStep : FallbackStep(nDecimals)), m_nDecimals(nDecimals) {}

// The sector is compared with a translated word, so the match depends on the active language; the
// two tickers match whatever the sector says.
bool IsIndexAsset(const TCustomAsset& Asset, const char* strUnit) {
  return Asset.Setor() == Translate(strUnit, "Index") || Asset.Ticker() == "IBOV" || Asset.Ticker() == "DJI";
}

double ProfileStep(const TCustomAsset& Asset, const char* strUnit) {
  // An index with an increment of 0.01 gets a step of 1, and one with 5 keeps 5. For other assets
  // rounding can give 0, as for 0.001 with 2 decimals, and TPriceRows then falls back to 0.01.
  const double dIncrement = Asset.PriceBookIncrement();
  if (IsIndexAsset(Asset, strUnit)) return std::max(dIncrement, 1.0);
  return RoundTo(dIncrement, -Asset.FloatDigits());
}

// Volume profile.

std::int32_t TVolumeProfileData::FindPriceSlot(VolumeProfileRec& Profile, double dPrice) const {
  const std::int32_t nDecimals = Asset().FloatDigits();
  std::vector<VolumePriceRec>& rows = Profile.lstPrices;
  double dStep = 0;
  // Existing rows decide the spacing, so new ones continue the same grid: 10.00 and 10.05 give
  // 0.05. Rounding removes the binary noise of the subtraction.
  if (rows.size() >= 2) {
    dStep = RoundTo(rows[1].curPrice - rows[0].curPrice, -nDecimals);
  } else {
    dStep = ProfileStep(Asset(), c_strVolumeUnit);
    // Caps the step of a crypto future while no spacing exists yet: with 2 decimals the most is 1,
    // so an increment of 5 gives 1.
    if (const double dMost = IntPower(10.0, 2 - nDecimals);
        Asset().IsCriptoFuture() && Asset().PriceBookIncrement() > dMost) {
      dStep = RoundTo(dMost, -nDecimals);
    }
  }
  return TPriceRows(dStep, nDecimals)
      .FindSlot(
          rows, dPrice, [](const VolumePriceRec& row) { return row.curPrice; }, NewVolumeRow);
}

void TVolumeProfileData::AddProfile(std::vector<VolumeProfileResultRec> lstProfiles) {
  // Loading counts as finished even when the list is empty.
  SetLoadingProgress(100);
  for (VolumeProfileResultRec& result : lstProfiles) {
    if (result.lstVolume) {
      m_lstProfiles = std::move(*result.lstVolume);
      // Allows one new log entry for each full list received.
      m_bPriceChangeLogged = false;
      NotifyNewData(c_nAllProfiles);
    } else if (result.Price && !m_lstProfiles.empty()) {
      MergeRow(result);
    }
  }
}

// Needs a price in the result and at least one profile, both of which AddProfile checks first.
void TVolumeProfileData::MergeRow(VolumeProfileResultRec& Result) {
  VolumeProfileRec& profile = m_lstProfiles.back();
  const VolumePriceRec& received = *Result.Price;
  // The search answers -1 for empty rows, so the first row is seeded at the received price and
  // becomes slot 0.
  if (profile.lstPrices.empty()) profile.lstPrices.push_back(NewVolumeRow(received.curPrice));
  const std::int32_t nPosition = FindPriceSlot(profile, received.curPrice);
  if (nPosition < 0) return;
  // Taken only after the search, which may insert rows and so move the vector's storage.
  VolumePriceRec& slot = profile.lstPrices[static_cast<std::size_t>(nPosition)];
  // A price off the grid lands on the nearest row: with a first row of 10.00 and a step of 0.05,
  // 10.02 falls on slot 0. The row then takes the received price.
  if (!m_bPriceChangeLogged && slot.curPrice != received.curPrice) {
    m_bPriceChangeLogged = true;
    AppendLogError("TVolumeProfileData.AddProfile: curPrice alterado {} -> {} Asset={}", FloatToStr(slot.curPrice),
                   FloatToStr(received.curPrice), Asset().Ticker());
  }
  slot = received;
  // Compared before the overwrite, so that the summary notification goes out only on a real
  // change.
  const bool bMaxChanged = profile.nQtdMax != Result.nQtdMax;
  profile.nQtdMax = Result.nQtdMax;
  profile.nQtdMaxPrice = Result.dQtdMaxPrice;
  profile.dAgentVolume = Result.dAgentVolume;
  profile.dAgentBalance = Result.dAgentBalance;
  profile.dAgentAvgPrice = Result.dAgentAvgPrice;
  // Never moves back, unlike the other summary fields, which take the received value.
  profile.dtLastTrade = std::max(profile.dtLastTrade, Result.dtLastTrade);
  NotifyNewData(nPosition);
  if (bMaxChanged) NotifyNewData(c_nLastSummary);
}

// Market profile.

std::int32_t TTPOProfileData::FindPriceSlot(MarketProfileRec& Profile, double dPrice) const {
  // Here the step always comes from the asset, even when rows exist.
  return TPriceRows(ProfileStep(Asset(), c_strTPOUnit), Asset().FloatDigits())
      .FindSlot(
          Profile.lstPrices, dPrice, [](const MarketPriceRec& row) { return row.curPrice; }, NewMarketRow);
}

void TTPOProfileData::AddProfile(std::vector<MarketProfileResultRec> lstProfiles) {
  SetLoadingProgress(100);
  for (MarketProfileResultRec& result : lstProfiles) {
    if (result.lstProfiles) {
      m_lstProfiles = std::move(*result.lstProfiles);
      // A full replacement is announced as index 0, the same number as a change of the first row.
      NotifyNewData(0);
      continue;
    }
    if (m_lstProfiles.empty() || !result.MarketPrice) continue;
    MarketProfileRec& profile = m_lstProfiles.back();
    const std::int32_t nPosition = FindPriceSlot(profile, result.MarketPrice->curPrice);
    // A profile without rows ignores the update, as no row is seeded here.
    if (nPosition < 0) continue;
    MarketPriceRec& slot = profile.lstPrices[static_cast<std::size_t>(nPosition)];
    slot.curPrice = result.MarketPrice->curPrice;
    slot.nTPO = result.MarketPrice->nTPO;
    slot.lstAlphabetVal = std::move(result.MarketPrice->lstAlphabetVal);
    profile.nVAHIndex = result.nVAHIndex;
    profile.nPOCIndex = result.nPOCIndex;
    profile.nVALIndex = result.nVALIndex;
    profile.nIBUpperIndex = result.nIBUpperIndex;
    profile.nIBLowerIndex = result.nIBLowerIndex;
    profile.nOpenIndex = result.nOpenIndex;
    profile.curMaxValue = result.curMaxValue;
    profile.curClose = result.curClose;
    NotifyNewData(nPosition);
  }
}

}  // namespace velmar
