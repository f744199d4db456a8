#pragma once
// The headless machine with a scripted keyboard and joystick, for tests that
// drive a program directly rather than through a session: the script's
// lines are due as in a replay, counted from each picture shown.
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "recording/input_script.h"
#include "recording/replay_source.h"

namespace zo {

class ScriptedPlatform : public HeadlessPlatform {
 public:
  ScriptedPlatform(std::string folder, InputScript script)
      : HeadlessPlatform(std::move(folder)), input_(std::move(script)) {}

  void Show(const Picture& picture, bool waitForVerticalBlank) override {
    HeadlessPlatform::Show(picture, waitForVerticalBlank);
    input_.Presented();
  }
  void TakeEvents(std::vector<InputEvent>& out) override {
    HeadlessPlatform::TakeEvents(out);
    input_.Intake(out);
  }
  void EnumerateJoysticks() override { input_.Enumerate(); }
  bool ReadJoystick(JoystickReading& out) override { return input_.Read(out); }

 private:
  ReplaySource input_;
};

}  // namespace zo
