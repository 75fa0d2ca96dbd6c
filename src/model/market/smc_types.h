// The structures that the smart-money-concepts indicator finds on a price series, and the result that carries them
// from the calculation thread to the main side. Plain values.
#pragma once

#include <cstdint>
#include <vector>

#include "core/enum_names.h"
#include "model/market/asset_identifier.h"
#include "model/market/quote_identifier.h"

namespace velmar {

VELMAR_ENUM(TSMCSwingType, std::uint8_t, stSwingHigh, stSwingLow);
// Against the previous swing of the same type; slNone when there was none.
VELMAR_ENUM(TSMCSwingLabel, std::uint8_t, slHH, slHL, slLH, slLL, slNone);
VELMAR_ENUM(TSMCStructureType, std::uint8_t, stBOS, stCHoCH);
VELMAR_ENUM(TSMCStructureLevel, std::uint8_t, slInternal, slSwing);
VELMAR_ENUM(TSMCTrend, std::uint8_t, trBullish, trBearish);
VELMAR_ENUM(TSMCTimeframe, std::uint8_t, tfDaily, tfWeekly, tfMonthly);
// Range filter of order-block candidates: against the 200-bar average true range or the cumulative mean range.
VELMAR_ENUM(TSMCOBFilter, std::uint8_t, obfATR, obfCMR);
// A block is mitigated when a later bar's low or high trades through it, or only when a later close does.
VELMAR_ENUM(TSMCOBMitigation, std::uint8_t, obmHighLow, obmClose);

struct TSMCSwingPoint {
  TQuoteIdentifier QuoteID;
  TQuoteIdentifier QuoteIDDetected;  // swing length bars later
  double dPrice = 0;
  TSMCSwingType SwingType{};
  TSMCSwingLabel SwingLabel{};
  std::int32_t nDetectedIndex = 0;
};

struct TSMCStructureBreak {
  TQuoteIdentifier QuoteIDStart;
  TQuoteIdentifier QuoteIDBreak;
  double dLevel = 0;
  TSMCStructureType StructType{};
  TSMCStructureLevel Level{};
  TSMCTrend Trend{};
};

struct TSMCOrderBlock {
  TQuoteIdentifier QuoteID;
  TQuoteIdentifier QuoteIDCreated;
  double dHigh = 0;
  double dLow = 0;
  TSMCStructureLevel Level{};
  TSMCTrend Trend{};
  bool bMitigated = false;
  TQuoteIdentifier QuoteIDMitigated;  // zero while not mitigated
};

struct TSMCFairValueGap {
  TQuoteIdentifier QuoteID;
  TQuoteIdentifier QuoteIDCreated;
  double dHigh = 0;
  double dLow = 0;
  TSMCTrend Trend{};
  bool bMitigated = false;
  TQuoteIdentifier QuoteIDMitigated;
};

struct TSMCEqualHL {
  TQuoteIdentifier QuoteID1;
  TQuoteIdentifier QuoteID2;
  double dPrice1 = 0;
  double dPrice2 = 0;
  bool bIsHigh = false;
  TQuoteIdentifier QuoteIDDetect;
};

struct TSMCPreviousLevel {
  TQuoteIdentifier QuoteIDHigh;
  TQuoteIdentifier QuoteIDLow;
  double dHigh = 0;
  double dLow = 0;
  TSMCTimeframe Timeframe{};
};

struct TSMCStrongWeakLevel {
  TQuoteIdentifier QuoteIDHigh;
  double dHigh = 0;
  bool bStrongHigh = false;
  TQuoteIdentifier QuoteIDLow;
  double dLow = 0;
  bool bStrongLow = false;
};

// All zero means no zone.
struct TSMCPremiumDiscountZone {
  TQuoteIdentifier QuoteIDStart;
  double dPremiumTop = 0;
  double dPremiumBottom = 0;
  double dEquilibriumTop = 0;
  double dEquilibriumBot = 0;
  double dDiscountTop = 0;
  double dDiscountBottom = 0;
};

struct TSMCResult {
  TAssetIdentifier AssetID;
  std::int32_t nID = 0;  // the main-side ID of the indicator
  std::vector<TSMCSwingPoint> arSwings;
  std::vector<TSMCStructureBreak> arStructure;
  std::vector<TSMCOrderBlock> arOrderBlocks;
  std::vector<TSMCFairValueGap> arFairValueGaps;
  std::vector<TSMCEqualHL> arEqualHL;
  std::vector<TSMCPreviousLevel> arPreviousHL;
  std::vector<TSMCStrongWeakLevel> arStrongWeakHL;
  TSMCPremiumDiscountZone PremiumDiscount;
  bool bHasPremDisc = false;
};

}  // namespace velmar
