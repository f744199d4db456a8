#include "shell/pacing.h"

#include "platform/platform.h"
#include "shell/input.h"
#include "shell/program.h"

namespace zo {

namespace {

// Running ahead unpaced, the machine gets a turn this often.
constexpr std::int64_t kTurnMs = 50;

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

// A vsynced present comes a period after the one before it (15 ms at the
// least, allowing for the millisecond clock and a late wake-up). Three in a
// row that come sooner mean the driver no longer waits, or the display now
// runs faster than the game: software timing takes over, so that the game
// neither runs faster than its rate nor spins.
void WatchVerticalBlank(Pacing& pacing, std::int64_t now) {
  pacing.earlyPresents = now - pacing.lastShown < pacing.period - 1 ? pacing.earlyPresents + 1 : 0;
  pacing.lastShown = now;
  if (pacing.earlyPresents == 3) {
    pacing.softwareTiming = true;
    pacing.deadline = now;
  }
}

// One frame of the 16, 17, 17 pattern: the period, and a millisecond more
// whenever the remainders add up to the rate.
void AdvanceOneFrame(const Pacing& pacing, std::int64_t rate, std::int64_t& ms, std::int64_t& accumulator) {
  ms += pacing.period;
  accumulator += pacing.remainder;
  if (accumulator >= rate) {
    accumulator -= rate;
    ms += 1;
  }
}

}  // namespace

std::int64_t PresentRate(const Program& program) { return program.screen.RRate > 0 ? program.screen.RRate : 60; }

void StartPacing(Program& program) {
  Pacing& pacing = program.pacing;
  const std::int64_t rate = PresentRate(program);
  pacing.period = 1000 / rate;
  pacing.remainder = 1000 - pacing.period * rate;
  pacing.accumulator = 0;
  pacing.frameAccumulator = 0;
  pacing.deadline = static_cast<std::int64_t>(program.platform.Ticks());
  pacing.softwareTiming = true;
  if (program.screen.SDepth != 0 && !pacing.unpaced && program.platform.HasVerticalBlank()) {
    ProbeVerticalBlank(program);
  }
  pacing.lastShown = static_cast<std::int64_t>(program.platform.Ticks());
  pacing.earlyPresents = 0;
}

void PresentFrame(Program& program) {
  Pacing& pacing = program.pacing;
  Platform& platform = program.platform;
  const std::int64_t rate = PresentRate(program);
  AdvanceOneFrame(pacing, rate, pacing.frameMs, pacing.frameAccumulator);
  if (pacing.unpaced) {
    const std::int64_t now = static_cast<std::int64_t>(platform.Ticks());
    pacing.deadline = now;
    pacing.lastShown = now;
    if (now - pacing.lastTurn >= kTurnMs) {
      platform.Sleep(0);
      pacing.lastTurn = now;
    }
  } else if (!pacing.softwareTiming) {
    platform.Show(program.canvas.picture, true);
    WatchVerticalBlank(pacing, static_cast<std::int64_t>(platform.Ticks()));
  } else {
    AdvanceOneFrame(pacing, rate, pacing.deadline, pacing.accumulator);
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
