/*
 * Answers from one table which offsets and factors a series level accepts, and writes log lines
 * that show where two stored items differ. The two limit getters and the validity check share one
 * lookup, so a changed row reaches all three. A comparison writes the key first and then goes
 * through the fields with small helpers that stay silent on equal values, so two equal items leave
 * just their key line in the log. Nothing is kept between calls.
 */
#include "series/serie_rules.h"

#include <fmt/format.h>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "platform/date_time.h"

namespace velmar {
namespace {

struct TLevelLimits {
  std::uint8_t nFirst;  // the levels from nFirst to nLast share the limits
  std::uint8_t nLast;
  std::int32_t nOffsetMin, nOffsetMax;
  std::int32_t nFactorMin, nFactorMax;
};

// The rows do not overlap, so their order has no effect on the result; a new row must keep it so,
// since the lookup stops at the first match. Level 4, for example, falls in the row 3 to 5 and
// takes offset 1 alone with factors 2 to 5.
constexpr TLevelLimits c_Limits[] = {
    {0, 0, 1, 100'000, 1, 1},        // trades
    {1, 1, 1, 720, 1, 1},            // minutes
    {2, 2, 1, 100, 1, 5},            // days
    {3, 5, 1, 1, 2, 5},              // weeks, months, years
    {6, 10, 1, 10'000, 1, 1},        // aggressor, lot, variation, inversion, quantity
    {11, 12, 2, 250, 1, 1},          // renko, range
    {13, 13, 1, 10'000, 1, 10'000},  // point and figure
    {14, 14, 1, 10'000, 1, 1},       // kagi
    {15, 15, 1, 1, 1, 1},            // price action
    {16, 16, 1, 10'000, 1, 1},       // variation inversion
    {17, 17, 1, 300, 1, 1},          // seconds
    {18, 18, 1, 1, 2, 5},            // volume profile
    {200, 200, 4, 30, 1, 1},         // book map
};
// Serves the levels that no row covers, such as 19 or 201. It is returned without a look at nFirst
// and nLast, so the zeros there mean nothing.
constexpr TLevelLimits c_OtherLevels{0, 0, 1, 10'000, 1, 1};

// The reference points at a constant of static storage, so a caller may hold it for as long as it
// likes.
const TLevelLimits& LimitsOf(std::uint8_t Level) {
  for (const TLevelLimits& limits : c_Limits) {
    if (Level >= limits.nFirst && Level <= limits.nLast) return limits;
  }
  return c_OtherLevels;
}

void LogChecksum(const std::string& text) { AppendLogPerformance(text, PerformanceLogType::pltChecksum, 0); }

// The identifying lines: the two keys when they differ, else the one key.
template <class Item>
void WriteKeyDifference(const Item& A, const Item& B, std::string_view a_strA, std::string_view a_strB) {
  // One differing half of the key is enough to write both lines, so the log shows the full key of
  // both sides.
  if (A.dtDate != B.dtDate || A.nQuoteNumber != B.nQuoteNumber) {
    LogChecksum(fmt::format("    dtDate      : [{}] {:>18}.{:>3} <> {:<18}.{:>3} [{}]", a_strA,
                            DateTimeToLogStr(A.dtDate), MilliSecondOf(A.dtDate), DateTimeToLogStr(B.dtDate),
                            MilliSecondOf(B.dtDate), a_strB));
    LogChecksum(
        fmt::format("    nQuoteNumber: [{}] {:>22} <> {:<22} [{}]", a_strA, A.nQuoteNumber, B.nQuoteNumber, a_strB));
  } else {
    LogChecksum("  Quote: " + A.QuoteID().ToString());
  }
}

// The field name comes padded, as the lines show it.
void WriteReal(std::string_view name, double a, double b, std::string_view a_strA, std::string_view a_strB) {
  // An exact comparison with no tolerance: a difference in the last bit is logged, and so is a NaN
  // on either side, which equals nothing.
  if (a == b) return;
  LogChecksum(
      fmt::format("    {}: [{}] {:22.16f} <> {:<22.16f} [{}] | Diff {:.16f}", name, a_strA, a, b, a_strB, a - b));
}
void WriteQuantity(std::string_view name, std::int64_t a, std::int64_t b, std::string_view a_strA,
                   std::string_view a_strB) {
  if (a == b) return;
  // Subtracting as doubles keeps two far apart 64-bit values from overflowing; above 2^53 the
  // difference may be rounded.
  LogChecksum(fmt::format("    {}: [{}] {:>22} <> {:<22} [{}] | Diff {:.0f}", name, a_strA, a, b, a_strB,
                          static_cast<double>(a) - static_cast<double>(b)));
}
void WriteCount(std::string_view name, std::int64_t a, std::int64_t b, std::string_view a_strA,
                std::string_view a_strB) {
  if (a == b) return;
  LogChecksum(fmt::format("    {}: [{}] {:>22} <> {:<22} [{}] | Diff {}", name, a_strA, a, b, a_strB, a - b));
}

// The volume, quantity and trade counts, in all and by aggressor side, that bars and price actions share.
template <class Rec>
void WriteTradeTotalsDifference(const Rec& A, const Rec& B, std::string_view a_strA, std::string_view a_strB) {
  WriteReal("sVolume     ", A.sVolume, B.sVolume, a_strA, a_strB);
  WriteQuantity("nQtd        ", A.nQtd, B.nQtd, a_strA, a_strB);
  WriteCount("nNegocios   ", A.nNegocios, B.nNegocios, a_strA, a_strB);
  WriteReal("sAgrVolBuy  ", A.sAgrVolBuy, B.sAgrVolBuy, a_strA, a_strB);
  WriteReal("sAgrVolSell ", A.sAgrVolSell, B.sAgrVolSell, a_strA, a_strB);
  WriteQuantity("nAgrQtdBuy  ", A.nAgrQtdBuy, B.nAgrQtdBuy, a_strA, a_strB);
  WriteQuantity("nAgrQtdSell ", A.nAgrQtdSell, B.nAgrQtdSell, a_strA, a_strB);
  WriteCount("nAgrNegBuy  ", A.nAgrNegBuy, B.nAgrNegBuy, a_strA, a_strB);
  WriteCount("nAgrNegSell ", A.nAgrNegSell, B.nAgrNegSell, a_strA, a_strB);
}

}  // namespace

std::string RangeChangeTypeToStr(RangeChangeType value) {
  // A value outside the enumeration is named as rcNone.
  return EnumName(IsKnownEnum(value) ? value : RangeChangeType::rcNone);
}

void GetSerieOffsetLimits(std::uint8_t Level, std::int32_t& Min, std::int32_t& Max) {
  const TLevelLimits& limits = LimitsOf(Level);
  Min = limits.nOffsetMin;
  Max = limits.nOffsetMax;
}

void GetSerieFactorLimits(std::uint8_t Level, std::int32_t& Min, std::int32_t& Max) {
  const TLevelLimits& limits = LimitsOf(Level);
  Min = limits.nFactorMin;
  Max = limits.nFactorMax;
}

bool IsValidSerieConfig(std::uint8_t Level, std::int32_t Offset, std::int32_t Factor) {
  // Level 255 has no row and would otherwise pass with the fallback's limits, for instance with
  // offset 1 and factor 1. The two getters do not make this exception and do give limits for it.
  if (Level == 255) return false;
  const TLevelLimits& limits = LimitsOf(Level);
  // Level 2 with offset 5 and factor 3 passes; level 11 with offset 1 fails, as its offsets start
  // at 2.
  return Offset >= limits.nOffsetMin && Offset <= limits.nOffsetMax && Factor >= limits.nFactorMin &&
         Factor <= limits.nFactorMax;
}

void WriteDifferenceBetweenQuotes(const QuoteRec& A, const QuoteRec& B, std::string_view a_strA,
                                  std::string_view a_strB) {
  WriteKeyDifference(A, B, a_strA, a_strB);
  GuardedLog("WriteDifferenceBetweenQuotes Exception", [&] {
    WriteReal("dOpen       ", A.dOpen, B.dOpen, a_strA, a_strB);
    WriteReal("dMax        ", A.dMax, B.dMax, a_strA, a_strB);
    WriteReal("dMin        ", A.dMin, B.dMin, a_strA, a_strB);
    WriteReal("dClose      ", A.dClose, B.dClose, a_strA, a_strB);
    WriteTradeTotalsDifference(A, B, a_strA, a_strB);
    // From here on the lines show both values without a difference.
    if (A.sAjuste != B.sAjuste) {
      LogChecksum(
          fmt::format("    sAjuste     : [{}] {:22.16f} <> {:<22.16f} [{}] ", a_strA, A.sAjuste, B.sAjuste, a_strB));
    }
    if (A.nContOpen != B.nContOpen) {
      LogChecksum(
          fmt::format("    nContOpen   : [{}] {:>22} <> {:<22} [{}]", a_strA, A.nContOpen, B.nContOpen, a_strB));
    }
    if (A.qtType != B.qtType) {
      LogChecksum(
          fmt::format("    QuoteType   : [{}] {} <> {} [{}]", a_strA, EnumName(A.qtType), EnumName(B.qtType), a_strB));
    }
  });
}

void WriteDifferenceBetweenPriceActions(const PriceActionRec& A, const PriceActionRec& B, std::string_view a_strA,
                                        std::string_view a_strB) {
  WriteKeyDifference(A, B, a_strA, a_strB);
  GuardedLog("WriteDifferenceBetweenPriceActions Exception", [&] {
    WriteReal("dPrice       ", A.dPrice, B.dPrice, a_strA, a_strB);
    WriteTradeTotalsDifference(A, B, a_strA, a_strB);
  });
}

}  // namespace velmar
