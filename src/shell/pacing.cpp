#include "shell/pacing.h"

#include "platform/platform.h"
#include "shell/input.h"
#include "shell/program.h"

namespace zo {

namespace {

// Full screen only: up to a second of vsynced presents, each timed; three in
// a row that take the period give or take a millisecond switch software
// timing off.
void ProbeVerticalBlank(Program& program) {
  Platform& platform = program.platform;
  const std::int64_t start = static_cast<std::int64_t>(platform.Ticks());
  int good = 0;
  while (static_cast<std::int64_t>(platform.Ticks()) - start < 1000) {
    const std::int64_t before = static_cast<std::int64_t>(platform.Ticks());
    platform.Show(program.canvas.picture, true);
    const std::int64_t took = static_cast<std::int64_t>(platform.Ticks()) - before;
    good = (took >= program.pacing.period - 1 && took <= program.pacing.period + 1) ? good + 1 : 0;
    if (good == 3) {
      program.pacing.softwareTiming = false;
      return;
    }
  }
}

}  // namespace

void StartPacing(Program& program) {
  Pacing& pacing = program.pacing;
  const std::int64_t rate = program.screen.RRate > 0 ? program.screen.RRate : 60;
  pacing.period = 1000 / rate;
  pacing.remainder = 1000 - pacing.period * rate;
  pacing.accumulator = 0;
  pacing.frameAccumulator = 0;
  pacing.deadline = static_cast<std::int64_t>(program.platform.Ticks());
  pacing.softwareTiming = true;
  if (program.screen.SDepth != 0 && program.platform.HasVerticalBlank()) ProbeVerticalBlank(program);
}

void PresentFrame(Program& program) {
  Pacing& pacing = program.pacing;
  Platform& platform = program.platform;
  const std::int64_t rate = program.screen.RRate > 0 ? program.screen.RRate : 60;
  pacing.frameMs += pacing.period;
  pacing.frameAccumulator += pacing.remainder;
  if (pacing.frameAccumulator >= rate) {
    pacing.frameAccumulator -= rate;
    pacing.frameMs += 1;
  }
  if (!pacing.softwareTiming) {
    platform.Show(program.canvas.picture, true);
  } else {
    pacing.deadline += pacing.period;
    pacing.accumulator += pacing.remainder;
    if (pacing.accumulator >= rate) {
      pacing.accumulator -= rate;
      pacing.deadline += 1;
    }
    const std::int64_t now = static_cast<std::int64_t>(platform.Ticks());
    const std::int64_t wait = pacing.deadline - now;
    if (wait > 0) {
      platform.Sleep(static_cast<std::uint32_t>(wait));
    } else {
      pacing.deadline = now;  // a late frame is not made up later
    }
    platform.Show(program.canvas.picture, false);
  }
  if (program.afterPresent) program.afterPresent(program);
  // Keep the window system answered even on screens that read no input.
  TakeInMessages(program);
}

}  // namespace zo
