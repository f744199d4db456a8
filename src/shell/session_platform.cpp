/*
 * Sits between the program and the machine. In a replay, input comes from the replay source and
 * only close requests, plus Escape when allowed, are taken from the machine's events; the recorder
 * sees whatever is handed out. While quiet, clock reads and event polling are thinned out.
 */
#include "shell/session_platform.h"

#include "platform/keys.h"
#include "shell/stop_signals.h"

namespace zo {

void SessionPlatform::Presented() {
  if (recorder) recorder->Presented();
  if (replay) replay->Presented();
  liveTaken_ = false;
}

std::uint64_t SessionPlatform::Ticks() {
  // While quiet, one real read serves kQuietClockReads answers: a read leaves 63 reads to go, and
  // each later call returns lastTicks_ until the count reaches 0.
  if (!quiet || clockReadsLeft_ <= 0) {
    lastTicks_ = machine_.Ticks();
    clockReadsLeft_ = kQuietClockReads - 1;
  } else {
    --clockReadsLeft_;
  }
  return lastTicks_;
}

void SessionPlatform::TakeEvents(std::vector<InputEvent>& out) {
  const std::size_t from = out.size();
  if (TakeStopRequest()) out.push_back({EventType::CloseRequest, 0, false});
  if (replay) {
    live_.clear();
    if (!quiet || !liveTaken_) machine_.TakeEvents(live_);
    liveTaken_ = true;
    for (const InputEvent& event : live_) {
      const bool escape = event.type == EventType::KeyDown && event.key == kKeyEscape && !event.repeat;
      if (event.type == EventType::CloseRequest || (escape && escapeLeavesReplay)) {
        out.push_back({EventType::CloseRequest, 0, false});
      }
    }
    replay->Intake(out);
  } else {
    machine_.TakeEvents(out);
  }
  if (recorder) recorder->Intake(out, from);
}

void SessionPlatform::EnumerateJoysticks() {
  if (replay) {
    replay->Enumerate();
  } else {
    machine_.EnumerateJoysticks();
  }
}

bool SessionPlatform::ReadJoystick(JoystickReading& out) {
  const bool answered = replay ? replay->Read(out) : machine_.ReadJoystick(out);
  if (recorder) recorder->Read(answered, out);
  return answered;
}

}  // namespace zo
