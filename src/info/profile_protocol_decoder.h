// The profile service of the Info server: it builds the frames of the five profile requests (Info type 20), which the
// Info processor sends, and decodes the answers of Info type 19, joining a downloaded file from its chunks. The Info
// processor owns it while a profile manager exists and uses it on the Info client thread only. Results go to the
// profile manager's window, which owns what it receives: per profile type a get result (ProfileGetFileResult) and put
// and delete results (ProfileFileChangeResult), and WM_PROFILE_HAS_FILES_RESULT and WM_PROFILE_SUBSCRIBERS_RESULT
// with the server's answer byte.
#pragma once

#include <cstdint>

#include "info/profile_data_types.h"
#include "platform/bytes.h"

namespace velmar {

class TByteReader;
class TByteWriter;
class TInfoClientProcessor;

class TProfileProtocolDecoder {
 public:
  // The most content bytes in one put frame.
  static constexpr std::int64_t c_nMaxPutChunk = 3550;

  explicit TProfileProtocolDecoder(TInfoClientProcessor& parent) : m_Parent(parent) {}

  // Each writes a whole frame; one that does not fit the writer's buffer is an EWriteError, and nothing is sent.
  static void BuildRequestGet(TByteWriter& out, const ProfileGetFileRequest& request);
  static void BuildRequestDelete(TByteWriter& out, const ProfileDeleteFileRequest& request);
  static void BuildRequestHasFiles(TByteWriter& out, const ProfileHasFilesFileRequest& request);
  // The machine's identifier goes with the request.
  static void BuildRequestSubscribers(TByteWriter& out, const ProfileSubscribersRequest& request);
  // The chunk that starts at `position`, which moves past it; `bLast` tells whether it ends the content.
  static void BuildRequestPut(TByteWriter& out, const ProfilePutFileRequest& request, bool& bLast,
                              std::int64_t& position);

  // A whole frame of Info type 19.
  void ProcessProfileMessage(TByteSpan frame);
  // The file being joined is dropped.
  void Disconnect();

 private:
  void ProcessGetResult(TByteReader& in, std::uint16_t nProfileType);
  void ProcessPutResult(TByteReader& in, std::uint16_t nProfileType);
  void ProcessDeleteResult(TByteReader& in, std::uint16_t nProfileType);
  void AppendChunk(TByteSpan chunk, std::int32_t nTotal);

  TInfoClientProcessor& m_Parent;
  TBytes m_arrAuxResult;  // the chunks of the file so far
  std::int32_t m_nAuxIndex = 0;
};

}  // namespace velmar
