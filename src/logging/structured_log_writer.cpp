#include "logging/structured_log_writer.h"

#include "core/guarded.h"
#include "core/messages.h"
#include "logging/event_writer.h"
#include "platform/clock.h"
#include "platform/message_loop.h"

namespace velmar {
namespace {

constexpr TMessageID c_nWakeMessage = 1024;
// Takes what a thread left waiting when it did not come back to its loop.
constexpr std::int64_t c_nTickMs = 5'000;

}  // namespace

TSemiStructuredLogWriter::TSemiStructuredLogWriter(std::string strBasePath)
    : m_strBasePath(std::move(strBasePath)), m_Thread("Velmar.TSemiStructuredLogWriter", [this] { Execute(); }) {
  m_Thread.Start();
  m_eRunning.Wait();
}

void TSemiStructuredLogWriter::AppendLog(TFmtBlock block, const TBaseLogEntry& entry) {
  if (m_mqhLogRequests) m_mqhLogRequests->Send(TLogRequest{entry, std::move(block)});
}

void TSemiStructuredLogWriter::Execute() {
  // Nothing waits for the writer: it sleeps as soon as it has taken what waits.
  m_Thread.Loop().SetSpinWhenBusy(false);
  GuardedSilent("TSemiStructuredLogWriter.Execute: File creation Exception=", [&] {
    m_mqhLogRequests.emplace(ThreadID(), c_nWakeMessage);
    m_mqhLogRequests->WakeAtMessageEnd();
    InitializeLogFiles();
  });
  m_eRunning.Set();
  if (!m_mqhLogRequests) return;

  TLoopTimer tick([this] {
    GuardedSilent("TSemiStructuredLogWriter.Execute: Exception=", [&] {
      if (m_mqhLogRequests->Count() > 0) AppendQueued();
    });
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

// Without files the requests are still taken, so that they do not pile up.
void TSemiStructuredLogWriter::AppendQueued() {
  while (const std::optional<TLogRequest> request = m_mqhLogRequests->Get()) DoAppendLog(*request);
  if (m_Files) m_Files->Flush();
}

void TSemiStructuredLogWriter::DoAppendLog(const TLogRequest& request) {
  if (!m_Files) return;
  try {
    const TDateTime time = m_stmLastServerTime.ProjectToDateTime(request.bleEntry.wtTimestamp);
    m_Files->Append(request.fbFmtBlock, request.bleEntry, time);
  } catch (const std::exception&) {
    // One entry is lost, and the next may well succeed.
  }
}

[[gnu::noinline]] void TSemiStructuredLogWriter::AppendOwnEntry(const char* text) {
  DoAppendLog({MakeLogEntry(VELMAR_RETURN_ADDRESS(), {}, TLogLevel::llInfo), text});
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
