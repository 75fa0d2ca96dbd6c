// Where the log front-ends deliver their lines: the event writers in a running library, a capture in tests. Any
// thread delivers, under the front-ends' lock. The front-ends only borrow a sink: its owner sets it, and may destroy
// it once it has been replaced.
#pragma once

#include <memory>
#include <string>

#include "logging/log.h"
#include "logging/structured_log.h"

namespace velmar {

class ILogSink {
 public:
  virtual ~ILogSink() = default;

  // Called from any thread, under a lock of the front-ends: it must be quick and must not log.
  virtual void WriteMsg(std::string strMessage) = 0;
  // The same for a line whose text is built later, in its place as of this call. Unless the sink queues it, it is
  // built here.
  virtual void WriteText(std::unique_ptr<TLogText> text) { WriteMsg(text->Text()); }
  // The same for a text that the call still owns: the sink keeps a copy of it.
  virtual void WriteCallText(const TCallLogText& text) { WriteText(text.Copy()); }
  // The same for a line that the call makes in memory that the sink lends it (see TLineMaker). Unless the sink queues
  // it in memory of its own, it is made on the heap.
  virtual void WriteMadeText(const TLineMaker& maker);
};

// Sends one file's lines to `sink` (not owned; null drops them) and returns the sink that had them. Once this has
// returned no thread is inside the old sink, so its owner may destroy it.
ILogSink* SetLogSink(TLogFile file, ILogSink* sink);

struct TBaseLogEntry {
  std::uint32_t pAddr = 0;  // of the logging call, from the library's load address
  std::uint32_t nThreadId = 0;
  TLogTags arTags{};
  TLogLevel llLevel = TLogLevel::llInfo;
  std::int64_t nNanoTicks = 0;  // GetNanoTickCount at the call: the writer takes its milliseconds
};

class IStructuredLogSink {
 public:
  virtual ~IStructuredLogSink() = default;

  // Called from any thread, under a lock of the front-ends: it must be quick and must not call LogStructured. The
  // sink keeps a copy of the block.
  virtual void AppendLog(const TFmtCapture& block, const TBaseLogEntry& entry) = 0;
};

// As SetLogSink.
IStructuredLogSink* SetStructuredLogSink(IStructuredLogSink* sink);

// The code address that the enclosing function returns to.
#define VELMAR_RETURN_ADDRESS() reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))

// An entry of the calling thread at the current tick.
TBaseLogEntry MakeLogEntry(std::uintptr_t caller, TLogTags tags, TLogLevel level);

}  // namespace velmar
