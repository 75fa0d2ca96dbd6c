/*
 * Plays wave files by sending text commands to the output, each opened device addressed by its own
 * alias. Play looks for a running entry of the same path and, when there is none, opens, measures,
 * starts and records a new device. OnCleanupTimer later closes recorded devices and drops their
 * entries. Both judge first by recorded start and length whether a sound is running; cleanup asks
 * the device only after that. m_scLock guards the list and the alias counter.
 */
#include "periphery/sound/mixing_sound_manager.h"

#include <fmt/format.h>

#include "logging/log.h"
#include "periphery/sound/sound_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::uint32_t c_nCleanupInterval = 200;
constexpr std::int64_t c_nDurationSlack = 50;
constexpr std::int64_t c_nLongestOpen = 30'000;
constexpr std::int64_t c_nDeviceLogInterval = 30'000;

std::int64_t MillisecondsSince(TDateTime start) { return MilliSecondsBetween(Now(), start); }

}  // namespace

TMixingSoundManager::TMixingSoundManager(IWavOutput& output)
    : m_Output(output),
      m_tmrCleanupTimer(TVelmarTimer::Disabled("TMixingSoundManager.m_tmrCleanupTimer", c_nCleanupInterval,
                                               [this] { OnCleanupTimer(); })) {
  // Enabled in the body because m_scLock is declared after the timer: by now the mutex that
  // OnCleanupTimer takes has been constructed.
  m_tmrCleanupTimer.SetEnabled(true);
}

std::vector<TActiveSound> TMixingSoundManager::ActiveSounds() const {
  const std::lock_guard lock(m_scLock);
  return m_lstActiveSounds;
}

std::uint32_t TMixingSoundManager::Command(const std::string& command, std::string* reply) {
  std::string ignored;
  return m_Output.SendCommand(command, reply ? *reply : ignored);
}

std::string TMixingSoundManager::NextAlias() {
  const std::lock_guard lock(m_scLock);
  return "Snd_" + std::to_string(++m_nSequence);
}

TMixingSoundManager::TMode TMixingSoundManager::GetMode(const std::string& alias) {
  std::string reply;
  if (Command(fmt::format("status {} mode", alias), &reply) != 0) return TMode::mdUnknown;
  const std::string mode = LowerCase(reply);
  if (mode == "playing") return TMode::mdPlaying;
  if (mode == "stopped") return TMode::mdStopped;
  if (mode == "paused") return TMode::mdPaused;
  return TMode::mdUnknown;
}

std::int32_t TMixingSoundManager::GetLength(const std::string& alias) {
  std::string reply;
  if (Command(fmt::format("status {} length", alias), &reply) != 0) return 0;
  return StrToIntDef(reply, 0);
}

// A length of 0 is never within its duration, and neither is the start of 0 that a failed restart
// leaves. A sound of 1200 ms counts as running up to 1249 ms after its start.
bool TMixingSoundManager::IsWithinDuration(const TActiveSound& sound) {
  return sound.m_nSoundDuration > 0 &&
         MillisecondsSince(sound.m_dtStartTime) < sound.m_nSoundDuration + c_nDurationSlack;
}

std::string TMixingSoundManager::GetCompleteFilePath(const std::string& file) {
  const std::string path = JoinPath(SoundFolder(), ExtractFileName(file));
  return FileExists(path) ? path : std::string();
}

bool TMixingSoundManager::Play(const std::string& strFilename, bool bFallBack, bool bPrioritizeNew) {
  std::string path = strFilename;
  if (bFallBack) {
    path = GetCompleteFilePath(strFilename);
    if (path != strFilename) {
      AppendLogVelmar("TMixingSoundManager.Play: [Fallback] | File=\"{}\" Fallback=\"{}\"", strFilename, path);
    }
  }
  if (path.empty() || !FileExists(path)) {
    AppendLogError("TMixingSoundManager.Play: Arquivo de som não encontrado: {}", path);
    return false;
  }
  bool found = false;
  {
    const std::lock_guard lock(m_scLock);
    for (auto& sound : m_lstActiveSounds) {
      if (!SameText(sound.m_strFilename, path) || !IsWithinDuration(sound)) continue;
      found = true;
      // The flag stored when the device was opened decides, not this call's bPrioritizeNew.
      // Without the seek, play would go on from where the stop left the device.
      if (sound.m_bStopOnRepeat) {
        Command("stop " + sound.m_strAlias);
        Command(fmt::format("seek {} to start", sound.m_strAlias));
        sound.m_dtStartTime = Now();
        if (Command("play " + sound.m_strAlias) != 0) sound.m_dtStartTime = 0;
      }
      break;
    }
  }
  if (MillisecondsSince(m_dtLastLogSound) > c_nDeviceLogInterval) {
    m_dtLastLogSound = Now();
    TSoundManager::AudioDevice(m_Output);
  }
  if (found) return true;

  const std::string alias = NextAlias();
  const std::string open = fmt::format("open \"{}\" type waveaudio alias {}", path, alias);
  if (const std::uint32_t error = Command(open); error != 0) {
    AppendLogError("TMixingSoundManager.Play: MCI Error Open: {} | Cmd={}", m_Output.ErrorText(error), open);
    // A sound played this way gets no entry, so a repeat of it is not recognised and the timer has
    // nothing to close.
    if (!m_Output.PlaySound(path)) return false;
    AppendLogVelmar("TMixingSoundManager.Play: [PlaySound Fallback] | File=\"{}\"", path);
    return true;
  }
  const std::int32_t duration = GetLength(alias);
  const TDateTime start = Now();
  if (const std::uint32_t error = Command("play " + alias); error != 0) {
    // No entry is recorded yet, so the timer would never close this device.
    Command("close " + alias);
    AppendLogError("TMixingSoundManager.Play: MCI Error Play: {}", m_Output.ErrorText(error));
    return false;
  }
  {
    const std::lock_guard lock(m_scLock);
    m_lstActiveSounds.push_back({alias, start, path, duration, bPrioritizeNew});
  }
  AppendLogVelmar("TMixingSoundManager.Play: Alarme tocado com sucesso: {} ({} ms)", ExtractFileName(path), duration);
  return true;
}

void TMixingSoundManager::OnCleanupTimer() {
  const std::lock_guard lock(m_scLock);
  for (auto it = m_lstActiveSounds.end(); it != m_lstActiveSounds.begin();) {
    // Going from the back, erase returns the position after the removed entry, and this step then
    // reaches one not yet visited.
    --it;
    if (IsWithinDuration(*it)) continue;
    // A failed status query reads as not stopped, so that device stays open until 30,000 ms after
    // its start. A sound of 45,000 ms is not cut off there, because its known length is tested
    // first.
    if (GetMode(it->m_strAlias) != TMode::mdStopped && MillisecondsSince(it->m_dtStartTime) <= c_nLongestOpen) continue;
    Command("close " + it->m_strAlias);
    it = m_lstActiveSounds.erase(it);
  }
}

}  // namespace velmar
