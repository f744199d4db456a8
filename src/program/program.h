#pragma once
// Everything the main loop owns for the whole run, grouped by concern: the
// three lists and the display record, the settings, the scores, the screens'
// own state (the game variables, the menu cursor, the title and options
// animations) and the services (assets, canvas, pacing, sound, input, files).
#include <cstdint>
#include <functional>

#include "assets/assets.h"
#include "display/render.h"
#include "program/display_mode.h"
#include "program/front_state.h"
#include "program/game_state.h"
#include "program/records.h"
#include "program/run_files.h"
#include "program/scores.h"
#include "program/settings.h"
#include "program/input.h"
#include "program/pacing.h"
#include "base/random.h"
#include "base/record_list.h"
#include "program/sound_channels.h"

namespace zo {

class Platform;

enum class ScreenId { Title, Options, Game, GameOver };

struct Program {
  explicit Program(Platform& p) : platform(p), sound(p, pacing.frameMs) {}

  Platform& platform;

  // The three lists of the game's records and the display record.
  RecordList<Invader> invaders;
  RecordList<Shield> shields;
  RecordList<InvaderShot> invaderShots;
  Screen screen;

  Settings settings;
  Scores scores;

  // The screens' own state.
  GameState game;
  MenuState menu;
  TitleState title;
  DemoState demo;
  Random rng;
  ScreenId current = ScreenId::Title;

  // The services the screens draw, sound, read input and pace with.
  AssetRegistry registry;
  Assets assets;
  Canvas canvas;
  Pacing pacing;
  SoundChannels sound;  // on the frame clock
  Keyboard keyboard;
  Joystick joystick;
  RunFiles files;

  // Called after every present (the runner's trace and pictures).
  std::function<void(Program&)> afterPresent;
};

// Ends the program with an exit status; caught by the screen loop
// (shell/run_program.h).
struct ProgramEnd {
  int status = 0;
};

// "End at once": leaves the program with status 0.
[[noreturn]] void EndAtOnce();
// A file error: the message on standard error without a line end, status 255.
[[noreturn]] void EndWithFileError(const char* message);

// Whether start-up reads (or creates) zo.cfg and zo.dat, or keeps the start
// values and touches no file (tests and benchmarks).
enum class StartFiles { ReadOrCreate, None };

// Start-up: assets, joysticks, settings, the display, the best score and the
// render state. The start values themselves are the records' initialisers.
void StartUp(Program& program, StartFiles files = StartFiles::ReadOrCreate);

}  // namespace zo
