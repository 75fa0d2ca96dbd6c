#include "logging/structured_log_writer.h"

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/event_writer.h"
#include "platform/clock.h"
#include "platform/message_loop.h"
#include "platform/unhurried_post.h"

#include <utility>

namespace velmar {
namespace {

constexpr TMessageID c_nWakeMessage = 1024;
// Entries that wake the writer at once, even in the middle of a message.
constexpr std::size_t c_nBatchEntries = 64;
constexpr std::size_t c_nKeptBatchCapacity = 4'096;
// Takes what a thread left waiting when it did not come back to its loop.
constexpr std::int64_t c_nTickMs = 5'000;

}  // namespace

TSemiStructuredLogWriter::TSemiStructuredLogWriter(std::string strBasePath)
    : m_strBasePath(std::move(strBasePath)), m_Thread("Velmar.TSemiStructuredLogWriter", [this] { Execute(); }) {
  m_Thread.Start();
  m_eRunning.Wait();
}

void TSemiStructuredLogWriter::AppendLog(const TFmtCapture& block, const TBaseLogEntry& entry) {
  std::unique_lock lock(m_csRequests);
  static_assert(TFmtCapture::c_nAlignment <= TCallLogText::c_nCopyAlignment);
  const TFmtBlockView copy = block.CopyTo(m_QueuedBlocks.Take(block.CopySize()));
  m_lstRequests.push_back({entry, copy});
  const std::size_t waiting = m_lstRequests.size();
  const bool bTaking = m_bTaking;
  lock.unlock();
  WakeQueueTaker(*this, c_nWakeMessage, bTaking, waiting, c_nBatchEntries);
}

void TSemiStructuredLogWriter::Execute() {
  // Nothing waits for the writer: it sleeps as soon as it has taken what waits.
  m_Thread.Loop().SetSpinWhenBusy(false);
  GuardedSilent("TSemiStructuredLogWriter.Execute: File creation Exception=", [&] { InitializeLogFiles(); });
  m_eRunning.Set();

  // Entries whose wake-up waits for an answer on its way are taken when it comes.
  TLoopTimer tick([this] {
    if (QueueTakerWakeUpsHeld()) return;
    GuardedSilent("TSemiStructuredLogWriter.Execute: Exception=", [&] { AppendQueued(); });
  });
  tick.Start(c_nTickMs);

  while (auto message = m_Thread.Loop().Get()) {
    GuardedSilent("TSemiStructuredLogWriter.Execute: Exception=", [&] { HandleMessage(*message); });
  }
  AppendQueued();
  FinalizeLogFiles();
}

void TSemiStructuredLogWriter::HandleMessage(TMessage& message) {
  if (!message.IsThreadMessage()) return TMessageLoop::Dispatch(message);
  if (message.ID() == WM_CLOCK && m_Files) HandleClockMessage(message.Get<TServerTimeMarker>());
  AppendQueued();
}

void TSemiStructuredLogWriter::HandleClockMessage(const TServerTimeMarker& marker) {
  m_stmLastServerTime = marker;
  if (CurrentDateText() == m_strDate) return;
  FinalizeLogFiles();
  InitializeLogFiles();
}

// Swaps the queue with the writer's emptied batch, memory and all. Gives whether it brought any.
bool TSemiStructuredLogWriter::TakeQueued() {
  m_lstBatch.clear();
  m_BatchBlocks.Clear();
  // After a flood, the memory goes rather than stays with both lists.
  if (m_lstBatch.capacity() > c_nKeptBatchCapacity) std::vector<TLogRequest>().swap(m_lstBatch);
  const std::scoped_lock lock(m_csRequests);
  m_lstBatch.swap(m_lstRequests);
  std::swap(m_BatchBlocks, m_QueuedBlocks);
  return m_bTaking = !m_lstBatch.empty();
}

// Without files the requests are still taken, so that they do not pile up.
void TSemiStructuredLogWriter::AppendQueued() {
  while (TakeQueued()) {
    for (const TLogRequest& request : m_lstBatch) DoAppendLog(request);
  }
  if (m_Files) m_Files->Flush();
}

void TSemiStructuredLogWriter::DoAppendLog(const TLogRequest& request) {
  if (!m_Files) return;
  try {
    const TDateTime time = m_stmLastServerTime.ProjectToDateTime(request.bleEntry.nNanoTicks / NanosPerMilli);
    m_Files->Append(request.fbFmtBlock, request.bleEntry, time);
  } catch (const std::exception&) {
    // One entry is lost, and the next may well succeed.
  }
}

// The writer's own texts are literals.
[[gnu::noinline]] void TSemiStructuredLogWriter::AppendOwnEntry(const char* text) {
  DoAppendLog(
      {MakeLogEntry(VELMAR_RETURN_ADDRESS(), {}, TLogLevel::llInfo), {.strFmtText = text, .bLiteralFormat = true}});
}

std::string TSemiStructuredLogWriter::CurrentDateText() const {
  return LogFileDateText(m_stmLastServerTime.ProjectToTick(GetTickCount64()));
}

void TSemiStructuredLogWriter::InitializeLogFiles() {
  m_strDate = CurrentDateText();
  ForceDirectories(m_strBasePath);
  m_Files.emplace(m_strBasePath, m_strDate);
  AppendOwnEntry("===================== Initialization =====================");
}

void TSemiStructuredLogWriter::FinalizeLogFiles() {
  if (!m_Files) return;
  AppendOwnEntry("=====================  Finalization  =====================");
  m_Files->Flush();
  m_Files.reset();
}

}  // namespace velmar
