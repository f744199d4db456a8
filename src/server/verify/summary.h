#pragma once
// The runner's `--summary` output: one JSON line per game the replay
// completed, the recording's own game marked "kept".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zo::scores {

// The game's state digest (16 hexadecimal digits) `at` presents into it.
struct GameCheckpoint {
  long long at = 0;
  std::string digest;
};

struct GameSummary {
  long long game = 0;
  long long score = 0;
  long long wave = 0;
  long long presents = 0;  // start to game over
  long long start = 0;
  long long end = 0;       // the game over's present
  long long bunkerCount = 0;
  long long style = 0;
  bool kept = false;
  bool cutShort = false;
  std::vector<GameCheckpoint> checkpoints;  // every ten seconds of play, in order
  std::string endDigest;                    // the state it ended in
};

struct Summary {
  std::vector<GameSummary> games;
  std::string problem;  // empty when every line was a sound game line
};

// Reads the runner's standard output. Lines that are not game lines make
// `problem` say so; the games read before them are kept.
Summary ParseSummary(std::string_view text);

// The game the table enters: the one marked kept, or else none.
std::optional<GameSummary> KeptGame(const Summary& summary);

// The board a game belongs to: one per value of each setting that changes
// play (the bunkers and the sprite style; the style's first value keeps the
// name boards had before the style was part of it).
std::string BoardOf(const GameSummary& game);

}  // namespace zo::scores
