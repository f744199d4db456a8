// Sound through the SDL platform, on SDL's dummy audio driver and with no
// sound device at all.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"

namespace zo {
namespace {

// A mono 16-bit RIFF WAVE of a square wave.
std::vector<std::uint8_t> SquareWave(int rate, int samples) {
  std::vector<std::uint8_t> wav(44 + static_cast<std::size_t>(samples) * 2);
  auto put = [&wav](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  std::memcpy(&wav[0], "RIFF", 4);
  put(4, static_cast<std::uint32_t>(wav.size() - 8), 4);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put(16, 16, 4);
  put(20, 1, 2);  // PCM
  put(22, 1, 2);  // mono
  put(24, static_cast<std::uint32_t>(rate), 4);
  put(28, static_cast<std::uint32_t>(rate) * 2, 4);
  put(32, 2, 2);
  put(34, 16, 2);
  std::memcpy(&wav[36], "data", 4);
  put(40, static_cast<std::uint32_t>(samples) * 2, 4);
  for (int i = 0; i < samples; ++i) put(44 + static_cast<std::size_t>(i) * 2, (i / 20) % 2 ? 0x2000u : 0xE000u, 2);
  return wav;
}

std::unique_ptr<Platform> PlatformWithAudioDriver(const char* driver) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  return MakeSdlPlatform(testing::TempDir());
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform_.reset();
    SDL_ClearHints();
  }
  std::unique_ptr<Platform> platform_;
};

TEST_F(SdlAudioTest, WithoutADeviceEveryCallSucceedsSilently) {
  platform_ = PlatformWithAudioDriver("none-existent");
  // The missing sound device takes nothing else down with it.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER),
            static_cast<Uint32>(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER));
  const std::vector<std::uint8_t> wav = SquareWave(22050, 2205);
  const int first = platform_->LoadSound("first", wav, false);
  const int second = platform_->LoadSound("second", wav, true);
  const int broken = platform_->LoadSound("broken", std::vector<std::uint8_t>{1, 2, 3}, false);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(broken, 2);
  for (int sound : {first, second, broken, -1, 99}) {
    for (int channel : {-1, 0, 31, 32}) platform_->PlaySound(sound, channel);
  }
  for (int channel : {-1, -100, 0, 31, 32, 1000}) platform_->StopChannel(channel);
}

// The sound seam's contract, the same table through every machine that can
// run here: handles in load order, a play starts on exactly the channel it
// names (replacing what played there), a stop stops that channel only, and
// a play or stop out of range does nothing.
struct SoundStep {
  const char* what;
  int sound;    // -1: a stop
  int channel;
  std::vector<int> playing;  // the channels playing afterwards
};
const std::vector<SoundStep> kSoundTable = {
    {"a loop on channel 0", 0, 0, {0}},
    {"another on channel 5", 1, 5, {0, 5}},
    {"the last channel", 0, kSoundChannels - 1, {0, 5, kSoundChannels - 1}},
    {"a channel out of range", 0, kSoundChannels, {0, 5, kSoundChannels - 1}},
    {"a negative channel", 1, -1, {0, 5, kSoundChannels - 1}},
    {"an unknown sound", 7, 3, {0, 5, kSoundChannels - 1}},
    {"stop channel 5", -1, 5, {0, kSoundChannels - 1}},
    {"replace channel 0", 1, 0, {0, kSoundChannels - 1}},
    {"stop a channel out of range", -1, kSoundChannels, {0, kSoundChannels - 1}},
    {"stop channel 0", -1, 0, {kSoundChannels - 1}},
};

void RunSoundTable(Platform& platform, const std::function<bool(int channel)>& playing) {
  ASSERT_EQ(platform.LoadSound("a", SquareWave(22050, 2205), true), 0);
  ASSERT_EQ(platform.LoadSound("b", SquareWave(11025, 2205), true), 1);
  for (const SoundStep& step : kSoundTable) {
    SCOPED_TRACE(step.what);
    if (step.sound < 0) {
      platform.StopChannel(step.channel);
    } else {
      platform.PlaySound(step.sound, step.channel);
    }
    for (int channel = 0; channel < kSoundChannels; ++channel) {
      const bool expected = std::find(step.playing.begin(), step.playing.end(), channel) != step.playing.end();
      EXPECT_EQ(playing(channel), expected) << "channel " << channel;
    }
  }
}

TEST_F(SdlAudioTest, TheSoundSeamKeepsItsContract) {
  platform_ = PlatformWithAudioDriver("dummy");
  RunSoundTable(*platform_, [](int channel) { return Mix_Playing(channel) == 1; });
  HeadlessPlatform headless;
  RunSoundTable(headless, [&headless](int channel) { return headless.ChannelSound(channel) >= 0; });
}

TEST_F(SdlAudioTest, StopHaltsOnlyAValidChannel) {
  platform_ = PlatformWithAudioDriver("dummy");
  const int loop = platform_->LoadSound("loop", SquareWave(22050, 2205), true);
  const int channel = 3;
  platform_->PlaySound(loop, channel);
  for (int bad : {-1, -2, 32, 1000}) platform_->StopChannel(bad);
  EXPECT_EQ(Mix_Playing(channel), 1);
  platform_->StopChannel(channel);
  EXPECT_EQ(Mix_Playing(channel), 0);
}

// Mixing passes of the audio device, counted on its thread after each pass.
std::atomic<int> mixingPasses{0};
void CountMixingPass(void* /*unused*/, Uint8* /*stream*/, int /*bytes*/) { mixingPasses.fetch_add(1); }

TEST_F(SdlAudioTest, LoopFlagKeepsTheSoundGoing) {
  platform_ = PlatformWithAudioDriver("dummy");
  const std::vector<std::uint8_t> wav = SquareWave(22050, 441);  // 20 ms, less than one mixing pass
  const int onceSound = platform_->LoadSound("once", wav, false);
  const int loopSound = platform_->LoadSound("looped", wav, true);
  Mix_SetPostMix(CountMixingPass, nullptr);
  const int looped = 1;
  const int once = 2;
  platform_->PlaySound(loopSound, looped);
  platform_->PlaySound(onceSound, once);
  const int passesAtStart = mixingPasses.load();
  // Only SDL's audio thread mixes (SDL_mixer has no call that mixes on
  // demand), so the outcome is read after two whole passes, whenever they
  // come: each holds 23 ms of sound. The dummy device asks for one every
  // 23 ms; the bound is for a thread that never runs at all, and is 1000
  // times what a loaded 2-core machine needs.
  for (int waited = 0; waited < 60000 && mixingPasses.load() < passesAtStart + 2; waited += 10) SDL_Delay(10);
  ASSERT_GE(mixingPasses.load(), passesAtStart + 2) << "the audio thread mixed nothing in 60 s";
  EXPECT_EQ(Mix_Playing(once), 0);
  EXPECT_EQ(Mix_Playing(looped), 1);
  Mix_SetPostMix(nullptr, nullptr);
}

TEST_F(SdlAudioTest, UndecodableBytesGiveAHandleThatPlaysNothing) {
  platform_ = PlatformWithAudioDriver("dummy");
  const int broken = platform_->LoadSound("broken", std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}, false);
  const int empty = platform_->LoadSound("empty", {}, false);
  EXPECT_GE(broken, 0);
  EXPECT_NE(broken, empty);
  platform_->PlaySound(broken, 0);
  platform_->PlaySound(empty, 1);
  platform_->PlaySound(-1, 2);
  for (int channel : {0, 1, 2}) EXPECT_EQ(Mix_Playing(channel), 0) << channel;
}

}  // namespace
}  // namespace zo
