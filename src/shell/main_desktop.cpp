// The desktop program: a session over the SDL2 machine, optionally recording
// its input, replaying a recording, or writing the runner's trace.
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/sdl/sdl_folders.h"
#include "platform/sdl/sdl_platform.h"
#include "recording/replay_files.h"
#include "shell/desktop_options.h"
#include "shell/output_paths.h"
#include "shell/session.h"
#include "shell/standard_streams.h"
#include "shell/stop_signals.h"
#include "shell/trace.h"
#include "shell/watched_game.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zenthopulas: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!zo::OpenClosedStandardStreams()) return 1;
  std::string error;
  const auto options = zo::ParseDesktopOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "zenthopulas: %s\n%s", error.c_str(), zo::kDesktopUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(zo::kDesktopUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::puts("zenthopulas " ZO_VERSION);
    return 0;
  }

  if (const auto clash = zo::SameFileForTwoRoles(
          {{"--replay", options->replay}, {"--record", options->record}, {"--trace", options->trace}})) {
    return Fail(*clash);
  }
  std::optional<zo::Recording> recording;
  if (!options->replay.empty()) {
    recording = zo::LoadRecording(options->replay, error);
    if (!recording) return Fail(error);
  }
  // A replay shows one game of the recorded session: its last completed
  // one, or the one asked for.
  long long showFrom = 0;
  if (recording) {
    const std::optional<zo::GameResult> game = zo::FindWatchedGame(*recording, options->game, error);
    if (!game && !error.empty()) return Fail(options->replay + ": " + error);
    if (game) showFrom = game->start;
  }
  // The player's files (and, in a replay, F10's pictures) go here; never
  // into whatever folder the game was started from.
  const std::string dataFolder = zo::FindSdlDataFolder(error);
  if (dataFolder.empty()) return Fail(error);
  // A replay keeps the recorded settings and best score in a folder of its
  // own, made before the trace is begun: a replay that cannot start leaves
  // no trace.
  zo::TemporaryFolder replayFolder;
  if (recording && !zo::MakeReplayFolder(*recording, replayFolder, error)) return Fail(error);
  zo::TraceFile trace;
  if (!options->trace.empty() && !trace.Open(options->trace)) return Fail("cannot write trace " + options->trace);
  trace.FlushEachLine();  // at 60 lines a second, readable as the game runs

  bool running = false;  // past start-up: the run writes its own trace end
  try {
    auto sdl = zo::MakeSdlPlatform(dataFolder);
    // Made once there is a display, so that a game that cannot start leaves
    // no recording behind.
    // The player's games are always recorded (in memory, and into the
    // --record file when asked) and each completed one is kept.
    std::optional<zo::Recorder> recorder;
    if (!options->record.empty() || !recording) recorder.emplace(options->record);
    zo::SessionOptions session;
    session.replay = recording ? &*recording : nullptr;
    session.showFrom = showFrom;
    session.folder = replayFolder.path;
    if (recording) {
      session.shotFolder = dataFolder;  // F10 still saves for the player
      sdl->MarkReplay();
      session.escapeLeavesReplay = true;
    }
    session.recorder = recorder ? &*recorder : nullptr;
    session.keepGames = !recording;
    if (trace.IsOpen()) session.trace = [&trace](const std::string& line) { trace.Line(line); };
    zo::CatchStopSignals();
    // The platform closes the display as it goes, restoring the desktop.
    running = true;
    int status = zo::RunSession(*sdl, session);
    if (!trace.Finish()) {
      std::fprintf(stderr, "zenthopulas: cannot write the trace %s\n", options->trace.c_str());
      status = status == 0 ? 1 : status;
    }
    if (!options->record.empty() && recorder->Failed() && status == 0) status = 1;
    return status;
  } catch (const zo::DisplayFailure& failure) {
    // No display at start-up, or a window that could not be made later: the
    // run has ended and cleaned up; the replay's folder goes on the way out.
    if (!running) trace.Exit(1);
    std::fprintf(stderr, "zenthopulas: %s\n", failure.message.c_str());
    return 1;
  }
}
