/*
 * Saves a list of studies to disk and loads it again. A save encodes the whole list into a
 * temporary file beside the real one and then swaps it in. A load takes up a lone temporary file,
 * feeds the content block by block to one decoder and removes copies from large lists, saving the
 * shortened list when it found some. The decoder carries its state from block to block, so a frame
 * may cross a block edge. Slow calls in either direction are logged.
 */
#include "series/studies_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/guarded.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace velmar {
namespace {

constexpr std::uint8_t c_STX = 0x02;
constexpr std::uint8_t c_ETX = 0x03;
constexpr std::uint8_t c_DLE = 0x10;
// Beyond this many records a list is suspected of holding copies.
constexpr std::size_t c_nManyStudies = 1'000;
constexpr std::int64_t c_nSlowNs = 30 * NanosPerMilli;

bool IsSpecial(std::uint8_t byte) { return byte == c_STX || byte == c_ETX || byte == c_DLE; }

// Every read and write of any studies file.
std::recursive_mutex& StudiesLock() {
  // Recursive, so a thread that already holds it may take it again.
  static std::recursive_mutex lock;
  return lock;
}

std::string TemporaryOf(const std::string& path) { return path + ".TEMP"; }

// The frames of the records that stay, cut into whole blocks; the last is filled up with ETX.
TBytes EncodeStudies(const TStudyList& list) {
  TBytes content;
  TBytes frame;
  for (const std::unique_ptr<RecStudy>& study : list) {
    // A removed record stays in the caller's list and is merely left out of the file.
    if (study->StudyAction == TStudyAction::saRemoved) continue;
    TByteStuffer::Codifica(study->ByteStream, frame);
    content.insert(content.end(), frame.begin(), frame.end());
  }
  const std::size_t block = TPriceDiskRW::c_nBlockSize;
  // Rounds up to whole blocks: 70 bytes become 3 blocks or 96 bytes, 64 stay 64, and none become
  // one block of 32, which the reader needs as its minimum. The ETX filling lies outside a frame,
  // where the decoder skips it.
  content.resize(std::max<std::size_t>((content.size() + block - 1) / block, 1) * block, c_ETX);
  return content;
}

// Drops each record from nFrom on whose bytes an earlier one has; the number dropped.
std::int32_t RemoveDuplicates(TStudyList& list, std::size_t nFrom) {
  std::int32_t removed = 0;
  // The records before nFrom are taken as free of copies among themselves but still serve for
  // comparison. The first record has no earlier one, hence the start at 1 or later.
  for (std::size_t i = std::max<std::size_t>(nFrom, 1); i < list.size();) {
    const TBytes& bytes = list[i]->ByteStream;
    const bool bCopy =
        std::any_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i),
                    [&](const std::unique_ptr<RecStudy>& earlier) { return earlier->ByteStream == bytes; });
    if (!bCopy) {
      ++i;
      continue;
    }
    // The next record moves into this place, so i stays.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    ++removed;
  }
  return removed;
}

}  // namespace

void TByteStuffer::Codifica(TByteSpan bytes, TBytes& result) {
  result.clear();
  // Room for the worst case, each byte escaped, plus STX and ETX. The payload 41 02 becomes 02 41
  // 10 02 03.
  result.reserve(bytes.size() * 2 + 2);
  result.push_back(c_STX);
  for (const std::uint8_t byte : bytes) {
    if (IsSpecial(byte)) result.push_back(c_DLE);
    result.push_back(byte);
  }
  result.push_back(c_ETX);
}

bool TByteStuffer::Decodifica(TByteSpan bytes, std::optional<TStudyList>& ListaDest) {
  if (!ListaDest) ListaDest.emplace();
  for (m_nCountBuffer = 0; m_nCountBuffer < static_cast<std::int32_t>(bytes.size()); ++m_nCountBuffer) {
    const std::uint8_t byte = bytes[static_cast<std::size_t>(m_nCountBuffer)];
    // Q0 is outside a frame, Q1 inside one, Q2 just after a DLE. The state and the partial payload
    // are members, so the next call goes on where this one stopped.
    switch (m_EstadoAtual) {
      case Estados::Q0:
        if (byte == c_STX) m_EstadoAtual = Estados::Q1;
        break;
      case Estados::Q1:
        if (byte == c_ETX) {
          // An empty frame adds nothing.
          if (!m_ListaBuffer.empty()) {
            auto study = std::make_unique<RecStudy>();
            study->ID = static_cast<std::int32_t>(ListaDest->size());
            study->ByteStream = std::exchange(m_ListaBuffer, {});
            study->StudyAction = TStudyAction::saNormal;
            ListaDest->push_back(std::move(study));
          }
          m_EstadoAtual = Estados::Q0;
        } else if (byte == c_DLE) {
          m_EstadoAtual = Estados::Q2;
        } else {
          m_ListaBuffer.push_back(byte);
        }
        break;
      case Estados::Q2:
        // The encoder puts DLE before the three special bytes and no others, so anything else here
        // means damaged content.
        if (!IsSpecial(byte)) return false;
        m_ListaBuffer.push_back(byte);
        m_EstadoAtual = Estados::Q1;
        break;
      default: return false;
    }
  }
  return true;
}

std::optional<TStudyList> TPriceDiskRW::ReadStudiesFile(const std::string& path) {
  const TStopwatch stopwatch;
  const std::string name = ExtractFileName(path);
  std::optional<TStudyList> list;
  std::int32_t nDuplicates = 0;
  {
    const std::lock_guard lock(StudiesLock());
    // WriteStudies deletes the old file before it renames the new one; a stop between the two
    // leaves just the temporary file, which is whole by then. When both exist, the real file
    // counts.
    if (FileExists(TemporaryOf(path)) && !FileExists(path)) {
      RenameFile(TemporaryOf(path), path);
      AppendLogError("TPriceDiskRW ReadStudiesFile: File does not exist, trying to restore TEMP={}", name);
    }
    if (!FileExists(path)) {
      AppendLogError("TPriceDiskRW ReadStudiesFile: File does not exist={}", name);
      return std::nullopt;
    }
    const TBytes content = ReadFileBytes(path);
    // EncodeStudies fills one full block even for no records, so less is not a complete file.
    if (content.size() < c_nBlockSize) {
      throw EReadError(fmt::format("Stream read error: {} holds less than one block", path));
    }
    list.emplace();
    TByteStuffer stuffer;
    std::size_t nChecked = 0;
    for (std::size_t at = 0; at + c_nBlockSize <= content.size(); at += c_nBlockSize) {
      // The records decoded before the damage stay in the list and are returned, though the file
      // goes.
      if (!stuffer.Decodifica(TByteSpan(content).subspan(at, c_nBlockSize), list)) {
        DeleteFile(path);
        TExceptionObject::SilentException(nullptr, "File was corrupted and deleted. File=" + path,
                                          TExceptionType::etException);
        break;
      }
      // Copies are looked for once the list is big enough to be suspected of them.
      if (list->size() > c_nManyStudies) {
        nDuplicates += RemoveDuplicates(*list, nChecked);
        // The records up to here need no second check against one another.
        nChecked = list->size();
      }
    }
    // Copies taken out leave gaps in the numbers given while decoding; a study is known by its place.
    for (std::size_t i = 0; i < list->size(); ++i) (*list)[i]->ID = static_cast<std::int32_t>(i);
  }
  if (nDuplicates > 0) {
    SendStatistic(TVelmarStatisticType::stStudiesDuplication, "ReadStudiesFile Found Duplicates", name,
                  std::to_string(nDuplicates));
    AppendLogError("TPriceDiskRW ReadStudiesFile: Filename={} nDuplicateStudies={}", name, nDuplicates);
    WriteStudies(path, &*list, false);
  }
  if (const std::int64_t elapsed = stopwatch.ElapsedNanos(); elapsed > c_nSlowNs) {
    AppendLogPerformance(fmt::format("TPriceDiskRW ReadStudiesFile: Path={} StudyCount={} Delay=", path, list->size()),
                         PerformanceLogType::pltVelmar, elapsed);
  }
  return list;
}

bool TPriceDiskRW::WriteStudies(const std::string& path, const TStudyList* list, bool bKeepWhenEmpty) {
  const TStopwatch stopwatch;
  const std::string name = ExtractFileName(path);
  const std::size_t count = list ? list->size() : 0;
  bool bWritten = false;
  {
    const std::lock_guard lock(StudiesLock());
    if (count > c_nManyStudies) {
      SendStatistic(TVelmarStatisticType::stStudiesDuplication, "WriteStudies Too Many Studies", name,
                    std::to_string(count));
      AppendLogError("TPriceDiskRW WriteStudies: Filename={} nStudies={} WARN: Possible Duplication", name, count);
    }
    // A list that holds nothing but removed records still counts here and is written as one block
    // of filling.
    if (count > 0) {
      const std::string temporary = TemporaryOf(path);
      const bool bSaved = Guarded(
          [&] {
            // The file object ends with this lambda, ahead of the rename. An error here leaves the
            // old file in place.
            TFile file(temporary, TFileMode::fmCreate);
            file.Write(EncodeStudies(*list));
            file.Flush();
          },
          [&](const std::string& error) {
            AppendLogError("TPriceDiskRW WriteStudies: Filename={} Error={}", name, error);
          });
      // The old file goes only once the new one is whole.
      if (bSaved) {
        DeleteFile(path);
        bWritten = RenameFile(temporary, path);
      }
      AppendLogVelmar("TPriceDiskRW WriteStudies: Filename={} nStudies={}", name, count);
    } else if (!bKeepWhenEmpty && FileExists(path)) {
      DeleteFile(path);
      AppendLogError("TPriceDiskRW WriteStudies: DeleteFile={}", name);
    }
  }
  if (const std::int64_t elapsed = stopwatch.ElapsedNanos(); elapsed > c_nSlowNs) {
    AppendLogPerformance(fmt::format("TPriceDiskRW WriteStudies: Path={} StudyCount={} Delay=", path, count),
                         PerformanceLogType::pltVelmar, elapsed);
  }
  return bWritten;
}

}  // namespace velmar
