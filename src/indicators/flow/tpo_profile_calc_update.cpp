// The statistics of the TPO profiles, the real-time update of the newest one and the hand-over to the main side.
#include <algorithm>
#include <cstdlib>

#include "calc/calc_asset.h"
#include "indicators/flow/tpo_profile_calc.h"
#include "loaders/base_data_loader.h"
#include "model/calendar/after_date_manager.h"
#include "platform/date_time.h"
#include "platform/numbers.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {
namespace {

// The pair rule of the value area; the end of its loop takes the calculator's own share.
constexpr double c_dPairShare = 0.7;

}  // namespace

// Statistics.

// From the point of control the value area takes, step by step, the next pair of rows above or below, whichever
// holds more TPOs (below on a tie). A side with no row left counts 0 and never wins; the walk ends when both are
// spent, when the lower side wins with nothing, or once the area holds the share.
void TTPOProfileCalc::CalculateValueArea(MarketProfileRec& Profile) const {
  const std::vector<MarketPriceRec>& rows = Profile.lstPrices;
  const auto n = static_cast<std::int32_t>(rows.size());
  if (n == 0) return;
  const auto tpo = [&](std::int32_t i) { return i >= 0 && i < n ? rows[static_cast<std::size_t>(i)].nTPO : 0; };
  const auto mid = static_cast<std::int32_t>(Round(n / 2.0));
  std::int32_t m = 0;
  for (const MarketPriceRec& row : rows) m = std::max(m, row.nTPO);
  std::int32_t nPOC = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (rows[static_cast<std::size_t>(i)].nTPO != m) continue;
    if (nPOC < 0 || std::abs(i - mid) < std::abs(nPOC - mid)) nPOC = i;
  }
  Profile.nPOCIndex = Profile.nVAHIndex = Profile.nVALIndex = nPOC;
  const double S = Profile.nTPOSum;
  double c = tpo(nPOC);
  std::int32_t u = nPOC + 1;
  std::int32_t d = nPOC - 1;
  do {
    const bool bUpper = u < n;
    const bool bLower = d >= 0;
    if (!bUpper && !bLower) break;
    double U = tpo(u);
    ++u;
    if (c + U < c_dPairShare * S) U += tpo(u);
    double L = tpo(d);
    --d;
    if (c + L < c_dPairShare * S) L += tpo(d);
    if (bUpper && (!bLower || U > L)) {
      Profile.nVAHIndex = std::min(u, n - 1);
      c += U;
      ++u;
      ++d;
    } else {
      Profile.nVALIndex = std::max(d, 0);
      c += L;
      --d;
      --u;
      if (L == 0) break;
    }
  } while (S * m_sPercValueArea > c);
}

// From the opening row outward, the rows of the first two periods or without touches; the first row touched only
// later ends each side.
void TTPOProfileCalc::CalculateInitialBalance(MarketProfileRec& Profile) {
  const auto n = static_cast<std::int32_t>(Profile.lstPrices.size());
  if (n == 0) return;
  const std::int32_t nOpen = std::clamp(Profile.nOpenIndex, 0, n - 1);
  Profile.nIBLowerIndex = Profile.nIBUpperIndex = nOpen;
  const auto inBalance = [&](std::int32_t i) {
    const MarketPriceRec& row = Profile.lstPrices[static_cast<std::size_t>(i)];
    const auto cell = [&](std::size_t k) { return k < row.lstAlphabetVal.size() ? row.lstAlphabetVal[k] : 0.0; };
    return cell(0) > 0 || cell(1) > 0 || row.nTPO == 0;
  };
  for (std::int32_t i = nOpen; i >= 0 && inBalance(i); --i) Profile.nIBLowerIndex = i;
  for (std::int32_t i = nOpen; i < n && inBalance(i); ++i) Profile.nIBUpperIndex = i;
}

// Notifications.

void TTPOProfileCalc::OnNewData(TCustomCalcSGDB* Sender, std::int32_t a_nStart, TDataChangeAction a_atType,
                                std::int32_t) {
  if (Sender != m_SGDB.get() && Sender != this) return;
  if (a_nStart == 0 || m_lstProfiles.empty() || a_atType == TDataChangeAction::caFull) {
    CreateIndicatorValues();
    SendFullProfiles();
  } else if (a_nStart >= m_nLastStart) {
    UpdateFromIndex(a_nStart);
    if (m_nProfilesCount == static_cast<std::int32_t>(m_lstProfiles.size())) {
      SendPartialProfile();
    } else {
      SendFullProfiles();
    }
  }
  m_nLastStart = a_nStart;
}

// An item before the newest profile goes into the profile whose session holds it, and the next hand-over is whole;
// an item after the newest profile starts a new one.
MarketProfileRec* TTPOProfileCalc::ProfileHolding(TDateTime dtDate) {
  for (MarketProfileRec& profile : m_lstProfiles) {
    if (CompareDateTimeMS(profile.dtStart, dtDate) <= 0 && CompareDateTimeMS(dtDate, profile.dtEnd) <= 0) {
      return &profile;
    }
  }
  return nullptr;
}

// One touch per item at its close, bars too: a bar told again touches its cell again. Each item goes into the profile
// of its own session, and the statistics of every profile touched are computed again.
void TTPOProfileCalc::UpdateFromIndex(std::int32_t a_nStart) {
  m_arChanged.clear();
  if (!m_SGDB || m_SGDB->GetSize() == 0 || !HasIncrement() || m_nInterval < 1) return;
  TCustomCalcPriceSGDB& serie = *m_SGDB;
  const std::int32_t nSize = serie.GetSize();
  std::vector<std::size_t> lstTouched{m_lstProfiles.size() - 1};
  for (std::int32_t i = std::min(a_nStart, nSize - 1); i < nSize && serie.GoToIndex(i); ++i) {
    if (!AcceptTrade()) continue;
    const TDateTime dtItem = serie.Date();
    const TMarketSession session = SessionAt(dtItem);
    const auto k = static_cast<std::int32_t>(MinutesBetween(dtItem, session.GetDisplayOpenTime()) / m_nInterval);
    std::size_t nCurrent = m_lstProfiles.size() - 1;
    const MarketProfileRec& newest = m_lstProfiles.back();
    if (CompareDateTimeMS(dtItem, newest.dtStart) < 0) {
      MarketProfileRec* holder = ProfileHolding(dtItem);
      if (!holder) continue;
      nCurrent = static_cast<std::size_t>(holder - m_lstProfiles.data());
      m_nProfilesCount = 0;
    } else if (CompareDateTimeMS(dtItem, newest.dtEnd) > 0) {
      m_lstProfiles.push_back(NewProfile(dtItem));
      nCurrent = m_lstProfiles.size() - 1;
    }
    if (std::ranges::find(lstTouched, nCurrent) == lstTouched.end()) lstTouched.push_back(nCurrent);
    MarketProfileRec& profile = m_lstProfiles[nCurrent];
    const double dClose = serie.Close();
    const std::int32_t nRow = FindMarketPrice(profile, dClose);
    if (nRow < 0) continue;
    MarketPriceRec& row = profile.lstPrices[static_cast<std::size_t>(nRow)];
    AddTPO(row, profile, k);
    if (nCurrent + 1 == m_lstProfiles.size() && std::ranges::find(m_arChanged, row.curPrice) == m_arChanged.end()) {
      m_arChanged.push_back(row.curPrice);
    }
    profile.curClose = dClose;
  }
  for (const std::size_t nProfile : lstTouched) {
    CalculateValueArea(m_lstProfiles[nProfile]);
    CalculateInitialBalance(m_lstProfiles[nProfile]);
  }
}

// Hand-over.

void TTPOProfileCalc::SendFullProfiles() {
  m_nProfilesCount = static_cast<std::int32_t>(m_lstProfiles.size());
  ++m_nFullSent;
  if (TBaseDataLoader* loader = g_DataLoader) loader->AddMarketProfileFullSafe(AssetID(), MainID(), m_lstProfiles);
}

void TTPOProfileCalc::SendPartialProfile() {
  if (m_lstProfiles.empty()) return;
  const MarketProfileRec& newest = m_lstProfiles.back();
  std::vector<MarketPriceRec> rows;
  for (const double dPrice : m_arChanged) {
    const auto row = std::ranges::find(newest.lstPrices, dPrice, &MarketPriceRec::curPrice);
    if (row != newest.lstPrices.end()) rows.push_back(*row);
  }
  ++m_nPartialSent;
  if (TBaseDataLoader* loader = g_DataLoader) {
    loader->AddMarketProfilePartialSafe(AssetID(), MainID(), newest.nIBUpperIndex, newest.nIBLowerIndex,
                                        newest.nVAHIndex, newest.nPOCIndex, newest.nVALIndex, newest.curClose,
                                        newest.curOpen, newest.curMaxValue, std::move(rows));
  }
}

}  // namespace velmar
