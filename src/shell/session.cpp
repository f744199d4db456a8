#include "shell/session.h"

#include <memory>
#include <optional>

#include "recording/replay_source.h"
#include "shell/program.h"
#include "shell/session_platform.h"
#include "shell/trace.h"

namespace zo {

int RunSession(Platform& machine, const SessionOptions& options) {
  SessionPlatform platform(machine);
  platform.recorder = options.recorder;
  platform.folder = options.folder;
  std::optional<ReplaySource> replay;
  if (options.replay) {
    replay.emplace(options.replay->script);
    platform.replay = &*replay;
  }
  auto program = std::make_unique<Program>(platform);
  program->shotFolder = options.shotFolder;
  program->canvas.drawingOff = !options.drawing;
  long long presents = 0;
  bool stopped = false;  // by the frame limit or the replay's end, not by the program
  program->afterPresent = [&](Program& p) {
    ++presents;
    if (options.recorder && presents == 1) options.recorder->Header(p.startSettings, p.startHiScore);
    platform.Presented();
    if (replay && options.endWithReplay && presents > options.replay->lastPresent) {
      stopped = true;
      throw ProgramEnd{0};
    }
    if (options.trace) {
      options.trace(TraceLine(p, presents, platform.Ticks(), p.sound.TakeStarts(), p.sound.TakeStops()));
    } else {
      p.sound.TakeStarts();
      p.sound.TakeStops();
    }
    if (options.picture && options.pngAt.count(presents)) options.picture(p.canvas.picture, presents);
    if (options.frames > 0 && presents >= options.frames) {
      stopped = true;
      throw ProgramEnd{0};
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
  if (options.trace && !stopped) options.trace(TraceExitLine(status));
  if (options.recorder) {
    options.recorder->Header(program->startSettings, program->startHiScore);
    options.recorder->Finish();
  }
  if (failure) throw *failure;
  return status;
}

}  // namespace zo
