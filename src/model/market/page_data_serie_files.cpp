// Scanning, reading, writing and deleting the files of a paged series. Others may have them open meanwhile, hence the
// retries.
#include <algorithm>
#include <utility>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace velmar {
namespace {

// Caps one read-ahead: a request for frame 5 of a 30-frame file loads frames 5 to 24 at most.
constexpr int c_nMaxFramesPerRead = 20;
constexpr int c_nMaxReadTries = 5;
constexpr int c_nReadRetryMs = 10;
// Ten tries have nine waits between them, so a file that stays locked holds the caller up for
// about 450 ms of sleep.
constexpr int c_nMaxTries = 10;
constexpr int c_nRetryMs = 50;

// A missing or unreadable date comes back as 0, which is earlier than today, so
// SetEarliestAccessedFile writes the record again.
TDateTime ReadAccessDate(const TRegistryKey& key) {
  try {
    return key.ReadDouble(c_strEarliestAccessedFileAccessDate).value_or(0);
  } catch (const ERegistryException&) {
    return 0;  // a value of another type, which the caller then replaces
  }
}

}  // namespace

// Calls `onFailure(tries, message)` after each try that throws.
TPageDataSerie::TTries TPageDataSerie::Retry(const std::function<void()>& attempt,
                                             const std::function<void(int, const std::string&)>& onFailure) const {
  TTries tries;
  while (!Guarded(attempt, [&](const std::string& error) { tries.Error = error; })) {
    onFailure(++tries.nFailed, *tries.Error);
    // The callback runs before this test, so a failure that it adds to m_nRetryCount counts at
    // once. From c_nRetriesToSingleTry on, one failed try ends the loop without a wait.
    if (tries.nFailed == c_nMaxTries || m_nRetryCount >= c_nRetriesToSingleTry) return tries;
    Sleep(c_nRetryMs);
  }
  // Built anew because tries.Error still holds the message of an earlier failed try, and callers
  // take a set Error to mean that the last try failed too.
  return {tries.nFailed};
}

// By ascending period. A ticker may hold wildcards, so the mask only narrows the listing down.
std::vector<TFileInfo> TPageDataSerie::ListOwnFiles() const {
  if (m_bTemporarySerie || !DirectoryExists(m_strPathToFiles)) return {};
  const std::string pathStart = m_strPathToFiles + m_DataSerieID.ToKeyText();
  const std::string stem = ExtractFileName(pathStart);
  const std::string extension = m_DataSerieID.GetFileExtension();
  std::vector<TFileInfo> files = ListFiles(ExtractFilePath(pathStart), stem + '*' + extension);
  // With wildcards in the stem the mask can also match files of other tickers. Comparing the stem
  // and extension literally drops them, which matters because SaveToFile deletes what is listed
  // here.
  std::erase_if(files, [&](const TFileInfo& info) {
    return !info.strName.starts_with(stem) || !info.strName.ends_with(extension);
  });
  return files;
}

// Files are registered by size alone and their frames stay null until needed. Only the last frame
// of the last file is read here.
void TPageDataSerie::InitializeFromFile() {
  for (const TFileInfo& info : ListOwnFiles()) AddFileFromDisk(info);
  // New items go to the last frame.
  TDataSerieFile* last = FileAt(FileCount() - 1);
  if (last && last->FrameCount() > 0) LoadFrameAtPos(*last, last->FrameCount() - 1);
}

void TPageDataSerie::AddFileFromDisk(const TFileInfo& info) {
  // An empty file holds no items, so it is removed from disk instead of becoming an entry in the
  // list.
  if (info.nSize == 0) return DeleteFile(info.strPath);
  TDateTime date = 0;
  if (!GetDateFromDataSerieFileName(m_DataSerieID, info.strName, date)) return;

  TDataSerieFile& file = CreateDataFile(date);
  // The division drops an incomplete item at the end: 1010 bytes of 40-byte items count as 25. The
  // call also shifts the start indices of later files, so the file must already be in m_lstFiles.
  AddToItemCount(file, info.nSize / m_nItemSize);
  file.Frames.resize(FramesFor(file.ItemCount));
}

// Nothing for a missing file. Throws when one that exists does not open.
std::optional<TFile> TPageDataSerie::OpenToRead(const std::string& path) {
  std::optional<TFile> stream;
  if (m_nRetryCount > c_nRetriesToGiveUp) return stream;
  if (!FileExists(path)) {
    AppendLogError("TPageDataSerie.LoadFrameAtPos: Trying to open \"{}\" | FileExists: False Retry: {}", path,
                   ++m_nRetryCount);
    return stream;
  }

  int tries = 0;
  do {
    try {
      stream.emplace(path, TFileMode::fmOpenRead);
    } catch (const Exception&) {
      AppendLogError("TPageDataSerie.LoadFrameAtPos: Trying to open \"{}\" | Retry: {} | FileExists: {} Retry: {}",
                     path, ++tries, BoolToStr(FileExists(path)), ++m_nRetryCount);
      // The last failed try passes its exception on to the caller. If the file disappears between
      // two tries, the loop ends instead with an empty stream.
      if (tries == c_nMaxReadTries || m_nRetryCount >= c_nRetriesToSingleTry) throw;
      Sleep(c_nReadRetryMs);
    }
  } while (!stream && FileExists(path));

  if (tries > 0) {
    TExceptionObject::SilentException(
        this,
        fmt::format("TPageDataSerie.LoadFrameAtPos: Erro ao tentar abrir arquivo para ler "
                    "({} tentativas) Filename: {} bExists: {}",
                    tries, path, BoolToStr(FileExists(path))),
        TExceptionType::etInfo);
  }
  return stream;
}

// False when the file has become too short for the frame's items.
bool TPageDataSerie::ReadFrame(TFile& stream, TDataSerieFile& file, std::int64_t nFrame) const {
  // The buffer has room for a full page even if the last frame holds fewer items, so later items
  // can be appended in place. It enters file.Frames only after a complete read; a short one leaves
  // the slot null.
  TSerieFrame frame = AllocFrame();
  const std::size_t size = BytesOf(ItemsInFrame(file, nFrame));
  stream.Seek(BytesOf(nFrame * m_nPageItemCount));
  if (stream.Read({frame.get(), size}) != size) return false;
  file.Frames[nFrame] = std::move(frame);
  return true;
}

// Reads ahead, up to the next frame that is in memory.
void TPageDataSerie::LoadFrameAtPos(TDataSerieFile& file, std::int64_t nFrame) {
  // The contents of a delayed copy must be settled by EnsureFile before its own path is read. On
  // any failure to read, the frame stays null, which TryItemAt reports as a null item.
  if (file.DelayedCopy && !EnsureFile(file)) return;
  std::optional<TFile> stream = OpenToRead(PathOf(file));
  if (!stream) return;
  // Stopping at a frame in memory keeps unsaved changes from being overwritten with the older
  // contents on disk.
  const std::int64_t end = std::min(nFrame + c_nMaxFramesPerRead, file.FrameCount());
  while (nFrame < end && !file.Frames[nFrame] && ReadFrame(*stream, file, nFrame)) ++nFrame;
}

// Reads all frames from this one up to the first that is in memory.
void TPageDataSerie::LoadFrameFromPos(TDataSerieFile& file, std::int64_t nFrame) {
  // Unlike LoadFrameAtPos, this opens the file once, without retries, and does not settle a
  // delayed copy; Find calls EnsureFile beforehand.
  if (!FileExists(PathOf(file))) return;
  TFile stream(PathOf(file), TFileMode::fmOpenRead);
  // The end is fixed before the loop, since each frame read would otherwise become the first
  // loaded one and end the loop early.
  for (const std::int64_t end = file.FirstLoadedFrame(); nFrame < end; ++nFrame) {
    if (ReadFrame(stream, file, nFrame)) continue;
    AppendLogError("TPageDataSerie.LoadFrameFromPos : {}", BytesOf(ItemsInFrame(file, nFrame)));
    return;
  }
}

void TPageDataSerie::SaveToFile() {
  if (!DirectoryExists(m_strPathToFiles)) return;
  if (m_lstFiles.empty()) {
    for (const TFileInfo& info : ListOwnFiles()) DeleteFile(info.strPath);
    m_nInvalidFrameListIndex = MaxInt;
    return;
  }

  // Positions in m_lstFiles stand for consecutive periods, with null entries for gaps, so position
  // p belongs to firstPeriod + p. The first entry must not be null.
  const int firstPeriod = PeriodOf(m_lstFiles.front()->Date);
  const TDateTime latest = std::max(m_dtLatestDate, std::exchange(m_dtLatestDropped, 0));
  // Removes files beyond either end of the list. With five entries from period 100 on and the
  // latest date in period 107, periods 105 to 107 are deleted; an empty range deletes nothing.
  if (latest > 0) DeletePeriodFiles(firstPeriod + FileCount(), PeriodOf(latest));
  if (m_dtEarliestDate > 0) DeletePeriodFiles(PeriodOf(m_dtEarliestDate), firstPeriod - 1);

  // The index is MaxInt when nothing is marked as changed; the minimum then still visits the last
  // file, which is written only if it has changed frames.
  for (int position = std::min(m_nInvalidFrameListIndex, FileCount() - 1); position < FileCount(); ++position) {
    TDataSerieFile* file = FileAt(position);
    if (!file || file->ItemCount == 0) {
      DeletePeriodFiles(firstPeriod + position, firstPeriod + position);
    } else if (file->InvalidFrameCount > 0) {
      WriteFile(*file);
    }
  }
  // Reached only when no write has thrown. After an exception the index stays, and the next save
  // skips the files already written because their InvalidFrameCount is 0.
  m_nInvalidFrameListIndex = MaxInt;
}

// A file that is missing on disk is made only when all of it can be written.
TFile TPageDataSerie::OpenToSave(const TDataSerieFile& file) {
  const std::string path = PathOf(file);
  // Creating a file while frames are missing from memory would leave holes in it, so in that case
  // a missing file makes the open fail.
  const TFileMode mode = file.IsWhollyLoaded() ? TFileMode::fmOpenOrCreate : TFileMode::fmOpenReadWrite;
  std::optional<TFile> stream;
  const TTries tries =
      Retry([&] { stream.emplace(path, mode); },
            [&](int failed, const std::string& error) {
              ++m_nRetryCount;
              AppendLogError("TPageDataSerie.SaveToFile: Trying to open \"{}\" | Retry {} | {}", path, failed, error);
            });

  if (tries.Error) {
    TExceptionObject::SilentException(
        this, fmt::format("TPageDataSerie.SaveToFile: Erro ao tentar abrir arquivo para salvar ({} tentativas): {}",
                          tries.nFailed, *tries.Error));
    throw Exception(*tries.Error);
  }
  if (tries.nFailed > 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TPageDataSerie.SaveToFile: Aberto arquivo com sucesso após {} tentativas.", tries.nFailed),
        TExceptionType::etInfo);
  }
  return std::move(*stream);
}

void TPageDataSerie::WriteFile(TDataSerieFile& file) {
  if (file.DelayedCopy) EnsureFile(file);
  TFile stream = OpenToSave(file);
  // Taken before any write, so that the tests below tell what the disk already held.
  const std::int64_t sizeOnDisk = stream.Size();
  // A file that was just made, or cut by someone else, lacks unchanged frames too.
  const std::int64_t first =
      std::min(file.FrameCount() - file.InvalidFrameCount, sizeOnDisk / BytesOf(m_nPageItemCount));

  for (std::int64_t frame = first; frame < file.FrameCount(); ++frame) {
    const std::int64_t offset = BytesOf(frame * m_nPageItemCount);
    const std::int64_t size = BytesOf(ItemsInFrame(file, frame));
    if (!file.Frames[frame]) {
      // A frame that is not in memory can be left alone only if the disk already holds all of its
      // bytes.
      if (offset + size <= sizeOnDisk) continue;
      throw EWriteError(fmt::format("Frame {} of \"{}\" is neither in memory nor on disk", frame, stream.Path()));
    }
    if (frame > first && !file.Frames[frame - 1]) {
      AppendLogPerformance(fmt::format("TPageDataSerie.SaveToFile({}): Move : {}", file.FileName, frame),
                           PerformanceLogType::pltCalc, 0);
    }
    stream.Seek(offset);
    stream.Write(TByteSpan(file.Frames[frame].get(), size));
  }
  // Bytes left behind the last item would be counted as items when AddFileFromDisk next derives
  // the count from the size.
  if (BytesOf(file.ItemCount) < sizeOnDisk) stream.Resize(BytesOf(file.ItemCount));
  // Cleared last, so a write that throws leaves the frames marked as changed for the next save.
  file.InvalidFrameCount = 0;
}

void TPageDataSerie::DeletePeriodFiles(int nFirstPeriod, int nLastPeriod) {
  // The files of these names are not a temporary series' own.
  if (m_bTemporarySerie) return;
  for (int period = nFirstPeriod; period <= nLastPeriod; ++period) {
    DeleteFile(m_strPathToFiles + GetDataSerieFileName(m_DataSerieID, StartOfPeriod(period)));
  }
}

// A file that cannot be deleted is logged and left in place without an exception, so a save
// carries on. These failures do not raise m_nRetryCount.
void TPageDataSerie::DeleteFile(const std::string& path) {
  if (!FileExists(path)) return;
  const std::string serie = m_DataSerieID.ToString();
  const std::string name = ExtractFileName(path);
  const TTries tries = Retry(
      [&] {
        // The qualified name calls the platform function, not this method. A failed call counts as
        // success if the file is gone anyway.
        if (!velmar::DeleteFile(path) && FileExists(path)) throw EInOutError("Cannot delete file \"" + path + '"');
      },
      [&](int failed, const std::string& error) {
        AppendLogError("TPageDataSerie.DeleteFile({}): {} | Erro ao tentar deletar arquivo : {}: {}", failed, serie,
                       name, error);
      });

  if (tries.Error) {
    TExceptionObject::SilentException(
        this, fmt::format("TPageDataSerie.DeleteFile: {} | Erro ao tentar deletar arquivo da DataSerie: {}", serie,
                          *tries.Error));
  } else {
    AppendLogVelmar("TPageDataSerie.DeleteFile({}): {} | arquivo deletado : {}", tries.nFailed, serie, name);
  }
}

// The trade series keeps its files from the recorded one on. The record is written at most once a day, unless an
// earlier file is read.
void TPageDataSerie::SetEarliestAccessedFile(int nPosition) {
  const TDataSerieFile* file = FileAt(nPosition);
  if (m_bTemporarySerie || !file) return;
  m_nEarliestAccessedIndex = nPosition;

  const std::string path = DataSerieRegistryKey(m_DataSerieID);
  Guarded(
      [&] {
        const TRegistryKey key(path);
        TDateTime recorded = 0;
        GetDateFromDataSerieFileName(m_DataSerieID, key.ReadString(c_strEarliestAccessedFileName).value_or(""),
                                     recorded);
        // The stored date includes the time of day: a record written at 45000.4 satisfies today's
        // 45000 but not tomorrow's 45001, when even a later file replaces the recorded one.
        if (recorded != 0 && recorded <= file->Date && Today() <= ReadAccessDate(key)) return;
        key.WriteString(c_strEarliestAccessedFileName, file->FileName);
        key.WriteDouble(c_strEarliestAccessedFileAccessDate, Now());
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this,
                                          fmt::format("TPageDataSerie.SetEarliestAccessedFile: {} {}", error, path));
      });
}

}  // namespace velmar
