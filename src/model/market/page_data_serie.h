// The items of one price series, numbered from 0, cached in frames over the series' files. History travels in these
// too. It has no lock: whoever owns it serialises all calls, the reads included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/market/serie_files.h"
#include "platform/numbers.h"

namespace velmar {

class TFile;
struct TFileInfo;

class IPageDataSerieNotibiable {
 public:
  // Every item that the series has handed out is gone.
  virtual void ResetLastAccessedQuote() = 0;

 protected:
  ~IPageDataSerieNotibiable() = default;
};

struct TPageDataSerieOptions {
  bool bPreventInitialize = false;  // start empty, whatever the folder holds
  bool bTemporarySerie = false;     // start empty, give the files temporary names, and never change the folder
};

// Callers keep the items in ascending order of date and number. An item that is handed out lies in a frame, and is
// valid until the next call that changes or frees items. One that is handed in with too few bytes is an EInvalidCast.
// Changes reach the disk only through SaveToFile, not on destruction.
class TPageDataSerie {
 public:
  // Position i belongs to the first file's period plus i, and is null when that period has no file. Neither end is
  // null, and each file starts at the index at which the one before it ends.
  using TFileList = std::vector<std::unique_ptr<TDataSerieFile>>;

  // The folder ends in "/"; an empty one is "database/temp/" in the user data folder. The parent may be null.
  TPageDataSerie(std::string strFilePath, TDataSerieIdentifier a_DataSerieID, IPageDataSerieNotibiable* a_Parent,
                 TPageDataSerieOptions options = {});

  int Count() const { return m_nTotalItemCount; }
  int ItemSize() const { return m_nItemSize; }
  const TDataSerieIdentifier& DataSerieID() const { return m_DataSerieID; }
  // The date of the latest file that the series has had.
  TDateTime LatestDate() const { return m_dtLatestDate; }
  const TFileList& FileList() const { return m_lstFiles; }
  // False once so many files failed to open that further reports would be noise.
  bool CanNotifyExcept() const { return m_nRetryCount < c_nRetriesToSilence; }
  IPageDataSerieNotibiable* Parent() const { return m_Parent; }
  void SetParent(IPageDataSerieNotibiable* Parent) { m_Parent = Parent; }
  void SetPathToFiles(std::string strFilePath);

  // Empty, or null, for an index out of range and for an item that cannot be read.
  TByteSpan GetItem(int nIndex);
  TByteSpan Last() { return GetItem(Count() - 1); }
  template <SerieItemRecord T>
  const T* GetItem(int nIndex) {
    if (sizeof(T) > static_cast<std::size_t>(m_nItemSize)) ThrowInvalidCast();
    return reinterpret_cast<const T*>(GetItem(nIndex).data());
  }
  template <SerieItemRecord T>
  const T* Last() {
    return GetItem<T>(Count() - 1);
  }
  // All items of the frame that holds the index.
  TByteSpan GetItemFrame(int nIndex, int& nPosWithinFrame, int& nFrameItemCount);
  // The date and number that order one of this series' items; cleared for no item.
  TQuoteIdentifier QuoteIDOf(TByteSpan item) const;

  // True with the item that has exactly this key; else false with the last item before it, or -1.
  bool Find(const TQuoteIdentifier& qidQuoteID, int& nPos);
  bool Find(TDateTime dtDate, std::uint32_t nTradeNumber, int& nPos) { return Find({dtDate, nTradeNumber}, nPos); }

  // The new index, or -1 after a failure, which is reported. Only an item of an earlier period is refused.
  int Add(TByteSpan item);
  // These ignore an index out of range, and throw when the item's period does not fit the place.
  void Insert(int nIndex, TByteSpan item);
  void PutItem(int nIndex, TByteSpan item);
  int Add(const SerieItemRecord auto& item) { return Add(RecordBytes(item)); }
  void Insert(int nIndex, const SerieItemRecord auto& item) { Insert(nIndex, RecordBytes(item)); }
  void PutItem(int nIndex, const SerieItemRecord auto& item) { PutItem(nIndex, RecordBytes(item)); }

  void Delete(int nIndex);
  // From the first item that is not earlier than the key.
  void DeleteFrom(const TQuoteIdentifier& a_qidQuoteID);
  void Clear();

  // Appends items of a series of the same level; a count of -1 takes all. The second form empties that series as it
  // goes. Throws for a period before this series' first.
  void AddBatch(TPageDataSerie& lstRemoteQuotes, int a_nRemoteIndexStart = 0, int a_nCount = -1);
  void AddBatch(TPageDataSerie&& lstRemoteQuotes, int a_nRemoteIndexStart = 0, int a_nCount = -1);
  // Takes over older items, puts them in front and returns the first index, 0. Throws when this series has no file,
  // and when the other reaches beyond this one's first period.
  int InsertBeforeFirst(TPageDataSerie&& lstRemoteQuotes);

  // Does nothing unless the folder exists. Throws when a file cannot be written; it and the later ones stay unsaved.
  void SaveToFile();
  // Drops all that is in memory and reads the folder again.
  void ReInitializeFromFile();
  // Frees the frames that hold no unsaved change.
  void ReleaseMemory();
  // An empty path clones into the default folder, under temporary names. On false a file could not be copied: both
  // series are then empty, and this one's files are deleted.
  bool Clone(const std::string& a_strNewPath, const TDataSerieIdentifier& a_NewDataSerieID,
             std::unique_ptr<TPageDataSerie>& a_pdsClone);

  // Puts the server's items, which must lie in one file, in place of those of a_qidLocal's day. A failure is reported
  // and takes the series back to what is on disk.
  void ChecksumReplaceDay(TPageDataSerie& lstRemoteQuotes, const TQuoteIdentifier& a_qidLocal,
                          int a_nRemoteIndexStart = 0);
  // Saves, then replaces the file of each date's period with the first file of the matching series; an empty series
  // removes the period. Returns the first index that may have changed.
  int ChecksumReloadFile(std::span<const std::shared_ptr<TPageDataSerie>> a_lstChecksum,
                         std::span<const TQuoteIdentifier> a_lstQuoteID);

 private:
  // Failed opens, after which the object stops reporting, stops retrying, and stops trying.
  static constexpr int c_nRetriesToSilence = 100;
  static constexpr int c_nRetriesToSingleTry = 300;
  static constexpr int c_nRetriesToGiveUp = 600;

  // One block copy, kept for the report of a failed repair. Items are numbered within their files.
  struct TCopyRun {
    std::int64_t nSource = 0;
    std::int64_t nTarget = 0;
    std::int64_t nCount = 0;
  };
  struct TTries {
    int nFailed = 0;
    std::optional<std::string> Error;  // the last failure, when no try succeeded
  };
  struct TCloneJob;
  struct TDayRepair;

  // The file list: page_data_serie.cpp. A period is a day's or a year's number.
  int PeriodOf(TDateTime dtDate) const;
  TDateTime StartOfPeriod(int nPeriod) const;
  int FileCount() const { return static_cast<int>(m_lstFiles.size()); }
  int GetListIndex(TDateTime dtDate) const;
  int PositionOf(const TDataSerieFile& file) const;
  // These give null when there is no such file.
  TDataSerieFile* FileAt(int nPosition) const;
  TDataSerieFile* GetPreviousFile(int nPosition) const;
  TDataSerieFile* GetNextFile(int nPosition) const;
  TDataSerieFile* LocateFile(int nIndex);
  TDataSerieFile* LocateFileToRead(int nIndex);
  TDataSerieFile& LocateFileToChange(int nIndex);
  TDataSerieFile& CreateDataFile(TDateTime dtDate);
  void NoteFileDate(TDateTime dtDate);
  void DeletePageFile(int nPosition);
  void DropFile(TDataSerieFile& file);
  void ShiftPositions(int nBy);
  void ResetFileList();
  static std::string AddressText(const TDataSerieFile& file);
  void LogFileList(std::string_view strMethod, int nIndex) const;
  void ReportLostIndex(std::string_view strMethod, int nIndex) const;

  // Frames: page_data_serie_frames.cpp. Items are numbered within their file.
  std::int64_t FramesFor(std::int64_t nItems) const { return (nItems + m_nPageItemCount - 1) / m_nPageItemCount; }
  std::int64_t BytesOf(std::int64_t nItems) const { return nItems * m_nItemSize; }
  int ItemsInFrame(const TDataSerieFile& file, std::int64_t nFrame) const;
  TSerieFrame AllocFrame() const;
  TSerieFrame CloneFrame(const TDataSerieFile& file, std::int64_t nFrame) const;
  // Null when the frame cannot be read, where ItemAt throws.
  std::uint8_t* TryItemAt(TDataSerieFile& file, std::int64_t nItem);
  std::uint8_t* ItemAt(TDataSerieFile& file, std::int64_t nItem);
  void RequireItemsFrom(TDataSerieFile& file, std::int64_t nItem);
  void MarkChanged(TDataSerieFile& file, std::int64_t nItem);
  void ResizeFile(TDataSerieFile& file, std::int64_t nItemCount);
  void AddToItemCount(TDataSerieFile& file, std::int64_t nGrowth);
  void OpenGap(TDataSerieFile& file, std::int64_t nItem, std::int64_t nCount);
  void RemoveItems(TDataSerieFile& file, std::int64_t nItem, std::int64_t nCount);
  void CopyRun(const TDataSerieFile& source, TDataSerieFile& target, TCopyRun run);
  void CopyItems(const TDataSerieFile& source, TDataSerieFile& target, TCopyRun items);
  void InsertItems(TPageDataSerie& remote, TDataSerieFile& source, TDataSerieFile& target, TCopyRun items);

  // Changes: page_data_serie_edit.cpp.
  TByteSpan CheckedItem(TByteSpan item) const;
  void CheckSameItems(const TPageDataSerie& remote) const;
  TDataSerieFile& FileToAppendTo(TDateTime dtDate);
  TDataSerieFile& FileToInsertBefore(TDataSerieFile& file, TDateTime dtDate);
  void InsertBefore(int nIndex, TByteSpan item);
  void InsertIntoFile(TDataSerieFile& file, std::int64_t nItem, TByteSpan item);
  void DeleteFromFile(TDataSerieFile& file, std::int64_t nItem);
  void MoveAcrossBorder(TDataSerieFile& file, int nIndex, TByteSpan item);
  [[noreturn]] void ThrowWrongPeriod(TDataSerieFile& file, int nIndex, TByteSpan item, int nCase);
  void AppendItems(TPageDataSerie& remote, int nStart, int nCount, bool bDisposeRemote);

  // Search: page_data_serie_find.cpp. A frame is -1 when there is none.
  TQuoteIdentifier KeyAt(TDataSerieFile& file, std::int64_t nItem);
  std::int64_t FindFrameInMemory(TDataSerieFile& file, const TQuoteIdentifier& key);
  std::int64_t FindFrameInFile(TDataSerieFile& file, const TQuoteIdentifier& key);
  bool FindInFrame(TDataSerieFile& file, const TQuoteIdentifier& key, std::int64_t nFrame, int& nPos);

  // The disk: page_data_serie_files.cpp and page_data_serie_clone.cpp.
  std::string PathOf(const TDataSerieFile& file) const { return m_strPathToFiles + file.FileName; }
  std::vector<TFileInfo> ListOwnFiles() const;
  void InitializeFromFile();
  void AddFileFromDisk(const TFileInfo& info);
  std::optional<TFile> OpenToRead(const std::string& path);
  bool ReadFrame(TFile& stream, TDataSerieFile& file, std::int64_t nFrame) const;
  void LoadFrameAtPos(TDataSerieFile& file, std::int64_t nFrame);
  void LoadFrameFromPos(TDataSerieFile& file, std::int64_t nFrame);
  TFile OpenToSave(const TDataSerieFile& file);
  void WriteFile(TDataSerieFile& file);
  void DeletePeriodFiles(int nFirstPeriod, int nLastPeriod);
  void DeleteFile(const std::string& path);
  TTries Retry(const std::function<void()>& attempt,
               const std::function<void(int, const std::string&)>& onFailure) const;
  void SetEarliestAccessedFile(int nPosition);
  bool EnsureFile(TDataSerieFile& file);
  bool CopyFileForClone(const std::string& source, const std::string& target);
  bool CloneFile(int nPosition, TCloneJob& job);

  // Repair: page_data_serie_checksum.cpp.
  void ReplaceDay(TPageDataSerie& remote, TDayRepair& repair);
  TDataSerieFile& FileToRepair(TDayRepair& repair);
  void InsertRemoteDay(TPageDataSerie& remote, TDayRepair& repair);
  std::string DescribeRepair(TPageDataSerie& remote, const TDayRepair& repair);
  void ReportFailedRepair(const TDayRepair& repair, const std::string& strError) const;
  void ReloadPeriod(TPageDataSerie& remote, TDateTime dtDate);
  void UpdateLatestDate();

  IPageDataSerieNotibiable* m_Parent;
  const TDataSerieIdentifier m_DataSerieID;
  const bool m_bTemporarySerie;
  const int m_nItemSize;
  const int m_nPageItemCount;
  std::string m_strPathToFiles;

  TFileList m_lstFiles;
  int m_nTotalItemCount = 0;
  // They stay as they are when files go, so that a save knows which periods were dropped.
  TDateTime m_dtEarliestDate = 0;
  TDateTime m_dtLatestDate = 0;
  TDateTime m_dtLatestDropped = 0;  // m_dtLatestDate before a repair lowered it; 0 once that is saved

  // Positions in m_lstFiles: the lowest with unsaved changes, the one located last, and the lowest read so far.
  int m_nInvalidFrameListIndex = MaxInt;
  int m_nLastAccessedIndex = -1;
  int m_nEarliestAccessedIndex = MaxInt;

  int m_nTriesReinit = 5;
  int m_nRetryCount = 0;
  TBytes m_pDummySignal;  // stands in for the items of a file whose delayed copy failed
  TCopyRun m_LastRun;
};

}  // namespace velmar
