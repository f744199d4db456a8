#pragma once
// Presentation and pacing: 60 frames a second in a 16, 17, 17 millisecond
// pattern, late frames not made up, or the vertical blank when the probe
// finds one.
#include <cstdint>

namespace zo {

struct Program;

struct Pacing {
  std::int64_t period = 16;
  std::int64_t remainder = 40;
  std::int64_t accumulator = 0;
  std::int64_t deadline = 0;
  bool softwareTiming = true;
  // The clock as a machine that is never late would read it, advanced by the
  // frame pattern at every present (the runner's virtual clock is exactly
  // this); the mixing channels are chosen by it.
  std::int64_t frameMs = 0;
  std::int64_t frameAccumulator = 0;
  // With software timing off: when the last frame was shown, and how many
  // vsynced presents in a row came back sooner than a vertical blank can.
  std::int64_t lastShown = 0;
  int earlyPresents = 0;
  // Set: presents are neither shown nor waited for (a replay runs ahead to
  // the part it shows); the deadline keeps up with the clock, so that pacing
  // goes on at once when it is cleared. The machine gets a turn now and
  // then (a page must stay answered).
  bool unpaced = false;
  std::int64_t lastTurn = 0;
};

// Presents a second: the display's refresh rate, 60 when it has none.
std::int64_t PresentRate(const Program& program);
// On every opening of the display: reset, and in full screen run the
// vertical-blank probe.
void StartPacing(Program& program);
// Shows the frame and paces the loop. Vsynced presents that stop waiting
// for the vertical blank hand the pacing back to software timing.
void PresentFrame(Program& program);

}  // namespace zo
