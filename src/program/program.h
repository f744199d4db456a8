#pragma once
// Everything the main loop owns for the whole run: settings, scores, the
// display record, the drawing canvas, the assets, the three lists, the game
// variables and the screens' own state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "display/render.h"
#include "program/display_mode.h"
#include "program/front_state.h"
#include "program/game_state.h"
#include "program/records.h"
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

  AssetRegistry registry;
  Assets assets;
  Canvas canvas;
  Pacing pacing;
  SoundChannels sound;  // on the frame clock
  Keyboard keyboard;
  Joystick joystick;
  std::string folder;      // where zo.cfg and zo.dat live
  std::string shotFolder;  // where F10 writes; empty: the same folder
  // zo.cfg and zo.dat as start-up found them; empty: missing (then created).
  std::optional<std::string> startSettings;
  std::optional<std::string> startHiScore;
  ScreenId current = ScreenId::Title;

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
