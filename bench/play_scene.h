#pragma once
// A play frame ready to be measured: the program over the headless platform
// with the assets loaded, the display open and a game under way, plus the
// state every measured frame starts from.
#include <memory>

#include "platform/headless/headless_platform.h"
#include "program/program.h"

namespace zo::bench {

struct PlayScene {
  PlayScene() : platform("."), program(platform) {}
  HeadlessPlatform platform;
  Program program;

  GameState game;
  RecordList<Invader> invaders;
  RecordList<Shield> shields;
  RecordList<InvaderShot> invaderShots;
  Random rng;
  std::int32_t score = 0;
};

// Wave 1 as built, four bunkers, ten invader shots falling across the
// screen; the display scale 1 (320 x 240) or larger, stretched (3.2: 1024 x 768).
std::unique_ptr<PlayScene> WaveOneScene(float scale);
// All fifty invaders low enough to erode, over four whole bunkers, scale 1.
std::unique_ptr<PlayScene> LowFormationScene();

// Puts the game back as it was when the scene was made.
void Restore(PlayScene& scene);

}  // namespace zo::bench
