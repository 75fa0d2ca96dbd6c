// Where the log front-ends deliver their lines: the event writers in a running library, a capture in tests.
#pragma once

#include <string>

#include "logging/log.h"

namespace velmar {

class ILogSink {
 public:
  virtual ~ILogSink() = default;

  // Called from any thread, under a lock of the front-ends: it must be quick and must not log.
  virtual void WriteMsg(std::string strMessage) = 0;
};

// Sends one file's lines to `sink` (not owned; null drops them) and returns the sink that had them. Once this has
// returned no thread is inside the old sink, so its owner may destroy it.
ILogSink* SetLogSink(TLogFile file, ILogSink* sink);

}  // namespace velmar
