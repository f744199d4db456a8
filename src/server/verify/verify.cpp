#include "server/verify/verify.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/replace_file.h"
#include "server/sandbox/temp_folders.h"
#include "server/verify/digest.h"
#include "server/verify/recording_check.h"
#include "server/verify/summary.h"

namespace zo::scores {

namespace {

Verdict Rejected(std::string reason) {
  Verdict verdict;
  verdict.reason = std::move(reason);
  return verdict;
}

// Measured: the runner replays about 30000 presents a second of processor
// time here, start-up included (RelWithDebInfo); the sanitizer build is
// several times slower.
#ifdef ZO_SANITIZED_RUNNER
constexpr long long kPresentsPerSecond = 300;
#else
constexpr long long kPresentsPerSecond = 3000;
#endif
constexpr int kFloorSeconds = 10;

// Where a word of `text` from `at` ends: at a space, quote or separator.
std::size_t WordEnd(const std::string& text, std::size_t at) {
  while (at < text.size() && !std::strchr(" \t'\"`,;:()[]<>", text[at])) ++at;
  return at;
}

// The recording as a file of the replay's folder, every byte checked: a
// recording written short would be judged as the player's fault.
void WriteRecordingFile(const std::string& file, const std::string& recording) {
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && WriteAll(fd, recording);
  const int error = errno;
  if (fd >= 0 && close(fd) != 0) written = false;
  if (!written) throw ReplayFault("cannot write the recording to " + file + ": " + std::strerror(error));
}

// What identifies a game by its play: its state from thirty seconds of play
// on (no two players reach the same state that far in) and the state it
// ended in.
std::vector<GameMark> PlayMarks(const GameSummary& game) {
  std::vector<GameMark> marks;
  for (const GameCheckpoint& point : game.checkpoints) {
    if (point.at >= kCopyFromPresent) marks.push_back({"state", point.digest, point.at});
  }
  marks.push_back({"end", game.endDigest, 0});
  return marks;
}

// What identifies a verified game: its play, and the input it was played with.
std::vector<GameMark> GameMarks(const GameSummary& game, const std::string& gameKey) {
  std::vector<GameMark> marks = PlayMarks(game);
  marks.push_back({"input", gameKey, 0});
  return marks;
}

// The verdict from the replay's end and output.
Verdict Judge(const SandboxResult& run, const SandboxLimits& limits, const RecordingFacts& facts,
              const std::string& recording) {
  if (!run.fault.empty()) throw ReplayFault(run.fault);
  if (!run.started) throw ReplayFault("the replay could not start: " + run.error);
  if (run.wallTimeout || run.signal == SIGXCPU || run.signal == SIGKILL) {
    return Rejected("too long: the replay ran out of the " + std::to_string(limits.cpuSeconds) +
                    " s a recording of " + std::to_string(facts.lastPresent) + " presents is given");
  }
  if (run.signal != 0) return Rejected("damaged recording: the replay stopped on signal " + std::to_string(run.signal));
  if (run.exitStatus != 0) {
    const std::string message = PlayerLine(run.err);
    return Rejected("damaged recording: " + (message.empty() ? "the replay ended with status " +
                                                                   std::to_string(run.exitStatus)
                                                             : message));
  }
  const Summary summary = ParseSummary(run.out);
  if (!summary.problem.empty()) return Rejected("damaged recording: " + summary.problem);
  for (const GameSummary& game : summary.games) {
    if (game.cutShort) return Rejected("cut short: the recording stops before its end line");
  }
  const auto kept = KeptGame(summary);
  if (!kept) return Rejected("no completed game");
  if (kept->end > facts.lastPresent) return Rejected("damaged recording: its game ends after its end line");
  // The header's settings were checked; the options screen keeps them in range.
  if (kept->style < 1 || kept->style > 3 || kept->bunkerCount > 4) {
    return Rejected("settings out of range: the game was played with style " + std::to_string(kept->style) +
                    " and " + std::to_string(kept->bunkerCount) + " bunkers");
  }
  Verdict verdict;
  verdict.verified = true;
  verdict.score = kept->score;
  verdict.wave = kept->wave;
  verdict.board = BoardOf(*kept);
  verdict.presents = kept->presents;
  verdict.start = kept->start;
  verdict.gameKey = Sha256Hex(CanonicalPrefix(recording, kept->end));
  verdict.marks = GameMarks(*kept, verdict.gameKey);
  // The games before it are in the recording too, for whoever replays it.
  for (const GameSummary& game : summary.games) {
    if (game.kept) continue;
    const std::vector<GameMark> marks = PlayMarks(game);
    verdict.earlierMarks.insert(verdict.earlierMarks.end(), marks.begin(), marks.end());
  }
  return verdict;
}

}  // namespace

SandboxLimits ReplayLimits(const SandboxLimits& most, long long presents) {
  SandboxLimits limits = most;
  const long long cpu = kFloorSeconds + std::max(presents, 0LL) / kPresentsPerSecond;
  limits.cpuSeconds = static_cast<int>(std::min<long long>(most.cpuSeconds, cpu));
  limits.wallSeconds = static_cast<int>(std::min<long long>(most.wallSeconds, 2LL * limits.cpuSeconds));
  return limits;
}

std::string PlayerLine(const std::string& text) {
  const std::string first = text.substr(0, text.find('\n'));
  std::string line;
  for (std::size_t i = 0; i < first.size() && line.size() < 160;) {
    const bool wordStart = i == 0 || std::strchr(" \t'\"`,;:()[]<>=", first[i - 1]);
    if (first[i] == '/' && wordStart) {
      const std::size_t end = WordEnd(first, i);
      const std::string path = first.substr(i, end - i);
      line += path.substr(path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0) + 1);
      i = end;
      continue;
    }
    line += (first[i] >= ' ' && first[i] < 0x7F) ? first[i] : '?';
    ++i;
  }
  return line.substr(0, 160);
}

std::string RunnerVersion(const std::string& versionOutput) {
  const std::string line = versionOutput.substr(0, versionOutput.find('\n'));
  const auto space = line.rfind(' ');
  return space == std::string::npos ? std::string() : line.substr(space + 1);
}

std::optional<Verdict> VerifyRecording(const Verifier& verifier, const std::string& recording, std::string& detail,
                                       const std::atomic<bool>* cancel) {
  const RecordingFacts facts = ReadRecordingFacts(recording);
  if (!facts.problem.empty()) return Rejected(facts.problem);
  const Runner& runner = verifier.runners[facts.fixedScaleDisplay];
  if (runner.path.empty() || runner.version != facts.version) {
    return Rejected("unknown version: recorded by version " + facts.version + " with fixedScaleDisplay " +
                    std::to_string(facts.fixedScaleDisplay) + ", which this server does not replay");
  }
  if (facts.lastPresent > verifier.presentCap) {
    return Rejected("too long: " + std::to_string(facts.lastPresent) + " presents, more than the " +
                    std::to_string(verifier.presentCap) + " this table takes");
  }
  std::string dir;
  try {
    dir = MakeTempFolder(verifier.tempRoot);
  } catch (const std::exception& e) {
    throw ReplayFault(e.what());
  }
  Verdict verdict;
  try {
    const std::string file = dir + "/recording.txt";
    WriteRecordingFile(file, recording);
    if (mkdir((dir + "/run").c_str(), 0700) != 0) {
      throw ReplayFault("cannot make a folder in " + dir + ": " + std::strerror(errno));
    }
    const SandboxLimits limits = ReplayLimits(verifier.sandbox.limits, facts.lastPresent);
    // No screenshots: an F10 in the recording would have the replay encode
    // and sync picture files, work that judges nothing.
    const SandboxResult run = RunSandboxed(verifier.sandbox, limits,
                                           {runner.path, "--replay", file, "--summary", "--no-screenshots",
                                            "--frames", std::to_string(verifier.presentCap), "--dir", dir + "/run"},
                                           dir, cancel);
    if (run.cancelled) {
      std::filesystem::remove_all(dir);
      return std::nullopt;
    }
    detail = "replay: status " + std::to_string(run.exitStatus) + ", signal " + std::to_string(run.signal) +
             ", cpu " + std::to_string(run.cpuSeconds) + " s of " + std::to_string(limits.cpuSeconds) +
             ", max rss " + std::to_string(run.maxRssKiB) + " KiB";
    if (!run.err.empty()) detail += ", said: " + PlayerLine(run.err);
    verdict = Judge(run, limits, facts, recording);
  } catch (...) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    throw;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return verdict;
}

}  // namespace zo::scores
