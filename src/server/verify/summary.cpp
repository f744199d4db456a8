/*
 * Parses the replay's summary output, one JSON object per game line, into GameSummary values, and
 * stops at the first line that is not a well-formed game. KeptGame then picks the single game
 * marked kept, and BoardOf names its board from its bunker count and style.
 */
#include "server/verify/summary.h"

#include <nlohmann/json.hpp>

namespace zo::scores {

namespace {

// A value counts only if it is present, an integer and within 0..max; otherwise out is left
// unchanged.
bool ReadInteger(const nlohmann::json& line, const char* name, long long& out, long long max) {
  const auto it = line.find(name);
  if (it == line.end() || !it->is_number_integer()) return false;
  const auto value = it->get<long long>();
  if (value < 0 || value > max) return false;
  out = value;
  return true;
}

bool ReadFlag(const nlohmann::json& line, const char* name, bool& out, bool required) {
  const auto it = line.find(name);
  // A missing optional flag succeeds and keeps out's current value.
  if (it == line.end()) return !required;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

bool IsDigest(const nlohmann::json& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  // A digest is exactly 16 lower-case hex characters.
  return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// "[[AT, DIGEST], ...]", AT rising and within the game.
bool ReadCheckpoints(const nlohmann::json& line, GameSummary& game) {
  const auto it = line.find("checkpoints");
  if (it == line.end() || !it->is_array()) return false;
  for (const auto& point : *it) {
    if (!point.is_array() || point.size() != 2 || !point[0].is_number_integer() || !IsDigest(point[1])) return false;
    const auto at = point[0].get<long long>();
    // The first checkpoint must be past 0, each later one past the one before it, and all must be
    // within the game's presents.
    if (at <= (game.checkpoints.empty() ? 0 : game.checkpoints.back().at) || at > game.presents) return false;
    game.checkpoints.push_back({at, point[1].get<std::string>()});
  }
  return true;
}

std::optional<GameSummary> ReadGame(std::string_view text) {
  // With exceptions off, bad JSON gives a discarded value instead of a throw.
  const auto line = nlohmann::json::parse(text, nullptr, false);
  if (line.is_discarded() || !line.is_object()) return std::nullopt;
  // Limits values to 2^53, beyond which a double cannot hold every integer.
  constexpr long long kBig = 1LL << 53;
  GameSummary game;
  // The checks run left to right, so presents is already read when ReadCheckpoints compares
  // against it. presents must equal end minus start.
  if (!ReadInteger(line, "game", game.game, kBig) || !ReadInteger(line, "score", game.score, kBig) ||
      !ReadInteger(line, "wave", game.wave, kBig) || !ReadInteger(line, "presents", game.presents, kBig) ||
      !ReadInteger(line, "start", game.start, kBig) || !ReadInteger(line, "end", game.end, kBig) ||
      !ReadInteger(line, "bunkerCount", game.bunkerCount, 1000) || !ReadFlag(line, "kept", game.kept, true) ||
      !ReadFlag(line, "cutShort", game.cutShort, false) || !ReadInteger(line, "style", game.style, 1000) ||
      game.end < game.start || game.presents != game.end - game.start || !ReadCheckpoints(line, game) ||
      !line.contains("endDigest") || !IsDigest(line["endDigest"])) {
    return std::nullopt;
  }
  game.endDigest = line["endDigest"].get<std::string>();
  return game;
}

}  // namespace

Summary ParseSummary(std::string_view text) {
  Summary summary;
  std::size_t pos = 0;
  while (pos < text.size() && summary.problem.empty()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Empty lines, such as the one after a final newline, are skipped.
    if (line.empty()) continue;
    auto game = ReadGame(line);
    if (game) {
      summary.games.push_back(*game);
    } else {
      // The problem quotes at most the first 80 characters of the bad line.
      summary.problem = "the replay's summary has a line that is not a game: " + std::string(line.substr(0, 80));
    }
  }
  return summary;
}

std::optional<GameSummary> KeptGame(const Summary& summary) {
  std::optional<GameSummary> kept;
  int marked = 0;
  for (const GameSummary& game : summary.games) {
    if (game.kept) {
      kept = game;
      ++marked;
    }
  }
  // No kept game, several kept games, or any summary problem all give nothing.
  if (marked != 1 || !summary.problem.empty()) return std::nullopt;
  return kept;
}

std::string BoardOf(const GameSummary& game) {
  std::string board = "bunkers-" + std::to_string(game.bunkerCount);
  // Style 1 adds nothing: 3 bunkers gives "bunkers-3", and 2 bunkers with style 3 gives
  // "bunkers-2-style-3".
  if (game.style != 1) board += "-style-" + std::to_string(game.style);
  return board;
}

}  // namespace zo::scores
