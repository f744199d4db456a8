#pragma once
// The game a watcher of a recording is shown. A recording holds the whole
// session since the program started, since a game depends on what came
// before it; a watcher wants one game of it: by default the last one it
// completes (the game it was kept for, the one a score table checked), or
// the game it was closed in, which its recording was kept for.
#include <optional>
#include <string>

#include "recording/recording.h"
#include "shell/session.h"

namespace zo {

// Game `number` of the recording (1 for its first game; 0 for its last
// completed one, or the one it was closed in), found by replaying it on a
// machine of no devices, in a folder of its own, without drawing. Empty
// optional when there is no such game: `error` then says why, or is empty
// when `number` is 0 and the recording holds no game (it is then shown whole).
std::optional<GameResult> FindWatchedGame(const Recording& recording, int number, std::string& error);

}  // namespace zo
