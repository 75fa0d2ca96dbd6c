#include "model/market/market_session.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/globals.h"
#include "core/log_text.h"
#include "logging/structured_log.h"
#include "platform/exceptions.h"

namespace velmar {
namespace {

bool Before(TDateTime a, TDateTime b) { return CompareDateTimeMS(a, b) < 0; }
bool Same(TDateTime a, TDateTime b) { return CompareDateTimeMS(a, b) == 0; }
bool IsSet(TDateTime value) { return !IsTimeOnly(value); }

// The start belongs to the window, the end does not.
bool IsInWindow(TDateTime moment, TDateTime start, TDateTime end) {
  return !Before(moment, start) && Before(moment, end);
}

// The session runs to the end of the after-market; of an after-market known only by its start, to that start; and
// without an after-market, to the end of the regular hours.
TDateTime FixedSessionEnd(const TMarketSession& session) {
  if (IsSet(session.dtEndAfter)) return session.dtEndAfter;
  if (IsSet(session.dtStartAfter)) return session.dtStartAfter;
  return session.dtEndRegular;
}

// Whether the relation holds between the regular and after-market bounds, and the pre-market ones that both have.
bool BoundsRelate(const TMarketSession& a, const TMarketSession& b, bool (*relation)(TDateTime, TDateTime)) {
  const auto ifBothHave = [&](TDateTime left, TDateTime right) {
    return left == 0 || right == 0 || relation(left, right);
  };
  return relation(a.dtStartRegular, b.dtStartRegular) && relation(a.dtEndRegular, b.dtEndRegular) &&
         relation(a.dtStartAfter, b.dtStartAfter) && relation(a.dtEndAfter, b.dtEndAfter) &&
         ifBothHave(a.dtStartPre, b.dtStartPre) && ifBothHave(a.dtEndPre, b.dtEndPre);
}

bool SameSpan(const MkTimeSpan& a, const MkTimeSpan& b) {
  return a.mksType == b.mksType && Same(a.dtStartDateTime, b.dtStartDateTime) && Same(a.dtEndDateTime, b.dtEndDateTime);
}

bool EarlierSpan(const MkTimeSpan& a, const MkTimeSpan& b) {
  return Before(a.dtStartDateTime, b.dtStartDateTime) && Before(a.dtEndDateTime, b.dtEndDateTime);
}

bool HidesElectronicHours(const TMarketSession& session) {
  return session.HasElectronicHours() && ElectronicHoursHidden(g_ElectronicHours);
}

}  // namespace

std::span<const MkTimeSpan> MkDaySession::Spans() const {
  return std::span(arSessionSpan).first(std::clamp(nSessionCount, 0, c_nMaxSpans));
}

// Written so that an end that is no number counts as present.
bool TMarketSession::HasElectronicHours() const { return !(dtStartElectronic <= 0) && !(dtEndElectronic <= 0); }

TDateTime TMarketSession::GetOpenTime() const {
  if (!HasDaySpans()) return dtStartRegular;
  if (HasElectronicHours()) return dtStartElectronic;
  const bool extended = IsOneOf(g_ExtendedHours.load(), TExtendedHoursType::ehShow, TExtendedHoursType::ehGrouped);
  return extended && IsSet(dtStartPre) ? dtStartPre : dtStartRegular;
}

TDateTime TMarketSession::GetCloseTime() const {
  if (!HasDaySpans()) return dtEndRegular;
  if (HasElectronicHours()) return dtEndElectronic;
  const TExtendedHoursType setting = g_ExtendedHours;
  if (setting == TExtendedHoursType::ehShow && IsSet(dtEndAfter)) return dtEndAfter;
  if (setting == TExtendedHoursType::ehGrouped && IsSet(dtStartAfter)) return dtStartAfter;
  return dtEndRegular;
}

TDateTime TMarketSession::GetDisplayOpenTime() const {
  return HidesElectronicHours(*this) ? dtStartRegular : GetOpenTime();
}

TDateTime TMarketSession::GetDisplayCloseTime() const {
  return HidesElectronicHours(*this) ? dtEndRegular : GetCloseTime();
}

bool TMarketSession::IsInSession(TDateTime moment) const {
  if (!HasDaySpans()) return IsInWindow(moment, dtStartRegular, FixedSessionEnd(*this));
  return std::ranges::any_of(daySession.Spans(), [&](const MkTimeSpan& span) {
    return IsInWindow(moment, span.dtStartDateTime, span.dtEndDateTime);
  });
}

bool TMarketSession::IsInAfterMarket(TDateTime moment) const {
  return IsSet(dtStartAfter) && IsSet(dtEndAfter) && IsInWindow(moment, dtStartAfter, dtEndAfter);
}

bool TMarketSession::IsInRegularSession(TDateTime moment) const {
  if (!HasDaySpans()) return !Before(moment, GetOpenTime()) && !Before(GetCloseTime(), moment);

  // Spans may overlap: the last one decides, and an electronic one says nothing.
  using enum MkSessionType;
  bool regular = false;
  for (const MkTimeSpan& span : daySession.Spans()) {
    const bool inside = Before(span.dtStartDateTime, moment) && Before(moment, span.dtEndDateTime);
    if (inside && IsOneOf(span.mksType, mksPre, mksRegular, mksAfterD0, mksAfterD1)) {
      regular = span.mksType == mksRegular;
    }
  }
  return regular;
}

bool TMarketSession::IsBeforeOpenPlusTen(TDateTime moment) const {
  return !HasElectronicHours() && Before(moment, dtStartRegular + 10 * OneMinute);
}

bool TMarketSession::IsAfterAfterMarketEnd(TDateTime moment) const { return Before(dtEndAfter, moment); }

bool TMarketSession::LessThan(const TMarketSession& other) const {
  if (strTicker != other.strTicker || nBolsa != other.nBolsa) {
    throw Exception("TMarketSession.LessThan: só pode comparar MarketSessions da mesma bolsa/ativo");
  }
  if (!BoundsRelate(*this, other, Before)) return false;
  if (!HasDaySpans() || !other.HasDaySpans()) return true;

  const auto ours = daySession.Spans();
  const auto theirs = other.daySession.Spans();
  return ours.size() <= theirs.size() && std::ranges::equal(ours, theirs.first(ours.size()), EarlierSpan);
}

bool TMarketSession::operator==(const TMarketSession& other) const {
  return nVersion == other.nVersion && nBolsa == other.nBolsa && strTicker == other.strTicker &&
         BoundsRelate(*this, other, Same) && Same(dtStartElectronic, other.dtStartElectronic) &&
         Same(dtEndElectronic, other.dtEndElectronic) &&
         (!HasDaySpans() || std::ranges::equal(daySession.Spans(), other.daySession.Spans(), SameSpan));
}

std::string TMarketSession::ToString() const {
  const auto text = DateTimeToLogStr;
  return fmt::format("[{} {} {} {} {} {}]", text(dtStartPre), text(dtEndPre), text(dtStartRegular), text(dtEndRegular),
                     text(dtStartAfter), text(dtEndAfter));
}

TFmtBlock MarketSessionToFmtBlock(const TMarketSession& session) {
  const auto text = [](TDateTime value) { return FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", value); };
  return {" [%s %s %s %s %s %s %s]",
          {text(session.dtStartPre), text(session.dtEndPre), text(session.dtStartRegular), text(session.dtEndRegular),
           text(session.dtStartAfter), text(session.dtEndAfter), text(session.dtMarket)}};
}

}  // namespace velmar
