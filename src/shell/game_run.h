#pragma once
// One run of the game over a real platform, the desktop's or the browser's:
// the program plays through GamePlatform (sounds on the modelled channels,
// input recorded or replayed), writes the trace when asked, and a replay
// ends after the recording's last present.
#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/recording.h"
#include "shell/recorder.h"

namespace zo {

struct GameRun {
  const Recording* replay = nullptr;  // set: its input instead of the player's
  std::string replayFolder;           // with replay: holds the recorded zo.cfg and zo.dat
  std::string shotFolder;             // with replay: where F10 saves
  Recorder* recorder = nullptr;       // set: the player's input is recorded
  // Set: gets the trace line of every present, then the exit line of a
  // program that ended by itself.
  std::function<void(const std::string&)> trace;
  // Set: gets the screen's trace name ("title", "options", "game",
  // "gameover") after the first present and after each present that shows
  // another screen than the one before (the page's touch controls).
  std::function<void(const char*)> screenShown;
};

// The program's exit status.
int RunGame(Platform& real, const GameRun& run);

}  // namespace zo
