// What the classic calculators share besides the framework: the names of the bar values they read from their series,
// the whole-percentage progress of a pass, a sliding-window extreme kept in a monotonic queue, and reads of a bar's
// value away from the cursor. Each calculator keeps its own instances, on the calculation thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <typeinfo>
#include <vector>

#include "indicators/classic/average_calc_sgdb.h"
#include "indicators/framework/calc_indicator_data.h"

namespace velmar {

// The value kinds of GetValueByType that the calculators name.
namespace bar {
inline constexpr TSerieValueType Close = 0;
inline constexpr TSerieValueType Open = 1;
inline constexpr TSerieValueType High = 2;
inline constexpr TSerieValueType Low = 3;
inline constexpr TSerieValueType Volume = 5;             // financial volume
inline constexpr TSerieValueType Quantity = 6;           // converted quantity
inline constexpr TSerieValueType AggressorVolume = 7;    // buyer- plus seller-initiated financial volume
inline constexpr TSerieValueType AggressorQuantity = 8;  // buyer- plus seller-initiated quantity
inline constexpr TSerieValueType OpenInterest = 9;
inline constexpr TSerieValueType Typical = 10;  // (high + low + close) / 3
inline constexpr TSerieValueType FinancialAverage = 14;
}  // namespace bar

// Reports a share of the work as whole percentages, each once, as it rises.
class TProgressSteps {
 public:
  // Target may be null: then nothing is reported. The percentages run from dFrom to dFrom + dSpan.
  explicit TProgressSteps(TCalcIndicatorData* Target, double dFrom = 0, double dSpan = 100)
      : m_Target(Target), m_dFrom(dFrom), m_dSpan(dSpan) {}

  void Report(double dDone, double dTotal) {
    if (!m_Target || dTotal <= 0) return;
    const auto nValue = static_cast<std::int32_t>(std::lround(m_dFrom + dDone * m_dSpan / dTotal));
    if (nValue <= m_nLast) return;
    m_nLast = nValue;
    m_Target->NotificaProgress(nValue);
  }

 private:
  TCalcIndicatorData* m_Target;
  double m_dFrom;
  double m_dSpan;
  std::int32_t m_nLast = -1;
};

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
  if (!IsPriceSerie(Serie)) throw std::bad_cast();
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

// The values of kind Type of bars nFirst .. size - 1 of Serie, in order; the cursor ends on the last bar.
inline std::vector<double> BarValues(TCustomCalcSGDB& Serie, std::int32_t nFirst, TSerieValueType Type) {
  std::vector<double> values;
  const std::int32_t nSize = Serie.GetSize();
  if (nFirst < 0) nFirst = 0;
  if (nFirst >= nSize) return values;
  values.reserve(static_cast<std::size_t>(nSize - nFirst));
  Serie.GoToIndex(nFirst);
  for (std::int32_t i = nFirst; i < nSize; ++i) {
    if (i > nFirst) Serie.Next();
    values.push_back(Serie.GetValueByType(Type));
  }
  return values;
}

}  // namespace velmar
