/*
 * Plays queued wave files one at a time through the simple player. QueueWavToPlay only appends;
 * ProcessQueue tries the head and arms the timer for the time until the next try, and OnPlayTimer
 * runs it again. Once a timer pass finds the queue empty the timer stays off, so a later sound
 * needs a fresh call to ProcessQueue. The start, length and name recorded by the last successful
 * PlayWavNow decide how long to wait when the output is busy. AudioDevice and SoundFolder also
 * serve TMixingSoundManager.
 */
#include "periphery/sound/sound_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/guarded.h"
#include "core/log_text.h"
#include "core/user_folder.h"
#include "logging/log.h"
#include "logging/silent_error.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nPlayTimerInterval = 1000;
constexpr std::int64_t c_nDefaultMsToPlay = 500;
constexpr std::int64_t c_nMinWait = 100;
constexpr std::int64_t c_nMaxWait = 10'000;
constexpr std::int64_t c_nRepeatWindow = -9'999;  // ms after the expected end of the same sound
constexpr std::int64_t c_nMinRepeatWait = 500;
constexpr std::int64_t c_nDeviceLogInterval = 5'000;

std::string Quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

std::int64_t MillisecondsSince(TDateTime start) { return MilliSecondsBetween(Now(), start); }

// The cast keeps a negative code at eight digits: -2147467259 becomes 80004005.
std::string Hex(std::int32_t code) { return IntToHex(static_cast<std::uint32_t>(code), 8); }

}  // namespace

std::string PlayStatusToString(TPlayStatus status) {
  switch (status) {
    case TPlayStatus::pstOk: return "Ok";
    case TPlayStatus::pstFileNotExists: return "FileNotExists";
    case TPlayStatus::pstBusy: return "Busy";
    default: return std::to_string(Ord(status));
  }
}

std::string SoundFolder() { return JoinPath(GetUserDirPath(), "sons"); }

TSoundManager::TSoundManager(IWavOutput& output)
    : m_Output(output),
      m_tmPlayTimer(
          TVelmarTimer::Disabled("TSoundManager.m_tmPlayTimer", c_nPlayTimerInterval, [this] { OnPlayTimer(); })) {}

void TSoundManager::QueueWavToPlay(const std::string& strFilename, bool bPlayFallback) {
  // A full queue turns away the new sound and keeps those already waiting.
  if (m_lstWavQueue.size() < static_cast<std::size_t>(m_nQueueLimit)) {
    m_lstWavQueue.push_back({strFilename, bPlayFallback});
    return;
  }
  AppendLogVelmar("TSoundManager.QueueWavToPlay: Failed to queue sound {} queue is full. QueueSize={}", strFilename,
                  m_lstWavQueue.size());
}

void TSoundManager::OnPlayTimer() {
  // Makes each arming fire once; ProcessQueue sets a new interval and enables the timer again if
  // there was a head to handle.
  m_tmPlayTimer.SetEnabled(false);
  ProcessQueue();
}

void TSoundManager::ProcessQueue() {
  if (m_lstWavQueue.empty()) return;
  Guarded(
      [&] {
        const TWavPlayRequest head = m_lstWavQueue.front();
        std::string name = head.strName;
        if (head.bFallback) {
          // An empty name, when no fallback is found, passes through the steps below as a missing
          // file: the estimate is -1, the wait 500 ms, and the request is dropped.
          name = FindFallbackFileToPlay(head.strName);
          if (name != head.strName) {
            AppendLogError("TSoundManager.ProcessQueue: [Fallback] | File={} Fallback={}", Quoted(head.strName),
                           Quoted(name));
          }
        }
        std::int64_t ms = EstimateMillisecondsToPlay(name);
        if (ms == -1) {
          ms = c_nDefaultMsToPlay;
          AppendLogError("TSoundManager.ProcessQueue: [EstimateFail] | File={} Default={}ms", Quoted(name), ms);
        }
        const TPlayStatus status = PlayWavNow(name, ms);
        std::int64_t interval = ms;
        if (status == TPlayStatus::pstOk) {
          // The head leaves the queue only after it has started. The interval stays at its
          // estimated length, so the next request is tried about when this sound ends.
          m_lstWavQueue.pop_front();
        } else if (status == TPlayStatus::pstFileNotExists) {
          AppendLogError("TSoundManager.ProcessQueue: [NotExists] | File={}", Quoted(name));
          // Dropped because a missing file left at the head would hold up the requests behind it.
          m_lstWavQueue.pop_front();
        } else {
          const std::int64_t since = MillisecondsSince(m_dtLastPlay);
          const std::int64_t remaining = m_nLastMsToPlay - since;
          if (name != m_strPlaying) {
            // Another sound is still playing, so the head stays queued. If 1950 ms of a 2000 ms
            // sound have passed, 50 remain and the wait is raised to 100 ms.
            interval = std::clamp(remaining, c_nMinWait, c_nMaxWait);
          } else {
            // A repeat of the last sound is dropped rather than played again: after a 2000 ms
            // sound, up to 11,999 ms from its start. Later than that it stays queued and is
            // retried. The limit for a stuck sound is three lengths, capped at 10,000 ms but not
            // below one length: 2000 ms gives 6000, and 12,000 ms gives 12,000.
            if (remaining >= c_nRepeatWindow) m_lstWavQueue.pop_front();
            // A sound that plays far beyond its length is stuck.
            if (since > std::max(m_nLastMsToPlay, std::min(3 * m_nLastMsToPlay, c_nMaxWait))) m_Output.PlaySound("");
            interval = std::max(remaining, c_nMinRepeatWait);
            AppendLogVelmar("TSoundManager.ProcessQueue: [SameFile] | File={} LastPlayed={} Duration={}ms",
                            Quoted(name), DateTimeToLogStr(m_dtLastPlay), ms);
          }
        }
        // A timer without an interval would never fire again.
        m_tmPlayTimer.SetInterval(static_cast<std::uint32_t>(std::clamp<std::int64_t>(interval, 1, UINT32_MAX)));
        // Armed even when the last request was just taken off, so one more pass runs and finds
        // nothing.
        m_tmPlayTimer.SetEnabled(true);
        AppendLogVelmar("TSoundManager.ProcessQueue: [Finish] | File={} Status={} LastPlayed={}", Quoted(name),
                        PlayStatusToString(status), DateTimeToLogStr(m_dtLastPlay));
      },
      [&](const std::string& error) {
        TExceptionObject::SilentException(this,
                                          "TSoundManager.ProcessQueue : Failed to process sound Queue Error=" + error);
      });
}

TPlayStatus TSoundManager::PlayWavNow(const std::string& strFilename, std::int64_t nMsToPlay) {
  if (MillisecondsSince(m_dtLastLogSound) > c_nDeviceLogInterval) {
    m_dtLastLogSound = Now();
    AudioDevice(m_Output);
  }
  // Checked before playing, so that a refusal by the output on the next line can be read as busy.
  if (strFilename.empty() || !FileExists(strFilename)) return TPlayStatus::pstFileNotExists;
  if (!m_Output.PlaySound(strFilename)) return TPlayStatus::pstBusy;
  // These three values change together and only on success; after a busy result they still
  // describe the sound that ProcessQueue is waiting for.
  m_dtLastPlay = Now();
  m_nLastMsToPlay = nMsToPlay;
  m_strPlaying = strFilename;
  AppendLogVelmar("TSoundManager.PlayWavNow: [Success] | File={} At={} Duration={}ms", Quoted(strFilename),
                  DateTimeToLogStr(m_dtLastPlay), nMsToPlay);
  return TPlayStatus::pstOk;
}

// Returns -1 when the length can't be told. A result is cached by path and reused while the file's
// modification time is unchanged; failures are not cached, so such a file is read again on the
// next try.
std::int64_t TSoundManager::EstimateMillisecondsToPlay(const std::string& strFile) {
  const auto info = GetFileInfo(strFile);
  if (strFile.empty() || !info || info->bDirectory) return -1;
  if (const auto cached = m_dicWavFiles.find(strFile);
      cached != m_dicWavFiles.end() && cached->second.dtiRec == info->dtModified) {
    return cached->second.nMilliToPlay;
  }
  TWavFormat wav;
  if (LoadWavFile(strFile, wav) != 0 || !wav.bHasFormat || !wav.bHasData) return -1;
  // A sample rate of 0 would divide by zero. For example, 22,050 frames at 44,100 per second give
  // 500 ms.
  const auto rate = std::max<std::uint32_t>(wav.nSampleRate, 1);
  const std::int64_t ms = Round(static_cast<double>(wav.SampleFrames()) / rate * 1000.0);
  m_dicWavFiles[strFile] = {ms, info->dtModified};
  return ms;
}

std::int32_t TSoundManager::LoadWavFile(const std::string& path, TWavFormat& wav) {
  const auto fail = [&](std::string_view error) {
    AppendLogError("TSoundManager LoadWavFile: Failed to load file={} Error={}", path, error);
    return wav.nCode = 6;
  };
  TBytes bytes;
  if (!Guarded([&] { bytes = ReadFileBytes(path); }, [&](const std::string& error) { fail(error); })) return 6;
  wav = ReadWavFormat(bytes);
  // Tag 1 is PCM, whose samples are counted by frame size in bytes. No channels, or 4 bits in a
  // sample, leaves no whole byte to count by, so the file is refused before SampleFrames is used.
  if (wav.bHasFormat && wav.nFormatTag == 1 && (wav.nChannels == 0 || wav.nBitsPerSample < 8)) {
    return fail(fmt::format("No sample can be counted in {} channels of {} bits", wav.nChannels, wav.nBitsPerSample));
  }
  return wav.nCode;
}

std::string TSoundManager::FindFallbackFileToPlay(const std::string& file) {
  std::string found;
  Guarded(
      [&] {
        const std::string path = JoinPath(SoundFolder(), ExtractFileName(file));
        // Set as the last step, so an exception as well as a missing file returns an empty string.
        if (FileExists(path)) found = path;
      },
      [&](const std::string& error) {
        AppendLogError("TSoundManager.FindFallbackFileToPlay: Could not find a file to play. FileToPlay={} Error={}",
                       file, error);
      });
  return found;
}

void TSoundManager::AudioDevice(IWavOutput& output) {
  Guarded(
      [&] {
        const TAudioDeviceState device = output.DefaultDevice();
        const auto failed = [](std::string_view step, std::int32_t code) {
          AppendLogError("TSoundManager.AudioDevice: [Failed] | Step=\"{}\" HR={}", step, Hex(code));
        };
        // A failed step ends the report. The three readings below are checked separately, so each
        // failure gets its own line, and the summary is written only when all three succeeded.
        if (!device.strFailedStep.empty()) return failed(device.strFailedStep, device.nFailedCode);
        if (!device.Name.bOk) failed("GetValue", device.Name.nCode);
        if (!device.Volume.bOk) failed("GetVolume", device.Volume.nCode);
        if (!device.Mute.bOk) failed("GetMute", device.Mute.nCode);
        if (device.Name.bOk && device.Volume.bOk && device.Mute.bOk) {
          AppendLogVelmar("TSoundManager.AudioDevice: Device={} Volume={} Muted={}", Quoted(device.strName),
                          Round(device.dVolume * 100), BoolToStr(device.bMuted));
        }
      },
      [](const std::string& error) { AppendLogError("TSoundManager.AudioDevice: [Error] | {}", error); });
}

}  // namespace velmar
