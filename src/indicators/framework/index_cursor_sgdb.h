// A calculated series whose cursor is the position of a bar, from 0 to the last: the moves of the cursor for a view
// that reads its bars by position, so that calculators walk it as they walk a price series. The derived class says how
// many bars there are and finds a bar by its identifier; it is owned and used as the derived class says.
#pragma once

#include <algorithm>
#include <cstdint>

#include "series/custom_calc_sgdb.h"

namespace velmar {

class TIndexCursorCalcSGDB : public TCustomCalcSGDB {
 public:
  std::int32_t GetActualIndex() override { return m_nIndex; }
  void NextAll() override { m_nIndex = std::max(GetSize() - 1, 0); }
  void PriorAll() override { m_nIndex = 0; }
  void First() override { m_nIndex = 0; }
  bool HasNext() override { return m_nIndex < GetSize() - 1; }
  bool Next() override {
    if (!HasNext()) return false;
    ++m_nIndex;
    return true;
  }
  bool Prior() override {
    if (m_nIndex <= 0) return false;
    --m_nIndex;
    return true;
  }
  std::int32_t PriorN(std::int32_t offset) override {
    const std::int32_t moved = std::clamp(offset, 0, m_nIndex);
    m_nIndex -= moved;
    return moved;
  }
  std::int32_t NextN(std::int32_t offset) override {
    const std::int32_t moved = std::clamp(offset, 0, std::max(GetSize() - 1 - m_nIndex, 0));
    m_nIndex += moved;
    return moved;
  }
  // False, the cursor left where it was, outside the bars.
  bool GoToIndex(std::int32_t nIndex) override {
    if (nIndex < 0 || nIndex >= GetSize()) return false;
    m_nIndex = nIndex;
    return true;
  }

 protected:
  std::int32_t Index() const { return m_nIndex; }
  // The cursor on bar nPos, or on the nearest bar when nPos lies outside them; on 0 without bars.
  void SetIndex(std::int32_t nPos) { m_nIndex = std::clamp(nPos, 0, std::max(GetSize() - 1, 0)); }

 private:
  std::int32_t m_nIndex = 0;
};

}  // namespace velmar
