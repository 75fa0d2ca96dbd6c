/*
 * Merges the adjusted days of the base series into longer bars and keeps those bars in the series'
 * own page store. A build walks the base from a start index, an added day either joins the last
 * bar or opens a new one, and an edit of the newest day takes its old sums out before the new ones
 * go in. The derived classes decide where a bar begins through small virtual tests. An identifier
 * of the latest day taken in lets HasTakenIn tell days already merged from new ones. The second
 * half turns page files of the first version into current ones, one frame at a time.
 */
#include "series/period_data_serie.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "calc/calc_log.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "model/market/serie_files.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "series/bar_building.h"

namespace velmar {
namespace {

// The first file version: 4096 items of 136 bytes to a frame, each a bar and its mark price.
constexpr std::int64_t c_nOldItemSize = 136;
// A whole number of items, so a full frame read never ends in the middle of one.
constexpr std::int64_t c_nOldFrameSize = 4'096 * c_nOldItemSize;
// Old files this many days older than now are dropped: the series is downloaded again.
constexpr std::int32_t c_nOldFilesMaxAgeDays = 7'300;
// Eight rather than seven: days exactly seven apart share a weekday, and the weekday test of the
// weekly series already splits those.
constexpr std::int32_t c_nDaysApartForNewWeek = 8;
static_assert(c_nOldFrameSize == 557'056);

// Subtracts, stopping at 0.
template <class T>
void Lose(T& field, T value) {
  // The comparison comes before the subtraction because the unsigned counts would wrap: 3 less 5
  // has to give 0, not 4294967294.
  field = field > value ? static_cast<T>(field - value) : T{};
}

// Carries over bytes 0 to 11, 16 to 67 and 72 to 135, which sit at the same offsets in both
// records. The gaps at 12 to 15 and 68 to 71, and whatever lies past byte 135, keep the defaults
// of the new record. The source must hold a full 136 bytes.
DailyQuoteRec ConvertOldItem(const std::uint8_t* old) {
  DailyQuoteRec item;
  auto* bytes = reinterpret_cast<std::uint8_t*>(&item);
  std::memcpy(bytes, old, 12);
  std::memcpy(bytes + 16, old + 16, 52);
  std::memcpy(bytes + 72, old + 72, 64);
  item.qtType = TQuoteType::qtLegacy;
  // Set after the copies, so these prices are minus infinity, a value no trade can have, whatever
  // the old bytes held.
  for (double* price : {&item.dOpenPre, &item.dHighPre, &item.dLowPre, &item.dClosePre, &item.dOpenAfter,
                        &item.dHighAfter, &item.dLowAfter, &item.dCloseAfter}) {
    *price = NegInfinity;
  }
  return item;
}

}  // namespace

// The base class takes the offset before the factor, the reverse of the order here. Both are
// std::int32_t, so a swap would compile unnoticed.
TPeriodDataSerie::TPeriodDataSerie(IPriceSerieData& a_Data, TSerieLevel a_nLevel,
                                   TFrequencySerieUpdate a_fsuMainFrequency, std::int32_t a_nFactor,
                                   std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TCustomDataSerie(a_Data, BasicDataSerie, a_nLevel, a_nOffset, a_nFactor, a_fsuMainFrequency) {}

TDailyDataSerie::TDailyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                 std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TPeriodDataSerie(a_Data, TSerieLevel::lvDay, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TWeeklyDataSerie::TWeeklyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TPeriodDataSerie(a_Data, TSerieLevel::lvWeek, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TMonthlyDataSerie::TMonthlyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                     std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TPeriodDataSerie(a_Data, TSerieLevel::lvMonth, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TYearlyDataSerie::TYearlyDataSerie(IPriceSerieData& a_Data, TFrequencySerieUpdate a_fsuMainFrequency,
                                   std::int32_t a_nFactor, std::int32_t a_nOffset, TCustomDataSerie* BasicDataSerie)
    : TPeriodDataSerie(a_Data, TSerieLevel::lvYear, a_fsuMainFrequency, a_nFactor, a_nOffset, BasicDataSerie) {}

TDateTime TDailyDataSerie::GetMinRequestDate() { return GetFirstQuoteID().dtDate; }

// Where bars begin.

bool TDailyDataSerie::StartsBarWhileBuilding(std::int32_t nIndex, const DailyQuoteRec&, TDateTime) {
  // Counts items of the base from its oldest, not calendar days: with Offset 3 the items 0, 3 and
  // 6 begin bars. An item inserted further back therefore shifts the later boundaries. An Offset
  // below 1 counts as 1, which also avoids a division by zero.
  return nIndex % std::max(m_DataSerieID.Offset, 1) == 0;
}

// Compares whole market days in either order: days 10 and 18 are far enough apart, 10 and 17 are
// not.
bool TPeriodDataSerie::WeekOrMoreApart(TDateTime a, TDateTime b) {
  return std::abs(static_cast<std::int64_t>(MarketDateOf(a)) - static_cast<std::int64_t>(MarketDateOf(b))) >=
         c_nDaysApartForNewWeek;
}

bool TWeeklyDataSerie::StartsBarWhileBuilding(std::int32_t nIndex, const DailyQuoteRec& item, TDateTime dtBar) {
  // A weekday no later than that of the item before means that a new week has begun, as from
  // Friday to Monday or from Monday to Monday. Item 0 has no predecessor to read.
  if (nIndex > 0 && DayOfWeek(item.dtDate) <= DayOfWeek(ItemOf<DailyQuoteRec>(*GetBaseSerie(), nIndex - 1).dtDate)) {
    return true;
  }
  // Catches a gap that the weekdays hide: a Monday followed by the Tuesday of the next week looks
  // like the same week, but lies 8 days from the bar's start.
  return WeekOrMoreApart(item.dtDate, dtBar);
}

// Replaces the default test by period, so that an added day splits the weeks at the same items as
// a full build does.
bool TWeeklyDataSerie::StartsBarWhenAdded(std::int32_t nIndex, const DailyQuoteRec& item, TDateTime dtBar) {
  return StartsBarWhileBuilding(nIndex, item, dtBar);
}

// Decides only whether an edit can be done in place, as both starting tests are overridden. A bar
// that begins on 30 December does not match a day of 2 January, since the years differ, and that
// edit goes to the base class.
bool TWeeklyDataSerie::InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const {
  return WeekOf(item.dtDate) == WeekOf(dtBar) && YearOf(item.dtDate) == YearOf(dtBar);
}

// Places the bar boundaries through the default starting tests. The year is needed too, or March
// of one year would join March of the next.
bool TMonthlyDataSerie::InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const {
  return MonthOf(item.dtDate) == MonthOf(dtBar) && YearOf(item.dtDate) == YearOf(dtBar);
}

bool TYearlyDataSerie::InPeriodOfBar(const DailyQuoteRec& item, TDateTime dtBar) const {
  return YearOf(item.dtDate) == YearOf(dtBar);
}

// Building.

DailyQuoteRec TPeriodDataSerie::BaseItem(std::int32_t nIndex) {
  // The merged values come from here, already adjusted. Whatever is later taken out of a bar must
  // be adjusted the same way.
  return AdjustDailyQuote(ItemOf<DailyQuoteRec>(*GetBaseSerie(), nIndex));
}

// Fixes what the first day alone decides, such as the date and the open, and starts the high and
// low at that day's values. The sums are left to AddDailyToCandle, which treats the first day like
// any later one; copying them here too would count that day twice.
DailyQuoteRec TPeriodDataSerie::InitDailyCandle(const DailyQuoteRec& item) const {
  DailyQuoteRec bar;
  bar.dtDate = item.dtDate;
  bar.nQuoteNumber = item.nQuoteNumber;
  bar.dOpen = item.dOpen;
  bar.dMax = item.dMax;
  bar.dMin = item.dMin;
  bar.qtType = KeepsQuoteType() ? item.qtType : TQuoteType::qtLegacy;
  bar.sAjuste = item.sAjuste;
  bar.nContOpen = item.nContOpen;
  bar.dOpenPre = item.dOpenPre;
  bar.dHighPre = item.dHighPre;
  bar.dLowPre = item.dLowPre;
  bar.dClosePre = item.dClosePre;
  bar.dOpenAfter = item.dOpenAfter;
  bar.dHighAfter = item.dHighAfter;
  bar.dLowAfter = item.dLowAfter;
  bar.dCloseAfter = item.dCloseAfter;
  AddDailyToCandle(bar, item);
  return bar;
}

// Takes in the base days from nStart on and returns the index of the first bar that may have
// changed. That is the last bar as it stood before the build, or 0 for a full one.
std::int32_t TPeriodDataSerie::CreateSerieValuesFrom(std::int32_t nStart) {
  TBuildProgress progress(*this);
  TPageDataSerie* base = BaseToBuildFrom(GetBaseSerie(), m_DataSerie.get(), progress);
  if (!base) return 0;
  TPageDataSerie& own = *m_DataSerie;
  const std::int32_t result = nStart > 0 ? own.Count() - 1 : 0;
  // The daily series takes up its last bar again; the longer ones start a fresh bar.
  std::optional<std::pair<std::int32_t, DailyQuoteRec>> bar;
  // With Offset 3 and 7 days built, the last bar holds day 6 alone. A build from 7 then adds days
  // 7 and 8 to it, and day 9 opens the next bar.
  if (ContinuesLastBar() && nStart > 0 && own.Count() > 0) {
    bar.emplace(own.Count() - 1, ItemOf<DailyQuoteRec>(own, own.Count() - 1));
  }
  const std::int32_t count = base->Count();
  for (std::int32_t i = std::max(nStart, 0); i < count; ++i) {
    const DailyQuoteRec item = BaseItem(i);
    // Without a bar in hand the first day opens one whatever its date. For weeks, months and years
    // a start above 0 must therefore be the first day of a period, or that period is spread over
    // two bars.
    if (!bar || StartsBarWhileBuilding(i, item, bar->second.dtDate)) {
      const DailyQuoteRec first = InitDailyCandle(item);
      bar.emplace(own.Add(first), first);
    } else {
      // The working copy is written back after each day, so the store needs no final write after
      // the loop.
      AddDailyToCandle(bar->second, item);
      own.PutItem(bar->first, bar->second);
    }
    progress.Step(i, count);
  }
  // Moves only when the loop took in at least one day; a start at or past the end leaves the mark
  // as it was.
  if (count > std::max(nStart, 0)) m_qidLastDayTakenIn = base->QuoteIDOf(base->Last());
  ResetLastAccessedQuote();
  progress.Done();
  return result;
}

std::int32_t TPeriodDataSerie::CreateSerieValuesAddTrade(std::int32_t nIndex, TByteSpan, TDataserieAdjustType) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || base->Count() == 0) return 0;
  if (nIndex < 0 || nIndex >= base->Count()) return -1;
  TPageDataSerie& own = *m_DataSerie;
  // Read before any bar is added: with 5 bars the result is 4, whether the day joins bar 4 or
  // opens bar 5. An empty store gives -1.
  const std::int32_t result = own.Count() - 1;
  const DailyQuoteRec item = BaseItem(nIndex);
  std::optional<DailyQuoteRec> last;
  if (own.Count() > 0) last = ItemOf<DailyQuoteRec>(own, result);
  if (!last || StartsBarWhenAdded(nIndex, item, last->dtDate)) {
    own.Add(InitDailyCandle(item));
  } else {
    AddDailyToCandle(*last, item);
    own.PutItem(result, *last);
  }
  // Marks the day just merged and not the last one of the base, which may already hold later days.
  m_qidLastDayTakenIn = base->QuoteIDOf(base->GetItem(nIndex));
  ResetLastAccessedQuote();
  return result;
}

// A day that the base inserts among those the bars hold, or one that a burst edited, is told as added at its index.
bool TPeriodDataSerie::HasTakenIn(std::int32_t nIndex) {
  TPageDataSerie* base = GetBaseSerie();
  if (!base || !m_DataSerie || m_DataSerie->Count() == 0 || !m_qidLastDayTakenIn.IsValid()) return false;
  if (nIndex < 0 || nIndex >= base->Count()) return false;
  // Compares identifiers because an insert in the base shifts indexes but not identifiers. The
  // marked day itself counts as taken in.
  return !(m_qidLastDayTakenIn < base->QuoteIDOf(base->GetItem(nIndex)));
}

// The old day's sums leave the bar, the pre-market's and after-market's too, so that the edit adds them only once.
void TPeriodDataSerie::TakeOut(DailyQuoteRec& bar, const DailyQuoteRec& old) const {
  // These three lists have to match the fields that AddDailyToCandle sums. One summed there but
  // absent here would count the edited day twice.
  for (double DailyQuoteRec::*volume : std::initializer_list<double DailyQuoteRec::*>{
           &DailyQuoteRec::sVolume, &DailyQuoteRec::sAgrVolBuy, &DailyQuoteRec::sAgrVolSell, &DailyQuoteRec::dVolPre,
           &DailyQuoteRec::dVolBuyerPre, &DailyQuoteRec::dVolSellerPre, &DailyQuoteRec::dVolAfter,
           &DailyQuoteRec::dVolBuyerAfter, &DailyQuoteRec::dVolSellerAfter}) {
    Lose(bar.*volume, old.*volume);
  }
  for (std::int64_t DailyQuoteRec::*quantity :
       {&DailyQuoteRec::nQtd, &DailyQuoteRec::nAgrQtdBuy, &DailyQuoteRec::nAgrQtdSell}) {
    Lose(bar.*quantity, old.*quantity);
  }
  for (std::uint32_t DailyQuoteRec::*count : std::initializer_list<std::uint32_t DailyQuoteRec::*>{
           &DailyQuoteRec::nNegocios, &DailyQuoteRec::nAgrNegBuy, &DailyQuoteRec::nAgrNegSell, &DailyQuoteRec::nQtdPre,
           &DailyQuoteRec::nNegociosPre, &DailyQuoteRec::nQtdBuyerPre, &DailyQuoteRec::nQtdSellerPre,
           &DailyQuoteRec::nNegociosBuyerPre, &DailyQuoteRec::nNegociosSellerPre, &DailyQuoteRec::nQtdAfter,
           &DailyQuoteRec::nNegociosAfter, &DailyQuoteRec::nQtdBuyerAfter, &DailyQuoteRec::nQtdSellerAfter,
           &DailyQuoteRec::nNegociosBuyerAfter, &DailyQuoteRec::nNegociosSellerAfter}) {
    Lose(bar.*count, old.*count);
  }
}

std::int32_t TPeriodDataSerie::EditSerieValues(std::int32_t nIndex, TByteSpan pOldItem,
                                               TDataserieAdjustType a_datType) {
  TPageDataSerie* base = GetBaseSerie();
  // Only the newest day is sure to belong to the last bar. An older day, an empty store or an old
  // item shorter than a full record goes to the base class.
  if (base && m_DataSerie && m_DataSerie->Count() > 0 && nIndex == base->Count() - 1 &&
      pOldItem.size() >= sizeof(DailyQuoteRec)) {
    TPageDataSerie& own = *m_DataSerie;
    const std::int32_t last = own.Count() - 1;
    DailyQuoteRec bar = ItemOf<DailyQuoteRec>(own, last);
    const DailyQuoteRec item = BaseItem(nIndex);
    if (InPeriodOfBar(item, bar.dtDate)) {
      // The old day is adjusted first, since its adjusted values are what the bar once received.
      // With a bar volume of 900, an old day of 300 and a new one of 350, the bar goes to 600 and
      // then to 950.
      TakeOut(bar, AdjustDailyQuote(ItemAs<DailyQuoteRec>(pOldItem)));
      AddDailyToCandle(bar, item);
      own.PutItem(last, bar);
      ResetLastAccessedQuote();
      return last;
    }
  }
  return TCustomDataSerie::EditSerieValues(nIndex, pOldItem, a_datType);
}

// Files.

void TPeriodDataSerie::DeleteSerieFiles() {
  // If the conversion throws, the two deletes below do not run.
  ConvertSerieV0();
  DeleteLocalFiles(".dat");
  DeleteLocalFiles(".datn");
}

void TPeriodDataSerie::ConvertSerieV0() {
  const TStopwatch stopwatch;
  const std::string folder = GetFilePath();
  const std::string root = m_DataSerieID.ToKeyText();
  const std::string current = m_DataSerieID.GetFileExtension();
  const std::string prefix = fmt::format("{}.ConvertSerieV0: ", ClassName());
  struct TOldFile {
    std::string strName;
    TDateTime dtDate = 0;
  };
  bool bHasNewFiles = false;
  bool bDownloadNew = true;
  std::int64_t nItems = 0;
  std::vector<TOldFile> lstOld;
  const TDateTime clock = ServerClock();
  // Collects before touching anything, since a single current or recent file decides how the whole
  // set is treated.
  for (const TFileInfo& file : ListFiles(folder)) {
    const std::string_view name = file.strName;
    if (!name.starts_with(root)) continue;
    if (name.ends_with(current)) bHasNewFiles = true;
    TDateTime date = 0;
    if (!name.ends_with(OldExtension()) || !GetDateFromDataSerieFileName(m_DataSerieID, name, date)) continue;
    nItems += file.nSize / c_nOldItemSize;
    // One file younger than the limit is enough to have all of them converted, those past the
    // limit included.
    if (DaysBetween(clock, date) < c_nOldFilesMaxAgeDays) bDownloadNew = false;
    lstOld.push_back({file.strName, date});
  }
  // Later calls end here, because the old files are gone after the first successful one.
  if (lstOld.empty()) return;
  std::string text = fmt::format("{}{} | Starting conversion of {} trades | HasNewFiles={} DownloadNew={}", prefix,
                                 ToString(), nItems, BoolToLogText(bHasNewFiles), BoolToLogText(bDownloadNew));
  for (std::size_t i = 0; i < lstOld.size(); ++i) text += fmt::format("\r\n    {}={}", i, folder + lstOld[i].strName);
  AppendLogCalc(text);
  for (const TOldFile& file : lstOld) {
    // Both flags were fixed before this loop, so files written for earlier pages do not count as
    // current files for the later ones. An old file is deleted only after its conversion has
    // returned.
    if (!bDownloadNew && !bHasNewFiles) ConvertFile(folder + file.strName, file.dtDate);
    DeleteFileOrThrow(folder + file.strName);
  }
  LogCalcPerformance(fmt::format("{}{} | Converted {} files", prefix, ToString(), lstOld.size()),
                     std::max<std::int64_t>(stopwatch.ElapsedNanos(), 1));
}

// One frame at a time, through one buffer.
void TPeriodDataSerie::ConvertFile(const std::string& strOldFile, TDateTime dtDate) const {
  const std::string target = GetFilePath() + GetDataSerieFileName(m_DataSerieID, dtDate);
  // Written under a temporary name and renamed at the end, so a half-written file never carries
  // the final name.
  const std::string temporary = target + ".tmp";
  {
    TFile source(strOldFile, TFileMode::fmOpenRead);
    TFile output(temporary, TFileMode::fmCreate);
    std::vector<std::uint8_t> frame(c_nOldFrameSize);
    for (std::int64_t left = source.Size(); left > 0;) {
      const std::int64_t size = std::min(left, c_nOldFrameSize);
      const std::size_t read = source.Read(std::span(frame).first(static_cast<std::size_t>(size)));
      // Without this exit a file that yields fewer bytes than its size promised would keep the
      // loop running for ever.
      if (read == 0) break;
      left -= static_cast<std::int64_t>(read);
      // Takes whole items only: a file of 300 bytes gives two items, and its last 28 bytes are
      // left out.
      for (std::size_t at = 0; at + c_nOldItemSize <= read; at += c_nOldItemSize) {
        output.Write(RecordBytes(ConvertOldItem(frame.data() + at)));
      }
    }
    output.Flush();
  }
  // Both files are closed by now, as their block has ended. The throw also keeps the caller from
  // deleting the old file when its replacement could not be put in place.
  if (!RenameFile(temporary, target)) {
    DeleteFile(temporary);
    throw Exception(fmt::format("{}.ConvertSerieV0: could not write {}", ClassName(), target));
  }
}

}  // namespace velmar
