#pragma once
// Every completed game's recording, kept without being asked: the whole run
// from the program's start (with zo.cfg and zo.dat as start-up found them)
// up to the first title present after that game, so that it replays on its
// own to the same game. Kept in FOLDER/recordings/:
//   game-NNNN.txt             the last `history` games, N counting up,
//                             zero-padded so that a listing sorts them in
//                             order (desktop; the game-N.txt of older
//                             versions count among them);
//   game-NNNN-unfinished.txt  a game the player closed before its end: its
//                             replay ends inside it, so it completes no game
//                             of its own and is never the best;
//   last.txt                  the last game, when history is 0 (the page);
//   best.txt                  the game that set the player's best score,
//                             until a better one replaces it.
// Each file is written whole through a temporary file; one that cannot be
// written is skipped and never stops the game.
#include <string>
#include <vector>

namespace zo {

inline constexpr const char* kRecordingsFolder = "recordings";

// Returns the paths written. `unfinished`: the game was closed before its
// end (kept only with a history).
std::vector<std::string> KeepGameRecording(const std::string& folder, const std::string& text, bool best,
                                           int history, bool unfinished = false);

}  // namespace zo
