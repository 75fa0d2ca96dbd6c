/*
 * Plays PCM WAV files through ALSA and reports the name, volume and mute state of the sound
 * device. ReadWavFormat walks a file's chunks, TWavSamples::Load turns the result into whole
 * frames that lie in the file, and a TVoice feeds those to a device handle from its own thread.
 * TAlsaWavOutput owns the voices, one for PlaySound and others by alias for the text commands, and
 * its lock orders those calls. Replacing or erasing a voice stops it and joins its thread first.
 * The library is loaded at run time, so a machine without it gets failures as results.
 */
#include "platform/wav_output.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace velmar {
namespace {

constexpr std::size_t c_nChunkHeader = 8;
constexpr std::size_t c_nRiffHeader = 12;
constexpr std::uint32_t c_nPcm = 1;
constexpr std::uint32_t c_nFormatSize = 16;
constexpr unsigned c_nLatencyMicros = 200'000;
constexpr snd_pcm_uframes_t c_nFramesAWrite = 2048;

// Little-endian, and without a bounds check: the caller makes sure that both bytes exist. The
// bytes 44 AC give 0xAC44, or 44100.
std::uint16_t Word(TByteSpan bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
std::uint32_t Long(TByteSpan bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Word(bytes, at)) | static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}
// False also when fewer than four bytes are left at that place, so short files need no check of
// their own. The tag must have four characters.
bool TagAt(TByteSpan bytes, std::size_t at, std::string_view tag) {
  return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag.data(), 4) == 0;
}

// Our own error codes of SendCommand.
enum TWavError : std::uint32_t {
  weNone,
  weCannotPlayFile,
  weNoDevice,
  weUnknownAlias,
  weUnknownCommand,
  weAliasInUse,
};

// NOLINTBEGIN(bugprone-macro-parentheses): the macros name members and functions, which cannot be parenthesised.
// The functions that we take from the library.
#define VELMAR_ALSA_FUNCTIONS(X)               \
  X(snd_lib_error_set_handler)                 \
  X(snd_strerror)                              \
  X(snd_pcm_open)                              \
  X(snd_pcm_set_params)                        \
  X(snd_pcm_writei)                            \
  X(snd_pcm_recover)                           \
  X(snd_pcm_drain)                             \
  X(snd_pcm_drop)                              \
  X(snd_pcm_close)                             \
  X(snd_mixer_open)                            \
  X(snd_mixer_attach)                          \
  X(snd_mixer_selem_register)                  \
  X(snd_mixer_load)                            \
  X(snd_mixer_close)                           \
  X(snd_mixer_first_elem)                      \
  X(snd_mixer_elem_next)                       \
  X(snd_mixer_selem_get_name)                  \
  X(snd_mixer_selem_get_playback_volume_range) \
  X(snd_mixer_selem_get_playback_volume)       \
  X(snd_mixer_selem_has_playback_switch)       \
  X(snd_mixer_selem_get_playback_switch)       \
  X(snd_card_next)                             \
  X(snd_card_get_name)

// libasound, loaded at first use. Without it every sound fails and nothing else happens.
struct TAlsa {
// Each function becomes a pointer member of the same name and type. The decltype does not evaluate
// the function, so nothing here has to be linked against the library.
#define VELMAR_ALSA(name) decltype(&::name) name = nullptr;
  VELMAR_ALSA_FUNCTIONS(VELMAR_ALSA)
#undef VELMAR_ALSA
  bool bLoaded = false;

  static const TAlsa& Get() {
    // Loaded once, under the language's guard for local statics. A failed load is kept as well and
    // is not tried again.
    static const TAlsa alsa = Load();
    return alsa;
  }

 private:
  // The library's handler type is a C variadic function.
  static void Quiet(const char*, int, const char*, int, const char*, ...) {}  // NOLINT(cert-dcl50-cpp)

  static TAlsa Load() {
    TAlsa alsa;
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return alsa;
    bool all = true;
    const auto take = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      // One missing symbol spoils the whole table, so that code which has seen bLoaded may call
      // any member without testing it.
      all = all && function != nullptr;
    };
#define VELMAR_ALSA(name) take(alsa.name, #name);
    VELMAR_ALSA_FUNCTIONS(VELMAR_ALSA)
#undef VELMAR_ALSA
    // The library is kept for the rest of the process: sounds may still be playing as it ends.
    if (!all) return TAlsa{};
    // Its messages would go to the host's standard error.
    alsa.snd_lib_error_set_handler(&Quiet);
    alsa.bLoaded = true;
    return alsa;
  }
};
// NOLINTEND(bugprone-macro-parentheses)
#undef VELMAR_ALSA_FUNCTIONS

// WAV keeps 8-bit samples unsigned and the wider ones signed. 24-bit samples are packed in three
// bytes, hence S24_3LE and not the four-byte S24_LE. Other depths have no value and are refused by
// Load, which lets Play dereference the result.
std::optional<snd_pcm_format_t> SampleFormat(const TWavFormat& format) {
  switch (format.nBitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return std::nullopt;
  }
}

// A file read for playing, with the samples that lie in it.
struct TWavSamples {
  TWavFormat Format;
  TBytes Bytes;
  std::size_t nFrames = 0;
  std::size_t nFrameSize = 0;

  static std::optional<TWavSamples> Load(const std::string& path) {
    TWavSamples samples;
    try {
      samples.Bytes = ReadFileBytes(path);
    } catch (...) {
      // A file that cannot be read ends like one that cannot be played: no samples, and no
      // exception for the caller.
      return std::nullopt;
    }
    samples.Format = ReadWavFormat(samples.Bytes, TWavReading::wrLenient);
    const auto& f = samples.Format;
    if (f.nCode != 0 || !f.bHasData || !SampleFormat(f) || f.nSampleRate == 0) return std::nullopt;
    // One sample for each channel: 16-bit stereo takes 2 * 2 = 4 bytes.
    samples.nFrameSize = std::size_t{f.nChannels} * (f.nBitsPerSample / 8);
    // The header's size may claim more than a cut-off file holds, so the smaller of the two
    // counts. The subtraction cannot wrap, because ReadWavFormat notes a data chunk only when its
    // whole header lies in the file.
    const std::size_t available = std::min<std::size_t>(f.nDataSize, samples.Bytes.size() - f.nDataOffset);
    // A partial frame at the end is dropped: 1002 bytes of 4-byte frames give 250.
    samples.nFrames = available / samples.nFrameSize;
    return samples;
  }

  std::uint32_t LengthMs() const { return static_cast<std::uint32_t>(nFrames * 1000 / Format.nSampleRate); }
};

// One sound with its own device handle, played on a thread of its own from where it stands.
class TVoice {
 public:
  explicit TVoice(TWavSamples samples) : m_Samples(std::move(samples)) {}
  ~TVoice() { Stop(); }

  bool Play() {
    // The old thread must be joined before m_bStop is cleared below, or it would play on, and
    // before m_Thread is assigned, since assigning to a joinable std::thread ends the process.
    // That holds for a sound that ended by itself too.
    Stop();
    const TAlsa& alsa = TAlsa::Get();
    if (!alsa.bLoaded) return false;
    snd_pcm_t* pcm = nullptr;
    if (alsa.snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return false;
    const auto& f = m_Samples.Format;
    // The 1 lets the library resample when the device does not offer the file's rate.
    if (alsa.snd_pcm_set_params(pcm, *SampleFormat(f), SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSampleRate, 1,
                                c_nLatencyMicros) < 0) {
      alsa.snd_pcm_close(pcm);
      return false;
    }
    // A voice that was stopped goes on from where it stood; one that had reached its end starts
    // again.
    if (m_nPosition >= m_Samples.nFrames) m_nPosition = 0;
    m_bStop = false;
    // Set before the thread starts: set afterwards, it could overwrite the false of a thread that
    // has already finished.
    m_bPlaying = true;
    m_Thread = std::thread([this, pcm] { Run(pcm); });
    return true;
  }

  // Returns once the thread has ended, so it may wait for a write under way, or for the rest of
  // the buffer when the thread is already draining. Does no harm when nothing plays.
  void Stop() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    m_bPlaying = false;
  }

  void Rewind() {
    Stop();
    m_nPosition = 0;
  }

  bool Playing() const { return m_bPlaying; }
  std::uint32_t LengthMs() const { return m_Samples.LengthMs(); }

 private:
  // Runs on the voice's thread and owns the handle, which it closes on every way out of the loop.
  void Run(snd_pcm_t* pcm) {
    const TAlsa& alsa = TAlsa::Get();
    const std::uint8_t* data = m_Samples.Bytes.data() + m_Samples.Format.nDataOffset;
    while (!m_bStop && m_nPosition < m_Samples.nFrames) {
      const auto count = std::min<snd_pcm_uframes_t>(c_nFramesAWrite, m_Samples.nFrames - m_nPosition);
      auto written = alsa.snd_pcm_writei(pcm, data + m_nPosition * m_Samples.nFrameSize, count);
      // After an underrun or a suspend, recover gives 0: the position stays, and the next turn
      // writes the same frames again. An error that it cannot mend comes back negative and ends
      // the sound.
      if (written < 0) written = alsa.snd_pcm_recover(pcm, static_cast<int>(written), 1);
      if (written < 0) break;
      m_nPosition += static_cast<std::size_t>(written);
    }
    // A stopped sound falls silent at once, as drop discards what is buffered. Otherwise drain
    // waits until the buffer has been played, so that Playing() stays true until then.
    if (m_bStop) {
      alsa.snd_pcm_drop(pcm);
    } else {
      alsa.snd_pcm_drain(pcm);
    }
    alsa.snd_pcm_close(pcm);
    m_bPlaying = false;
  }

  TWavSamples m_Samples;
  // Counts frames, not bytes, and outlives the thread, so that the next Play can resume from it.
  std::atomic<std::size_t> m_nPosition = 0;
  std::atomic<bool> m_bStop = false;
  std::atomic<bool> m_bPlaying = false;
  std::thread m_Thread;
};

class TAlsaWavOutput final : public IWavOutput {
 public:
  ~TAlsaWavOutput() override {
    const std::lock_guard lock(m_Lock);
    m_Single.reset();
    m_dctVoices.clear();
  }

  bool PlaySound(const std::string& path) override {
    const std::lock_guard lock(m_Lock);
    // The earlier sound ends even if the new file turns out to be unplayable. An empty path asks
    // for no more than this.
    m_Single.reset();
    if (path.empty()) return true;
    auto samples = TWavSamples::Load(path);
    if (!samples) return false;
    auto voice = std::make_unique<TVoice>(std::move(*samples));
    // The thread holds the voice's address. Moving the unique_ptr below leaves the voice itself
    // where it is.
    if (!voice->Play()) return false;
    m_Single = std::move(voice);
    return true;
  }

  std::uint32_t SendCommand(std::string_view command, std::string& reply) override {
    reply.clear();
    const std::lock_guard lock(m_Lock);
    std::istringstream in{std::string(command)};
    std::string verb;
    in >> verb;
    // Handled first, because its alias comes after the path; in the other commands the alias is
    // the second word.
    if (verb == "open") return Open(in);
    std::string alias;
    in >> alias;
    const auto found = m_dctVoices.find(alias);
    // Looked up before the verb is judged, so an unknown verb with an unknown alias gives this
    // code. A missing alias ends here too, since Open refuses empty ones.
    if (found == m_dctVoices.end()) return weUnknownAlias;
    TVoice& voice = *found->second;
    if (verb == "play") return voice.Play() ? weNone : weNoDevice;
    if (verb == "stop") return voice.Stop(), weNone;
    // Also stops the sound; it takes a new "play" to hear it from the start.
    if (verb == "seek") return voice.Rewind(), weNone;
    if (verb == "close") return m_dctVoices.erase(found), weNone;
    if (verb == "status") {
      std::string item;
      in >> item;
      if (item == "length") return reply = std::to_string(voice.LengthMs()), weNone;
      if (item == "mode") return reply = voice.Playing() ? "playing" : "stopped", weNone;
    }
    return weUnknownCommand;
  }

  std::string ErrorText(std::uint32_t code) override {
    switch (code) {
      case weNone: return "";
      case weCannotPlayFile: return "The file cannot be played";
      case weNoDevice: return "No sound device can play it";
      case weUnknownAlias: return "No sound is open under that alias";
      case weAliasInUse: return "The alias is in use";
      default: return "The command is not known";
    }
  }

  TAudioDeviceState DefaultDevice() override;

 private:
  // open "PATH" type waveaudio alias A
  std::uint32_t Open(std::istringstream& in) {
    std::string path;
    std::string word;
    in >> std::ws;
    if (in.peek() != '"') return weUnknownCommand;
    in.get();
    // Up to the closing quote, so the path may hold spaces.
    std::getline(in, path, '"');
    std::string alias;
    while (in >> word) {
      // Other words, such as the type and its value, are passed over.
      if (word == "alias") in >> alias;
    }
    if (alias.empty()) return weUnknownCommand;
    if (m_dctVoices.contains(alias)) return weAliasInUse;
    auto samples = TWavSamples::Load(path);
    if (!samples) return weCannotPlayFile;
    m_dctVoices.emplace(alias, std::make_unique<TVoice>(std::move(*samples)));
    return weNone;
  }

  std::mutex m_Lock;
  std::unique_ptr<TVoice> m_Single;
  std::map<std::string, std::unique_ptr<TVoice>> m_dctVoices;
};

// Takes no lock: the mixer is its own, and no member is touched.
TAudioDeviceState TAlsaWavOutput::DefaultDevice() {
  TAudioDeviceState state;
  const TAlsa& alsa = TAlsa::Get();
  if (!alsa.bLoaded) {
    state.strFailedStep = "dlopen";
    state.nFailedCode = -ENOENT;
    return state;
  }
  snd_mixer_t* mixer = nullptr;
  // Ends the query at the step that failed, and closes the mixer if it was opened.
  const auto fail = [&](const char* step, int code) {
    state.strFailedStep = step;
    state.nFailedCode = code;
    if (mixer) alsa.snd_mixer_close(mixer);
    return state;
  };
  if (const int code = alsa.snd_mixer_open(&mixer, 0); code < 0) return fail("snd_mixer_open", code);
  if (const int code = alsa.snd_mixer_attach(mixer, "default"); code < 0) return fail("snd_mixer_attach", code);
  if (const int code = alsa.snd_mixer_selem_register(mixer, nullptr, nullptr); code < 0) {
    return fail("snd_mixer_selem_register", code);
  }
  if (const int code = alsa.snd_mixer_load(mixer); code < 0) return fail("snd_mixer_load", code);
  snd_mixer_elem_t* master = alsa.snd_mixer_first_elem(mixer);
  // The volume and the mute switch are read from the control named "Master"; without one there is
  // nothing to report.
  while (master && std::strcmp(alsa.snd_mixer_selem_get_name(master), "Master") != 0) {
    master = alsa.snd_mixer_elem_next(master);
  }
  if (!master) return fail("Master", -ENOENT);

  int card = -1;
  char* name = nullptr;
  // Starting from -1 this gives the first card, and leaves -1 when there is none. The name then
  // stays null and bOk false, even though the code is no error.
  state.Name.nCode = alsa.snd_card_next(&card);
  if (state.Name.nCode >= 0 && card >= 0) state.Name.nCode = alsa.snd_card_get_name(card, &name);
  state.Name.bOk = state.Name.nCode >= 0 && name != nullptr;
  if (state.Name.bOk) state.strName = name;
  std::free(name);  // NOLINT(cppcoreguidelines-no-malloc): the library allocates it

  long minimum = 0;
  long maximum = 0;
  long volume = 0;
  state.Volume.nCode = alsa.snd_mixer_selem_get_playback_volume_range(master, &minimum, &maximum);
  if (state.Volume.nCode >= 0) {
    state.Volume.nCode = alsa.snd_mixer_selem_get_playback_volume(master, SND_MIXER_SCHN_FRONT_LEFT, &volume);
  }
  state.Volume.bOk = state.Volume.nCode >= 0;
  if (state.Volume.bOk && maximum > minimum) {
    // Scales the mixer's own range to 0 to 1: 30 in a range of 0 to 120 gives 0.25. An empty range
    // is skipped, as it would divide by zero.
    state.dVolume = static_cast<double>(volume - minimum) / static_cast<double>(maximum - minimum);
  }
  // A control without a switch cannot be muted, so it counts as on.
  int on = 1;
  if (alsa.snd_mixer_selem_has_playback_switch(master)) {
    state.Mute.nCode = alsa.snd_mixer_selem_get_playback_switch(master, SND_MIXER_SCHN_FRONT_LEFT, &on);
  }
  state.Mute.bOk = state.Mute.nCode >= 0;
  state.bMuted = on == 0;
  alsa.snd_mixer_close(mixer);
  return state;
}

}  // namespace

std::uint64_t TWavFormat::SampleFrames() const {
  if (!bHasFormat || !bHasData || nChannels == 0 || nBitsPerSample < 8) return 0;
  // Goes by the size in the header, which a cut-off file may not hold. 176400 bytes of 16-bit
  // stereo give 176400 / 2 / 2 = 44100 frames.
  return std::uint64_t{nDataSize} / nChannels / (nBitsPerSample / 8);
}

TWavFormat ReadWavFormat(TByteSpan file, TWavReading reading) {
  TWavFormat format;
  if (!TagAt(file, 0, "RIFF")) return format.nCode = 1, format;
  if (!TagAt(file, 8, "WAVE")) return format.nCode = 2, format;
  std::size_t at = c_nRiffHeader;
  // Ends as soon as both chunks are known, in either order. In the plain layout "fmt " starts at
  // 12, its 16 bytes end at 36, and the samples start at 44.
  while (at + c_nChunkHeader <= file.size() && !(format.bHasFormat && format.bHasData)) {
    const std::uint32_t size = Long(file, at + 4);
    const std::size_t body = at + c_nChunkHeader;
    if (TagAt(file, at, "fmt ")) {
      // The lenient reading accepts longer format chunks and uses their first 16 bytes.
      if (reading == TWavReading::wrStrict ? size != c_nFormatSize : size < c_nFormatSize) {
        return format.nCode = 3, format;
      }
      if (body + c_nFormatSize > file.size()) return format.nCode = 6, format;
      format.nFormatTag = Word(file, body);
      if (format.nFormatTag != c_nPcm) return format.nCode = 5, format;
      format.nChannels = Word(file, body + 2);
      format.nSampleRate = Long(file, body + 4);
      format.nByteRate = Long(file, body + 8);
      format.nBlockAlign = Word(file, body + 12);
      format.nBitsPerSample = Word(file, body + 14);
      format.bHasFormat = true;
    } else if (TagAt(file, at, "data")) {
      format.nDataOffset = body;
      format.nDataSize = size;
      format.bHasData = true;
    } else if (reading == TWavReading::wrStrict) {
      return format.nCode = 6, format;
    }
    // Players pass over the byte that pads a chunk to an even size; the estimate's rules do not.
    const std::uint64_t pad = reading == TWavReading::wrLenient ? size & 1 : 0;
    // In 64 bits, so that a huge size cannot wrap round and send the walk backwards. A chunk that
    // runs past the end stops the walk without an error; a data chunk has been noted by then.
    // Callers must therefore look at bHasFormat and bHasData as well as the code.
    const std::uint64_t next = std::uint64_t{body} + size + pad;
    if (next > file.size()) break;
    at = static_cast<std::size_t>(next);
  }
  // Keeps zero channels or less than a byte per sample from reaching Load, which divides by the
  // frame size.
  if (format.bHasFormat && (format.nChannels == 0 || format.nBitsPerSample < 8)) format.nCode = 6;
  return format;
}

std::unique_ptr<IWavOutput> CreateWavOutput() { return std::make_unique<TAlsaWavOutput>(); }

}  // namespace velmar
