// Sound through the SDL platform, on SDL's dummy audio driver and with no
// sound device at all.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/sdl_platform.h"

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
  return MakeSdlPlatform();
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
  EXPECT_NE(first, second);
  EXPECT_NE(second, broken);
  const int reserved = platform_->ReserveChannel();
  EXPECT_GE(reserved, 0);
  for (int sound : {first, second, broken, -1, 99}) {
    EXPECT_EQ(platform_->PlaySound(sound, -1), -1) << sound;
    EXPECT_EQ(platform_->PlaySound(sound, reserved), -1) << sound;
  }
  for (int channel : {-1, -100, 0, reserved, 31, 32, 1000}) platform_->StopChannel(channel);
}

TEST_F(SdlAudioTest, FreePlaysNeverTakeTheReservedChannel) {
  platform_ = PlatformWithAudioDriver("dummy");
  const int loop = platform_->LoadSound("loop", SquareWave(22050, 2205), true);
  const int reserved = platform_->ReserveChannel();
  EXPECT_EQ(platform_->ReserveChannel(), reserved);

  std::vector<int> used;
  for (int channel = platform_->PlaySound(loop, -1); channel != -1; channel = platform_->PlaySound(loop, -1)) {
    ASSERT_NE(channel, reserved);
    ASSERT_LT(used.size(), 100u) << "free plays never ran out of channels";
    used.push_back(channel);
  }
  // Enough channels for a busy frame's sounds besides the reserved one,
  // which is still free for plays that name it.
  EXPECT_GE(used.size(), 16u);
  EXPECT_EQ(platform_->PlaySound(loop, reserved), reserved);
  // Playing on a given channel replaces what was there.
  EXPECT_EQ(platform_->PlaySound(loop, used.front()), used.front());
}

TEST_F(SdlAudioTest, StopHaltsOnlyAValidChannel) {
  platform_ = PlatformWithAudioDriver("dummy");
  const int loop = platform_->LoadSound("loop", SquareWave(22050, 2205), true);
  const int channel = platform_->PlaySound(loop, -1);
  ASSERT_GE(channel, 0);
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
  // The loop first: the short sound may be mixed to its end at any moment
  // after it starts, and its channel would then be free for the next play.
  const int looped = platform_->PlaySound(loopSound, -1);
  const int once = platform_->PlaySound(onceSound, -1);
  const int passesAtStart = mixingPasses.load();
  ASSERT_GE(looped, 0);
  ASSERT_GE(once, 0);
  ASSERT_NE(once, looped);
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
  EXPECT_EQ(platform_->PlaySound(broken, -1), -1);
  EXPECT_EQ(platform_->PlaySound(empty, -1), -1);
  EXPECT_EQ(platform_->PlaySound(-1, -1), -1);
  EXPECT_EQ(platform_->PlaySound(platform_->LoadSound("fine", SquareWave(8000, 800), false), 1000), -1);
}

}  // namespace
}  // namespace zo
