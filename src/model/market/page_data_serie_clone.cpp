// Cloning a paged series by copying its files, at once or on first use.
#include <algorithm>

#include "logging/log.h"
#include "logging/silent_error.h"
#include "model/market/page_data_serie.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace velmar {
namespace {

// A clone in the default folder gets at least this many of the newest items at once.
constexpr std::int64_t c_nItemsClonedAtOnce = 1000;
// Faster clones leave no entry in the performance log.
constexpr std::int64_t c_nSlowCloneMs = 500;

// Turns a result of false into an exception, which is what makes Retry count the attempt as
// failed.
void CopyOrThrow(const std::string& source, const std::string& target) {
  if (!CopyFile(source, target)) throw EInOutError(fmt::format("Cannot copy file \"{}\" to \"{}\"", source, target));
}

}  // namespace

// Running state of one Clone call, handed from file to file. nItemsTaken grows from the newest
// file to the oldest and decides which copies can wait.
struct TPageDataSerie::TCloneJob {
  TPageDataSerie& Clone;
  bool bTemporaryFolder = false;
  std::int64_t nItemsTaken = 0;
  int nFramesCopied = 0;
  int nFilesCopied = 0;
  int nFilesDelayed = 0;
};

// An empty path puts the clone in the default folder, the only case in which copies are delayed.
// If a copy fails for good, the result is false, this series is emptied and saved that way, and
// a_pdsClone receives an empty clone.
bool TPageDataSerie::Clone(const std::string& a_strNewPath, const TDataSerieIdentifier& a_NewDataSerieID,
                           std::unique_ptr<TPageDataSerie>& a_pdsClone) {
  const TStopwatch watch;
  auto clone = std::make_unique<TPageDataSerie>(a_strNewPath, a_NewDataSerieID, m_Parent,
                                                TPageDataSerieOptions{.bPreventInitialize = true});
  CheckSameItems(*clone);
  ForceDirectories(clone->m_strPathToFiles);
  clone->m_nTotalItemCount = Count();
  // The clone keeps the same positions as this list, with gaps left as null.
  clone->m_lstFiles.resize(m_lstFiles.size());

  TCloneJob job{*clone, a_strNewPath.empty()};
  bool copied = true;
  // Newest first, for two reasons: the items taken at once are then the newest, and the last
  // position that CloneFile stores as having unsaved frames is the lowest one.
  for (int position = FileCount() - 1; position >= 0 && copied; --position) {
    if (m_lstFiles[position]) copied = CloneFile(position, job);
  }
  if (!copied) {
    Clear();
    SaveToFile();
    clone->Clear();
  }

  if (watch.ElapsedMillis() >= c_nSlowCloneMs) {
    AppendLogPerformance(
        fmt::format("TPageDataSerie.Clone: {} | {} Frames Copied | {} Files Copied | {} Files Delayed |",
                    m_DataSerieID.ToString(), job.nFramesCopied, job.nFilesCopied, job.nFilesDelayed),
        PerformanceLogType::pltCalc, watch.ElapsedNanos());
  }
  a_pdsClone = std::move(clone);
  return copied;
}

bool TPageDataSerie::CloneFile(int nPosition, TCloneJob& job) {
  TDataSerieFile& file = *m_lstFiles[nPosition];
  // This file may itself be waiting for its copy, which must be on disk before it can serve as a
  // source.
  if (file.DelayedCopy) EnsureFile(file);

  TPageDataSerie& clone = job.Clone;
  // In the default folder a prefix from a new temporary name keeps clones of the same series and
  // period apart.
  const std::string prefix = job.bTemporaryFolder ? ChangeFileExt(NextTempFileName(), "") + '_' : "";
  clone.m_lstFiles[nPosition] = std::make_unique<TDataSerieFile>(
      TDataSerieFile{.FileName = prefix + GetDataSerieFileName(clone.m_DataSerieID, file.Date),
                     .Date = file.Date,
                     .ItemIndexStart = file.ItemIndexStart,
                     .ItemCount = file.ItemCount,
                     .Frames = std::vector<TSerieFrame>(file.Frames.size()),
                     .InvalidFrameCount = file.InvalidFrameCount});
  TDataSerieFile& copy = *clone.m_lstFiles[nPosition];
  clone.NoteFileDate(copy.Date);

  const std::string source = PathOf(file);
  const bool onDisk = FileExists(source);
  // Tested before this file's own items are added. With files of 400, 500 and 300 items, newest
  // first, the test sees 0, 400 and 900, so all three are taken at once, and the next file sees
  // 1200 and may wait.
  const bool isOld = job.nItemsTaken >= c_nItemsClonedAtOnce;
  job.nItemsTaken += file.ItemCount;
  // A file with unsaved frames cannot wait, because the copy made later from disk would lack them.
  if (job.bTemporaryFolder && isOld && onDisk && file.InvalidFrameCount == 0) {
    copy.SourceFile = source;
    copy.DelayedCopy = true;
    ++job.nFilesDelayed;
    return true;
  }

  // The disk is not needed only if every frame is both unsaved and loaded, as memory then holds
  // the whole file.
  const bool needsDisk = file.InvalidFrameCount < file.FrameCount() || !file.IsWhollyLoaded();
  // Source and target can be the same path, and a file must not be copied onto itself.
  const bool copyFile = needsDisk && onDisk && source != clone.PathOf(copy);
  if (copyFile && !CopyFileForClone(source, clone.PathOf(copy))) return false;
  job.nFilesCopied += copyFile;

  // The unsaved frames and one more; all of them when memory is the only place that has them.
  const std::int64_t frames = onDisk ? std::min(file.InvalidFrameCount + 1, file.FrameCount()) : file.FrameCount();
  // Unsaved frames lie at the end. With 10 frames, 2 of them unsaved and the file on disk, 3 are
  // taken: 7, 8 and 9.
  for (std::int64_t frame = file.FrameCount() - frames; frame < file.FrameCount(); ++frame) {
    if (!file.Frames[frame]) continue;
    copy.Frames[frame] = CloneFrame(file, frame);
    ++job.nFramesCopied;
  }
  // When nothing is on disk, the count covers all frames, so the clone's next save has to write
  // the whole file. Otherwise the count taken over from the source can stand.
  if (!onDisk || (!copyFile && !job.bTemporaryFolder)) copy.InvalidFrameCount = frames;
  // A plain assignment is enough here because Clone goes through the positions downwards.
  if (copy.InvalidFrameCount > 0) clone.m_nInvalidFrameListIndex = nPosition;
  return true;
}

// Each failed try is logged. A result of false makes Clone stop and empty both series.
bool TPageDataSerie::CopyFileForClone(const std::string& source, const std::string& target) {
  const TTries tries = Retry([&] { CopyOrThrow(source, target); },
                             [&](int failed, const std::string& error) {
                               AppendLogError("TPageDataSerie.Clone: {} | \"{}\" to \"{}\" | Retry {} | {}",
                                              m_DataSerieID.ToString(), source, target, failed, error);
                             });
  if (tries.Error) {
    AppendLogError("TPageDataSerie.Clone: {} | Erro ao tentar copiar arquivo das DataSeries, limpando série {}",
                   m_DataSerieID.ToString(), *tries.Error);
  } else if (tries.nFailed > 0) {
    AppendLogError("TPageDataSerie.Clone: Copia com sucesso após {} tentativas.", tries.nFailed);
  }
  return !tries.Error;
}

// Carries out a delayed copy. One that fails is not tried again, unless its source was missing.
bool TPageDataSerie::EnsureFile(TDataSerieFile& file) {
  if (file.SourceFile.empty()) return true;
  if (!FileExists(file.SourceFile)) {
    AppendLogError("TPageDataSerie.EnsureFile: Failed \"{}\" not exists", file.SourceFile);
    return false;
  }

  const TStopwatch watch;
  const std::string subject =
      fmt::format("TPageDataSerie.EnsureFile: \"{}\" to \"{}\"", ExtractFileName(file.SourceFile), file.FileName);
  const TTries tries = Retry(
      [&] { CopyOrThrow(file.SourceFile, PathOf(file)); },
      [&](int failed, const std::string& error) { AppendLogError("{} : Retry {} | {}", subject, failed, error); });
  if (tries.Error) {
    TExceptionObject::SilentException(
        this, fmt::format("TPageDataSerie.EnsureFile: Erro ao tentar copiar arquivo das DataSeries({}): {}",
                          tries.nFailed, *tries.Error));
  } else if (tries.nFailed > 0) {
    TExceptionObject::SilentException(
        this, fmt::format("TPageDataSerie.EnsureFile: Copia com sucesso após {} tentativas.", tries.nFailed),
        TExceptionType::etInfo);
  }

  const std::int64_t copied = tries.Error ? 0 : GetFileInfo(PathOf(file)).value_or(TFileInfo{}).nSize;
  AppendLogPerformance(fmt::format("{}, Filesize={}", subject, copied), PerformanceLogType::pltVelmar,
                       watch.ElapsedNanos());
  // SourceFile stays set, so this flag is what tells callers such as CloneFile that no copy is
  // due. Another one would overwrite whatever was saved since.
  file.DelayedCopy = false;
  return !tries.Error;
}

}  // namespace velmar
