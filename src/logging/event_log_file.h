// One day's text log: the line format, the chain of check values and the write buffer (see docs/logs.md).
// An event writer owns it and uses it on its own thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/time_markers.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/message.h"

namespace velmar {

// Ties each line to all those before it, so that a changed, removed or moved line shows.
class TLineCheckChain {
 public:
  // The check value of the next line, which is given without that value and without its line break.
  std::uint32_t Next(std::string_view line);

  void Restart() { m_nPrevChecksum = 0; }
  bool IsAtStart() const { return m_nPrevChecksum == 0; }

 private:
  std::uint64_t m_nPrevChecksum = 0;
  THasher m_SHA256{THashAlgorithm::haSHA256};
};

struct TLineOrigin {
  TThreadID ThreadID = 0;
  TLocalTime LocalTime;
  TServerTime ServerTime;
};

class TEventLogFile {
 public:
  // Writes what is buffered to the file that was open, then opens `path` for appending, or its "_B" twin when another
  // writer holds it. When that fails too, lines collect in the buffer until a later Open succeeds.
  void Open(const std::string& path);

  // Moves the lines written since Open to the end of `path` (or its "_B" twin), which takes the place of the open
  // file, and cuts the old file back to what it held before; a file that Open created goes. The chain goes on, since
  // its lines go along. False, with everything left where it was, when that cannot be done.
  bool MoveTo(const std::string& path);

  // One line for each non-empty line of the text.
  void Append(std::string_view text, const TLineOrigin& origin);
  void Flush();

  // Nothing was appended since Open.
  bool IsUntouched() const { return m_Chain.IsAtStart(); }
  TDateTime LastWrite() const { return m_dtLastWrite; }

 private:
  // Writes the line that m_strLine holds.
  void AppendLine();

  std::optional<TFile> m_File;
  std::int64_t m_nOwnStart = 0;  // where the lines of this object begin in the open file
  TLineCheckChain m_Chain;
  std::string m_strBuffer;
  std::string m_strLine;  // the line being built, kept to reuse its memory
  std::size_t m_nBufferedChars = 0;
  TDateTime m_dtLastWrite = 0;
};

}  // namespace velmar
