// Putting the server's items in place of local ones whose checksum differs.
#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "platform/clock.h"

namespace velmar {

// How far the replacement of a day has come.
struct TPageDataSerie::TDayRepair {
  // Only the day and the remote start are known at first, and the rest is filled in step by step,
  // so that a report made after a failure shows how far the work came. The start of 0 and end of
  // -1 describe an empty range: -1 - 0 + 1 gives 0 items.
  TDateTime dtDay = 0;
  int nRemoteStart = 0;
  int nStartIndex = 0;  // the day's local items; the end is included
  int nEndIndex = -1;
  int nInsertIndex = 0;
  int nDeletedQuotes = 0;
  int nInsertedQuotes = 0;
  int nLocalFileIndex = -1;
  int nPreservIndex = -1;
  bool bNewFile = false;
  TDataSerieFile* pLocalFile = nullptr;
  std::string strContext;
};

// Everything from a_nRemoteIndexStart to the end of the remote series takes the place of the local
// items of that day. The time part of the date is cut off. Errors end here in the log and do not
// reach the caller.
void TPageDataSerie::ChecksumReplaceDay(TPageDataSerie& lstRemoteQuotes, const TQuoteIdentifier& a_qidLocal,
                                        int a_nRemoteIndexStart) {
  TDayRepair repair{.dtDay = std::trunc(a_qidLocal.dtDate), .nRemoteStart = a_nRemoteIndexStart};
  // Cleared first so that a failure before any items are copied does not report the numbers of an
  // earlier repair.
  m_LastRun = {};
  Guarded([&] { ReplaceDay(lstRemoteQuotes, repair); },
          [&](const std::string& error) {
            // The report comes before the files are read again, because it still reads through
            // repair.pLocalFile, which may not outlive that step.
            ReportFailedRepair(repair, error);
            Guarded("TPageDataSerie.ReInitializeFromFile", [&] { ReInitializeFromFile(); });
          });
  // Runs after success and failure alike, since in both cases the items may have changed.
  if (m_Parent) m_Parent->ResetLastAccessedQuote();
}

void TPageDataSerie::ReplaceDay(TPageDataSerie& remote, TDayRepair& repair) {
  const TStopwatch watch;
  CheckSameItems(remote);
  const TDateTime endOfDay = EndOfTheDay(repair.dtDay);
  // A search without a match answers with the item before the wanted place. If the day has items 4
  // to 6, the search for its start gives 3, raised to 4, and the search for its end gives 6. A day
  // without items between 3 and 4 gives start 4 and end 3, so nothing is deleted.
  if (!Find(repair.dtDay, 0, repair.nStartIndex)) ++repair.nStartIndex;
  Find(endOfDay, 0, repair.nEndIndex);
  repair.nPreservIndex = std::min(Count() - 1, repair.nEndIndex + 1);

  // Must come before DescribeRepair, which reads pLocalFile as soon as the day has items.
  TDataSerieFile& file = FileToRepair(repair);
  repair.strContext = DescribeRepair(remote, repair);
  // A search that could not read its frames only reports that, and answers with the start of the file.
  const std::int64_t start = repair.nStartIndex - file.ItemIndexStart;
  // Loading starts one item before the day, because the search in InsertRemoteDay, made after the
  // removal, can land on that item. A day that opens its file starts at 0, and the maximum keeps
  // -1 from being asked for.
  RequireItemsFrom(file, std::max<std::int64_t>(start - 1, 0));

  // Worked out before anything is removed, as the two indexes describe the series as it was.
  repair.nDeletedQuotes = std::max(repair.nEndIndex - repair.nStartIndex + 1, 0);
  if (repair.nDeletedQuotes > 0) RemoveItems(file, start, repair.nDeletedQuotes);
  // A remote start at or past the end of the remote series means that the server has nothing for
  // this day, which is then only removed.
  if (repair.nRemoteStart < remote.Count()) InsertRemoteDay(remote, repair);
  UpdateLatestDate();

  AppendLogPerformance(
      fmt::format("TPageDataSerie.ReplaceDay: {} | Count: {} | Deleted {} Quotes | Inserted {} Quotes | Changed {} "
                  "Quotes | StartDate {} | EndDate {}",
                  m_DataSerieID.ToString(), Count(), repair.nDeletedQuotes, repair.nInsertedQuotes,
                  repair.nInsertedQuotes - repair.nDeletedQuotes, DateTimeToLogStr(repair.dtDay),
                  DateTimeToLogStr(endOfDay)),
      PerformanceLogType::pltCalc, watch.ElapsedNanos());
}

// Finds the file of the day's period or makes one. A gap inside the list is logged as an error and
// a position past its end is reported as a silent exception, while a position below 0 leads to a
// new file without a message.
TDataSerieFile& TPageDataSerie::FileToRepair(TDayRepair& repair) {
  const int position = GetListIndex(repair.dtDay);
  repair.pLocalFile = FileAt(position);
  if (!repair.pLocalFile) {
    if (position >= FileCount()) {
      TExceptionObject::SilentException(this, fmt::format("TPageDataSerie.ReplaceDay: Index ({}/{}) {}", position,
                                                          FileCount(), m_DataSerieID.ToString()));
    } else if (position >= 0) {
      AppendLogError("TPageDataSerie.ReplaceDay: {} | pLocalFile = nil | {}", m_DataSerieID.ToString(),
                     DateTimeToLogStr(repair.dtDay));
    }
    repair.pLocalFile = &CreateDataFile(repair.dtDay);
    repair.bNewFile = true;
  }
  // Looked up afresh rather than taken from the search above, since making a file may have changed
  // the positions in the list.
  repair.nLocalFileIndex = PositionOf(*repair.pLocalFile);
  // This is the lowest position with unsaved changes, so it may only go down here. MaxInt stands
  // for none.
  m_nInvalidFrameListIndex = std::min(m_nInvalidFrameListIndex, repair.nLocalFileIndex);
  return *repair.pLocalFile;
}

void TPageDataSerie::InsertRemoteDay(TPageDataSerie& remote, TDayRepair& repair) {
  CheckIndex(repair.nRemoteStart, remote.Count());
  TDataSerieFile& file = *repair.pLocalFile;
  TDataSerieFile& source = *remote.m_lstFiles.front();
  // With all items in one file, an index into the remote series is also a position in that file,
  // which the copy below relies on.
  if (source.ItemCount != remote.Count()) throw EArgumentException("The server's items lie in more than one file");

  // The local items of the day are already gone, so this finds the item after which the remote
  // ones belong. An empty file has nothing to search.
  if (file.ItemCount > 0) Find(remote.KeyAt(source, repair.nRemoteStart), repair.nInsertIndex);
  // The clamp keeps the place inside this file. In an empty file that starts at 40, the untouched
  // 0 becomes 1 and is then raised to 40. If the search answers 39, in the file before, the result
  // is also 40.
  repair.nInsertIndex = std::clamp<std::int64_t>(repair.nInsertIndex + 1, file.ItemIndexStart, file.ItemIndexEnd());
  repair.nInsertedQuotes = remote.Count() - repair.nRemoteStart;
  InsertItems(remote, source, file,
              {repair.nRemoteStart, repair.nInsertIndex - file.ItemIndexStart, repair.nInsertedQuotes});
}

// Called before the removal, so the text names the items that are about to go.
std::string TPageDataSerie::DescribeRepair(TPageDataSerie& remote, const TDayRepair& repair) {
  std::string text;
  const auto describe = [&](std::string_view label, TPageDataSerie& serie, int index) {
    // An empty series asks for index -1, which fails this test, so its label is left out as well.
    if (InRange(index, 0, serie.Count() - 1))
      text += fmt::format("{}{}", label, QuoteIDOf(serie.GetItem(index)).ToString());
  };
  describe(" LastItem=", *this, Count() - 1);
  describe(" LastRemote=", remote, remote.Count() - 1);
  if (repair.nEndIndex >= repair.nStartIndex) {
    describe(" StartItem=", *this, repair.nStartIndex);
    describe(" EndItem=", *this, repair.nEndIndex);
    const TDataSerieFile& file = *repair.pLocalFile;
    text += fmt::format(" pLocalFile.Frames.Count={}", file.FrameCount() - file.FirstLoadedFrame());
  }
  return text;
}

void TPageDataSerie::ReportFailedRepair(const TDayRepair& repair, const std::string& strError) const {
  const std::string headline =
      fmt::format("TPageDataSerie.ReplaceDay: {} | Error | {}", m_DataSerieID.ToString(), strError);
  AppendLogError(headline);

  // There is no file yet if the failure came before FileToRepair had found or made one, and the
  // indexes are then taken from the start of the series.
  const std::int64_t fileStart = repair.pLocalFile ? repair.pLocalFile->ItemIndexStart : 0;
  // Splits a position into frame and place within the frame. With 100 items per frame, 250 would
  // give 2 and 50. After an early failure the position can be negative, and so can the results: -1
  // gives 0 and -1.
  const auto place = [&](std::int64_t item) { return std::div(item, std::int64_t{m_nPageItemCount}); };
  const auto local = place(repair.nInsertIndex - fileStart);
  const auto remote = place(repair.nRemoteStart);
  const auto start = place(repair.nStartIndex - fileStart);
  const auto end = place(repair.nEndIndex - fileStart);
  const auto source = place(m_LastRun.nSource);
  const auto target = place(m_LastRun.nTarget);
  const std::pair<std::string_view, std::int64_t> values[] = {
      {"nCopyCount", m_LastRun.nCount},
      {"nIndex", fileStart + m_LastRun.nTarget},
      {"nItensPerFrame", m_nPageItemCount},
      {"nDeletedQuotes", repair.nDeletedQuotes},
      {"nInsertedQuotes", repair.nInsertedQuotes},
      {"nCountDiff", repair.nInsertedQuotes - repair.nDeletedQuotes},
      {"nLocalFileIndex", repair.nLocalFileIndex},
      {"nLocalItemIndex", repair.nInsertIndex},
      {"nRemoteItemIndex", repair.nRemoteStart},
      {"nLocalPageIndex", local.quot},
      {"nRemotePageIndex", remote.quot},
      {"nLocalItemPos", local.rem},
      {"nRemoteItemPos", remote.rem},
      {"nStartIndex", repair.nStartIndex},
      {"nEndIndex", repair.nEndIndex},
      {"nStartPageIndex", start.quot},
      {"nEndPageIndex", end.quot},
      {"nStartItemPos", start.rem},
      {"nEndItemPos", end.rem},
      {"nPreservIndex", repair.nPreservIndex},
      {"nSourcePageIndex", source.quot},
      {"nTargetPageIndex", target.quot},
      {"nSourceItemPos", source.rem},
      {"nTargetItemPos", target.rem},
  };
  for (const auto& [label, value] : values) AppendLogError("    {:<18}: {}", label, value);
  AppendLogError("    {:<18}: {}", "bNewFile", BoolToLogText(repair.bNewFile));
  if (!repair.strContext.empty()) AppendLogError("    {}", repair.strContext);
  AppendLogError("    pLocalFile: {}", repair.pLocalFile ? AddressText(*repair.pLocalFile) : "nil");
  AppendLogError("    m_lstFiles: {}", FileCount());
  AppendLogError("    m_nTotalItemCount: {}", Count());
  TExceptionObject::SilentException(this, headline);
}

// The two lists run in parallel: entry i of the second gives the period that series i replaces, so
// it must have at least as many entries. The result is the index of the first item in the first
// changed file, or 0 if there is none.
int TPageDataSerie::ChecksumReloadFile(std::span<const std::shared_ptr<TPageDataSerie>> a_lstChecksum,
                                       std::span<const TQuoteIdentifier> a_lstQuoteID) {
  const TStopwatch watch;
  // The first changed file is found below through the mark for unsaved changes, so older changes
  // are saved before the reload adds its own.
  SaveToFile();
  for (std::size_t i = 0; i < a_lstChecksum.size(); ++i) {
    ReloadPeriod(Deref(a_lstChecksum[i]), DateOf(CheckedAt(a_lstQuoteID, i).dtDate));
  }

  // The file at the marked position may have been dropped, in which case the nearest one before it
  // is taken.
  const TDataSerieFile* firstChanged =
      m_nInvalidFrameListIndex == MaxInt ? nullptr : GetPreviousFile(m_nInvalidFrameListIndex + 1);
  // Files may have been dropped or made, so a remembered position could now point at another file.
  m_nLastAccessedIndex = -1;
  UpdateLatestDate();
  AppendLogPerformance(
      fmt::format("TPageDataSerie.ReloadFile: {} | FilesChanged={}", m_DataSerieID.ToString(), a_lstChecksum.size()),
      PerformanceLogType::pltCalc, watch.ElapsedNanos());
  return firstChanged ? static_cast<int>(firstChanged->ItemIndexStart) : 0;
}

// The new file takes this series' name for the period, and counts as unsaved whatever the other series did with it.
void TPageDataSerie::ReloadPeriod(TPageDataSerie& remote, TDateTime dtDate) {
  CheckSameItems(remote);
  TDataSerieFile* local = FileAt(GetListIndex(dtDate));
  // An empty remote series means that the period has no items any more, so its local file goes
  // too.
  if (remote.Count() == 0) {
    if (local) DropFile(*local);
    return;
  }

  TDataSerieFile& source = *remote.m_lstFiles.front();
  // The whole source is loaded before the local items are removed, so that a failed read leaves
  // them in place.
  remote.RequireItemsFrom(source, 0);
  TDataSerieFile& target = local ? *local : CreateDataFile(dtDate);
  RemoveItems(target, 0, target.ItemCount);
  // A copy that was put off would bring back the contents that are being replaced here.
  target.DelayedCopy = false;
  target.Checksum = source.Checksum;
  InsertItems(remote, source, target, {.nCount = source.ItemCount});
}

// m_dtLatestDate is about to forget the periods that were dropped at the end, whose files the next save must delete.
void TPageDataSerie::UpdateLatestDate() {
  // Must run before the next line overwrites the date. If the last file moves from day 45000 to
  // 44990, 45000 is kept here. The value also rises when nothing was dropped, so it is an upper
  // limit and no proof of a drop.
  m_dtLatestDropped = std::max(m_dtLatestDropped, m_dtLatestDate);
  m_dtLatestDate = m_lstFiles.empty() ? 0 : m_lstFiles.back()->Date;
}

}  // namespace velmar
