// The game: the shared program over the SDL2 platform, optionally recording
// its input, replaying a recording, or writing the runner's trace.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/sdl_platform.h"
#include "shell/game_options.h"
#include "shell/game_platform.h"
#include "shell/program.h"
#include "shell/replay_files.h"
#include "shell/trace.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "zenthopulas: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = zo::ParseGameOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "zenthopulas: %s\n%s", error.c_str(), zo::kGameUsage);
    return 2;
  }
  if (options->help) {
    std::fputs(zo::kGameUsage, stdout);
    return 0;
  }
  if (options->version) {
    std::puts("zenthopulas " ZO_VERSION);
    return 0;
  }

  std::optional<zo::Recording> recording;
  if (!options->replay.empty()) {
    recording = zo::LoadRecording(options->replay, error);
    if (!recording) return Fail(error);
  }
  zo::TraceFile trace;
  if (!options->trace.empty() && !trace.Open(options->trace)) return Fail("cannot write trace " + options->trace);
  trace.FlushEachLine();  // at 60 lines a second, readable as the game runs
  // A replay keeps the recorded settings and best score in a folder of its own.
  std::string replayFolder;
  if (recording) {
    replayFolder = zo::MakeTemporaryFolder();
    if (replayFolder.empty()) return Fail("cannot make a temporary folder");
    if (!zo::PutRecordedFiles(*recording, replayFolder, error)) {
      std::filesystem::remove_all(replayFolder);
      return Fail(error);
    }
  }
  std::optional<zo::ReplaySource> replay;
  if (recording) replay.emplace(recording->script);

  int status = 0;
  std::string displayFailure;  // why the game could not show itself
  try {
    auto sdl = zo::MakeSdlPlatform();
    // Made once there is a display, so that a game that cannot start leaves
    // no recording behind.
    std::optional<zo::Recorder> recorder;
    if (!options->record.empty()) recorder.emplace(options->record);
    zo::GamePlatform platform(*sdl);
    if (recorder) platform.recorder = &*recorder;
    if (replay) {
      platform.replay = &*replay;
      platform.folder = replayFolder;
    }
    auto program = std::make_unique<zo::Program>(platform);
    platform.frameMs = &program->pacing.frameMs;
    if (replay) program->shotFolder = sdl->DataFolder();  // F10 still saves for the player
    long long presents = 0;
    bool recordingOver = false;
    program->afterPresent = [&](zo::Program& p) {
      ++presents;
      if (recorder && presents == 1) recorder->Header(p.startSettings, p.startHiScore);
      platform.Presented();
      // A replay ends after the recording's last present.
      if (recording && presents > recording->lastPresent) {
        recordingOver = true;
        throw zo::ProgramEnd{0};
      }
      const auto sounds = platform.TakeSoundStarts();
      const auto stops = platform.TakeChannelStops();
      if (trace.IsOpen()) trace.Line(zo::TraceLine(p, presents, platform.Ticks(), sounds, stops));
    };
    try {
      status = zo::RunProgram(*program);
    } catch (const zo::DisplayFailure& failure) {
      // A window that could not be made (at start-up or on a change of
      // screen mode): the recording and the trace end at the last present.
      displayFailure = failure.message;
      status = 1;
    }
    if (!recordingOver) trace.Exit(status);
    if (recorder) {
      recorder->Header(program->startSettings, program->startHiScore);
      recorder->Finish();
    }
    program.reset();
    // The platform closes the display as it goes, restoring the desktop.
  } catch (const zo::DisplayFailure& failure) {
    // Nothing to show on from the start: nothing ran, nothing was recorded.
    displayFailure = failure.message;
    status = 1;
    trace.Exit(status);
  }
  if (!replayFolder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(replayFolder, ec);
  }
  if (!displayFailure.empty()) std::fprintf(stderr, "zenthopulas: %s\n", displayFailure.c_str());
  return status;
}
