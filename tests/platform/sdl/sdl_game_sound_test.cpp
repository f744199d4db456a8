// The mystery ship's looping sound through SDL's disk audio driver: the
// whole game over the SDL platform fires until the ship comes, then ends the
// game; the ship's loop is heard without a gap while it flies through the
// game-end sequence and stops at once when the game is over, although the
// ship would still be crossing.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "assets/assets.h"
#include "platform/image/image.h"
#include "sdl_program_run.h"

namespace zo {
namespace {

constexpr long kBytesPerSecond = 44100 * 4;  // 16-bit stereo at 44100 Hz
constexpr long kBufferBytes = 1024 * 4;      // one mixing buffer

struct AudioStretch {
  int peak = 0;
  long longestSilenceMs = 0;
  long bytes = 0;
};

// Peak and longest all-zero run of the 16-bit stereo samples in [from, to).
AudioStretch Measure(const std::vector<char>& bytes, long from, long to) {
  AudioStretch out;
  from = std::max(0L, from) / 4 * 4;
  to = std::min(static_cast<long>(bytes.size()), to) / 4 * 4;
  long run = 0, longest = 0;
  for (long at = from; at < to; at += 2) {
    const auto lo = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)]);
    const auto hi = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at + 1)]);
    const int sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    out.peak = std::max(out.peak, sample < 0 ? -sample : sample);
    run = sample == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  out.longestSilenceMs = longest / 2 * 1000 / 44100;
  out.bytes = std::max(0L, to - from);
  return out;
}

long FileSize(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<long>(size);
}

TEST(SdlGameSound, TheShipsLoopIsHeardWhileItFliesAndStopsAtOnceWhenTheGameEnds) {
  const auto folder = std::filesystem::temp_directory_path() / ("zo-sound-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto audio = folder / "audio.raw";
  auto platform = test::MakeSdlTestPlatform(folder, "disk", audio.string());
  if (FileSize(audio) == 0 && !std::filesystem::exists(audio)) GTEST_SKIP() << "no disk audio driver";

  long long shipArrives = 0, gameOver = 0;
  float shipXAtGameOver = 0.0f;
  std::map<long long, long> sizeAt;  // audio bytes written by each present, in audio time
  const int status = test::RunSdlProgram(
      *platform,
      [&](Program& p, long long n) {
        const GameState& g = p.game;
        if (n == 2) test::PushKey(SDL_SCANCODE_SPACE);
        if (p.current == ScreenId::Game && shipArrives == 0) {
          if (g.ufoX > 0.0f) {
            shipArrives = n;  // audio time from here on
            platform->SetAudioTime(true);
          } else if (!g.playerShotActive && g.deathTimer == 0.0f) {
            test::PushKey(SDL_SCANCODE_SPACE);  // fire as soon as the last shot is gone
          }
        }
        // A second later, Escape: the march stops, the ship flies on.
        if (shipArrives != 0 && n == shipArrives + 60) test::PushKey(SDL_SCANCODE_ESCAPE);
        if (platform->audioTime) sizeAt[n] = FileSize(audio);
        if (p.current == ScreenId::GameOver && gameOver == 0) {
          gameOver = n;
          shipXAtGameOver = g.ufoX;
        }
        return gameOver == 0 || n < gameOver + 60;
      },
      20000);
  ASSERT_EQ(status, -1);
  ASSERT_FALSE(platform->audioStalled) << "the disk audio device stopped writing";
  ASSERT_NE(shipArrives, 0) << "no mystery ship came";
  ASSERT_NE(gameOver, 0);
  EXPECT_GT(shipXAtGameOver, 0.0f) << "the ship had left before the game ended";

  // The loop started with the ship and its channel was stopped at the game
  // over. Every other sound has died away by `quietFrom` (bytes).
  AssetRegistry registry;
  RegisterEmbeddedFiles(registry);
  long quietFrom = sizeAt[shipArrives + 61];
  int loopChannel = -1;
  for (const test::SoundCall& call : platform->soundCalls) {
    if (call.stop) continue;
    if (call.name == "sfx/ufo.wav") {
      if (call.present == shipArrives - 1) loopChannel = call.channel;
      continue;
    }
    const auto sound = DecodeWav(FindEmbeddedFile(registry, call.name));
    ASSERT_TRUE(sound.has_value()) << call.name;
    const long length = static_cast<long>(sound->sampleCount) * kBytesPerSecond / sound->rate;
    quietFrom = std::max(quietFrom, sizeAt[std::max(call.present + 1, shipArrives)] + length + kBufferBytes);
  }
  ASSERT_GE(loopChannel, 0) << "the loop did not start with the ship";
  const auto stop = std::find_if(platform->soundCalls.begin(), platform->soundCalls.end(),
                                 [&](const test::SoundCall& c) { return c.stop && c.channel == loopChannel; });
  ASSERT_NE(stop, platform->soundCalls.end());
  EXPECT_EQ(stop->present, gameOver - 1) << "the loop was stopped at another moment";

  platform.reset();  // closes the audio device: the file is complete
  std::ifstream file(audio, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  // Once the other sounds have died away, the loop alone plays, without a
  // break, until the game over.
  const AudioStretch flying = Measure(bytes, quietFrom, sizeAt[gameOver - 1]);
  EXPECT_GT(flying.bytes, kBytesPerSecond / 2);
  EXPECT_GT(flying.peak, 1000);
  EXPECT_LT(flying.longestSilenceMs, 10);
  // From four mixing buffers after the game over (the file is written
  // through a stdio buffer of two), silence.
  const AudioStretch after = Measure(bytes, sizeAt[gameOver] + 4 * kBufferBytes, sizeAt[gameOver + 59]);
  EXPECT_GT(after.bytes, kBytesPerSecond / 2);
  EXPECT_EQ(after.peak, 0);
  std::filesystem::remove_all(folder);
}

TEST(SdlGameSound, TwoSoundsPlayedTogetherDoNotClip) {
  const auto folder = std::filesystem::temp_directory_path() / ("zo-overlap-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto audio = folder / "audio.raw";
  auto platform = test::MakeSdlTestPlatform(folder, "disk", audio.string());
  if (!std::filesystem::exists(audio)) GTEST_SKIP() << "no disk audio driver";
  AssetRegistry registry;
  RegisterEmbeddedFiles(registry);
  // The loudest sounds of play, started in the same moment.
  const int shoot = platform->LoadSound("sfx/shoot.wav", FindEmbeddedFile(registry, "sfx/shoot.wav"), false);
  const int kill = platform->LoadSound("sfx/invshot.wav", FindEmbeddedFile(registry, "sfx/invshot.wav"), false);
  SDL_LockAudio();
  platform->PlaySound(shoot, 1);
  platform->PlaySound(kill, 2);
  SDL_UnlockAudio();
  platform->SetAudioTime(true);
  platform->Sleep(500);  // until half a second of sound is written
  ASSERT_FALSE(platform->audioStalled) << "the disk audio device stopped writing";
  platform.reset();
  std::ifstream file(audio, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const AudioStretch both = Measure(bytes, 0, static_cast<long>(bytes.size()));
  EXPECT_GT(both.peak, 1000);
  EXPECT_LT(both.peak, 32767);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zo
