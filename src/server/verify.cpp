/*
 * Turns one uploaded recording into a verdict. The header and end line are checked first. The
 * recording is then written to a fresh temporary folder and replayed in the sandbox by the runner
 * for its display variant, and Judge reads the replay's exit and its summary output. A verified
 * verdict carries the one kept game's score, wave, board and present count, a key hashed from the
 * canonical input up to that game's end, and the marks used to spot copies. The temporary folder
 * is removed on every return and on any thrown fault.
 */
#include "server/verify.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

#include "server/digest.h"
#include "server/recording_check.h"
#include "server/summary.h"
#include "server/temp_folders.h"
#include "shell/replace_file.h"

namespace zo::scores {

namespace {

// Only the reason is set; the verdict's other fields keep their defaults.
Verdict Rejected(std::string reason) {
  Verdict verdict;
  verdict.reason = std::move(reason);
  return verdict;
}

// The first line of the runner's message, printable and short: it is shown to players.
std::string FirstLine(const std::string& text) {
  // Only the text before the first newline is used, cut to 160 characters, and each byte outside
  // space through tilde becomes '?': "bad\tfile\nmore" gives "bad?file".
  std::string line;
  for (const char c : text.substr(0, text.find('\n'))) {
    if (line.size() >= 160) break;
    line += (c >= ' ' && c < 0x7F) ? c : '?';
  }
  return line;
}

// What identifies a verified game: its state from thirty seconds of play on
// (no two players reach the same state that far in), the state it ended in,
// and the input it was played with.
std::vector<GameMark> GameMarks(const GameSummary& game, const std::string& gameKey) {
  // Only checkpoints at or after kCopyFromPresent (1800) become state marks. Checkpoints at 600,
  // 1800 and 3600 give marks at 1800 and 3600, followed by the end and input marks at position 0.
  std::vector<GameMark> marks;
  for (const GameCheckpoint& point : game.checkpoints) {
    if (point.at >= kCopyFromPresent) marks.push_back({"state", point.digest, point.at});
  }
  marks.push_back({"end", game.endDigest, 0});
  marks.push_back({"input", gameKey, 0});
  return marks;
}

// The verdict from the replay's end and output.
Verdict Judge(const SandboxResult& run, const RecordingFacts& facts, const std::string& recording) {
  // Checks run in order and the first failure decides: start, time, signal, exit status, summary,
  // cut-short games, the kept game, its end, then its settings.
  if (!run.started) return Rejected("the replay could not start: " + run.error);
  // A wall-clock timeout and the signals SIGXCPU and SIGKILL all count as running out of time; any
  // other signal marks the recording as damaged.
  if (run.wallTimeout || run.signal == SIGXCPU || run.signal == SIGKILL) {
    return Rejected("too long: the replay ran out of time");
  }
  if (run.signal != 0) return Rejected("damaged recording: the replay stopped on signal " + std::to_string(run.signal));
  // With a nonzero status, the runner's own first stderr line is shown when there is one;
  // otherwise the status number is.
  if (run.exitStatus != 0) {
    const std::string message = FirstLine(run.err);
    return Rejected("damaged recording: " + (message.empty() ? "the replay ended with status " +
                                                                   std::to_string(run.exitStatus)
                                                             : message));
  }
  const Summary summary = ParseSummary(run.out);
  if (!summary.problem.empty()) return Rejected("damaged recording: " + summary.problem);
  for (const GameSummary& game : summary.games) {
    // Any game marked cut short rejects the whole recording, not only the kept one.
    if (game.cutShort) return Rejected("cut short: the recording stops before its end line");
  }
  const auto kept = KeptGame(summary);
  // KeptGame gives nothing unless exactly one game is marked kept and the summary has no problem.
  if (!kept) return Rejected("no completed game");
  // The kept game may not end past the present on the recording's end line, as read by
  // ReadRecordingFacts.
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
  // The key hashes only the canonical input up to the kept game's end, so spacing, comments and
  // lines after that end leave it unchanged.
  verdict.gameKey = Sha256Hex(CanonicalPrefix(recording, kept->end));
  verdict.marks = GameMarks(*kept, verdict.gameKey);
  return verdict;
}

}  // namespace

// Takes the last space-separated word of the first line; a first line with no space gives an empty
// string.
std::string RunnerVersion(const std::string& versionOutput) {
  const std::string line = versionOutput.substr(0, versionOutput.find('\n'));
  const auto space = line.rfind(' ');
  return space == std::string::npos ? std::string() : line.substr(space + 1);
}

std::optional<Verdict> VerifyRecording(const Verifier& verifier, const std::string& recording, std::string& detail,
                                       const std::atomic<bool>* cancel) {
  // Facts without a problem mean all five header lines were read, so fixedScaleDisplay is 0 or 1
  // and is a valid index into runners.
  const RecordingFacts facts = ReadRecordingFacts(recording);
  if (!facts.problem.empty()) return Rejected(facts.problem);
  const Runner& runner = verifier.runners[facts.fixedScaleDisplay];
  if (runner.path.empty() || runner.version != facts.version) {
    return Rejected("unknown version: recorded by version " + facts.version + " with fixedScaleDisplay " +
                    std::to_string(facts.fixedScaleDisplay) + ", which this server does not replay");
  }
  // Every rejection up to here is made before any disk or sandbox work.
  if (facts.lastPresent > verifier.presentCap) {
    return Rejected("too long: " + std::to_string(facts.lastPresent) + " presents, more than the " +
                    std::to_string(verifier.presentCap) + " this table takes");
  }
  const std::string dir = MakeTempFolder(verifier.tempRoot);
  Verdict verdict;
  try {
    const std::string file = dir + "/recording.txt";
    // A recording written short (a full disk) would be judged as the player's.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0 && WriteAll(fd, recording);
    int error = errno;
    if (fd >= 0 && close(fd) != 0 && written) {
      written = false;
      error = errno;
    }
    if (!written) throw std::runtime_error("cannot write the recording: " + std::string(std::strerror(error)));
    std::filesystem::create_directory(dir + "/run");
    // The runner is limited to presentCap frames and gets its own run folder inside the temporary
    // one.
    const SandboxResult run = RunSandboxed(verifier.sandbox,
                                           {runner.path, "--replay", file, "--summary", "--frames",
                                            std::to_string(verifier.presentCap), "--dir", dir + "/run"},
                                           dir, cancel);
    // A cancelled replay is not judged: the folder is removed, the caller gets nothing and detail
    // is left as it was.
    if (run.cancelled) {
      std::filesystem::remove_all(dir);
      return std::nullopt;
    }
    verdict = Judge(run, facts, recording);
    // detail is set for every judged replay, whether or not it was verified.
    detail = "replay: status " + std::to_string(run.exitStatus) + ", signal " + std::to_string(run.signal) +
             ", cpu " + std::to_string(run.cpuSeconds) + " s, max rss " + std::to_string(run.maxRssKiB) + " KiB";
    if (!run.err.empty()) detail += ", said: " + FirstLine(run.err);
  } catch (...) {
    std::filesystem::remove_all(dir);
    throw;
  }
  std::filesystem::remove_all(dir);
  return verdict;
}

}  // namespace zo::scores
