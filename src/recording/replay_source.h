#pragma once
// Input from a script or recording, for any platform: messages delivered at
// message intakes (TakeEvents calls) and joystick changes applied at joystick
// reads, each counted from the last present. A plain "P" line is due at the
// first intake or read after present P; a recorded "P:N" line at exactly the
// N-th one.
#include <cstddef>
#include <vector>

#include "recording/input_script.h"
#include "platform/platform.h"

namespace zo {

class ReplaySource {
 public:
  explicit ReplaySource(InputScript script);

  // A present was made: counting starts again.
  void Presented();
  // One message intake: appends the messages due now.
  void Intake(std::vector<InputEvent>& out);
  // Start-up's joystick enumeration: a script with joy- lines has one.
  void Enumerate() { attached_ = script_.usesJoystick; }
  // One joystick read: applies the changes due now; false without a joystick.
  bool Read(JoystickReading& out);

  const InputScript& Script() const { return script_; }

 private:
  bool Due(const ScriptEvent& event, long long count) const;

  InputScript script_;
  std::vector<std::size_t> messages_;   // indices of message lines, in order
  std::vector<std::size_t> joystick_;   // indices of joystick lines, in order
  std::size_t nextMessage_ = 0;
  std::size_t nextJoystick_ = 0;
  long long present_ = 0;
  long long intakes_ = 0;
  long long reads_ = 0;
  bool attached_ = false;
  JoystickReading reading_;
};

}  // namespace zo
