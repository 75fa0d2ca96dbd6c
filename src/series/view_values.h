// What the two price views (the connector thread's chart view and the calculation thread's view) share in reading
// and keeping values for the strategy runtime. A view owns its own `TStrategyValues` and uses it on its own thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/date_time.h"
#include "series/serie_value_type.h"

namespace velmar {

// The values that a strategy keeps beside the bars of a view, under keys 6 to 13. Nothing is allocated before the
// first value is kept.
class TStrategyValues {
 public:
  static constexpr std::int64_t c_nFirstKey = 6;
  static constexpr std::int64_t c_nLastKey = 13;
  static bool IsKey(std::int64_t nKey) { return nKey >= c_nFirstKey && nKey <= c_nLastKey; }

  // False, with 0, for a key or bar that holds no value.
  bool Get(std::int64_t nKey, std::int32_t nPos, double& dValue) const;
  // Sizes the key's values to the view's `nCount` bars, new ones 0, and keeps `dValue` at `nPos` when that is one of
  // them. Another key is ignored.
  void Set(std::int64_t nKey, std::int32_t nPos, double dValue, std::int32_t nCount);
  // Frees every key's values; the keys stay.
  void Clear();
  // Forgets the keys as well.
  void Release() { m_dctValues.reset(); }
  // Where the values are, for a log line; 0 before the first one.
  std::uintptr_t Address() const;

 private:
  std::optional<std::map<std::int64_t, std::vector<double>>> m_dctValues;
};

// Runs `read` with a view's cursor at `nPos`, after `reindex` has followed it, and then puts the cursor and its
// index back, also when `read` throws.
template <class Reindex, class Read>
auto ReadAtCursor(std::int32_t& nIndex, std::int32_t& nIndexIndex, std::int32_t nPos, Reindex&& reindex, Read&& read) {
  struct TRestore {
    std::int32_t& nIndex;
    std::int32_t& nIndexIndex;
    std::int32_t nOldIndex;
    std::int32_t nOldIndexIndex;
    ~TRestore() {
      nIndex = nOldIndex;
      nIndexIndex = nOldIndexIndex;
    }
  } const restore{nIndex, nIndexIndex, nIndex, nIndexIndex};
  nIndex = nPos;
  reindex();
  return read();
}

// The value of a kind at the bar under a view's cursor, read through the view's own readers, which index and adjust
// as the view does: GetOpen, GetMax, GetMin, GetClose, Negocios, Volume, QuantidadeConverted, VolBuy, VolSell, QtdBuy,
// QtdSell, ContratosAbertos and FinancialAverage. Every price view maps the kinds through this one function, so that
// a calculator reads the same of a bar over any of them.
template <class TView>
double ValueOfType(TView& View, TSerieValueType a_ValueType) {
  switch (a_ValueType) {
    case 1: return View.GetOpen();
    case 2: return View.GetMax();
    case 3: return View.GetMin();
    case 4: return static_cast<double>(View.Negocios());
    case 5: return View.Volume();
    case 6: return View.QuantidadeConverted();
    case 7: return View.VolBuy() + View.VolSell();
    case 8: return static_cast<double>(View.QtdBuy() + View.QtdSell());
    case 9: return static_cast<double>(View.ContratosAbertos());
    case 10: return (View.GetMax() + View.GetMin() + View.GetClose()) / 3;
    case 11: return (View.GetOpen() + View.GetMax() + View.GetMin() + View.GetClose()) / 4;
    case 12: return (View.GetMax() + View.GetMin()) / 2;
    case 13: return (View.GetMax() + View.GetMin() + 2 * View.GetClose()) / 4;
    case 14: return View.FinancialAverage();
    default: return View.GetClose();
  }
}

// What turns a DI1 contract's average unit price into its rate.
struct TDI1Terms {
  std::uint8_t nBolsa = 0;
  TDateTime dtMaturity = 0;
  TDateTime dtDate = 0;  // the bar's
};

// A bar's financial average price: its financial volume over its quantity, counted as contracts times the contract
// multiplier times the quantity increment; for a DI1 contract (DI1 set) that unit price becomes its rate. Without a
// quantity, or for a DI1 contract whose unit price is not positive, the typical price (high + low + close) / 3.
double FinancialAveragePrice(double dVolume, double dQuantity, double dTypical, const TDI1Terms* DI1);

}  // namespace velmar
