#include "indicators/market/darvas_box_calc.h"

#include <cmath>

#include "indicators/classic/calc_support.h"
#include "model/market/market_session.h"

namespace velmar {

TDarvasBoxCalc::TDarvasBoxCalc(std::int32_t nID, TCustomCalcSGDB* a_pdbData, ParamArray lstParams)
    : TCalcIndicatorData(nID, IndicatorType::itDarvasBox, a_pdbData, std::move(lstParams), 2, 0, false) {
  SetDoubleValued(true);
}

std::int32_t TDarvasBoxCalc::RunMachine(TCustomCalcSGDB& serie, std::int32_t nFrom, bool bCompare,
                                        std::int32_t nResult) {
  std::vector<double>& tops = Lines()[0];
  std::vector<double>& bottoms = Lines()[1];
  const auto n = static_cast<std::int32_t>(tops.size());
  const std::int32_t nSkip = serie.GetSize() - serie.GetValidSize();
  if (nFrom < 0 || nFrom >= n) return nResult;
  // Daily and longer series keep a holding box; shorter ones end it in a session two days after the first.
  const bool bIntraday =
      !IsOneOf(serie.GetLevel(), TSerieLevel::lvDay, TSerieLevel::lvWeek, TSerieLevel::lvMonth, TSerieLevel::lvYear);
  const std::int32_t nBack = serie.GetActualIndex();
  serie.GoToIndex(nSkip + nFrom);
  // The boxes from nFrom on are drawn again; the last one left is the one that ends right before, if any.
  m_nLastPosition = nFrom > 0 && tops[static_cast<std::size_t>(nFrom - 1)] != 0 ? nFrom - 1 : 0;
  std::int32_t state = 0;
  double TOP = 0;
  double BOT = 0;
  std::int32_t S = 0;
  TDateTime SS = 0;
  std::int32_t nLastProgress = 0;
  for (std::int32_t i = nFrom; i < n; ++i) {
    const double H = serie.GetValueByType(bar::High);
    const double L = serie.GetValueByType(bar::Low);
    tops[static_cast<std::size_t>(i)] = 0;
    bottoms[static_cast<std::size_t>(i)] = 0;
    const auto newTop = [&] {
      TOP = H;
      S = i;
      state = 1;
    };
    switch (state) {
      case 0: newTop(); break;
      case 1:
        if (H < TOP) {
          state = 2;
        } else {
          newTop();
        }
        break;
      case 2:
        BOT = L;
        if (H < TOP) {
          state = 3;
        } else {
          newTop();
        }
        break;
      case 3:
        if (H > TOP) {
          newTop();
        } else if (L < BOT) {
          BOT = L;
        } else {
          state = 4;
        }
        break;
      default:
        if (H <= TOP && L >= BOT) {
          if (bIntraday) {
            const TDateTime start = serie.GetMarketSession().GetOpenTime();
            if (SS + 2.0 == start) {
              state = 1;
              SS = start;
            }
            if (SS == 0) SS = start;
          }
        } else {
          for (std::int32_t k = S; k < i; ++k) {
            double& dTop = tops[static_cast<std::size_t>(k)];
            double& dBottom = bottoms[static_cast<std::size_t>(k)];
            if (bCompare && dTop == TOP && dBottom == BOT) continue;
            dTop = TOP;
            dBottom = BOT;
            if (bCompare && (nResult < 0 || k < nResult)) nResult = k;
          }
          m_nLastPosition = i - 1;
          newTop();
        }
        break;
    }
    if (!bCompare) {
      const auto p = static_cast<std::int32_t>(std::lround(100.0 * i / n));
      if (p > nLastProgress) {
        nLastProgress = p;
        NotificaProgress(p);
      }
    }
    if (i + 1 < n && !serie.Next()) break;
  }
  serie.GoToIndex(nBack);
  return nResult;
}

void TDarvasBoxCalc::CreateIndicatorValues() {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const auto nValid = static_cast<std::size_t>(std::max(serie.GetValidSize(), 0));
  Lines()[0].assign(nValid, 0);
  Lines()[1].assign(nValid, 0);
  RunMachine(serie, 0, false, -1);
  NotificaProgress(100);
}

std::int32_t TDarvasBoxCalc::CreateIndicatorValuesRT(std::int32_t nStart) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = std::max(serie.GetValidSize(), 0);
  std::int32_t nResult = -1;
  if (std::ssize(Lines()[0]) < nValid) nResult = static_cast<std::int32_t>(Lines()[0].size());
  Lines()[0].resize(static_cast<std::size_t>(nValid), 0);
  Lines()[1].resize(static_cast<std::size_t>(nValid), 0);
  return RunMachine(serie, nStart, true, nResult);
}

// A restart must fall on a bar where the full calculation started a new top: the first bar of a run of drawn bars, or
// the bar after one, which broke out of it. Before any box there is none.
void TDarvasBoxCalc::OnNewData(TCustomCalcSGDB*, std::int32_t a_nStart, TDataChangeAction, std::int32_t) {
  TCustomCalcSGDB& serie = PriceSerieOf(m_pdbData);
  const std::int32_t nValid = serie.GetValidSize();
  const std::vector<double>& tops = Lines()[0];
  const bool bDrawn = m_nLastPosition < std::ssize(tops) && tops[static_cast<std::size_t>(m_nLastPosition)] != 0;
  std::int32_t nResult = 0;
  // The choices stand in the order in which they are made, so the first and the last both compute it all.
  if (a_nStart == 0 || !bDrawn || m_nLastPosition + 1 >= nValid) {  // NOLINT(bugprone-branch-clone)
    CreateIndicatorValues();
  } else if (m_nLastPosition < a_nStart) {
    nResult = CreateIndicatorValuesRT(m_nLastPosition + 1);
  } else if (a_nStart < std::ssize(tops)) {
    std::int32_t Z = a_nStart;
    if (tops[static_cast<std::size_t>(Z)] != 0) {
      while (Z >= 0 && tops[static_cast<std::size_t>(Z)] != 0) --Z;
    } else {
      while (Z >= 0 && tops[static_cast<std::size_t>(Z)] == 0) --Z;
    }
    if (Z < 0) {
      CreateIndicatorValues();
    } else {
      nResult = CreateIndicatorValuesRT(Z + 1);
    }
  } else {
    CreateIndicatorValues();
  }
  if (nResult < 0) return;
  if (const std::int32_t nMapped = MapCustomValues(a_nStart, nResult); nMapped >= 0) {
    NotifyNewValues(nResult, nMapped, nResult, TDataChangeAction::caNothing);
  }
}

}  // namespace velmar
