/*
 * Picks one game out of a recorded session by replaying the whole recording headlessly in a
 * temporary folder, with drawing off. The session's gameEnded and gameUnfinished callbacks add
 * each result to one list in the order they are reported, and the requested number then indexes
 * that list.
 */
#include "shell/watched_game.h"

#include <vector>

#include "platform/headless/headless_platform.h"
#include "recording/replay_files.h"

namespace zo {

std::optional<GameResult> FindWatchedGame(const Recording& recording, int number, std::string& error) {
  error.clear();
  TemporaryFolder folder;
  if (!MakeReplayFolder(recording, folder, error)) return std::nullopt;
  HeadlessPlatform machine(folder.path);
  std::vector<GameResult> games;
  SessionOptions session;
  session.replay = &recording;
  session.drawing = false;
  session.shotFolder = folder.path;
  session.gameEnded = [&games](const GameResult& game) { games.push_back(game); };
  // A game closed before its end is the last, and the one its recording was kept for.
  session.gameUnfinished = [&games](const GameResult& game) { games.push_back(game); };
  RunSession(machine, session);
  if (number == 0 && !games.empty()) return games.back();
  // Numbers count from 1. With three games, number 2 gives games[1].
  if (number > 0 && static_cast<std::size_t>(number) <= games.size()) return games[static_cast<std::size_t>(number) - 1];
  // Negative numbers and numbers past the end get a message. For example, 5 with two games gives
  // "the recording holds 2 games; there is no game 5".
  if (number != 0) {
    error = "the recording holds " + std::to_string(games.size()) + (games.size() == 1 ? " game" : " games") +
            "; there is no game " + std::to_string(number);
  }
  return std::nullopt;
}

}  // namespace zo
