/*
 * Captures what the program logs while a TLogCapture lives, so that a test can read, count or wait
 * for lines. The constructor puts the object in place of the desktop, message and structured sinks
 * and diverts silent exceptions into the log; the destructor undoes this. Writers add to two
 * parallel lists under one mutex and wake waiters, and deferred texts are formatted only when a
 * reader asks for lines.
 */
#include "support/log_capture.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "logging/exception_capture.h"
#include "platform/text.h"
#include "support/loops.h"

namespace velmar {
namespace {

void CaptureSilentException(TErrorSender, std::string_view text, TExceptionType) noexcept {
  AppendLog("#Silent#{}", text);
}

}  // namespace

TLogCapture::TLogCapture()
    : m_pDesktopSink(SetLogSink(TLogFile::lfDesktop, this)),
      m_pMessagesSink(SetLogSink(TLogFile::lfMessages, this)),
      m_pStructuredSink(SetStructuredLogSink(this)),
      m_SilentObserver(DivertSilentExceptions(&CaptureSilentException)) {}

TLogCapture::~TLogCapture() {
  DivertSilentExceptions(m_SilentObserver);
  // If the real logs were opened or closed meanwhile, what they set stays.
  IStructuredLogSink* structured = SetStructuredLogSink(nullptr);
  SetStructuredLogSink(structured == this ? m_pStructuredSink : structured);
  for (const auto& [file, previous] :
       {std::pair(TLogFile::lfDesktop, m_pDesktopSink), std::pair(TLogFile::lfMessages, m_pMessagesSink)}) {
    // Setting a sink returns the one it replaces, so null goes in first to learn which sink is
    // installed.
    ILogSink* current = SetLogSink(file, nullptr);
    SetLogSink(file, current == this ? previous : current);
  }
}

void TLogCapture::WriteMsg(std::string strMessage) {
  const std::scoped_lock lock(m_csLines);
  m_lstLines.push_back(std::move(strMessage));
  // The null text keeps both lists the same length, so that an index means the same entry in each.
  m_lstTexts.emplace_back();
  m_Logged.notify_all();
}

void TLogCapture::WriteText(std::unique_ptr<TLogText> text) {
  const std::scoped_lock lock(m_csLines);
  m_lstLines.emplace_back();
  m_lstTexts.push_back(std::move(text));
  m_Logged.notify_all();
}

// The caller must hold m_csLines. After WriteMsg("a") and a WriteText, the lines are {"a", ""} and
// the texts {null, text}: only index 1 is formatted, and its text becomes null, so a later call
// doesn't format it again.
void TLogCapture::BuildLocked() const {
  for (std::size_t i = 0; i < m_lstTexts.size(); ++i) {
    if (m_lstTexts[i]) m_lstLines[i] = std::exchange(m_lstTexts[i], nullptr)->Text();
  }
}

namespace {

// A structured entry, whose writer would format it long after the call.
class TStructuredText final : public TLogText {
 public:
  explicit TStructuredText(TFmtBlock block) : m_Block(std::move(block)) {}
  void FormatTo(fmt::memory_buffer& line) const override {
    line.append(std::string_view("#Structured#"));
    const std::string text = m_Block.ToString();
    line.append(text);
  }

 private:
  TFmtBlock m_Block;
};

}  // namespace

void TLogCapture::AppendLog(const TFmtCapture& block, const TBaseLogEntry&) {
  WriteText(std::make_unique<TStructuredText>(block.Block()));
}

std::vector<std::string> TLogCapture::Lines() const {
  const std::scoped_lock lock(m_csLines);
  BuildLocked();
  return m_lstLines;
}

std::vector<std::string> TLogCapture::Take() {
  const std::scoped_lock lock(m_csLines);
  BuildLocked();
  // Both lists must be emptied together, or later entries would no longer line up.
  m_lstTexts.clear();
  return std::exchange(m_lstLines, {});
}

std::string TLogCapture::Text() const { return Join(Lines(), "\n"); }

int TLogCapture::CountLocked(std::string_view part) const {
  BuildLocked();
  // Counts lines, not occurrences: a line that holds the part twice adds one.
  return static_cast<int>(std::ranges::count_if(m_lstLines, [&](const auto& line) { return ContainsStr(line, part); }));
}

int TLogCapture::Count(std::string_view part) const {
  const std::scoped_lock lock(m_csLines);
  return CountLocked(part);
}

// Lines already captured count too, so a line logged before the call isn't missed. Returns false
// if the limit passes with fewer than count matches.
bool TLogCapture::WaitFor(std::string_view part, int count) const {
  std::unique_lock lock(m_csLines);
  return m_Logged.wait_for(lock, test::WaitLimit, [&] { return CountLocked(part) >= count; });
}

}  // namespace velmar
