#pragma once
// One session: the program run over a machine's platform, the same way for
// the headless runner, the desktop window and the browser page. Input comes
// from the machine (and may be recorded) or from a script or recording;
// the trace, pictures of chosen presents and a frame limit are optional.
// Every trace the three programs write comes from here.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "recording/recorder.h"
#include "recording/recording.h"

namespace zo {

// A digest of the game's state (shell/game_digest.h), `at` presents after
// the game's first.
struct GameCheckpoint {
  long long at = 0;
  std::uint64_t digest = 0;
};

// One game the session completed: from its first present to the first title
// present after its game over.
struct GameResult {
  int number = 0;  // 1 for the session's first game
  std::int32_t score = 0;
  std::int32_t wave = 0;
  std::int32_t bunkerCount = 0;
  long long start = 0;  // presents
  long long end = 0;
  bool best = false;  // its score beat the best score it started against
  std::int32_t style = 0;  // at its start, as bunkerCount
  // Every checkpoint interval of its play, and at its end (the state it was over in).
  std::vector<GameCheckpoint> checkpoints;
  std::uint64_t endDigest = 0;
};

struct SessionOptions {
  // Set: input comes from this script or recording instead of the machine.
  const Recording* replay = nullptr;
  // With replay: the session ends after the recording's last present (a
  // runner script given by --input runs on instead).
  bool endWithReplay = true;
  // With replay: the player's Escape leaves it, as the close box does.
  bool escapeLeavesReplay = false;
  // With replay, above 1 (the first present of a game, or of the title):
  // the presents before this one run ahead, neither paced, shown, drawn nor
  // heard, and no screenshot is taken; the trace and the screens told begin
  // at it (a watcher is shown one game, not the session before it).
  long long showFrom = 0;
  // Set, with showFrom: a claim to check, that a game starts at showFrom.
  // When none does (or the replay ends before it), the session ends there,
  // having shown and traced nothing, and this is called.
  std::function<void()> showFromMissed;
  // Set: the data folder answered instead of the machine's (a replay's files).
  std::string folder;
  // Set: where F10 saves, instead of the data folder.
  std::string shotFolder;
  // Set: the machine's input is recorded.
  Recorder* recorder = nullptr;
  // Set: gets the trace line of every present, then the exit line of a
  // program that ended by itself. Unset, no trace line is ever built.
  std::function<void(const std::string&)> trace;
  // At each of these presents the picture is handed to `picture`.
  std::set<long long> pngAt;
  std::function<void(const Picture&, long long present)> picture;
  // Above 0: the session ends right after this present.
  long long frames = 0;
  // Called for every game completed.
  std::function<void(const GameResult&)> gameEnded;
  // Called when the program ends by itself (a close request) inside a game:
  // that game so far, `end` its last present.
  std::function<void(const GameResult&)> gameUnfinished;
  // With recorder: each completed game's recording is kept in the data
  // folder's recordings/ (recording/kept_games.h); `keptHistory` numbered
  // ones, or last.txt when 0. `gameKept` is told once it is written. A game
  // closed before its end saves a better score as title entry would and is
  // kept as unfinished.
  bool keepGames = false;
  int keptHistory = 20;
  std::size_t keptLimit = 0;  // above 0: a longer recording is not kept
  std::function<void(const GameResult&)> gameKept;
  // Set: gets the screen's trace name ("title", "options", "game",
  // "gameover") after the first present and after each present that shows
  // another screen than the one before (the page's touch controls).
  std::function<void(const char*)> screenShown;
  // False: nothing can show the pictures, so the drawing itself is skipped
  // (every draw call and all of the logic still run).
  bool drawing = true;
};

// Runs the session; returns the program's exit status (0 when the frame
// limit or the replay's end stops it). A display failure is thrown on once
// the trace and the recording have ended.
int RunSession(Platform& machine, const SessionOptions& options);

}  // namespace zo
