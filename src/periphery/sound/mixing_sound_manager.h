// Plays alert sounds that may overlap: each opens a device of its own under an alias that is never used again, so
// several play at once. A repeat of a sound still playing leaves it be, or starts it over, and a timer closes the
// devices of sounds that have ended. The files thread owns it and calls it, and runs its timer, on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/date_time.h"
#include "platform/wav_output.h"

namespace velmar {

// One open device.
struct TActiveSound {
  std::string m_strAlias;
  TDateTime m_dtStartTime = 0;  // when it (re)started; 0 when a restart failed
  std::string m_strFilename;
  std::int32_t m_nSoundDuration = 0;  // ms, 0 when unknown
  bool m_bStopOnRepeat = false;       // a repeat starts it over
};

class TMixingSoundManager {
 public:
  // The output outlives the manager. Devices still open at the end are not closed here.
  explicit TMixingSoundManager(IWavOutput& output);

  // True when the sound plays: new, started over, already playing, or through the simple player.
  bool Play(const std::string& strFilename, bool bFallBack, bool bPrioritizeNew);

  std::vector<TActiveSound> ActiveSounds() const;

 private:
  enum class TMode : std::uint8_t { mdUnknown, mdPlaying, mdStopped, mdPaused };

  std::string NextAlias();
  TMode GetMode(const std::string& alias);
  std::int32_t GetLength(const std::string& alias);
  static bool IsWithinDuration(const TActiveSound& sound);
  static std::string GetCompleteFilePath(const std::string& file);
  std::uint32_t Command(const std::string& command, std::string* reply = nullptr);
  void OnCleanupTimer();

  IWavOutput& m_Output;
  std::vector<TActiveSound> m_lstActiveSounds;
  TVelmarTimer m_tmrCleanupTimer;
  mutable std::recursive_mutex m_scLock;  // the list and the sequence
  std::int32_t m_nSequence = 0;
  TDateTime m_dtLastLogSound = 0;
};

}  // namespace velmar
