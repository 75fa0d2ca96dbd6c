// Plays alert sounds one after another, so that alerts that come together are heard in turn: a bounded queue, the
// play time of each file estimated from its WAV header, and a timer that waits for the sound in progress to end. Now
// and then it logs the state of the default output device, so that a silent alert can be explained. The files thread
// owns it and uses it, and its timer, on its own thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "core/enum_names.h"
#include "core/timer.h"
#include "platform/date_time.h"
#include "platform/wav_output.h"

namespace velmar {

struct TWavPlayRequest {
  std::string strName;     // the file's path
  bool bFallback = false;  // play the copy in the program's sound folder
};

struct TWavFileInfo {
  std::int64_t nMilliToPlay = 0;
  TDateTime dtiRec = 0;  // the file's last write when it was estimated
};

VELMAR_ENUM(TPlayStatus, std::uint8_t, pstOk, pstFileNotExists, pstBusy);

std::string PlayStatusToString(TPlayStatus status);

// The program's own sounds: the user data folder's "sons".
std::string SoundFolder();

class TSoundManager {
 public:
  // The output outlives the manager.
  explicit TSoundManager(IWavOutput& output);

  // Drops the request, with a log line, when 16 already wait.
  void QueueWavToPlay(const std::string& strFilename, bool bPlayFallback);
  // Tries the request at the head of the queue.
  void ProcessQueue();
  TPlayStatus PlayWavNow(const std::string& strFilename, std::int64_t nMsToPlay);
  // -1 when unknown.
  std::int64_t EstimateMillisecondsToPlay(const std::string& strFile);
  // The copy in the sound folder, or empty when there is none.
  static std::string FindFallbackFileToPlay(const std::string& file);
  // 0 when the header is usable, else the reason (see TWavFormat).
  static std::int32_t LoadWavFile(const std::string& path, TWavFormat& wav);
  // Logs the default output device; changes nothing on it.
  static void AudioDevice(IWavOutput& output);

  std::size_t QueueSize() const { return m_lstWavQueue.size(); }
  const TVelmarTimer& PlayTimer() const { return m_tmPlayTimer; }

 private:
  void OnPlayTimer();

  IWavOutput& m_Output;
  std::deque<TWavPlayRequest> m_lstWavQueue;          // oldest first
  std::map<std::string, TWavFileInfo> m_dicWavFiles;  // by path
  std::int32_t m_nQueueLimit = 16;
  TDateTime m_dtLastPlay = 0;
  TDateTime m_dtLastLogSound = 0;
  std::int64_t m_nLastMsToPlay = 0;
  std::string m_strPlaying;
  TVelmarTimer m_tmPlayTimer;
};

}  // namespace velmar
