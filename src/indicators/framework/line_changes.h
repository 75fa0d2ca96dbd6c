// What a tail update changed in the output lines of a calculator. An update writes a value only where it differs and
// answers with the earliest bar that changed in any line, counted as an index of line 0. The lines of a calculator
// all end at the last bar, so a line's index maps onto line 0 by its distance from the end. One lives on the stack of
// a single update, on the calculation thread; it refers to the lines, which it does not own.
//
//   TLineChanges changes(Lines());
//   changes.Write(0, j, dUpper);
//   changes.Write(1, j, dLower);
//   return changes.Result();
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "model/market/indicator_results.h"

namespace velmar {

// The tail of one line that an update rewrites: the line takes its new length, only the values that differ are
// written, and the result is the first changed index, counting every position that the line gained.
class TLineTail {
 public:
  TLineTail(std::vector<double>& a_Line, std::size_t nLength)
      : m_Line(a_Line), m_nOld(static_cast<std::int32_t>(a_Line.size())) {
    a_Line.resize(nLength, 0);
  }
  std::int32_t Size() const { return static_cast<std::int32_t>(m_Line.size()); }
  double At(std::int32_t j) const { return m_Line[static_cast<std::size_t>(j)]; }
  void Write(std::int32_t j, double dValue) {
    double& dStored = m_Line[static_cast<std::size_t>(j)];
    if (dStored == dValue) return;
    dStored = dValue;
    if (m_nFirst < 0 || j < m_nFirst) m_nFirst = j;
  }
  std::int32_t Result() const {
    if (Size() <= m_nOld) return m_nFirst;
    return m_nFirst < 0 ? m_nOld : std::min(m_nFirst, m_nOld);
  }

 private:
  std::vector<double>& m_Line;
  std::int32_t m_nOld;
  std::int32_t m_nFirst = -1;
};

class TLineChanges {
 public:
  explicit TLineChanges(TDoubleListArray& a_Lines) : m_Lines(a_Lines), m_arFirst(a_Lines.size(), -1) {}

  // Sets position nIndex of line nLine, which must exist, and notes it when the value differs.
  void Write(std::size_t nLine, std::int32_t nIndex, double dValue) {
    double& dStored = m_Lines[nLine][static_cast<std::size_t>(nIndex)];
    if (dStored == dValue) return;
    dStored = dValue;
    Mark(nLine, nIndex);
  }
  // Notes a change of line nLine at nIndex that was written another way.
  void Mark(std::size_t nLine, std::int32_t nIndex) {
    std::int32_t& nFirst = m_arFirst[nLine];
    if (nFirst < 0 || nIndex < nFirst) nFirst = nIndex;
  }
  // The first changed index of one line, -1 for none.
  std::int32_t First(std::size_t nLine) const { return m_arFirst[nLine]; }

  // The earliest changed bar as an index of line 0: 0 when it lies before line 0's first value, -1 when nothing
  // changed.
  std::int32_t Result() const { return EarliestChange(m_Lines, m_arFirst); }

  // The same count over the first changed index of each line (negative for an unchanged line).
  static std::int32_t EarliestChange(const TDoubleListArray& Lines, const std::vector<std::int32_t>& arFirst) {
    if (Lines.empty()) return -1;
    std::int64_t nFromEnd = -1;  // how many positions before the end the earliest change lies
    for (std::size_t i = 0; i < arFirst.size() && i < Lines.size(); ++i) {
      if (arFirst[i] < 0) continue;
      nFromEnd = std::max(nFromEnd, static_cast<std::int64_t>(std::ssize(Lines[i])) - arFirst[i]);
    }
    if (nFromEnd < 0) return -1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::ssize(Lines[0]) - nFromEnd, 0));
  }

 private:
  TDoubleListArray& m_Lines;
  std::vector<std::int32_t> m_arFirst;
};

}  // namespace velmar
