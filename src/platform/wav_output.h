// PCM WAV files on the machine's sound device, and the reading of their headers. The sound managers of the files
// thread take an IWavOutput, so that tests pass one of their own; TAlsaWavOutput plays on ALSA's default device, with
// libasound loaded at its first use, so that a host without sound still loads the library. Every member of
// TAlsaWavOutput may be called from any thread; each sound plays on a thread of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velmar {

// What the header of a RIFF WAVE file says. `nCode` is 0 when the file is usable, else why not: 1 no RIFF tag, 2 no
// WAVE tag, 3 a "fmt " chunk not of 16 bytes, 5 not PCM, 6 another chunk, or a format that cannot be counted.
struct TWavFormat {
  std::int32_t nCode = 0;
  std::uint16_t nFormatTag = 0;
  std::uint16_t nChannels = 0;
  std::uint32_t nSampleRate = 0;
  std::uint32_t nByteRate = 0;
  std::uint16_t nBlockAlign = 0;
  std::uint16_t nBitsPerSample = 0;
  bool bHasFormat = false;
  bool bHasData = false;
  std::size_t nDataOffset = 0;  // of the sample data in the file
  std::uint32_t nDataSize = 0;  // as the chunk claims it

  // Data size / channels / bytes a sample; 0 unless both chunks were seen.
  std::uint64_t SampleFrames() const;
};

enum class TWavReading : std::uint8_t {
  wrStrict,   // the rules of the play-time estimate: anything but "fmt " of 16 bytes and "data" fails
  wrLenient,  // for playing: a longer "fmt " and other chunks are passed over
};

// Reads the chunks until both "fmt " and "data" were seen or the bytes end. Never throws.
TWavFormat ReadWavFormat(TByteSpan file, TWavReading reading = TWavReading::wrStrict);

// The default output device as the log shows it. A step that failed is named with the library's error code.
struct TAudioDeviceState {
  std::string strFailedStep;  // of the chain that finds the device; empty when it was found
  std::int32_t nFailedCode = 0;
  struct TRead {
    bool bOk = false;
    std::int32_t nCode = 0;
  };
  TRead Name, Volume, Mute;
  std::string strName;
  double dVolume = 0;  // 0 to 1
  bool bMuted = false;
};

class IWavOutput {
 public:
  virtual ~IWavOutput() = default;

  // One sound at a time, as the system's simple player: starts the file and returns at once, stopping what played
  // before. An empty path only stops. False when the file cannot be played now.
  virtual bool PlaySound(const std::string& path) = 0;
  // A command of the media control interface, for sounds that play together: "open \"PATH\" type waveaudio alias A",
  // "play A", "stop A", "seek A to start", "close A", "status A length" (ms) and "status A mode". 0, or an error
  // code; `reply` gets the answer of a status.
  virtual std::uint32_t SendCommand(std::string_view command, std::string& reply) = 0;
  virtual std::string ErrorText(std::uint32_t code) = 0;
  virtual TAudioDeviceState DefaultDevice() = 0;
};

// The machine's output.
std::unique_ptr<IWavOutput> CreateWavOutput();

}  // namespace velmar
