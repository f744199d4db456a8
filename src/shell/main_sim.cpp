// The headless runner: a session over the headless machine, with input from
// a script or recording, a trace of every present and pictures of chosen
// presents.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "assets/assets.h"
#include "platform/headless/headless_platform.h"
#include "platform/image/png_writer.h"
#include "platform/keys.h"
#include "recording/replay_files.h"
#include "shell/game_digest.h"
#include "shell/output_paths.h"
#include "shell/runner_options.h"
#include "shell/session.h"
#include "shell/standard_streams.h"
#include "shell/stop_signals.h"
#include "shell/trace.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zenthopulas-sim: %s\n", message.c_str());
  return 2;
}

int DumpAssets(const std::string& dir) {
  zo::AssetRegistry registry;
  zo::RegisterEmbeddedFiles(registry);
  for (const zo::EmbeddedFile& file : registry.files) {
    const std::filesystem::path path = std::filesystem::path(dir) / std::string(file.name);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) return Fail("cannot write " + path.string());
  }
  return 0;
}

// One game's --summary line: what it scored, and its state's checkpoints
// and end digest, by which a table tells one game from another.
std::string SummaryLine(const zo::GameResult& game, bool kept, bool cutShort) {
  char head[256];
  std::snprintf(head, sizeof head,
                "{\"game\":%d,\"score\":%d,\"wave\":%d,\"presents\":%lld,\"start\":%lld,\"end\":%lld,"
                "\"bunkerCount\":%d,\"kept\":%s%s,\"style\":%d,\"checkpoints\":[",
                game.number, game.score, game.wave, game.end - game.start, game.start, game.end, game.bunkerCount,
                kept ? "true" : "false", cutShort ? ",\"cutShort\":true" : "", game.style);
  std::string line = head;
  for (const zo::GameCheckpoint& point : game.checkpoints) {
    if (&point != &game.checkpoints.front()) line += ',';
    // Appended piece by piece: GCC 12 at -O3 misreads `"[" + std::to_string(...)` as an overlapping copy.
    line += '[';
    line += std::to_string(point.at);
    line += ",\"";
    line += zo::DigestText(point.digest);
    line += "\"]";
  }
  return line + "],\"endDigest\":\"" + zo::DigestText(game.endDigest) + "\"}";
}

}  // namespace

int main(int argc, char** argv) {
  if (!zo::OpenClosedStandardStreams()) return 1;
  std::string error;
  const auto options = zo::ParseRunnerOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "zenthopulas-sim: %s\n%s", error.c_str(), zo::kRunnerUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(zo::kRunnerUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::puts("zenthopulas-sim " ZO_VERSION);
    return 0;
  }
  if (!options->dumpAssets.empty()) return DumpAssets(options->dumpAssets);
  if (const auto clash = zo::SameFileForTwoRoles({{"--input", options->input},
                                                  {"--replay", options->replay},
                                                  {"--record", options->record},
                                                  {"--trace", options->trace}})) {
    return Fail(*clash);
  }
  if (!options->dir.empty() && !zo::IsFolder(options->dir)) return Fail("--dir " + options->dir + ": no such folder");
  if (!options->pngDir.empty() && !zo::IsFolder(options->pngDir)) {
    return Fail("--png-dir " + options->pngDir + ": no such folder");
  }

  // Input always comes through the session: a script given by --input runs
  // on after its last line, a replay ends after its last present.
  zo::Recording input;
  input.isScript = true;
  if (!options->input.empty()) {
    std::string text;
    if (!zo::ReadInputFile(options->input, "input script", text, error)) return Fail(error);
    auto parsed = zo::ParseInputScript(text, error);
    if (!parsed) return Fail(error);
    input.script = std::move(*parsed);
  } else if (!options->replay.empty()) {
    auto recording = zo::LoadRecording(options->replay, error, "zenthopulas-sim");
    if (!recording) return Fail(error);
    input = std::move(*recording);
  }
  const bool replaying = !options->replay.empty();

  // A replay sets up the recorded files, in --dir or in a folder of its own,
  // before the trace is begun: a replay that cannot start leaves no trace.
  zo::TemporaryFolder temporary;
  std::string dir = options->dir.empty() ? "." : options->dir;
  if (replaying) {
    if (options->dir.empty()) {
      temporary.path = zo::MakeTemporaryFolder(error);
      if (temporary.path.empty()) return Fail(error);
      dir = temporary.path;
    }
    if (!zo::PutRecordedFiles(input, dir, error)) return Fail(error);
  }

  zo::TraceFile trace;
  if (!options->trace.empty() && !trace.Open(options->trace)) return Fail("cannot write trace " + options->trace);

  zo::SessionOptions session;
  session.replay = &input;
  session.endWithReplay = replaying;
  session.frames = options->frames;
  session.pngAt = options->pngAt;
  const std::string pngDir = !options->pngDir.empty() ? options->pngDir : options->dir.empty() ? "." : options->dir;
  if (trace.IsOpen()) session.trace = [&trace](const std::string& line) { trace.Line(line); };
  // Nothing can show the pictures when none is asked for and no F10 takes a
  // screenshot.
  session.drawing = !options->pngAt.empty() ||
                    (!options->noScreenshots && std::any_of(input.script.events.begin(), input.script.events.end(), [](const zo::ScriptEvent& e) {
                      return e.key == zo::kKeyF10 &&
                             (e.action == zo::ScriptAction::KeyDown || e.action == zo::ScriptAction::KeyTap);
                    }));

  // A picture that cannot be written is told at the end; the run goes on.
  bool picturesFailed = false;
  session.picture = [&pngDir, &picturesFailed](const zo::Picture& picture, long long present) {
    const std::string path = pngDir + "/frame-" + std::to_string(present) + ".png";
    if (!zo::WritePng(path, picture, 0, 0, picture.width, picture.height, false) && !picturesFailed) {
      picturesFailed = true;
      std::fprintf(stderr, "zenthopulas-sim: cannot write the picture %s\n", path.c_str());
    }
  };
  std::optional<zo::Recorder> recorder;
  if (!options->record.empty()) {
    recorder.emplace(options->record);
    session.recorder = &*recorder;
  }
  std::vector<zo::GameResult> games;
  // A recording that ends by a close inside a game was kept for that game,
  // which it does not complete: none of its games is the kept one.
  bool closedInGame = false;
  if (options->summary) {
    session.gameEnded = [&games](const zo::GameResult& game) { games.push_back(game); };
    session.gameUnfinished = [&closedInGame](const zo::GameResult&) { closedInGame = true; };
  }

  zo::CatchStopSignals();
  zo::HeadlessPlatform machine(dir);
  machine.SetScreenshots(!options->noScreenshots);
  int status = zo::RunSession(machine, session);
  for (const zo::GameResult& game : games) {
    std::puts(SummaryLine(game, &game == &games.back() && !closedInGame, input.cutShort).c_str());
  }
  if (!trace.Finish()) {
    std::fprintf(stderr, "zenthopulas-sim: cannot write the trace %s\n", options->trace.c_str());
    status = status == 0 ? 1 : status;
  }
  if (picturesFailed || (recorder && recorder->Failed())) status = status == 0 ? 1 : status;
  return status;
}
