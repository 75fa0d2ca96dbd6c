// The trading hours of one exchange, or one asset, on one day. Plain values that the calendar fills; all comparisons
// are to the millisecond.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/enum_names.h"
#include "core/enum_set.h"
#include "platform/date_time.h"

namespace velmar {

struct TFmtBlock;

// mksAfterD1 is an after-market that belongs to the next day.
VELMAR_ENUM(MkSessionType, std::uint8_t, mksNone, mksPre, mksRegular, mksAfterD0, mksAfterD1, mksElectronic);
using SetMkSessionType = TEnumSet<MkSessionType, std::uint8_t>;

struct MkTimeSpan {
  MkSessionType mksType{};
  TDateTime dtStartTime = 0;  // times of day
  TDateTime dtEndTime = 0;
  TDateTime dtStartDateTime = 0;
  TDateTime dtEndDateTime = 0;
};

struct MkDaySession {
  static constexpr int c_nMaxSpans = 8;

  std::int32_t nSessionCount = 0;
  std::array<MkTimeSpan, c_nMaxSpans> arSessionSpan{};

  // The spans in use, as a view into this record.
  std::span<const MkTimeSpan> Spans() const;
};

struct TMarketSession {
  std::uint8_t nVersion = 0;  // daySession is valid from 2 on
  std::uint8_t nBolsa = 0;
  std::string strTicker;  // empty for a whole exchange
  TDateTime dtStartPre = 0;
  TDateTime dtEndPre = 0;
  TDateTime dtStartRegular = 0;
  TDateTime dtEndRegular = 0;
  TDateTime dtStartAfter = 0;
  TDateTime dtEndAfter = 0;
  TDateTime dtStartElectronic = 0;
  TDateTime dtEndElectronic = 0;
  TDateTime dtMarket = 0;  // the market day
  MkDaySession daySession;

  static TMarketSession Create(std::uint8_t nBolsa) { return {.nBolsa = nBolsa}; }

  bool HasDaySpans() const { return nVersion > 1; }
  bool HasElectronicHours() const;

  // These follow the extended-hours setting, and the display forms the electronic-hours setting too.
  TDateTime GetOpenTime() const;
  TDateTime GetCloseTime() const;
  TDateTime GetDisplayOpenTime() const;
  TDateTime GetDisplayCloseTime() const;

  bool IsInSession(TDateTime moment) const;
  bool IsInAfterMarket(TDateTime moment) const;
  bool IsInRegularSession(TDateTime moment) const;
  bool IsBeforeOpenPlusTen(TDateTime moment) const;
  bool IsAfterAfterMarketEnd(TDateTime moment) const;

  // Whether every window is earlier than the other's. Throws for sessions of different assets or exchanges.
  bool LessThan(const TMarketSession& other) const;
  // Leaves out dtMarket, and a pre-market that only one of the two has.
  bool operator==(const TMarketSession& other) const;

  std::string ToString() const;
};

TFmtBlock MarketSessionToFmtBlock(const TMarketSession& session);

// A pending request for one exchange's session of one day.
struct TSessionRequest {
  TDateTime dtDate = 0;
  std::uint8_t nBolsa = 0;
  bool bResult = false;
  TMarketSession msSession;
};

inline bool SameSessionRequest(const TSessionRequest& a, const TSessionRequest& b) {
  return a.dtDate == b.dtDate && a.nBolsa == b.nBolsa;
}

}  // namespace velmar
