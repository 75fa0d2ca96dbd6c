// The two sound managers over an output that the test plays: the queued player, which waits for each sound to end,
// and the mixing one, which opens a device for each sound.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "periphery/sound/mixing_sound_manager.h"
#include "periphery/sound/sound_manager.h"
#include "platform/files.h"
#include "sandbox/wire.h"
#include "support/log_capture.h"
#include "support/loops.h"
#include "support/temp_data_folder.h"
#include "support/test_clock.h"

namespace velmar::test {
namespace {

using namespace std::chrono_literals;
using sandbox::TFields;

// Describes one test file. The defaults give 4000 bytes at 8000 × 2 bytes a second, so 250 ms, and
// the tests below count on that length. The string views don't own their text; literals are fine
// here because they outlive the shape.
struct TWavShape {
  std::uint32_t nFormatSize = 16;
  std::uint16_t nFormatTag = 1;
  std::uint16_t nChannels = 1;
  std::uint32_t nSampleRate = 8000;
  std::uint16_t nBits = 16;
  std::uint32_t nDataSize = 4000;
  std::string_view strExtraChunk;  // before "fmt "
  std::string_view strRiff = "RIFF";
  std::string_view strWave = "WAVE";
};

// Builds the chunks first because the RIFF size in front of them depends on their total: it covers
// the "WAVE" tag (4 bytes) plus all the chunks. The tags are written as given, so a shape can
// spoil one of them and leave the rest intact.
TBytes Wav(const TWavShape& shape) {
  TFields chunks;
  // A tag, a length of 2 and two zero bytes: a well-formed chunk that pushes "fmt " away from its
  // usual place.
  if (!shape.strExtraChunk.empty()) chunks.Raw(shape.strExtraChunk).U32(2).U16(0);
  chunks.Raw("fmt ").U32(shape.nFormatSize).U16(shape.nFormatTag).U16(shape.nChannels).U32(shape.nSampleRate);
  chunks.U32(shape.nSampleRate * shape.nChannels * shape.nBits / 8)
      .U16(shape.nChannels * shape.nBits / 8)
      .U16(shape.nBits);
  // Pads a longer format chunk so that its body matches the declared size. nFormatSize is unsigned
  // and must be at least 16, or the subtraction wraps to a huge count.
  chunks.Zeros(shape.nFormatSize - 16);
  chunks.Raw("data").U32(shape.nDataSize).Zeros(shape.nDataSize);
  return TFields().Raw(shape.strRiff).U32(chunks.Size() + 4).Raw(shape.strWave).Append(chunks).Bytes();
}

// Records what it is asked and answers as the test says. Aliases stay "playing" until the test stops them.
class TFakeWavOutput final : public IWavOutput {
 public:
  // The path is recorded even when the answer is false, so lstPlayed counts attempts, not sounds
  // heard. An empty path is accepted even while busy; the queued player sends one to stop a stuck
  // sound.
  bool PlaySound(const std::string& path) override {
    lstPlayed.push_back(path);
    return path.empty() || !bBusy;
  }
  std::uint32_t SendCommand(std::string_view command, std::string& reply) override {
    lstCommands.emplace_back(command);
    const std::string text(command);
    // In an open command the alias is the last word. A refused open returns before the alias is
    // entered in dctModes.
    if (text.starts_with("open")) {
      if (bOpenFails) return 263;
      const std::string alias = text.substr(text.rfind(' ') + 1);
      dctModes[alias] = "stopped";
      return 0;
    }
    const auto space = text.find(' ');
    // In the other commands the alias is the second word. For "play Snd_1" the second find gives
    // npos, and substr cuts the oversized count at the end of the text, leaving "Snd_1".
    const std::string alias = text.substr(space + 1, text.find(' ', space + 1) - space - 1);
    if (text.starts_with("play")) dctModes[alias] = "Playing";
    if (text.ends_with("length")) {
      // A negative nLength makes the length query fail and leaves the reply untouched.
      if (nLength < 0) return 277;
      reply = std::to_string(nLength);
    }
    if (text.ends_with("mode")) reply = dctModes[alias];
    return 0;
  }
  std::string ErrorText(std::uint32_t code) override { return "error " + std::to_string(code); }
  TAudioDeviceState DefaultDevice() override { return Device; }

  std::vector<std::string> lstPlayed;
  std::vector<std::string> lstCommands;
  std::map<std::string, std::string> dctModes;
  bool bBusy = false;
  bool bOpenFails = false;
  std::int32_t nLength = 1000;
  TAudioDeviceState Device{
      .Name = {true, 0}, .Volume = {true, 0}, .Mute = {true, 0}, .strName = "Card", .dVolume = 0.75};
};

// Each test creates its manager as a local, so the manager is gone before the output, clock and
// folder it works with.
class Sounds : public testing::Test {
 protected:
  std::string WriteWav(std::string_view name, const TWavShape& shape = {}) {
    const std::string path = m_Folder.Path(name);
    ReplaceFile(path, Wav(shape));
    return path;
  }

  TTempDataFolder m_Folder;
  TLogCapture m_Log;
  TTestClock m_Clock{45'000.5};
  TFakeWavOutput m_Output;
};

TEST_F(Sounds, TheHeaderSaysHowLongAFilePlaysOrWhyItCannot) {
  struct TCase {
    std::string_view name;
    TWavShape shape;
    std::int32_t nCode;
    std::int64_t nMs;
  };
  // Every failing case departs from the default shape in one field, so its code can come only from
  // that field. Stereo at 8 bits takes 22050 bytes a second: 4000 / 22050 is 181.4 ms, cut to 181.
  // Whatever the code, the estimate for a failed load is -1.
  const TCase cases[] = {
      {"mono 16 bits", {}, 0, 250},                                                   // 2000 frames at 8 kHz
      {"stereo 8 bits", {.nChannels = 2, .nSampleRate = 11025, .nBits = 8}, 0, 181},  // 181.4
      {"no RIFF", {.strRiff = "RIFX"}, 1, -1},
      {"no WAVE", {.strWave = "AVI "}, 2, -1},
      {"fmt of 18 bytes", {.nFormatSize = 18}, 3, -1},
      {"not PCM", {.nFormatTag = 3}, 5, -1},
      {"another chunk", {.strExtraChunk = "LIST"}, 6, -1},
      {"no channels", {.nChannels = 0}, 6, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteWav(std::string(c.name) + ".wav", c.shape);
    TWavFormat wav;
    EXPECT_EQ(TSoundManager::LoadWavFile(path, wav), c.nCode);
    TSoundManager manager(m_Output);
    EXPECT_EQ(manager.EstimateMillisecondsToPlay(path), c.nMs);
  }
  EXPECT_TRUE(m_Log.Contains("TSoundManager LoadWavFile: Failed to load file="));
  TSoundManager manager(m_Output);
  EXPECT_EQ(manager.EstimateMillisecondsToPlay(m_Folder.Path("missing.wav")), -1);
}

TEST_F(Sounds, QueuedSoundsPlayOneAfterAnotherAndTheSeventeenthIsDropped) {
  TSoundManager manager(m_Output);
  const std::string first = WriteWav("first.wav");  // 250 ms
  // The 18-byte format chunk is refused by the loader, so this file has no estimate although it
  // exists and is handed to the output.
  const std::string second = WriteWav("second.wav", {.nFormatSize = 18});
  manager.QueueWavToPlay(first, false);
  // One plus fifteen fills the 16 places. The same path may wait many times over: repeats are not
  // filtered when they are queued.
  for (int i = 0; i < 15; ++i) manager.QueueWavToPlay(second, false);
  manager.QueueWavToPlay("extra.wav", false);
  EXPECT_TRUE(
      m_Log.Contains("TSoundManager.QueueWavToPlay: Failed to queue sound extra.wav queue is full. QueueSize=16"));
  EXPECT_EQ(manager.QueueSize(), 16U);

  manager.ProcessQueue();
  ASSERT_EQ(m_Output.lstPlayed, std::vector<std::string>{first});
  EXPECT_EQ(manager.PlayTimer().Interval(), 250U);
  // The first sound's 250 ms are split as 249 + 1 to pin the exact moment. The second sound starts
  // from the timer, with no call to ProcessQueue here.
  m_Clock.RunFor(249ms);
  EXPECT_EQ(m_Output.lstPlayed.size(), 1U);
  m_Clock.RunFor(1ms);
  ASSERT_EQ(m_Output.lstPlayed.size(), 2U);
  EXPECT_EQ(m_Output.lstPlayed[1], second);
  // No estimate: it plays for the default.
  EXPECT_TRUE(m_Log.Contains("[EstimateFail] | File=\"" + second + "\" Default=500ms"));
  EXPECT_EQ(manager.PlayTimer().Interval(), 500U);
}

TEST_F(Sounds, TheSameFileAgainIsARepeatAndAStuckSoundIsStopped) {
  TSoundManager manager(m_Output);
  const std::string ding = WriteWav("ding.wav", {.nDataSize = 16'000});  // 1000 ms
  manager.QueueWavToPlay(ding, false);
  manager.ProcessQueue();
  ASSERT_EQ(m_Output.lstPlayed.size(), 1U);

  // From here the output refuses new sounds but still records them, so the refused repeat makes
  // the second entry in lstPlayed.
  m_Output.bBusy = true;
  manager.QueueWavToPlay(ding, false);
  manager.ProcessQueue();
  EXPECT_EQ(manager.QueueSize(), 0U);  // dropped as a repeat
  EXPECT_TRUE(m_Log.Contains("TSoundManager.ProcessQueue: [SameFile] | File=\"" + ding + "\""));
  EXPECT_EQ(m_Output.lstPlayed.size(), 2U);  // nothing stopped yet

  // Three times its length later it is taken for stuck.
  m_Clock.Advance(3001ms);
  // This adds two entries: the third is the refused attempt at the same file, the fourth the empty
  // path that stops the stuck sound.
  manager.QueueWavToPlay(ding, false);
  manager.ProcessQueue();
  ASSERT_EQ(m_Output.lstPlayed.size(), 4U);
  EXPECT_EQ(m_Output.lstPlayed[3], "");

  // Another file waits for the rest of the one playing.
  m_Output.bBusy = false;
  manager.QueueWavToPlay(ding, false);
  manager.ProcessQueue();
  m_Output.bBusy = true;
  m_Clock.Advance(400ms);
  manager.QueueWavToPlay(WriteWav("other.wav"), false);
  manager.ProcessQueue();
  EXPECT_EQ(manager.QueueSize(), 1U);
  // 1000 ms of length less the 400 ms already played.
  EXPECT_EQ(manager.PlayTimer().Interval(), 600U);
}

TEST_F(Sounds, AFallbackPlaysTheCopyInTheSoundFolderOrNothing) {
  TSoundManager manager(m_Output);
  ForceDirectories(SoundFolder());
  const std::string copy = JoinPath(SoundFolder(), "bell.wav");
  ReplaceFile(copy, Wav({}));
  // Neither path exists as given. The first is found by its file name in the sound folder; the
  // second is found nowhere and ends as an empty path, which is logged and dropped.
  manager.QueueWavToPlay("/elsewhere/bell.wav", true);
  manager.QueueWavToPlay("/elsewhere/gone.wav", true);
  manager.ProcessQueue();
  EXPECT_EQ(m_Output.lstPlayed, std::vector<std::string>{copy});
  m_Clock.RunFor(250ms);
  EXPECT_TRUE(m_Log.Contains("TSoundManager.ProcessQueue: [NotExists] | File=\"\""));
  EXPECT_EQ(manager.QueueSize(), 0U);
}

TEST_F(Sounds, TheDeviceLogNamesTheDeviceOrTheStepThatFailed) {
  TSoundManager::AudioDevice(m_Output);
  EXPECT_TRUE(m_Log.Contains("#Log#Velmar      TSoundManager.AudioDevice: Device=\"Card\" Volume=75 Muted=False"));
  // One failed reading is enough to suppress the device line, though name and volume are still
  // good; hence the count of 1 below. The code is logged as 32-bit two's complement hex: -5 is
  // FFFFFFFB.
  m_Output.Device.Mute = {false, -5};
  TSoundManager::AudioDevice(m_Output);
  EXPECT_TRUE(m_Log.Contains("TSoundManager.AudioDevice: [Failed] | Step=\"GetMute\" HR=FFFFFFFB"));
  EXPECT_EQ(m_Log.Count("Device=\"Card\""), 1);
  // Mute is still failing here, yet the step logged is the one named in strFailedStep, with its
  // own code: -19 is FFFFFFED.
  m_Output.Device.strFailedStep = "snd_mixer_load";
  m_Output.Device.nFailedCode = -19;
  TSoundManager::AudioDevice(m_Output);
  EXPECT_TRUE(m_Log.Contains("TSoundManager.AudioDevice: [Failed] | Step=\"snd_mixer_load\" HR=FFFFFFED"));
}

TEST_F(Sounds, SoundsPlayTogetherUnderAliasesOfTheirOwn) {
  TMixingSoundManager mixer(m_Output);
  const std::string a = WriteWav("a.wav");
  const std::string b = WriteWav("b.wav");
  EXPECT_TRUE(mixer.Play(a, false, false));
  EXPECT_TRUE(mixer.Play(b, false, false));
  const auto sounds = mixer.ActiveSounds();
  ASSERT_EQ(sounds.size(), 2U);
  EXPECT_EQ(sounds[0].m_strAlias, "Snd_1");
  EXPECT_EQ(sounds[1].m_strAlias, "Snd_2");
  // The length comes from the output's reply, not from the file header, which would give 250.
  EXPECT_EQ(sounds[1].m_nSoundDuration, 1000);
  EXPECT_EQ(m_Output.lstCommands[0], "open \"" + a + "\" type waveaudio alias Snd_1");
  EXPECT_EQ(m_Output.lstCommands[2], "play Snd_1");
  EXPECT_EQ(m_Output.dctModes["Snd_2"], "Playing");
  EXPECT_TRUE(m_Log.Contains("TMixingSoundManager.Play: Alarme tocado com sucesso: b.wav (1000 ms)"));

  // A repeat while it plays: left alone, or started over.
  m_Output.lstCommands.clear();
  EXPECT_TRUE(mixer.Play(a, false, false));
  EXPECT_TRUE(m_Output.lstCommands.empty());
  const std::string c = WriteWav("c.wav");
  EXPECT_TRUE(mixer.Play(c, false, true));
  m_Output.lstCommands.clear();
  // 500 ms is within the 1000 ms length, so the sound still counts as playing. The restart reuses
  // Snd_3 instead of opening a new alias, and the seek is needed because play goes on from the
  // current position.
  m_Clock.Advance(500ms);
  EXPECT_TRUE(mixer.Play(c, false, true));
  EXPECT_EQ(m_Output.lstCommands, (std::vector<std::string>{"stop Snd_3", "seek Snd_3 to start", "play Snd_3"}));
  EXPECT_EQ(mixer.ActiveSounds().size(), 3U);
}

TEST_F(Sounds, TheCleanUpClosesWhatStoppedOrHasBeenOpenForHalfAMinute) {
  TMixingSoundManager mixer(m_Output);
  // The failed length query leaves a duration of 0, so the second Play doesn't see a sound in
  // progress and opens its own alias.
  m_Output.nLength = -1;  // never within its length
  const std::string a = WriteWav("a.wav");
  ASSERT_TRUE(mixer.Play(a, false, false));
  ASSERT_TRUE(mixer.Play(a, false, false));  // so a second alias
  ASSERT_EQ(mixer.ActiveSounds().size(), 2U);
  EXPECT_EQ(mixer.ActiveSounds()[0].m_nSoundDuration, 0);

  // The fake never ends a sound by itself, so the test sets the mode that the next clean-up will
  // read.
  m_Output.dctModes["Snd_1"] = "stopped";
  m_Clock.RunFor(200ms, 200ms);
  ASSERT_EQ(mixer.ActiveSounds().size(), 1U);
  EXPECT_EQ(mixer.ActiveSounds()[0].m_strAlias, "Snd_2");
  m_Clock.RunFor(29'600ms, 200ms);
  EXPECT_EQ(mixer.ActiveSounds().size(), 1U);  // still playing, 29.8 s after its start
  // 200 + 29,600 + 400 ms makes 30.2 s since the start. Snd_2 still reports "Playing", so its age
  // alone closes it.
  m_Clock.RunFor(400ms, 200ms);
  EXPECT_TRUE(mixer.ActiveSounds().empty());
  EXPECT_EQ(m_Output.lstCommands.back(), "close Snd_2");
}

TEST_F(Sounds, AMixedSoundThatCannotOpenTriesTheSimplePlayer) {
  TMixingSoundManager mixer(m_Output);
  // A missing file is turned down before an alias is used up: the next attempt is still Snd_1.
  EXPECT_FALSE(mixer.Play(m_Folder.Path("none.wav"), false, false));
  EXPECT_TRUE(m_Log.Contains("TMixingSoundManager.Play: Arquivo de som não encontrado: "));
  m_Output.bOpenFails = true;
  const std::string a = WriteWav("a.wav");
  EXPECT_TRUE(mixer.Play(a, false, false));
  EXPECT_EQ(m_Output.lstPlayed, std::vector<std::string>{a});
  EXPECT_TRUE(m_Log.Contains("MCI Error Open: error 263 | Cmd=open \"" + a + "\" type waveaudio alias Snd_1"));
  m_Output.bBusy = true;
  // With the open failing and the simple player busy, nothing is left to try and Play returns
  // false. Sounds given to the simple player are not listed as active, not even the one that
  // succeeded above.
  EXPECT_FALSE(mixer.Play(a, false, false));
  EXPECT_TRUE(mixer.ActiveSounds().empty());
}

// Runs against the real output, so it checks only what holds with or without a sound card: an
// alias never opened and a file that doesn't exist must both fail, and the error code must have a
// text.
TEST(WavOutput, AMachineWithoutSoundStillAnswers) {
  const auto output = CreateWavOutput();
  std::string reply;
  EXPECT_NE(output->SendCommand("play Nobody", reply), 0U);
  EXPECT_FALSE(output->ErrorText(output->SendCommand("open \"/no/such.wav\" type waveaudio alias A", reply)).empty());
  EXPECT_FALSE(output->PlaySound("/no/such.wav"));
  output->DefaultDevice();  // whatever the machine has, it does not throw
}

}  // namespace
}  // namespace velmar::test
