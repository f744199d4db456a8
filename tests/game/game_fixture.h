#pragma once
// A Program over the headless platform with the built-in assets loaded and
// the display open, for driving the game's frames one at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "display/render.h"
#include "game/game_loop.h"
#include "platform/headless/headless_platform.h"
#include "program/program.h"

namespace zo::test {

// A solid pixel of an image's frame, as a column and row inside the frame.
struct Point {
  int x = 0;
  int y = 0;
};

inline Point LowestSolidPixel(const Image& image, int frame) {
  const std::uint32_t* pixels = image.Frame(frame);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      if ((pixels[y * image.width + x] >> 24) >= 128) return {x, y};
    }
  }
  ADD_FAILURE() << "image without a solid pixel";
  return {};
}

struct GameFixture : ::testing::Test {
  GameFixture() : platform("."), program(platform) {
    program.screen.SDepth = 0;  // a 320 x 240 window
    program.screen.Scale = 1.0f;
    StartUp(program, StartFiles::None);
    program.settings.backdrop = 0;  // a black screen under everything drawn
  }

  // Game start and the first phase, which builds wave 1.
  void StartFirstWave() {
    StartGame(program);
    StartPhase(program);
  }

  // Invaders fire (almost) never: the fire test draws from a huge range.
  void Hush() { program.game.fireChanceRange = std::numeric_limits<std::int32_t>::max(); }

  // Runs frames; returns how many ran until one ended the phase (or n).
  int Frames(int n) {
    for (int i = 1; i <= n; ++i) {
      if (PlayFrame(program)) return i;
    }
    return n;
  }

  void Tap(int key) {
    platform.QueueEvent({EventType::KeyDown, key, false});
    platform.QueueEvent({EventType::KeyUp, key, false});
  }
  void Hold(int key) { platform.QueueEvent({EventType::KeyDown, key, false}); }
  void Release(int key) { platform.QueueEvent({EventType::KeyUp, key, false}); }

  // The records in list order; valid until the list next changes.
  std::vector<Invader*> Invaders() {
    std::vector<Invader*> out;
    program.invaders.ForEach([&](Invader& i) { out.push_back(&i); });
    return out;
  }
  std::vector<Shield> Shields() {
    std::vector<Shield> out;
    program.shields.ForEach([&](Shield& s) { out.push_back(s); });
    return out;
  }
  std::vector<InvaderShot> Shots() {
    std::vector<InvaderShot> out;
    program.invaderShots.ForEach([&](InvaderShot& s) { out.push_back(s); });
    return out;
  }
  void RemoveFirstBlock() {
    bool first = true;
    program.shields.ForEach([&](Shield& s) {
      if (first) program.shields.Remove(s);
      first = false;
    });
  }
  // Pixels in a rectangle of the picture that are not black.
  int LitPixels(int x0, int y0, int x1, int y1) const {
    int lit = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) lit += Pixel(x, y) != 0u ? 1 : 0;
    }
    return lit;
  }
  bool HasBlock(int x, int y) {
    for (const Shield& s : Shields()) {
      if (s.ShieldX == static_cast<float>(x) && s.ShieldY == static_cast<float>(y)) return true;
    }
    return false;
  }

  // Names of the sounds started since the last call.
  std::vector<std::string> Sounds() {
    std::vector<std::string> names;
    for (const SoundStart& s : program.sound.TakeStarts()) names.push_back(s.name);
    return names;
  }

  // The picture's pixel at a logical position, as 0xRRGGBB.
  std::uint32_t Pixel(int x, int y) const {
    return program.canvas.picture.pixels[static_cast<std::size_t>(y) * program.canvas.picture.width + x] & 0xFFFFFFu;
  }

  // A player shot in flight that, after its climb of 3 in the next frame,
  // covers the given screen pixel with the top-left of its bar.
  void AimShotAt(int x, int y) {
    program.game.playerShotActive = true;
    program.game.playerShotX = x - 1;
    program.game.playerShotY = y - 1 + program.game.playerShotSpeed;
  }

  const Image& Img(ImageId id) const { return program.assets.images[id]; }

  HeadlessPlatform platform;
  Program program;
};

}  // namespace zo::test
