// More that the classic calculators share, beside the bar readers: a sliding-window extreme kept in a monotonic queue,
// averages that step on in O(1), the check for a price series, and reads of a bar's value away from the cursor. Each
// calculator keeps its own instances, on the calculation thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <typeinfo>
#include <vector>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/classic/classic_bars.h"
#include "indicators/framework/calc_indicator_data.h"
#include "series/custom_calc_price_sgdb.h"

namespace velmar {

// The highest (or lowest) value of the last entries pushed: a value pushed later that is at least as extreme drops
// the earlier ones, so the newest of equal values stays. Each push and each expiry costs amortised O(1).
class TWindowExtreme {
 public:
  explicit TWindowExtreme(bool a_bHighest) : m_bHighest(a_bHighest) {}

  void Clear() { m_Queue.clear(); }
  bool Empty() const { return m_Queue.empty(); }
  // Adds the value of index nIndex, which is above every index pushed before.
  void Push(double dValue, std::int32_t nIndex) {
    while (!m_Queue.empty() && !Beats(m_Queue.back().dValue, dValue)) m_Queue.pop_back();
    m_Queue.push_back({dValue, nIndex});
  }
  // Drops the entries of indexes below nFirst.
  void ExpireBefore(std::int32_t nFirst) {
    while (!m_Queue.empty() && m_Queue.front().nIndex < nFirst) m_Queue.pop_front();
  }
  // The extreme of what is held; the queue must not be empty.
  double Value() const { return m_Queue.front().dValue; }

 private:
  struct TEntry {
    double dValue;
    std::int32_t nIndex;
  };

  // Whether a kept value stays in front of a new one.
  bool Beats(double dKept, double dNew) const { return m_bHighest ? dKept > dNew : dKept < dNew; }

  bool m_bHighest;
  std::deque<TEntry> m_Queue;
};

// The series that a calculator reads prices and volumes from: a price series or a view over one. Any other is an
// invalid cast, which the framework's notification handling catches and logs.
inline TCustomCalcSGDB& PriceSerieOf(TCustomCalcSGDB* Serie) {
  if (!Serie || !IsPriceSerie(Serie)) throw std::bad_cast();
  return *Serie;
}

// Successive moving averages over one list, as CalcAverageAt gives them, each in O(1) when the positions rise one by
// one: the plain and weighted kinds keep their window sums, the recursive kinds step from the prior average.
class TRunningAverage {
 public:
  TRunningAverage(const std::vector<double>& a_List, std::int32_t a_nPeriod, RuvAverageType a_Kind)
      : m_List(a_List), m_nPeriod(a_nPeriod), m_Kind(a_Kind) {}

  // The average of the window that ends at position i; prior is the average at i - 1 for the recursive kinds.
  double At(std::int32_t i, double prior) {
    using enum RuvAverageType;
    const std::int32_t n = m_nPeriod;
    if (IsOneOf(m_Kind, kaExponential, kaWelles, kaADX, kaMirto) || n < 1 || i < n - 1 || i >= std::ssize(m_List)) {
      return TAverageCalcSGDB::CalcAverageAt(m_List, i, n, m_Kind, prior);
    }
    if (i != m_nLast + 1 || m_nLast < 0) {
      m_dSum = m_dWeighted = 0;
      for (std::int32_t m = 0; m < n; ++m) {
        m_dSum += m_List[i - m];
        m_dWeighted += (n - m) * m_List[i - m];
      }
    } else {
      const double x = m_List[i];
      m_dWeighted += n * x - m_dSum;
      m_dSum += x - m_List[i - n];
    }
    m_nLast = i;
    return m_Kind == kaWeighted ? m_dWeighted / (n * (n + 1) / 2.0) : m_dSum / n;
  }

 private:
  const std::vector<double>& m_List;
  std::int32_t m_nPeriod;
  RuvAverageType m_Kind;
  std::int32_t m_nLast = -1;
  double m_dSum = 0;
  double m_dWeighted = 0;
};

// The value of kind Type at bar nPos of Serie; the cursor comes back to where it was.
inline double BarValueAt(TCustomCalcSGDB& Serie, std::int32_t nPos, TSerieValueType Type) {
  const std::int32_t nBack = Serie.GetActualIndex();
  Serie.GoToIndex(nPos);
  const double dValue = Serie.GetValueByType(Type);
  Serie.GoToIndex(nBack);
  return dValue;
}

// The first bar of Serie dated at or after dtDate, by its dates in ascending order; the size when there is none.
inline std::int32_t FirstBarFrom(TCustomCalcSGDB& Serie, TDateTime dtDate) {
  std::int32_t nLow = 0;
  std::int32_t nHigh = Serie.GetSize();
  while (nLow < nHigh) {
    const std::int32_t nMiddle = nLow + (nHigh - nLow) / 2;
    TDateTime dtBar = 0;
    Serie.GetBasicDate(nMiddle, dtBar, false, false);
    if (dtBar < dtDate) {
      nLow = nMiddle + 1;
    } else {
      nHigh = nMiddle;
    }
  }
  return nLow;
}

// A price series of the chart's asset at another level that a calculator creates for itself, listens to and frees.
class TOwnedPriceSerie {
 public:
  TOwnedPriceSerie() = default;
  TOwnedPriceSerie(const TOwnedPriceSerie&) = delete;
  TOwnedPriceSerie& operator=(const TOwnedPriceSerie&) = delete;
  ~TOwnedPriceSerie() { Release(); }

  // Over the calculation data of Chart, which must be a price series, at its update frequency; Listener hears it at
  // priority 0. Null when the chart has no calculation data.
  TCustomCalcPriceSGDB* Create(TCustomCalcSGDB* Chart, TSerieLevel Level, std::int32_t nFactor,
                               ICalcSGDBNotifiable* Listener) {
    Release();
    auto* chart = dynamic_cast<TCustomCalcPriceSGDB*>(&PriceSerieOf(Chart));
    if (!chart || !chart->Data()) return nullptr;
    m_Serie = std::make_unique<TCustomCalcPriceSGDB>(*chart->Data(), false, chart->GetCurrentFrequency(), nullptr,
                                                     nFactor, 1, Level);
    m_Listener = Listener;
    m_Serie->AddNotifiable(Listener, 0);
    return m_Serie.get();
  }
  void Release() {
    if (m_Serie) m_Serie->RemoveNotifiable(m_Listener, true);
    m_Serie.reset();
  }
  TCustomCalcPriceSGDB* get() const { return m_Serie.get(); }
  TCustomCalcPriceSGDB* operator->() const { return m_Serie.get(); }
  explicit operator bool() const { return m_Serie != nullptr; }

 private:
  std::unique_ptr<TCustomCalcPriceSGDB> m_Serie;
  ICalcSGDBNotifiable* m_Listener = nullptr;
};

}  // namespace velmar
