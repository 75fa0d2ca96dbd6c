// The breaks of market structure of the smart-money-concepts indicator, at one level: it follows the most recent
// swing high (the top) and swing low (the bottom) and records a break each time a close crosses one of them, a break
// of structure when it goes with the trend, a change of character when it turns it. The internal tracker also watches
// the swing-level swings, so that a break at the very level of the swing top or bottom is not reported twice. A plain
// object of the calculation thread; it reads the base series through its cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "model/market/smc_types.h"

namespace velmar {

class TCustomCalcSGDB;

class TSMCMarketStructure {
 public:
  TSMCMarketStructure(TSMCStructureLevel a_Level, TCustomCalcSGDB& a_pdbData, bool a_bConfluenceFilter);

  void Clear();
  // Brings the breaks up to date from bar a_nStart (0 or less: from scratch), consuming the swings of its own level
  // and, for the internal tracker, the swing-level swings (null for the swing tracker).
  void Analyze(const std::vector<TSMCSwingPoint>& a_lstSwings, const std::vector<TSMCSwingPoint>* a_lstSwingSwings,
               std::int32_t a_nStart);

  const std::vector<TSMCStructureBreak>& Breaks() const { return m_lstBreaks; }
  TSMCStructureLevel Level() const { return m_Level; }
  // 0 before any break, 1 after a bullish one, -1 after a bearish one.
  std::int32_t Trend() const { return m_nTrend; }
  double TopY() const { return m_dTopY; }
  const TQuoteIdentifier& TopX() const { return m_qidTopX; }
  double BtmY() const { return m_dBtmY; }
  const TQuoteIdentifier& BtmX() const { return m_qidBtmX; }

 private:
  // A swing is known from its confirmation bar on.
  void ConsumeOwn(const std::vector<TSMCSwingPoint>& a_lstSwings, const TQuoteIdentifier& q);
  void ConsumeSwingLevel(const std::vector<TSMCSwingPoint>& a_lstSwings, const TQuoteIdentifier& q);

  TCustomCalcSGDB& m_pdbData;
  std::vector<TSMCStructureBreak> m_lstBreaks;  // in bar order
  TSMCStructureLevel m_Level{};
  std::int32_t m_nTrend = 0;
  double m_dTopY = 0;  // 0: none
  TQuoteIdentifier m_qidTopX;
  double m_dBtmY = 0;
  TQuoteIdentifier m_qidBtmX;
  bool m_bTopCross = true;  // the current top can still be broken
  bool m_bBtmCross = true;
  double m_dPrevClose = 0;
  std::size_t m_nSwingIdx = 0;       // the next own-level swing to consume
  std::size_t m_nSwingSwingIdx = 0;  // the next swing-level swing to consume
  double m_dSwingTopY = 0;
  double m_dSwingBtmY = 0;
  TQuoteIdentifier m_qidLastHighDetect;  // confirmation of the swing that set the top
  TQuoteIdentifier m_qidLastLowDetect;
  std::int32_t m_nLastProcessed = -1;
  bool m_bConfluenceFilter = false;  // wick filter on breaks
};

}  // namespace velmar
