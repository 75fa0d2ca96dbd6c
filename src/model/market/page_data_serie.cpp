// A paged series' list of files, and reading by index.
#include "model/market/page_data_serie.h"

#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/number_text.h"

namespace velmar {
namespace {

using enum PerformanceLogType;

// The days that have a file name: the years 1 to 9999.
constexpr TDateTime c_dtFirstNamedDay = -693'593;
constexpr TDateTime c_dtLastNamedDay = 2'958'465;

// Makes room in front of the list. The moved pointers leave null behind, so [A, B] with a count of
// 2 becomes [null, null, A, B].
void InsertEmptyPositions(TPageDataSerie::TFileList& files, int count) {
  files.resize(files.size() + count);
  std::shift_right(files.begin(), files.end(), count);
}

}  // namespace

// The identifier is moved into its member first, so the item size and the page size must be taken
// from m_DataSerieID, not from the emptied parameter.
TPageDataSerie::TPageDataSerie(std::string strFilePath, TDataSerieIdentifier a_DataSerieID,
                               IPageDataSerieNotibiable* a_Parent, TPageDataSerieOptions options)
    : m_Parent(a_Parent),
      m_DataSerieID(std::move(a_DataSerieID)),
      m_bTemporarySerie(options.bTemporarySerie),
      m_nItemSize(static_cast<int>(m_DataSerieID.GetItemSize())),
      m_nPageItemCount(m_DataSerieID.IsDailyOrLonger() ? 512 : 4096),
      m_strPathToFiles(strFilePath.empty() ? GetUserDirPath() + "database/temp/" : std::move(strFilePath)) {
  if (!options.bPreventInitialize) InitializeFromFile();
}

void TPageDataSerie::SetPathToFiles(std::string strFilePath) {
  if (m_bTemporarySerie) throw Exception("Série não pode deixar de ser temporária.");
  // Nothing is moved or reloaded: files already in the list are looked for in the new folder from
  // now on, because PathOf joins folder and name at each call.
  m_strPathToFiles = std::move(strFilePath);
}

TByteSpan TPageDataSerie::GetItem(int nIndex) {
  // In an empty series the upper bound is -1, so every index fails here, including the -1 that
  // Last() passes.
  if (!InRange(nIndex, 0, Count() - 1)) {
    AppendLogError("TPageDataSerie.GetItem: Result= nil nIndex: {} | Serie: {}", nIndex, m_DataSerieID.ToString());
    return {};
  }

  TDataSerieFile* file = LocateFileToRead(nIndex);
  if (!file) {
    LogFileList("GetItem", nIndex);
    // The counter bounds the reloads, since a rebuilt list may lose the index again. A reload
    // frees every frame, and this call still returns empty even if it helped.
    if (m_nTriesReinit > 0) {
      --m_nTriesReinit;
      ReInitializeFromFile();
    }
    ReportLostIndex("GetItem", nIndex);
    return {};
  }
  // The caller then gets an item of the right size instead of an empty span. The one buffer serves
  // all such calls, so it says nothing about the index asked for.
  if (file->DelayedCopy && !EnsureFile(*file)) {
    m_pDummySignal.resize(m_nItemSize);
    return m_pDummySignal;
  }

  const std::int64_t item = nIndex - file->ItemIndexStart;
  if (const std::uint8_t* bytes = TryItemAt(*file, item)) return TByteSpan(bytes, m_nItemSize);
  AppendLogError(
      "TPageDataSerie.GetItem: Result := nil nIndex: {} | Serie: {} | TotalItemCount {} ItemIndexStart={} ItemCount={} "
      "Frames.Count={} FrameCount={} nPageIndex={}",
      nIndex, m_DataSerieID.ToString(), Count(), file->ItemIndexStart, file->ItemCount,
      file->FrameCount() - file->FirstLoadedFrame(), file->FrameCount(), item / m_nPageItemCount);
  return {};
}

TByteSpan TPageDataSerie::GetItemFrame(int nIndex, int& nPosWithinFrame, int& nFrameItemCount) {
  nPosWithinFrame = 0;
  nFrameItemCount = 0;
  if (!InRange(nIndex, 0, Count() - 1)) return {};

  TDataSerieFile* file = LocateFileToRead(nIndex);
  if (!file) {
    LogFileList("GetItemFrame", nIndex);
    ReportLostIndex("GetItemFrame", nIndex);
    return {};
  }

  // With 4096 items to a frame and a file that starts at 10000, index 14100 is item 4100 of the
  // file: frame 1, position 4.
  const std::int64_t item = nIndex - file->ItemIndexStart;
  const std::int64_t frame = item / m_nPageItemCount;
  // Asking for the frame's first item yields the address at which the whole frame begins.
  const std::uint8_t* bytes = TryItemAt(*file, frame * m_nPageItemCount);
  if (!bytes) return {};
  nPosWithinFrame = static_cast<int>(item % m_nPageItemCount);
  nFrameItemCount = ItemsInFrame(*file, frame);
  return TByteSpan(bytes, BytesOf(nFrameItemCount));
}

// Relies on each item type starting with its date, directly followed by its number. The fields are
// copied out because packed bytes need not be aligned for them.
TQuoteIdentifier TPageDataSerie::QuoteIDOf(TByteSpan item) const {
  if (item.empty()) return {};
  TQuoteIdentifier key;
  std::memcpy(&key.dtDate, CheckedItem(item).data(), sizeof key.dtDate);
  // A book-map bar has no number.
  if (!m_DataSerieID.IsBookMapSerie())
    std::memcpy(&key.nQuoteNumber, &item[sizeof key.dtDate], sizeof key.nQuoteNumber);
  return key;
}

void TPageDataSerie::Clear() {
  for (int position = 0; position < FileCount(); ++position) DeletePageFile(position);
  ResetFileList();
}

void TPageDataSerie::ReInitializeFromFile() {
  for (const auto& file : m_lstFiles) {
    if (file)
      AppendLogError("TPageDataSerie.ReInitializeFromFile: {} | {}", m_DataSerieID.ToString(), AddressText(*file));
  }
  // Unlike Clear, which keeps the remembered dates so that a save can tell what was dropped, a
  // reload zeroes them too, as the folder is the truth again.
  ResetFileList();
  m_dtEarliestDate = 0;
  m_dtLatestDate = 0;
  m_dtLatestDropped = 0;
  InitializeFromFile();
}

void TPageDataSerie::ResetFileList() {
  m_lstFiles.clear();
  m_nTotalItemCount = 0;
  m_nInvalidFrameListIndex = MaxInt;
  m_nLastAccessedIndex = -1;
  m_nEarliestAccessedIndex = MaxInt;
}

// Candle series have one file a year, the others one a day: 5 March 2024 gives 2024 for the former
// and its whole day number for the latter.
int TPageDataSerie::PeriodOf(TDateTime dtDate) const {
  if (!IsValidSearchDate(dtDate)) ThrowInvalidOp();
  return m_DataSerieID.IsCandleSerie() ? YearOf(dtDate) : static_cast<int>(dtDate);
}

TDateTime TPageDataSerie::StartOfPeriod(int nPeriod) const {
  return m_DataSerieID.IsCandleSerie() ? EncodeDate(nPeriod, 1, 1) : nPeriod;
}

// -1 before the first file; a date after the last lies beyond the list.
int TPageDataSerie::GetListIndex(TDateTime dtDate) const {
  const TDataSerieFile* first = FileAt(0);
  int position = -1;
  if (!first) return position;
  // The 64-bit difference cannot overflow before it is clamped. With a first file of 2020, a date
  // in 2023 gives 3 and one in 2018 gives -1. An invalid date makes PeriodOf throw, which leaves
  // -1 as well.
  Guarded(
      [&] { position = std::clamp<std::int64_t>(std::int64_t{PeriodOf(dtDate)} - PeriodOf(first->Date), -1, MaxInt); },
      [&](const std::string& error) {
        TExceptionObject::SilentException(
            this, fmt::format("TPageDataSerie.GetListIndex: {} | {} | Date: {} MinDate: {}", m_DataSerieID.ToString(),
                              error, DateTimeToLogStr(dtDate), DateTimeToLogStr(first->Date)));
      });
  return position;
}

int TPageDataSerie::PositionOf(const TDataSerieFile& file) const {
  return &file == m_lstFiles.back().get() ? FileCount() - 1 : GetListIndex(file.Date);
}

TDataSerieFile* TPageDataSerie::FileAt(int nPosition) const {
  return InRange(nPosition, 0, FileCount() - 1) ? m_lstFiles[nPosition].get() : nullptr;
}

// The position may lie outside the list, as CreateDataFile asks before it has made room: one past
// the end is cut back, and a negative one finds nothing.
TDataSerieFile* TPageDataSerie::GetPreviousFile(int nPosition) const {
  for (int position = std::min(nPosition, FileCount()) - 1; position >= 0; --position) {
    if (m_lstFiles[position]) return m_lstFiles[position].get();
  }
  return nullptr;
}

TDataSerieFile* TPageDataSerie::GetNextFile(int nPosition) const {
  for (int position = nPosition + 1; position < FileCount(); ++position) {
    if (m_lstFiles[position]) return m_lstFiles[position].get();
  }
  return nullptr;
}

TDataSerieFile* TPageDataSerie::LocateFile(int nIndex) {
  // The remembered position is only a hint. It is checked against the range and the file's own
  // indexes, so a stale one merely costs the scan.
  if (TDataSerieFile* last = FileAt(m_nLastAccessedIndex); last && last->HoldsIndex(nIndex)) return last;
  for (int position = FileCount() - 1; position >= 0; --position) {
    TDataSerieFile* file = m_lstFiles[position].get();
    if (!file || !file->HoldsIndex(nIndex)) continue;
    m_nLastAccessedIndex = position;
    return file;
  }
  return nullptr;
}

// Owners look at item 0 to learn where the series starts, which is no use of its oldest file.
TDataSerieFile* TPageDataSerie::LocateFileToRead(int nIndex) {
  TDataSerieFile* file = LocateFile(nIndex);
  // LocateFile has just set m_nLastAccessedIndex to the position of the file found, so it can be
  // compared here.
  if (file && nIndex != 0 && m_nLastAccessedIndex < m_nEarliestAccessedIndex) {
    SetEarliestAccessedFile(m_nLastAccessedIndex);
  }
  return file;
}

TDataSerieFile& TPageDataSerie::LocateFileToChange(int nIndex) {
  TDataSerieFile* last = FileAt(m_nLastAccessedIndex);
  return last && last->HoldsIndex(nIndex) ? *last : Deref(LocateFileToRead(nIndex));
}

TDataSerieFile& TPageDataSerie::CreateDataFile(TDateTime dtDate) {
  if (!InRange(std::trunc(dtDate), c_dtFirstNamedDay, c_dtLastNamedDay)) ThrowArgumentOutOfRange();
  // Negative for a period before the first file. If that is day 100, a file for day 97 gets -3:
  // three positions are put in front, the new file takes 0, the old first one moves to 3, and 1
  // and 2 stay null.
  int position = m_lstFiles.empty() ? 0 : PeriodOf(dtDate) - PeriodOf(m_lstFiles.front()->Date);
  if (FileAt(position)) throw Exception("Já existe arquivo para essa data");

  auto file = std::make_unique<TDataSerieFile>();
  file->FileName = m_bTemporarySerie ? NextTempFileName() : GetDataSerieFileName(m_DataSerieID, dtDate);
  file->Date = DateOf(dtDate);
  // The new file holds no items yet, so the start indexes of the files after it remain right.
  if (const TDataSerieFile* previous = GetPreviousFile(position)) file->ItemIndexStart = previous->ItemIndexEnd();
  NoteFileDate(file->Date);

  if (position < 0) {
    InsertEmptyPositions(m_lstFiles, -position);
    ShiftPositions(-position);
    position = 0;
  }
  if (position >= FileCount()) m_lstFiles.resize(position + 1);
  m_lstFiles[position] = std::move(file);
  return *m_lstFiles[position];
}

void TPageDataSerie::NoteFileDate(TDateTime dtDate) {
  if (m_dtEarliestDate == 0 || dtDate < m_dtEarliestDate) m_dtEarliestDate = dtDate;
  if (m_dtLatestDate == 0 || dtDate > m_dtLatestDate) m_dtLatestDate = dtDate;
}

// Leaves the position empty, and all counts as they are.
void TPageDataSerie::DeletePageFile(int nPosition) {
  Guarded(
      [&] {
        std::unique_ptr<TDataSerieFile>& file = CheckedAt(m_lstFiles, nPosition);
        if (!file) return;
        AppendLogPerformance(
            fmt::format("TPageDataSerie.DeletePageFile: {} | {}", m_DataSerieID.ToString(), AddressText(*file)),
            pltCalc, 0);
        // Erasing the entry instead would move every later file away from the position that its
        // date stands for.
        file.reset();
      },
      [&](const std::string&) {
        TExceptionObject::SilentException(this,
                                          fmt::format("TPageDataSerie.DeletePageFile : {}/{}", nPosition, FileCount()));
      });
}

// Takes the file and its items out of the series. The next save deletes it on disk.
void TPageDataSerie::DropFile(TDataSerieFile& file) {
  // The order matters: the position needs the file's date, and the resize takes its items out of
  // the counts, which DeletePageFile does not do.
  const int position = PositionOf(file);
  ResizeFile(file, 0);
  DeletePageFile(position);

  while (!m_lstFiles.empty() && !m_lstFiles.back()) m_lstFiles.pop_back();
  const auto first = std::ranges::find_if(m_lstFiles, [](const auto& entry) { return entry != nullptr; });
  const int leading = static_cast<int>(first - m_lstFiles.begin());
  // Positions are counted from the first file's period, so the front entry must not be null.
  m_lstFiles.erase(m_lstFiles.begin(), first);
  // Marks the place as changed even though its file is gone. Dropping B from [A, null, B] leaves
  // [A], and position 2 is lowered to 0. An emptied list gives -1, which ShiftPositions raises to
  // 0.
  m_nInvalidFrameListIndex = std::min({m_nInvalidFrameListIndex, position, FileCount() - 1});
  ShiftPositions(-leading);
}

// Keeps the remembered positions with their files when the front of the list grows or shrinks.
void TPageDataSerie::ShiftPositions(int nBy) {
  for (int* position : {&m_nInvalidFrameListIndex, &m_nEarliestAccessedIndex}) {
    // MaxInt means that there is no such position, and must survive the shift.
    if (*position != MaxInt) *position = std::max(*position + nBy, 0);
  }
  m_nLastAccessedIndex = -1;
}

std::string TPageDataSerie::AddressText(const TDataSerieFile& file) {
  // Only the low 32 bits are kept, so this is a label for matching log lines, not a usable or
  // unique address.
  return IntToHex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&file)));
}

void TPageDataSerie::LogFileList(std::string_view strMethod, int nIndex) const {
  AppendLogPerformance(fmt::format("TPageDataSerie.{}: nIndex: {} | Serie: {} | TotalItemCount {}", strMethod, nIndex,
                                   m_DataSerieID.ToString(), Count()),
                       pltCalc, 0);
  for (int position = 0; position < FileCount(); ++position) {
    if (const TDataSerieFile* file = FileAt(position)) {
      AppendLogPerformance(fmt::format("    {}: Date: {} | IndexStart {} | ItemCount {}", position,
                                       DateTimeToLogStr(file->Date), file->ItemIndexStart, file->ItemCount),
                           pltCalc, 0);
    } else {
      AppendLogError("    {}: Nil", position);
    }
  }
}

void TPageDataSerie::ReportLostIndex(std::string_view strMethod, int nIndex) const {
  TExceptionObject::SilentException(this,
                                    fmt::format("TPageDataSerie.{}: Index ({}/{}) not found inside serie {}", strMethod,
                                                nIndex, Count(), m_DataSerieID.ToString()),
                                    TExceptionType::etInfo);
}

}  // namespace velmar
