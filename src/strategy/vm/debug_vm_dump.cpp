/*
 * Packs debug events into a memory buffer and moves them to a file when asked. Each event is built
 * as a whole section and then copied at the write position; a flush writes everything before that
 * position and sets it back to zero, keeping the memory for reuse. Flushes and changes to the list
 * of live dumps share one lock, while pushing takes none. Once a flush finds the file at its cap,
 * the dump is disabled and later flushes discard what was buffered.
 */
#include "strategy/vm/debug_vm_dump.h"

#include <algorithm>
#include <mutex>

#include "core/guarded.h"
#include "core/process_wide.h"
#include "core/sectioned_binary.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "logging/usage_statistics.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "strategy/library/language_function_description.h"

namespace velmar {

namespace {

// The live dumps, and the lock that serialises their flushes.
struct TDumpRegistry {
  std::mutex csDumps;
  std::vector<const TDebugVMDump*> lstDumps;
};

TDumpRegistry& Registry() { return ProcessWide<TDumpRegistry>(); }

// Largest single write: a buffer of 2.5 MiB goes out as 1, 1 and 0.5 MiB.
constexpr std::size_t c_nFlushBlock = 1'048'576;

}  // namespace

TDebugVMDump::TDebugVMDump(const TLanguageFunctionDescription& Program, const std::string& strAccount,
                           const TAssetIdentifier& AssetID, std::int64_t nRobotID) {
  const std::string folder = DataDirectory() + "Logs/VMDump";
  m_strFileName = JoinPath(folder, EscapeFileName(Program.Name()) + "_" + EscapeFileName(strAccount) + "_" +
                                       EscapeFileName(AssetID.ToString()) + "_" +
                                       EscapeFileName(std::to_string(nRobotID)) + ".dmp");
  {
    // The lock covers only the registration and is released before the file work.
    TDumpRegistry& registry = Registry();
    const std::scoped_lock lock(registry.csDumps);
    registry.lstDumps.push_back(this);
  }
  GuardedLog("TDebugVMDump.Create : Error=", [&] {
    ForceDirectories(folder);
    DeleteFile(m_strFileName);
    CreatePrivateFile(m_strFileName, {});
    // Assigned last, so it is set only once the folder and the file exist. While it is null,
    // FlushToFile returns at once.
    m_fsStream = std::make_unique<TFile>(m_strFileName, TFileMode::fmOpenReadWrite);
  });
}

TDebugVMDump::~TDebugVMDump() {
  PushEvent(TDebugEventType::dmpEventNone, 0, {}, nullptr);
  // Must come before the lock below: FlushToFile takes the same mutex, and std::mutex cannot be
  // locked twice by one thread.
  FlushToFile();
  TDumpRegistry& registry = Registry();
  const std::scoped_lock lock(registry.csDumps);
  std::erase(registry.lstDumps, this);
}

void TDebugVMDump::PushEvent(TDebugEventType deType, std::int32_t nVersion, TByteSpan Data,
                             const std::vector<std::string>* lstStrings) {
  try {
    TSectionedBinaryWriter writer;
    writer.BeginSection();
    writer.Int32(nVersion);
    writer.Int32(Ord(deType));
    writer.Int32(static_cast<std::int32_t>(Data.size()));
    writer.Bytes(Data);
    writer.Int32(lstStrings ? static_cast<std::int32_t>(lstStrings->size()) : 0);
    if (lstStrings)
      for (const std::string& text : *lstStrings) writer.String(text);
    writer.EndSection();
    const TByteSpan section = writer.Written();
    // Grows only when needed and never shrinks: at position 100 with 120 bytes held, a section of
    // 40 resizes to 140. An exception before the position advances leaves the earlier events
    // intact.
    if (m_msStream.size() < m_nPosition + section.size()) m_msStream.resize(m_nPosition + section.size());
    std::copy(section.begin(), section.end(), m_msStream.begin() + static_cast<std::ptrdiff_t>(m_nPosition));
    m_nPosition += section.size();
  } catch (const std::exception& error) {
    AppendLogError("TDebugVMDump.PushEvent: Exception={}", error.what());
  }
}

void TDebugVMDump::FlushToFile() {
  if (!m_fsStream) return;
  TDumpRegistry& registry = Registry();
  const std::scoped_lock lock(registry.csDumps);
  FlushLocked();
}

// The caller must hold csDumps and have checked m_fsStream.
void TDebugVMDump::FlushLocked() {
  std::int64_t nFileSize = -1;
  try {
    nFileSize = m_fsStream->Size();
    if (m_bDisable) {
      m_nPosition = 0;
      return;
    }
    // The size is tested before writing, so the flush that starts just below the cap is still
    // written in full.
    if (nFileSize < c_nDumpFileCap) {
      m_fsStream->Seek(m_fsStream->Position());
      for (std::size_t at = 0; at < m_nPosition; at += c_nFlushBlock)
        m_fsStream->Write(TByteSpan(m_msStream.data() + at, std::min(c_nFlushBlock, m_nPosition - at)));
      // Reset only after all blocks were written; if a write throws, the events remain buffered.
      m_nPosition = 0;
      nFileSize = m_fsStream->Size();
    } else {
      m_nPosition = 0;
      SendStatistic(TVelmarStatisticType::stAutoAccStratTooBig, std::to_string(nFileSize));
      m_bDisable = true;
    }
    if (!m_bSizeWarn && nFileSize > c_nDumpFileWarning) {
      m_bSizeWarn = true;
      SendStatistic(TVelmarStatisticType::stAutoAccStratTooBig, std::to_string(nFileSize));
    }
  } catch (const std::exception& error) {
    ReportSilentError(this, "TDebugVMDump.FlushToFile : Failed to flush strategy to file BufferSize=" +
                                std::to_string(m_msStream.size()) + " BufferPosition=" + std::to_string(m_nPosition) +
                                " FileSize=" + std::to_string(nFileSize) + " Exception=" + error.what());
  }
}

}  // namespace velmar
