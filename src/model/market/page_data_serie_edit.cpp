// Adding, replacing and removing the items of a paged series.
#include <algorithm>
#include <array>

#include "core/guarded.h"
#include "core/log_text.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"

namespace velmar {
namespace {

constexpr char c_strEarlierThanLast[] = "Tentative de adicionar quote no fim da lista com data menor que o último";
constexpr char c_strWrongDay[] = "Data do candle diferente do dia ao qual o index pertence";
constexpr char c_strWrongYear[] = "Ano do candle diferente do ano ao qual o index pertence";

// An item that is handed in may lie in one of the frames that are about to shift.
class TItemCopy {
 public:
  // The size is not tested here. Callers pass what CheckedItem returned, which is cut to the item
  // size of the series.
  explicit TItemCopy(TByteSpan item) : m_nSize(item.size()) { std::ranges::copy(item, m_arBytes.begin()); }
  // The span points into this object, so it must not outlive it. A temporary passed straight into
  // a call lasts until that call returns.
  TByteSpan Bytes() const { return TByteSpan(m_arBytes).first(m_nSize); }

 private:
  std::array<std::uint8_t, sizeof(BMCotacao)> m_arBytes;  // the largest item
  std::size_t m_nSize;
};

}  // namespace

// A longer buffer is accepted and cut to the item size, while a shorter one throws.
TByteSpan TPageDataSerie::CheckedItem(TByteSpan item) const {
  if (std::ssize(item) < m_nItemSize) ThrowInvalidCast();
  return item.first(m_nItemSize);
}

void TPageDataSerie::CheckSameItems(const TPageDataSerie& remote) const {
  // A series may not be its own source either, since the items being read would shift while they
  // are inserted.
  if (&remote == this || remote.m_nItemSize != m_nItemSize) ThrowInvalidCast();
}

// Returns the index of the new item, or -1 if any step failed. Errors are reported but not thrown,
// unlike those of InsertBefore.
int TPageDataSerie::Add(TByteSpan item) {
  int index = -1;
  Guarded(
      [&] {
        const TByteSpan bytes = CheckedItem(item);
        TDataSerieFile& file = FileToAppendTo(QuoteIDOf(bytes).dtDate);
        InsertIntoFile(file, file.ItemCount, bytes);
        index = Count() - 1;
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this,
                                          fmt::format("TPageDataSerie.Add: {} | {}", m_DataSerieID.ToString(), error));
      });
  return index;
}

// Empty files at the end do not block an earlier date. If the last file is for day 12 and empty,
// and the one before holds items of day 10, an item of day 10 goes into the latter and one of day
// 11 gets a new file, while day 9 throws.
TDataSerieFile& TPageDataSerie::FileToAppendTo(TDateTime dtDate) {
  const int period = PeriodOf(dtDate);
  for (TDataSerieFile* file = FileAt(FileCount() - 1); file;) {
    const int filePeriod = PeriodOf(file->Date);
    if (period == filePeriod) return *file;
    if (period > filePeriod) break;
    file = file->ItemCount == 0 ? GetPreviousFile(PositionOf(*file)) : nullptr;
    if (!file) throw Exception(c_strEarlierThanLast);
  }
  return CreateDataFile(dtDate);
}

void TPageDataSerie::InsertIntoFile(TDataSerieFile& file, std::int64_t nItem, TByteSpan item) {
  OpenGap(file, nItem, 1);
  // The address is asked for after the gap is open, as opening it may move or add frames.
  std::ranges::copy(item, ItemAt(file, nItem));
}

// An index equal to the count appends. Any other index outside the series is ignored without a
// message.
void TPageDataSerie::Insert(int nIndex, TByteSpan item) {
  if (nIndex == Count()) {
    Add(item);
  } else if (InRange(nIndex, 0, Count() - 1)) {
    InsertBefore(nIndex, TItemCopy(CheckedItem(item)).Bytes());
  }
}

void TPageDataSerie::InsertBefore(int nIndex, TByteSpan item) {
  const TDateTime date = QuoteIDOf(item).dtDate;
  TDataSerieFile& file = LocateFileToChange(nIndex);
  if (PeriodOf(date) == PeriodOf(file.Date)) return InsertIntoFile(file, nIndex - file.ItemIndexStart, item);
  // An item of another period fits only at the border between two files, which is the start of the
  // file found.
  if (nIndex != file.ItemIndexStart) throw Exception(c_strWrongDay);

  TDataSerieFile& target = FileToInsertBefore(file, date);
  m_nLastAccessedIndex = PositionOf(target);
  // The target ends where the other file starts, so appending gives the wanted index. If that file
  // starts at 120, the item becomes 120 and the file then starts at 121.
  InsertIntoFile(target, target.ItemCount, item);
}

// The file of an earlier period whose end is the start of `file`. In any other the item would get another index.
TDataSerieFile& TPageDataSerie::FileToInsertBefore(TDataSerieFile& file, TDateTime dtDate) {
  const int position = GetListIndex(dtDate);
  TDataSerieFile* existing = FileAt(position);
  const TDataSerieFile* upTo = existing ? existing : GetPreviousFile(position);
  // Without an earlier file the end counts as 0, so the test passes only if the given file opens
  // the series.
  if (position > PositionOf(file) || (upTo ? upTo->ItemIndexEnd() : 0) != file.ItemIndexStart) {
    throw Exception(m_DataSerieID.IsCandleSerie() ? c_strWrongYear : c_strWrongDay);
  }
  return existing ? *existing : CreateDataFile(dtDate);
}

void TPageDataSerie::PutItem(int nIndex, TByteSpan item) {
  if (!InRange(nIndex, 0, Count() - 1)) return;
  item = CheckedItem(item);
  TDataSerieFile& file = LocateFileToChange(nIndex);
  if (PeriodOf(QuoteIDOf(item).dtDate) != PeriodOf(file.Date)) {
    // The move shifts frames that the caller's item may lie in, hence the copy.
    return MoveAcrossBorder(file, nIndex, TItemCopy(item).Bytes());
  }
  // The item handed in may be the very bytes stored here, and memmove allows such an overlap.
  std::memmove(ItemAt(file, nIndex - file.ItemIndexStart), item.data(), item.size());
  MarkChanged(file, nIndex - file.ItemIndexStart);
}

// A file's first item may move to the file before it, and its last to the file after it. Where there is none, one is
// made.
void TPageDataSerie::MoveAcrossBorder(TDataSerieFile& file, int nIndex, TByteSpan item) {
  const TDateTime date = QuoteIDOf(item).dtDate;
  const bool earlier = PeriodOf(date) < PeriodOf(file.Date);
  const bool isFirst = nIndex == file.ItemIndexStart;
  const bool isLast = nIndex == file.ItemIndexEnd() - 1;
  const int position = PositionOf(file);
  TDataSerieFile* neighbour = earlier ? GetPreviousFile(position) : GetNextFile(position);

  // The neighbour must be of the item's own period. If a file of another period lies between, the
  // item would have to jump over it and the order would break.
  if (!(earlier ? isFirst : isLast) || (neighbour && PeriodOf(neighbour->Date) != PeriodOf(date))) {
    // Always throws, so the code below runs only for a permitted move. The case number tells
    // whether the item was first, last or in between, and the only item of a file counts as first.
    ThrowWrongPeriod(file, nIndex, item, isFirst ? 1 : isLast ? 2 : 3);
  }
  // Kept relative to the file, because inserting into the earlier file moves this file's start.
  const std::int64_t old = nIndex - file.ItemIndexStart;
  // Loaded before the insertion, so that a failed read stops the move before the item exists in
  // two files.
  RequireItemsFrom(file, old);
  // Making a file can change the list, but the files are held by pointer, so the reference to the
  // old one stays valid.
  TDataSerieFile& target = neighbour ? *neighbour : CreateDataFile(date);
  InsertIntoFile(target, earlier ? target.ItemCount : 0, item);
  // The item keeps its index. With a file of items 50 to 59, a moved item 59 first becomes 60 in
  // the next file, and this removal brings it back to 59.
  DeleteFromFile(file, old);
}

void TPageDataSerie::ThrowWrongPeriod(TDataSerieFile& file, int nIndex, TByteSpan item, int nCase) {
  throw Exception(fmt::format("{} | {} | {} | {} {}/{} | {}/{} | {}/{} | {} ({})", m_DataSerieID.ToString(),
                              QuoteIDOf(item).ToString(), KeyAt(file, nIndex - file.ItemIndexStart).ToString(),
                              DateTimeToLogStr(file.Date), file.ItemIndexStart, file.ItemCount, PositionOf(file),
                              FileCount(), nIndex, Count(), c_strWrongDay, nCase));
}

void TPageDataSerie::Delete(int nIndex) {
  if (!InRange(nIndex, 0, Count() - 1)) return;
  TDataSerieFile& file = LocateFileToChange(nIndex);
  DeleteFromFile(file, nIndex - file.ItemIndexStart);
}

void TPageDataSerie::DeleteFromFile(TDataSerieFile& file, std::int64_t nItem) {
  // Taking out the only item drops the file, so no empty one is left behind.
  if (file.ItemCount == 1) return DropFile(file);
  RemoveItems(file, nItem, 1);
}

void TPageDataSerie::DeleteFrom(const TQuoteIdentifier& a_qidQuoteID) {
  int cut = 0;
  // The cut is the first item at or after the given one. If it falls between items 6 and 7 of 10,
  // the search answers 6, the cut is 7, and items 7 to 9 go.
  if (!Find(a_qidQuoteID, cut)) ++cut;
  if (cut == 0) return Clear();
  if (cut >= Count()) return;

  TDataSerieFile* file = LocateFile(cut);
  if (!file) {
    AppendLogError("TPageDataSerie.DeleteFrom: DataFile not found | DataSerieID: {}", m_DataSerieID.ToString());
    return;
  }
  while (m_lstFiles.back().get() != file) DropFile(*m_lstFiles.back());
  // Nothing of this file would remain, so it is dropped as a whole.
  if (cut == file->ItemIndexStart) return DropFile(*file);
  RemoveItems(*file, cut - file->ItemIndexStart, file->ItemIndexEnd() - cut);
}

void TPageDataSerie::AddBatch(TPageDataSerie& lstRemoteQuotes, int a_nRemoteIndexStart, int a_nCount) {
  AppendItems(lstRemoteQuotes, a_nRemoteIndexStart, a_nCount, false);
}

// Empties the remote series, whose frames are released file by file during the copy to keep memory
// use down.
void TPageDataSerie::AddBatch(TPageDataSerie&& lstRemoteQuotes, int a_nRemoteIndexStart, int a_nCount) {
  AppendItems(lstRemoteQuotes, a_nRemoteIndexStart, a_nCount, true);
  lstRemoteQuotes.Clear();
}

void TPageDataSerie::AppendItems(TPageDataSerie& remote, int nStart, int nCount, bool bDisposeRemote) {
  CheckSameItems(remote);
  m_nLastAccessedIndex = -1;
  // A count of -1 means up to the end. The sum may lie past it, as with start 30 and 100 items,
  // which gives 130, but each file's own end limits what is taken. The wider type keeps the sum
  // from overflowing.
  const std::int64_t end = std::int64_t{nStart} + (nCount == -1 ? remote.Count() : nCount);

  for (const auto& source : remote.m_lstFiles) {
    if (!source) continue;
    const std::int64_t first = std::max<std::int64_t>(nStart, source->ItemIndexStart);
    // The part of this file that lies in the wanted range. For items 20 to 49 and a range from 30
    // to 130, it is 20 items from position 10 of the file, and files outside the range give 0 or
    // less.
    const std::int64_t count = std::min(end, source->ItemIndexEnd()) - first;
    if (count <= 0) continue;

    const int position = m_lstFiles.empty() ? 0 : GetListIndex(source->Date);
    // A negative position lies before the first file, where nothing can be appended.
    if (position < 0) throw Exception(c_strEarlierThanLast);
    TDataSerieFile& target = FileAt(position) ? *FileAt(position) : CreateDataFile(source->Date);
    InsertItems(remote, *source, target,
                {.nSource = first - source->ItemIndexStart, .nTarget = target.ItemCount, .nCount = count});
    // A long history would otherwise be in memory twice.
    if (bDisposeRemote) std::ranges::fill(source->Frames, nullptr);
  }
}

// The series must already have a file, whose date sets the limit. Remote items of that same period
// are allowed and go in front of the ones already there.
int TPageDataSerie::InsertBeforeFirst(TPageDataSerie&& lstRemoteQuotes) {
  CheckSameItems(lstRemoteQuotes);
  const TDateTime firstDate = CheckedAt(m_lstFiles, 0)->Date;
  // All dates are checked before the first insertion, so a refused batch leaves both series
  // unchanged.
  for (const auto& source : lstRemoteQuotes.m_lstFiles) {
    if (!source || PeriodOf(source->Date) <= PeriodOf(firstDate)) continue;
    throw Exception(
        fmt::format("TPageDataSerie.InsertBeforeFirst: Tentativa de inserir quotes após o primeiro | {} | {}",
                    DateTimeToLogStr(firstDate), DateTimeToLogStr(source->Date)));
  }

  for (const auto& source : lstRemoteQuotes.m_lstFiles) {
    if (!source || source->ItemCount == 0) continue;
    TDataSerieFile* existing = FileAt(GetListIndex(source->Date));
    TDataSerieFile& target = existing ? *existing : CreateDataFile(source->Date);
    InsertItems(lstRemoteQuotes, *source, target, {.nCount = source->ItemCount});
    // An existing file may now begin earlier within its period, so it takes the earlier of the two
    // dates.
    target.Date = std::min(target.Date, source->Date);
    NoteFileDate(target.Date);
    std::ranges::fill(source->Frames, nullptr);
  }
  lstRemoteQuotes.Clear();
  // Items that were already here have moved up by the number inserted, so anything derived from
  // them has to be worked out again from index 0.
  return 0;
}

}  // namespace velmar
