#include "play_scene.h"

#include "assets/assets.h"
#include "display/render.h"
#include "game/game_loop.h"

namespace zo::bench {

namespace {

// Start-up as the program does it, with a window of the scale's size.
std::unique_ptr<PlayScene> OpenedScene(float scale) {
  auto scene = std::make_unique<PlayScene>();
  Program& program = scene->program;
  program.screen.SDepth = 0;
  program.screen.Scale = scale;
  StartUp(program, StartFiles::None);
  // A larger display always stretches the logical screen over it, whichever
  // way the build shows a scale of 1.
  if (scale != 1.0f) {
    const RenderState state = program.canvas.state;  // as start-up set it
    ResetCanvas(program.canvas, program.screen.DWidth, program.screen.DHeight, true);
    program.canvas.state = state;
  }
  StartGame(program);
  StartPhase(program);
  return scene;
}

// Keeps the state to start every measured frame from, after one frame that
// prepares what is prepared once per display opening (the backdrop).
void Keep(PlayScene& scene) {
  const Program& program = scene.program;
  scene.game = program.game;
  scene.invaders = program.invaders;
  scene.shields = program.shields;
  scene.invaderShots = program.invaderShots;
  scene.rng = program.rng;
  scene.score = program.scores.score;
  PlayFrame(scene.program);
  Restore(scene);
}

}  // namespace

std::unique_ptr<PlayScene> WaveOneScene(float scale) {
  auto scene = OpenedScene(scale);
  Program& program = scene->program;
  // Ten shots from high above the formation's bottom to the bunkers' top,
  // the lowest tested against the base and the blocks.
  for (int i = 0; i < 10; ++i) {
    program.invaderShots.Append(
        InvaderShot{.ShotX = 25.0f + 29.0f * static_cast<float>(i), .ShotY = 60.0f + 14.0f * static_cast<float>(i)});
  }
  Keep(*scene);
  return scene;
}

std::unique_ptr<PlayScene> LowFormationScene() {
  auto scene = OpenedScene(1.0f);
  Program& program = scene->program;
  // Five rows between the erosion line and the landing line, ten columns
  // spread over all four bunkers.
  int index = 0;
  program.invaders.ForEach([&](Invader& invader) {
    const int column = index / 5;
    const int row = index % 5;
    invader.intInvaderX = 18.0f + 29.0f * static_cast<float>(column);
    invader.intInvaderY = 172.5f + 7.5f * static_cast<float>(row);
    ++index;
  });
  Keep(*scene);
  return scene;
}

void Restore(PlayScene& scene) {
  Program& program = scene.program;
  program.game = scene.game;
  program.invaders = scene.invaders;
  program.shields = scene.shields;
  program.invaderShots = scene.invaderShots;
  program.rng = scene.rng;
  program.scores.score = scene.score;
  scene.program.sound.TakeStarts();
  scene.program.sound.TakeStops();
}

}  // namespace zo::bench
