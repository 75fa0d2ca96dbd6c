// Collects what the code under test logs and reports, from any thread, for as long as it lives.
//
//   TLogCapture log;
//   ...
//   EXPECT_TRUE(log.Contains("#Log#Error       TCorretora.Load")) << log.Text();
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "logging/log_sink.h"
#include "logging/silent_error.h"

namespace velmar {

// Text lines arrive with their tag, those of both files in one list. A line that its writer would build is built only
// when the lines are read, as the writer would long after the call: what the call gave must be held by value. A silent
// exception arrives, unthrottled, as
// "#Silent#" and its text, and a structured entry as "#Structured#" and its formatted text, also built when read.
class TLogCapture : private ILogSink, private IStructuredLogSink {
 public:
  TLogCapture();
  ~TLogCapture() override;

  std::vector<std::string> Lines() const;
  // The lines so far, which are then forgotten.
  std::vector<std::string> Take();
  std::string Text() const;

  // The number of lines that hold `part`.
  int Count(std::string_view part) const;
  bool Contains(std::string_view part) const { return Count(part) > 0; }
  // Waits for another thread to log `part`; false after the tests' wait limit (`test::WaitLimit`).
  bool WaitFor(std::string_view part, int count = 1) const;

 private:
  void WriteMsg(std::string strMessage) override;
  void WriteText(std::unique_ptr<TLogText> text) override;
  void AppendLog(const TFmtCapture& block, const TBaseLogEntry& entry) override;
  int CountLocked(std::string_view part) const;
  // Builds the lines that wait to be built.
  void BuildLocked() const;

  mutable std::mutex m_csLines;
  mutable std::condition_variable m_Logged;
  mutable std::vector<std::string> m_lstLines;
  // Beside each line, what builds it while it has not been built yet.
  mutable std::vector<std::unique_ptr<TLogText>> m_lstTexts;

  // What had the logs before, and gets them back.
  ILogSink* m_pDesktopSink;
  ILogSink* m_pMessagesSink;
  IStructuredLogSink* m_pStructuredSink;
  TSilentErrorCallback m_SilentObserver;
};

}  // namespace velmar
