#pragma once

#include <cstdint>

#include "series/custom_calc_sgdb.h"

namespace velmar {

// Puts a shared series' cursor back where it stood when it goes out of scope. A calculator walks the bars of a
// series that other calculators and the chart read too, so every walk must leave the cursor as it found it, on
// every way out of the walk.
class TSerieCursorKeeper {
 public:
  explicit TSerieCursorKeeper(TCustomCalcSGDB& Serie) : m_Serie(Serie), m_nIndex(Serie.GetActualIndex()) {}
  ~TSerieCursorKeeper() { m_Serie.GoToIndex(m_nIndex); }
  TSerieCursorKeeper(const TSerieCursorKeeper&) = delete;
  TSerieCursorKeeper& operator=(const TSerieCursorKeeper&) = delete;

  // Where the cursor stood, and will stand again.
  std::int32_t Index() const { return m_nIndex; }

 private:
  TCustomCalcSGDB& m_Serie;
  std::int32_t m_nIndex;
};

}  // namespace velmar
