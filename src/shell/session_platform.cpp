#include "shell/session_platform.h"

namespace zo {

void SessionPlatform::Presented() {
  if (recorder) recorder->Presented();
  if (replay) replay->Presented();
}

void SessionPlatform::TakeEvents(std::vector<InputEvent>& out) {
  if (replay) {
    live_.clear();
    machine_.TakeEvents(live_);
    for (const InputEvent& event : live_) {
      if (event.type == EventType::CloseRequest) out.push_back(event);
    }
    replay->Intake(out);
    return;
  }
  const std::size_t from = out.size();
  machine_.TakeEvents(out);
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
  if (replay) return replay->Read(out);
  const bool answered = machine_.ReadJoystick(out);
  if (recorder) recorder->Read(answered, out);
  return answered;
}

}  // namespace zo
