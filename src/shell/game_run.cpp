/*
 * Wraps the real platform in GamePlatform, builds the Program over it and hooks afterPresent,
 * which counts presents, writes the recording header on the first, ends a replay past its last
 * recorded present, and hands trace lines and screen changes to the caller. After RunProgram
 * returns or a display fails, the recording is finished and the failure rethrown.
 */
#include "shell/game_run.h"

#include <memory>
#include <optional>

#include "platform/replay_source.h"
#include "shell/game_platform.h"
#include "shell/program.h"
#include "shell/trace.h"

namespace zo {

int RunGame(Platform& real, const GameRun& run) {
  GamePlatform platform(real);
  platform.recorder = run.recorder;
  std::optional<ReplaySource> replay;
  if (run.replay) {
    replay.emplace(run.replay->script);
    platform.replay = &*replay;
    platform.folder = run.replayFolder;
  }
  auto program = std::make_unique<Program>(platform);
  // Points into the program, which lives until RunGame returns, as the platform does.
  platform.frameMs = &program->pacing.frameMs;
  if (run.replay) program->shotFolder = run.shotFolder;
  long long presents = 0;
  bool recordingOver = false;
  std::optional<ScreenId> shownScreen;
  program->afterPresent = [&](Program& p) {
    ++presents;
    if (run.recorder && presents == 1) run.recorder->Header(p.startSettings, p.startHiScore);
    platform.Presented();
    if (run.replay && presents > run.replay->lastPresent) {
      recordingOver = true;
      // Example: lastPresent 900 ends the program on present 901, before its trace line;
      // recordingOver then keeps the exit line out.
      throw ProgramEnd{0};
    }
    const auto sounds = platform.TakeSoundStarts();
    const auto stops = platform.TakeChannelStops();
    if (run.trace) run.trace(TraceLine(p, presents, platform.Ticks(), sounds, stops));
    if (run.screenShown && shownScreen != p.current) {
      shownScreen = p.current;
      run.screenShown(ScreenName(p.current));
    }
  };
  int status = 0;
  std::optional<DisplayFailure> failure;
  try {
    status = RunProgram(*program);
  } catch (const DisplayFailure& caught) {
    // A window that could not be made (at start-up or on a change of screen
    // mode): the trace and the recording end at the last present.
    failure = caught;
    status = 1;
  }
  if (run.trace && !recordingOver) run.trace(TraceExitLine(status));
  if (run.recorder) {
    run.recorder->Header(program->startSettings, program->startHiScore);
    run.recorder->Finish();
  }
  if (failure) throw *failure;
  return status;
}

}  // namespace zo
